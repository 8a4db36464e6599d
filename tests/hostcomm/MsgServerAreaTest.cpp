// The test host's answer to a download request: header, the stored messages after the start
// sequence (each embedded whole, header in wire order), trailer.
#include "hostcomm/HostMessage.h"
#include "MessageAreaDownload.h"

#include <gtest/gtest.h>

namespace kzt_msg_server_area_test {

namespace {

using testhost::MessageAreaDownload;

// Reads bytes 20 to 27 of an embedded message, most significant first, as its sequence; at()
// throws if fewer than 28 bytes are there.
uint64_t SequenceOf(const std::vector<uint8_t>& embedded)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | embedded.at(size_t(20 + i));
    return v;
}

TEST(MsgServerArea, AnswerResumesAfterTheStartSequencePerStream)
{
    // Out of sequence order on purpose (12, 10, 11, 13); the wanted lists show that the answer
    // comes sorted by sequence and that stream 0 takes every stream.
    const std::vector<MessageAreaDownload::Stored> area = {
        MessageAreaDownload::MakeStored(6501, 70, 12, 1), MessageAreaDownload::MakeStored(2073, 60, 10, 1),
        MessageAreaDownload::MakeStored(2222, 80, 11, 2), MessageAreaDownload::MakeStored(6511, 50, 13, 1)};
    struct Case {
        const char* name;
        int stream;
        uint64_t start;
        std::vector<uint64_t> want;
    };
    // Only sequences above the start are sent: with start 11, messages 10 and 11 are left out,
    // leaving 12 and 13.
    const Case cases[] = {
        {"no-streams-from-start", 0, 9, {10, 11, 12, 13}},
        {"no-streams-resumed", 0, 11, {12, 13}},
        {"stream-1", 1, 0, {10, 12, 13}},
        {"stream-2", 2, 0, {11}},
        {"all-held", 0, 13, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageAreaDownload::Request r;
        r.stream = c.stream;
        r.start = c.start;
        const auto answer = MessageAreaDownload::Answer(r, area);
        // Header first and trailer last, so even "all-held" has two blocks.
        ASSERT_EQ(answer.size(), c.want.size() + 2);
        EXPECT_EQ(hostmsg::GetTransactionCode(answer.front().data()), 7011);
        EXPECT_EQ(hostmsg::GetTransactionCode(answer.back().data()), 7031);
        for (size_t i = 0; i < c.want.size(); ++i) {
            const auto& data = answer[i + 1];
            ASSERT_EQ(hostmsg::GetTransactionCode(data.data()), 7021);
            // The embedded message starts at byte 40 of the 7021; bytes 38 and 39 before it must
            // be zero.
            std::vector<uint8_t> inner(data.begin() + 40, data.end());
            ASSERT_GE(inner.size(), 38u);
            EXPECT_EQ(size_t(hostmsg::GetMessageLength(data.data())), data.size());
            hostmsg::SwapHeaderBytes(inner.data()); // travels in wire order
            // After the swap, the declared length is two more than the bytes actually embedded.
            EXPECT_EQ(size_t(hostmsg::GetMessageLength(inner.data())), inner.size() + 2) << "counts the wire lead";
            EXPECT_EQ(data[38], 0);
            EXPECT_EQ(data[39], 0);
            EXPECT_EQ(SequenceOf(inner), c.want[i]);
        }
    }
}

TEST(MsgServerArea, RequestIsReadAsTheTerminalSendsIt)
{
    // Stream is the digit at byte 6, and a space there reads as 0; start is bytes 38 to 45, most
    // significant first, so 1 through 8 gives 0x0102030405060708.
    testhost::ReceivedRequest rr;
    rr.market = 1;
    rr.message.assign(46, 0);
    rr.message[6] = '3';
    rr.message[7] = ' ';
    for (int i = 0; i < 8; ++i)
        rr.message[size_t(38 + i)] = uint8_t(i + 1);
    const auto r = MessageAreaDownload::ParseRequest(rr);
    EXPECT_EQ(r.market, 1);
    EXPECT_EQ(r.stream, 3);
    EXPECT_EQ(r.start, 0x0102030405060708ull);
    rr.message[6] = ' ';
    EXPECT_EQ(MessageAreaDownload::ParseRequest(rr).stream, 0);
    rr.message.resize(20);
    EXPECT_EQ(MessageAreaDownload::ParseRequest(rr).start, 0u) << "a short request is not read past its end";
}

} // namespace

} // namespace kzt_msg_server_area_test
