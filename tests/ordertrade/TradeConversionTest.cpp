/*
 * Builds a trade confirmation by hand and checks the static converters of COTHostHelperZORA, which
 * turn it into a trade record, a notice record, a message record and a negotiated trade line.
 * Fields are laid at fixed offsets with ByteWriter and memcpy, and each result is compared field
 * by field. The fixture clears the global database pointer for every test and puts it back
 * afterwards, so the conversions run with no database set.
 */
#include "core/ByteWriter.h"
#include "localdb/CKovaPlusDB.h"
#include "ordertrade/COTHostHelperZORA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// 152 bytes: code 2222 at 8, log time 99 at 2, order 4242 at 38, side 2 at 68, remaining 60 at 78,
// trade 555 at 96 and time 777 at 114, plus fixed-width texts for the recall mark, broker,
// account, counterparty, and symbol with series.
std::vector<u8> TradeConfirmation()
{
    std::vector<u8> m(152, 0);
    const i16 code = 2222;
    std::memcpy(m.data() + 8, &code, 2);
    const u32 logTime = 99;
    std::memcpy(m.data() + 2, &logTime, 4);
    hostmsg::ByteWriter w(m.data(), m.size());
    w.F64(38, 4242.0).U16(68, 2).I32(70, 100).I32(74, 0).I32(78, 60).I32(82, 0).I32(86, 1250).I32(92, 0);
    w.I32(96, 555).I32(100, 40).I32(104, 1250).I32(108, 40).I32(114, 777).U16(144, 1).U16(150, 1);
    std::memcpy(m.data() + 46, "RP", 2);
    std::memcpy(m.data() + 48, "BRK01", 5);
    std::memcpy(m.data() + 58, "AC1 XX    ", 10);
    std::memcpy(m.data() + 126, "CPB02", 5);
    std::memcpy(m.data() + 131, "IDZO      SL", 12);
    const u16 flags = 0x10;
    std::memcpy(m.data() + 90, &flags, 2);
    return m;
}

class TradeConversionTest : public ::testing::Test {
protected:
    TradeConversionTest() : saved(GetKovaPlusDB()) { SetKovaPlusDB(nullptr); }
    ~TradeConversionTest() override { SetKovaPlusDB(saved); }
    CKovaPlusDB* saved;
};

} // namespace

TEST_F(TradeConversionTest, ConfirmationBecomesATradeRecord)
{
    const auto m = TradeConfirmation();
    ldb_order_info t{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeConfirmation(OTHostMessage{m.data(), m.size()}, &t));
    EXPECT_EQ(t.order_no, 4242.0);
    EXPECT_EQ(t.trade_no, 555);
    EXPECT_EQ(t.trade_qty, 40);
    EXPECT_EQ(t.trade_price, 1250);
    EXPECT_EQ(t.qty_remaining, 60);
    EXPECT_EQ(t.side, 2);
    EXPECT_EQ(t.client_type, 1);
    // Trailing blanks are cut from "AC1 XX    ", while the inner blank is kept.
    EXPECT_STREQ(t.account, "AC1 XX");
    EXPECT_STREQ(t.symbol, "IDZO");
    EXPECT_STREQ(t.series, "SL");
    EXPECT_STREQ(t.counter_party, "CPB02");
    EXPECT_STREQ(t.recall_repay, "RP");
    EXPECT_EQ(t.validity, '0');
    EXPECT_EQ(t.strike_price, -1);
    EXPECT_EQ(t.last_activity_time, 777);
    // One byte short of 152 is refused, and the failed call clears the record, so trade_no reads
    // 0.
    EXPECT_FALSE(COTHostHelperZORA::ConvertTradeConfirmation(OTHostMessage{m.data(), 151}, &t));
    EXPECT_EQ(t.trade_no, 0);
}

TEST_F(TradeConversionTest, NoticeKeepsNoBlankRecallMark)
{
    auto m = TradeConfirmation();
    // A blank recall mark becomes an empty string.
    std::memcpy(m.data() + 46, "  ", 2);
    ldb_order_info t{};
    ASSERT_TRUE(COTHostHelperZORA::ConvertTradeNotice(OTHostMessage{m.data(), m.size()}, &t));
    EXPECT_EQ(t.recall_repay[0], 0);
}

TEST_F(TradeConversionTest, ConfirmationMessageRecord)
{
    const auto m = TradeConfirmation();
    OT_MESSAGE_RECORD rec{};
    ASSERT_TRUE(COTHostHelperZORA::FillTradeConfirmationRecord(OTHostMessage{m.data(), m.size()}, &rec));
    EXPECT_STREQ(rec.category, "TRD");
    EXPECT_STREQ(rec.client, "AC1"); // up to its first blank
    EXPECT_STREQ(rec.filter_code, "CLI");
    EXPECT_STREQ(rec.spare1, "BRK01");
    EXPECT_EQ(rec.line_count, 2);
    EXPECT_EQ(rec.log_time, 99u);
    OT_MESSAGE_RECORD notice{};
    ASSERT_TRUE(COTHostHelperZORA::FillTradeNoticeRecord(OTHostMessage{m.data(), m.size()}, &notice));
    EXPECT_EQ(notice.client[0], 0);
    // A notice buffer of 140 bytes is refused.
    EXPECT_FALSE(COTHostHelperZORA::FillTradeNoticeRecord(OTHostMessage{m.data(), 140}, &notice));
}

TEST_F(TradeConversionTest, NegotiatedTradeLine)
{
    // Side 1 at 92 reads as BUY, 100 at 102 as the quantity and 1250 at 114 as 12.50. The broker
    // at 146 ends the first row, and the counterparty at 66 makes the second.
    std::vector<u8> m(kOrderMsgSize, 0);
    hostmsg::ByteWriter w(m.data(), m.size());
    w.F64(72, 123.0).U16(92, 1).I32(102, 100).I32(114, 1250).U32(122, 0);
    std::memcpy(m.data() + 52, "IDZO      SL", 12);
    std::memcpy(m.data() + 146, "BRK01", 5);
    std::memcpy(m.data() + 66, "CP9  ", 5);
    OT_MESSAGE_RECORD rec{};
    ASSERT_TRUE(COTHostHelperZORA::AppendNegotiatedTradeLine(OTHostMessage{m.data(), m.size()}, &rec));
    const std::string row1 = rec.lines[0];
    EXPECT_EQ(row1.rfind("Neg Trd : ORDER 123   BUY 100  IDZO SL ", 0), 0u) << row1;
    EXPECT_NE(row1.find("  12.50  DAY by BRK01\t"), std::string::npos) << row1;
    EXPECT_STREQ(rec.lines[1], "\t\t     CP CP9 ");
    EXPECT_EQ(rec.line_count, 2);
}
