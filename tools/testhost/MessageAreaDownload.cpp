/*
 * Serves the download of a stored message area through a TestHost stream handler. The constructor
 * registers OnRequest for the request code. Each request is parsed, logged, and answered with a
 * ReplySource that AnswerStream builds over a copy of the market's stored messages, optionally
 * followed by the follow-up callback's messages. The message lists, the request log and the
 * follow-up are shared with the setters under one mutex. OnRequest copies them out before
 * replying, so later changes do not reach a download in progress.
 */
#include "MessageAreaDownload.h"

#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

constexpr int kStreamDigit = 35; // the stream digit of an interactive reply
constexpr size_t kEmbedOffset = 40;

// Builds a header-only message of the given code with the stream digit at byte 35; it is used for
// the opening and closing messages.
Bytes Control(int16_t code, int stream)
{
    Bytes m = TestHost::MakeMessage(code, hostmsg::kHeaderSize);
    m[kStreamDigit] = uint8_t(stream);
    return m;
}

} // namespace

MessageAreaDownload::MessageAreaDownload(TestHost& host) : m_host(host)
{
    m_host.SetStreamHandler(kRequest, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

MessageAreaDownload::~MessageAreaDownload()
{
    m_host.SetHandler(kRequest, nullptr);
}

void MessageAreaDownload::SetMessages(int market, std::vector<Stored> messages)
{
    std::lock_guard lock(m_mutex);
    // Only markets 0 and 1 have a message list, and any other value is ignored.
    if (market == 0 || market == 1)
        m_messages[market] = std::move(messages);
}

void MessageAreaDownload::AddMessage(int market, const Stored& message)
{
    std::lock_guard lock(m_mutex);
    if (market == 0 || market == 1)
        m_messages[market].push_back(message);
}

std::vector<MessageAreaDownload::Request> MessageAreaDownload::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t MessageAreaDownload::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

MessageAreaDownload::Stored MessageAreaDownload::MakeStored(int16_t code, int totalLength, uint64_t sequence,
                                                            int stream)
{
    Stored s;
    s.stream = stream;
    s.sequence = sequence;
    s.message = TestHost::MakeMessage(code, totalLength);
    hostmsg::ByteWriter(s.message).U64(hostmsg::kOffSequence, sequence);
    s.message[kStreamDigit] = uint8_t(stream);
    return s;
}

MessageAreaDownload::Request MessageAreaDownload::ParseRequest(const ReceivedRequest& received)
{
    Request r;
    r.market = received.market;
    const Bytes& m = received.message;
    if (m.size() >= size_t(hostmsg::kOffAlpha + 1)) {
        const uint8_t c = m[hostmsg::kOffAlpha];
        // A non-digit at the alpha byte, a blank included, gives stream 0, which selects every
        // stream.
        r.stream = c >= '0' && c <= '9' ? c - '0' : 0;
    }
    // A request too short to name a start asks for everything.
    r.start = hostmsg::ByteReader(m).U64(hostmsg::kOffBody);
    return r;
}

std::vector<Bytes> MessageAreaDownload::Answer(const Request& request, const std::vector<Stored>& messages)
{
    std::vector<Bytes> out;
    const TestHost::ReplySource source = AnswerStream(request, messages);
    for (Bytes m; source(m);)
        out.push_back(std::move(m));
    // Drains the same stream at once, so the list matches what the handler sends message by
    // message.
    return out;
}

TestHost::ReplySource MessageAreaDownload::AnswerStream(const Request& request, std::vector<Stored> messages)
{
    struct Answer
    {
        int stream = 1;
        std::vector<Stored> messages;
        std::vector<const Stored*> picked;
        size_t next = 0; // 0 the 7011, then the picked messages and the 7031
    };
    // The answer lives in a shared object owned by the returned closure. So `picked` can point
    // into its own `messages`, which is not changed after filtering and lives as long as the
    // closure.
    auto a = std::make_shared<Answer>();
    a->stream = request.stream == 0 ? 1 : request.stream;
    a->messages = std::move(messages);
    // A message is picked when its stream matches (or every stream was asked), its sequence is
    // strictly above the start, and it is at least a header long. A start of 5 thus skips sequence
    // 5 itself.
    for (const Stored& s : a->messages)
        if ((request.stream == 0 || s.stream == request.stream) && s.sequence > request.start &&
            s.message.size() >= size_t(hostmsg::kHeaderSize))
            a->picked.push_back(&s);
    // stable_sort keeps messages with equal sequences in their stored order.
    std::stable_sort(a->picked.begin(), a->picked.end(),
                     [](const Stored* x, const Stored* y) { return x->sequence < y->sequence; });
    return [a](Bytes& out) {
        // With two picked messages the calls yield 7011, 7021, 7021 and 7031, and every later call
        // returns false without touching out.
        const size_t n = a->next++;
        if (n == 0) {
            out = Control(kHeader, a->stream);
        } else if (n <= a->picked.size()) {
            // The embedded message travels as on the wire: two zero bytes (38, 39), then its
            // header in wire order, whose length field counts those two bytes.
            const Bytes& inner = a->picked[n - 1]->message;
            // The message is 40 bytes of outer header and lead plus the stored message, so a
            // 60-byte stored message gives a 100-byte 7021.
            out = TestHost::MakeMessage(kData, int(kEmbedOffset + inner.size()));
            uint8_t* embedded = out.data() + kEmbedOffset;
            std::memcpy(embedded, inner.data(), inner.size());
            // The length is written before SwapHeaderBytes runs over the embedded header.
            hostmsg::SetMessageLength(embedded, int16_t(inner.size() + hostmsg::kWireLead));
            hostmsg::SwapHeaderBytes(embedded);
            out[kStreamDigit] = uint8_t(a->stream);
        } else if (n == a->picked.size() + 1) {
            out = Control(kTrailer, a->stream);
        } else {
            return false;
        }
        return true;
    };
}

void MessageAreaDownload::SetFollowUp(std::function<std::vector<Bytes>(int market)> followUp)
{
    std::lock_guard lock(m_mutex);
    m_followUp = std::move(followUp);
}

TestHost::ReplySource MessageAreaDownload::OnRequest(const ReceivedRequest& received)
{
    const Request request = ParseRequest(received);
    std::vector<Stored> messages;
    std::function<std::vector<Bytes>(int)> followUp;
    {
        std::lock_guard lock(m_mutex);
        // Every request is logged, even for a market without a list; such a market gets only 7011
        // and 7031.
        m_requests.push_back(request);
        if (request.market == 0 || request.market == 1)
            messages = m_messages[request.market];
        followUp = m_followUp;
    }
    TestHost::ReplySource download = AnswerStream(request, std::move(messages));
    if (!followUp)
        return download;
    // The follow-up is called once, on the first pull after the download's last message, so it
    // sees the state at the end of the download. Its messages are then handed out one per call.
    auto after = std::make_shared<std::vector<Bytes>>();
    return [download, followUp, after, market = request.market, done = false, next = size_t(0)](Bytes& out) mutable {
        if (!done) {
            if (download(out))
                return true;
            done = true;
            *after = followUp(market);
        }
        if (next >= after->size())
            return false;
        out = std::move((*after)[next++]);
        return true;
    };
}

} // namespace testhost
