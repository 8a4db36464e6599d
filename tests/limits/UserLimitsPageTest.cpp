// The user limits page: its user list, the refusals of Modify, the quantity limit reply it is
// not meant to read, and its upload.
#include "LimitsFixture.h"

#include "limits/CUserLimits.h"

#include <QComboBox>

namespace {

using namespace limitstest;

// Builds limits replies whose user, dealer text and eight figures the page reads.
class UserLimitsPage : public LimitsFixture
{
protected:
    // branch buy set/used, user buy set/used, branch sell set/used, user sell set/used (lakhs)
    static Bytes Limits(int16_t code, uint32_t user, std::array<double, 8> lakhs)
    {
        Bytes m = Reply(code, 140);
        std::memcpy(m.data() + 38, "AB12", 4);
        std::memcpy(m.data() + 46, "DEALER ONE               ", 25);
        hostmsg::ByteWriter w(m);
        w.U16(44, 7).U32(72, user);
        for (size_t i = 0; i < 8; ++i)
            w.F64(76 + 8 * i, lakhs[i] < 0 ? -1.0 : lakhs[i] * 1e7);
        return m;
    }
};

// The page asks for the user list once when it is built. Ids from several replies are merged,
// repeats dropped and sorted by value, so "7" precedes "12" and "100" comes last.
TEST_F(UserLimitsPage, ListsUsersInNumericOrderOnce)
{
    CUserLimits page;
    PumpAll();
    ASSERT_EQ(net[1]->Requests(5126).size(), 1u);
    Deliver(page, UserList({100, 12, 7, 12}));
    Deliver(page, UserList({50, 100}));
    auto* list = qobject_cast<QComboBox*>(page.Item(CUserLimits::IDC_USER_LIST));
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    EXPECT_EQ(items, (QStringList{"7", "12", "50", "100"}));
}

TEST_F(UserLimitsPage, ModifyRefusesLimitsOutsideTheBranchAndBelowTheUsed)
{
    CUserLimits page;
    Deliver(page, UserList({15}));
    page.Click(CUserLimits::IDC_QUERY);
    PumpAll();
    ASSERT_EQ(net[1]->Requests(5128).size(), 1u);
    // Branch buy 50 with user buy used 20, and the branch sell side unlimited.
    Deliver(page, Limits(5129, 15, {50, 0, 30, 20, -1, -1, 10, 0}));
    EXPECT_EQ(page.Text(CUserLimits::IDC_BRANCH_BUY_SET), "50.00");
    EXPECT_EQ(page.Text(CUserLimits::IDC_BUY_USED), "20.00");
    EXPECT_EQ(page.Text(CUserLimits::IDC_BRANCH_SELL_SET), "Unlimited");

    struct Case { const char* buy; bool buyUnlimited; const char* sell; bool sellUnlimited; const char* status; };
    // In order: above the branch's 50, unlimited under a limited branch, below the 20 already
    // used, and then a valid 40 with sell unlimited.
    const Case cases[] = {
        {"60", false, "", false, "Buy User Limit should not exceed Buy branch limit"},
        {"", true, "", false, "Buy User Limit should not exceed Buy branch limit"},
        {"10", false, "", false, "Buy User Limit should not be less than used Buy limit"},
        {"40", false, "", true, nullptr},
    };
    for (const Case& c : cases) {
        page.Check(CUserLimits::IDC_BUY_UNLIMITED, c.buyUnlimited);
        page.Check(CUserLimits::IDC_SELL_UNLIMITED, c.sellUnlimited);
        page.SetText(CUserLimits::IDC_BUY_NEW, c.buy);
        page.SetText(CUserLimits::IDC_SELL_NEW, c.sell);
        // The button is enabled before each click so every case reaches the checks.
        page.Enable(CUserLimits::IDC_MODIFY, true);
        page.Click(CUserLimits::IDC_MODIFY);
        PumpAll();
        if (c.status) {
            EXPECT_EQ(page.Status(), c.status) << c.buy;
            EXPECT_TRUE(net[1]->Requests(5719).empty()) << "a refusal sends nothing";
        }
    }
    const auto sets = net[1]->Requests(5719);
    ASSERT_EQ(sets.size(), 1u);
    // 40 lakhs at the user buy set field (76 + 16) is 40 × 1e7.
    EXPECT_EQ(F64At(sets[0], 92), 4.0e8);
    EXPECT_EQ(F64At(sets[0], 124), -1.0) << "unlimited under an unlimited branch";
    EXPECT_EQ(F64At(sets[0], 76), 5.0e8) << "the branch limits go back as received";
}

// A 5731 reply with the same "AB12" text must not be taken for a user limits reply: the name field
// keeps what was typed and no success is reported.
TEST_F(UserLimitsPage, TheQuantityLimitReplyIsNotReadAsUserLimits)
{
    CUserLimits page;
    Deliver(page, UserList({15}));
    page.SetText(CUserLimits::IDC_USER_NAME, "kept");
    Bytes suoql = Reply(5731, 96);
    std::memcpy(suoql.data() + 38, "AB12", 4);
    Deliver(page, suoql);
    EXPECT_EQ(page.Text(CUserLimits::IDC_USER_NAME), "kept");
    EXPECT_NE(page.Status(), "Modify Successful");
}

TEST_F(UserLimitsPage, UploadOnTheLendingMarketGoesOnAtOnceAndWritesTheSixthField)
{
    gApp.m_MarketSession[1].m_wLimitsValue = 60000; // not used on this market
    // The second line has user 0, which the page refuses itself; the other two are sent.
    const QString path = WriteFile("u.csv", "AB12,7,15,10,Unlimited\nAB12,7,0,10,10\nAB12,7,16,1,1\n");
    CUserLimits page;
    page.SetText(CUserLimits::IDC_UPLOAD_FILE, path);
    page.Click(CUserLimits::IDC_UPLOAD);
    PumpAll();
    auto sets = net[1]->Requests(5719);
    ASSERT_EQ(sets.size(), 1u);
    // Upload requests carry "BU" in bytes 6 and 7.
    EXPECT_EQ(Text(sets[0], 6, 2), "BU");
    Deliver(page, Limits(5720, 15, {}));
    PumpAll();
    ASSERT_EQ(net[1]->Requests(5719).size(), 2u) << "the refused line is skipped and the next goes at once";
    Deliver(page, Limits(5720, 16, {}));
    PumpAll();
    EXPECT_EQ(page.Text(CUserLimits::IDC_UPLOAD), "Upload");
    // Each line gets its result as a sixth field: "Success" for a replied line and the refusal
    // code 16001 for user 0.
    EXPECT_EQ(ReadFile(path), "AB12,7,15,10,Unlimited,Success\nAB12,7,0,10,10,16001\nAB12,7,16,1,1,Success\n");
}

// With market 1 logged off, the page works on market 0 and sends that session's fourth LogOn
// value, 9, in its user list request.
TEST_F(UserLimitsPage, BranchManagerOnTheCapitalMarketAsksForHisBranchAndWaitsTheInterval)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    gApp.m_MarketSession[1].m_nUserType = 0;
    LogOn(0, 5000, 5, 9);
    gApp.m_MarketSession[0].m_wLimitsValue = 300;
    const QString path = WriteFile("u.txt", "AB12,9,15,1,1\nAB12,9,16,1,1\n");
    CUserLimits page;
    PumpAll();
    EXPECT_EQ(page.Market(), 0);
    const auto lists = net[0]->Requests(5126);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(hostmsg::GetU16BE(lists[0].data() + 44), 9);
    page.SetText(CUserLimits::IDC_UPLOAD_FILE, path);
    page.Click(CUserLimits::IDC_UPLOAD);
    PumpAll();
    Deliver(page, Limits(5720, 15, {}), 0);
    // After the first reply the second line is not sent at once; it goes only after the interval
    // set by m_wLimitsValue, waited for up to 60000 ms.
    EXPECT_EQ(net[0]->Requests(5719).size(), 1u);
    ASSERT_TRUE(kz::PumpUntil([&] { return net[0]->Requests(5719).size() == 2; }, 60000));
    Deliver(page, Limits(5720, 16, {}), 0);
}

} // namespace
