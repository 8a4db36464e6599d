/*
 * Builds the net position page: a fixed-pitch list of position rows with word-wrapped column
 * headings laid over it, a row of read-only grand totals, and market, client type and account
 * boxes. The figures come from the CNetPositionCM engine the page owns. The page passes client
 * type and market commands, host replies of the engine's market and invitations on to that engine,
 * and OnInitDialog fills the account box before it calls the engine's Init. The headings are
 * placed again on every resize and show, and the list's minimum width is raised to hold a whole
 * row.
 */
#include "limits/CNetPositionPage.h"

#include "core/WindowTypes.h"
#include "limits/CNetPositionCM.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstring>

// The column headings of the position rows: each over the characters of its field in the row
// (CNetPositionCM::FormatRow writes the fields blank-separated in a fixed-pitch font).
const CNetPosPageCM::Heading CNetPosPageCM::kHeadings[] = {
    {0, 7, "PRO/CLI"},
    {8, 10, "Client No."},
    {19, 13, "Symbol \n and \n Series"},
    {33, 10, "Settlement Date"},
    {44, 6, "Buy\nValue\n(In Lacs)"},
    {51, 7, "Buy\nQty."},
    {59, 8, "Buy\nAvg.\nPrice"},
    {68, 8, "Sell  Avg.\nPrice"},
    {77, 7, "Sell\nQty."},
    {85, 6, "Sell\n Value\n(In Lacs)"},
    {92, 7, "Net\nQty."},
    {100, 7, "Net\nValue\n(In Lacs)"},
    {108, 7, "Net Value Mark to market\n(In Lacs)"},
};

CNetPosPageCM::CNetPosPageCM(QWidget* parent)
    : CLimitsPage(WindowType::NetPosSheet, QStringLiteral("ZORA"), parent)
{
    // Object names of the form item<id> carry each control's id.
    m_pStatus->setObjectName(QStringLiteral("item%1").arg(IDC_STATUS));
    m_lstPositions = new QListWidget(this);
    m_lstPositions->setObjectName(QStringLiteral("item%1").arg(IDC_LIST));
    // The headings over the list's columns; they follow the list's font and place (resizeEvent).
    m_pHeadings = new QWidget(this);
    m_pHeadings->setObjectName(QStringLiteral("NetPositionHeadings"));
    // Labels are pushed in kHeadings order, so m_Headings[i] belongs to kHeadings[i];
    // PlaceHeadings depends on that pairing.
    for (const Heading& h : kHeadings) {
        auto* label = new QLabel(QString::fromLatin1(h.text), m_pHeadings);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setWordWrap(true);
        m_Headings.push_back(label);
    }
    // Grid rows: headings 0, list 1, total captions 2, total fields 3, selection boxes 4; the
    // first two span all 8 columns.
    m_pGrid->addWidget(m_pHeadings, 0, 0, 1, 8);
    m_pGrid->addWidget(m_lstPositions, 1, 0, 1, 8);
    // The captions of the grand totals, each over its field.
    int column = 1;
    // Each caption takes the same grid column (1 to 6) as its total field below, because both
    // loops count columns from 1.
    for (const char* caption : {"Buy Value \n(In Lacs)", "Buy Qty.", "Sell Qty.", "Sell Value \n(In Lacs)",
                                "Net Value \n(In Lacs)", "Net Value mark\n to market(Lacs)"}) {
        QLabel* label = AddLabel(0, QString::fromLatin1(caption), 2, column++);
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    }
    AddLabel(0, QStringLiteral("GRAND\nTOTALS"), 3, 0)->setAlignment(Qt::AlignCenter);
    column = 1;
    // The totals are disabled so the user cannot type into them.
    for (int id : {IDC_BUY_VALUE, IDC_BUY_QTY, IDC_SELL_QTY, IDC_SELL_VALUE, IDC_NET_VALUE, IDC_MTOM})
        AddEdit(id, 3, column++, true)->setEnabled(false);
    AddLabel(0, QStringLiteral("Market"), 4, 0);
    AddCombo(IDC_MARKET, 4, 1);
    AddLabel(0, QStringLiteral("Client Type"), 4, 2);
    AddCombo(IDC_CLIENT_TYPE, 4, 3);
    AddLabel(0, QStringLiteral("Client Account"), 4, 4);
    QComboBox* account = AddCombo(IDC_ACCOUNT, 4, 5);
    account->setEditable(true);
    account->setInsertPolicy(QComboBox::NoInsert);
    // textEdited fires on user typing only; a setText from code does not reach OnAccountEditUpdate
    // this way, which is why TypeAccount calls it itself.
    connect(account->lineEdit(), &QLineEdit::textEdited, this, &CNetPosPageCM::OnAccountEditUpdate);
    m_pNetPosition = std::make_unique<CNetPositionCM>(this);
    // Register comes last, once the engine exists, because OnHostReply and OnInvitation
    // dereference m_pNetPosition without a check.
    Register();
}

CNetPosPageCM::~CNetPosPageCM()
{
    // Unregistering before the engine is released means no routed reply or invitation can reach a
    // null engine.
    Unregister();
    m_pNetPosition.reset();
}

int CNetPosPageCM::OnInitDialog()
{
    auto* account = qobject_cast<QComboBox*>(Item(IDC_ACCOUNT));
    account->clear();
    // Index 0 is the ACCOUNT placeholder, selected again below after the real accounts are added.
    account->addItem(QStringLiteral("ACCOUNT"));
    if (gApp.m_pDB) {
        std::vector<const ldb_client_info*> clients;
        // 7: no client; whatever was read is listed in the order read.
        gApp.m_pDB->ReadAllCliAcc(clients);
        // account_number need not end in a zero byte, so strnlen caps the read at the array's
        // size; null entries are skipped.
        for (const ldb_client_info* c : clients)
            if (c)
                account->addItem(QString::fromLatin1(
                    c->account_number, static_cast<int>(strnlen(c->account_number, sizeof c->account_number))));
        // The page deletes every record ReadAllCliAcc handed back, null ones included (deleting
        // null does nothing).
        for (const ldb_client_info* c : clients)
            delete c;
    }
    account->setCurrentIndex(0);
    account->lineEdit()->setMaxLength(10);
    // The page's return value is the engine's Init result.
    return m_pNetPosition->Init();
}

QStringList CNetPosPageCM::Headings() const
{
    QStringList out;
    for (const QLabel* label : m_Headings)
        out << label->text();
    return out;
}

void CNetPosPageCM::PlaceHeadings()
{
    // A character of the list's fixed-pitch font; the list's text starts after its frame and
    // the item's margin.
    const QFontMetrics fixed(m_lstPositions->font());
    // Every character of the fixed-pitch font is as wide as '0'.
    const int ch = fixed.horizontalAdvance(QLatin1Char('0'));
    // left is the x, in the headings widget's coordinates, of the first character of a list row:
    // the list's offset, its frame, the focus margin and one more pixel.
    const int left = m_lstPositions->geometry().left() - m_pHeadings->geometry().left() + m_lstPositions->frameWidth() +
                     m_lstPositions->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_lstPositions) + 1;
    int height = 0;
    for (std::size_t i = 0; i < m_Headings.size(); ++i) {
        QLabel* label = m_Headings[i];
        const Heading& h = kHeadings[i];
        // The blank before and after the field belongs to its heading as well.
        const int x = left + (h.column - 1) * ch + ch / 2;
        const int width = (h.width + 1) * ch;
        const int labelHeight = label->heightForWidth(width);
        // The first pass sizes each label and finds the tallest; the second moves every label down
        // so all bottoms line up on one line.
        height = std::max(height, labelHeight);
        label->setGeometry(x, 0, width, labelHeight);
    }
    for (QLabel* label : m_Headings)
        label->move(label->x(), height - label->height());
    m_pHeadings->setMinimumHeight(height);
    // The list and its headings need the row's characters in full.
    const int rowWidth = 116 * ch + 2 * m_lstPositions->frameWidth() + 8 +
                         m_lstPositions->verticalScrollBar()->sizeHint().width();
    // Only a changed width resizes the window; that resize calls resizeEvent again, which then
    // finds the same width and stops.
    if (m_lstPositions->minimumWidth() != rowWidth) {
        m_lstPositions->setMinimumWidth(rowWidth);
        // The sheet around the page grows with it: a row cut at its right edge loses the
        // mark-to-market figure.
        if (QWidget* top = window(); top && top != this) {
            const QSize least = top->minimumSizeHint();
            // Only the width is grown; the height keeps at least its current size.
            if (top->width() < least.width())
                top->resize(least.width(), std::max(top->height(), least.height()));
        }
    }
}

void CNetPosPageCM::resizeEvent(QResizeEvent* e)
{
    CLimitsPage::resizeEvent(e);
    // The list's geometry and font decide the heading places, so they are recomputed after the
    // base class has handled the event.
    PlaceHeadings();
}

void CNetPosPageCM::showEvent(QShowEvent* e)
{
    CLimitsPage::showEvent(e);
    // Placing on show as well covers a first display that brings no later resize.
    PlaceHeadings();
}

QStringList CNetPosPageCM::Rows() const
{
    QStringList rows;
    for (int i = 0; i < m_lstPositions->count(); ++i)
        rows << m_lstPositions->item(i)->text();
    return rows;
}

void CNetPosPageCM::SelectClientType(const QString& text)
{
    auto* box = qobject_cast<QComboBox*>(Item(IDC_CLIENT_TYPE));
    // A text that is not found gives index -1, which leaves no client type selected; the command
    // is still sent to the engine.
    box->setCurrentIndex(box->findText(text));
    OnCommand(IDC_CLIENT_TYPE);
}

void CNetPosPageCM::TypeAccount(const QString& text)
{
    auto* box = qobject_cast<QComboBox*>(Item(IDC_ACCOUNT));
    box->lineEdit()->setText(text);
    // Calls the filter directly because setText does not emit textEdited.
    OnAccountEditUpdate(text);
}

// Keeps ASCII letters and digits, upper-cased, and beeps once per dropped character; for "ab-1"
// with the caret at 4 the box becomes "AB1" with the caret at 3.
void CNetPosPageCM::OnAccountEditUpdate(const QString& text)
{
    auto* edit = qobject_cast<QComboBox*>(Item(IDC_ACCOUNT))->lineEdit();
    QString kept;
    int caret = edit->cursorPosition();
    for (QChar c : text) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            kept += c.toUpper();
        } else {
            QApplication::beep();
            // caret goes down by one for each dropped character and is clamped at 0 below.
            --caret;
        }
    }
    // Lower-case input alone also differs from kept, so it is rewritten without a beep; setText
    // does not emit textEdited again, so this does not recurse.
    if (kept != text) {
        edit->setText(kept);
        edit->setCursorPosition(std::max(0, caret));
    }
}

void CNetPosPageCM::EndSheet()
{
    // Closes the nearest QDialog ancestor with done(1); without one nothing happens. done is
    // called directly, so CNetPosSheet::OnExit does not run on this path.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(1);
            return;
        }
}

void CNetPosPageCM::OnCommand(int id)
{
    // Only client type and market reach the engine; any other id is ignored.
    if (id == IDC_CLIENT_TYPE)
        m_pNetPosition->OnClientTypeChange();
    else if (id == IDC_MARKET)
        m_pNetPosition->OnMarketChange();
}

void CNetPosPageCM::OnHostReply(const uint8_t* message, std::size_t length)
{
    // Replies of the capital market routed to this window type are not the page's.
    if (ReplyMarket() != CNetPositionCM::kMarket)
        return;
    m_pNetPosition->OnHostReply(message, length);
}

// Invitations go to the engine with no market check.
void CNetPosPageCM::OnInvitation() { m_pNetPosition->OnInvitation(); }
