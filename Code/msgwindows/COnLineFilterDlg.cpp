/*
 * Lists the message groups of one or both markets and lets the user choose which of them this
 * window's filter shows. Construction first merges group codes found in stored messages into both
 * filters and then fills the list for the combo's choice. Every path that changes the list or its
 * selection ends in ForceSys, which keeps "SYS" selected for the first filter (kind 0) and
 * deselected for any other. Apply gives the selection and market choice to the filter together
 * with the other filter; Save does the same, stores the settings for the session's current market
 * and closes.
 */
#include "msgwindows/COnLineFilterDlg.h"

#include "hostmsg/COnLineFilter.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace {
// The status text stays a moment before it is emptied.
void Pause()
{
    // Waits about 350 ms while the label repaints, then returns.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 350) {
        // User input is held back during the pause, so no button can be pressed while the status
        // text shows; each pass handles events for at most 50 ms.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(10);
    }
}
} // namespace

COnLineFilterDlg::COnLineFilterDlg(COnLineFilter* filter, COnLineFilter* other, QWidget* parent)
    : QDialog(parent), m_pFilter(filter), m_pOther(other)
{
    // A null filter counts as kind 0, so the title reads "Online Filter 1".
    const int kind = filter ? filter->GetKind() : 0;
    setWindowTitle(QStringLiteral("Online Filter %1").arg(kind + 1));
    m_pMarketCombo = new QComboBox(this);
    m_pMarketCombo->addItems({QStringLiteral("ALL"), QStringLiteral("CM"), QStringLiteral("ZORA")});
    m_pGroupList = new QListWidget(this);
    m_pGroupList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pStatus = new QLabel(this);
    auto* selectAll = new QPushButton(QStringLiteral("Select A&ll"), this);
    auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
    auto* save = new QPushButton(QStringLiteral("&Save"), this);
    auto* clear = new QPushButton(QStringLiteral("&Clear All"), this);
    auto* cancel = new QPushButton(QStringLiteral("Ca&ncel"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {selectAll, apply, save, clear, cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pMarketCombo);
    layout->addWidget(m_pGroupList);
    layout->addWidget(m_pStatus);
    layout->addLayout(buttons);

    // The stored groups are merged before the first fill, so groups known only from the local
    // database are listed too.
    AddStoredGroups();
    FillGroupList();

    // The fill blocks the list's signals, so the selection handler below does not run for each
    // item it adds.
    connect(m_pMarketCombo, &QComboBox::currentIndexChanged, this, [this] {
        FillGroupList();
        m_pStatus->clear();
    });
    // A user click on "SYS" is undone at once by ForceSys.
    connect(m_pGroupList, &QListWidget::itemSelectionChanged, this, [this] {
        ForceSys();
        m_pStatus->clear();
    });
    connect(selectAll, &QPushButton::clicked, this, [this] { SelectAllGroups(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearAll(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void COnLineFilterDlg::AddStoredGroups()
{
    // The session's database is used when set, otherwise GetKovaPlusDB; with neither, or without a
    // filter, nothing is merged.
    CKovaPlusDB* db = gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
    if (!db || !m_pFilter)
        return;
    for (int market = 0; market < COnLineFilter::kMarkets; ++market) {
        // The map pairs each group the filter knows with its index, so both reads can report in
        // `added` only the codes not yet known.
        std::map<std::string, int> codes;
        for (const std::string& g : m_pFilter->GetGroups(market))
            codes[g] = m_pFilter->GetGroupIndex(market, g);
        std::vector<std::string> added;
        db->ReadNewLDBMessageCodes(codes, 6501, int16_t(market), added);
        db->ReadNewLDBMessageCodes(codes, 5295, int16_t(market), added);
        // Both filters receive the same new groups, so the two windows list the same groups.
        m_pFilter->AddExtraGroups(market, added);
        if (m_pOther)
            m_pOther->AddExtraGroups(market, added);
    }
}

int COnLineFilterDlg::MarketChoice() const
{
    const QString text = m_pMarketCombo->currentText();
    // Any text other than "CM" or "ZORA", that is "ALL", gives kAllMarkets.
    return text == QLatin1String("CM") ? 0 : text == QLatin1String("ZORA") ? 1 : COnLineFilter::kAllMarkets;
}

void COnLineFilterDlg::ChooseMarket(const QString& market)
{
    // An unknown name makes findText return -1, which is clamped to index 0, "ALL".
    m_pMarketCombo->setCurrentIndex(std::max(0, m_pMarketCombo->findText(market)));
}

void COnLineFilterDlg::FillGroupList()
{
    // Signals stay blocked while the list is cleared and refilled, so itemSelectionChanged does
    // not fire for each item.
    const QSignalBlocker block(m_pGroupList);
    m_pGroupList->clear();
    if (!m_pFilter)
        return;
    const int choice = MarketChoice();
    // With "ALL" a group present in both markets is listed once; empty names are skipped. The
    // selection is asked with the combo's choice, not with the loop's market.
    std::set<std::string> seen;
    for (int market = 0; market < COnLineFilter::kMarkets; ++market) {
        if (choice != COnLineFilter::kAllMarkets && choice != market)
            continue;
        for (const std::string& g : m_pFilter->GetGroups(market)) {
            if (g.empty() || !seen.insert(g).second)
                continue;
            auto* item = new QListWidgetItem(QString::fromStdString(g), m_pGroupList);
            item->setSelected(m_pFilter->IsGroupSelected(choice, g));
        }
    }
    ForceSys();
}

void COnLineFilterDlg::ForceSys()
{
    const bool first = !m_pFilter || m_pFilter->GetKind() == 0;
    // Signals are blocked because ForceSys itself runs from the selection handler and would
    // otherwise trigger it again.
    const QSignalBlocker block(m_pGroupList);
    for (QListWidgetItem* item : m_pGroupList->findItems(QStringLiteral("SYS"), Qt::MatchExactly))
        item->setSelected(first);
}

void COnLineFilterDlg::SetGroupSelected(const QString& group, bool selected)
{
    for (QListWidgetItem* item : m_pGroupList->findItems(group, Qt::MatchExactly))
        item->setSelected(selected);
    ForceSys();
}

void COnLineFilterDlg::SelectAllGroups()
{
    {
        // Blocking signals here means the status is cleared and ForceSys runs once, not once per
        // item.
        const QSignalBlocker block(m_pGroupList);
        m_pGroupList->selectAll();
    }
    m_pStatus->clear();
    ForceSys();
}

void COnLineFilterDlg::ClearAll()
{
    {
        const QSignalBlocker block(m_pGroupList);
        m_pGroupList->clearSelection();
    }
    ForceSys();
    m_pStatus->clear();
}

void COnLineFilterDlg::ApplyFilter()
{
    if (!m_pFilter)
        return;
    // ForceSys runs before the selection is read, so "SYS" has its required state even after calls
    // that bypassed the handlers.
    ForceSys();
    std::vector<std::string> selected;
    for (const QString& g : SelectedGroups())
        selected.push_back(g.toStdString());
    // The other filter is passed along so the filter can set it as well.
    m_pFilter->ApplySelection(MarketChoice(), selected, m_pOther);
}

void COnLineFilterDlg::OnApply()
{
    ApplyFilter();
    m_pStatus->setText(QStringLiteral("          Filter Applied "));
    Pause();
    m_pStatus->clear();
}

void COnLineFilterDlg::OnSave()
{
    ApplyFilter();
    if (m_pFilter) {
        m_pStatus->clear();
        // Settings are saved for the session's current market, not for the combo's choice.
        m_pFilter->SaveFilterSettings(gApp.m_nCurrentMarket, m_pOther);
        m_pStatus->setText(QStringLiteral("         Filter Saved"));
        Pause();
    }
    // Save closes the dialog with reject, after saving as well.
    reject();
}

QString COnLineFilterDlg::StatusText() const
{
    return m_pStatus->text();
}

QStringList COnLineFilterDlg::ListedGroups() const
{
    QStringList out;
    for (int i = 0; i < m_pGroupList->count(); ++i)
        out.append(m_pGroupList->item(i)->text());
    return out;
}

QStringList COnLineFilterDlg::SelectedGroups() const
{
    QStringList out;
    for (int i = 0; i < m_pGroupList->count(); ++i)
        if (m_pGroupList->item(i)->isSelected())
            out.append(m_pGroupList->item(i)->text());
    return out;
}
