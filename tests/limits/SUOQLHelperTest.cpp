// The SUOQL requests and replies, the error texts and printed lines, and the bulk file: its
// conversion to 50-byte records, the checks of each record and the results written into it.
#include "LimitsFixture.h"
#include "SUOQLFixture.h"

#include "limits/CSUOQLBulkFile.h"

#include <unistd.h>

namespace {

using namespace limitstest;

class SUOQLHelper : public LimitsFixture
{
};

// Fixes each builder's length and the offset of every field the host reads.
TEST_F(SUOQLHelper, RequestsAreByteExact)
{
    const Bytes list = CSUOQLHelper::BuildUserList();
    ASSERT_EQ(list.size(), 46u);
    EXPECT_EQ(hostmsg::GetTransactionCode(list.data()), 5110);
    EXPECT_EQ(Text(list, 38, 5), "AB12 ");
    EXPECT_EQ(hostmsg::GetU16BE(list.data() + 44), 0);
    // The field at 44 is 0 before the log-on and then holds the fourth LogOn argument, 9, so it is
    // read from the session each time the list is built.
    LogOn(1, 4000, 5, 9);
    EXPECT_EQ(hostmsg::GetU16BE(CSUOQLHelper::BuildUserList().data() + 44), 9);

    // "ALL" leaves the ten symbol bytes at 50 blank; a named symbol is left-justified and padded
    // with spaces to ten.
    const Bytes all = CSUOQLHelper::BuildQuery(15, "ALL");
    ASSERT_EQ(all.size(), 492u);
    EXPECT_EQ(hostmsg::GetU32BE(all.data() + 38), 15u);
    EXPECT_EQ(Text(all, 50, 10), std::string(10, ' '));
    EXPECT_EQ(Text(CSUOQLHelper::BuildQuery(15, "IDZO"), 50, 10), "IDZO      ");

    SUOQL_LIMIT_MSG m;
    m.userId = 15;
    m.action = 'A';
    m.bulk = 'Y';
    m.symbol = "SYMBOL";
    m.buySet = -1;
    m.sellSet = 500;
    const Bytes set = CSUOQLHelper::BuildLimitMsg(5730, m);
    ASSERT_EQ(set.size(), 96u);
    EXPECT_EQ(Text(set, 6, 2), "  ");
    EXPECT_EQ(hostmsg::GetU32BE(set.data() + 38), 15u);
    EXPECT_EQ(set[47], 'A');
    EXPECT_EQ(set[48], 'Y');
    EXPECT_EQ(Text(set, 49, 10), "SYMBOL    ");
    EXPECT_EQ(hostmsg::GetU32BE(set.data() + 60), 0xFFFFFFFFu) << "unlimited travels as -1";
    EXPECT_EQ(hostmsg::GetU32BE(set.data() + 68), 500u);

    // The two flags go out as 'Y'/'N' at bytes 42 and 43, in argument order.
    const Bytes options = CSUOQLHelper::BuildOptions(15, true, false);
    ASSERT_EQ(options.size(), 54u);
    EXPECT_EQ(options[42], 'Y');
    EXPECT_EQ(options[43], 'N');
}

// A refusal returns a code and sends nothing; only the two accepted requests reach the wire, in
// the order they were made.
TEST_F(SUOQLHelper, DetailsRequestsAreRefusedForUnknownOrAlreadySetSymbols)
{
    TestSUOQLHelper h;
    h.own["IDZO"] = SUOQL_ROW{"IDZO", 10, 0, 10, 0};
    EXPECT_EQ(h.SendDetailsRequest("15", "NOSUCH", 1063), CSUOQLHelper::kInvalidSymbol);
    EXPECT_EQ(h.SendDetailsRequest("4000", "IDZO", 1063), CSUOQLHelper::kAlreadySet);
    // An own record blocks only the 1063 request; the same symbol goes through as 5114.
    EXPECT_EQ(h.SendDetailsRequest("4000", "IDZO", 5114), 1);
    EXPECT_EQ(h.SendDetailsRequest("15", "ABCDEFGHIJKL", 1063), 1) << "cut to ten before the check";
    PumpAll();
    const auto sent = net[1]->All();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code(), 5114);
    EXPECT_EQ(sent[1].code(), 1063);
    EXPECT_EQ(Text(sent[1].bytes, 49, 10), "ABCDEFGHIJ");
    EXPECT_EQ(sent[1].bytes[47], 'A');
    // An empty user id is refused with -1.
    EXPECT_EQ(h.SendQueryRequest("", "ALL"), -1);
}

// User list replies: a count at 38, then 4-byte ids from 46.
TEST_F(SUOQLHelper, RepliesAreReadOnlyWhenWholeAndTheOwnUserIsNotListed)
{
    TestSUOQLHelper h;
    Bytes list = Reply(5111, 46 + 12);
    hostmsg::PutU16BE(list.data() + 38, 3);
    const uint32_t ids[] = {15, 4000, 16};
    for (size_t i = 0; i < 3; ++i)
        hostmsg::PutU32BE(list.data() + 46 + 4 * i, ids[i]);
    QStringList users;
    // Of ids 15, 4000 and 16, 4000 is left out, so two names come back.
    EXPECT_EQ(h.ParseUserList(list.data(), list.size(), users), 1);
    EXPECT_EQ(users, (QStringList{"15", "16"}));
    users.clear();
    // One byte short of the three ids: the reply is rejected with 0 and nothing is listed.
    EXPECT_EQ(h.ParseUserList(list.data(), list.size() - 1, users), 0);
    // A count of 1000 needs far more bytes than arrived, so the parse returns 999 and leaves users
    // empty.
    hostmsg::PutU16BE(list.data() + 38, 1000);
    EXPECT_EQ(h.ParseUserList(list.data(), list.size(), users), 999);
    EXPECT_TRUE(users.isEmpty());

    // Query reply: a 50-byte head with the state at 42, two Y/N flags, the row count at 46 and the
    // symbol count at 48, then 26-byte rows of a ten-byte symbol and four 32-bit figures.
    Bytes q = Reply(5113, 50 + 26 * 2);
    q[42] = 'D';
    q[43] = 'Y';
    q[44] = 'N';
    hostmsg::ByteWriter w(q);
    w.I16(46, 2).I16(48, 5);
    std::memcpy(q.data() + 50, "IDZO      ", 10);
    w.I32(60, -1).I32(64, 7).I32(68, 100).I32(72, 3);
    std::memcpy(q.data() + 76, "TBZ       ", 10);
    const auto reply = CSUOQLHelper::ParseQueryReply(q.data(), q.size());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, 'D');
    EXPECT_TRUE(reply->limitTrading);
    EXPECT_FALSE(reply->indexTrading);
    EXPECT_EQ(reply->symbolCount, 5);
    ASSERT_EQ(reply->rows.size(), 2u);
    EXPECT_EQ(reply->rows[0].symbol, "IDZO");
    EXPECT_EQ(reply->rows[0].buySet, -1);
    EXPECT_EQ(reply->rows[0].sellUsed, 3);
    EXPECT_FALSE(CSUOQLHelper::ParseQueryReply(q.data(), q.size() - 1)) << "a record that did not arrive";
    // A row count of 18 needs 50 + 18 × 26 bytes, more than the buffer holds, so the reply is
    // refused.
    w.I16(46, 18);
    EXPECT_FALSE(CSUOQLHelper::ParseQueryReply(q.data(), q.size()));

    // A record reply must carry code 5731 and at least 96 bytes; both a short 5731 and the
    // 140-byte user limits reply 5129 are refused.
    EXPECT_FALSE(CSUOQLHelper::ParseRecordReply(Reply(5731, 95).data(), 95));
    EXPECT_FALSE(CSUOQLHelper::ParseRecordReply(Reply(5129, 140).data(), 140));
    EXPECT_TRUE(CSUOQLHelper::ParseRecordReply(Reply(5731, 96).data(), 96));
}

TEST_F(SUOQLHelper, ErrorTextsAndPrintedLines)
{
    // An unknown code gives an empty text rather than a placeholder.
    EXPECT_EQ(CSUOQLHelper::ErrorText(16488), "Bulk Update not allowed.");
    EXPECT_EQ(CSUOQLHelper::ErrorText(16490), "Symbol wise Order quantity limit not set for the User.");
    EXPECT_EQ(CSUOQLHelper::ErrorText(12345), "");
    // The title line is 95 characters wide, with the report name starting at column 29.
    const QString title = CSUOQLHelper::FormatTitleLine("10:15:00", "15DEC2026");
    EXPECT_EQ(title.size(), 95);
    EXPECT_EQ(title.mid(29, 39), "Security-wise User Order Quantity Limit");
    const QString end = CSUOQLHelper::FormatEndOfReportLine();
    EXPECT_EQ(end.size(), 50);
    EXPECT_TRUE(end.endsWith("End Of Report"));
    // An empty string counts as all digits, so callers must check for emptiness themselves.
    EXPECT_TRUE(CSUOQLHelper::IsAllDigits(""));
    EXPECT_FALSE(CSUOQLHelper::IsAllDigits("12a"));
}

// Each line becomes a 48-character record of six comma-separated fields padded to 5, 1, 10, 9, 9
// and 9 characters (5+1+10+9+9+9 plus 5 commas = 48).
TEST(SUOQLBulkLines, ConvertToFixedRecords)
{
    struct Case { const char* line; const char* record; };
    const Case cases[] = {
        {"12345,A,SYMBOL,UNLIMITED,500", "12345,A,SYMBOL    ,UNLIMITED,500      ,         "},
        {"15,D,IDZO", "15   ,D,IDZO      ,         ,         ,548      "},
        {"15,M,IDZO,1,2,Success", "15   ,M,IDZO      ,1        ,2        ,,        "},
        {"15,M,IDZO,1,2,x,y", "15   ,M,IDZO      ,1        ,2        ,548      "},
        {"   ", "     , ,          ,         ,         ,548      "},
        {"1 2 3 4 5 6,AB,LONGSYMBOLNAME,1234567890,1", "12345,A,LONGSYMBOL,123456789,1        ,         "},
    };
    for (const Case& c : cases) {
        const std::string r = CSUOQLBulkFile::FormatBulkLine(c.line);
        EXPECT_EQ(r.size(), 48u) << c.line;
        EXPECT_EQ(r, c.record) << c.line;
    }
}

// The checks run on the converted record, in field order, and report the first field that fails.
TEST_F(SUOQLHelper, BulkRecordChecks)
{
    TestSUOQLHelper h;
    struct Case { const char* line; int code; };
    const Case cases[] = {
        {"12345,A,SYMBOL,UNLIMITED,500", 0},
        {"60000,M,IDZO,1,1", 0},
        {"60001,M,IDZO,1,1", 16273},
        {"0,M,IDZO,1,1", 16273},
        {"1x,M,IDZO,1,1", 16273},
        {"15,X,IDZO,1,1", 30019},
        {"15,A,NOSUCH,1,1", 30007},
        {"15,A,IDZO,1a,1", 30020},
        {"15,A,IDZO,1,b", 30022},
        {"15,D,IDZO", 0},
        {"15,A,IDZO", 0},
    };
    for (const Case& c : cases) {
        SUOQL_LIMIT_MSG m;
        int code = 0;
        const int ok = h.ParseBulkRecord(CSUOQLBulkFile::FormatBulkLine(c.line), m, &code);
        // The code is only looked at when the parse fails; on success the case expects 0.
        EXPECT_EQ(ok ? 0 : code, c.code) << c.line;
    }
    SUOQL_LIMIT_MSG m;
    int code = 0;
    // "UNLIMITED" is turned into -1, and a record read from a bulk file is flagged 'Y' as bulk.
    ASSERT_TRUE(h.ParseBulkRecord(CSUOQLBulkFile::FormatBulkLine("12345,A,SYMBOL,UNLIMITED,500"), m, &code));
    EXPECT_EQ(m.userId, 12345);
    EXPECT_EQ(m.symbol, "SYMBOL");
    EXPECT_EQ(m.buySet, -1);
    EXPECT_EQ(m.sellSet, 500);
    EXPECT_EQ(m.bulk, 'Y');
}

// Prepare writes the converted records to a new file at the input's path: the hard link still
// holds the original bytes, so the input inode is never written into.
TEST_F(SUOQLHelper, BulkFileIsConvertedBesideTheInputAndResultsGoIntoTheRecords)
{
    const QString path = WriteFile("bulk.csv", "15,A,IDZO,10,20\r\n\r\n15,X,TBZ,1,1\n15,M,TBZ,5,5\n");
    const QString link = dir.filePath("keep.csv");
    ASSERT_EQ(::link(path.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    TestSUOQLHelper h;
    ASSERT_TRUE(h.Bulk().Prepare(path));
    // The empty line between the CRLF line and the others is dropped, leaving three records.
    EXPECT_EQ(h.Bulk().RecordCount(), 3);
    EXPECT_EQ(ReadFile(link), "15,A,IDZO,10,20\r\n\r\n15,X,TBZ,1,1\n15,M,TBZ,5,5\n") << "the input was not written into";
    bool sent = false;
    // SendNextBulkRecord returns false only once no record is left; sent tells whether this record
    // passed its checks and went out.
    ASSERT_TRUE(h.SendNextBulkRecord(&sent));
    EXPECT_TRUE(sent);
    EXPECT_TRUE(h.Bulk().WriteResult(0));
    ASSERT_TRUE(h.SendNextBulkRecord(&sent));
    // Its check code, 30019, is written into the record's result field at once.
    EXPECT_FALSE(sent) << "a record failing its checks is not sent";
    ASSERT_TRUE(h.SendNextBulkRecord(&sent));
    EXPECT_TRUE(sent);
    EXPECT_TRUE(h.Bulk().WriteResult(16488));
    EXPECT_FALSE(h.SendNextBulkRecord(&sent));
    h.Bulk().Close();
    // Results land in the last field (0 as "Success", other codes as numbers), and every line ends
    // in CRLF whatever the input used.
    EXPECT_EQ(ReadFile(path), "15   ,A,IDZO      ,10       ,20       ,Success  \r\n"
                              "15   ,X,TBZ       ,1        ,1        ,30019    \r\n"
                              "15   ,M,TBZ       ,5        ,5        ,16488    \r\n");
    EXPECT_EQ(h.ErrorCount(), 1);
    PumpAll();
    // Only the two records that passed reached the wire as 5730 requests.
    EXPECT_EQ(net[1]->Requests(5730).size(), 2u);
}

// A missing input is not created by Prepare, and a path with a 250-character name is refused as
// well.
TEST_F(SUOQLHelper, AFileThatCannotBeReadIsLeftAlone)
{
    TestSUOQLHelper h;
    EXPECT_FALSE(h.Bulk().Prepare(dir.filePath("missing.csv")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.csv")));
    EXPECT_FALSE(h.Bulk().Prepare(dir.filePath(QString(250, 'x'))));
}

} // namespace
