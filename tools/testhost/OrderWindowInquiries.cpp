/*
 * Serves the order window's inquiries from state a test fills in: a book of stored order messages
 * keyed by order number, a table of auctions and two quick-cancel counts, all behind one mutex.
 * InstallFor makes a shared instance per host, registers it so tests can find it with For, and
 * installs the five handlers. Install does the same for an instance the caller keeps alive. Each
 * handler turns a request into one reply, built either from the stored state or as an error reply
 * with the host's code and its text at 50.
 */
#include "OrderWindowInquiries.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

constexpr std::size_t kOrderMessageSize = 212;
constexpr int kQuickCancelReplySize = 58;
constexpr int kAuctionReplySize = 64;
constexpr int kErrorReplySize = 178; // header, then the text at 50 (128 characters)

// Blanks the whole field first, then copies at most width characters: a 12-character symbol in a
// 10-wide field keeps only its first 10.
void PutText(Bytes& m, std::size_t at, std::size_t width, const std::string& text)
{
    std::memset(m.data() + at, ' ', width);
    std::memcpy(m.data() + at, text.data(), std::min(width, text.size()));
}

std::mutex g_registryLock;
// Holds one shared instance per host address; installing for the same host again replaces the
// entry.
std::map<const TestHost*, std::shared_ptr<OrderWindowInquiries>>& Registry()
{
    static std::map<const TestHost*, std::shared_ptr<OrderWindowInquiries>> registry;
    return registry;
}

} // namespace

void OrderWindowInquiries::InstallFor(TestHost& host)
{
    auto inquiries = std::make_shared<OrderWindowInquiries>();
    {
        std::lock_guard lock(g_registryLock);
        Registry()[&host] = inquiries;
    }
    // The handlers keep the answers alive as long as the host can call them.
    host.SetHandler(1710, [inquiries](const ReceivedRequest& r) { return inquiries->OnOrderDetails(r); });
    host.SetHandler(1720, [inquiries](const ReceivedRequest& r) { return inquiries->OnOrderDetails(r); });
    host.SetHandler(1730, [inquiries](const ReceivedRequest& r) { return inquiries->OnQuickCancelCount(r); });
    host.SetHandler(2060, [inquiries](const ReceivedRequest& r) { return inquiries->OnQuickCancel(r); });
    host.SetHandler(1740, [inquiries](const ReceivedRequest& r) { return inquiries->OnAuction(r); });
}

// The pointer stays valid while the registry or the host's handlers hold the instance; a host
// never given InstallFor yields null.
OrderWindowInquiries* OrderWindowInquiries::For(const TestHost& host)
{
    std::lock_guard lock(g_registryLock);
    const auto it = Registry().find(&host);
    return it == Registry().end() ? nullptr : it->second.get();
}

// These handlers capture a plain this pointer, so the instance must outlive the host's use of
// them.
void OrderWindowInquiries::Install(TestHost& host)
{
    host.SetHandler(1710, [this](const ReceivedRequest& r) { return OnOrderDetails(r); });
    host.SetHandler(1720, [this](const ReceivedRequest& r) { return OnOrderDetails(r); });
    host.SetHandler(1730, [this](const ReceivedRequest& r) { return OnQuickCancelCount(r); });
    host.SetHandler(2060, [this](const ReceivedRequest& r) { return OnQuickCancel(r); });
    host.SetHandler(1740, [this](const ReceivedRequest& r) { return OnAuction(r); });
}

void OrderWindowInquiries::AddOrder(double orderNumber, Bytes orderMessage)
{
    // A short message is zero-padded to 212 bytes and a longer one is kept whole; the number is
    // then written at 72, so the stored order carries the key it is filed under.
    orderMessage.resize(std::max(orderMessage.size(), kOrderMessageSize), 0);
    hostmsg::ByteWriter(orderMessage).F64(72, orderNumber);
    std::lock_guard lock(m_lock);
    // A second order with the same number replaces the first.
    m_book[orderNumber] = std::move(orderMessage);
}

void OrderWindowInquiries::RemoveOrder(double orderNumber)
{
    std::lock_guard lock(m_lock);
    m_book.erase(orderNumber);
}

void OrderWindowInquiries::AddAuction(uint16_t number, const Auction& auction)
{
    std::lock_guard lock(m_lock);
    m_auctions[number] = auction;
}

void OrderWindowInquiries::SetQuickCancelCounts(int16_t borrow, int16_t lend)
{
    std::lock_guard lock(m_lock);
    m_borrowCount = borrow;
    m_lendCount = lend;
}

Bytes OrderWindowInquiries::ErrorReply(int16_t code, int16_t error, const char* text)
{
    // Text longer than 128 characters is cut, and no terminator is written after it.
    Bytes m = TestHost::MakeMessage(code, kErrorReplySize, error);
    std::memcpy(m.data() + 50, text, std::min<std::size_t>(std::strlen(text), 128));
    return m;
}

std::vector<Bytes> OrderWindowInquiries::OnOrderDetails(const ReceivedRequest& r)
{
    // Any code other than 1710 is answered as 1721.
    const int16_t answer = r.code == 1710 ? 1711 : 1721;
    // The order number lies at 48 of the 56-byte inquiry; a shorter one is not an inquiry.
    if (r.message.size() < 56)
        return {ErrorReply(answer, 16000, "Invalid message length.")};
    const double number = hostmsg::ByteReader(r.message.data(), r.message.size()).F64(48);
    std::lock_guard lock(m_lock);
    const auto it = m_book.find(number);
    if (it == m_book.end())
        return {ErrorReply(answer, 16273, kNoSuchOrder)};
    // The stored message is copied so the book keeps its own bytes; only the code at 8 and the
    // error at 10 are replaced.
    Bytes reply = it->second;
    std::memcpy(reply.data() + 8, &answer, sizeof answer); // header words are in processor order
    const int16_t none = 0;
    std::memcpy(reply.data() + 10, &none, sizeof none);
    return {reply};
}

std::vector<Bytes> OrderWindowInquiries::OnQuickCancelCount(const ReceivedRequest&)
{
    Bytes m = TestHost::MakeMessage(1731, kQuickCancelReplySize);
    std::lock_guard lock(m_lock);
    hostmsg::ByteWriter w(m);
    // The counts are reinterpreted as unsigned, so a count of -1 goes out as 65535.
    w.U16(54, static_cast<uint16_t>(m_borrowCount));
    w.U16(56, static_cast<uint16_t>(m_lendCount));
    return {m};
}

std::vector<Bytes> OrderWindowInquiries::OnQuickCancel(const ReceivedRequest& r)
{
    if (r.message.size() < 40)
        return {ErrorReply(2061, 16000, "Invalid message length.")};
    // The reply is the request itself with its code and error words overwritten, so every body
    // field comes back as it was sent.
    Bytes reply = r.message;
    const int16_t answer = 2061, none = 0;
    std::memcpy(reply.data() + 8, &answer, sizeof answer); // header words are in processor order
    std::memcpy(reply.data() + 10, &none, sizeof none);
    return {reply};
}

std::vector<Bytes> OrderWindowInquiries::OnAuction(const ReceivedRequest& r)
{
    if (r.message.size() < 42)
        return {ErrorReply(1741, 16000, "Invalid message length.")};
    // The auction number is read at 38; an unknown number is answered with error 16400 and the
    // no-such-auction text.
    const uint16_t number = hostmsg::ByteReader(r.message.data(), r.message.size()).U16(38);
    std::lock_guard lock(m_lock);
    const auto it = m_auctions.find(number);
    if (it == m_auctions.end())
        return {ErrorReply(1741, 16400, kNoSuchAuction)};
    const Auction& a = it->second;
    // The reply is 64 bytes: number at 38, initiator side at 40, symbol (10) at 42, series (2) at
    // 52, settlement period at 54, the two minute counts at 56 and 58, and the price at 60.
    Bytes m = TestHost::MakeMessage(1741, kAuctionReplySize);
    hostmsg::ByteWriter w(m);
    w.U16(38, number);
    w.U16(40, a.initiatorSide);
    PutText(m, 42, 10, a.symbol);
    PutText(m, 52, 2, a.series);
    w.U16(54, a.settlementPeriod);
    w.U16(56, a.competitorMinutes);
    w.U16(58, a.solicitorMinutes);
    w.I32(60, a.price);
    return {m};
}

} // namespace testhost
