// The shared part of the host message classes: code table, dispatch, word wrap, line prefix,
// message windows, status lines and the end of a download, through the capital-market class.
#include "CMMessageFixture.h"
#include "core/WindowTypes.h"

#include <algorithm>

namespace kzt_message_base_test {

using namespace cmtest;

namespace {

// Runs the shared host-message code through the fixture's capital-market object `cm`: code-table
// lookup, the guards in dispatch, broadcast and NCC prefixes, text appending, trimming and
// wrapping into a record's lines, routing of lines to the two message windows, storage of status
// lines, and the end of a message download. The fixture's `windows`, `db`, `ringLoads`, `redraws`
// and `interactive` record what the code under test posts or stores. `Pump` runs posted work
// before the end-of-download checks read them. Each test starts from the fixture's fresh state, so
// settings such as `shownGroup` or a logged-on second market last only for that test.
class MessageBase : public CMMessageTest {};

// Turns a `CMessage` member pointer into a `MessageHandler` so that table entries can be compared
// with `FindHandler`'s result; members of `CCMMessage` need a `static_cast` instead, as they
// belong to the derived class.
MessageHandler H(void (CMessage::*f)(unsigned char*, size_t, MESSAGE_RECORD*, u16*)) { return f; }

} // namespace

// The table has 76 entries; indices 66 to 75 are the last ten, from code 6583 to 5720, while index
// 65 (code 18120) is the last of those before them.
TEST_F(MessageBase, CodeTableHoldsBaseEntriesThenTheCapitalMarketsTen)
{
    EXPECT_EQ(cm->GetHandlerCount(), 76);
    EXPECT_EQ(cm->GetHandlerEntry(0).code, 6531);
    EXPECT_EQ(cm->GetHandlerEntry(65).code, 18120);
    EXPECT_EQ(cm->GetHandlerEntry(66).code, 6583);
    EXPECT_EQ(cm->GetHandlerEntry(75).code, 5720);

    struct Case {
        i16 code;
        MessageHandler handler;
    };
    // Several codes share one handler (6511 and 6584 both go to `OnMarketStateMessage`); a
    // `nullptr` entry means the code must not be found at all.
    const Case cases[] = {
        {6511, H(&CMessage::OnMarketStateMessage)}, {6584, H(&CMessage::OnMarketStateMessage)},
        {6501, H(&CMessage::OnSystemMessage)},      {6581, H(&CMessage::OnAuctionStatus)},
        {9011, H(&CMessage::OnNccMessage)},         {18724, H(&CMessage::OnCode7322)},
        {18120, H(&CMessage::OnCode6013)},          {2311, H(&CMessage::OnSignOnOffMessage)},
        {2172, H(&CMessage::OnCode2008)},           {2078, H(&CMessage::OnOrderResponse)},
        {5566, H(&CMessage::OnTradeResponse)},      {2288, H(&CMessage::OnTradeModification)},
        {5720, H(&CMessage::OnUserLimitsSet)},      {5722, static_cast<MessageHandler>(&CCMMessage::OnOrderLimitsSet)},
        {2104, static_cast<MessageHandler>(&CCMMessage::OnCode2101)},
        {5570, static_cast<MessageHandler>(&CCMMessage::OnTradeModNotice)},
        {1234, nullptr}, {5294, nullptr}, {5428, nullptr}, {5483, nullptr}, {7011, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(cm->FindHandler(c.code) == c.handler) << c.code;
}

TEST_F(MessageBase, UnknownCodeLeavesRecordEmptyAndDropsIt)
{
    Msg m(1234, 60);
    MESSAGE_RECORD r;
    // `r` is left uninitialised here, so the byte-for-byte comparison with an all-zero record
    // shows that `Handle` clears the record even when no handler matches, and a return of 0 means
    // the message is dropped.
    EXPECT_EQ(Handle(m, &r), 0);
    MESSAGE_RECORD empty;
    std::memset(&empty, 0, sizeof empty);
    EXPECT_EQ(std::memcmp(&r, &empty, sizeof r), 0);
}

TEST_F(MessageBase, HandledFlagAlreadySetSkipsEveryHandler)
{
    Msg m(2008, 60);
    MESSAGE_RECORD r;
    std::memset(&r, 0, sizeof r);
    u16 d = 0;
    // A handled flag of 1 on entry must stop dispatch before any handler runs: the display word
    // stays 0 and the first line stays empty.
    int handled = 1;
    cm->DispatchByCode(&handled, m.data(), m.size(), 2008, &r, &d);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(r.lines[0][0], '\0');
}

TEST_F(MessageBase, MessageShorterThanAHeaderIsDropped)
{
    Msg m(2008, 60);
    MESSAGE_RECORD r;
    // The third argument overrides the length, and 37 is one byte less than the header size this
    // test treats as the minimum.
    EXPECT_EQ(Handle(m, &r, 37), 0);
    EXPECT_EQ(r.lines[0][0], '\0');
}

TEST_F(MessageBase, PrefixVariants)
{
    Msg m(6501, 60);
    // Byte 28 is shown as a character in the plain broadcast prefix. With the flag set, byte 35 is
    // read as signed instead: -123 % 10 is -3 in C++, because division truncates toward zero. The
    // NCC prefix takes byte 19 unsigned, so 254 % 10 gives 4.
    m.Byte(28, '7').Byte(19, 0xFE).Byte(35, 0x85); // 0x85 is -123 as a signed byte
    char line[CMessage::kLineWidth + 1] = {};
    CMessage::AppendBroadcastPrefix(line, m.data(), false);
    EXPECT_STREQ(line, "10:20:30  M/C :7  ");
    // The append functions add to what is already in the buffer, so it must be emptied before each
    // variant.
    line[0] = '\0';
    CMessage::AppendBroadcastPrefix(line, m.data(), true);
    EXPECT_STREQ(line, "10:20:30  M/C :-3  ");
    line[0] = '\0';
    CMessage::AppendNccPrefix(line, m.data());
    EXPECT_STREQ(line, "10:20:30  M/C :4  "); // 254 % 10
}

TEST_F(MessageBase, AppendedTextNeverPassesALineWidth)
{
    char line[CMessage::kLineWidth + 1] = {};
    const std::string longText(400, 'Q');
    CMessage::AppendText(line, "AB");
    CMessage::AppendText(line, longText.c_str());
    CMessage::AppendTab(line);
    // 2 + 400 characters and a tab would overrun; the line stops at exactly `kLineWidth`
    // characters, so both appends truncate. The buffer's extra byte holds the terminator.
    EXPECT_EQ(std::strlen(line), static_cast<size_t>(CMessage::kLineWidth));
}

TEST_F(MessageBase, TrimmedLengthCountsUpToTheLastPrintableCharacter)
{
    struct Case {
        std::string text;
        int length;
        int expected;
    };
    // Embedded NULs count as content when a printable character follows them (5, not 2). Tab and
    // newline are not printable ("A\t\n" gives 1). The length argument caps the scan ("XYZ" with 2
    // gives 2).
    const Case cases[] = {
        {"ABC   ", 6, 3}, {"      ", 6, 0}, {std::string("AB\0\0C ", 6), 6, 5}, {"A\t\n", 3, 1}, {"XYZ", 2, 2}, {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMessage::TrimmedLength(c.text.data(), c.length), c.expected) << c.text;
}

namespace {

struct WrapCase {
    const char* name;
    std::string text;
    int used;
    int mode;
    // `used` serves both as the starting line index and as the count argument passed to
    // `WrapMessageText`, so each case expects `line_count` to end at `used` plus the number of
    // pieces.
    std::vector<std::string> lines; // expected lines from line index `used` on
};

std::string Rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

} // namespace

TEST_F(MessageBase, WrapBreaksAtBlanksAndFullStopsAndKeepsAtMostFourLines)
{
    const std::string words = "Trading in the security has been suspended by the exchange for the day. Orders will "
                              "be cancelled.";
    // Each piece holds at most 70 characters and ends with a tab, and continuation pieces start
    // with two tabs. 239 = 3 × 70 + 29 fills four lines. With 300 characters, the 20 beyond 4 × 70
    // are lost. With three lines already used, only one piece fits.
    const WrapCase cases[] = {
        {"short text", "  Market opens at 09:15   ", 0, 0, {"Market opens at 09:15\t"}},
        {"mode 1 starts every piece with a tab", "STATUS OK", 0, 1, {"\tSTATUS OK\t"}},
        {"words break after the last blank before character 70",
         words,
         0,
         0,
         {"Trading in the security has been suspended by the exchange for the \t",
          "\t\tday. Orders will be cancelled.\t"}},
        {"239 unbroken characters", Rep('X', 239), 0, 0,
         {Rep('X', 70) + "\t", "\t\t" + Rep('X', 70) + "\t", "\t\t" + Rep('X', 70) + "\t", "\t\t" + Rep('X', 29) + "\t"}},
        {"300 characters fill four lines and the rest is dropped", Rep('Y', 300), 0, 0,
         {Rep('Y', 70) + "\t", "\t\t" + Rep('Y', 70) + "\t", "\t\t" + Rep('Y', 70) + "\t", "\t\t" + Rep('Y', 70) + "\t"}},
        {"short word then a long run", "AB " + Rep('Z', 100), 0, 0,
         {"AB \t", "\t\t" + Rep('Z', 70) + "\t", "\t\t" + Rep('Z', 30) + "\t"}},
        {"lines already used limit the pieces", Rep('W', 200), 3, 0, {Rep('W', 70) + "\t"}},
    };
    for (const WrapCase& c : cases) {
        MESSAGE_RECORD r;
        // Zeroing the whole record is what lets the `spare2` check below notice a write past the
        // fourth line.
        std::memset(&r, 0, sizeof r);
        const int next = cm->WrapMessageText(c.text.data(), &r, c.used, static_cast<int>(c.text.size()), c.used, c.mode);
        EXPECT_EQ(next, c.used + static_cast<int>(c.lines.size())) << c.name;
        EXPECT_EQ(r.line_count, c.used + static_cast<int>(c.lines.size())) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(Line(r, c.used + static_cast<int>(i)), c.lines[i]) << c.name << " line " << i;
        // Nothing is written past the fourth line.
        for (char ch : r.spare2)
            EXPECT_EQ(ch, 0) << c.name;
    }
}

TEST_F(MessageBase, WrapStartingOnALaterLineStaysInsideTheRecord)
{
    MESSAGE_RECORD r;
    std::memset(&r, 0, sizeof r);
    const std::string text = Rep('V', 239);
    const int next = cm->WrapMessageText(text.data(), &r, 2, 239, 0, 0);
    EXPECT_EQ(next, 4);
    EXPECT_EQ(r.line_count, 2);
    EXPECT_EQ(Line(r, 3), "\t\t" + Rep('V', 70) + "\t");
    for (char ch : r.spare2)
        EXPECT_EQ(ch, 0);
}

TEST_F(MessageBase, WrapOfAnEmptyTextChangesNothing)
{
    MESSAGE_RECORD r;
    std::memset(&r, 0, sizeof r);
    r.line_count = 1;
    // For a text of blanks only, the return is 0 rather than the starting line, and neither
    // `line_count` nor the lines change.
    EXPECT_EQ(cm->WrapMessageText("     ", &r, 0, 5, 0, 0), 0);
    EXPECT_EQ(r.line_count, 1);
    EXPECT_EQ(r.lines[0][0], '\0');
}

TEST_F(MessageBase, SystemLinesGoToTheFirstWindowWhateverTheFilterSays)
{
    struct Case {
        const char* group;
        std::string shown;
        int window;
    };
    // A line reaches window 1 only when its category equals the shown group and is not "SYS". A
    // "SYS" line, a mismatched group or an empty category all go to window 0.
    const Case cases[] = {{"SYS", "SYS", 0}, {"ORD", "ORD", 1}, {"ORD", "OTH", 0}, {"", "ORD", 0}};
    for (const Case& c : cases) {
        shownGroup = c.shown;
        windows[0]->received.clear();
        windows[1]->received.clear();
        MESSAGE_SERVER_BLOCK block{};
        std::strcpy(block.record.category, c.group);
        block.record.line_count = 2;
        std::strcpy(block.record.lines[0], "first");
        std::strcpy(block.record.lines[1], "second");
        Msg m(5295, 60);
        cm->ProcessMessage(m.data(), m.size(), &block);
        ASSERT_EQ(windows[c.window]->Count(kMessageLine), 1) << c.group << "/" << c.shown;
        EXPECT_EQ(windows[1 - c.window]->Count(kMessageLine), 0);
        const auto& got = windows[c.window]->received[0];
        EXPECT_EQ(got.text, "first\nsecond\n");
        // The whole record goes as one post: its lines each end in a newline, and the low word of
        // `wParam` carries the line count.
        EXPECT_EQ(got.wParam, MAKEWPARAM(2, 0));
    }
}

TEST_F(MessageBase, StatusTextIsDroppedUntilTheDownloadIsDone)
{
    // With the download not yet done, the status text is neither shown nor stored.
    Cm().m_bDownloadDone = 0;
    const std::string text = "INTERACTIVE LINK DOWN";
    cm->ProcessStatusText(text.c_str(), 0x0100, static_cast<int>(text.size()));
    EXPECT_EQ(windows[0]->Count(kMessageLine), 0);
    EXPECT_TRUE(db.adds.empty());
}

TEST_F(MessageBase, StatusTextOfTwoLinesIsShownLineByLineAndStoredOnce)
{
    // A stored line gives the status record its sequence: last + 1.
    MESSAGE_RECORD previous;
    std::memset(&previous, 0, sizeof previous);
    previous.seq_high = 0;
    previous.seq_low = 41;
    previous.line_count = 1;
    // The qualified call uses the `CRDMDB` implementation directly, seeding a last stored sequence
    // of 41.
    ASSERT_EQ(db.CRDMDB::AddMessageToLDB(&previous, 0, 1), 0);

    const std::string text = "The broadcast conference has been idle for a long while and the terminal keeps "
                             "waiting for data.";
    cm->ProcessStatusText(text.c_str(), 0x0100, static_cast<int>(text.size()));
    // The wrapped text becomes two lines, each posted on its own with a line count of 1. The
    // stored copy keeps both lines in one record, with stream -1 and the sequence 41 + 1.
    ASSERT_EQ(windows[0]->Count(kMessageLine), 2);
    EXPECT_EQ(windows[1]->Count(kMessageLine), 0);
    for (const auto& got : windows[0]->received) {
        EXPECT_EQ(got.wParam, MAKEWPARAM(1, 0));
        EXPECT_EQ(std::count(got.text.begin(), got.text.end(), '\n'), 1);
    }
    EXPECT_NE(windows[0]->received[0].text.find("\tThe broadcast conference"), std::string::npos);
    EXPECT_EQ(windows[0]->received[1].text.rfind("\t", 0), 0u);

    const auto stored = db.Stored(0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].line_count, 2);
    EXPECT_EQ(stored[0].stream, -1);
    EXPECT_EQ(stored[0].seq_low, 42u);
    EXPECT_EQ(stored[0].seq_high, 0u);
    EXPECT_TRUE(db.Stored(1).empty());
}

TEST_F(MessageBase, StatusLineOfASeveralStreamClassIsStoredForEveryLoggedOnMarket)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    // A stream count of 2 is what makes `HasSeveralStreams` true, and with market 1 logged on, the
    // status line is stored once per market.
    cm->SetStreamCount(2);
    EXPECT_TRUE(cm->HasSeveralStreams());
    cm->ProcessStatusText("BROADCAST CONFERENCE IDLE .", 0x0100, 27);
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(db.Stored(1).size(), 1u);
    // Nothing stored yet: the sequence reads as none.
    EXPECT_EQ(db.Stored(0)[0].seq_low, 0xFFFFFFFFu);
    EXPECT_EQ(db.Stored(0)[0].seq_high, 0xFFFFFFFFu);
}

TEST_F(MessageBase, EndOfDownloadWithOneMarketReloadsRingsReleasesHeldMessagesAndRedraws)
{
    for (int i = 0; i < 3; ++i) {
        MESSAGE_RECORD r;
        std::memset(&r, 0, sizeof r);
        r.log_time = 1000 + i;
        r.seq_high = 0;
        r.seq_low = 10 + i;
        r.line_count = 1;
        std::snprintf(r.lines[0], sizeof r.lines[0], "line %d", i);
        std::strcpy(r.category, "SYS");
        // Three records with sequences 10 to 12 are stored for market 0, so the reload of window
        // 0's ring has known contents to check.
        ASSERT_EQ(db.CRDMDB::AddMessageToLDB(&r, 0, 1), 0);
    }
    gApp.m_bMsgDownloadInProgress = 1;
    Msg end(7031, 40);
    MESSAGE_SERVER_BLOCK block{};
    cm->ProcessMessage(end.data(), end.size(), &block);
    Pump();

    // With only market 0 logged on, the end of download loads two rings. Only the first, window 0
    // for market 0, is checked; its lines come oldest first. The interactive side is told once to
    // drain the held messages, the in-progress flag is cleared, and windows 0 and 1 are redrawn.
    ASSERT_EQ(ringLoads.size(), 2u);
    EXPECT_EQ(ringLoads[0].window, 0);
    EXPECT_EQ(ringLoads[0].market, 0);
    ASSERT_EQ(ringLoads[0].lines.size(), 3u);
    EXPECT_NE(ringLoads[0].lines.front().find("line 0"), std::string::npos); // oldest first
    EXPECT_NE(ringLoads[0].lines.back().find("line 2"), std::string::npos);
    EXPECT_EQ(interactive->Count(kDrainQueue), 1);
    EXPECT_EQ(gApp.m_bMsgDownloadInProgress.load(), 0);
    EXPECT_EQ(redraws, (std::vector<int>{0, 1}));
    EXPECT_EQ(windows[0]->Count(kMessageLine), 0); // the 7031 itself shows nothing
}

TEST_F(MessageBase, EndOfDownloadWithBothMarketsLoggedOnDoesNotReloadRings)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    gApp.m_bMsgDownloadInProgress = 1;
    Msg end(7031, 40);
    MESSAGE_SERVER_BLOCK block{};
    cm->ProcessMessage(end.data(), end.size(), &block);
    Pump();
    // With both markets logged on, no ring is reloaded, but the drain, the cleared flag and the
    // two redraws still happen.
    EXPECT_TRUE(ringLoads.empty());
    EXPECT_EQ(interactive->Count(kDrainQueue), 1);
    EXPECT_EQ(gApp.m_bMsgDownloadInProgress.load(), 0);
    EXPECT_EQ(redraws.size(), 2u);
}

TEST_F(MessageBase, ErrorTextsAndKeyNames)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {16000, "Market is not open for trading."},
        {16003, "System Error was encountered.Please call the exchange."},
        {16317, "AON attribute not allowed."},
        {16324, "MF quantity is greater than Original quantity."},
        {16348, "- Trading not allowed."},
        {16052, "Function Not Available"},
        {16435, "Participant code for Warehouse Orders cannot be modified to  broker code "},
        {16469, "Index Basket value  greater than Maximum."},
        {16571, "Trade mod-rejected due to Broker Closeout. "},
        {16532, "Branch Buy Order Limit has been exceeded."},
        {17015, ""}, // the lending market's own
        {16407, ""},
    };
    // Codes without a text, such as 17015 (the lending market's own) and 16407, give an empty
    // string rather than failing.
    for (const Case& c : cases)
        EXPECT_EQ(cm->GetErrorText(c.code), c.text) << c.code;
    EXPECT_EQ(cm->GetErrorTexts().size(), 52u + 49u - 2u);
    EXPECT_EQ(cm->GetKeyTypeNames().size(), 13u);
    EXPECT_EQ(cm->GetKeyTypeNames().count(16), 0u);
    EXPECT_EQ(cm->GetKeyTypeNames().at(10), "COUNTER_BROKER");
}

TEST_F(MessageBase, ClassRegistersItselfInTheAssociator)
{
    // Building `cm` registers it with the associator. Its stream count reads -1 until
    // `SetStreamCount` is called.
    EXPECT_EQ(CCMMessage::GetAssociator()->GetMessage(), cm.get());
    EXPECT_EQ(cm->GetMarket(), 0);
    EXPECT_EQ(cm->GetStreamCount(), -1);
}

TEST_F(MessageBase, LineForAClosedWindowGoesToTheWindowNowRegisteredInItsPlace)
{
    gApp.RemoveRegisteredWindow(WindowType::MessageWindow, windows[0].get());
    // Window 0 is unregistered and destroyed before the "SYS" line arrives, so the line must be
    // routed by looking up the window registered now (window 1), not a pointer held from before.
    windows[0].reset();
    MESSAGE_SERVER_BLOCK block{};
    std::strcpy(block.record.category, "SYS");
    block.record.line_count = 1;
    std::strcpy(block.record.lines[0], "after close");
    Msg m(5295, 60);
    cm->ProcessMessage(m.data(), m.size(), &block);
    ASSERT_EQ(windows[1]->Count(kMessageLine), 1);
    EXPECT_EQ(windows[1]->received[0].text, "after close\n");
}

} // namespace kzt_message_base_test
