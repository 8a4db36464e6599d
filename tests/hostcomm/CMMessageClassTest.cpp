// The capital market's message lines and the session and database changes they bring.
#include "CMMessageFixture.h"

#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzServices.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>

namespace kzt_c_m_message_class_test {

using namespace cmtest;

namespace {

// 1 when the session record carries the logon fields, else 0; an expected status word multiplied
// by it becomes 0 where the record has none.
constexpr int kHasStatus = kFullSession ? 1 : 0;

class CMMessage : public CMMessageTest {
protected:
    // Shown text starts at 56, after branch at 38, broker at 40, group "SYS" at 45, flags at 52
    // and text length at 54; the '5' at 28 appears as "M/C :5". The size ends the message where
    // the text ends.
    static Msg SystemMessage(const std::string& broker, i16 branch, const std::string& text, u8 flags = 0x80)
    {
        Msg m(6501, 56 + text.size());
        m.U16(38, static_cast<u16>(branch)).Text(40, broker).Text(45, "SYS").Byte(52, flags);
        m.U16(54, static_cast<u16>(text.size())).Text(56, text).Byte(28, '5');
        return m;
    }
    // Same text layout as SystemMessage, with a ten-character symbol at 38, series at 48, market
    // type at 50 and the 0x80 flag at 52; the '4' at 28 shows as "M/C :4".
    static Msg MarketState(i16 code, u16 marketType, const std::string& text)
    {
        Msg m(code, 56 + text.size());
        m.Text(38, "RELVANTO  ").Text(48, "EQ").U16(50, marketType).Byte(52, 0x80);
        m.U16(54, static_cast<u16>(text.size())).Text(56, text).Byte(28, '4');
        return m;
    }
};

} // namespace

// With an all-zero body each code gives disposition 0, no line in the cleared record and no
// message line handed to the database.
TEST_F(CMMessage, OrderAndTradeRepliesLeaveNothingBehind)
{
    const i16 codes[] = {2073, 2001, 2042, 2075, 9002, 2009, 2212, 2170, 2171, 2061, 5441,
                         5566, 2282, 2288, 2222, 5439, 5570, 2101, 2104, 5294, 5428, 5484};
    for (i16 code : codes) {
        Msg m(code, 220);
        MESSAGE_RECORD r;
        EXPECT_EQ(Handle(m, &r), 0) << code;
        EXPECT_EQ(r.lines[0][0], '\0') << code;
        EXPECT_EQ(r.line_count, 0) << code;
    }
    EXPECT_TRUE(db.adds.empty());
}

TEST_F(CMMessage, Code2008ShowsThePrefixAlone)
{
    for (i16 code : {2008, 2076, 2172}) {
        Msg m(code, 212);
        MESSAGE_RECORD r;
        EXPECT_EQ(Handle(m, &r), MsgDisposition::All) << code;
        EXPECT_EQ(Line(r, 0), kPrefix);
        EXPECT_EQ(r.line_count, 1);
    }
}

TEST_F(CMMessage, SystemMessageReachesOnlyItsMemberAndBranch)
{
    struct Case {
        std::string broker;
        i16 branch;
        u8 flags;
        bool shown;
    };
    // Shown here: broker "CB001" or blank on branch 0 or the session's 12, and " B002" on branch
    // 12. Hidden: another broker, branch 13, or a flag byte lacking its top bit (0x7F).
    const Case cases[] = {
        {"CB001", 0, 0x80, true},  {"CB002", 0, 0x80, false}, {"     ", 0, 0x80, true},  {" B002", 12, 0x80, true},
        {"     ", 12, 0x80, true}, {"     ", 13, 0x80, false}, {"CB001", 13, 0x80, false}, {"CB001", 0, 0x7F, false},
    };
    for (const Case& c : cases) {
        Msg m = SystemMessage(c.broker, c.branch, "Trading extended by 15 minutes.", c.flags);
        MESSAGE_RECORD r;
        const u16 d = Handle(m, &r);
        EXPECT_EQ(d, c.shown ? MsgDisposition::All : 0) << c.broker << "/" << c.branch;
        if (c.shown) {
            EXPECT_EQ(Line(r, 0), "10:20:30  M/C :5  Trading extended by 15 minutes.\t");
        }
    }
}

TEST_F(CMMessage, SystemMessageRecordCarriesBrokerGroupAndCode)
{
    // The broker lands in spare1, the group from 45 in category, the code in txn_code.
    Msg m = SystemMessage("CB001", 0, "Hello");
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(m, &r), MsgDisposition::All);
    EXPECT_STREQ(r.spare1, "CB001");
    EXPECT_STREQ(r.category, "SYS");
    EXPECT_EQ(r.txn_code, 6501);
    EXPECT_EQ(r.line_count, 1);
}

TEST_F(CMMessage, BroadcastPrefixShowsTheStreamDigitDuringADownload)
{
    // In download mode the prefix carries kPrefix's digit rather than the '5' that SystemMessage
    // writes at 28.
    cm->SetDownloadMode(1);
    Msg m = SystemMessage("     ", 0, "Replayed");
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(m, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "Replayed\t");
}

TEST_F(CMMessage, OrderLimitsLines)
{
    struct Case {
        double quantity;
        double value;
        std::string tail;
    };
    // Quantity at 48 and value at 56 are doubles; a value of -1 shows "Unlimited." even beside a
    // quantity of 1000. Otherwise the value is divided by 10,000,000: 500000000 shows as 50.00
    // lakhs, then the quantity.
    const Case cases[] = {
        {-1.0, -1.0, "Unlimited.\t"},
        {1000.0, -1.0, "Unlimited.\t"},
        {1000.0, 500000000.0, "Rs.     50.00 lakhs. /     1000 \t"},
    };
    for (const Case& c : cases) {
        Msg m(5722, 64);
        m.U32(44, 101).F64(48, c.quantity).F64(56, c.value);
        MESSAGE_RECORD r;
        ASSERT_EQ(Handle(m, &r), MsgDisposition::All);
        EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "Max Value/Qty for one order set to   " + c.tail);
        EXPECT_STREQ(r.category, "SYS");
    }
    Msg rejected(5722, 64);
    // A message carrying an error code shows nothing.
    rejected.Err(16070);
    MESSAGE_RECORD r;
    EXPECT_EQ(Handle(rejected, &r), 0);
    EXPECT_EQ(r.lines[0][0], '\0');
}

TEST_F(CMMessage, BranchAndUserLimitsLines)
{
    Msg branch(5717, 94);
    // Branch at 68, buy at 70, sell at 86: the buy line with the prefix, the sell line under two
    // tabs. A line ending "Unlimited." gets a tab and one ending in an amount does not; 25000000
    // shows as 2.50.
    branch.U16(68, 12).F64(70, -1.0).F64(86, 25000000.0);
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(branch, &r), MsgDisposition::All);
    EXPECT_EQ(r.line_count, 2);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) +
                              "Today's branch buy value limit for branch No.  12 has been set to Unlimited.\t");
    EXPECT_EQ(Line(r, 1),
              "\t\t      Today's branch sell value limit for branch No.  12 has been set to Rs.        2.50 lakhs.");

    Msg user(5720, 132);
    // The user form has user at 72, buy at 92 and sell at 124.
    user.U32(72, 101).F64(92, 150000000.0).F64(124, -1.0);
    ASSERT_EQ(Handle(user, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) +
                              "User Order buy value limit for user No.  101 has been set to Rs.       15.00 lakhs.");
    EXPECT_EQ(Line(r, 1), "\t\t      User Order sell value limit for user No.  101 has been set to Unlimited.\t");

    Msg refused(5717, 94);
    refused.Err(16392);
    EXPECT_EQ(Handle(refused, &r), 0);
}

TEST_F(CMMessage, LimitTradingSetsTheSessionFlagsOfItsOwnUserOnly)
{
    Msg own(5733, 46);
    // 'Y' at 42 gives "Limit Trading set" and 'N' at 43 "Index orders not allowed"; the setter is
    // at 44.
    own.U32(38, 101).Byte(42, 'Y').Byte(43, 'N').Text(44, "C");
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(own, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0),
              std::string(kPrefix) + "Limit Trading set, Index orders not allowed for Usr 101 by CM\t");
    u32 indexOrders = 9, limitTrading = 9;
    msgsession::GetLimitFlags(Cm(), &indexOrders, &limitTrading);
    if (kFullSession) {
        EXPECT_EQ(indexOrders, 0u);
        EXPECT_EQ(limitTrading, 1u);
    }

    Msg other(5733, 46);
    // User 555 is shown but leaves the flags the first message set.
    other.U32(38, 555).Byte(42, 'N').Byte(43, 'Y').Text(44, "CX");
    ASSERT_EQ(Handle(other, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "Limit Trading not set, Index orders allowed for Usr 555 by BM\t");
    msgsession::GetLimitFlags(Cm(), &indexOrders, &limitTrading);
    if (kFullSession) {
        EXPECT_EQ(indexOrders, 0u);
        EXPECT_EQ(limitTrading, 1u);
    }
}

TEST_F(CMMessage, QuantityLimitLinesAndTheirRecordUpdate)
{
    Msg add(5731, 80);
    // Action at 47, symbol at 49, buy set at 60, buy used at 64, sell set at 68, setter at 76;
    // 0xFFFFFFFF shows as unlimited and is stored as -1.
    add.U32(38, 101).Byte(47, 'A').Text(49, "IDZO      ").U32(60, 500).U32(64, 20).U32(68, 0xFFFFFFFF).Byte(76, 'C');
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(add, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "Order Qty Lmt for IDZO User  101 set to Buy 500 Sell unlimited by CM\t");
    EXPECT_STREQ(r.symbol, "IDZO");
    ASSERT_EQ(db.suoqlUpdates, 1);
    EXPECT_STREQ(db.lastSuoql.symbol, "IDZO");
    EXPECT_EQ(db.lastSuoql.buy_set_limit, 500);
    EXPECT_EQ(db.lastSuoql.buy_used_limit, 20);
    EXPECT_EQ(db.lastSuoql.sell_set_limit, -1);

    Msg removed(5731, 80);
    removed.U32(38, 101).Byte(47, 'D').Text(49, "TBZ       ").Byte(76, 'B');
    ASSERT_EQ(Handle(removed, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "Order Qty Lmt for TBZ removed for User  101 by BM\t");
    EXPECT_EQ(db.suoqlUpdates, 2);

    // During a download, and for another user, the limit records stay as they are.
    cm->SetDownloadMode(1);
    Msg modified(5731, 80);
    modified.U32(38, 101).Byte(47, 'M').Text(49, "TBZ       ").U32(60, 0xFFFFFFFF).U32(68, 9);
    ASSERT_EQ(Handle(modified, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "Order Qty Lmt for TBZ User  101 reset to Buy Unlimited. Sell 9 by BM\t");
    cm->SetDownloadMode(0);
    Msg otherUser(5731, 80);
    otherUser.U32(38, 7).Byte(47, 'A').Text(49, "TBZ       ");
    ASSERT_EQ(Handle(otherUser, &r), MsgDisposition::All);
    EXPECT_EQ(db.suoqlUpdates, 2);
}

TEST_F(CMMessage, MemberNoticesOfTheSignedOnUser)
{
    struct Case {
        i16 code;
        u16 reason;
        const char* user;
        u16 disposition;
        std::string tail;
        char status;
    };
    // Reason 2 of 9010 sets the member status to 'D', 9011 restores 'A', reasons 1 and 7 leave it;
    // user 102 is neither shown nor changes the status.
    const Case cases[] = {
        {9011, 0, "101       ", MsgDisposition::All, "101   has been reactivated", 'A'},
        {9010, 1, "101       ", MsgDisposition::All, "101  Turnover Warning Limit has been exceeded", 'A'},
        {9010, 2, "101       ", MsgDisposition::All, "101   is deactivated - Turnover Limit exceeded", 'D'},
        {9010, 7, "101       ", MsgDisposition::All, "101  ", 'A'},
        {9010, 2, "102       ", 0, "", 'A'},
    };
    for (const Case& c : cases) {
        msgsession::SetBrokerStatus(Cm(), 'A');
        Msg m(c.code, 62);
        // User at 38, reason at 48, symbol at 50, series at 60.
        m.Text(38, c.user).U16(48, c.reason).Text(50, "SBQZ      ").Text(60, "EQ").Byte(19, 0x2F);
        MESSAGE_RECORD r;
        ASSERT_EQ(Handle(m, &r), c.disposition) << c.code << "/" << c.reason;
        if (c.disposition) {
            EXPECT_EQ(Line(r, 0), "10:20:30  M/C :7  " + c.tail);
            EXPECT_STREQ(r.category, "NCC");
            EXPECT_STREQ(r.symbol, "SBQZ");
            EXPECT_EQ(r.txn_code, c.code);
        }
        if (kFullSession) {
            EXPECT_EQ(msgsession::GetBrokerStatus(Cm()), c.status) << c.code << "/" << c.reason;
        }
    }
}

TEST_F(CMMessage, MarketOpenAfterTheDownloadSetsTheStatusWords)
{
    // Type 5 records status 2 for market 0, kept by the spy as 20, and sets all four status words
    // to 1; type 2 below changes only word 1.
    Msg open = MarketState(6511, 5, "Normal market has opened.");
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(open, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), "10:20:30  M/C :4  Normal market has opened.\t");
    EXPECT_STREQ(r.symbol, "RELVANTO");
    EXPECT_STREQ(r.series, "EQ");
    EXPECT_EQ(db.allSecStat, (std::vector<int>{20}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(msgsession::GetMarketStatus(Cm(), i), 1 * kHasStatus);

    Msg close = MarketState(6521, 2, "Odd lot market closed.");
    ASSERT_EQ(Handle(close, &r), MsgDisposition::All);
    EXPECT_EQ(msgsession::GetMarketStatus(Cm(), 1), 2 * kHasStatus);
    EXPECT_EQ(msgsession::GetMarketStatus(Cm(), 0), 1 * kHasStatus);

    // Pre-open records status 1 and returns word 0 to 0; the post-close code then re-initialises
    // the files once and sets word 0 to 3.
    Msg preOpen = MarketState(6531, 1, "Pre-open.");
    ASSERT_EQ(Handle(preOpen, &r), MsgDisposition::All);
    EXPECT_EQ(db.allSecStat, (std::vector<int>{20, 10}));
    EXPECT_EQ(msgsession::GetMarketStatus(Cm(), 0), 0);

    Msg postClose = MarketState(6571, 1, "Market closed.");
    ASSERT_EQ(Handle(postClose, &r), MsgDisposition::All);
    EXPECT_EQ(db.initialiseFiles, 1);
    EXPECT_EQ(msgsession::GetMarketStatus(Cm(), 0), 3 * kHasStatus);
}

TEST_F(CMMessage, MarketStateDuringTheDownloadOnlyShowsItsLine)
{
    // With the download unfinished the line shows but neither database nor status words change;
    // without the 0x80 flag nothing shows.
    Cm().m_bDownloadDone = 0;
    Msg open = MarketState(6511, 5, "Normal market has opened.");
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(open, &r), MsgDisposition::All);
    EXPECT_TRUE(db.allSecStat.empty());
    EXPECT_EQ(msgsession::GetMarketStatus(Cm(), 0), 0);

    Msg unflagged = MarketState(6511, 5, "x");
    unflagged.Byte(52, 0);
    EXPECT_EQ(Handle(unflagged, &r), 0);
}

TEST_F(CMMessage, AuctionStatusUpdatesMarketInformation)
{
    const std::string text = "Auction 12 started.";
    Msg m(6581, 60 + text.size());
    // Group at 53, then flag at 56, length at 58 and text at 60; the '2' at 28 shows as "M/C :2".
    m.Text(38, "VRELTA    ").Text(48, "EQ").Text(53, "AUC").Byte(56, 0x80).U16(58, static_cast<u16>(text.size()));
    m.Text(60, text).Byte(28, '2');
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(m, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), "10:20:30  M/C :2  Auction 12 started.\t");
    EXPECT_STREQ(r.category, "AUC");
    EXPECT_EQ(db.marketInfoUpdates, 1);
}

TEST_F(CMMessage, SecurityStatusBroadcastsWriteTheDatabaseAndShowNothing)
{
    Msg one(6013, 58);
    // Status at 54. The spy's string joins the key's words at 38 and 40, here 1 and 1.
    one.Text(38, "WENZO     ").Text(48, "BE").U32(54, 2);
    MESSAGE_RECORD r;
    EXPECT_EQ(Handle(one, &r), 0);
    ASSERT_EQ(db.securityStatusChanges.size(), 1u);
    EXPECT_EQ(db.securityStatusChanges[0], "WENZO BE 2 0 WENZO 11");

    Msg list(7322, 40 + 2 * 12);
    // Count 2 at 38, then twelve-byte entries from 40: a 32-bit token and four 16-bit status
    // words, so the second token sits at 52.
    list.U16(38, 2).U32(40, 22).U16(44, 1).U16(46, 2).U16(48, 3).U16(50, 4).U32(52, 23);
    EXPECT_EQ(Handle(list, &r), 0);
    ASSERT_EQ(db.statusWrites.size(), 1u);
    ASSERT_EQ(db.statusWrites[0].size(), 2u);
    EXPECT_EQ(db.statusWrites[0][0].token, 22u);
    EXPECT_EQ(db.statusWrites[0][0].status[3], 4);
    EXPECT_EQ(db.statusWrites[0][1].token, 23u);
}

TEST_F(CMMessage, SignOnLinesUseTheSessionNameAndWipeThePasswordEcho)
{
    Msg signOn(2301, 210);
    // Bytes 40 to 57 are filled so their wiping in the caller's own buffer shows; byte 58 must
    // keep its 'N'.
    for (size_t i = 40; i < 58; ++i)
        signOn.Byte(i, 'P');
    signOn.Byte(58, 'N');
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(signOn, &r), MsgDisposition::All);
    for (size_t i = 40; i < 58; ++i)
        EXPECT_EQ(signOn.b[i], 0) << i;
    EXPECT_EQ(signOn.b[58], 'N');
    EXPECT_STREQ(r.category, "OTH");
    if (kFullSession) {
        EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "ASHA RAO SIGNED ON.");
        Msg control(2311, 210);
        ASSERT_EQ(Handle(control, &r), MsgDisposition::All);
        EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "CONTROL SIGNED ON FOR ASHA RAO");
        Msg off(2321, 60);
        ASSERT_EQ(Handle(off, &r), MsgDisposition::All);
        EXPECT_EQ(Line(r, 0), std::string(kPrefix) + "ASHA RAO SIGNED OFF.");
    }
}

TEST_F(CMMessage, HostTextIsWrappedUnderItsGroup)
{
    const std::string text = "Settlement schedule revised.";
    Msg m(5295, 48 + text.size());
    m.Text(42, "OTH").U16(46, static_cast<u16>(text.size())).Text(48, text);
    MESSAGE_RECORD r;
    ASSERT_EQ(Handle(m, &r), MsgDisposition::All);
    EXPECT_EQ(Line(r, 0), std::string(kPrefix) + text + "\t");
    EXPECT_STREQ(r.category, "OTH");
    EXPECT_EQ(r.txn_code, 5295);
}

TEST_F(CMMessage, OrderQuantityNoticeUpdatesTheOrderAndShowsNothing)
{
    Msg m(2012, 118);
    // Order number as a double at 72, quantity at 114; the order-processing hook counts one extra
    // line.
    m.F64(72, 1200000123.0).U32(114, 75);
    MESSAGE_RECORD r;
    EXPECT_EQ(Handle(m, &r), 0);
    EXPECT_EQ(csvExtraLines, 1);
    ASSERT_EQ(db.quantityUpdates.size(), 1u);
    EXPECT_EQ(db.quantityUpdates[0].first, 1200000123.0);
    EXPECT_EQ(db.quantityUpdates[0].second, 75);
}

// Every handler that reads fields is given the message cut short and with lying counts: the
// message is logged and dropped, nothing is read beyond what arrived, and nothing changes.
TEST_F(CMMessage, TruncatedAndLyingMessagesAreLoggedAndDropped)
{
    struct Case {
        const char* name;
        Msg message;
        size_t received;
    };
    const std::string text = "Market notice";
    std::vector<Case> cases;
    // Each received length falls short of what the header and counts promise: a text length of 200
    // against 69 received, 99 twelve-byte entries against 64. Handle passes it in place of the
    // built size.
    cases.push_back({"6501 header only", SystemMessage("     ", 0, text), 38});
    cases.push_back({"6501 text length beyond the message", SystemMessage("     ", 0, text).U16(54, 200), 56 + 13});
    cases.push_back({"6511 cut in its text", MarketState(6511, 5, text), 60});
    cases.push_back({"6581 header only", Msg(6581, 80), 40});
    cases.push_back({"9010 cut before the series", Msg(9010, 62), 61});
    cases.push_back({"6013 cut before the status", Msg(6013, 58), 57});
    cases.push_back({"7322 count beyond the message", Msg(7322, 64).U16(38, 99), 64});
    cases.push_back({"7322 count of 5000 in a short message", Msg(7322, 52).U16(38, 5000), 52});
    cases.push_back({"5717 cut in the sell limit", Msg(5717, 94), 93});
    cases.push_back({"5720 cut in the sell limit", Msg(5720, 132), 131});
    cases.push_back({"5722 cut in the value", Msg(5722, 64), 63});
    cases.push_back({"5731 cut before the setter", Msg(5731, 80), 76});
    cases.push_back({"5733 cut before the flags", Msg(5733, 46), 42});
    cases.push_back({"5295 text length beyond the message", Msg(5295, 60).U16(46, 239), 60});
    cases.push_back({"2012 cut in the quantity", Msg(2012, 118), 116});
    for (Case& c : cases) {
        const size_t logged = logs.Log().size();
        MESSAGE_RECORD r;
        EXPECT_EQ(Handle(c.message, &r, c.received), 0) << c.name;
        EXPECT_EQ(r.lines[0][0], '\0') << c.name;
        EXPECT_GT(logs.Log().size(), logged) << c.name;
    }
    EXPECT_TRUE(db.statusWrites.empty());
    EXPECT_TRUE(db.securityStatusChanges.empty());
    EXPECT_TRUE(db.quantityUpdates.empty());
    EXPECT_EQ(db.suoqlUpdates, 0);
    EXPECT_EQ(msgsession::GetMarketStatus(Cm(), 0), 0);
}

namespace {
// Atomic, as the bell may run on either thread; CountBell compares the running thread with the
// application's.
std::atomic<int> g_bellsInGuiThread{0};
std::atomic<int> g_bellsElsewhere{0};
void CountBell()
{
    (QThread::currentThread() == QCoreApplication::instance()->thread() ? g_bellsInGuiThread : g_bellsElsewhere)++;
}
} // namespace

// The store runs in a worker; the bell of a market-state line must still sound in the GUI thread,
// the only one where the toolkit may ring it.
TEST_F(CMMessage, MarketStateBellFromTheStoreThreadSoundsInTheGuiThread)
{
    kz::InstallMessageBoxUi();
    struct CountingUi : kz::MessageBoxUi {
        void SoundBell() override { CountBell(); }
    } ui;
    kz::Installed<kz::BoxPresenter> uiIn(&ui);
    g_bellsInGuiThread = 0;
    g_bellsElsewhere = 0;
    // Handled on another thread and joined before pumping, so a bell counted in the GUI thread was
    // passed there rather than rung in the worker.
    std::thread store([this] {
        Msg close = MarketState(6521, 2, "Odd lot market closed.");
        MESSAGE_RECORD r;
        Handle(close, &r);
    });
    store.join();
    EXPECT_TRUE(kz::PumpUntil([] { return g_bellsInGuiThread.load() == 1; }, 60000));
    EXPECT_EQ(g_bellsElsewhere.load(), 0);
}

// The message store sets the limit flags while order entry reads them: a reader never sees one
// flag of the new pair with the other of the old. The reader keeps reading while the store makes
// a few million changes (a half-changed pair shows well within that), or until one is seen.
TEST_F(CMMessage, LimitFlagsAreNeverReadHalfChanged)
{
    // A session of its own, apart from gApp's, so only these two threads touch it.
    CMarketSession session;
    std::atomic<bool> stop{false};
    std::atomic<u32> changes{0};
    std::thread store([&] {
        for (u32 i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            // Both flags get i & 1, alternating 0 and 1, so unequal values can only come from a
            // half-changed pair.
            msgsession::SetLimitFlags(session, i & 1, i & 1);
            changes.fetch_add(1, std::memory_order_relaxed);
        }
    });
    bool torn = false;
    while (!torn && changes.load(std::memory_order_relaxed) < 5000000) {
        u32 indexOrders = 0, limitTrading = 0;
        msgsession::GetLimitFlags(session, &indexOrders, &limitTrading);
        torn = indexOrders != limitTrading;
    }
    stop = true;
    store.join();
    EXPECT_FALSE(torn);
}

} // namespace kzt_c_m_message_class_test
