// The branch limits page against a recorded interactive window: what it asks, what it shows,
// what it refuses, and how its upload goes line by line.
#include "LimitsFixture.h"

#include "limits/CBranchLimits.h"
#include "limits/LimitsWire.h"

#include <QComboBox>
#include <QFileInfo>

namespace {

using namespace limitstest;

// Fixture that builds host replies byte by byte at fixed offsets, so the tests can feed the page
// exact messages.
class BranchLimitsPage : public LimitsFixture
{
protected:
    // Reply 5123 is 46 bytes plus 2 per id, with a big-endian count at 38 and the ids from 46. For
    // example, {12,5,12,30} gives 54 bytes and count 4. The announced argument lets a test claim a
    // count other than the number of ids.
    static Bytes BranchList(std::vector<uint16_t> ids, int announced = -1)
    {
        Bytes m = Reply(5123, int(46 + 2 * ids.size()));
        hostmsg::PutU16BE(m.data() + 38, uint16_t(announced < 0 ? int(ids.size()) : announced));
        for (size_t i = 0; i < ids.size(); ++i)
            hostmsg::PutU16BE(m.data() + 46 + 2 * i, ids[i]);
        return m;
    }
    // Reply of 102 bytes: the member at 38, a branch name padded to 25 bytes at 43, the branch at
    // 68, then buy set, buy used, sell set and sell used as doubles at 70, 78, 86 and 94.
    static Bytes Limits(int16_t code, uint16_t branch, double buySet, double buyUsed, double sellSet, double sellUsed,
                        const char* member = "AB12")
    {
        Bytes m = Reply(code, 102);
        std::memcpy(m.data() + 38, member, std::strlen(member));
        std::memcpy(m.data() + 43, "NORTH                    ", 25);
        hostmsg::ByteWriter(m).U16(68, branch).F64(70, buySet).F64(78, buyUsed).F64(86, sellSet).F64(94, sellUsed);
        return m;
    }
    // A successful 5717 answers for branch 12 with sell set 2.55e8, which the page shows as
    // "25.50". Error 16488 carries the refusal text that the bulk upload test depends on.
    static Bytes SetReply(int16_t error = 0)
    {
        return error ? ErrorReply(5717, error, error == 16488 ? "Bulk Update not allowed." : "Refused.")
                     : Limits(5717, 12, -1.0, 0, 2.55e8, 0);
    }
};

// Opening the page sends one 5122 on market 1, and Query stays disabled until the branch list
// arrives.
TEST_F(BranchLimitsPage, OpensOnTheLendingMarketAndListsBranchesOnce)
{
    CBranchLimits page;
    PumpAll();
    EXPECT_EQ(page.Market(), 1);
    ASSERT_EQ(net[1]->Requests(5122).size(), 1u);
    EXPECT_EQ(page.Status(), "Sending Message To Host - Please wait.");
    EXPECT_FALSE(page.IsEnabled(CBranchLimits::IDC_QUERY));
    EXPECT_FALSE(page.Item(1110)->isVisibleTo(&page)) << "the options rows are hidden on the lending market";

    // Duplicates are dropped in order of first appearance, so four ids give three entries.
    Deliver(page, BranchList({12, 5, 12, 30}));
    auto* list = qobject_cast<QComboBox*>(page.Item(CBranchLimits::IDC_BRANCH_LIST));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "12");
    EXPECT_EQ(list->itemText(1), "5");
    EXPECT_EQ(list->itemText(2), "30");
    EXPECT_TRUE(page.IsEnabled(CBranchLimits::IDC_QUERY));

    // A list announcing more numbers than arrived adds nothing.
    Deliver(page, BranchList({40, 41}, 3));
    EXPECT_EQ(list->count(), 3);
}

// The query sends 5124 with the chosen branch big-endian at offset 68.
TEST_F(BranchLimitsPage, QueryShowsTheLimitsAndModifySendsTheNewOnes)
{
    CBranchLimits page;
    Deliver(page, BranchList({12}));
    page.Click(CBranchLimits::IDC_QUERY);
    PumpAll();
    const auto queries = net[1]->Requests(5124);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(hostmsg::GetU16BE(queries[0].data() + 68), 12);

    // Amounts are shown divided by 1e7 (5.0e8 gives "50.00", 1.0e8 gives "10.00"). A set limit of
    // -1 shows as "Unlimited", and a used limit of -1 shows as empty.
    Deliver(page, Limits(5125, 12, -1.0, -1.0, 5.0e8, 1.0e8));
    EXPECT_EQ(page.Text(CBranchLimits::IDC_BRANCH_ID), "12");
    EXPECT_EQ(page.Text(CBranchLimits::IDC_BRANCH_NAME), "NORTH");
    EXPECT_EQ(page.Text(CBranchLimits::IDC_BUY_SET), "Unlimited");
    EXPECT_EQ(page.Text(CBranchLimits::IDC_BUY_USED), "");
    EXPECT_EQ(page.Text(CBranchLimits::IDC_SELL_SET), "50.00");
    EXPECT_EQ(page.Text(CBranchLimits::IDC_SELL_USED), "10.00");
    EXPECT_TRUE(page.IsChecked(CBranchLimits::IDC_BUY_UNLIMITED));
    EXPECT_FALSE(page.IsEnabled(CBranchLimits::IDC_BUY_NEW));
    EXPECT_TRUE(page.IsEnabled(CBranchLimits::IDC_MODIFY));

    // Buy stays unlimited; an empty new sell value re-sends the shown set limit... then 25.5.
    page.SetText(CBranchLimits::IDC_SELL_NEW, "25.5");
    page.Click(CBranchLimits::IDC_MODIFY);
    PumpAll();
    const auto sets = net[1]->Requests(5716);
    ASSERT_EQ(sets.size(), 1u);
    // Buy goes out as -1 because the Unlimited box is checked and its new field is disabled.
    EXPECT_EQ(F64At(sets[0], 70), -1.0);
    EXPECT_EQ(F64At(sets[0], 78), -1.0) << "used limits go back as received";
    // The new sell value is scaled back by 1e7: 25.5 becomes 2.55e8.
    EXPECT_EQ(F64At(sets[0], 86), 2.55e8);
    EXPECT_EQ(F64At(sets[0], 94), 1.0e8);

    // A reply whose member differs from "AB12" must not be taken as the answer.
    Deliver(page, Limits(5717, 12, -1.0, -1.0, 2.55e8, 1.0e8, "ZZ9"));
    EXPECT_NE(page.Status(), "Modify Successful") << "another member's reply is no answer";
    Deliver(page, Limits(5717, 12, -1.0, -1.0, 2.55e8, 1.0e8));
    EXPECT_EQ(page.Status(), "Modify Successful");
    // After success, the shown set limit comes from the reply: 2.55e8 gives "25.50".
    EXPECT_EQ(page.Text(CBranchLimits::IDC_SELL_SET), "25.50");

    // A set reply the page did not ask for is ignored.
    page.SetText(CBranchLimits::IDC_BRANCH_ID, "x");
    Deliver(page, Limits(5717, 13, 1, 1, 1, 1));
    EXPECT_EQ(page.Text(CBranchLimits::IDC_BRANCH_ID), "x");
}

TEST_F(BranchLimitsPage, ErrorReplyShowsItsTextAndEnablesModifyAgain)
{
    CBranchLimits page;
    Deliver(page, BranchList({12}));
    page.Click(CBranchLimits::IDC_MODIFY);
    Deliver(page, ErrorReply(5717, 16054, "Invalid branch. xx"));
    // Only "Invalid branch." is shown; the trailing " xx" of the host text is dropped.
    EXPECT_EQ(page.Status(), "Invalid branch.");
    EXPECT_TRUE(page.IsEnabled(CBranchLimits::IDC_MODIFY));
}

// Five lines, one of them blank. Branch 1000 is never sent and gets 16054, so only branches 12, 13
// and 14 go out, one after each reply. The result replaces a line's fifth field, and later fields
// are kept.
TEST_F(BranchLimitsPage, UploadSendsOneLineAtATimeAndWritesTheResults)
{
    const QString path = WriteFile("branches.csv", "AB12,12,Unlimited,25.5\n"
                                                    "\n"
                                                    "AB12,1000,1,1\n"
                                                    "AB12,13,1,2\n"
                                                    "AB12,14,1,2,old result,kept\n");
    CBranchLimits page;
    page.SetText(CBranchLimits::IDC_UPLOAD_FILE, path);
    page.Click(CBranchLimits::IDC_UPLOAD);
    PumpAll();
    EXPECT_EQ(page.Text(CBranchLimits::IDC_UPLOAD), "Stop");
    auto sets = net[1]->Requests(5716);
    ASSERT_EQ(sets.size(), 1u) << "one line outstanding at a time";
    EXPECT_EQ(Text(sets[0], 6, 2), "BB");
    // The count of 5 includes the blank line, while the final summary counts 4 records.
    EXPECT_EQ(page.Status(), "1 of 5 lines processed. Request sent to host. Waiting for response.");

    // Another message meanwhile is not the answer.
    Deliver(page, Limits(5125, 12, 1, 1, 1, 1));
    EXPECT_EQ(net[1]->Requests(5716).size(), 1u);

    Deliver(page, SetReply());
    // Each PumpUntil waits up to 60000 for the page to send the next line after a reply.
    ASSERT_TRUE(kz::PumpUntil([&] { return net[1]->Requests(5716).size() == 2; }, 60000));
    Deliver(page, SetReply(16017));
    ASSERT_TRUE(kz::PumpUntil([&] { return net[1]->Requests(5716).size() == 3; }, 60000));
    Deliver(page, SetReply());
    ASSERT_TRUE(kz::PumpUntil([&] { return page.Text(CBranchLimits::IDC_UPLOAD) == "Upload"; }, 60000));
    EXPECT_EQ(page.Status(), "Upload process finished. See file for details. (4 Records Processed: 2 Successful: 2 Failed)");
    EXPECT_EQ(ReadFile(path), "AB12,12,Unlimited,25.5,Success\n"
                              "\n"
                              "AB12,1000,1,1,16054\n"
                              "AB12,13,1,2,16017\n"
                              "AB12,14,1,2,Success,kept\n");
}

// Refusal 16488 ends the upload at once: no second request, and the second line gets no result.
TEST_F(BranchLimitsPage, BulkUpdateRefusalStopsTheUpload)
{
    const QString path = WriteFile("b.txt", "AB12,12,1,1\nAB12,13,1,1\n");
    CBranchLimits page;
    page.SetText(CBranchLimits::IDC_UPLOAD_FILE, path);
    page.Click(CBranchLimits::IDC_UPLOAD);
    PumpAll();
    Deliver(page, SetReply(16488));
    PumpAll();
    EXPECT_EQ(net[1]->Requests(5716).size(), 1u);
    EXPECT_EQ(page.Status(), "Upload process stopped. See file for details. (1 Records Processed: 0 Successful: 1 Failed)");
    EXPECT_EQ(ReadFile(path), "AB12,12,1,1,16488\nAB12,13,1,1\n");
}

TEST_F(BranchLimitsPage, UploadWaitsTheIntervalBetweenLines)
{
    // A nonzero limits value on the market session sets the wait between one reply and the next
    // line.
    gApp.m_MarketSession[1].m_wLimitsValue = 300;
    const QString path = WriteFile("b.csv", "AB12,12,1,1\nAB12,13,1,1\n");
    CBranchLimits page;
    page.SetText(CBranchLimits::IDC_UPLOAD_FILE, path);
    page.Click(CBranchLimits::IDC_UPLOAD);
    PumpAll();
    Deliver(page, SetReply());
    EXPECT_EQ(net[1]->Requests(5716).size(), 1u) << "the next line waits for the interval";
    ASSERT_TRUE(kz::PumpUntil([&] { return net[1]->Requests(5716).size() == 2; }, 60000));
    Deliver(page, SetReply());
}

// The report has nine lines. An unlimited buy set prints as "UL", with a legend on the last line;
// an unlimited used limit prints blank.
TEST_F(BranchLimitsPage, PrintLines)
{
    CBranchLimits page;
    Deliver(page, BranchList({12}));
    page.Click(CBranchLimits::IDC_QUERY);
    Deliver(page, Limits(5125, 12, -1.0, -1.0, 5.0e8, 1.0e8));
    const QStringList lines = page.PrintLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "BRANCH ORDER VALUE LIMIT");
    EXPECT_EQ(lines[1], "End of Report");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], QString(90, '-'));
    EXPECT_EQ(lines[4], "Branch Id  Branch Name          Buy_Set_Lmt  Sell_Set_Lmt  Buy_Used_Lmt  Sell_Used_Lmt  ");
    EXPECT_EQ(lines[6], "12         NORTH                UL           50.00                       10.00       ");
    EXPECT_EQ(lines[8], "UL  -->   Unlimited");
}

} // namespace
