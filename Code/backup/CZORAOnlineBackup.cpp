/*
 * Backs up the lending market's order and trade records into two comma-separated text files, one
 * line per record, with CRLF line ends. RunBackup stores the caller's categories, criteria and
 * all-borrow/all-lend choices in members, clears both line lists, checks the choices, opens the
 * database and picks the mode. CollectRecords then reads every stored record, filters it through
 * IsRecordSelected and hands it to WriteRecord, which formats it into m_arrOrderLines or
 * m_arrTradeLines. Last come a free-space check and WriteTarget for each file. RunBackup does not
 * set the folder itself: TargetPath and the space check use m_strFolder, which CheckBackupFile
 * stores.
 */
#include "backup/CZORAOnlineBackup.h"

#include "core/UtilTime.h"
#include "platform/KzMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Instrument codes from this one on are the lending market's.
constexpr int kFirstLendingInstrument = 51;

// A fixed-size text field up to its terminator. Commas and line breaks would shift the columns
// of every reader of the file, so they become blanks.
template <size_t N>
std::string Text(const char (&field)[N], size_t limit = N)
{
    // The copy stops at the first NUL or at the smaller of the field size and `limit`. For
    // example, a 40-byte name field read with a limit of 25 gives at most 25 characters, even if
    // it holds no terminator before that.
    std::string s(field, strnlen(field, std::min(N, limit)));
    for (char& c : s)
        if (c == ',' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// Appends blanks from MakeBlankString up to `width`. For example, "Nil" padded to 12 gets 9
// blanks.
std::string Pad(const std::string& text, int width)
{
    std::string blanks;
    CMktOnlineBackup::MakeBlankString(blanks, width - int(text.size()));
    return text + blanks;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 64-byte stack buffer, so vsnprintf cuts any result longer than 63 characters. The
// format attribute lets the compiler check the arguments against the format.
std::string Format(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Whether a number lies in a criteria range; an end of -1 is open.
template <class T>
bool InRange(T number, T from, T to)
{
    // Example: with from = -1 and to = 100, the value 50 passes and 150 fails. With from = 10 and
    // to = -1, every value from 10 up passes.
    return (from == T(-1) || number >= from) && (to == T(-1) || number <= to);
}

// One byte, or `empty` for NUL (and for a blank when `blankIsEmpty`).
std::string Char(char c, const char* empty, bool blankIsEmpty)
{
    // Fill-condition and participant-type columns treat a blank as empty, while price kind and
    // validity keep it. A comma or line break becomes a blank so the columns stay aligned.
    if (c == '\0' || (blankIsEmpty && c == ' '))
        return empty;
    if (c == ',' || c == '\n' || c == '\r')
        return " ";
    return std::string(1, c);
}

// DD MMM YYYY HH:MM:SS; "Nil" padded to 20 for a zero time when `nilWhenZero`.
std::string LongDateTime(i32 hostSeconds, bool nilWhenZero)
{
    // A zero time is written as "Nil" padded to 20 only when `nilWhenZero` is set. Otherwise the
    // host formatter gets the zero time like any other value.
    if (hostSeconds == 0 && nilWhenZero)
        return Pad("Nil", 20);
    char date[32] = {};
    char time[32] = {};
    UtilTime::FormatHostDateTimeShort(u32(hostSeconds), date, time, 1);
    return std::string(date) + " " + time;
}

// DDMMMYYYY, "Nil" for no date.
std::string CompactDate(i32 hostSeconds)
{
    if (hostSeconds == 0)
        return "Nil";
    char date[32] = {};
    UtilTime::FormatHostDateTime(u32(hostSeconds), date, nullptr);
    return date;
}

// Side 1 with a recall/repay mark of "RC" (any case, exactly two characters) becomes 3, and side 2
// with "RP" becomes 4. Any other side value is written as it stands. For example, side 2 with "rp"
// gives 4, and side 2 with "RPX" gives 2.
int SideCode(const ldb_order_info& r)
{
    const std::string mark = Text(r.recall_repay);
    const auto is = [&](const char* m) {
        return mark.size() == 2 && std::toupper(static_cast<unsigned char>(mark[0])) == m[0] &&
               std::toupper(static_cast<unsigned char>(mark[1])) == m[1];
    };
    const int side = r.side;
    if (side == 1)
        return is("RC") ? 3 : 1;
    if (side == 2)
        return is("RP") ? 4 : 2;
    return side;
}

// Side 1 names the borrowing participant and any other side the lending one. Order lines pass
// true, so a single blank also counts as no participant and becomes "Nil" padded to 12.
std::string Participant(const ldb_order_info& r, bool singleBlankIsEmpty)
{
    const std::string p = r.side == 1 ? Text(r.borrowing_participant) : Text(r.lending_participant);
    if (p.empty() || (singleBlankIsEmpty && p == " "))
        return Pad("Nil", 12);
    return Pad(p, 12);
}

std::string ToCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) {
        // Drops at most one trailing '\n' and ends every line with "\r\n". For example, "a,b\n"
        // becomes "a,b\r\n", and "a,b" also becomes "a,b\r\n".
        out += line.substr(0, line.size() - (!line.empty() && line.back() == '\n' ? 1 : 0));
        out += "\r\n";
    }
    return out;
}

} // namespace

// One backup line: each column followed by its separator.
struct CZORAOnlineBackup::Line
{
    std::string text;
    // Each call appends a column and then its separator. Some columns use " ," so that the
    // separator itself carries a blank.
    void operator()(const std::string& column, const char* separator)
    {
        text += column;
        text += separator;
    }
};

CZORAOnlineBackup::~CZORAOnlineBackup() = default;

QString CZORAOnlineBackup::DefaultFileName(int kind)
{
    // Any kind other than kTrades gets the order file name.
    return kind == backup::kTrades ? QStringLiteral("TRADEZORA.TXT") : QStringLiteral("ORDERZORA.TXT");
}

QString CZORAOnlineBackup::TargetPath(int kind) const
{
    // A file name comes from the category only for kind 0 or 1 and only when it is not empty.
    // Otherwise the default name is used.
    QString name = kind == backup::kTrades || kind == backup::kOrders ? m_Category[kind].strFileName : QString();
    if (name.isEmpty())
        name = DefaultFileName(kind);
    // The folder is joined with '/' unless it already ends in '/' or '\'. For example, "C:\bk\"
    // plus "ORDERZORA.TXT" gives "C:\bk\ORDERZORA.TXT".
    const bool ends = m_strFolder.endsWith(QLatin1Char('/')) || m_strFolder.endsWith(QLatin1Char('\\'));
    return ends ? m_strFolder + name : m_strFolder + QLatin1Char('/') + name;
}

// `path` goes in as the folder and comes back as the full file path. Returns 0 when the file
// exists, 2 when only the folder exists, and 3 when the folder is missing. The categories and
// folder are kept for TargetPath.
int CZORAOnlineBackup::CheckBackupFile(int kind, QString& path, const BACKUP_CATEGORY (&categories)[2])
{
    m_Category[0] = categories[0];
    m_Category[1] = categories[1];
    m_strFolder = path;
    path = TargetPath(kind);
    if (QFileInfo(path).isFile())
        return 0;
    return QFileInfo(m_strFolder).isDir() ? 2 : 3;
}

BOOL CZORAOnlineBackup::IsAnythingChosen() const
{
    // Either kind selected, or either all-choice set, counts as a choice.
    return m_Category[0].bSelected || m_Category[1].bSelected || m_bAllBuy || m_bAllSell ? TRUE : FALSE;
}

BOOL CZORAOnlineBackup::IsSideChosen() const
{
    const BACKUP_CATEGORY& orders = m_Category[backup::kOrders];
    const BACKUP_CATEGORY& trades = m_Category[backup::kTrades];
    // A chosen kind without a side of its own passes only with the all-choice that goes with it:
    // orders with "All Borrow", trades with "All Lend".
    if (orders.bSelected && !orders.bBuy && !orders.bSell && !m_bAllBuy)
        return FALSE;
    if (trades.bSelected && !trades.bBuy && !trades.bSell && !m_bAllSell)
        return FALSE;
    return TRUE;
}

// An all-choice forces both kinds. Otherwise orders alone give kModeOrders, and in every other
// case the result is kModeTrades, including when neither kind is selected.
int CZORAOnlineBackup::GetBackupMode() const
{
    if (m_bAllBuy || m_bAllSell)
        return backup::kModeBoth;
    const bool orders = m_Category[backup::kOrders].bSelected != 0;
    const bool trades = m_Category[backup::kTrades].bSelected != 0;
    return orders && trades ? backup::kModeBoth : orders ? backup::kModeOrders : backup::kModeTrades;
}

BOOL CZORAOnlineBackup::SelectBySide(const ldb_order_info& record) const
{
    // Each kind has its own sides; the all-borrow and all-lend choices add their side to both.
    const BACKUP_CATEGORY& kind = m_Category[IsOrderRecord(record) ? backup::kOrders : backup::kTrades];
    // Only sides 1 (borrow) and 2 (lend) can be selected; any other side is always left out.
    const int side = record.side;
    if (side == 1)
        return (kind.bSelected && kind.bBuy) || m_bAllBuy ? TRUE : FALSE;
    if (side == 2)
        return (kind.bSelected && kind.bSell) || m_bAllSell ? TRUE : FALSE;
    return FALSE;
}

BOOL CZORAOnlineBackup::IsInTimeWindow(const ldb_order_info& record) const
{
    // The window includes its start and excludes its end, so that consecutive windows never
    // take a record twice.
    const i32 t = IsOrderRecord(record) ? record.entry_time : record.trade_time;
    // A record that is neither an order nor a trade passes without a time check. For example, with
    // the window [1000, 1600) a trade at 1600 is left for the next window, which starts at 1600.
    if (!IsOrderRecord(record) && !IsTradeRecord(record))
        return TRUE;
    return t >= m_pCriteria->lStartTime && t < m_pCriteria->lEndTime ? TRUE : FALSE;
}

BOOL CZORAOnlineBackup::IsInNumberRange(const ldb_order_info& record) const
{
    // Order numbers are compared as doubles and trade numbers as i32, each against its own pair of
    // bounds.
    if (IsOrderRecord(record))
        return InRange(double(record.order_no), m_pCriteria->dOrderNoFrom, m_pCriteria->dOrderNoTo) ? TRUE : FALSE;
    if (IsTradeRecord(record))
        return InRange(i32(record.trade_no), m_pCriteria->lTradeNoFrom, m_pCriteria->lTradeNoTo) ? TRUE : FALSE;
    return TRUE;
}

BOOL CZORAOnlineBackup::IsRecordSelected(const ldb_order_info& record, i32 expiry) const
{
    const int16_t marker = record.marker;
    const int16_t state = record.state;
    // A record whose marker is 0 is considered only in states 15 and 16.
    if (marker == 0 && state != 15 && state != 16)
        return FALSE;
    // The client criterion is read to at most 11 bytes. "Pro" keeps only the accounts equal to the
    // member id, "All Client" keeps only the others, "All" keeps every account, and any other text
    // must equal the account exactly.
    const std::string client = Text(m_pCriteria->szClientAc, 11);
    const std::string account = Text(record.account);
    const std::string member = Text(m_pCriteria->szMemberId);
    if (client == "Pro") {
        if (account != member)
            return FALSE;
    } else if (client == "All Client") {
        if (account == member)
            return FALSE;
    } else if (client != "All" && account != client) {
        return FALSE;
    }
    const std::string symbol = Text(m_pCriteria->szSymbol);
    const std::string series = Text(m_pCriteria->szSeries);
    // An empty symbol or series criterion does not filter.
    if (!symbol.empty() && symbol != Text(record.symbol))
        return FALSE;
    if (!series.empty() && series != Text(record.series))
        return FALSE;
    const i32 recordExpiry = record.expiry_date;
    // An expiry of 0 (none typed) does not filter.
    if (expiry != 0 && expiry != recordExpiry)
        return FALSE;
    if (!SelectBySide(record))
        return FALSE;
    if (!MatchBookType(record, m_pCriteria->nBookType))
        return FALSE;
    // The all-choices back up everything that matched so far, so they skip both the time window
    // and the number range.
    if (!m_bAllBuy && !m_bAllSell && (!IsInTimeWindow(record) || !IsInNumberRange(record)))
        return FALSE;
    return TRUE;
}

int CZORAOnlineBackup::InstrumentColumn(const ldb_order_info& record) const
{
    ldb_instrument_info info{};
    char name[7] = {};
    // Only 6 bytes are copied, so the array always ends with a NUL.
    std::memcpy(name, record.instrument_name, sizeof name - 1);
    // Without a database or a known instrument the column is -2. Otherwise it is the instrument id
    // less one; for example, id 51 gives 50.
    if (!m_pDB || m_pDB->GetInstrumentInfo(name, &info) != 0)
        return -2;
    return info.instrument_id - 1;
}

std::string CZORAOnlineBackup::UserColumn() const
{
    // While logged off, the typed user id is written, padded to 5.
    if (m_Session.bLoggedOff)
        return Pad(Text(m_pCriteria->szUserId), 5);
    // A manager signed on for a dealer acts as that dealer: order and trade lines alike name
    // the dealer, whose orders and trades they are.
    const bool manager = m_Session.nManagerType == 1 || m_Session.nManagerType == 2;
    const i64 user = m_Session.bDealerSignOn || manager ? m_Session.lSignOnUserId : m_Session.lUserId;
    return Pad(Format("%lld", static_cast<long long>(user)), 5);
}

std::string CZORAOnlineBackup::BranchColumn(const ldb_order_info& record) const
{
    if (m_Session.bLoggedOff)
        return Pad(Text(m_pCriteria->szBranchId), 3);
    // While logged on, the record's own branch number is written; while logged off, the typed
    // branch id is used.
    return Pad(Format("%d", int(record.branch_no)), 3);
}

void CZORAOnlineBackup::WriteOrderLine(ldb_order_info r, const std::string& name, const std::string& dpr)
{
    // The record arrives by value, so these changes affect only the written line. A nonzero
    // trigger price writes book type 3.
    if (r.trigger_price != 0)
        r.book_type = 3;
    r.good_till = 0;
    Line add;
    // Column order here fixes the file layout: order number, state, symbol, series, expiry, entry
    // columns, quantities, price and so on.
    add(Format("%16.0f", double(r.order_no)), ",");
    add(Format("%d", int(r.state)), " ,");
    add(Pad(Text(r.symbol), 10), ",");
    add(Text(r.series), ",");
    add(CompactDate(r.expiry_date), ",");
    AddEntryColumns(add, r, name);
    add(Pad(Format("%d", int(r.disclosed_qty)), 9), ",");
    add(Pad(Format("%d", int(r.disclosed_qty_remaining)), 9), ",");
    add(Pad(Format("%d", int(r.qty_remaining)), 9), ",");
    add(Pad(Format("%d", int(r.total_qty)), 9), ",");
    add(Pad(Format("%d", int(r.min_fill_qty)), 9), ",");
    add(Char(r.fill_condition, "0", true), ",");
    add(Pad(Format("%d", int(r.traded_qty)), 9), ",");
    // A price kind of '1' writes 0.01. Otherwise the absolute price is divided by 100; for
    // example, 12345 gives 123.45 and -500 gives 5.00.
    const double price = r.price_kind == '1' ? 0.01 : std::llabs(static_cast<long long>(r.price)) / 100.0;
    add(Pad(Format("%9.2f", price), 9), ",");
    const std::string broker = Text(r.tm_id);
    add(Pad(broker.empty() ? "Nil" : broker, 5), ",");
    add(Char(r.price_kind, "0", false), ",");
    add(Pad("Nil", 20), ",");
    add(Char(r.validity, "", false), ",");
    AddClientColumns(add, r, true);
    add(LongDateTime(r.state_time, true), ",");
    add(Pad(dpr, 17), ",");
    const std::string remarks = Text(r.remarks);
    add(Pad(remarks.empty() ? "Nil" : remarks, 25), ",");
    add(LongDateTime(r.entry_time, false), ",");
    // Only book type 4 writes the counter party; other book types write "Nil". The '\n' is
    // replaced by CRLF in ToCrLf.
    add(Pad(r.book_type == 4 ? Text(r.counter_party) : "Nil", 5), "\n");
    m_arrOrderLines.push_back(std::move(add.text));
}

void CZORAOnlineBackup::WriteTradeLine(ldb_order_info r, const std::string& name)
{
    if (r.trigger_price != 0)
        r.book_type = 3;
    Line add;
    // Trade lines start with the trade number padded to 16, where order lines use "%16.0f" of the
    // order number.
    add(Pad(Format("%d", int(r.trade_no)), 16), ",");
    add(Format("%d", int(r.state)), ",");
    add(Pad(Text(r.symbol), 10), ",");
    add(Pad(Text(r.series), 2), ",");
    add(Pad(CompactDate(r.expiry_date), 10), ",");
    AddEntryColumns(add, r, name);
    add(Pad(Format("%d", int(r.trade_qty)), 9), ",");
    // The price is divided by 100 without taking its absolute value; for example, 250075 gives "
    // 2500.75".
    add(Format("%12.2f", r.trade_price / 100.0), ",");
    AddClientColumns(add, r, false);
    add(LongDateTime(r.trade_time, true), ",");
    add(LongDateTime(r.last_activity_time, true), ",");
    add(Format("%16.0f", double(r.order_no)), ",");
    add(Pad(r.book_type == 4 ? Text(r.counter_party) : "Nil", 5), ",");
    // A trade line ends with a trailing comma before the line break, unlike an order line.
    add(LongDateTime(r.state_time, true), ",\n");
    m_arrTradeLines.push_back(std::move(add.text));
}

void CZORAOnlineBackup::AddEntryColumns(Line& add, const ldb_order_info& r, const std::string& name) const
{
    // Shared by order and trade lines: name, instrument column, book type, book group, user,
    // branch and side code, in that order.
    add(Pad(name, 25), ",");
    add(Format("%d", InstrumentColumn(r)), " ,");
    add(Format("%d", int(r.book_type)), " ,");
    add(Format("%d", int(r.book_group)), " ,");
    add(UserColumn(), ",");
    add(BranchColumn(r), ",");
    add(Format("%d", SideCode(r)), ",");
}

void CZORAOnlineBackup::AddClientColumns(Line& add, const ldb_order_info& r, bool order) const
{
    // The `order` flag changes only how Participant treats a single blank.
    add(Format("%d", int(r.client_type)), ",");
    add(Pad(Text(r.account), 10), ",");
    add(Participant(r, order), ",");
    add(Char(r.participant_type, "N", true), ",");
    add(Pad(Format("%d", int(r.auction_no)), 4), ",");
    add(Pad(Format("%d", int(r.settlement_period)), 2), ",");
}

const std::vector<std::string>& CZORAOnlineBackup::LendingInstruments()
{
    // The flag is set before reading, so an empty or failed read is not tried again for this
    // object.
    if (!m_bInstrumentsRead && m_pDB) {
        m_bInstrumentsRead = true;
        LdbList<ldb_instrument_info> all;
        m_pDB->GetAllInstruments(all);
        // Null list entries and instruments whose id is below 51 are skipped.
        for (const auto& info : all)
            if (info && info->instrument_id >= kFirstLendingInstrument)
                m_LendingInstruments.push_back(Text(info->instrument_name));
    }
    return m_LendingInstruments;
}

bool CZORAOnlineBackup::FindSecurity(const ldb_order_info& record, ldb_security_info& out)
{
    if (!m_pDB)
        return false;
    // The key starts zeroed and each copy stops one byte short of its field, so every text keeps a
    // terminator.
    ldb_security_key key{};
    std::memcpy(key.instrument_name, record.instrument_name, sizeof key.instrument_name - 1);
    std::memcpy(key.symbol, record.symbol, sizeof key.symbol - 1);
    std::memcpy(key.series, record.series, sizeof key.series - 1);
    key.expiry_date = record.expiry_date;
    key.strike_price = -1;
    std::memcpy(key.option_type, "XX", 2);
    if (m_pDB->IsValidSecurity(key, &out) == 0)
        return true;
    // A symbol and series listed on both markets can leave a stored record with the capital
    // market's instrument, and an undated lending security is stored with 0 or -1 for its date.
    // The user's own orders and trades must still reach the backup, so the lending market's
    // securities of the symbol and series are tried as well; never a capital-market one.
    for (const std::string& instrument : LendingInstruments()) {
        ldb_security_key lending = key;
        std::memset(lending.instrument_name, 0, sizeof lending.instrument_name);
        std::memcpy(lending.instrument_name, instrument.data(),
                    std::min(instrument.size(), sizeof lending.instrument_name - 1));
        if (m_pDB->IsValidSecurity(lending, &out) == 0)
            return true;
        // An undated security is tried with both 0 and -1. For example, a record dated 0 is tried
        // with 0 and then with -1.
        if (lending.expiry_date == 0 || lending.expiry_date == -1) {
            lending.expiry_date = lending.expiry_date == 0 ? -1 : 0;
            if (m_pDB->IsValidSecurity(lending, &out) == 0)
                return true;
        }
    }
    return false;
}

void CZORAOnlineBackup::WriteRecord(const ldb_order_info& record, int instrumentCode)
{
    // A record whose security has left the security master (a contract past its settlement,
    // a master reloaded since) is still the user's order or trade: it is written without the
    // security's name and price range rather than dropped from the backup.
    ldb_security_info security{};
    // The line takes the found security's instrument name. When nothing is found, `security` stays
    // zeroed, so the name and price range columns are empty.
    ldb_order_info line = record;
    if (FindSecurity(record, security))
        std::memcpy(line.instrument_name, security.instrument_name, sizeof line.instrument_name);
    const std::string name = Text(security.company_name, 25);
    const std::string dpr = Text(security.dpr);
    // With an instrument chosen, the line's instrument must resolve to that id. For example, a
    // code of 52 drops a record whose instrument resolves to id 51, and also one whose instrument
    // cannot be found.
    if (instrumentCode != 0) {
        ldb_instrument_info info{};
        char instrument[7] = {};
        std::memcpy(instrument, line.instrument_name, sizeof instrument - 1);
        if (!m_pDB || m_pDB->GetInstrumentInfo(instrument, &info) != 0 || info.instrument_id != instrumentCode)
            return;
    }
    // The mode check is repeated here because the instrument name may have changed the record's
    // kind.
    if (IsOrderRecord(line) && m_nMode != backup::kModeTrades)
        WriteOrderLine(line, name, dpr);
    else if (IsTradeRecord(line) && m_nMode != backup::kModeOrders)
        WriteTradeLine(line, name);
}

int CZORAOnlineBackup::CollectRecords()
{
    // An expiry of 0 means no expiry filter. A typed expiry is parsed from the criteria text into
    // host seconds.
    i32 expiry = 0;
    if (m_pCriteria->szExpiryDate[0]) {
        char text[13] = {};
        std::memcpy(text, m_pCriteria->szExpiryDate, sizeof m_pCriteria->szExpiryDate);
        uint16_t date[3] = {};
        uint16_t time[3] = {};
        expiry = i32(UtilTime::ParseHostDateTime(date, text, time, nullptr));
    }
    int instrumentCode = 0;
    const std::string instrument = Text(m_pCriteria->szInstrument);
    // An empty instrument or "ALL" sets no instrument filter.
    if (!instrument.empty() && instrument != "ALL") {
        ldb_instrument_info info{};
        char name[7] = {};
        std::memcpy(name, instrument.data(), std::min<size_t>(instrument.size(), 6));
        // An unknown instrument selects nothing; the files are left as they are.
        if (!m_pDB || m_pDB->GetInstrumentInfo(name, &info) != 0)
            return backup::kDone;
        instrumentCode = info.instrument_id;
    }
    LdbList<ldb_order_info> records;
    // A missing database, a failed read or an empty list all answer kNoRecords.
    if (!m_pDB || m_pDB->GetOrderTradeInfo(records, 1) != 0 || records.empty())
        return backup::kNoRecords;
    // Null entries are skipped. Each kind is checked separately against the mode and the criteria
    // before it is written.
    for (const auto& record : records) {
        if (!record)
            continue;
        if (IsOrderRecord(*record) && m_nMode != backup::kModeTrades && IsRecordSelected(*record, expiry))
            WriteRecord(*record, instrumentCode);
        if (IsTradeRecord(*record) && m_nMode != backup::kModeOrders && IsRecordSelected(*record, expiry))
            WriteRecord(*record, instrumentCode);
    }
    return backup::kDone;
}

int CZORAOnlineBackup::WriteTarget(int kind, const std::vector<std::string>& lines)
{
    // A failure answers the file code of its kind, so the caller can tell which file failed.
    const int failure = kind == backup::kOrders ? backup::kOrderFile : backup::kTradeFile;
    const QString path = TargetPath(kind);
    QByteArray content;
    // A timed run without the all choices adds the lines of its interval to the file.
    if (m_bPeriodic && !m_bAllBuy && !m_bAllSell) {
        QFile old(path);
        if (old.exists()) {
            // An existing file that cannot be read stops the write, which keeps it from being
            // replaced by only the new lines.
            if (!old.open(QIODevice::ReadOnly))
                return failure;
            content = old.readAll();
        }
    }
    const std::string text = ToCrLf(lines);
    content.append(text.data(), qsizetype(text.size()));
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed write
    // or commit leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure;
    if (file.write(content) != content.size() || !file.commit())
        return failure;
    return backup::kDone;
}

int CZORAOnlineBackup::RunBackup(BOOL allBuy, BOOL allSell, const BACKUP_CATEGORY (&categories)[2],
                                 BACKUP_CRITERIA& criteria)
{
    // These members feed every filter and formatting call made during this run. The line lists are
    // cleared so that lines from an earlier run are never written again.
    m_Category[0] = categories[0];
    m_Category[1] = categories[1];
    m_pCriteria = &criteria;
    m_bAllBuy = allBuy ? 1 : 0;
    m_bAllSell = allSell ? 1 : 0;
    m_arrOrderLines.clear();
    m_arrTradeLines.clear();
    // The choices are checked before the database is opened, so an empty choice never touches it.
    if (!IsAnythingChosen() || !IsSideChosen())
        return backup::kNothingChosen;
    if (!OpenDatabase()) {
        kz::MessageBox(QStringLiteral("Error while opening  Individual database"), QStringLiteral("KOVAZORA"),
                       MB_OK | MB_ICONEXCLAMATION);
        return backup::kNoDatabase;
    }
    m_nMode = GetBackupMode();
    if (const int r = CollectRecords(); r != backup::kDone)
        return r;

    const bool orders = m_nMode != backup::kModeTrades;
    const bool trades = m_nMode != backup::kModeOrders;
    const bool noOrder = orders && m_arrOrderLines.empty();
    const bool noTrade = trades && m_arrTradeLines.empty();
    // With one kind chosen, an empty list gives that kind's own code. With both chosen, only two
    // empty lists give kNothingSelected.
    if (m_nMode == backup::kModeOrders && noOrder)
        return backup::kNoOrder;
    if (m_nMode == backup::kModeTrades && noTrade)
        return backup::kNoTrade;
    if (m_nMode == backup::kModeBoth && noOrder && noTrade)
        return backup::kNothingSelected;

    // The new content must fit the target's file system.
    qint64 needed = 0;
    // Each line's size already counts its '\n', and ToCrLf adds a '\r', hence +1 per line. For
    // example, lines of 200 and 180 bytes need 382 bytes.
    for (const auto* lines : {orders ? &m_arrOrderLines : nullptr, trades ? &m_arrTradeLines : nullptr})
        if (lines)
            for (const std::string& line : *lines)
                needed += qint64(line.size()) + 1;
    const QStorageInfo storage(m_strFolder);
    // An invalid volume or an unknown free space (negative) skips the check. Otherwise the run
    // stops when the need reaches or passes the free space.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && needed >= storage.bytesAvailable())
        return backup::kNoSpace;

    // The order file is written first. If it fails, the trade file is not written at all.
    if (orders && !noOrder)
        if (const int r = WriteTarget(backup::kOrders, m_arrOrderLines); r != backup::kDone)
            return r;
    if (trades && !noTrade)
        if (const int r = WriteTarget(backup::kTrades, m_arrTradeLines); r != backup::kDone)
            return r;
    // With both kinds chosen and one list empty, the result names the kind that was written.
    if (m_nMode == backup::kModeBoth && noOrder)
        return backup::kTradesOnly;
    if (m_nMode == backup::kModeBoth && noTrade)
        return backup::kOrdersOnly;
    return backup::kDone;
}
