/*
 * Collects the offline filter entries a user builds for stored message lines and decides whether a
 * stored record passes them. Reopen fills the account, security and category lists, drops earlier
 * entries and resets the fields and the period to the stored lines' first and last times. Save
 * runs SaveEntry, which trims the edits, checks the dates, symbol and security through
 * ReadEntryDates, ReadDateTime, IsKnownSymbol and CheckContract, then appends a Filter to
 * m_arrFilters. View saves the current fields unless they are already saved, then accepts; Cancel
 * empties the list. The static IsMessageInFilter tests a record against the entries by period,
 * then by market through MatchCM or MatchZORA.
 */
#include "msgwindows/COffLineFilter.h"

#include "core/UtilTime.h"
#include "hostmsg/COnLineFilter.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <map>
#include <string>

namespace {

template <size_t N>
std::string Text(const char (&field)[N])
{
    // Stops at the first NUL or at the field's width, so a field filled to its full width with no
    // terminator is read without going past it.
    return std::string(field, strnlen(field, N));
}

template <size_t N>
void Copy(char (&field)[N], const QString& text)
{
    // Zero-fills the whole field and copies at most N-1 Latin-1 bytes, so the field always ends in
    // NUL; with N = 4, "ABCDE" is stored as "ABC" and a NUL.
    const QByteArray bytes = text.toLatin1();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min<size_t>(size_t(bytes.size()), N - 1));
}

// A field with its blanks turned into NULs, compared over its whole width.
template <size_t N>
bool SameWithoutBlanks(const char (&recordField)[N], const char* entryField)
{
    char copy[N];
    std::memcpy(copy, recordField, N);
    // Turning blanks into NULs lets a blank-padded record field equal an entry field that Copy
    // padded with NULs: "AB  " becomes "AB" and two NULs. The entry field must be at least N
    // bytes, as all N are compared.
    for (char& c : copy)
        if (c == ' ')
            c = '\0';
    return std::memcmp(copy, entryField, N) == 0;
}

bool AnyLineContains(const MESSAGE_LINE_RECORD& r, const std::string& text)
{
    // A count outside 0..4 is held to that range, so no more than the four lines are read.
    const int count = std::clamp<int>(r.line_count, 0, 4);
    for (int i = 0; i < count; ++i)
        if (std::string(r.lines[i], strnlen(r.lines[i], sizeof r.lines[i])).find(text) != std::string::npos)
            return true;
    return false;
}

bool FirstLineHasMachine(const MESSAGE_LINE_RECORD& r, const std::string& machine)
{
    // Only the first line is searched, and as a substring: machine "12" also matches a line
    // holding "M/C :123".
    const std::string first(r.lines[0], strnlen(r.lines[0], sizeof r.lines[0]));
    return first.find("M/C :" + machine) != std::string::npos;
}

u32 RecordExpiry(const MESSAGE_LINE_RECORD& r)
{
    u32 expiry = 0;
    // The expiry is the four bytes at offset 12 of spare2, copied out with memcpy so their
    // alignment does not matter.
    std::memcpy(&expiry, r.spare2 + 12, sizeof expiry);
    return expiry;
}

bool ZoraSecurity(const COffLineFilter::Filter& f, const MESSAGE_LINE_RECORD& r)
{
    // An empty symbol, an empty series and a zero expiry each match any record; the series is
    // compared over three bytes.
    const std::string symbol = Text(f.szSymbol);
    if (!symbol.empty() && symbol != Text(r.symbol))
        return false;
    if (f.szSeries[0] && std::memcmp(f.szSeries, r.series, 3) != 0)
        return false;
    return f.nExpiry == 0 || f.nExpiry == RecordExpiry(r);
}

bool GroupIs(const MESSAGE_LINE_RECORD& r, const char* group)
{
    return Text(r.category) == group;
}

QString DateText(u32 host)
{
    char date[32] = {};
    UtilTime::FormatHostDate(host, date);
    return QString::fromLatin1(date);
}

QString TimeText(u32 host)
{
    char date[32] = {};
    char time[32] = {};
    UtilTime::FormatHostDateTimeShort(host, date, time, 1);
    return QString::fromLatin1(time);
}

CKovaPlusDB* FilterDb()
{
    // Falls back to GetKovaPlusDB when the session has no store; the result can still be null, and
    // every caller here checks it.
    return gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
}

} // namespace

bool COffLineFilter::MatchCM(const Filter& f, const MESSAGE_LINE_RECORD& r)
{
    // The tests only narrow: an entry whose fields hold "ALL" or are empty passes every
    // capital-market record.
    const std::string category = Text(f.szCategory);
    const std::string proCli = Text(f.szProCli);
    if (category != "ALL" && std::memcmp(r.category, f.szCategory, 4) != 0)
        return false;
    // Pro/cli is compared over four bytes of filter_code, and only for the categories ORD, TRD and
    // ALL.
    if (proCli != "ALL" && (category == "ORD" || category == "TRD" || category == "ALL") &&
        std::memcmp(r.filter_code, f.szProCli, 4) != 0)
        return false;
    // The account is checked only for CLI entries that name one. A record whose client text is
    // exactly "CLI" is compared as an account of NULs, so it fails any typed account.
    if (proCli == "CLI" && f.szAccount[0]) {
        char account[11] = {};
        if (Text(r.client) != "CLI")
            std::memcpy(account, r.client, sizeof account);
        if (!SameWithoutBlanks(account, f.szAccount))
            return false;
    }
    if (f.szMachineNo[0] && !FirstLineHasMachine(r, Text(f.szMachineNo)))
        return false;
    if (f.szSymbol[0] && !SameWithoutBlanks(r.symbol, f.szSymbol))
        return false;
    if (f.szSeries[0] && !SameWithoutBlanks(r.series, f.szSeries))
        return false;
    return true;
}

bool COffLineFilter::MatchZORA(const Filter& f, const MESSAGE_LINE_RECORD& r)
{
    // The machine number is tested before the category, so it narrows every lending-market
    // category.
    if (f.szMachineNo[0] && !FirstLineHasMachine(r, Text(f.szMachineNo)))
        return false;
    const std::string category = Text(f.szCategory);
    const std::string participant = Text(f.szParticipant);
    // With blank true the participant must follow a blank in some line: participant "AB1" is
    // searched as " AB1". An empty participant matches every record.
    const auto participantIn = [&](bool blank) {
        return participant.empty() || AnyLineContains(r, (blank ? " " : "") + participant);
    };
    // Trade status 1 takes only the approved group and 2 only the rejected one; any other value
    // takes all three. For TRD with status 1 only "TAP" records pass.
    const auto status = [&](const char* all, const char* approved, const char* rejected) {
        if (f.nTradeStatus == 1)
            return GroupIs(r, approved);
        if (f.nTradeStatus == 2)
            return GroupIs(r, rejected);
        return GroupIs(r, all) || GroupIs(r, approved) || GroupIs(r, rejected);
    };
    if (category == "ALL")
        return ZoraSecurity(f, r);
    // Records of the CLI group need only the security. ORD, TRD and SPR records pass only when a
    // line holds " CLI" and, with an account, "CLI " followed by it.
    if (category == "CLI") {
        if (GroupIs(r, "CLI"))
            return ZoraSecurity(f, r);
        if (!GroupIs(r, "ORD") && !GroupIs(r, "TRD") && !GroupIs(r, "SPR"))
            return false;
        if (!AnyLineContains(r, " CLI"))
            return false;
        if (f.szAccount[0] && !AnyLineContains(r, "CLI " + Text(f.szAccount)))
            return false;
        return ZoraSecurity(f, r);
    }
    if (category == "ORD" || category == "SPR")
        return GroupIs(r, category.c_str()) && participantIn(true) && ZoraSecurity(f, r);
    if (category == "TRD")
        return status("TRD", "TAP", "TRJ") && participantIn(true) && ZoraSecurity(f, r);
    if (category == "PRT")
        return status("PRT", "CAP", "CRJ") && participantIn(true) && ZoraSecurity(f, r);
    if (category == "EX" || category == "PL")
        return GroupIs(r, category.c_str()) && ZoraSecurity(f, r);
    // ORO and ORC both select ORD records and look for the participant with no leading blank.
    if (category == "ORO" || category == "ORC")
        return GroupIs(r, "ORD") && participantIn(false) && ZoraSecurity(f, r);
    // OTH ignores the security fields and the participant.
    if (category == "OTH")
        return GroupIs(r, "OTH");
    // Any other category is a raw four-byte comparison with the record's category.
    return std::memcmp(r.category, f.szCategory, 4) == 0;
}

int COffLineFilter::GetInstrumentClass(const char* instrument)
{
    // The name is held to six characters. A missing store or a failed lookup gives class 4, as
    // does a negative id. Otherwise ids up to 50 give 1, up to 1000 give 2, and above that 3: id
    // 51 gives 2.
    ldb_instrument_info info{};
    char name[7] = {};
    std::strncpy(name, instrument, 6);
    CKovaPlusDB* db = FilterDb();
    if (!db || db->GetInstrumentInfo(name, &info) != 0)
        return 4;
    const int code = info.instrument_id;
    return code < 0 ? 4 : code <= 50 ? 1 : code <= 1000 ? 2 : 3;
}

BOOL COffLineFilter::IsMessageInFilter(const FilterList& entries, const MESSAGE_LINE_RECORD& record)
{
    // An empty list passes every record. Null entries are skipped, and the entries are
    // alternatives: the first that accepts the record returns TRUE.
    if (entries.empty())
        return TRUE;
    const int market = record.market;
    for (const auto& entry : entries) {
        if (!entry)
            continue;
        const Filter& f = *entry;
        // A zero start or end leaves that side of the period open; log_time equal to a bound still
        // passes.
        if ((f.nStart && record.log_time < f.nStart) || (f.nEnd && record.log_time > f.nEnd))
            continue;
        // A market text other than CM, ZORA or ALL accepts nothing.
        const std::string which = Text(f.strMarket);
        bool accepted = false;
        if (which == "CM") {
            accepted = market == 0 && MatchCM(f, record);
        } else if (which == "ZORA") {
            accepted = market == 1 && MatchZORA(f, record);
        } else if (which == "ALL") {
            const std::string instrument = Text(f.szInstrument);
            // An entry without an instrument names none, as "ALL" does.
            const int cls = instrument.empty() || instrument == "ALL" ? 0 : GetInstrumentClass(f.szInstrument);
            // Class 0 tries the record's own market. Class 1 takes only capital-market records,
            // classes 2 and 3 only lending-market ones, and class 4 accepts nothing for this
            // entry.
            if (cls == 0)
                accepted = (market == 0 && MatchCM(f, record)) || (market == 1 && MatchZORA(f, record));
            else if (cls == 1)
                accepted = market == 0 && MatchCM(f, record);
            else if (cls == 2 || cls == 3)
                accepted = market == 1 && MatchZORA(f, record);
        }
        if (accepted)
            return TRUE;
    }
    return FALSE;
}

void COffLineFilter::TypeTime(QString& text, int& caret)
{
    // The character just typed is the one before the caret. It is removed again when refused, and
    // the caret steps back with it; a caret outside the text changes nothing.
    const int p = caret;
    if (p <= 0 || p > text.size())
        return;
    const QChar c = text[p - 1];
    const auto refuse = [&] {
        text.remove(p - 1, 1);
        caret = p - 1;
    };
    // Any non-digit, the user's own colons included, is refused, as is text longer than eight
    // characters.
    if (!c.isDigit() || text.size() > 8) {
        refuse();
        return;
    }
    // The hour's first digit may be 0 to 2; after a 2 the second digit may be 0 to 3, so "24" is
    // refused.
    if (p == 1 && c > QLatin1Char('2')) {
        refuse();
        return;
    }
    if (p == 2 && text[0] == QLatin1Char('2') && c > QLatin1Char('3')) {
        refuse();
        return;
    }
    // The third and sixth positions begin the minutes and the seconds. A digit of 6 or more is
    // refused there; otherwise a colon goes in before it. Typing 1, 2, 3 gives "12:3" with the
    // caret at 4, and a 5 after "12:34" gives "12:34:5".
    if (p == 3 || p == 6) {
        if (c >= QLatin1Char('6')) {
            refuse();
            return;
        }
        text.insert(p - 1, QLatin1Char(':'));
        caret = p + 1;
        if (text.size() > 8)
            refuse();
    }
}

COffLineFilter::COffLineFilter(QWidget* parent) : CDialogTemplate(146, parent)
{
    setWindowTitle(QStringLiteral("Message Offline Filter"));
    // Session market 1 keeps 1; every other value becomes 0.
    m_nMarket = u16(gApp.m_nCurrentMarket == 1 ? 1 : 0);
    auto* grid = new QGridLayout(this);
    // The controls must exist before the layout places them and before Connect wires them, hence
    // this order.
    CreateControls();
    LayOutControls(grid);
    Connect();
    // The template's own handlers: an instrument opens the fields it has.
    CDialogTemplate::DoDataExchange();
    // The categories and the period come from the stored lines when the dialog opens (Reopen).
}

// The dialog's controls, in the order the cursor goes through them.
void COffLineFilter::CreateControls()
{
    // Text edited by the user is upper-cased with the caret kept in place. setText does not raise
    // textEdited again, so the handler does not repeat itself.
    const auto edit = [this](int limit, bool upper, QLineEdit* e = nullptr) {
        if (!e)
            e = new QLineEdit(this);
        e->setMaxLength(limit);
        if (upper)
            connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                if (t != t.toUpper()) {
                    const int pos = e->cursorPosition();
                    e->setText(t.toUpper());
                    e->setCursorPosition(pos);
                }
            });
        return e;
    };
    // Account, machine number and participant take printable characters without blanks.
    const QRegularExpression noBlank(QStringLiteral("[!-~]*"));
    m_pMarket = new QComboBox(this);
    m_pMarket->addItems({QStringLiteral("ALL"), QStringLiteral("CM"), QStringLiteral("ZORA")});
    m_pMarketType = new QComboBox(this);
    m_pMarketType->setObjectName(QStringLiteral("1034"));
    m_pMarketType->hide();
    m_pInstrument = new QComboBox(this);
    m_pInstrument->setObjectName(QStringLiteral("1047"));
    // The symbol and expiry edits are members rather than new widgets; they are parented here and
    // configured by the same helper.
    m_SymbolEdit.setParent(this);
    m_pSymbol = edit(10, true, &m_SymbolEdit);
    m_pSeries = edit(2, true);
    m_pSeries->setObjectName(QStringLiteral("1041"));
    m_ExpiryEdit.setParent(this);
    m_pExpiry = edit(12, true, &m_ExpiryEdit);
    m_pStrike = edit(10, true);
    m_pStrike->setObjectName(QStringLiteral("1043"));
    m_pOptionType = new QComboBox(this);
    m_pOptionType->setObjectName(QStringLiteral("1044"));
    m_pCategory = new QComboBox(this);
    m_pMachineNo = edit(10, false);
    m_pMachineNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pMachineNo));
    m_pProCli = new QComboBox(this);
    m_pProCli->addItems({QStringLiteral("ALL"), QStringLiteral("PRO"), QStringLiteral("CLI")});
    // The typed account or one of the client master's, picked from the list.
    m_pAccountList = new QComboBox(this);
    m_pAccountList->setEditable(true);
    m_pAccountList->setInsertPolicy(QComboBox::NoInsert);
    m_pAccount = m_pAccountList->lineEdit();
    m_pAccount->setMaxLength(10);
    m_pAccount->setValidator(new QRegularExpressionValidator(noBlank, m_pAccount));
    m_pParticipant = edit(12, true);
    m_pParticipant->setValidator(new QRegularExpressionValidator(noBlank, m_pParticipant));
    m_pTradeStatus = new QComboBox(this);
    m_pTradeStatus->addItems({QStringLiteral("ALL"), QStringLiteral("APPROVED"), QStringLiteral("REJECTED")});
    m_pStartDate = edit(11, true);
    m_pStartTime = edit(8, true);
    m_pEndDate = edit(11, true);
    m_pEndTime = edit(8, true);
    m_pStatus = new QLabel(this);
    m_pView = new QPushButton(QStringLiteral("&View"), this);
    m_pView->setDefault(true);
    m_pSave = new QPushButton(QStringLiteral("&Save"), this);
    m_pNext = new QPushButton(QStringLiteral("&Next"), this);
    m_pNext->setEnabled(false);
    m_pCancel = new QPushButton(QStringLiteral("&Cancel"), this);
}

void COffLineFilter::LayOutControls(QGridLayout* grid)
{
    // Three groups: the contract, the message details and the period.
    const auto group = [this](const char* title, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
        // Three label and control pairs go on each row: pair k lands on row k/3, in columns
        // (k%3)*2 and the one after. "Settlement Date" (k = 4) sits on row 1, columns 2 and 3.
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* layout = new QGridLayout(box);
        int row = 0;
        for (const auto& [text, widget] : rows) {
            layout->addWidget(new QLabel(QString::fromLatin1(text), box), row / 3, (row % 3) * 2);
            layout->addWidget(widget, row / 3, (row % 3) * 2 + 1);
            ++row;
        }
        return box;
    };
    m_pContractGroup = group("Contract Descriptor", {{"Market", m_pMarket},
                                                     {"Instrument", m_pInstrument},
                                                     {"Symbol", m_pSymbol},
                                                     {"Series", m_pSeries},
                                                     {"Settlement Date", m_pExpiry},
                                                     {"Strike Price", m_pStrike},
                                                     {"Option Type", m_pOptionType}});
    // The market type stays hidden ("NORMAL"), in the contract group all the same.
    m_pMarketType->setParent(m_pContractGroup);
    m_pMarketType->hide();
    m_pMessageGroup = group("Message Description", {{"Message Code", m_pCategory},
                                                    {"Machine Number", m_pMachineNo},
                                                    {"Pro / Cli ", m_pProCli},
                                                    {"Account No", m_pAccountList},
                                                    {"Participant Id", m_pParticipant},
                                                    {"Trade Status", m_pTradeStatus}});
    m_pPeriodGroup = new QGroupBox(QStringLiteral("Period"), this);
    auto* period = new QGridLayout(m_pPeriodGroup);
    period->addWidget(new QLabel(QStringLiteral("Date"), m_pPeriodGroup), 0, 1);
    period->addWidget(new QLabel(QStringLiteral("Time"), m_pPeriodGroup), 0, 2);
    period->addWidget(new QLabel(QStringLiteral("Start:"), m_pPeriodGroup), 1, 0);
    period->addWidget(m_pStartDate, 1, 1);
    period->addWidget(m_pStartTime, 1, 2);
    period->addWidget(new QLabel(QStringLiteral("End:"), m_pPeriodGroup), 2, 0);
    period->addWidget(m_pEndDate, 2, 1);
    period->addWidget(m_pEndTime, 2, 2);
    grid->addWidget(m_pContractGroup, 0, 0, 1, 6);
    grid->addWidget(m_pMessageGroup, 1, 0, 1, 6);
    grid->addWidget(m_pPeriodGroup, 2, 0, 1, 6);
    // The status line spans row 3; the four buttons share row 4 from column 2.
    const int last = 3;
    grid->addWidget(m_pStatus, last, 0, 1, 6);
    grid->addWidget(m_pView, last + 1, 2);
    grid->addWidget(m_pSave, last + 1, 3);
    grid->addWidget(m_pNext, last + 1, 4);
    grid->addWidget(m_pCancel, last + 1, 5);
}

void COffLineFilter::Connect()
{
    // Each user edit of a time goes through TypeTime; the edit is rewritten only when TypeTime
    // changed the text, so an accepted keystroke keeps the caret where it was.
    for (QLineEdit* e : {m_pStartTime, m_pEndTime})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& typed) {
            QString text = typed;
            int caret = e->cursorPosition();
            TypeTime(text, caret);
            if (text != typed) {
                e->setText(text);
                e->setCursorPosition(caret);
            }
        });
    // These three edits also pass their keys through eventFilter, which answers refused characters
    // with a message rather than dropping them silently.
    for (QLineEdit* e : {m_pMachineNo, m_pAccount, m_pParticipant})
        e->installEventFilter(this);
    connect(m_pView, &QPushButton::clicked, this, [this] { OnView(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pNext, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancelButton(); });
    // A change of market refills the categories for the markets it names.
    connect(m_pMarket, &QComboBox::currentIndexChanged, this, [this] { FillCategories(); });
}

COffLineFilter::~COffLineFilter() = default;

bool COffLineFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the machine number, account and participant edits are checked;
    // everything else goes to the template.
    if (event->type() != QEvent::KeyPress || (watched != m_pMachineNo && watched != m_pAccount && watched != m_pParticipant))
        return CDialogTemplate::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Editing and navigation keys always reach the edit.
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return false;
    default: break;
    }
    const QString text = key->text();
    if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier))
        return false; // moves, deletes and shortcuts type nothing
    // Blanks, control characters and anything outside printable ASCII beep, show a message, and
    // are eaten before the edit sees them.
    for (const QChar c : text)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) {
            kz::Beep();
            kz::MessageBox(QStringLiteral("Improper Entry"));
            return true;
        }
    return false;
}

void COffLineFilter::FillCategories()
{
    // "ALL" comes first, then each named market's groups, both markets' for "ALL"; a group already
    // listed, or an empty one, is not added again.
    m_pCategory->clear();
    m_pCategory->addItem(QStringLiteral("ALL"));
    const QString market = m_pMarket->currentText();
    CKovaPlusDB* db = FilterDb();
    for (int m = 0; m < 2; ++m) {
        if (market != QLatin1String("ALL") && market != (m == 0 ? QLatin1String("CM") : QLatin1String("ZORA")))
            continue;
        std::vector<std::string> groups = COnLineFilter::FixedGroups(m);
        if (db) {
            // The fixed groups are numbered in their order, so the store's reads can tell which
            // codes are new; those come back in extra and follow the fixed groups.
            std::map<std::string, int> known;
            for (const std::string& g : groups)
                known.emplace(g, int(known.size()));
            std::vector<std::string> extra;
            db->ReadNewLDBMessageCodes(known, 6501, int16_t(m), extra);
            db->ReadNewLDBMessageCodes(known, 5295, int16_t(m), extra);
            groups.insert(groups.end(), extra.begin(), extra.end());
        }
        for (const std::string& g : groups)
            if (!g.empty() && m_pCategory->findText(QString::fromStdString(g)) < 0)
                m_pCategory->addItem(QString::fromStdString(g));
    }
    // The selection always returns to "ALL" after a refill.
    m_pCategory->setCurrentIndex(0);
}

void COffLineFilter::Status(const QString& text, QWidget* focus, bool beep)
{
    m_pStatus->setText(text);
    if (beep)
        kz::Beep();
    if (focus)
        focus->setFocus();
}

QString COffLineFilter::StatusText() const
{
    return m_pStatus->text();
}

void COffLineFilter::InitPeriod()
{
    // A failed read shows a message but continues with a time of zero.
    CKovaPlusDB* db = FilterDb();
    // A store without lines is no error: the period is then open at the start.
    u32 last = 0;
    if (!db || db->GetLastLDBMessageTime(&last, int16_t(m_nMarket)) < 0)
        kz::MessageBox(QStringLiteral("Error in Reading Last Mesage Time "));
    // The end bound is 60 host time units past the last line. With a first time of 1000 the start
    // shows 1000 and its bound is 940; the message in ReadDateTime adds the 60 back.
    m_nLastBound = last + 60;
    m_pEndDate->setText(DateText(m_nLastBound));
    m_pEndTime->setText(TimeText(m_nLastBound));
    u32 first = 0;
    if (!db || db->GetFirstLDBMessageTime(&first, int16_t(m_nMarket)) < 0)
        kz::MessageBox(QStringLiteral("Error in Reading First Mesage Time "));
    if (first != 0) {
        m_pStartDate->setText(DateText(first));
        m_pStartTime->setText(TimeText(first));
        m_nFirstBound = first - 60;
    } else {
        m_pStartDate->clear();
        m_pStartTime->clear();
        m_nFirstBound = 0;
    }
}

bool COffLineFilter::ReadDateTime(QLineEdit* dateEdit, QLineEdit* timeEdit, u32& out)
{
    char date[32] = {};
    char time[32] = {};
    // Only the first twelve characters of the date are read. Each part is written back in its
    // normalised form, so the user sees what was taken.
    if (!UtilTime::NormaliseDateText(dateEdit->text().left(12).toLatin1().constData(), date, 0)) {
        Status(QStringLiteral("\t\tInvalid date\t\t\t"), dateEdit, true);
        return false;
    }
    dateEdit->setText(QString::fromLatin1(date));
    if (!UtilTime::NormaliseTimeText(timeEdit->text().toLatin1().constData(), time)) {
        Status(QStringLiteral("\t\tInvalid time\t\t\t"), timeEdit, true);
        return false;
    }
    timeEdit->setText(QString::fromLatin1(time));
    uint16_t d[3] = {};
    uint16_t t[3] = {};
    const i64 host = UtilTime::ParseHostDateTime(d, date, t, time);
    // A time outside the period's bounds is refused, with the status naming the bound and the
    // focus on the date.
    if (host < i64(m_nFirstBound)) {
        Status(QStringLiteral("Messages start at ") + DateText(m_nFirstBound + 60) + QLatin1Char(' ') +
                   TimeText(m_nFirstBound + 60),
               dateEdit, true);
        return false;
    }
    if (host > i64(m_nLastBound)) {
        Status(QStringLiteral("Messages end at ") + DateText(m_nLastBound) + QLatin1Char(' ') + TimeText(m_nLastBound),
               dateEdit, true);
        return false;
    }
    out = u32(host);
    return true;
}

// The period and the settlement date as typed (normalised); false (status shown) when one is not
// a date, or the period ends before it starts.
bool COffLineFilter::ReadEntryDates(u32& start, u32& end, u32& expiry)
{
    // An empty start date leaves start as the caller set it, 0 from SaveEntry, so the period is
    // open at the start; the end is always required.
    if (!m_pStartDate->text().isEmpty() && !ReadDateTime(m_pStartDate, m_pStartTime, start))
        return false;
    if (!ReadDateTime(m_pEndDate, m_pEndTime, end))
        return false;
    if (!m_pExpiry->text().isEmpty()) {
        char date[32] = {};
        if (!UtilTime::NormaliseDateText(m_pExpiry->text().toLatin1().constData(), date, 0)) {
            Status(QStringLiteral("\t\tInvalid Expiry date\t\t"), m_pExpiry, true);
            return false;
        }
        m_pExpiry->setText(QString::fromLatin1(date));
        uint16_t d[3] = {};
        uint16_t t[3] = {};
        // The expiry is parsed as a date with no time.
        expiry = u32(UtilTime::ParseHostDateTime(d, date, t, nullptr));
    }
    // Start and end are compared only after the expiry, so a bad expiry is reported first.
    if (i64(start) > i64(end)) {
        Status(QStringLiteral("  Start Date Greater Than End Date "), m_pStartDate, false);
        return false;
    }
    return true;
}

// Series, pro/cli and machine number of a filter naming the capital market or both: a series
// needs a symbol and a known security.
bool COffLineFilter::CheckContract(Filter& entry, const QString& proCli, u32 expiry)
{
    const QString market = m_pMarket->currentText();
    // CM and ALL entries get series, pro/cli and machine number here; ZORA entries get only the
    // series.
    if (market != QLatin1String("ZORA")) {
        Copy(entry.szSeries, m_pSeries->text());
        if (entry.szSeries[0] && !entry.szSymbol[0]) {
            Status(QStringLiteral("\t\tSeries Without Symbol   "), m_pSymbol, false);
            return false;
        }
        if (entry.szSeries[0]) {
            ldb_security_key key{};
            // The security is looked up with option type "XX", a strike of -1, and an expiry of -1
            // when none was typed.
            std::memcpy(key.instrument_name, entry.szInstrument, sizeof key.instrument_name);
            std::memcpy(key.symbol, entry.szSymbol, sizeof key.symbol);
            std::memcpy(key.series, entry.szSeries, sizeof key.series);
            std::memcpy(key.option_type, "XX", 2);
            key.expiry_date = expiry ? i32(expiry) : -1;
            key.strike_price = -1;
            ldb_security_info info{};
            CKovaPlusDB* db = FilterDb();
            if (!db || db->IsValidSecurity(key, &info) != 0) {
                Status(QStringLiteral("\t\tInvalid Secirity        "), m_pSymbol, false);
                return false;
            }
        }
        Copy(entry.szProCli, proCli);
        Copy(entry.szMachineNo, m_pMachineNo->text());
    } else {
        Copy(entry.szSeries, m_pSeries->text());
    }
    return true;
}

int COffLineFilter::SaveEntry()
{
    // Every edit is trimmed first, so the checks and the copied fields see the same text the user
    // sees.
    for (QLineEdit* e : {m_pExpiry, m_pAccount, m_pEndDate, m_pEndTime, m_pParticipant, m_pStartDate, m_pStartTime,
                         m_pSymbol, m_pMachineNo, m_pSeries, m_pStrike})
        e->setText(e->text().trimmed());
    u32 start = 0;
    u32 end = 0;
    u32 expiry = 0;
    if (!ReadEntryDates(start, end, expiry))
        return 0;
    auto entry = std::make_unique<Filter>();
    const QString market = m_pMarket->currentText();
    Copy(entry->strMarket, market);
    Copy(entry->szInstrument, m_pInstrument->currentText());
    entry->nStart = start;
    entry->nEnd = end;
    Copy(entry->szCategory, m_pCategory->currentText());
    // An unknown symbol is cleared and no entry is added; the function returns 0 with the status
    // set, or 1 after the entry is appended.
    if (!m_pSymbol->text().isEmpty() && !IsKnownSymbol(market, m_pSymbol->text())) {
        m_pSymbol->clear();
        Status(QStringLiteral("\t\tInvalid Symbol\t\t\t"), m_pSymbol, false);
        return 0;
    }
    Copy(entry->szSymbol, m_pSymbol->text());
    const QString proCli = m_pProCli->currentText();
    if (market == QLatin1String("CM")) {
        // A PRO entry on the capital market takes the first market session's sign-on user id as
        // its account; for ALL entries CheckContract fills the pro/cli field as well.
        if (proCli == QLatin1String("PRO"))
            Copy(entry->szAccount, QString::number(gApp.m_MarketSession[0].m_lSignOnUserId));
        else if (proCli == QLatin1String("CLI"))
            Copy(entry->szAccount, m_pAccount->text());
    } else {
        Copy(entry->szAccount, m_pAccount->text());
    }
    entry->nExpiry = expiry;
    if (market != QLatin1String("CM")) {
        if (m_pMarketType->currentIndex() == 0)
            entry->cBook = 'N';
        // The whole strike only, as the host's figures are compared.
        entry->nStrike = u32(std::strtoul(m_pStrike->text().section(QLatin1Char('.'), 0, 0).toLatin1().constData(), nullptr, 10));
        const QString option = m_pOptionType->currentIndex() < 0 ? QString() : m_pOptionType->currentText();
        // No selected option type, or an empty one, is stored as "ALL".
        Copy(entry->szOptionType, option.isEmpty() ? QStringLiteral("ALL") : option);
        Copy(entry->szMachineNo, m_pMachineNo->text());
        const QString status = m_pTradeStatus->currentText();
        entry->nTradeStatus = status == QLatin1String("APPROVED") ? 1 : status == QLatin1String("REJECTED") ? 2 : 0;
        Copy(entry->szParticipant, m_pParticipant->text());
    }
    if (!CheckContract(*entry, proCli, expiry))
        return 0;
    m_arrFilters.push_back(std::move(entry));
    return 1;
}

void COffLineFilter::OnSave()
{
    // The flag is set before saving and cleared again when saving fails, so View saves anew only
    // while the current fields are unsaved.
    m_bSaved = 1;
    if (SaveEntry()) {
        m_pStatus->setText(QStringLiteral("Filter Saved"));
        // The status clears after 350 ms; tying the timer to the label drops it if the label goes
        // first.
        QTimer::singleShot(350, m_pStatus, [s = m_pStatus] { s->setText(QStringLiteral(" ")); });
        // Save stays off until Next starts a new entry, so one entry cannot be appended twice.
        m_pSave->setEnabled(false);
        m_pNext->setEnabled(true);
        m_pNext->setFocus();
    } else {
        m_bSaved = 0;
    }
}

void COffLineFilter::OnNext()
{
    // The saved entries stay in m_arrFilters; only the fields are reset, and the period is read
    // again from the store.
    m_bSaved = 0;
    for (QLineEdit* e : {m_pSymbol, m_pExpiry, m_pSeries, m_pStrike, m_pMachineNo, m_pAccount, m_pParticipant})
        e->clear();
    m_pStatus->clear();
    for (QComboBox* c : {m_pMarket, m_pInstrument, m_pCategory, m_pProCli, m_pTradeStatus})
        c->setCurrentIndex(0);
    ResetSecurityFields();
    m_pOptionType->setCurrentIndex(m_pOptionType->count() ? 0 : -1);
    InitPeriod();
    m_pSave->setEnabled(true);
    m_pNext->setEnabled(false);
    m_pMarket->setFocus();
}

void COffLineFilter::FillAccounts()
{
    m_pAccountList->clear();
    // "ACCOUNT" starts the list, but the case-insensitive sort places it among the accounts.
    // Accounts are trimmed and listed once each.
    QStringList accounts{QStringLiteral("ACCOUNT")};
    if (CKovaPlusDB* db = FilterDb()) {
        // The list comes back filled with -2, empty with 7; a list that cannot be read leaves
        // "ACCOUNT" alone. Whatever was read is ours to free.
        std::vector<const ldb_client_info*> clients;
        db->ReadAllCliAcc(clients);
        for (const ldb_client_info* c : clients) {
            if (c) {
                const QString account = QString::fromLatin1(c->account_number, int(strnlen(c->account_number, sizeof c->account_number))).trimmed();
                if (!account.isEmpty() && !accounts.contains(account))
                    accounts << account;
            }
            // Every pointer read is deleted, null ones too, where delete does nothing.
            delete c;
        }
    }
    std::sort(accounts.begin(), accounts.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_pAccountList->addItems(accounts);
    // Nothing is chosen and the edit starts empty, so no account is taken unless the user gives
    // one.
    m_pAccountList->setCurrentIndex(-1);
    m_pAccount->clear();
}

QStringList COffLineFilter::AccountChoices() const
{
    QStringList out;
    for (int i = 0; i < m_pAccountList->count(); ++i)
        out << m_pAccountList->itemText(i);
    return out;
}

bool COffLineFilter::IsKnownSymbol(const QString& market, const QString& symbol)
{
    // Both lists are sorted views of the securities; a symbol of either market counts for "ALL".
    const auto in = [&symbol](QComboBox* list) {
        // A case-insensitive whole-text match; a list that is null counts as not holding the
        // symbol.
        return list && list->findText(symbol, Qt::MatchFixedString) >= 0;
    };
    if (market == QLatin1String("CM"))
        return in(gApp.m_pSymbolList);
    if (market == QLatin1String("ZORA"))
        return in(gApp.m_pSymbolList2);
    return in(gApp.m_pSymbolList) || in(gApp.m_pSymbolList2);
}

void COffLineFilter::FillSecuritySelection()
{
    // "NORMAL" alone; "ALL", the capital market's equities and the lending market's instruments;
    // option types with "ALL" first.
    FillBookTypes(0, 2);
    FillInstrumentTypes(71, 1);
    ResetSecurityFields();
    FillOptionTypes(1, 1);
}

void COffLineFilter::Reopen()
{
    // The account and security lists are filled before OnNext resets the selections in them.
    FillAccounts();
    FillSecuritySelection();
    m_arrFilters.clear();
    m_bSaved = 0;
    OnNext();
    // Categories are filled last, for the market OnNext left selected, since setting an index that
    // is already 0 raises no change.
    FillCategories();
}

void COffLineFilter::OnView()
{
    // An entry already saved is not saved again; otherwise the dialog closes only when the current
    // fields save.
    if (m_bSaved || SaveEntry())
        accept();
}

void COffLineFilter::OnCancelButton()
{
    // A cancelled dialog leaves no entries for its caller to read.
    m_arrFilters.clear();
    reject();
}
