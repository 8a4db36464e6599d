/*
 * Implements the offline (basket) order helper for the lending market. It converts comma-separated
 * basket files into fixed-width order-file records, loads order files into m_Records with checks,
 * stores orders from the entry page, saves the list, and runs the paced send. Each check or reply
 * writes its result into the record itself: an "ERR #code" status, or the host's order number. A
 * run goes BeginOfflineSending (opens the remembered file and checks its size against the list),
 * then SendNextOfflineOrder for one record at a time, then ProcessOfflineReply, which books the
 * matching acknowledgement and rewrites that record in place. EndOfflineSending closes the file
 * and reports the success count to the host. Order-check error ids become host codes through one
 * table, and host codes become texts through another.
 */
#include "orderentry/COfflnOrdHelperZORA.h"

#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "hostmsg/COTHostHelper.h"
#include "hostmsg/CMessageSession.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/COrderZORA.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "session/Markets.h"
#include "shell/WindowServices.h"

#include <QApplication>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

using R = OFF_LINE_ORDER_CM;

// Returns the host helper that the order-trade hooks give for the lending market, or null when no
// such hook is installed.
COTHostHelper* InstalledHelper()
{
    const OrderTradeHooks hooks = GetOrderTradeHooks();
    return hooks.hostHelper ? hooks.hostHelper(kLendingMarket) : nullptr;
}

// Strips both trailing blanks and trailing NULs, so a field padded either way compares equal to
// its text.
std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// Only blanks are dropped here, not NULs.
std::string TrimLeft(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

// Drops every blank and NUL anywhere in the text, not just at the ends. For example, "AB 12"
// becomes "AB12".
std::string WithoutBlanks(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\0')
            out += c;
    return out;
}

// Zero-fills the whole array and copies at most N-1 characters, so the result always ends in a NUL
// and longer text is cut. For example, "ABCDE" put into char[4] gives "ABC".
template <std::size_t N>
void Put(char (&out)[N], const std::string& text)
{
    std::memset(out, 0, N);
    std::memcpy(out, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// Uses atol on the field text, so a blank field gives 0 and "12AB" gives 12.
long Value(const R& r, R::Field f) { return std::atol(r.Get(f).c_str()); }

// Every character a digit or a blank, and a value other than 0.
bool IsNumeric(const R& r, R::Field f)
{
    // A blank field passes the loop but is 0, so it fails the last test. A field of only zeros is
    // also refused.
    for (std::size_t i = 0; i < f.width; ++i) {
        const char c = r.bytes[f.offset + i];
        if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return Value(r, f) != 0;
}

// Digits and points from the first character up to a blank; a blank field is one too, a full
// field is not.
bool IsPriceText(const R& r, R::Field f)
{
    for (std::size_t i = 0; i < f.width; ++i) {
        const char c = r.bytes[f.offset + i];
        if (c == ' ')
            return true;
        if (c != '.' && !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    // Reached only when every character is a digit or a point and no blank ends the text. For
    // example, an 8-wide "12345.50" is refused.
    return false;
}

// An error code of 0 leaves the status empty; 1615 gives "ERR #1615".
std::string StatusText(i32 code)
{
    return code == 0 ? std::string() : "ERR #" + std::to_string(code);
}

// Lines of a file read whole, without their LF; a last line without LF counts, an empty tail
// after the last LF does not.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    // Fails only when the file cannot be opened; a read error just ends the loop. Any CR before an
    // LF stays in the line, and the callers strip it.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string all;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, n);
    std::fclose(f);
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// 189 characters and CR CR LF: the record as every order-file writer puts it on disk.
bool WriteDiskRecord(std::FILE* f, const R& r)
{
    static const char kEnd[3] = {'\r', '\r', '\n'};
    // True only when both the record text and the three end bytes are written in full.
    return std::fwrite(r.bytes, 1, R::kTextSize, f) == R::kTextSize && std::fwrite(kEnd, 1, 3, f) == 3;
}

// Drops the third decimal only when exactly three follow the point. For example, "12.345" becomes
// "12.34", while "12.3" and "12.3456" stay as they are.
void CutThirdDecimal(char* text)
{
    const char* point = std::strchr(text, '.');
    if (point && std::strlen(point + 1) == 3)
        text[point - text + 3] = 0;
}

// Maps order-check error ids to host error codes, and several ids share one code.
// MapOrderErrorToHostCode passes through unchanged any id that is not listed.
const std::map<int, int>& HostCodes()
{
    static const std::map<int, int> m{
        {10000, 512},   {10001, 518},   {10002, 521},   {10003, 519},   {10005, 1654},  {10006, 1655},
        {10007, 542},   {10008, 543},   {10009, 1572},  {10010, 1757},  {10011, 1450},  {10012, 1315},
        {10013, 1627},  {10014, 534},   {10015, 1314},  {10016, 528},   {10017, 1652},  {10020, 1593},
        {10022, 530},   {10025, 513},   {10026, 513},   {10060, 513},   {10027, 522},   {10028, 8566},
        {10029, 525},   {10030, 527},   {10036, 527},   {10031, 523},   {10032, 8567},  {10035, 526},
        {10037, 8571},  {10038, 1567},  {10039, 1566},  {10040, 529},   {10041, 544},   {10043, 30015},
        {10044, 1653},  {10045, 16450}, {10067, 16450}, {10046, 532},   {10047, 18007}, {10048, 531},
        {10049, 5055},  {10050, 538},   {10051, 539},   {10052, 535},   {10054, 535},   {10053, 533},
        {10055, 16322}, {10056, 1594},  {10063, 1594},  {10057, 536},   {10065, 536},   {10070, 18004},
        {10073, 18003}, {10074, 18001}, {65264, 30043}, {65267, 30044}, {65309, 30057}};
    return m;
}

// Texts by host error code, read by GetHostErrorText; a code that is not listed gives empty text.
const std::map<int, const char*>& HostErrorTexts()
{
    static const std::map<int, const char*> m{
        {512, "Trading member not active"},
        {513, "Invalid security"},
        {514, "Order entry in normal market not allowed"},
        {518, "Trading member not eligible in normal market"},
        {519, "Trading Member is ineligible to trade in Odd Lot Market."},
        {521, "Broker not eligible to trade in RETDEBT"},
        {522, "Security not allowed to trade in normal market"},
        {523, "Security is not allowed to trade in Odd Lot Market."},
        {525, "Security not eligible to trade in RETDEBT"},
        {526, "Security maturity date expired"},
        {527, "Security not available for trading"},
        {528, "Price not a multiple of tick size"},
        {529, "Quantity not multiple of regular lot"},
        {530, "Odd Lot Qty should be less than a Regular Lot."},
        {531, "DQ not multiple of regular lot"},
        {532, "TM code not allowed in Client A/c No."},
        {533, "MF condition not valid"},
        {534, "AON condition not valid"},
        {535, "MF qty required"},
        {536, "MF greater than DQ"},
        {538, "Limit price less than Trg price"},
        {539, "Limit price greater than Trg price"},
        {542, "Invalid participant"},
        {543, "Participant not active"},
        {544, "Order qty exceeds issued capital"},
        {548, "Invalid data record"},
        {1314, "Trg price mandatory"},
        {1315, "Max. GTDays not valid"},
        {1450, "GTDate less than system date"},
        {1558, "Security is frozen"},
        {1566, "Order qty mandatory"},
        {1567, "Qty not a multiple of regular lot"},
        {1570, "GTD duration cannot be a day"},
        {1572, "GTD details not specified"},
        {1573, "Invalid terms"},
        {1580, "MF quantity invalid"},
        {1581, "MF invalid"},
        {1587, "Invalid DQ"},
        {1589, "DQ not allowed"},
        {1593, "Order price mandatory"},
        {1594, "MF qty greater than order qty"},
        {1615, "Invalid price format"},
        {1616, "Invalid quantity format"},
        {1627, "Invalid value in GTDays"},
        {1652, "Invalid Participant"},
        {1653, "WHS orders not allowed in mkts other than RL"},
        {1654, "Order quantity exceeds the order limit quantity"},
        {1655, "Order value entered exceeds the order limit value"},
        {1757, "GTDate in invalid format"},
        {5054, "DQ greater than order qty"},
        {5055, "DQ is less than set percentage of order quantity"},
        {8566, "Security suspended in normal market"},
        {8567, "Security is suspended in the Odd Lot market."},
        {8571, "Security expelled"},
        {16322, "MF qty not multiple of regular lot"},
        {16450, "Client ID is mandatory"},
        {18000, "Invalid MF quantity"},
        {18001, "DQ quantity not allowed"},
        {18002, "IOC not allowed"},
        {18003, "MF/AON not allowed"},
        {18004, "Invalid book type"},
        {18005, "Invalid Order Type"},
        {18006, "Invalid instructions"},
        {18007, "Invalid DQ quantity"},
        {18008, "Invalid trigger price"},
        {18009, "Invalid PRO/CLI"},
        {18010, "Invalid combination"},
        {18011, "Disclosed quantity exceeds order quantity"},
        {19011, "Special terms not allowed in RETDEBT and ODDLOT"},
        {19012, "DQ orders not allowed in RETDEBT and ODDLOT"},
        {19013, "MF orders not allowed in RETDEBT and ODDLOT"},
        {30015, "Order quantity exceeds SUOQL set quantity"},
        {30043, "Order quantity exceeds Alert quantity"},
        {30044, "Buyback not available in sell"},
        {30057, "The Account is debarred from trading."}};
    return m;
}

} // namespace

// Market values come from the lending market's session. The poster sends the raw request bytes to
// that market and narrows the size to i16, which holds the 46-byte run notice.
COfflnOrdHelperZORA::COfflnOrdHelperZORA()
    : COfflnOrdHelperZORA(COrderMarketValues::FromSession(gApp.m_MarketSession[kLendingMarket]), InstalledHelper(),
                          [](const u8* data, std::size_t size) {
                              return msgsession::PostHostRequest(kLendingMarket, data, static_cast<i16>(size));
                          })
{
}

// m_pCheckOrder checks records as they are loaded. A separate m_pSendOrder is made for each run.
// The delay stays 0 until the host's delay reply arrives.
COfflnOrdHelperZORA::COfflnOrdHelperZORA(const COrderMarketValues& values, COTHostHelper* helper, RequestPoster poster)
    : m_Values(values), m_pHelper(helper), m_PostRequest(std::move(poster))
{
    m_pCheckOrder = std::make_unique<COrderZORA>(m_Values, m_pHelper);
    m_nDelayMs = 0;
}

COfflnOrdHelperZORA::~COfflnOrdHelperZORA()
{
    // Closes a run file that was left open because EndOfflineSending was never called.
    if (m_File)
        std::fclose(m_File);
}

// ---- Conversion ------------------------------------------------------------------------------

std::string COfflnOrdHelperZORA::ConvertedFileName(const std::string& basketPath)
{
    // Splits at the last '/' and removes the extension from the name part only. So
    // "a/b.c/basket.csv" gives "a/b.c/basket_conv.txt", and "basket" gives "basket_conv.txt".
    const std::size_t slash = basketPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : basketPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? basketPath : basketPath.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return folder + name + "_conv.txt";
}

OFF_LINE_ORDER_CM COfflnOrdHelperZORA::ExpandBasketLine(const std::string& line, i32* errorCode)
{
    // error keeps the first code found; each later test runs only while it is still 0.
    i32 error = 0;
    std::string stripped;
    for (char c : line)
        if (c != ',' && c != '\r' && c != '\n')
            stripped += c;
    // A line made only of commas, blanks, CR and LF is refused, even if it has eight commas.
    if (TrimRight(TrimLeft(stripped)).empty())
        error = 30053;
    // A line needs exactly eight commas, giving nine fields; too few and too many get different
    // codes.
    std::size_t commas = 0;
    for (char c : line)
        commas += c == ',';
    if (error == 0 && commas < 8)
        error = 30053;
    if (error == 0 && commas > 8)
        error = 30056;

    struct Target {
        R::Field field;
        i32 emptyCode;
    };
    // The entries are in basket column order, each with the code given when that column is empty.
    // The ninth column, the account, may be empty.
    static constexpr Target kTargets[9] = {{R::kOrderKind, 30051}, {R::kSymbol, 30044},  {R::kSeries, 30045},
                                           {R::kInstruction, 30052}, {R::kPrice, 30047}, {R::kQuantity, 30046},
                                           {R::kParticipant, 30048}, {R::kProCli, 30049}, {R::kAccount, 0}};
    // Leading and book type are fixed at "1" for every converted line; other fields not in the
    // table stay blank.
    R r = R::Blank();
    r.Set(R::kLeading, "1");
    r.Set(R::kBookType, "1");
    std::size_t start = 0;
    std::string field9;
    for (int i = 0; i < 9; ++i) {
        std::string piece;
        // After the last comma start is set past the end, so any columns still missing come out
        // empty.
        if (start <= line.size()) {
            if (i < 8) {
                const std::size_t comma = line.find(',', start);
                piece = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                start = comma == std::string::npos ? line.size() + 1 : comma + 1;
            } else {
                for (char c : line.substr(start))
                    if (c != '\r' && c != '\n')
                        piece += c;
            }
        }
        // Leading blanks are dropped and the text is cut to the field's width before it is stored.
        const std::string kept = TrimLeft(piece).substr(0, kTargets[i].field.width);
        r.Set(kTargets[i].field, kept);
        // An empty column sets its code only if no earlier error exists; the ninth column is never
        // tested here.
        if (i < 8 && error == 0 && TrimRight(kept).empty())
            error = kTargets[i].emptyCode;
        if (i == 8)
            field9 = kept;
    }
    // Pro/client rule: 1 must have no account, 2 must have one, and any other value is refused.
    // For example, a line ending ",2," with an empty account gets 30050.
    if (error == 0) {
        const long proCli = Value(r, R::kProCli);
        const bool noAccount = TrimRight(field9).empty();
        if (proCli == 1 && !noAccount)
            error = 30055;
        else if (proCli == 2 && noAccount)
            error = 30050;
        else if (proCli != 1 && proCli != 2)
            error = 30054;
    }
    // The status is written even on success, where it is empty. The record is returned in either
    // case, so the converted file keeps the line with its ERR status.
    r.Set(R::kStatus, StatusText(error));
    if (errorCode)
        *errorCode = error;
    return r;
}

int COfflnOrdHelperZORA::ConvertOrderFile(const std::string& path, i32* records)
{
    std::vector<std::string> lines;
    // An unreadable basket file returns 1 with no message and no change to the file name.
    if (!ReadLines(path, lines))
        return 1;
    // The basket file is only read; its orders go to a new file beside it.
    const std::string converted = ConvertedFileName(path);
    bool anyError = false;
    if (!lines.empty()) {
        std::FILE* out = std::fopen(converted.c_str(), "wb");
        if (!out)
            return 1;
        i32 count = 0;
        bool written = true;
        // Every line is written, good or bad, each carrying its own status. records counts all
        // lines, not only the good ones.
        for (const std::string& line : lines) {
            i32 error = 0;
            const R r = ExpandBasketLine(line, &error);
            anyError = anyError || error != 0;
            // After one write fails, the && skips the later writes.
            written = written && std::fwrite(r.bytes, 1, R::kSize, out) == R::kSize;
            ++count;
        }
        // fclose comes first in the && so that the file is closed even after a failed write.
        written = std::fclose(out) == 0 && written;
        if (!written)
            return 1;
        if (records)
            *records = count;
    }
    // The converted file becomes the helper's file. A save with an empty path and
    // BeginOfflineSending both use it.
    m_strFileName = converted;
    // The message says whether any line carried an error; it does not give a count.
    kz::MessageBox(QString::fromLatin1(anyError ? "Error in some of Record Fields" : "File Conversion complete"),
                   QStringLiteral("KOVAZORA"), MB_OK);
    return 0;
}

// ---- Loading and checks ----------------------------------------------------------------------

int COfflnOrdHelperZORA::LoadOfflineOrderFile(const std::string& path, std::vector<OFFLN_DISPLAY>& rows)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return 1;
    // Each line is copied so that every CR before the LF can be removed, as in the CR CR LF ending
    // that WriteDiskRecord writes.
    for (std::string line : lines) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The record starts zeroed, not blank, so any field the line lacks holds NULs.
        R r;
        std::memset(r.bytes, 0, sizeof r.bytes);
        std::size_t start = 0;
        std::string orderNumber;
        // Up to 18 comma-separated pieces fill kFields in order, and each gets a ',' in the byte
        // after its width. The 19th piece is read as the order number.
        for (std::size_t k = 0; k < 19 && start <= line.size(); ++k) {
            const std::size_t comma = line.find(',', start);
            const std::string piece =
                line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            start = comma == std::string::npos ? line.size() + 1 : comma + 1;
            if (k == 18) {
                orderNumber = TrimRight(piece);
                break;
            }
            const R::Field f = R::kFields[k];
            r.Set(f, piece);
            r.bytes[f.offset + f.width] = ',';
        }
        // A blank first byte is replaced with '1', the same leading value the converter writes.
        if (r.bytes[0] == ' ')
            r.bytes[0] = '1';
        // A good-till value above the market's maximum days becomes "-1"; a negative maximum turns
        // this off. For example, with a maximum of 7, "10" becomes "-1".
        if (m_Values.nMaxGTDDays >= 0 && Value(r, R::kGoodTill) > m_Values.nMaxGTDDays)
            r.Set(R::kGoodTill, "-1");
        // An order the host already took keeps its number, so that no run sends it again.
        bool sent = !orderNumber.empty() && orderNumber.size() <= R::kOrderNumber.width;
        // The number counts only if it is 1 to width characters long and all digits; otherwise the
        // record is treated as unsent.
        for (char c : orderNumber)
            sent = sent && std::isdigit(static_cast<unsigned char>(c));
        r.Set(R::kOrderNumber, sent ? orderNumber : std::string());
        // Fixed bytes: a separator at 178 and CR LF at 189 and 190.
        r.bytes[178] = ',';
        // The status read from the file is always dropped. Unsent records get theirs again from
        // the check; sent ones keep it empty.
        r.Set(R::kStatus, std::string());
        r.bytes[189] = '\r';
        r.bytes[190] = '\n';
        // Only unsent records are checked. The check writes its ERR status into r before r is
        // stored.
        if (!sent)
            ValidateOfflineRecord(r);
        // The record is appended before its row is built, so the row's nRecordIndex is its place
        // in m_Records. Loading only appends; nothing here clears earlier records or rows.
        m_Records.push_back(r);

        OFFLN_DISPLAY row{};
        ldb_symbol_series_key key{};
        Put(key.symbol, r.Trimmed(R::kSymbol));
        Put(key.series, r.Get(R::kSeries));
        // The instrument name comes from the local database by symbol and series. It is cleared
        // when there is no database or the lookup fails.
        if (CKovaPlusDB* db = GetKovaPlusDB(); !db || db->GetInstrument(key, row.szInstrument) != 0)
            std::memset(row.szInstrument, 0, sizeof row.szInstrument);
        row.szInstrument[sizeof row.szInstrument - 1] = 0;
        Put(row.szSymbol, r.Trimmed(R::kSymbol));
        Put(row.szSeries, r.Trimmed(R::kSeries));
        Put(row.szSettlementDate, r.Get(R::kExpiry));
        row.nOrderKind = static_cast<i32>(Value(r, R::kOrderKind));
        Put(row.szQuantity, r.Trimmed(R::kQuantity));
        Put(row.szPrice, r.Trimmed(R::kPrice));
        // Remarks show the order number for a sent record, or else the status, which may be empty.
        Put(row.szRemarks, sent ? orderNumber : r.Get(R::kStatus));
        row.nRecordIndex = static_cast<i32>(m_Records.size() - 1);
        // The account is shown only when pro/client is not 1.
        if (Value(r, R::kProCli) != 1)
            Put(row.szAccount, WithoutBlanks(r.Get(R::kAccount)));
        rows.push_back(row);
    }
    m_strFileName = path;
    return 0;
}

void COfflnOrdHelperZORA::MarkRefused(OFF_LINE_ORDER_CM& record, i32 code)
{
    // Keeps the code as the last host error and writes it into the record's status.
    m_nHostErrorCode = code;
    record.Set(R::kStatus, StatusText(code));
}

// The first field of the line that is not as the file's layout wants it: its host error code
// (0: none). The remarks are cleared once the fields before them are checked.
i32 COfflnOrdHelperZORA::FieldFormatError(OFF_LINE_ORDER_CM& r) const
{
    const long book = Value(r, R::kBookType);
    // Only book types 1 and 3 pass.
    if (!IsNumeric(r, R::kBookType) || (book != 1 && book != 3))
        return (18004);
    const long kind = Value(r, R::kOrderKind);
    if (!IsNumeric(r, R::kOrderKind) || kind < 1 || kind > 4)
        return (18005);
    const long instruction = Value(r, R::kInstruction);
    // The instruction must be 1 or 5, and good-till must be blank. Any good-till text, including
    // the "-1" written at load, is refused with 18006.
    if (!IsNumeric(r, R::kInstruction) || (instruction != 1 && instruction != 5) || !r.IsBlank(R::kGoodTill))
        return (18006);
    const long terms = Value(r, R::kTerms);
    // Terms are optional; when given, they must be 1 or 2.
    if (!r.IsBlank(R::kTerms) && (!IsNumeric(r, R::kTerms) || (terms != 1 && terms != 2)))
        return (1573);
    if (!r.IsBlank(R::kMinFill) && !IsNumeric(r, R::kMinFill))
        return (1581);
    // The price may be "MKT" in any case, or digits and points.
    if (strcasecmp(r.Trimmed(R::kPrice).c_str(), "MKT") != 0 && !IsPriceText(r, R::kPrice))
        return (1615);
    // A blank trigger passes, because IsPriceText accepts a blank field.
    if (!IsPriceText(r, R::kTrigger))
        return (18008);
    // Quantity is required and cannot be 0.
    if (!IsNumeric(r, R::kQuantity))
        return (1616);
    if (!r.IsBlank(R::kDisclosed) && !IsNumeric(r, R::kDisclosed))
        return (18007);
    const long proCli = Value(r, R::kProCli);
    // Pro/client must be 1 or 2, and 1 must have a blank account.
    if ((proCli != 1 && proCli != 2) || (proCli == 1 && !r.IsBlank(R::kAccount)))
        return (18009);
    std::memset(r.bytes + R::kRemarks.offset, 0, R::kRemarks.width);
    // atof of "MKT" is 0, so a market price always passes this cap.
    if (std::atof(r.Get(R::kPrice).c_str()) > 9999999.99)
        return (1615);

    // Every field but the last must be followed by its ',' byte. A record whose separators were
    // not all set fails with 548.
    for (std::size_t i = 0; i + 1 < R::kFields.size(); ++i)
        if (r.bytes[R::kFields[i].offset + R::kFields[i].width] != ',')
            return (548);
    return 0;
}

// The first rule of the book, quantities and prices the order breaks: its host error code (0:
// none).
i32 COfflnOrdHelperZORA::OrderRuleError(const OFF_LINE_ORDER_CM& r, ORDER_RECORD& o) const
{
    const long book = Value(r, R::kBookType);
    // A blank disclosed quantity arrives as the text "DISCLOSED", which atol reads as 0, so the
    // first rule skips it.
    const long quantity = std::atol(o.szQuantity);
    const long disclosed = std::atol(o.szDisclosedQty);
    // nOrderKind here is the book type mapped by BuildOrderRecord (book 1 gives 1, 2 gives 2). For
    // example, with book 1, quantity 100 and disclosed 150, the result is 18011, unless validity
    // or terms exempt it.
    if ((o.nOrderKind == 1 || o.nOrderKind == 2) && o.nValidity != 2 && o.nSpecialTerms != 1 && disclosed != 0 &&
        disclosed > quantity)
        return (18011);
    if (book == 4 || book == 5) {
        if (!r.IsBlank(R::kTerms))
            return (19011);
        if (!r.IsBlank(R::kDisclosed))
            return (19012);
        if (!r.IsBlank(R::kMinFill))
            return (19013);
    }
    // The third decimal is cut in o only, before the price and trigger comparison below.
    CutThirdDecimal(o.szPrice);
    CutThirdDecimal(o.szTriggerPrice);
    // For book 2 or 3, min-fill above quantity is refused. For example, quantity 100 with min-fill
    // 150 gives 1594.
    if (o.nOrderKind == 2 || o.nOrderKind == 3) {
        const long q = Value(r, R::kQuantity);
        const long mf = Value(r, R::kMinFill);
        if ((q != 0 && mf > q) || (q == 0 && mf != 0))
            return (1594);
    }
    const double recordPrice = std::atof(r.Get(R::kPrice).c_str());
    const double recordTrigger = std::atof(r.Get(R::kTrigger).c_str());
    // For book 3 with a price given, nSide 1 may not have a trigger above the price, and nSide 2
    // may not have a price above the trigger. For example, nSide 1 with price 10.00 and trigger
    // 10.50 gives 538.
    if (o.nOrderKind == 3 && recordPrice != 0) {
        const double price = std::atof(o.szPrice);
        const double trigger = std::atof(o.szTriggerPrice);
        if (o.nSide == 1 && trigger > price)
            return (538);
        if (o.nSide == 2 && price > trigger)
            return (539);
    }
    // A trigger is allowed only for mapped kind 3; kinds 1, 2 and 5 with a nonzero trigger are
    // refused.
    if ((o.nOrderKind == 1 || o.nOrderKind == 2 || o.nOrderKind == 5) && recordTrigger != 0)
        return (18010);
    if (o.nOrderKind == 1 && Value(r, R::kMinFill) != 0)
        return (18003);
    return 0;
}

int COfflnOrdHelperZORA::ValidateOfflineRecord(OFF_LINE_ORDER_CM& r)
{
    // Three stages run in order, and the first failure writes the record's ERR status and returns
    // 0. A return of 1 means the record passed all three.
    if (const i32 code = FieldFormatError(r)) {
        MarkRefused(r, code);
        return 0;
    }
    ORDER_RECORD o;
    BuildOrderRecord(r, &o);
    if (const i32 code = OrderRuleError(r, o)) {
        MarkRefused(r, code);
        return 0;
    }
    const long kind = Value(r, R::kOrderKind);
    const long proCli = Value(r, R::kProCli);
    // The order check gets a fixed instrument text, which SendNextOfflineOrder also sets.
    Put(o.szInstrument, "ZORINS");
    if (!m_pCheckOrder->Validate(o)) {
        m_nOrderErrorId = m_pCheckOrder->GetErrorText(m_strErrorText, nullptr);
        MapOrderErrorToHostCode();
        r.Set(R::kStatus, StatusText(m_nHostErrorCode));
        return 0;
    }
    // Client records are checked against the client master, except kind 2 with account
    // "BUYBACKORD". The result does not change the return value; the check may only prompt the
    // user.
    if (proCli == 2 && !(kind == 2 && r.Trimmed(R::kAccount) == "BUYBACKORD"))
        CheckClientAccount(r.Trimmed(R::kAccount));
    return 1;
}

int COfflnOrdHelperZORA::BuildOrderRecord(const OFF_LINE_ORDER_CM& r, ORDER_RECORD* out) const
{
    ORDER_RECORD o;
    std::memset(&o, 0, sizeof o);
    // o is zeroed first, so every field not set below is 0 or empty.
    o.nMode = 5;
    Put(o.szSymbol, r.Trimmed(R::kSymbol));
    Put(o.szSeries, r.Trimmed(R::kSeries));
    // A lending security has no expiry: a blank expiry (as the converter writes it) is that.
    const std::string expiry = r.Trimmed(R::kExpiry);
    // BuildOrderRecord writes "-1" when the expiry is blank.
    Put(o.szExpiryDate, expiry.empty() ? std::string("-1") : expiry);
    Put(o.szStrikePrice, "-1");
    Put(o.szOptionType, "XX");
    Put(o.szQuantity, r.Trimmed(R::kQuantity));
    const std::string price = r.Trimmed(R::kPrice);
    // "MKT" in any case becomes "MARKET"; StoreOfflineOrder turns it back.
    Put(o.szPrice, strcasecmp(price.c_str(), "MKT") == 0 ? std::string("MARKET") : price);
    Put(o.szAccount, WithoutBlanks(r.Get(R::kAccount)));
    const std::string disclosed = r.Trimmed(R::kDisclosed);
    // A blank disclosed quantity becomes the text "DISCLOSED"; StoreOfflineOrder turns that back
    // into a blank field.
    Put(o.szDisclosedQty, disclosed.empty() ? std::string("DISCLOSED") : disclosed);
    Put(o.szMinFillQty, r.Trimmed(R::kMinFill));
    Put(o.szTriggerPrice, r.Trimmed(R::kTrigger));
    const long instruction = Value(r, R::kInstruction);
    // Instruction 3 takes the first two good-till characters as days; instruction 4 takes the
    // whole field as a date.
    if (instruction == 3)
        Put(o.szDays, r.Get(R::kGoodTill).substr(0, 2));
    if (instruction == 4)
        Put(o.szGoodTillDate, r.Get(R::kGoodTill));
    const std::string participant = r.Trimmed(R::kParticipant);
    // A blank participant falls back to the market's broker id, read up to its first NUL.
    Put(o.szParticipant, participant.empty() ? std::string(m_Values.szBrokerId, strnlen(m_Values.szBrokerId, sizeof m_Values.szBrokerId)) : participant);
    Put(o.szRemarks, TrimRight(r.Get(R::kRemarks)));
    // The tables are indexed by the file's digit, for example order kind 3 gives nSide 9, book 4
    // gives nOrderKind 6, and instruction 2 gives validity 3. A digit out of range gives 0.
    static const i16 kSide[5] = {0, 1, 2, 9, 10};
    static const i16 kBook[6] = {0, 1, 2, 3, 6, 5};
    static const i16 kValidity[6] = {0, 1, 3, 5, 4, 2};
    const long kind = Value(r, R::kOrderKind);
    const long book = Value(r, R::kBookType);
    const long proCli = Value(r, R::kProCli);
    const long terms = Value(r, R::kTerms);
    o.nSide = kind >= 1 && kind <= 4 ? kSide[kind] : 0;
    o.nOrderKind = book >= 1 && book <= 5 ? kBook[book] : 0;
    o.nProCli = proCli == 1 || proCli == 2 ? static_cast<i16>(proCli) : 0;
    o.nValidity = instruction >= 1 && instruction <= 5 ? kValidity[instruction] : 0;
    // Stop-loss is 4 only for book 3. Terms are swapped (1 gives 2, 2 gives 1), and a blank gives
    // -1.
    o.nStopLoss = book == 3 ? 4 : -1;
    o.nSpecialTerms = terms == 1 ? 2 : terms == 2 ? 1 : -1;
    // The function always returns 1; with a null out the record is built and then thrown away.
    if (out)
        *out = o;
    return 1;
}

void COfflnOrdHelperZORA::MapOrderErrorToHostCode()
{
    // For example, 10014 becomes 534, and an id that is not listed, such as 10077, stays 10077.
    const auto it = HostCodes().find(m_nOrderErrorId);
    m_nHostErrorCode = it == HostCodes().end() ? m_nOrderErrorId : it->second;
}

bool COfflnOrdHelperZORA::CheckClientAccount(const std::string& accountText)
{
    const std::string account = TrimRight(accountText);
    const std::string member = TrimRight(std::string(m_Values.szBrokerId, strnlen(m_Values.szBrokerId, sizeof m_Values.szBrokerId)));
    CLIENT_SEARCH_KEY key{};
    // The key is zeroed, and each copy is cut to one less than its array, so both stay
    // NUL-terminated.
    std::memcpy(key.account_number, account.data(), std::min(account.size(), sizeof key.account_number - 1));
    std::memcpy(key.broker_id, member.data(), std::min(member.size(), sizeof key.broker_id - 1));
    bool known = false;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        std::vector<const ldb_client_info*> found;
        // A match needs both the account and the broker id to be equal after trailing blanks are
        // trimmed.
        if (db->SearchClientDB(std::string(), reinterpret_cast<const unsigned char*>(&key), found, kLendingMarket,
                               std::string()) == 0)
            for (const ldb_client_info* c : found)
                if (c && TrimRight(std::string(c->account_number, strnlen(c->account_number, sizeof c->account_number))) == account &&
                    TrimRight(std::string(c->broker_id, strnlen(c->broker_id, sizeof c->broker_id))) == member)
                    known = true;
        // The search hands over records of its own making.
        for (const ldb_client_info* c : found)
            delete c;
    }
    // The prompt appears only when the account is not found and the market's order-defaults option
    // is nonzero.
    if (!known && gApp.m_nOrderDefaultsOption[kLendingMarket] != 0) {
        const int answer = kz::MessageBox(
            QStringLiteral("Account Number not present in the Client Master \n Add the Account Number in Client Master?"),
            QStringLiteral("KOVAZORA"), MB_YESNO);
        if (answer == IDYES) {
            // The client master for the account, run modally over the window in front; the
            // file's order goes on either way.
            if (m_OpenClientMaster)
                m_OpenClientMaster(account);
            else if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
                dialogs->OpenClientMaster(QApplication::activeWindow(), kLendingMarket, QString::fromStdString(account));
        }
    }
    return known;
}

// ---- Orders of the entry page ------------------------------------------------------------------

OFFLN_DISPLAY COfflnOrdHelperZORA::StoreOfflineOrder(ORDER_RECORD o, int index)
{
    OFFLN_DISPLAY row{};
    R r;
    // An index of -1 appends a new record; a valid index replaces that record. An index out of
    // range returns an empty row and stores nothing.
    if (index != -1) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_Records.size())
            return row;
        r = m_Records[static_cast<std::size_t>(index)];
    } else {
        // A new record starts zeroed with leading "1". A replaced record keeps its leading byte
        // and any other bytes not written below.
        std::memset(r.bytes, 0, sizeof r.bytes);
        r.Set(R::kLeading, "1");
    }
    auto text = [](const char* s, std::size_t n) { return std::string(s, strnlen(s, n)); };
    // Maps an order value back to its file digit, the reverse of BuildOrderRecord's tables; an
    // unknown value gives an empty field. For example, nOrderKind 6 gives "4".
    auto digit = [](i16 value, std::initializer_list<std::pair<i16, const char*>> table) {
        for (const auto& [v, d] : table)
            if (v == value)
                return std::string(d);
        return std::string();
    };
    r.Set(R::kBookType, digit(o.nOrderKind, {{1, "1"}, {2, "2"}, {3, "3"}, {6, "4"}, {5, "5"}}));
    r.Set(R::kOrderKind, digit(o.nSide, {{1, "1"}, {2, "2"}, {9, "3"}, {10, "4"}}));
    r.Set(R::kSymbol, text(o.szSymbol, sizeof o.szSymbol));
    r.Set(R::kSeries, text(o.szSeries, sizeof o.szSeries));
    r.Set(R::kExpiry, text(o.szExpiryDate, sizeof o.szExpiryDate));
    r.Set(R::kInstruction, digit(o.nValidity, {{1, "1"}, {3, "2"}, {5, "3"}, {4, "4"}, {2, "5"}}));
    // Validity 4 writes the date and validity 5 writes the days, matching instructions 4 and 3 in
    // BuildOrderRecord.
    r.Set(R::kGoodTill, o.nValidity == 4   ? text(o.szGoodTillDate, sizeof o.szGoodTillDate)
                        : o.nValidity == 5 ? text(o.szDays, sizeof o.szDays)
                                           : std::string());
    r.Set(R::kTerms, digit(o.nSpecialTerms, {{1, "2"}, {2, "1"}}));
    r.Set(R::kMinFill, text(o.szMinFillQty, sizeof o.szMinFillQty));
    const std::string price = text(o.szPrice, sizeof o.szPrice);
    const std::string priceField = strcasecmp(price.c_str(), "MARKET") == 0 ? std::string("MKT") : price;
    r.Set(R::kPrice, priceField);
    r.Set(R::kTrigger, text(o.szTriggerPrice, sizeof o.szTriggerPrice));
    r.Set(R::kQuantity, text(o.szQuantity, sizeof o.szQuantity));
    const std::string disclosed = text(o.szDisclosedQty, sizeof o.szDisclosedQty);
    r.Set(R::kDisclosed, strcasecmp(disclosed.c_str(), "DISCLOSED") == 0 ? std::string() : disclosed);
    r.Set(R::kParticipant, text(o.szParticipant, sizeof o.szParticipant));
    r.Set(R::kProCli, digit(o.nProCli, {{1, "1"}, {2, "2"}}));
    r.Set(R::kAccount, text(o.szAccount, sizeof o.szAccount));
    r.Set(R::kRemarks, text(o.szRemarks, sizeof o.szRemarks));
    // Order number and status are cleared, so a stored or edited record counts as unsent and
    // unchecked; nothing checks it here.
    r.Set(R::kOrderNumber, std::string());
    r.Set(R::kStatus, std::string());
    // All separators and the CR LF end are rewritten, as FieldFormatError expects them.
    for (std::size_t i = 0; i + 1 < R::kFields.size(); ++i)
        r.bytes[R::kFields[i].offset + R::kFields[i].width] = ',';
    r.bytes[189] = '\r';
    r.bytes[190] = '\n';
    if (index == -1) {
        m_Records.push_back(r);
        index = static_cast<int>(m_Records.size() - 1);
    } else {
        m_Records[static_cast<std::size_t>(index)] = r;
    }

    // The row is built from the order, not from the stored record. The remarks show the order's
    // remarks, not a status.
    Put(row.szInstrument, text(o.szInstrument, sizeof o.szInstrument));
    Put(row.szSymbol, text(o.szSymbol, sizeof o.szSymbol));
    Put(row.szSeries, text(o.szSeries, sizeof o.szSeries));
    Put(row.szSettlementDate, text(o.szExpiryDate, sizeof o.szExpiryDate));
    Put(row.szPrice, priceField);
    Put(row.szQuantity, text(o.szQuantity, sizeof o.szQuantity));
    Put(row.szRemarks, text(o.szRemarks, sizeof o.szRemarks));
    row.nOrderKind = o.nSide == 1 ? 1 : o.nSide == 2 ? 2 : o.nSide == 9 ? 3 : o.nSide == 10 ? 4 : 0;
    row.nRecordIndex = index;
    // The account is shown only when pro/client is not 1.
    if (o.nProCli != 1)
        Put(row.szAccount, text(o.szAccount, sizeof o.szAccount));
    return row;
}

int COfflnOrdHelperZORA::GetOfflineOrderRecord(int index, ORDER_RECORD* rec)
{
    // rec is zeroed first, so a bad index leaves it empty; the result is 0 for a bad index and 1
    // when built.
    if (rec)
        std::memset(rec, 0, sizeof *rec);
    if (index < 0 || static_cast<std::size_t>(index) >= m_Records.size())
        return 0;
    return BuildOrderRecord(m_Records[static_cast<std::size_t>(index)], rec);
}

int COfflnOrdHelperZORA::DeleteOfflineOrder(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Records.size())
        return -1;
    // Later records move down by one, so any index held for them now names the next one.
    m_Records.erase(m_Records.begin() + index);
    return 0;
}

void COfflnOrdHelperZORA::RemoveAllOfflineOrders()
{
    m_Records.clear();
}

int COfflnOrdHelperZORA::SaveOfflineOrderFile(const std::string& pathGiven)
{
    // An empty path falls back to the remembered file name; with no name at all the save fails.
    const std::string path = pathGiven.empty() ? m_strFileName : pathGiven;
    if (path.empty())
        return 1;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 1;
    bool ok = true;
    for (const R& r : m_Records)
        ok = ok && WriteDiskRecord(f, r);
    // fclose always runs. On failure the result is 1, the name stays the same, and the file may be
    // partly written.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        return 1;
    m_strFileName = path;
    return 0;
}

// ---- The send run --------------------------------------------------------------------------------

bool COfflnOrdHelperZORA::PostRunNotice(u8 runFlag, i32 count)
{
    // The message starts zeroed, with blanks in bytes 6 and 7, the transaction code at 8 and the
    // length at 36.
    u8 m[46] = {};
    m[6] = ' ';
    m[7] = ' ';
    // The header goes in processor order (the interactive channel turns it), the body as built.
    const i16 code = 9020;
    const i16 length = 46;
    std::memcpy(m + 8, &code, 2);
    std::memcpy(m + 36, &length, 2);
    // Flag 1, with count 0, asks for the delay (RequestOfflineDelayTime); flag 0 reports the end
    // of a run with its success count.
    m[38] = runFlag;
    // The count is written most significant byte first, by hand. For example, 258 becomes 00 00 01
    // 02.
    const u32 c = static_cast<u32>(count);
    m[40] = static_cast<u8>(c >> 24);
    m[41] = static_cast<u8>(c >> 16);
    m[42] = static_cast<u8>(c >> 8);
    m[43] = static_cast<u8>(c);
    // False when there is no poster or the post fails.
    return m_PostRequest && m_PostRequest(m, sizeof m);
}

int COfflnOrdHelperZORA::RequestOfflineDelayTime()
{
    // The host's answer arrives later through ProcessOfflineReply as the delay response, which
    // sets m_nDelayMs.
    return PostRunNotice(1, 0) ? 1 : 0;
}

int COfflnOrdHelperZORA::BeginOfflineSending()
{
    // Fails if a run file is already open or no file is remembered.
    if (m_File || m_strFileName.empty())
        return 1;
    m_File = std::fopen(m_strFileName.c_str(), "r+b");
    if (!m_File)
        return 1;
    // Writes of the run land at 192 x n: the file must be the list as last saved.
    std::fseek(m_File, 0, SEEK_END);
    const long size = std::ftell(m_File);
    // The file size must be exactly the record count times kDiskRecordSize, because replies
    // overwrite records in place. An empty list gives 4 and a size mismatch gives 1.
    if (m_Records.empty() || size != static_cast<long>(m_Records.size() * kDiskRecordSize)) {
        std::fclose(m_File);
        m_File = nullptr;
        return m_Records.empty() ? 4 : 1;
    }
    m_posNext = 0;
    m_nSentRecord = 0;
    m_nSuccessCount = 0;
    m_nRecordIndex = 0;
    m_nHostRefusals = 0;
    // The run's order object uses a copy of the values with the offline flag set; m_pCheckOrder
    // keeps the values without it.
    COrderMarketValues values = m_Values;
    // A basket order has nobody to confirm a freeze or an alert quantity.
    values.bOfflineOrderSending = true;
    m_pSendOrder = std::make_unique<COrderZORA>(values, m_pHelper);
    m_bRunActive = true;
    m_bAwaitingAck = false;
    return 0;
}

bool COfflnOrdHelperZORA::WriteCurrentRecordAt(i32 index)
{
    if (!m_File || index < 0)
        return false;
    // The record is copied back into the list first, so the list and the file agree. An index past
    // the list still writes to the file.
    if (static_cast<std::size_t>(index) < m_Records.size())
        m_Records[static_cast<std::size_t>(index)] = m_CurrentRecord;
    // The seek places the write at index × kDiskRecordSize, and the flush puts each result on disk
    // as soon as it is known.
    return std::fseek(m_File, static_cast<long>(kDiskRecordSize) * index, SEEK_SET) == 0 &&
           WriteDiskRecord(m_File, m_CurrentRecord) && std::fflush(m_File) == 0;
}

int COfflnOrdHelperZORA::SendNextOfflineOrder(int index)
{
    // Returns 4 with no active run or a bad index, 5 when the record is skipped, refused or not
    // sent, and 6 when it is sent and awaits its acknowledgement.
    if (!m_bRunActive || index < 0 || static_cast<std::size_t>(index) >= m_Records.size())
        return 4;
    m_posNext = index;
    m_CurrentRecord = m_Records[static_cast<std::size_t>(index)];
    m_nRecordIndex = index;
    // Taken by the host already (a record keeps its order number): never sent twice.
    if (!m_CurrentRecord.IsBlank(R::kOrderNumber) || !m_CurrentRecord.IsBlank(R::kStatus)) {
        m_nHostErrorCode = 0;
        return 5;
    }
    ORDER_RECORD o;
    BuildOrderRecord(m_CurrentRecord, &o);
    Put(o.szInstrument, "ZORINS");
    // A refusal from the run's check is written into the record and the file at once.
    if (!m_pSendOrder->Validate(o)) {
        m_nOrderErrorId = m_pSendOrder->GetErrorText(m_strErrorText, nullptr);
        MapOrderErrorToHostCode();
        MarkRefused(m_CurrentRecord, m_nHostErrorCode);
        WriteCurrentRecordAt(m_nRecordIndex);
        return 5;
    }
    // A failed send sets the error id and text, but writes nothing into the record or the file.
    if (m_pSendOrder->Send() != 1) {
        m_nOrderErrorId = 10077;
        m_strErrorText = "Order could not be sent to host.";
        return 5;
    }
    // m_nSentRecord is one past the index; replies write back at m_nSentRecord - 1.
    m_nSentRecord = index + 1;
    m_bAwaitingAck = true;
    return 6;
}

bool COfflnOrdHelperZORA::AcknowledgementMatches(const OTHostMessage& reply) const
{
    // Reads the symbol from 10 bytes at 52, the series from 2 bytes at 62 and the volume from 106
    // with no length check of its own. It relies on ProcessOfflineReply having checked that
    // kOrderMsgSize bytes are present.
    hostmsg::ByteReader r(reply.data, reply.length);
    const std::string symbol = TrimRight(std::string(reinterpret_cast<const char*>(reply.data) + 52, 10));
    const std::string series = TrimRight(std::string(reinterpret_cast<const char*>(reply.data) + 62, 2));
    const i32 volume = r.I32(106);
    return r.Ok() && symbol == m_CurrentRecord.Trimmed(R::kSymbol) && series == m_CurrentRecord.Trimmed(R::kSeries) &&
           volume == static_cast<i32>(Value(m_CurrentRecord, R::kQuantity));
}

int COfflnOrdHelperZORA::ProcessOfflineReply(const OTHostMessage& reply)
{
    // At least 12 bytes are needed to read the transaction code and error code. Returns 0 to
    // ignore a reply, 7 for an accepted order, 8 for a delay, and 9 for a refused order.
    if (!reply.Has(0, 12))
        return 0;
    const i16 code = hostmsg::GetTransactionCode(reply.data);
    const i16 error = hostmsg::GetErrorCode(reply.data);
    switch (code) {
    case TC_ORDER_ENTRY_ACK:
    case TC_ORDER_ACK_2003:
    case TC_ORDER_ACK_2011:
    case TC_ORDER_ACK_2021:
    case TC_ORDER_ACK_2081: {
        // Only the answer to the order in flight counts, and only an answer without error books it.
        if (!m_bAwaitingAck || !reply.Has(0, kOrderMsgSize) || !AcknowledgementMatches(reply))
            return 0;
        m_bAwaitingAck = false;
        // A host error becomes the record's ERR status at its place in the file and is counted as
        // a refusal; the success count does not change.
        if (error != 0) {
            MarkRefused(m_CurrentRecord, error);
            WriteCurrentRecordAt(m_nSentRecord - 1);
            ++m_nHostRefusals;
            return 9;
        }
        hostmsg::ByteReader r(reply.data, reply.length);
        // The order number is a double at byte 72. A non-finite or huge value prints as 0, and the
        // rest prints with no decimals, for example 1234567.0 gives "1234567". The text is then
        // cut to the field's width.
        m_dLastOrderNumber = r.F64(72);
        char number[400];
        const double shown = std::isfinite(m_dLastOrderNumber) ? m_dLastOrderNumber : 0.0;
        std::snprintf(number, sizeof number, "%.0lf", std::fabs(shown) < 1e300 ? shown : 0.0);
        const std::size_t n = std::min<std::size_t>(std::strlen(number), R::kOrderNumber.width);
        std::memcpy(m_CurrentRecord.bytes + R::kOrderNumber.offset, number, n);
        m_CurrentRecord.Set(R::kStatus, std::string());
        WriteCurrentRecordAt(m_nSentRecord - 1);
        ++m_nSuccessCount;
        return 7;
    }
    case TC_OFFLINE_DELAY_RESPONSE: {
        if (!reply.Has(44, 2))
            return 0;
        hostmsg::ByteReader r(reply.data, reply.length);
        const i16 seconds = r.I16(44);
        // Seconds become milliseconds. For example, 3 gives 3000, and 0 or a negative value gives
        // 0.
        m_nDelayMs = seconds > 0 ? static_cast<u32>(seconds) * 1000u : 0u;
        return 8;
    }
    default:
        return 0;
    }
}

int COfflnOrdHelperZORA::EndOfflineSending()
{
    // With no run this only resets the state, because the notice needs m_bRunActive.
    m_posNext = -1;
    m_nSentRecord = -1;
    m_nRecordIndex = -1;
    m_bAwaitingAck = false;
    if (m_File) {
        std::fclose(m_File);
        m_File = nullptr;
    }
    m_pSendOrder.reset();
    // The host hears of the end only of a run that began.
    if (m_bRunActive)
        PostRunNotice(0, m_nSuccessCount);
    m_bRunActive = false;
    m_nSuccessCount = -1;
    return 0;
}

std::string& COfflnOrdHelperZORA::GetHostErrorText(std::string& text, i32 code)
{
    const auto it = HostErrorTexts().find(code);
    // A code that is not listed gives empty text; the same string is returned so it can be used in
    // place.
    text = it == HostErrorTexts().end() ? std::string() : std::string(it->second);
    return text;
}
