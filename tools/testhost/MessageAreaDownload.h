#pragma once
// The host's side of the message-area download: answers each request 7000 with 7011, then
// every stored message of the asked stream that lies after the requested start sequence, each
// as a 7021 that embeds the complete message, then 7031 for the stream.
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace testhost {

class MessageAreaDownload
{
public:
    static constexpr int16_t kRequest = 7000;
    static constexpr int16_t kHeader = 7011;
    static constexpr int16_t kData = 7021;
    static constexpr int16_t kTrailer = 7031;

    // One message of the host's message area.
    struct Stored
    {
        int stream = 1;        // 1..9
        uint64_t sequence = 0; // the message's sequence (header bytes 20..27 on the wire)
        Bytes message;         // internal form: header in processor order, body as sent
    };

    // A 7000 as the host understood it.
    struct Request
    {
        int market = 0;
        int stream = 0;        // the digit of byte 6; 0 when blank (no streams)
        uint64_t start = 0;    // the start sequence (wire order at 38)
    };

    // Installs the 7000 answer on the host. The object must outlive the host's use of it.
    explicit MessageAreaDownload(TestHost& host);
    ~MessageAreaDownload();
    MessageAreaDownload(const MessageAreaDownload&) = delete;
    MessageAreaDownload& operator=(const MessageAreaDownload&) = delete;

    void SetMessages(int market, std::vector<Stored> messages);
    // Messages the host sends once a download of the market has ended (the routing of the
    // terminal is open by then), made when they are sent.
    void SetFollowUp(std::function<std::vector<Bytes>(int market)> followUp);
    void AddMessage(int market, const Stored& message);
    std::vector<Request> Requests() const;
    size_t RequestCount() const;

    // A message of the area: `code` with a body of `totalLength` bytes (at least the header),
    // its sequence and stream written into the header as the host sends them.
    static Stored MakeStored(int16_t code, int totalLength, uint64_t sequence, int stream = 1);
    // The answer to one request (what the handler sends), from a list of stored messages.
    static std::vector<Bytes> Answer(const Request& request, const std::vector<Stored>& messages);
    // The same answer as the host sends it: each 7021 made when the connection is ready for it.
    static TestHost::ReplySource AnswerStream(const Request& request, std::vector<Stored> messages);
    static Request ParseRequest(const ReceivedRequest& received);

private:
    TestHost::ReplySource OnRequest(const ReceivedRequest& received);

    TestHost& m_host;
    mutable std::mutex m_mutex;
    std::vector<Stored> m_messages[2];
    std::vector<Request> m_requests;
    std::function<std::vector<Bytes>(int market)> m_followUp;
};

} // namespace testhost
