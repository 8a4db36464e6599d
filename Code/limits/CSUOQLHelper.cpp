/*
 * Builds the fixed-layout host requests of the quantity limits window, reads its replies, reads
 * the session user's own limits from the local database, formats the printed lines, and checks and
 * sends bulk upload records one at a time. Each request starts from LimitsWire::MakeRequest, and
 * its fields are written at fixed byte offsets, with text fields blank-padded. Replies are checked
 * for their code and length before any field is read. The Send methods post for the market given
 * at construction and return 1 or 0. Bulk records pass through the pending queue on a TCP channel,
 * and each record that fails its checks is counted and written back to the bulk file with its
 * code.
 */
#include "limits/CSUOQLHelper.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "limits/LimitsWire.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_orders.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <cstdlib>
#include <cstring>

namespace {

// True only when the market's interactive network window is a credited window on TCP transport;
// market 0 takes the InteractiveCM slot and any other market the InteractiveZORA slot, and a
// window that isn't credited counts as not TCP.
bool IsTcp(int market)
{
    const TASK_INFO net =
        gApp.GetNetworkWindow(market == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA);
    auto* credited = dynamic_cast<ICreditedWindow*>(kz::FromHandle(net.hWnd));
    return credited && credited->UsesTcpTransport();
}

// The whole field is blank-filled first, so a shorter text leaves trailing blanks and a longer one
// is cut at the width; e.g. "ABC" in width 10 gives "ABC" and seven blanks.
void PutText(uint8_t* at, const std::string& text, std::size_t width)
{
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

// Reads at most width bytes and stops at a NUL, then trims blanks at both ends, so a field of
// blanks only gives an empty string.
std::string TextAt(const uint8_t* at, std::size_t width)
{
    std::string s(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), width));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// Digits and blanks only; the value, or -1 when another character stands there.
long long DigitsAndBlanks(const std::string& text)
{
    long long value = 0;
    bool any = false;
    for (char c : text) {
        // Blanks may stand anywhere, so " 1 2" reads as 12.
        if (c == ' ')
            continue;
        if (c < '0' || c > '9')
            return -1;
        // Once the value reaches 10000000000, further digits are still checked but no longer
        // added, so the value cannot overflow and a longer number still reads as larger than any
        // bound the callers check.
        if (value < 10000000000LL)
            value = value * 10 + (c - '0');
        any = true;
    }
    // A text of blanks only gives 0, not -1.
    return any ? value : 0;
}

} // namespace

CSUOQLHelper::CSUOQLHelper(int market)
    : m_nMarket(market)
{
}

CSUOQLHelper::~CSUOQLHelper()
{
    // Closes the bulk file, then empties the pending queue, when the helper ends.
    m_bulk.Close();
    m_queue.DeleteList();
}

std::string CSUOQLHelper::SymbolKey(const QString& symbol)
{
    // Takes the first 10 characters and then trims them, so "  INFY  " gives "INFY" and a longer
    // name is cut before trimming.
    return symbol.left(10).trimmed().toStdString();
}

// --- Requests ------------------------------------------------------------------------------------

std::vector<uint8_t> CSUOQLHelper::BuildUserList()
{
    return LimitsWire::UserListRequest(kUserList, kUserListLength, kMarket);
}

std::vector<uint8_t> CSUOQLHelper::BuildQuery(uint32_t userId, const std::string& symbol)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kQuery, kQueryLength);
    hostmsg::ByteWriter(r).U32(38, userId);
    // "ALL" asks for every symbol, so it goes out as an all-blank symbol field.
    PutText(r.data() + 50, symbol == "ALL" ? std::string() : symbol, 10);
    return r;
}

std::vector<uint8_t> CSUOQLHelper::BuildLimitMsg(int16_t code, const SUOQL_LIMIT_MSG& m)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(code, kLimitMsgLength);
    hostmsg::ByteWriter w(r);
    w.I32(38, m.userId);
    // Action and bulk flag are single bytes at 47 and 48, and the four limits follow the 10-byte
    // symbol from offset 60; ParseRecordReply reads the same offsets.
    r[47] = static_cast<uint8_t>(m.action);
    r[48] = static_cast<uint8_t>(m.bulk);
    PutText(r.data() + 49, m.symbol, 10);
    w.I32(60, m.buySet).I32(64, m.buyUsed).I32(68, m.sellSet).I32(72, m.sellUsed);
    return r;
}

std::vector<uint8_t> CSUOQLHelper::BuildOptions(uint32_t userId, bool limitTrading, bool indexTrading)
{
    std::vector<uint8_t> r = LimitsWire::MakeRequest(kOptions, kOptionsLength);
    hostmsg::ByteWriter(r).U32(38, userId);
    // Each option is one byte at 42 and 43, 'Y' or 'N'.
    r[42] = limitTrading ? 'Y' : 'N';
    r[43] = indexTrading ? 'Y' : 'N';
    return r;
}

int CSUOQLHelper::SendUserListRequest()
{
    return LimitsWire::Post(m_nMarket, BuildUserList()) ? 1 : 0;
}

int CSUOQLHelper::SendQueryRequest(const QString& user, const QString& symbol)
{
    if (user.isEmpty())
        return -1;
    // strtoul stops at the first non-digit, so a user text that does not start with digits sends
    // id 0.
    const uint32_t id = static_cast<uint32_t>(std::strtoul(user.toLatin1().constData(), nullptr, 10));
    return LimitsWire::Post(m_nMarket, BuildQuery(id, SymbolKey(symbol))) ? 1 : 0;
}

int CSUOQLHelper::SendDetailsRequest(const QString& user, const QString& symbol, int16_t code)
{
    const std::string key = SymbolKey(symbol);
    // A symbol missing from the local master gives kInvalidSymbol, and no request is sent.
    if (!IsSymbolInMaster(QString::fromStdString(key)))
        return kInvalidSymbol;
    const int32_t id = static_cast<int32_t>(std::strtol(user.toLatin1().constData(), nullptr, 10));
    // Only an add for the session user's own id looks at the local records, and a symbol already
    // held there gives kAlreadySet without asking the host.
    if (code == kAddDetails && static_cast<uint32_t>(id) == gApp.m_MarketSession[m_nMarket].m_lUserId) {
        std::vector<SUOQL_ROW> rows;
        if (LoadOwnRecords(QString::fromStdString(key), rows) == 1)
            return kAlreadySet;
    }
    SUOQL_LIMIT_MSG m;
    m.userId = id;
    m.action = code == kAddDetails ? 'A' : 'M';
    m.symbol = key;
    // Only user id, action and symbol are written here, so the bulk byte and the four limits stay
    // as MakeRequest left them.
    std::vector<uint8_t> r = LimitsWire::MakeRequest(code, kLimitMsgLength);
    hostmsg::ByteWriter(r).I32(38, m.userId);
    r[47] = static_cast<uint8_t>(m.action);
    PutText(r.data() + 49, key, 10);
    return LimitsWire::Post(m_nMarket, r) ? 1 : 0;
}

int CSUOQLHelper::SendSetRequest(const SUOQL_LIMIT_MSG& record)
{
    return LimitsWire::Post(m_nMarket, BuildLimitMsg(kSet, record)) ? 1 : 0;
}

int CSUOQLHelper::SendTradingOptions(int limitTrading, int indexTrading, const QString& user)
{
    const uint32_t id = static_cast<uint32_t>(std::strtoul(user.toLatin1().constData(), nullptr, 10));
    // Only exactly 1 turns an option on; any other value sends 'N'.
    return LimitsWire::Post(m_nMarket, BuildOptions(id, limitTrading == 1, indexTrading == 1)) ? 1 : 0;
}

// --- Replies -------------------------------------------------------------------------------------

int CSUOQLHelper::ParseUserList(const uint8_t* message, std::size_t length, QStringList& users) const
{
    // A message that LimitsWire::Is rejects gives 0, and users is left as it was.
    if (!LimitsWire::Is(message, length, kUserListReply, 40))
        return 0;
    hostmsg::ByteReader r(message, length);
    const int16_t count = r.I16(38);
    // A count above kMaxUsers returns kMaxUsers before any id is read.
    if (count > kMaxUsers)
        return kMaxUsers;
    // A negative count, or ids that would run past the message end, give 0; e.g. a count of 3
    // needs 12 bytes from offset 46.
    if (count < 0 || !r.Has(46, std::size_t(count) * 4))
        return 0;
    const uint32_t self = gApp.m_MarketSession[m_nMarket].m_lUserId;
    for (int16_t i = 0; i < count; ++i) {
        const uint32_t id = r.U32(46 + 4 * std::size_t(i));
        // Ids are appended to users, and the session user's own id is skipped, so the list may
        // grow by one fewer than the count.
        if (id != self)
            users << QString::number(id);
    }
    return 1;
}

std::optional<SUOQL_QUERY_REPLY> CSUOQLHelper::ParseQueryReply(const uint8_t* message, std::size_t length)
{
    if (!LimitsWire::Is(message, length, kQueryReply, 50))
        return std::nullopt;
    hostmsg::ByteReader r(message, length);
    SUOQL_QUERY_REPLY q;
    q.recordCount = r.I16(46);
    // Records are 26 bytes each from offset 50: a 10-byte symbol, then four 32-bit limits. The
    // count is checked against kMaxQueryRecords and the message length before any row is read;
    // e.g. 2 records need 52 bytes from offset 50.
    if (q.recordCount < 0 || q.recordCount > kMaxQueryRecords || !r.Has(50, std::size_t(q.recordCount) * 26))
        return std::nullopt;
    q.userId = r.U32(38);
    q.state = static_cast<char>(message[42]);
    // Limit trading is on only for 'Y', while index trading is on for anything but 'N'.
    q.limitTrading = message[43] == 'Y';
    q.indexTrading = message[44] != 'N';
    q.symbolCount = r.I16(48);
    for (int16_t i = 0; i < q.recordCount; ++i) {
        const std::size_t at = 50 + 26 * std::size_t(i);
        SUOQL_ROW row;
        row.symbol = TextAt(message + at, 10);
        row.buySet = r.I32(at + 10);
        row.buyUsed = r.I32(at + 14);
        row.sellSet = r.I32(at + 18);
        row.sellUsed = r.I32(at + 22);
        q.rows.push_back(row);
    }
    return q;
}

std::optional<SUOQL_LIMIT_MSG> CSUOQLHelper::ParseRecordReply(const uint8_t* message, std::size_t length)
{
    const int16_t code = LimitsWire::CodeOf(message, length);
    // The three record replies share one layout of kLimitMsgLength bytes, with the offsets
    // BuildLimitMsg writes.
    if ((code != kAddDetailsReply && code != kModifyDetailsReply && code != kSetReply) || length < kLimitMsgLength)
        return std::nullopt;
    hostmsg::ByteReader r(message, length);
    SUOQL_LIMIT_MSG m;
    m.userId = r.I32(38);
    m.action = static_cast<char>(message[47]);
    m.bulk = static_cast<char>(message[48]);
    m.symbol = TextAt(message + 49, 10);
    m.buySet = r.I32(60);
    m.buyUsed = r.I32(64);
    m.sellSet = r.I32(68);
    m.sellUsed = r.I32(72);
    return m;
}

QString CSUOQLHelper::ErrorText(int code)
{
    // Codes not listed give an empty string.
    switch (code) {
    case 16070: return QStringLiteral("Limits not changed.");
    case 16264: return QStringLiteral("Symbol already deleted.");
    case 16265: return QStringLiteral("Order quantity limit already set for the selected Symbol.");
    case 16486: return QStringLiteral("No order quantity limit exists for the symbol.");
    case 16487: return QStringLiteral("Set limit exceeds maximum allowed set limit.");
    case 16488: return QStringLiteral("Bulk Update not allowed.");
    case 16489: return QStringLiteral("Set Limit cannot be less than Used Limit.");
    case 16490: return QStringLiteral("Symbol wise Order quantity limit not set for the User.");
    case 16491: return QStringLiteral("Inquiry Failed.");
    case 16492: return QStringLiteral("Limit Trading can be set only if SUOQL record exists for the User.");
    case 16493: return QStringLiteral("Limits cannot be set for Inquiry User.");
    default: return {};
    }
}

// --- Own records ---------------------------------------------------------------------------------

bool CSUOQLHelper::IsSymbolInMaster(const QString& symbol)
{
    // Without a local database, every symbol counts as missing.
    if (!gApp.m_pDB)
        return false;
    // The key is zero-filled first, so a symbol shorter than 10 characters is followed by zero
    // bytes. It is looked up with series "00", and a return of 0 means found.
    ldb_symbol_series_key key{};
    const std::string s = SymbolKey(symbol);
    std::memcpy(key.symbol, s.data(), std::min(s.size(), std::size_t(10)));
    std::memcpy(key.series, "00", 2);
    return gApp.m_pDB->CheckSymbolInLDB(key) == 0;
}

int CSUOQLHelper::LoadOwnRecords(const QString& symbol, std::vector<SUOQL_ROW>& rows)
{
    rows.clear();
    auto toRow = [](const SUOQL_RECORD& rec) {
        // The record's symbol is read up to its first NUL, or the whole field when it has none.
        return SUOQL_ROW{std::string(rec.symbol, strnlen(rec.symbol, sizeof rec.symbol)), rec.buy_set_limit,
                         rec.buy_used_limit, rec.sell_set_limit, rec.sell_used_limit};
    };
    // Without a database, "ALL" reports kNoOwnRecords and a single symbol reports 0, as if it had
    // no records.
    if (!gApp.m_pDB)
        return symbol == QLatin1String("ALL") ? kNoOwnRecords : 0;
    SUOQL_RECORD rec{};
    if (symbol != QLatin1String("ALL")) {
        // A single symbol is one exact read, and any failed read means it has no record.
        if (gApp.m_pDB->ReadSUOQLRecordEQ(SymbolKey(symbol).c_str(), &rec, static_cast<int16_t>(m_nMarket)) != 0)
            return 0;
        rows.push_back(toRow(rec));
        return 1;
    }
    if (gApp.m_pDB->ReadSUOQLFirstRecord(&rec, static_cast<int16_t>(m_nMarket)) != 0)
        return kNoOwnRecords;
    // Walks the records in key order: each read asks for the first record after the last symbol
    // taken, and the walk stops when a read fails or 100000 rows are held.
    do {
        rows.push_back(toRow(rec));
    } while (gApp.m_pDB->ReadSUOQLRecordGT(rows.back().symbol.c_str(), &rec, static_cast<int16_t>(m_nMarket)) == 0
             && rows.size() < 100000);
    return 1;
}

bool CSUOQLHelper::IsAllDigits(const QString& text)
{
    // An empty text counts as all digits.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// --- Printed lines -------------------------------------------------------------------------------

QString CSUOQLHelper::FormatTitleLine(const QString& time, const QString& date)
{
    // Fixed gaps of 21 and 18 blanks separate the title from the time and the date, so the line's
    // width depends on their lengths.
    return time + QString(21, ' ') + QStringLiteral("Security-wise User Order Quantity Limit") + QString(18, ' ') + date;
}

QString CSUOQLHelper::FormatEndOfReportLine()
{
    const QString text = QStringLiteral("End Of Report");
    // Right-aligns the text to end at column 50: 37 blanks before its 13 characters.
    return QString(50 - text.size(), ' ') + text;
}

QString CSUOQLHelper::FormatColumnHeadLine()
{
    return QStringLiteral("   Symbol           Buy set Limit      Buy Used Limit      Sell Set Limit      Sell Used Limit");
}

// --- Bulk upload ---------------------------------------------------------------------------------

int CSUOQLHelper::ParseBulkRecord(const std::string& record, SUOQL_LIMIT_MSG& message, int* code)
{
    // The message is reset first, so no field of an earlier record carries over; every record read
    // here is marked bulk.
    message = SUOQL_LIMIT_MSG{};
    message.bulk = 'Y';
    // Short records are padded with blanks to 48 characters, so every fixed position read below,
    // up to 37, exists.
    const std::string rec = record.size() >= 48 ? record : record + std::string(48 - record.size(), ' ');
    const std::size_t comma = rec.find(',');
    // The user id runs up to the first comma, or takes the first 5 characters when there is none,
    // and must be 1 to 60000, else code 16273; e.g. "00123,A,INFY      ,000001000,U" gives user
    // 123.
    const long long user = DigitsAndBlanks(rec.substr(0, comma == std::string::npos ? 5 : comma));
    if (user < 1 || user > 60000) {
        *code = 16273;
        return 0;
    }
    message.userId = static_cast<int32_t>(user);
    // The action is always read at position 6, whatever the comma position; anything but A, M or D
    // gives code 30019.
    const char action = rec[6];
    if (action != 'A' && action != 'M' && action != 'D') {
        *code = 30019;
        return 0;
    }
    message.action = action;
    // The symbol takes positions 8 to 17 and must be in the local master (else code 30007); only
    // the part before its first blank is kept.
    const std::string symbol = rec.substr(8, 10);
    if (!IsSymbolInMaster(QString::fromStdString(symbol))) {
        *code = 30007;
        return 0;
    }
    message.symbol = symbol.substr(0, symbol.find(' '));
    // A delete carries no limits, so it passes without reading them.
    if (action == 'D')
        return 1;
    auto limit = [&](std::size_t at, int wrongCode, int tooBigCode, int32_t& out) {
        std::string field = rec.substr(at, 9);
        // A field starting with U or u means unlimited and stores -1.
        if (!field.empty() && (field[0] == 'U' || field[0] == 'u')) {
            out = -1;
            return true;
        }
        // A comma inside the 9 characters ends the number early; e.g. "000001000" reads 1000, and
        // "12A" gives the wrong-value code.
        const std::size_t end = field.find(',');
        if (end != std::string::npos)
            field.resize(end);
        const long long v = DigitsAndBlanks(field);
        if (v < 0) {
            *code = wrongCode;
            return false;
        }
        if (v > 999999999) {
            *code = tooBigCode;
            return false;
        }
        out = static_cast<int32_t>(v);
        return true;
    };
    // The buy limit at 19 gives codes 30020 or 30021 and the sell limit at 29 gives 30022 or
    // 30023; buy is checked first, so a record with both wrong reports the buy code. The used
    // limits stay 0.
    if (!limit(19, 30020, 30021, message.buySet) || !limit(29, 30022, 30023, message.sellSet))
        return 0;
    return 1;
}

int CSUOQLHelper::SendBulkRecord(const SUOQL_LIMIT_MSG& message)
{
    const std::vector<uint8_t> request = BuildLimitMsg(kSet, message);
    // On a TCP channel the request first goes to QueueOrAllowRequest with the pending queue; when
    // that returns false the request is held and 1 is returned. Otherwise, and off TCP, it is
    // posted at once.
    if (IsTcp(m_nMarket)
        && !gApp.m_Utility.QueueOrAllowRequest(request.data(), &m_queue, static_cast<i32>(request.size()), m_nMarket, 1))
        return 1; // held until the host grants credit
    return LimitsWire::Post(m_nMarket, request) ? 1 : 0;
}

bool CSUOQLHelper::SendNextBulkRecord(bool* sent)
{
    *sent = false;
    std::string record;
    if (!m_bulk.Next(record))
        return false;
    SUOQL_LIMIT_MSG message;
    int code = 0;
    // A record that parses is sent and reported through sent. A failing one is counted as an error
    // and its code is written to the bulk file, and true still lets the caller go on to the next
    // record.
    if (ParseBulkRecord(record, message, &code)) {
        SendBulkRecord(message);
        *sent = true;
        return true;
    }
    CountError();
    m_bulk.WriteResult(code, false);
    return true;
}
