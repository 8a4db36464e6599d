// Message lines: stored, counted, filtered and read back by sequence number.
#include "LdbFixture.h"

namespace kzt_message_test {

namespace
{
MESSAGE_LINE_RECORD Msg(uint32_t time, uint32_t seq, int lines, const char* category = "ORD", int16_t stream = 1)
{
    MESSAGE_LINE_RECORD m{};
    m.log_time = time;
    m.seq_low = seq;
    m.seq_high = seq == 0xFFFFFFFFu ? 0xFFFFFFFFu : 0;
    m.stream = stream;
    m.txn_code = 2073;
    m.line_count = static_cast<int16_t>(lines);
    SET_TEXT(m.category, category);
    for (int i = 0; i < lines; ++i)
        std::snprintf(m.lines[i], sizeof m.lines[i], "msg %u line %d", seq, i);
    return m;
}

void BigEndian(uint64_t v, unsigned char* out)
{
    for (int i = 7; i >= 0; --i, v >>= 8)
        out[i] = static_cast<unsigned char>(v & 0xFF);
}
} // namespace

TEST_F(LdbTest, MessagesAreStoredTwiceWhenAddedTwiceAndFoundByBinarySequence)
{
    MESSAGE_LINE_RECORD m = Msg(100, 7, 1);
    ASSERT_EQ(db.AddMessageToLDB(&m, 0), 0);
    ASSERT_EQ(db.AddMessageToLDB(&m, 0), 0);
    std::vector<std::string> lines;
    EXPECT_EQ(db.GetAllFilteredMsgLines(lines, 0), 2);

    unsigned char seq[8];
    BigEndian(7, seq);
    EXPECT_EQ(db.IsMsgRecordPresent(seq, 0, 1), 0);
    // A number whose bytes look like other digits is still compared as the number.
    BigEndian(0x3700000000ull, seq);
    EXPECT_EQ(db.IsMsgRecordPresent(seq, 0, 1), 1);
    BigEndian(~0ull, seq);
    EXPECT_EQ(db.IsMsgRecordPresent(seq, 0, 1), 1);
}

TEST_F(LdbTest, LastSequenceNumbersSkipUnnumberedMessages)
{
    ldb_seq_no out{1, 2};
    EXPECT_EQ(db.GetLastSeqNo(&out, 0), -2);
    MESSAGE_LINE_RECORD none = Msg(50, 0xFFFFFFFFu, 1);
    ASSERT_EQ(db.AddMessageToLDB(&none, 0), 0);
    EXPECT_EQ(db.GetLastSeqNo(&out, 0), -2);
    EXPECT_EQ(db.GetLastSeqNoForDwnloadReq(&out, 0), -2);
    EXPECT_EQ(out.low, 0xFFFFFFFFu); // "none", not what the caller's buffer held

    MESSAGE_LINE_RECORD a = Msg(60, 5, 1, "ORD", 1), b = Msg(61, 9, 1, "ORD", 2), c = Msg(62, 11, 1, "ORD", -1);
    for (auto* m : {&a, &b, &c})
        ASSERT_EQ(db.AddMessageToLDB(m, 0), 0);
    EXPECT_EQ(db.GetLastSeqNo(&out, 0), 0);
    EXPECT_EQ(out.low, 11u);
    EXPECT_EQ(db.GetLastSeqNoForDwnloadReq(&out, 0), 0);
    EXPECT_EQ(out.low, 9u); // stream -1 does not count
    EXPECT_EQ(db.GetLastSeqNo(&out, int16_t(1), int16_t(0)), 0);
    EXPECT_EQ(out.low, 5u);
    EXPECT_EQ(db.GetLastSeqNo(&out, int16_t(3), int16_t(0)), -2);

    EXPECT_EQ(db.GetLastIntSeqNo(&out, 0), -2);
    ASSERT_EQ(db.SetIntSeq(44, 0, 0), 0);
    ASSERT_EQ(db.SetIntSeq(45, 0, 0), 0);
    EXPECT_EQ(db.GetLastIntSeqNo(&out, 0), 0);
    EXPECT_EQ(out.low, 45u);
}

TEST_F(LdbTest, PagesOfLinesAreReadBackBySequence)
{
    multiStream = true;
    for (uint32_t s = 1; s <= 3; ++s)
    {
        MESSAGE_LINE_RECORD m = Msg(100 + s, s, 2);
        ASSERT_EQ(db.AddMessageToLDB(&m, 1), 0);
    }
    std::vector<MessageData> page;
    int top = 0;
    EXPECT_EQ(db.ReadLDBMessages(0, 3, page, &top, 0, 0, 3, 1), 4); // whole elements: two of two lines
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[1].mark, 0);
    EXPECT_EQ(page[0].lines[1], "msg 1 line 1");

    page.clear();
    EXPECT_EQ(db.ReadLDBMessages(0, 10, page, &top, 2, 0, 2, 1), 4); // from message 2 onwards
    EXPECT_EQ(page.front().seqLow, 2u);

    page.clear();
    top = 0;
    EXPECT_EQ(db.ReadLDBMessages(0, 10, page, &top, 1, 0, 1, 1), 2); // page before, from the first
    EXPECT_EQ(top, 1);

    // Mode 1 looks above the page only when it holds exactly N lines.
    struct PageCase { uint32_t from; int wanted; int lines; int top; };
    const PageCase cases[] = {
        {3, 4, 4, 0}, // messages 3 and 2 fill the page; message 1 is still above
        {2, 4, 4, 1}, // messages 2 and 1 fill it and nothing is above
        {2, 3, 4, 0}, // the page ends inside message 1: the top is not claimed
        {2, 5, 4, 1}, // fewer lines than asked for: the top
    };
    for (const PageCase& c : cases)
    {
        page.clear();
        top = 0;
        EXPECT_EQ(db.ReadLDBMessages(0, c.wanted, page, &top, c.from, 0, 1, 1), c.lines) << c.from << " " << c.wanted;
        EXPECT_EQ(top, c.top) << c.from << " " << c.wanted;
    }

    EXPECT_EQ(db.AnyNewMessage(2u, 0u, int16_t(1)), 1);
    EXPECT_EQ(db.AnyNewMessage(3u, 0u, int16_t(1)), 0);
    uint32_t t = 0;
    EXPECT_EQ(db.GetLastLDBMessageTime(&t, 1), 0);
    EXPECT_EQ(t, 103u);
}

TEST_F(LdbTest, FiltersChooseWhichLinesAreShown)
{
    auto env = GetLdbEnvironment();
    env.offlineFilterAccepts = [](const MESSAGE_LINE_RECORD& m) { return std::strcmp(m.category, "TRD") == 0; };
    env.onlineFilterShows = [](const MESSAGE_LINE_RECORD& m, int) { return std::strcmp(m.category, "SYS") == 0; };
    SetLdbEnvironment(env);
    MESSAGE_LINE_RECORD a = Msg(1, 1, 1, "TRD"), b = Msg(2, 2, 2, "SYS"), c = Msg(3, 3, 1, "TRD");
    for (auto* m : {&a, &b, &c})
        ASSERT_EQ(db.AddMessageToLDB(m, 0), 0);
    std::vector<std::string> lines;
    EXPECT_EQ(db.GetAllFilteredMsgLines(lines, 0), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"msg 1 line 0", "msg 3 line 0"}));

    std::vector<std::string> first, second;
    db.GetLatestLDBMessages(first, second, 5, 0);
    EXPECT_EQ(second, (std::vector<std::string>{"msg 2 line 1", "msg 2 line 0"}));
    EXPECT_EQ(first, (std::vector<std::string>{"msg 3 line 0", "msg 1 line 0"}));

    std::map<std::string, int> codes;
    std::vector<std::string> added;
    db.ReadNewLDBMessageCodes(codes, 2073, 0, added);
    EXPECT_EQ(added, (std::vector<std::string>{"TRD", "SYS"}));
    EXPECT_EQ(db.ReadNewLDBMessageCodes(codes, 1, 0, added), -1);
}

// The message windows' refill after a download: the newest lines of each window, newest first,
// walking back as far as the window with the fewest shown lines needs, through equal log times
// in the order they were stored.
TEST_F(LdbTest, LatestLinesWalkBackUntilBothWindowsAreFull)
{
    auto env = GetLdbEnvironment();
    env.onlineFilterShows = [](const MESSAGE_LINE_RECORD& m, int) { return std::strcmp(m.category, "SYS") == 0; };
    SetLdbEnvironment(env);
    // Empty store: the walk finds nothing.
    std::vector<std::string> first, second;
    EXPECT_EQ(db.GetLatestLDBMessages(first, second, 3, 0), 1);
    EXPECT_TRUE(first.empty() && second.empty());

    // One shown message at the very start, then 40 others, four to a second.
    MESSAGE_LINE_RECORD sys = Msg(99, 1, 2, "SYS");
    ASSERT_EQ(db.AddMessageToLDB(&sys, 0), 0);
    for (uint32_t i = 0; i < 40; ++i)
    {
        MESSAGE_LINE_RECORD m = Msg(100 + i / 4, 2 + i, 2, "TRD");
        ASSERT_EQ(db.AddMessageToLDB(&m, 0), 0);
    }
    struct Case
    {
        int wanted;
        int16_t result; // 1: the walk reached the first message
        std::vector<std::string> first, second;
    };
    const Case cases[] = {
        {3, 1, {"msg 41 line 1", "msg 41 line 0", "msg 40 line 1"}, {"msg 1 line 1", "msg 1 line 0"}},
        {1, 0, {"msg 41 line 1"}, {"msg 99 line 0"}},
        {0, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        first.clear();
        second.clear();
        if (c.wanted == 1)
        {
            // A shown message at the end: the walk stops once both windows have their line.
            MESSAGE_LINE_RECORD late = Msg(200, 99, 1, "SYS");
            ASSERT_EQ(db.AddMessageToLDB(&late, 0), 0);
        }
        EXPECT_EQ(db.GetLatestLDBMessages(first, second, c.wanted, 0), c.result) << c.wanted;
        EXPECT_EQ(first, c.first) << c.wanted;
        EXPECT_EQ(second, c.second) << c.wanted;
    }
}

} // namespace kzt_message_test
