/*
 * Shows the client master entries of one market's member in a four-column list and returns the
 * chosen entry to the window that asked. The caller sets the market, the caller type or window,
 * then calls FillList. FillList reads the records from the local database by the member's key and
 * widens columns to fit them. With the market left at -1, nothing is read. Accepting posts the
 * first selected row as a client record; cancelling posts wParam 1 with no block. The receiver is
 * the caller window when one was set, else the first registered window of the caller's type.
 */
#include "limits/CClientDetails.h"

#include "limits/CClientChecks.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Room a list cell keeps round its text (margins and the focus frame).
constexpr int kCellPadding = 16;

// Only markets 0 and 1 have a session; any other value gives an empty id. The id is read up to 5
// bytes, so an unterminated id stops there.
QString MemberOf(int market)
{
    if (market != 0 && market != 1)
        return {};
    const char* id = gApp.m_MarketSession[market].m_szBrokerId;
    return QString::fromLatin1(id, static_cast<int>(strnlen(id, 5)));
}

} // namespace

CClientDetails::CClientDetails(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Client Details"));
    auto* layout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("item1085"));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setHeaderLabels({QStringLiteral("Id"), QStringLiteral("Client"), QStringLiteral("Participant"), QStringLiteral("PAN")});
    // The dialogs' shared font, and columns of 75, 190, 95 and 100 pixels, each widened where
    // that font's heading would not fit.
    if (QFont* font = gApp.GetFont(6))
        m_pList->setFont(*font);
    const QFontMetrics metrics(m_pList->font());
    static const int kWidths[] = {75, 190, 95, 100};
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        // A heading 100 pixels wide needs 116 with padding, so a 95-pixel column becomes 116; a
        // column whose heading fits keeps its listed width.
        const int width = std::max(kWidths[c], metrics.horizontalAdvance(m_pList->headerItem()->text(c)) + kCellPadding);
        m_pList->setColumnWidth(c, width);
        total += width;
    }
    // The last column does not stretch, so the summed widths are the widths shown; the minimum
    // width adds both frame edges and a vertical scroll bar, so all columns fit without horizontal
    // scrolling.
    m_pList->header()->setStretchLastSection(false);
    m_pList->setMinimumWidth(total + 2 * m_pList->frameWidth() + m_pList->verticalScrollBar()->sizeHint().width());
    // A double click goes through accept, so it posts the selection just as Ok does.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CClientDetails::accept);
    layout->addWidget(m_pList);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("item1005"));
    layout->addWidget(m_pStatus);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CClientDetails::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CClientDetails::reject);
    layout->addWidget(buttons);
}

QString CClientDetails::Status() const { return m_pStatus->text(); }

bool CClientDetails::FillList()
{
    m_pStatus->clear();
    m_pList->clear();
    std::vector<const ldb_client_info*> records;
    // With no database or no valid market, records stays empty and the list reports that no
    // records were found.
    if (gApp.m_pDB && (m_nMarket == 0 || m_nMarket == 1)) {
        // The key is 20 zero bytes with the member id copied at offset 11; the records that come
        // back are heap entries this method owns.
        char key[20] = {};
        const QByteArray member = MemberOf(m_nMarket).toLatin1();
        std::memcpy(key + 11, member.constData(), static_cast<std::size_t>(member.size()));
        gApp.m_pDB->ReadClientInfo(key, records, m_nMarket);
    }
    for (const ldb_client_info* r : records) {
        m_pList->addTopLevelItem(new QTreeWidgetItem(QStringList{
            QString::fromLatin1(r->account_number, static_cast<int>(strnlen(r->account_number, sizeof r->account_number))),
            QString::fromLatin1(r->client_name, static_cast<int>(strnlen(r->client_name, sizeof r->client_name))),
            QString::fromLatin1(r->participant_id, static_cast<int>(strnlen(r->participant_id, sizeof r->participant_id))),
            QString::fromLatin1(r->pan, static_cast<int>(strnlen(r->pan, sizeof r->pan)))}));
        // Each record is freed as soon as its row holds copies of its four texts.
        delete r;
    }
    // A column never cuts what it shows: one narrower than its widest cell grows to it.
    const QFontMetrics metrics(m_pList->font());
    int total = 0;
    for (int c = 0; c < m_pList->columnCount(); ++c) {
        // Columns start from their current width, so between fills they only grow; the minimum
        // width below likewise never shrinks.
        int widest = m_pList->columnWidth(c);
        for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(m_pList->topLevelItem(i)->text(c)) + kCellPadding);
        m_pList->setColumnWidth(c, widest);
        total += widest;
    }
    m_pList->setMinimumWidth(std::max(m_pList->minimumWidth(),
                                      total + 2 * m_pList->frameWidth() + m_pList->verticalScrollBar()->sizeHint().width()));
    if (m_pList->topLevelItemCount() == 0) {
        m_pStatus->setText(QStringLiteral("No records found."));
        return false;
    }
    // The first row is made current and the list takes focus, ready for keyboard choice.
    m_pList->setCurrentItem(m_pList->topLevelItem(0));
    m_pList->setFocus();
    return true;
}

HWND CClientDetails::Receiver() const
{
    // An explicit caller wins over the registered windows; with neither, null is returned and
    // nothing is posted.
    if (m_hCaller)
        return m_hCaller;
    const std::vector<HWND> windows = gApp.GetRegisteredHandles(m_nCallerWindowType);
    return windows.empty() ? nullptr : windows.front();
}

void CClientDetails::accept()
{
    // Only the first selected row in list order is returned, even when extended selection picked
    // several.
    int first = -1;
    for (int i = 0; i < m_pList->topLevelItemCount() && first < 0; ++i)
        if (m_pList->topLevelItem(i)->isSelected())
            first = i;
    if (first >= 0) {
        QTreeWidgetItem* row = m_pList->topLevelItem(first);
        // Column 2 is the participant; SelectionBlock puts the member id in its place when it is
        // blank.
        const ldb_client_info block = CClientChecks::SelectionBlock(row->text(0), row->text(2), MemberOf(m_nMarket));
        // The block goes with wParam 0; with no selection nothing is posted, yet the dialog still
        // closes as accepted.
        if (HWND to = Receiver())
            gApp.m_Utility.PostBlockToWindow(to, static_cast<u16>(WM_CLIENT_SELECTED), 0, &block,
                                             static_cast<i16>(sizeof block));
    }
    QDialog::accept();
}

void CClientDetails::reject()
{
    // The cancellation goes to the window that asked.
    if (HWND to = Receiver())
        kz::PostMessage(to, WM_CLIENT_SELECTED, 1, 0);
    QDialog::reject();
}
