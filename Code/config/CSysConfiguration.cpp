#include "config/CSysConfiguration.h"

#include "config/ConfigControls.h"

#include "config/CColorConfig.h"
#include "config/CGeneralConfig.h"
#include "config/CUserConfig.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzServices.h"
#include "session/CAppSession.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace configui;

namespace {


// How many times a page has ended the application; a sheet asks no further page after one did.
int& QuitCount()
{
    static int count = 0;
    return count;
}

} // namespace

CSysConfiguration::CSysConfiguration(const QString& caption, QWidget* parent, int selectPage, const PageFactory& colorPage)
    : QDialog(parent)
{
    setWindowTitle(caption);
    m_bFromLogon = gApp.m_bConfigFromLogon != 0;
    setObjectName(QStringLiteral("SystemConfiguration"));
    m_pTabs = new QTabWidget(this);
    // Every page's caption whole: the sheet is as wide as its tabs need, none elided behind
    // scroll arrows.
    m_pTabs->setUsesScrollButtons(false);
    m_pTabs->setElideMode(Qt::ElideNone);
    m_pGeneralPage = new CGeneralConfig(this);
    m_pUserPage = new CUserConfig(this);
    m_pTabs->addTab(m_pGeneralPage, m_pGeneralPage->Caption());
    m_pTabs->addTab(m_pUserPage, m_pUserPage->Caption());
    // The appearance page changes the colours of open windows, so it comes only with a session.
    if (!gApp.m_bLogonRequested && AnyMarketLoggedOn()) {
        m_pColorPage = colorPage ? colorPage(this) : new CColorConfig(this);
        if (m_pColorPage)
            m_pTabs->addTab(m_pColorPage, m_pColorPage->Caption());
    }

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pApply = new QPushButton(QStringLiteral("&Apply"), this);
    m_pOk->setObjectName(QStringLiteral("IDOK"));
    m_pCancel->setObjectName(QStringLiteral("IDCANCEL"));
    m_pApply->setObjectName(QStringLiteral("ID_APPLY_NOW"));
    m_pOk->setDefault(true);
    m_pApply->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addWidget(m_pApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addLayout(buttons);

    connect(m_pOk, &QPushButton::clicked, this, &CSysConfiguration::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &CSysConfiguration::OnCancel);
    connect(m_pApply, &QPushButton::clicked, this, &CSysConfiguration::OnApplyNow);
    for (int i = 0; i < PageCount(); ++i)
        connect(Page(i), &CConfigPage::ModifiedChanged, this, &CSysConfiguration::UpdateApplyButton);

    OnInitDialog();
    const int wanted = gApp.m_nSysConfigPage;
    Activate(wanted >= 0 && wanted < PageCount() ? wanted : (selectPage >= 0 && selectPage < PageCount() ? selectPage : 0));
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CSysConfiguration::Activate);
}

CSysConfiguration::~CSysConfiguration() = default;

void CSysConfiguration::UpdateApplyButton()
{
    // Apply is offered only for changes a page can save now: while logged on the general and
    // user pages are for viewing, and an Apply that claimed their changes would lose them.
    bool pending = false;
    for (int p = 0; p < PageCount(); ++p)
        pending = pending || (Page(p)->IsModified() && Page(p)->CanApply());
    m_pApply->setEnabled(pending);
}

int CSysConfiguration::QuerySiblings(int wParam, int lParam)
{
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->OnQuerySiblings(wParam, lParam))
            return 1;
    return 0;
}

int CSysConfiguration::PageCount() const { return m_pTabs->count(); }

CConfigPage* CSysConfiguration::Page(int index) const { return qobject_cast<CConfigPage*>(m_pTabs->widget(index)); }

void CSysConfiguration::OnInitDialog()
{
    if (m_bFromLogon) {
        m_pOk->setEnabled(true);
        return;
    }
    m_pOk->setEnabled(!AnyMarketLoggedOn());
    m_pOk->setText(QStringLiteral("Ok"));
}

void CSysConfiguration::Activate(int index)
{
    CConfigPage* page = Page(index);
    if (!page)
        return;
    if (m_pTabs->currentIndex() != index) {
        const QSignalBlocker block(m_pTabs);
        m_pTabs->setCurrentIndex(index);
    }
    if (!page->Initialised()) {
        page->MarkInitialised();
        page->OnInitDialog();
    }
    page->OnSetActive();
    // A page fills its lists when the sheet first shows it, after the sheet took its size: the
    // sheet grows by what its pages now lack, within its screen. (Its own layout hears of the
    // lists' new sizes only a moment later.)
    if (isVisible()) {
        const QSize lack = (m_pTabs->sizeHint() - m_pTabs->size()).expandedTo(QSize(0, 0));
        QSize wanted = size() + lack;
        if (const QScreen* shown = screen())
            wanted = wanted.boundedTo(shown->availableGeometry().size());
        if (wanted != size())
            resize(wanted);
    }
}

void CSysConfiguration::OnOK()
{
    if (!m_pOk->isEnabled())
        return;
    QPointer<CSysConfiguration> self(this);
    for (int i = 0; i < PageCount(); ++i) {
        CConfigPage* page = Page(i);
        if (!page->Initialised())
            continue;
        const int quits = QuitCount();
        if (!page->OnApply())
            return;
        // A page may have ended the sheet itself (and shown another one over it).
        if (!self || result() != 0)
            return;
        // A page that saved has ended the application: the others are not asked to save.
        if (QuitCount() != quits)
            break;
    }
    accept();
}

void CSysConfiguration::OnCancel()
{
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->Initialised())
            Page(i)->OnCancel();
    QDialog::reject();
}

void CSysConfiguration::reject() { OnCancel(); }

void CSysConfiguration::OnApplyNow()
{
    if (!m_pApply->isEnabled())
        return;
    for (int i = 0; i < PageCount(); ++i) {
        CConfigPage* page = Page(i);
        if (page->Initialised() && page->IsModified() && page->CanApply() && !page->OnApply())
            return;
    }
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->CanApply())
            Page(i)->SetModified(false);
}

int CSysConfiguration::Run(QWidget* parent)
{
    // A sheet shown again over a refused one restores the outer sheet's entry when it ends.
    QWidget* outer = gApp.m_pConfigSheet;
    QPointer<CSysConfiguration> sheet = new CSysConfiguration(QStringLiteral("System Configuration"), parent, 0);
    gApp.m_pConfigSheet = sheet;
    const int result = kz::ExecDialog(sheet, QStringLiteral("System Configuration"));
    delete sheet.data();
    gApp.m_pConfigSheet = outer;
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSysConfiguration::Quit()
{
    ++QuitCount();
    if (kz::ConfigurationQuit* quit = kz::Service<kz::ConfigurationQuit>()) {
        quit->Quit();
        return;
    }
    // Ends the application once the sheet's own loop has returned.
    if (gApp.m_pMainFrame)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
