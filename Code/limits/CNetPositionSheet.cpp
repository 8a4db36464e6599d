/*
 * Runs the net position dialog. It holds a CNetPosPageCM only when the engine's market session
 * shows logged on, otherwise a notice, with Refresh, Print, Save and Exit buttons below. Refresh,
 * Print and Save reach the engine only while a page exists and that market is the current one;
 * Exit, the close box and Escape all go through OnExit, which calls the engine's Exit once before
 * closing. Open is the entry point and refuses during switchover or while a net position window is
 * already counted.
 */
#include "limits/CNetPositionSheet.h"

#include "core/WindowTypes.h"
#include "limits/CNetPositionCM.h"
#include "limits/CNetPositionPage.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "session/CAppSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CNetPosSheet::CNetPosSheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Net Position"));
    auto* layout = new QVBoxLayout(this);
    if (gApp.m_MarketSession[CNetPositionCM::kMarket].m_bLoggedOn == 1) {
        m_pPage = new CNetPosPageCM(this);
        layout->addWidget(m_pPage);
    } else {
        layout->addWidget(new QLabel(QStringLiteral("The ZORA market is not logged on."), this));
    }
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    // Buttons are named button<id> so Button can find them; autoDefault is off so focus on a
    // button does not make Enter press it.
    const auto add = [&](int id, const QString& text, void (CNetPosSheet::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    add(IDC_REFRESH, QStringLiteral("&Refresh"), &CNetPosSheet::OnRefresh);
    add(IDC_PRINT, QStringLiteral("&Print"), &CNetPosSheet::OnPrint);
    add(IDC_SAVE, QStringLiteral("&Save"), &CNetPosSheet::OnSave);
    add(IDC_EXIT, QStringLiteral("E&xit"), &CNetPosSheet::OnExit);
    if (m_pPage) {
        // Initialising only after the buttons exist lets the inquiry check below disable Refresh;
        // OnInitDialog's result is not used.
        m_pPage->OnInitDialog();
        // An inquiry user gets nothing computed; Save and Print then only say there is no data.
        if (m_pPage->Engine().InquiryOnly())
            Button(IDC_REFRESH)->setEnabled(false);
    } else {
        // Without a page only Exit stays enabled.
        for (int id : {IDC_REFRESH, IDC_PRINT, IDC_SAVE})
            Button(id)->setEnabled(false);
    }
}

CNetPosSheet::~CNetPosSheet() = default;

QPushButton* CNetPosSheet::Button(int id) const
{
    // Returns null when no button has that id.
    return findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}

int CNetPosSheet::IsNetPosActive() const { return gApp.m_nCurrentMarket == CNetPositionCM::kMarket ? 1 : -1; }

void CNetPosSheet::OnRefresh()
{
    if (m_pPage && IsNetPosActive() == 1)
        m_pPage->Engine().Refresh();
}

void CNetPosSheet::OnPrint()
{
    if (m_pPage && IsNetPosActive() == 1)
        m_pPage->Engine().Print();
}

void CNetPosSheet::OnSave()
{
    if (m_pPage && IsNetPosActive() == 1)
        m_pPage->Engine().Save();
}

void CNetPosSheet::OnExit()
{
    // Exit always closes the window: the engine keeps its save folder and drops the requests
    // still waiting for credit whichever market is current.
    if (m_bClosing)
        return;
    // The flag stops a second Exit or close box from calling the engine's Exit again while the
    // dialog closes.
    m_bClosing = true;
    if (m_pPage)
        m_pPage->Engine().Exit();
    done(1);
}

// Escape and the close box take the same path as Exit instead of QDialog's plain rejection.
void CNetPosSheet::reject() { OnExit(); }

void CNetPosSheet::Open(QWidget* parent)
{
    if (g_bSwitchOver) {
        kz::MessageBox(QStringLiteral("Net Position functionality is not available due to switchover to DR site"));
        return;
    }
    // The window is modal: one net position window at a time.
    if (gApp.GetTaskCount(WindowType::NetPosSheet) > 0)
        return;
    // The sheet lives on the stack: it and its page, which unregisters in its destructor, are
    // destroyed when the modal run returns.
    CNetPosSheet sheet(parent);
    kz::ExecDialog(&sheet, QStringLiteral("Net Position"));
}
