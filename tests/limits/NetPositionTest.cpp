// The net position: rows, totals and the net value at the last price from the trades of the
// lending market's database; the price questions to the host and their replies; the window.
#include "NetPositionFixture.h"

#include <QComboBox>
#include <QListWidget>

namespace {

using namespace netpostest;

class NetPosition : public NetPositionFixture
{
};

// Checks the figures of each position, the one price question for a symbol that has no stored
// price, the totals and boxes while that answer is awaited, and the rows that follow the answer.
TEST_F(NetPosition, PositionsTotalsAndPricesOfTheDay)
{
    // The counts and values below all depend on the trades this seed puts in the lending market's
    // database.
    SeedDay();
    CNetPosSheet sheet;
    // The page is dereferenced without a check because the fixture logs the lending market on;
    // when it is logged off, Page() returns null.
    CNetPosPageCM& page = *sheet.Page();
    CNetPositionCM& e = page.Engine();

    // The five positions are A1 and B2 in ABC, AB12 in ABC, and A1 and B2 in XYZ. They are keyed
    // by account and symbol together.
    ASSERT_EQ(e.Entries().size(), 5u);
    const CLINETPOS* a1 = Find(e, "A1", "ABC");
    ASSERT_NE(a1, nullptr);
    // The cancelled trade and the auction trade count for nothing.
    EXPECT_EQ(a1->buyQty, 10);
    EXPECT_EQ(a1->sellQty, 4);
    EXPECT_EQ(a1->netQty, 6);
    // The averages are value over quantity: 100 / 10 gives 10 and 60 / 4 gives 15.
    EXPECT_DOUBLE_EQ(a1->buyValue, 100.0);
    EXPECT_DOUBLE_EQ(a1->sellValue, 60.0);
    EXPECT_DOUBLE_EQ(a1->avgBuy, 10.0);
    EXPECT_DOUBLE_EQ(a1->avgSell, 15.0);
    // Net value is sell value minus buy value: 60 - 100 = -40.
    EXPECT_DOUBLE_EQ(a1->netValue, -40.0);
    // The mark to market is last price times net quantity plus net value: 12 × 6 - 40 = 32, the
    // first term of the total checked further down.
    EXPECT_DOUBLE_EQ(a1->mtom, 12.0 * 6 - 40.0);
    EXPECT_STREQ(a1->settlement, "17DEC2026");

    // Only buys: no sell average, the whole quantity is net and the value negative.
    const CLINETPOS* b2 = Find(e, "B2", "ABC");
    ASSERT_NE(b2, nullptr);
    // A plain equality check holds here because no sells means the sell average is set to zero,
    // not divided out.
    EXPECT_EQ(b2->avgSell, 0.0);
    EXPECT_EQ(b2->netQty, 5);
    EXPECT_DOUBLE_EQ(b2->netValue, -55.0);
    // 12 × 5 - 55 = 5, the second term of the mark-to-market total.
    EXPECT_DOUBLE_EQ(b2->mtom, 12.0 * 5 - 55.0);

    // XYZ has no stored price: one question for both accounts, its rows wait for the answer.
    PumpAll();
    const auto asked = net[1]->Requests(1000);
    ASSERT_EQ(asked.size(), 1u);
    // A question is 44 bytes. Bytes 6 and 7 hold the first letters of the symbol.
    ASSERT_EQ(asked[0].size(), 44u);
    EXPECT_EQ(Text(asked[0], 6, 2), "XY");
    // The 32-bit field at offset 38 carries 22, the value PriceReply(22, ...) must repeat for its
    // answer to be matched to this question.
    EXPECT_EQ(hostmsg::ByteReader(asked[0].data(), asked[0].size()).I32(38), 22);
    EXPECT_EQ(hostmsg::ByteReader(asked[0].data(), asked[0].size()).I16(42), 1);
    EXPECT_EQ(e.PendingReplies(), 1);
    // Only the three ABC rows are listed; the two XYZ rows are held back until the price arrives.
    EXPECT_EQ(page.Rows().size(), 3);
    // The mark-to-market total stays blank while any answer is outstanding.
    EXPECT_EQ(page.Text(CNetPosPageCM::IDC_MTOM), "");
    // Value boxes show the total divided by 100000 in "%7.2f": 405 / 100000 is shown as "   0.00".
    // Quantities are shown unscaled.
    EXPECT_EQ(page.Text(CNetPosPageCM::IDC_BUY_VALUE), "   0.00");
    EXPECT_EQ(page.Text(CNetPosPageCM::IDC_BUY_QTY), "    115");
    EXPECT_EQ(page.Text(CNetPosPageCM::IDC_SELL_QTY), "     27");
    // The totals already include the waiting XYZ entries, even though their rows are not yet
    // shown.
    EXPECT_DOUBLE_EQ(e.Totals().buyValue, 405.0);
    EXPECT_DOUBLE_EQ(e.Totals().sellValue, 156.0);
    // 156 - 405 = -249.
    EXPECT_DOUBLE_EQ(e.Totals().netValue, -249.0);

    // The reply carries the token 22 and the price 260, which the engine reads as 2.6.
    Deliver(page, PriceReply(22, 260));
    EXPECT_EQ(e.PendingReplies(), 0);
    const QStringList rows = page.Rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[3], "CLI     A1         XYZ        EQ 17DEC2026    0.00     100     2.50     0.00       0   0.00     100   -0.00    0.00");
    // 2.6 × 100 - 250 = 10.
    EXPECT_DOUBLE_EQ(Find(e, "A1", "XYZ")->mtom, 2.6 * 100 - 250.0);
    // B2 is net short by 20: 2.6 × -20 + 60 = 8.
    EXPECT_DOUBLE_EQ(Find(e, "B2", "XYZ")->mtom, 2.6 * -20 + 60.0);
    // Locally priced rows first, in entry order, then the rows that waited for the host.
    EXPECT_TRUE(rows[2].startsWith("PRO     AB12       ABC"));
    EXPECT_TRUE(rows[4].startsWith("CLI     B2         XYZ"));
    // The terms are 32 and 5 from the ABC buyers, 0 from AB12, then 10 and 8 from XYZ, giving 55
    // in all.
    EXPECT_DOUBLE_EQ(e.Totals().mtom, 32.0 + 5.0 + 0.0 + 10.0 + 8.0);
    EXPECT_EQ(page.Text(CNetPosPageCM::IDC_MTOM), QString::asprintf("%7.2f", e.Totals().mtom / 100000.0));

    // A repeated answer lists nothing twice.
    Deliver(page, PriceReply(22, 260));
    EXPECT_EQ(page.Rows().size(), 5);
}

TEST_F(NetPosition, ClientTypeAndAccountNarrowThePositions)
{
    SeedDay();
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    CNetPositionCM& e = page.Engine();
    // Each case gives a client type and the typed account, then the sorted accounts expected among
    // the entries.
    struct Case
    {
        const char* type;
        const char* account;
        std::vector<std::string> accounts;
    } cases[] = {
        {"CLI", "ACCOUNT", {"A1", "A1", "B2", "B2"}},
        {"CLI", "a1", {"A1", "A1"}},
        {"CLI", "", {"A1", "A1", "B2", "B2"}},
        {"CLI", "NOBODY", {}},
        {"PRO", "", {"AB12"}},
        {"ALL", "", {"A1", "A1", "AB12", "B2", "B2"}},
    };
    // Each pass sets both filters and refreshes, so every case starts from the whole database and
    // not from the previous case's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.account);
        page.SelectClientType(c.type);
        // Only the CLI type enables the account box.
        EXPECT_EQ(page.IsEnabled(CNetPosPageCM::IDC_ACCOUNT), std::string(c.type) == "CLI");
        qobject_cast<QComboBox*>(page.Item(CNetPosPageCM::IDC_ACCOUNT))->setEditText(c.account);
        sheet.OnRefresh();
        std::vector<std::string> got;
        for (const auto& p : e.Entries())
            got.push_back(p->account);
        // Sorting makes the check independent of entry order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.accounts);
        // A filter that matches no position reports the same note as an empty database.
        if (c.accounts.empty())
            EXPECT_EQ(page.Status(), "Note: No Order/Trade information available, Database is empty.");
    }
}

TEST_F(NetPosition, EmptyDatabaseAndNoCountingTrade)
{
    {
        CNetPosSheet sheet;
        EXPECT_EQ(sheet.Page()->Status(), "Note: No Order/Trade information available, Database is empty.");
        EXPECT_TRUE(sheet.Page()->Rows().isEmpty());
    }
    // Neither trade carries the fields that make it count, so the database is not empty but
    // nothing is listed.
    AddTrade({"A1", 1, "ABC", 1, 10, 1000, 13});
    AddTrade({"A1", 1, "ABC", 1, 10, 1000, 11, 7});
    CNetPosSheet sheet;
    EXPECT_EQ(sheet.Page()->Status(), "No original or modified trades.");
    EXPECT_TRUE(sheet.Page()->Engine().Entries().empty());
    // With no counting trade there is no position, and so no price question is sent.
    EXPECT_TRUE(net[1]->Requests(1000).empty());
}

TEST_F(NetPosition, ADatabaseThatCannotBeReadIsNotADayWithoutTrades)
{
    SeedDay();
    // Closing the seeded database makes the read fail. The status must report that failure, not
    // the empty-day note.
    dbs.Close();
    CNetPosSheet sheet;
    EXPECT_EQ(sheet.Page()->Status(), "Error in reading trades from the database.");
    EXPECT_TRUE(sheet.Page()->Rows().isEmpty());
    EXPECT_TRUE(sheet.Page()->Engine().Entries().empty());
}

TEST_F(NetPosition, AnAccountOrSymbolBookedInAnotherCaseIsOnePosition)
{
    AddTrade({"A1", 1, "ABC", 1, 10, 1000});
    AddTrade({"B2", 1, "ABC", 1, 5, 1100});
    // Lower-case "a1" folds into A1's position, and "abc" folds into ABC below.
    AddTrade({"a1", 1, "ABC", 2, 4, 1500});
    AddTrade({"a1", 1, "abc", 1, 6, 1200});
    CNetPosSheet sheet;
    CNetPositionCM& e = sheet.Page()->Engine();
    ASSERT_EQ(e.Entries().size(), 2u);
    const CLINETPOS* a1 = Find(e, "A1", "ABC");
    ASSERT_NE(a1, nullptr);
    // Buys are 10 + 6 = 16, worth 100 + 72 = 172. The one sell is 4 at 15 = 60.
    EXPECT_EQ(a1->buyQty, 16);
    EXPECT_EQ(a1->sellQty, 4);
    EXPECT_EQ(a1->netQty, 12);
    EXPECT_DOUBLE_EQ(a1->buyValue, 172.0);
    EXPECT_DOUBLE_EQ(a1->avgBuy, 172.0 / 16);
    EXPECT_DOUBLE_EQ(a1->avgSell, 15.0);
    EXPECT_DOUBLE_EQ(a1->netValue, 60.0 - 172.0);
    // 12 × 12 + 60 - 172 = 32. ABC is priced locally, so both rows are listed at once.
    EXPECT_DOUBLE_EQ(a1->mtom, 12.0 * 12 + 60.0 - 172.0);
    EXPECT_EQ(sheet.Page()->Rows().size(), 2);
}

TEST_F(NetPosition, RepliesOfAnotherLayoutAreRefused)
{
    SeedDay();
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    ASSERT_EQ(page.Engine().PendingReplies(), 1);
    Bytes lying = PriceReply(22, 260);
    lying[36] = 200; // says more than arrived
    lying[37] = 0;
    Bytes otherCode = PriceReply(22, 260);
    otherCode[8] = 0xEA; // 1002
    // The cases are, in order: a third PriceReply argument that changes its layout, an overstated
    // length, another message code, and a token nobody asked for. Each must leave the XYZ question
    // pending and the rows unchanged.
    const Bytes cases[] = {PriceReply(22, 260, 50), lying, otherCode, PriceReply(99, 260)};
    for (const Bytes& reply : cases) {
        Deliver(page, reply);
        EXPECT_EQ(page.Engine().PendingReplies(), 1);
        EXPECT_EQ(page.Rows().size(), 3);
    }
    // Of the capital market: not the page's.
    Deliver(page, PriceReply(22, 260), 0);
    EXPECT_EQ(page.Engine().PendingReplies(), 1);

    // An error reply shows its text up to the last full stop and prices nothing.
    Deliver(page, ErrorReply(1001, 16012, "Security suspended. Try later"));
    EXPECT_EQ(page.Status(), "Security suspended.");
    // An error reply leaves the question pending.
    EXPECT_EQ(page.Engine().PendingReplies(), 1);
    Deliver(page, ErrorReply(1001, 16012, "no full stop"));
    // Text without a full stop leaves the status empty.
    EXPECT_EQ(page.Status(), "");
}

TEST_F(NetPosition, AFailedPostStopsTheWalk)
{
    SeedDay();
    // Without an interactive window the price question cannot be posted.
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    EXPECT_EQ(page.Status(), "Error in getting Last Trading Price from host ");
    // A1's ABC is listed; the walk stopped at A1's XYZ, so the later entries are not.
    ASSERT_EQ(page.Rows().size(), 1);
    EXPECT_TRUE(page.Rows()[0].startsWith("CLI     A1         ABC"));
    // The quantity total still counts all five entries even though only one row is listed.
    EXPECT_EQ(page.Text(CNetPosPageCM::IDC_BUY_QTY), "    115");
}

TEST_F(NetPosition, InquiryUserSeesNothingAndCanClose)
{
    SeedDay();
    // User type 3 is the one the sheet refuses with the inquiry-user status.
    gApp.m_MarketSession[1].m_nUserType = 3;
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    EXPECT_EQ(page.Status(), "This functionality is not available for inquiry user.");
    EXPECT_TRUE(page.Engine().Entries().empty());
    EXPECT_FALSE(sheet.Button(CNetPosSheet::IDC_REFRESH)->isEnabled());
    EXPECT_FALSE(page.IsEnabled(CNetPosPageCM::IDC_CLIENT_TYPE));
    EXPECT_TRUE(sheet.Button(CNetPosSheet::IDC_EXIT)->isEnabled());
    // Saving with no entries reports that there is nothing to save.
    sheet.OnSave();
    EXPECT_EQ(page.Status(), "No Data Available for Saving.....");
    sheet.show();
    sheet.Button(CNetPosSheet::IDC_EXIT)->click();
    EXPECT_FALSE(sheet.isVisible());
    // Exit closes the sheet with result 1.
    EXPECT_EQ(sheet.result(), 1);
}

TEST_F(NetPosition, SheetButtonsActOnlyForTheLendingMarketButExitAlwaysCloses)
{
    SeedDay();
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    // While open, the sheet counts as one task of its window type.
    EXPECT_EQ(gApp.GetTaskCount(WindowType::NetPosSheet), 1);
    gApp.m_nCurrentMarket = 0;
    // Clearing the list shows whether the refresh below rebuilds it.
    page.List()->clear();
    sheet.Button(CNetPosSheet::IDC_REFRESH)->click();
    // With market 0 current, refresh leaves the list untouched.
    EXPECT_EQ(page.Rows().size(), 0);
    EXPECT_EQ(sheet.IsNetPosActive(), -1);
    sheet.show();
    // reject() stands for the close box and hides the sheet whatever the current market.
    sheet.reject(); // the close box
    EXPECT_FALSE(sheet.isVisible());

    gApp.m_nCurrentMarket = 1;
    sheet.Button(CNetPosSheet::IDC_REFRESH)->click();
    // Refresh rebuilds only the three ABC rows, because XYZ waits for a price again.
    EXPECT_EQ(page.Rows().size(), 3);
}

TEST_F(NetPosition, WithoutTheLendingMarketTheSheetHasNoPage)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    CNetPosSheet sheet;
    EXPECT_EQ(sheet.Page(), nullptr);
    // With no page there is nothing to save, so Save is disabled, while Exit still works.
    EXPECT_FALSE(sheet.Button(CNetPosSheet::IDC_SAVE)->isEnabled());
    sheet.show();
    sheet.Button(CNetPosSheet::IDC_EXIT)->click();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(NetPosition, AccountBoxKeepsLettersAndDigits)
{
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    page.SelectClientType("CLI");
    for (auto [typed, kept] : std::vector<std::pair<const char*, const char*>>{
             {"ab1", "AB1"}, {"A B", "AB"}, {"A-1.", "A1"}, {"C\xe9", "C"}}) {
        page.TypeAccount(QString::fromLatin1(typed));
        EXPECT_EQ(page.Text(CNetPosPageCM::IDC_ACCOUNT), kept) << typed;
    }
}

} // namespace
