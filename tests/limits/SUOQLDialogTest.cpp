// The SUOQL window: listing, adding, modifying and deleting limits, the trading options, the
// printed lines and the bulk upload, against a recorded interactive window.
#include "LimitsFixture.h"
#include "SUOQLFixture.h"

#include "limits/CSUOQLDialog.h"

#include <QComboBox>

namespace {

using namespace limitstest;

// Opens the SUOQL dialog over a recording helper and builds host replies in the layouts the dialog
// reads.
class SUOQLDialogTest : public LimitsFixture
{
protected:
    // Points into the helper the dialog owns. It is null until Open() runs and is valid only while
    // that dialog lives.
    TestSUOQLHelper* helper = nullptr;

    void SetUp() override
    {
        LimitsFixture::SetUp();
        // Turning the limits flag on makes the function available by default. A test that needs it
        // off clears it before Open().
        gApp.m_MarketSession[1].m_bLimitsFlag = 1;
    }
    std::unique_ptr<CSUOQLDialog> Open()
    {
        auto h = std::make_unique<TestSUOQLHelper>();
        helper = h.get();
        // The dialog takes ownership of the helper. Pumping afterwards sends its opening user-list
        // request (5110).
        auto d = std::make_unique<CSUOQLDialog>(nullptr, std::move(h));
        PumpAll();
        return d;
    }
    static Bytes Record(int16_t code, int32_t user, char action, const char* symbol, int32_t buySet, int32_t buyUsed,
                        int32_t sellSet, int32_t sellUsed, int16_t error = 0)
    {
        // A 96-byte message. The user is at 38, the action byte at 47, the symbol space-padded in
        // the ten bytes from 49, and the four limits are 32-bit fields at 60, 64, 68 and 72.
        Bytes m = kztest::HostMessage(code, 96, error);
        hostmsg::ByteWriter(m).I32(38, user).I32(60, buySet).I32(64, buyUsed).I32(68, sellSet).I32(72, sellUsed);
        m[47] = uint8_t(action);
        std::memset(m.data() + 49, ' ', 10);
        std::memcpy(m.data() + 49, symbol, std::strlen(symbol));
        return m;
    }
    static Bytes Query(std::vector<SUOQL_ROW> rows, int16_t total, int16_t announced = -1)
    {
        // A 50-byte header plus 26 bytes per row. Two rows give 102 bytes.
        Bytes m = kztest::HostMessage(5113, int(50 + 26 * rows.size()));
        hostmsg::ByteWriter w(m);
        // The reply carries user 15 at 38, the announced record count at 46 (by default the number
        // of rows), and the total at 48.
        w.U32(38, 15).I16(46, announced < 0 ? int16_t(rows.size()) : announced).I16(48, total);
        m[42] = 'E';
        m[43] = 'Y';
        m[44] = 'Y';
        // Row i starts at 50 + 26 × i, so the second row's symbol is at 76 and its buy set limit
        // is at 86.
        for (size_t i = 0; i < rows.size(); ++i) {
            std::memset(m.data() + 50 + 26 * i, ' ', 10);
            std::memcpy(m.data() + 50 + 26 * i, rows[i].symbol.data(), rows[i].symbol.size());
            w.I32(60 + 26 * i, rows[i].buySet).I32(64 + 26 * i, rows[i].buyUsed).I32(68 + 26 * i, rows[i].sellSet)
                .I32(72 + 26 * i, rows[i].sellUsed);
        }
        return m;
    }
};

TEST_F(SUOQLDialogTest, ACorporateManagerGetsTheUsersOfTheMemberButNotHimself)
{
    auto d = Open();
    ASSERT_EQ(net[1]->Requests(5110).size(), 1u);
    EXPECT_TRUE(d->IsEnabled(CSUOQLDialog::IDC_ADD_MODIFY));
    EXPECT_TRUE(d->IsEnabled(CSUOQLDialog::IDC_BULK));
    // 46 header bytes plus two 4-byte user ids. The count 2 is at offset 38.
    Bytes list = kztest::HostMessage(5111, 46 + 8);
    hostmsg::PutU16BE(list.data() + 38, 2);
    hostmsg::PutU32BE(list.data() + 46, 4000);
    hostmsg::PutU32BE(list.data() + 50, 15);
    Deliver(*d, list);
    auto* users = qobject_cast<QComboBox*>(d->Item(CSUOQLDialog::IDC_USER));
    // The list repeats the own id 4000, but the box holds it once.
    EXPECT_EQ(users->count(), 2) << "the own id once, and 15";
}

TEST_F(SUOQLDialogTest, WithoutTheFunctionNothingIsOffered)
{
    gApp.m_MarketSession[1].m_bLimitsFlag = 0;
    auto d = Open();
    EXPECT_EQ(d->Status(), "Function Not Available");
    EXPECT_FALSE(d->IsEnabled(CSUOQLDialog::IDC_VIEW));
    // Without the flag, the dialog does not even ask for the user list.
    EXPECT_TRUE(net[1]->Requests(5110).empty());
}

// The capital market chosen offers nothing; the lending market chosen again after it logged off
// stays chosen and says that it needs a logon.
TEST_F(SUOQLDialogTest, TheMarketChoiceSaysWhatIsAvailable)
{
    auto d = Open();
    auto* market = qobject_cast<QComboBox*>(d->Item(CSUOQLDialog::IDC_MARKET));
    ASSERT_EQ(market->count(), 2);
    // The market is chosen by item data, 0 or 1, not by index.
    market->setCurrentIndex(market->findData(0));
    d->Click(CSUOQLDialog::IDC_MARKET);
    EXPECT_EQ(d->Status(), "Function Not Available");
    EXPECT_FALSE(d->IsEnabled(CSUOQLDialog::IDC_VIEW));
    // The market choice disables View but leaves the bulk box enabled.
    EXPECT_TRUE(d->IsEnabled(CSUOQLDialog::IDC_BULK)) << "a corporate manager keeps the bulk box";

    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    market->setCurrentIndex(market->findData(1));
    d->Click(CSUOQLDialog::IDC_MARKET);
    EXPECT_EQ(d->Status(), "Functionality available only after logon.");
    // The lending market remains chosen so the status can say it needs a logon.
    EXPECT_EQ(market->currentData().toInt(), 1);
}

TEST_F(SUOQLDialogTest, ViewOfAnotherUserListsTheReplyAndRefusesTooManyRecords)
{
    auto d = Open();
    d->SetText(CSUOQLDialog::IDC_USER, "15");
    d->Click(CSUOQLDialog::IDC_VIEW);
    PumpAll();
    const auto q = net[1]->Requests(5112);
    ASSERT_EQ(q.size(), 1u);
    // The query leaves the ten symbol bytes at 50 blank.
    EXPECT_EQ(Text(q[0], 50, 10), std::string(10, ' '));
    Deliver(*d, Query({{"IDZO", -1, 0, 100, 5}, {"TBZ", 10, 2, 20, 0}}, 2));
    const auto rows = d->Rows();
    ASSERT_EQ(rows.size(), 2);
    // A buy set limit of -1 is shown as "unlimited".
    EXPECT_EQ(rows[0], (QStringList{"IDZO", "unlimited", "0", "100", "5"}));
    // The view's total is right-aligned in four characters.
    EXPECT_EQ(d->Text(CSUOQLDialog::IDC_TOTAL), "   2");
    // The trading option is checked from the reply's header.
    EXPECT_TRUE(d->IsChecked(CSUOQLDialog::IDC_LIMIT_TRADING));

    // The reply announces 18 records with a total of 20. Resizing to 50 + 26 × 18 = 518 bytes and
    // fixing the length field makes the count the only thing refused.
    Bytes many = Query({}, 20, 18);
    many.resize(50 + 26 * 18);
    hostmsg::SetMessageLength(many.data(), int16_t(many.size()));
    Deliver(*d, many);
    EXPECT_EQ(d->Status(), "Error in response - Please Try Again ");
    // A refused reply clears the list.
    EXPECT_TRUE(d->Rows().empty());
}

TEST_F(SUOQLDialogTest, ViewOfTheOwnLimitsReadsTheLocalRecords)
{
    auto d = Open();
    // For the own user the dialog reads the helper's local records instead of asking the host.
    helper->own["TBZ"] = SUOQL_ROW{"TBZ", 5, 1, -1, 0};
    helper->own["IDZO"] = SUOQL_ROW{"IDZO", 7, 0, 9, 0};
    d->SetText(CSUOQLDialog::IDC_USER, "4000");
    d->Click(CSUOQLDialog::IDC_VIEW);
    const auto rows = d->Rows();
    ASSERT_EQ(rows.size(), 2);
    // IDZO is listed first although TBZ was added to the helper first.
    EXPECT_EQ(rows[0][0], "IDZO");
    EXPECT_EQ(rows[1][3], "unlimited");
    EXPECT_TRUE(d->IsEnabled(CSUOQLDialog::IDC_PRINT));
    EXPECT_TRUE(net[1]->Requests(5112).empty());

    const QStringList lines = d->PrintLines();
    // The printout has six lines: the end-of-report line, the user line, the column heads, then
    // one line per record.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], CSUOQLHelper::FormatEndOfReportLine());
    EXPECT_TRUE(lines[2].startsWith("User Id  : 4000  "));
    EXPECT_EQ(lines[3], CSUOQLHelper::FormatColumnHeadLine());
    // Each number is right-aligned in a 20-character column, and "unlimited" fills nine characters
    // of its column.
    EXPECT_EQ(lines[5], "  TBZ        " + QString(19, ' ') + "5" + QString(19, ' ') + "1" + QString(11, ' ') + "unlimited"
                            + QString(19, ' ') + "0");
}

TEST_F(SUOQLDialogTest, AnAddGoesOutOnlyAfterTheHostAcceptedItsDetailsRequest)
{
    auto d = Open();
    d->SetText(CSUOQLDialog::IDC_USER, "15");
    d->Click(CSUOQLDialog::IDC_ADD_MODIFY);
    EXPECT_EQ(d->Status(), "Add Modify SUOQL Selected");
    d->SetText(CSUOQLDialog::IDC_SYMBOL, "IDZO");
    // The details request (1063) must be answered without error before Add is enabled.
    d->Click(CSUOQLDialog::IDC_GET_DETAILS);
    PumpAll();
    ASSERT_EQ(net[1]->Requests(1063).size(), 1u);
    Deliver(*d, Record(1064, 15, 'A', "IDZO", 0, 0, 0, 0));
    EXPECT_TRUE(d->IsEnabled(CSUOQLDialog::IDC_ADD));

    d->SetText(CSUOQLDialog::IDC_NEW_BUY, "100");
    d->SetText(CSUOQLDialog::IDC_NEW_SELL, "200");
    // Add sends a fresh details request first. The add itself (5730) waits for that answer.
    d->Click(CSUOQLDialog::IDC_ADD);
    PumpAll();
    ASSERT_EQ(net[1]->Requests(1063).size(), 2u);
    // The error 16265 refuses the details request, so the add is dropped and the error text shown.
    Deliver(*d, Record(1064, 15, 'A', "IDZO", 0, 0, 0, 0, 16265));
    EXPECT_TRUE(net[1]->Requests(5730).empty()) << "a refused details request sends no add";
    EXPECT_EQ(d->Status(), "Order quantity limit already set for the selected Symbol.");

    d->Click(CSUOQLDialog::IDC_ADD);
    Deliver(*d, Record(1064, 15, 'A', "IDZO", 0, 0, 0, 0));
    const auto sets = net[1]->Requests(5730);
    ASSERT_EQ(sets.size(), 1u);
    // The add carries action 'A' at 47, and the new buy and sell limits at 60 and 68.
    EXPECT_EQ(sets[0][47], 'A');
    EXPECT_EQ(hostmsg::GetU32BE(sets[0].data() + 60), 100u);
    EXPECT_EQ(hostmsg::GetU32BE(sets[0].data() + 68), 200u);
    // The 5731 confirmation adds the row, and the total becomes "1".
    Deliver(*d, Record(5731, 15, 'A', "IDZO", 100, 0, 200, 0));
    EXPECT_EQ(d->Status(), "Add Successful.");
    ASSERT_EQ(d->Rows().size(), 1);
    EXPECT_EQ(d->Text(CSUOQLDialog::IDC_TOTAL), "1");
}

TEST_F(SUOQLDialogTest, ModifyRefusalsAndDelete)
{
    auto d = Open();
    d->SetText(CSUOQLDialog::IDC_USER, "15");
    d->Click(CSUOQLDialog::IDC_VIEW);
    Deliver(*d, Query({{"IDZO", 50, 40, 100, 5}, {"TBZ", 10, 2, 20, 0}}, 2));
    d->Click(CSUOQLDialog::IDC_ADD_MODIFY);
    d->Check(CSUOQLDialog::IDC_MOD_RADIO, true);
    d->SetText(CSUOQLDialog::IDC_SYMBOL, "IDZO");
    d->Click(CSUOQLDialog::IDC_GET_DETAILS);
    // The details reply fills the set limits: buy 50 with 40 used, sell 100 with 5 used.
    Deliver(*d, Record(5115, 15, 'M', "IDZO", 50, 40, 100, 5));
    EXPECT_EQ(d->Text(CSUOQLDialog::IDC_BUY_SET), "50");
    struct Case { const char* buy; const char* sell; const char* status; };
    // Refused in turn: nothing entered, buy below the 40 used, sell below the 5 used, and both
    // equal to the set limits.
    const Case cases[] = {
        {"", "", "No Limits Entered."},
        {"30", "", "New Buy Set Limit less than the Used Limit."},
        {"", "4", "New Sell Set Limit less than the Used Limit."},
        {"50", "100", "Limits not changed."},
    };
    for (const Case& c : cases) {
        d->SetText(CSUOQLDialog::IDC_NEW_BUY, c.buy);
        d->SetText(CSUOQLDialog::IDC_NEW_SELL, c.sell);
        d->Click(CSUOQLDialog::IDC_MODIFY);
        EXPECT_EQ(d->Status(), c.status) << c.buy << "/" << c.sell;
    }
    PumpAll();
    EXPECT_TRUE(net[1]->Requests(5730).empty());
    // The sell box still holds 100 from the last case, so the modify sends buy 60 and sell 100.
    d->SetText(CSUOQLDialog::IDC_NEW_BUY, "60");
    d->Click(CSUOQLDialog::IDC_MODIFY);
    Deliver(*d, Record(5731, 15, 'M', "IDZO", 60, 40, 100, 5));
    EXPECT_EQ(d->Status(), "Modify Successful.");
    EXPECT_EQ(d->Rows()[0][1], "60");

    // Delete acts on the selected row, TBZ.
    d->SelectRow(1);
    d->Click(CSUOQLDialog::IDC_DELETE);
    PumpAll();
    const auto sets = net[1]->Requests(5730);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1][47], 'D');
    EXPECT_EQ(Text(sets[1], 49, 10), "TBZ       ");
    // A delete sends its limits as zero.
    EXPECT_EQ(hostmsg::GetU32BE(sets[1].data() + 60), 0u);
    Deliver(*d, Record(5731, 15, 'D', "TBZ", 0, 0, 0, 0));
    EXPECT_EQ(d->Status(), "Delete Successful.");
    // The confirmed delete removes TBZ's row.
    EXPECT_EQ(d->Rows().size(), 1);
}

TEST_F(SUOQLDialogTest, BulkUploadSendsOneRecordAtATimeAndStopsOnBulkRefusal)
{
    // Four records: a valid add, an add for an unknown symbol, a modify, and a delete that the
    // refusal leaves unsent.
    const QString path = WriteFile("bulk.csv", "15,A,IDZO,10,20\n15,A,NOSUCH,1,1\n15,M,TBZ,5,5\n15,D,IDZO\n");
    auto d = Open();
    d->Click(CSUOQLDialog::IDC_BULK);
    EXPECT_EQ(d->Status(), "Bulk Upload Selected");
    d->SetText(CSUOQLDialog::IDC_BULK_FILE, path);
    d->Click(CSUOQLDialog::IDC_BULK_START);
    PumpAll();
    // All four records of the file are counted before any is sent.
    EXPECT_EQ(d->Text(CSUOQLDialog::IDC_RECORDS), "4");
    ASSERT_EQ(net[1]->Requests(5730).size(), 1u);
    // Bulk sends mark byte 48 with 'Y'.
    EXPECT_EQ(net[1]->Requests(5730)[0][48], 'Y');
    Deliver(*d, Record(5731, 15, 'A', "IDZO", 10, 0, 20, 0));
    // The next record goes out only after the confirmation, and not at once, so events are pumped
    // for up to 60 seconds.
    ASSERT_TRUE(kz::PumpUntil([&] { return net[1]->Requests(5730).size() == 2; }, 60000));
    EXPECT_EQ(Text(net[1]->Requests(5730)[1], 49, 10), "TBZ       ") << "the record that failed its checks was skipped";
    // The bulk refusal 16488 stops the run, so the IDZO delete is never sent.
    Deliver(*d, Record(5731, 15, 'M', "TBZ", 0, 0, 0, 0, 16488));
    EXPECT_FALSE(d->BulkRunning());
    EXPECT_EQ(d->Status(), "Bulk Update stopped.");
    PumpAll();
    EXPECT_EQ(net[1]->Requests(5730).size(), 2u);
    // The file is rewritten in padded columns with CRLF line ends. Each line ends with its result,
    // and the skipped and unsent records get their own codes.
    EXPECT_EQ(ReadFile(path), "15   ,A,IDZO      ,10       ,20       ,Success  \r\n"
                              "15   ,A,NOSUCH    ,1        ,1        ,30007    \r\n"
                              "15   ,M,TBZ       ,5        ,5        ,16488    \r\n"
                              "15   ,D,IDZO      ,         ,         ,548      \r\n");
    // The stop is also reported in a message box.
    EXPECT_FALSE(boxes.texts().empty());
}

} // namespace

#include <QTest>

namespace {

using namespace limitstest;

TEST_F(SUOQLDialogTest, EnterViewsWithoutAMode)
{
    auto d = Open();
    d->SetText(CSUOQLDialog::IDC_USER, "15");
    // With no mode chosen, Enter runs View and sends one query (5112).
    QTest::keyClick(d.get(), Qt::Key_Return);
    PumpAll();
    EXPECT_EQ(net[1]->Requests(5112).size(), 1u);
}

} // namespace
