/*
 * A Qt page for viewing and setting order limits on one of two markets (0 is CM, 1 is ZORA). It
 * builds its controls on a grid, finds them by dialog id, and receives host replies through its
 * window procedure. The page registers itself, sends a list request for the chosen market, and
 * fills the id list from the reply. A query then shows that id's limits, Modify sends new ones,
 * and Print hands the shown record to the report printer. Independently, an upload feeds a file to
 * the host one line at a time and locks controls until FinishUpload restores them.
 */
#include "limits/CLimitsPage.h"

#include "controls/DialogItems.h"
#include "limits/LimitsWire.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilControlText.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

CLimitsPage::CLimitsPage(int windowType, const QString& caption, QWidget* parent, const LimitsPageKind& kind)
    : QWidget(parent)
    , m_kind(kind)
    , m_nWindowType(windowType)
{
    // The query button is remembered separately because SetStatus moves the focus to it after
    // every status change.
    m_nQueryButton = kind.queryId;
    setWindowTitle(caption);
    m_pGrid = new QGridLayout(this);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("item1035"));
    // The status label sits in row 100, spanning eight columns, so it stays below any rows the
    // subclasses add.
    m_pGrid->addWidget(m_pStatus, 100, 0, 1, 8);
    CreateEndpoint(caption);
}

CLimitsPage::~CLimitsPage()
{
    // Closing during an upload writes the results so far.
    FinishUpload(CLimitsUpload::kStopped);
    KillTimer(kUploadTimer);
    Unregister();
    DestroyWindow();
}

void CLimitsPage::Register()
{
    // Registering twice is avoided; a negative result from RegisterWindow leaves the page
    // unregistered, and Register can be called again.
    if (!m_bRegistered)
        m_bRegistered = gApp.RegisterWindow(m_nWindowType, this) >= 0;
}

void CLimitsPage::Unregister()
{
    // The flag is cleared even when nothing was registered, so Unregister may be called any number
    // of times.
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(m_nWindowType, this);
    m_bRegistered = false;
}

template <class T>
T* CLimitsPage::Place(T* widget, int id, int row, int column)
{
    // An id of 0 leaves the widget unnamed, so Item cannot find it; AddUploadRow's "File" label is
    // placed this way.
    if (id)
        kz::controls::NameDialogItem(widget, id);
    m_pGrid->addWidget(widget, row, column);
    return widget;
}

QLabel* CLimitsPage::AddLabel(int id, const QString& text, int row, int column)
{
    return Place(new QLabel(text, this), id, row, column);
}

QLineEdit* CLimitsPage::AddEdit(int id, int row, int column, bool readOnly)
{
    auto* edit = Place(new QLineEdit(this), id, row, column);
    edit->setReadOnly(readOnly);
    // The label before a field names it: its mnemonic (Alt and the letter) goes to the field,
    // and the letter is underlined rather than shown after an "&".
    if (column > 0)
        if (QLayoutItem* item = m_pGrid->itemAtPosition(row, column - 1))
            if (auto* label = qobject_cast<QLabel*>(item->widget()); label && !label->buddy())
                label->setBuddy(edit);
    // Only the first edit placed after a label gets it as buddy, because a label that already has
    // a buddy is left alone.
    return edit;
}

QAbstractButton* CLimitsPage::AddButton(int id, const QString& text, int row, int column)
{
    auto* button = Place(new QPushButton(text, this), id, row, column);
    // With auto-default off, a focused push button does not become the dialog's default, so Enter
    // does not click it.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    return button;
}

QAbstractButton* CLimitsPage::AddCheck(int id, const QString& text, int row, int column)
{
    auto* box = Place(new QCheckBox(text, this), id, row, column);
    connect(box, &QCheckBox::clicked, this, [this, id] { OnCommand(id); });
    return box;
}

QAbstractButton* CLimitsPage::AddRadio(int id, const QString& text, int row, int column)
{
    auto* radio = Place(new QRadioButton(text, this), id, row, column);
    // Qt no longer unchecks the other radio of the pair. The checked state is only what Check and
    // the user's clicks set, and each click goes to OnCommand.
    radio->setAutoExclusive(false);
    connect(radio, &QRadioButton::clicked, this, [this, id] { OnCommand(id); });
    return radio;
}

QComboBox* CLimitsPage::AddCombo(int id, int row, int column)
{
    auto* combo = Place(new QComboBox(this), id, row, column);
    // activated fires only on the user's choice, not on setCurrentIndex, so FillList selecting the
    // first entry does not run the list command and clear the fields.
    connect(combo, &QComboBox::activated, this, [this, id] { OnCommand(id); });
    return combo;
}

void CLimitsPage::FilterDecimal(int id, int maxIntegerDigits, int maxDecimalDigits)
{
    // Does nothing unless the id is a line edit. textEdited fires only on typing, so text set by
    // SetText is not checked.
    if (auto* edit = qobject_cast<QLineEdit*>(Item(id)))
        connect(edit, &QLineEdit::textEdited, this, [edit, maxIntegerDigits, maxDecimalDigits] {
            CUtilControlText::CheckDecimalText(edit, static_cast<i16>(maxIntegerDigits), static_cast<i16>(maxDecimalDigits));
        });
}

QWidget* CLimitsPage::Item(int id) const
{
    return kz::controls::FindDialogItem(this, id);
}

QString CLimitsPage::Text(int id) const
{
    return kz::controls::DialogItemText(Item(id));
}

void CLimitsPage::SetText(int id, const QString& text)
{
    kz::controls::SetDialogItemText(Item(id), text, true);
}

void CLimitsPage::Enable(int id, bool enable)
{
    if (QWidget* w = Item(id))
        w->setEnabled(enable);
}

bool CLimitsPage::IsEnabled(int id) const
{
    QWidget* w = Item(id);
    return w && w->isEnabled();
}

void CLimitsPage::Show(int id, bool show)
{
    if (QWidget* w = Item(id))
        w->setVisible(show);
}

void CLimitsPage::Check(int id, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id)))
        b->setChecked(checked);
}

bool CLimitsPage::IsChecked(int id) const
{
    auto* b = qobject_cast<QAbstractButton*>(Item(id));
    return b && b->isChecked();
}

QString CLimitsPage::Status() const { return m_pStatus->text(); }

void CLimitsPage::SetStatus(const QString& text)
{
    m_pStatus->setText(text);
    if (QWidget* w = Item(m_nQueryButton))
        w->setFocus();
}

void CLimitsPage::Click(int id)
{
    // A checkable button is toggled before its handler runs, so handlers that read IsChecked see
    // the state a real click would leave. OnCommand runs even when no control has the id.
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id))) {
        if (b->isCheckable())
            b->setChecked(!b->isChecked());
    }
    OnCommand(id);
}

LRESULT CLimitsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK:
        // The market is stored before the block is consumed, because OnHostReply compares it with
        // the page's market through ReplyMarket.
        m_nReplyMarket = static_cast<int>(wParam & 0xFF);
        CUtilBlocks::ConsumeDataBlock(wParam, lParam,
                                      [this](const unsigned char* data, std::size_t length) { OnHostReply(data, length); });
        return 1;
    case WM_LIMITS_TIMER:
        OnLimitsTimer();
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_INVITATION:
        OnInvitation();
        return 0;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

// --- The helper pages: market, list, query, Modify, print -----------------------------------

void CLimitsPage::AddMarketRadios()
{
    AddRadio(kZoraRadio, QStringLiteral("ZORA"), 0, 0)->hide();
    AddRadio(kCmRadio, QStringLiteral("CM"), 0, 1)->hide();
}

void CLimitsPage::AddLimitRows(const LimitRow (&rows)[4])
{
    // The first edit id of each row. The row's unlimited box, set limit and used limit follow at
    // +1, +2 and +3. For buy these are 1102, 1103, 1104 and 1105, matching kBuyNew through
    // kBuyUsed.
    const int firsts[4] = {kBuyNew, kSellNew, 1110, 1114};
    for (int i = 0; i < 4; ++i) {
        const LimitRow& r = rows[i];
        // The third row starts the pair under "OPTIONS", whose heading goes in the row above it.
        if (i == 2)
            AddLabel(1122, QStringLiteral("OPTIONS"), r.row - 1, 0);
        AddLabel(r.label, QString::fromLatin1(r.text), r.row, 0);
        AddEdit(firsts[i], r.row, 1);
        AddCheck(firsts[i] + 1, QString(), r.row, 2);
        AddEdit(firsts[i] + 2, r.row, 3, true);
        AddEdit(firsts[i] + 3, r.row, 4, true);
    }
}

void CLimitsPage::AddUploadRow(int row)
{
    AddLabel(0, QStringLiteral("File"), row, 0);
    AddEdit(m_kind.uploadFileId, row, 1);
    AddButton(m_kind.browseId, QStringLiteral("..."), row, 2);
    AddButton(m_kind.uploadId, QStringLiteral("Up&load"), row, 3);
}

void CLimitsPage::OpenOnChosenMarket()
{
    const bool branchManagersToo = m_kind.branchManagersToo;
    auto qualifies = [branchManagersToo](const CMarketSession& m) {
        // User type 4 always qualifies on a logged-on market; type 5 qualifies only when the
        // page's kind allows branch managers.
        return m.m_bLoggedOn && (m.m_nUserType == 4 || (branchManagersToo && m.m_nUserType == 5));
    };
    const CMarketSession* s = gApp.m_MarketSession;
    const bool zora = qualifies(s[1]);
    const bool cm = qualifies(s[0]);
    // ZORA only gives 1, and CM only gives 0. With neither qualifying, market 1 is still chosen
    // and the CM radio is disabled. With both, the session's current market decides.
    int market = zora ? 1 : 0;
    if (!cm) {
        Enable(kCmRadio, false);
        market = 1;
    }
    if (zora && cm)
        market = gApp.m_nCurrentMarket == 0 ? 0 : 1;
    Register();
    Check(market == 0 ? kCmRadio : kZoraRadio, true);
    OnMarket(market);
}

void CLimitsPage::OnMarket(int market)
{
    // True empties the id list as well, since the ids belong to the previous market.
    ClearFields(true);
    // The helper is replaced on every market change, so requests and parsing always use the helper
    // of the market now shown.
    m_pHelper = m_kind.makeHelper ? m_kind.makeHelper(market) : nullptr;
    m_nMarket = market;
    if (!m_kind.hiddenOnLendingMarketOnly || market == 1)
        for (int id : m_kind.hiddenIds)
            Show(id, false);
    // The upload stays disabled until the list reply arrives, where EnableUploadIfAllowed may give
    // it back.
    EnableUpload(false);
    m_pHelper->SendListRequest();
    SetStatus(LimitsWire::SendingText());
    // Query, Modify and Print stay disabled until a reply enables them: FillList enables the
    // query, and a limits reply enables Modify and Print.
    for (int id : {m_kind.queryId, m_kind.modifyId, m_kind.printId})
        Enable(id, false);
    // A running upload keeps its file name, so the field does not go blank while it works.
    if (!m_upload.Running())
        SetText(m_kind.uploadFileId, QString());
}

void CLimitsPage::ClearFields(bool emptyList)
{
    if (emptyList)
        if (auto* list = qobject_cast<QComboBox*>(Item(m_kind.listId)))
            list->clear();
    for (int id : m_kind.clearedIds)
        SetText(id, QString());
    // All four rows are reset, including the two hidden ones: each unlimited box is unchecked and
    // its edit enabled.
    for (int edit : {int(kBuyNew), int(kSellNew), 1110, 1114}) {
        Check(edit + 1, false);
        Enable(edit, true);
    }
}

void CLimitsPage::OnCommand(int id)
{
    const LimitsPageKind& k = m_kind;
    if (id == kCmRadio || id == kZoraRadio)
        OnMarket(id == kCmRadio ? 0 : 1);
    else if (id == k.queryId)
        OnQuery();
    else if (id == k.modifyId)
        OnModify();
    else if (id == k.listId) {
        // A new id is chosen, so the shown limits no longer match it. Modify and Print wait for
        // the next query; the list keeps its entries.
        Enable(k.modifyId, false);
        Enable(k.printId, false);
        ClearFields(false);
    } else if (id == kBuyUnlimited || id == kSellUnlimited)
        OnUnlimited(id, id - 1);
    else if (id == k.printId)
        OnPrint();
    else if (id == k.uploadId)
        OnUpload();
    else if (id == k.browseId)
        OnBrowse();
}

void CLimitsPage::OnUnlimited(int box, int edit)
{
    // Checking the box empties and disables the edit, because NewLimit reads the box first.
    // Unchecking hands the focus back to the edit for typing.
    if (IsChecked(box)) {
        SetText(edit, QString());
        Enable(edit, false);
    } else {
        Enable(edit, true);
        if (QWidget* w = Item(edit))
            w->setFocus();
    }
}

void CLimitsPage::OnQuery()
{
    EnableUpload(false);
    // The chosen list text is read as a number; text that does not start with digits gives 0.
    m_pHelper->SendLimitsQuery(static_cast<uint32_t>(std::atoi(Text(m_kind.listId).toLatin1().constData())));
    SetStatus(LimitsWire::SendingText());
}

double CLimitsPage::NewLimit(int box, int edit, int shown) const
{
    // The box wins over typed text, and typed text wins over the shown set limit. For example,
    // "2.5" typed gives 2.5 times kPerLakh, while an empty edit resends what the host last showed.
    if (IsChecked(box))
        return LimitsWire::kUnlimited;
    if (!Text(edit).isEmpty())
        return std::atof(Text(edit).toLatin1().constData()) * LimitsWire::kPerLakh;
    return LimitsWire::FromShownSetLimit(Text(shown));
}

void CLimitsPage::SendModify()
{
    EnableUpload(false);
    m_pHelper->SendLimitsSet();
    // Marks the set reply as awaited, so OnHostReply passes it on instead of dropping it.
    m_nPendingRequest = 1;
    SetStatus(LimitsWire::SendingText());
    Enable(m_kind.modifyId, false);
    Enable(m_kind.printId, true);
}

void CLimitsPage::ShowUnlimited(int box, int edit, double set)
{
    // An exact comparison with the unlimited value; any other amount leaves the box unchecked and
    // the edit enabled.
    const bool unlimited = set == LimitsWire::kUnlimited;
    Check(box, unlimited);
    // The edit is always emptied, so NewLimit falls back to the shown set limit unless the user
    // types again.
    SetText(edit, QString());
    Enable(edit, !unlimited);
}

void CLimitsPage::OnHostReply(const uint8_t* message, std::size_t length)
{
    // The routing brings the replies of both markets' interactive windows; only the selected
    // market's are this page's.
    if (ReplyMarket() != m_nMarket)
        return;
    const int16_t code = LimitsWire::CodeOf(message, length);
    // A foreignReply of 0 turns this check off, because the code is only compared when it is set.
    if (m_kind.foreignReply && code == m_kind.foreignReply)
        return;
    // While an upload runs, every reply goes to the upload, ahead of the pending-request check
    // below.
    if (m_upload.Running()) {
        OnUploadReply(message, length);
        return;
    }
    // A set reply counts only as the answer to this page's own request.
    if (code == m_kind.setReply && m_nPendingRequest != 1)
        return;
    OnLimitsReply(code, message, length);
}

void CLimitsPage::OnLimitsReply(int16_t code, const uint8_t* message, std::size_t length)
{
    CLimitsHelper* h = m_pHelper.get();
    if (!h)
        return;
    // Any error code is handled before the reply kind is considered. After a failed set, the
    // request stops being pending and Modify comes back for another try.
    if (LimitsWire::ErrorOf(message, length) != 0) {
        h->LoadErrorText(message, length);
        SetStatus(h->m_strErrorText);
        if (code == m_kind.setReply) {
            m_nPendingRequest = 0;
            Enable(m_kind.modifyId, true);
        }
    } else if (code == m_kind.listReply) {
        std::vector<uint32_t> ids;
        // ParseList failing means the list was longer than the page reads; the list then keeps
        // what it had.
        if (h->ParseList(message, length, ids))
            FillList(ids);
        else
            SetStatus(QString::fromLatin1(m_kind.listTooLongText));
    } else if (code == m_kind.queryReply || code == m_kind.setReply) {
        // A reply that fails to parse changes nothing shown and leaves the buttons as they were.
        if (h->ParseLimitsReply(message, length)) {
            ShowLimits();
            Enable(m_kind.modifyId, true);
            Enable(m_kind.printId, true);
            if (code == m_kind.setReply) {
                m_nPendingRequest = 0;
                SetStatus(LimitsWire::ModifiedText());
            } else {
                SetStatus(QString());
            }
        }
    }
    // Runs after every reply, errors included, because each request disabled the upload when it
    // was sent.
    EnableUploadIfAllowed();
}

void CLimitsPage::FillList(const std::vector<uint32_t>& ids)
{
    auto* list = qobject_cast<QComboBox*>(Item(m_kind.listId));
    for (uint32_t id : ids) {
        const QString text = QString::number(id);
        // Ids already listed are skipped, so repeated list replies do not add duplicates.
        if (list->findText(text, Qt::MatchExactly) >= 0)
            continue;
        int at = list->count();
        if (m_kind.sortedList)
            for (int i = 0; i < list->count(); ++i)
                if (list->itemText(i).toLongLong() > static_cast<long long>(id)) {
                    at = i;
                    break;
                }
        list->insertItem(at, text);
    }
    list->setFocus();
    // Selects the first entry, or none when the list is empty. The query is still enabled either
    // way.
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    SetStatus(QString());
    Enable(m_kind.queryId, true);
}

QStringList CLimitsPage::PrintLines() const
{
    const LimitsPageKind::Print& p = m_kind.print;
    // A kind without a title prints nothing: OnPrint hands an empty list to the printer.
    if (!p.title)
        return {};
    const QString what = QString::fromLatin1(p.what);
    const QString dashes(90, '-');
    // The line order is the title, "End of Report", a blank line, dashes, the heading, dashes, one
    // body line with the shown record, dashes and the legend.
    QStringList lines{QString::fromLatin1(p.title), QStringLiteral("End of Report"), QString(), dashes};
    lines << what + QStringLiteral(" Id") + QString(2, ' ') + what + QStringLiteral(" Name") + QString(10, ' ')
                 + QStringLiteral("Buy_Set_Lmt  Sell_Set_Lmt  Buy_Used_Lmt  Sell_Used_Lmt  ");
    lines << dashes;
    // The set and used columns have fixed widths of 13 and 14, and the id, name and last columns
    // take the kind's widths.
    lines << LimitsWire::PrintColumn(Text(p.idId), p.widths[0]) + LimitsWire::PrintColumn(Text(p.nameId), p.widths[1])
                 + LimitsWire::PrintColumn(Text(kBuySet), 13, true) + LimitsWire::PrintColumn(Text(kSellSet), 14, true)
                 + LimitsWire::PrintColumn(Text(kBuyUsed), 14) + LimitsWire::PrintColumn(Text(kSellUsed), p.widths[2]);
    lines << dashes << QStringLiteral("UL  -->   Unlimited");
    return lines;
}

void CLimitsPage::OnPrint()
{
    if (m_kind.printsOnLendingMarketOnly && m_nMarket != 1)
        return;
    // The lines are kept so PrintedLines returns what was last printed.
    m_printed = PrintLines();
    reportprint::Print(m_printed);
}

// --- The upload ------------------------------------------------------------------------------

bool CLimitsPage::IsUploadAllowed() const
{
    // Market 0 is bit 1 and market 1 is bit 2; the default 0b11 allows both.
    if (!(m_kind.uploadMarkets & (1 << m_nMarket)))
        return false;
    // The bulk choice is always read from market 1's session, whichever market the page shows.
    return !m_kind.uploadNeedsBulkChoice || gApp.m_MarketSession[1].m_bBulkUploadSelected;
}

int CLimitsPage::SendUploadLine(const std::vector<std::string>& fields)
{
    LIMITS_UPLOAD_RECORD record;
    const int error =
        LimitsUploadChecks::CheckValueLine(fields, LimitsWire::OwnMemberId(m_nMarket), m_kind.uploadLinesNameUser, record);
    // A line that fails the check is never sent; its error code goes back to OnLimitsTimer, which
    // records it.
    if (!error)
        m_pHelper->SendUploadRecord(record);
    return error;
}

void CLimitsPage::EnableUpload(bool enable)
{
    for (int id : {m_kind.uploadFileId, m_kind.browseId, m_kind.uploadId})
        Enable(id, enable);
}

void CLimitsPage::EnableUploadIfAllowed()
{
    if (IsUploadAllowed())
        EnableUpload(true);
}

void CLimitsPage::OnBrowse()
{
    const QString path = kz::ChooseOpenFile(this, QString(), QString(),
                                            QStringLiteral("Comma Separated Values (*.csv);;Plain Text (*.txt)"));
    // A cancelled dialog leaves the current file name unchanged.
    if (!path.isEmpty())
        SetText(m_kind.uploadFileId, path);
}

void CLimitsPage::OnUpload()
{
    if (!IsUploadAllowed()) {
        SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kNotAllowed));
        EnableUpload(false);
        return;
    }
    // While running, the button reads "Stop", so a second press ends the upload.
    if (m_upload.Running()) {
        FinishUpload(CLimitsUpload::kStopped);
        return;
    }
    const QString path = Text(m_kind.uploadFileId);
    if (path.isEmpty()) {
        SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kNoFileName));
        return;
    }
    SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kLoading) + ' ' + CLimitsUpload::StatusText(CLimitsUpload::kPleaseWait));
    int failure = 0;
    if (!m_upload.Load(path, &failure)) {
        SetStatus(CLimitsUpload::StatusText(failure));
        if (failure == CLimitsUpload::kWrongExtension)
            Item(m_kind.uploadFileId)->setFocus();
        return;
    }
    // Each locked control's state is saved before it is disabled, so FinishUpload gives back the
    // state it had, not simply enabled.
    m_savedEnable.clear();
    for (int id : m_kind.lockedIds) {
        m_savedEnable.emplace_back(id, IsEnabled(id));
        Enable(id, false);
    }
    Enable(m_kind.uploadFileId, false);
    Enable(m_kind.browseId, false);
    SetText(m_kind.uploadId, QStringLiteral("Stop"));
    // The first line is taken from the message loop, so OnUpload returns first.
    PostMessage(WM_LIMITS_TIMER);
}

void CLimitsPage::OnLimitsTimer()
{
    // A message posted before a stop finds nothing running and is ignored.
    if (!m_upload.Running())
        return;
    switch (m_upload.Take()) {
    case CLimitsUpload::Step::Finished:
        FinishUpload(CLimitsUpload::kFinished);
        return;
    case CLimitsUpload::Step::Empty:
        // An empty line sends nothing and moves straight on to the next.
        AdvanceUpload();
        return;
    case CLimitsUpload::Step::Line:
        break;
    }
    const int error = SendUploadLine(m_upload.Fields());
    if (error) {
        m_upload.CountFailed();
        // A line that fails its check is counted and recorded without a host round trip, and the
        // upload moves on.
        m_upload.RecordResult(m_kind.resultField, error);
        SetStatus(m_upload.RecordedText());
        AdvanceUpload();
        return;
    }
    // A sent line waits here; only its set reply, through OnUploadReply, moves the upload on.
    m_nPendingRequest = 2;
    SetStatus(m_upload.SentText());
}

void CLimitsPage::OnUploadReply(const uint8_t* message, std::size_t length)
{
    // Only the answer to the line in work moves the upload on; any other message the routing
    // brings meanwhile is not that answer.
    if (m_nPendingRequest != 2 || LimitsWire::CodeOf(message, length) != m_kind.setReply)
        return;
    const int error = LimitsWire::ErrorOf(message, length);
    // Replies carrying an error are accepted without the subclass's check; only successful ones
    // must prove they answer the line in work.
    if (!error && !IsAwaitedUploadReply(message, length))
        return;
    m_nPendingRequest = 0;
    if (error)
        m_upload.CountFailed();
    m_upload.RecordResult(m_kind.resultField, error);
    SetStatus(m_upload.RecordedText());
    // This error ends the whole upload instead of only failing the line.
    if (error == LimitsWire::kBulkUpdateNotAllowed) {
        FinishUpload(CLimitsUpload::kStopped);
        return;
    }
    AdvanceUpload();
}

void CLimitsPage::AdvanceUpload()
{
    m_upload.Advance();
    // Markets without their bit in pacedMarkets get the next line at once, through the message
    // loop.
    if (!(m_kind.pacedMarkets & (1 << m_nMarket))) {
        PostMessage(WM_LIMITS_TIMER);
        return;
    }
    // Paced markets wait the session's limits value before the next line; if the timer cannot
    // start, the upload ends with that status.
    if (!SetTimer(kUploadTimer, gApp.m_MarketSession[m_nMarket].m_wLimitsValue))
        FinishUpload(CLimitsUpload::kTimerFailed);
}

void CLimitsPage::OnTimer(UINT_PTR id)
{
    if (id != kUploadTimer)
        return;
    // The timer is killed on its first tick, so each wait yields exactly one posted step.
    KillTimer(kUploadTimer);
    PostMessage(WM_LIMITS_TIMER);
}

void CLimitsPage::FinishUpload(int status)
{
    // Does nothing when idle, so the destructor and the stop paths can call it freely.
    if (!m_upload.Running())
        return;
    KillTimer(kUploadTimer);
    // This status shows while Finish writes the results; Finish returns the final text, which
    // replaces it.
    SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kWriting) + ' ' + CLimitsUpload::StatusText(CLimitsUpload::kPleaseWait));
    const QString text = m_upload.Finish(status);
    // Clearing the pending request means a late set reply for the last line is dropped.
    m_nPendingRequest = 0;
    for (const auto& [id, enabled] : m_savedEnable)
        Enable(id, enabled);
    m_savedEnable.clear();
    Enable(m_kind.uploadFileId, true);
    Enable(m_kind.browseId, true);
    SetText(m_kind.uploadId, QStringLiteral("Upload"));
    SetStatus(text);
}
