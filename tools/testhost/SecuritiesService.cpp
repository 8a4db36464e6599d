/*
 * Decodes the terminal's security-window requests, answers them from live sources or from data set
 * by tests, and builds the reply messages field by field. Answer is the one entry point. Under the
 * mutex it counts the request by code, decodes it strictly (exact size and matching length field),
 * asks the Sources callbacks first and then the stored tables, and splits long answers into
 * several messages. Install registers Answer as the TestHost handler for the four codes. The
 * setters replace stored data under the same mutex, so tests can change it while the host thread
 * answers.
 */
#include "SecuritiesService.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

// Strips only trailing blanks and NULs, so "AB  " becomes "AB", a field of all blanks becomes
// empty, and leading or inner blanks stay.
std::string Unpad(const uint8_t* p, size_t n)
{
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// Blank-fills the whole width and then copies at most width bytes, so longer text is cut off with
// no terminator. The caller must keep at + width within the message.
void PutText(Bytes& m, size_t at, const std::string& text, size_t width, char fill)
{
    std::fill(m.begin() + long(at), m.begin() + long(at + width), uint8_t(fill));
    std::memcpy(m.data() + at, text.data(), std::min(width, text.size()));
}

// Checks the vector's exact size and the code; each decoder also requires the header's length
// field to equal that size.
bool IsRequest(const Bytes& m, int16_t code, size_t size)
{
    return m.size() == size && hostmsg::GetTransactionCode(m.data()) == code;
}

} // namespace

std::optional<SnapQuoteRequestFields> SecuritiesService::DecodeSnapQuoteRequest(const Bytes& m)
{
    if (!IsRequest(m, 1120, 44) || hostmsg::GetMessageLength(m.data()) != 44)
        return std::nullopt;
    hostmsg::ByteReader in(m.data(), m.size());
    SnapQuoteRequestFields f;
    // The two raw header bytes at offset 6, copied untrimmed.
    f.alpha.assign(reinterpret_cast<const char*>(m.data() + 6), 2);
    f.token = in.I32(38);
    f.marketType = in.I16(42);
    return f;
}

std::optional<char> SecuritiesService::DecodeActiveSecRequest(const Bytes& m)
{
    // A 1070 whose byte 7 is not a blank is refused; the letter at byte 6 is returned as it is.
    if (!IsRequest(m, 1070, 38) || hostmsg::GetMessageLength(m.data()) != 38 || m[7] != ' ')
        return std::nullopt;
    return char(m[6]);
}

std::optional<MovementRequestFields> SecuritiesService::DecodeMovementRequest(const Bytes& m)
{
    if (!IsRequest(m, 1100, 52) || hostmsg::GetMessageLength(m.data()) != 52)
        return std::nullopt;
    MovementRequestFields f;
    f.symbol = Unpad(m.data() + 38, 10);
    f.series = Unpad(m.data() + 48, 2);
    hostmsg::ByteReader in(m.data(), m.size());
    f.bookType = in.I16(50);
    // Starts true only when the error code is zero. It is then cleared by any non-blank byte in
    // 0..7 or 12..35; bytes 8..11 and 36..37 are not looked at.
    f.blanksElsewhere = hostmsg::GetErrorCode(m.data()) == 0;
    for (size_t i = 0; i < 38; ++i)
        if ((i < 8 || (i >= 12 && i < 36)) && m[i] != ' ')
            f.blanksElsewhere = false;
    return f;
}

std::optional<uint32_t> SecuritiesService::DecodePortfolioRequest(const Bytes& m)
{
    if (!IsRequest(m, 1775, 42) || hostmsg::GetMessageLength(m.data()) != 42)
        return std::nullopt;
    hostmsg::ByteReader in(m.data(), m.size());
    // The time read here is compared in Answer: only entries updated strictly after it are sent.
    return in.U32(38);
}

Bytes SecuritiesService::SnapQuoteReply(int32_t token, int16_t marketType, const HostSnapQuote& q)
{
    // 72 bytes: token at 38, market type 42, status 44, indicator byte 46, then buy and sell
    // quantity and price and the last price from 48 to 67. Bytes 47 and 68..71 stay zero.
    Bytes m = TestHost::MakeMessage(1121, 72);
    hostmsg::ByteWriter w(m);
    w.I32(38, token).I16(42, marketType).I16(44, q.status);
    m[46] = q.indicator;
    w.U32(48, q.buyQty).I32(52, q.buyPrice).U32(56, q.sellQty).I32(60, q.sellPrice).I32(64, q.lastTradedPrice);
    return m;
}

Bytes SecuritiesService::SnapQuoteError(int16_t error, const std::string& text)
{
    // The text field is 81 bytes from offset 50, blank-padded; the error code goes in the header.
    Bytes m = TestHost::MakeMessage(1121, 50 + 81, error);
    PutText(m, 50, text, 81, ' ');
    return m;
}

Bytes SecuritiesService::ActiveSecReply(const std::vector<HostActiveSecurity>& records, uint32_t totalTrades, double totalValue,
                                        double totalQty)
{
    // 412 = 40 + 11 × 32 + 20: the count at 38, eleven 32-byte slots from 40 to 391, and the
    // totals at 392, 396 and 404.
    Bytes m = TestHost::MakeMessage(1071, 412);
    hostmsg::ByteWriter w(m);
    // Records past 11 are dropped and unused slots stay zero. Answer passes the totals of the
    // whole list, so every message of a split answer repeats them.
    const size_t n = std::min<size_t>(records.size(), 11);
    w.U16(38, uint16_t(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t r = 40 + 32 * i;
        const HostActiveSecurity& a = records[i];
        w.I32(r, a.token).F64(r + 4, a.tradedValue).U32(r + 12, a.tradedQty).U32(r + 16, a.trades);
        w.I32(r + 20, a.open).I32(r + 24, a.high).I32(r + 28, a.low);
    }
    w.U32(392, totalTrades).F64(396, totalValue).F64(404, totalQty);
    return m;
}

Bytes SecuritiesService::MovementReply(const HostMovement& mv, size_t first, size_t count)
{
    // At most 8 records of 50 bytes each; 3 records make a 224-byte message. Records come from
    // mv.records[first, first + count), which the caller must keep within size.
    count = std::min<size_t>(count, 8);
    Bytes m = TestHost::MakeMessage(1101, int(74 + 50 * count));
    hostmsg::ByteWriter w(m);
    w.U16(46, uint16_t(count)).U32(48, mv.startTime).I16(52, mv.intervalMinutes).I32(54, mv.open).I32(58, mv.lastTradedPrice);
    for (size_t i = 0; i < count; ++i) {
        const size_t r = 74 + 50 * i;
        const HostInterval& h = mv.records[first + i];
        // In each 50-byte record, bytes r, r+1 and r+38..r+49 are left zero.
        w.I16(r + 2, h.kind).I16(r + 4, h.number).F64(r + 6, h.borrowQty).F64(r + 14, h.lendQty).F64(r + 22, h.tradedQty);
        w.I32(r + 30, h.high).I32(r + 34, h.low);
    }
    return m;
}

Bytes SecuritiesService::MovementError(int16_t error, const std::string& text)
{
    Bytes m = TestHost::MakeMessage(1101, 50 + 128, error);
    PutText(m, 50, text, 128, ' ');
    return m;
}

Bytes SecuritiesService::PortfolioReply(const std::vector<HostPortfolioEntry>& entries, int16_t error)
{
    // 42 bytes plus 20 per entry: name at +0 (10 bytes), token +10, update time +14, flag +18, and
    // byte +19 zero.
    Bytes m = TestHost::MakeMessage(1776, int(42 + 20 * entries.size()), error);
    hostmsg::ByteWriter w(m);
    w.I16(38, int16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t e = 42 + 20 * i;
        PutText(m, e, entries[i].name, 10, ' ');
        w.I32(e + 10, entries[i].token).U32(e + 14, entries[i].updateTime);
        m[e + 18] = uint8_t(entries[i].flag);
    }
    return m;
}

std::vector<Bytes> SecuritiesService::Answer(const Bytes& request, int market)
{
    // Anything shorter than a header gets no reply and is not counted.
    if (request.size() < 38)
        return {};
    const int16_t code = hostmsg::GetTransactionCode(request.data());
    std::lock_guard lk(m_mutex);
    // Counted before decoding, so malformed requests and unknown codes also show in Requests.
    ++m_requests[code];
    switch (code) {
    case 1120: {
        auto f = DecodeSnapQuoteRequest(request);
        if (!f)
            return {};
        // The live source wins; if it returns nullopt the stored quote is used, and an unknown
        // token gets error 16.
        if (m_sources.snapQuote)
            if (auto live = m_sources.snapQuote(market, f->token, f->marketType))
                return {SnapQuoteReply(f->token, f->marketType, *live)};
        auto it = m_quotes.find(f->token);
        if (it == m_quotes.end())
            return {SnapQuoteError(16, "Security not found.")};
        return {SnapQuoteReply(f->token, f->marketType, it->second)};
    }
    case 1070: {
        if (!DecodeActiveSecRequest(request))
            return {};
        // Works on a copy of the stored list, which a live list replaces whenever the source
        // returns one.
        std::vector<HostActiveSecurity> active = m_active;
        if (m_sources.active)
            if (auto live = m_sources.active(market))
                active = std::move(*live);
        // Totals cover the whole list before it is split; the trade count is a 32-bit sum.
        uint32_t trades = 0;
        double value = 0, qty = 0;
        for (const HostActiveSecurity& a : active) {
            trades += a.trades;
            value += a.tradedValue;
            qty += a.tradedQty;
        }
        std::vector<Bytes> out;
        // The loop runs at least once, so an empty list still gives one message with count zero.
        // 25 records give messages of 11, 11 and 3.
        for (size_t i = 0; i < active.size() || out.empty(); i += 11) {
            std::vector<HostActiveSecurity> part(active.begin() + long(std::min(i, active.size())),
                                                 active.begin() + long(std::min(i + 11, active.size())));
            out.push_back(ActiveSecReply(part, trades, value, qty));
        }
        return out;
    }
    case 1100: {
        auto f = DecodeMovementRequest(request);
        if (!f)
            return {};
        std::optional<HostMovement> live;
        if (m_sources.movement)
            live = m_sources.movement(market, f->symbol, f->series);
        // Same symbol|series key that SetMovement stores under.
        auto it = m_movements.find(f->symbol + "|" + f->series);
        // Error 1 only when neither the live source nor the stored table has the contract.
        if (!live && it == m_movements.end())
            return {MovementError(1, "No data for the contract")};
        std::vector<Bytes> out;
        const HostMovement& mv = live ? *live : it->second;
        // The last message carries fewer than eight records, an empty one when need be.
        for (size_t i = 0;; i += 8) {
            // 10 records give 8 then 2; 16 give 8, 8 and an empty message, because the loop stops
            // only after a message of fewer than 8.
            const size_t n = std::min<size_t>(8, mv.records.size() - i);
            out.push_back(MovementReply(mv, i, n));
            if (n < 8)
                break;
        }
        return out;
    }
    case 1775: {
        auto since = DecodePortfolioRequest(request);
        if (!since)
            return {};
        std::vector<HostPortfolioEntry> newer;
        // Only entries strictly newer than the requested time are kept, in stored order, with
        // error 0.
        for (const HostPortfolioEntry& e : m_portfolios)
            if (e.updateTime > *since)
                newer.push_back(e);
        return {PortfolioReply(newer)};
    }
    // Unknown codes get no reply, though they were counted above.
    default: return {};
    }
}

void SecuritiesService::Install(TestHost& host)
{
    // Each of the four codes gets the same lambda, which passes on the request's market. It
    // captures this, so the service must outlive the host's use of it.
    for (int16_t code : {int16_t(1120), int16_t(1070), int16_t(1100), int16_t(1775)})
        host.SetHandler(code, [this](const ReceivedRequest& r) { return Answer(r.message, r.market); });
}

void SecuritiesService::SetSources(Sources sources)
{
    std::lock_guard lk(m_mutex);
    m_sources = std::move(sources);
}

void SecuritiesService::SetQuote(int32_t token, const HostSnapQuote& quote)
{
    std::lock_guard lk(m_mutex);
    // Replaces any quote already stored for the token.
    m_quotes[token] = quote;
}

void SecuritiesService::SetActiveSecurities(std::vector<HostActiveSecurity> records)
{
    std::lock_guard lk(m_mutex);
    m_active = std::move(records);
}

void SecuritiesService::SetMovement(const std::string& symbol, const std::string& series, HostMovement movement)
{
    std::lock_guard lk(m_mutex);
    // Replaces the movement stored under the same symbol and series.
    m_movements[symbol + "|" + series] = std::move(movement);
}

void SecuritiesService::SetPortfolios(std::vector<HostPortfolioEntry> entries)
{
    std::lock_guard lk(m_mutex);
    m_portfolios = std::move(entries);
}

// Zero for a code never received.
int SecuritiesService::Requests(int16_t code) const
{
    std::lock_guard lk(m_mutex);
    auto it = m_requests.find(code);
    return it == m_requests.end() ? 0 : it->second;
}

} // namespace testhost
