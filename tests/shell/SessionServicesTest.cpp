// The session's small services: names and indexes, the rights of restricted users, the hidden
// short-description list and the order-entry account default.
#include "shell/SessionUi.h"
#include "shell/CAppCommands.h"
#include "shell/WindowServices.h"
#include "session/CAppSession.h"
#include "platform/KzMessageBox.h"
#include "FrameLogonDb.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace kzt_session_services_test {

namespace {

// Test database built on NotFoundDB. It serves short descriptions per market from a map, keeps
// every order-entry default written to it, and counts client-account lookups, each of which
// answers -2.
class ShortDescDB : public NotFoundDB {
public:
    // Keyed by market index. Erasing a market's entry makes the next GetAllShortDesc for it return
    // -2, which is how a test makes one market's read fail.
    std::map<int, std::vector<std::string>> shortDesc; // absent market: the read fails
    // Each AddOrdEntDef call appends its market and a copy of the record, in call order, so an
    // empty vector proves no default was written.
    std::vector<std::pair<int, ldb_ord_ent_def>> stored;
    // Lets a test prove that IsClientAccNoInDB was never called on a path that should not check
    // the client master.
    int clientQueries = 0;

    // Adds one zeroed record per text of the market, copying at most 16 bytes of each. Returns 0
    // when found, or -2 with `out` untouched when the market has no entry.
    int16_t GetAllShortDesc(LdbList<ldb_shortdescriptor_info>& out, int16_t market) override
    {
        auto it = shortDesc.find(market);
        if (it == shortDesc.end())
            return -2;
        for (const std::string& text : it->second) {
            auto record = std::make_unique<ldb_shortdescriptor_info>();
            // Zeroing first gives a short text such as "AZO" a terminating zero right after its
            // three bytes.
            std::memset(record.get(), 0, sizeof *record);
            // A description of the full 16 characters has no terminating zero.
            std::memcpy(record->description, text.data(), std::min<std::size_t>(text.size(), 16));
            out.push_back(std::move(record));
        }
        return 0;
    }
    // Always reports success, so the caller's flow after a write is the only thing under test.
    int16_t AddOrdEntDef(ldb_ord_ent_def record, int16_t market) override
    {
        stored.emplace_back(market, record);
        return 0;
    }
    // Every account is reported with -2; only the number of calls is kept.
    int16_t IsClientAccNoInDB(const char*) override
    {
        ++clientQueries;
        return -2;
    }
};

// Each test starts from a reset session whose database is this fixture's `db` and which has no
// main frame.
class SessionServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        // `db` is a fixture member, so TearDown must clear this pointer before the fixture and its
        // database are destroyed.
        gApp.m_pDB = &db;
        gApp.m_pMainFrame = nullptr;
    }
    void TearDown() override
    {
        // LoadShortDescCombo reuses an existing list rather than making a new one, so a pointer
        // left here would carry one test's combo into the next.
        delete gApp.m_pShortDescList;
        gApp.m_pShortDescList = nullptr;
        gApp.m_pDB = nullptr;
        gApp.ResetForTest();
    }
    // Returns the combo's texts in display order. Requires that LoadShortDescCombo has already
    // created m_pShortDescList.
    static QStringList Items()
    {
        QStringList items;
        for (int i = 0; i < gApp.m_pShortDescList->count(); ++i)
            items << gApp.m_pShortDescList->itemText(i);
        return items;
    }
    ShortDescDB db;
};

// Lookups are exact and case-sensitive: "cm", "Zora", "CM " with a trailing blank, and "" all give
// -1. Every valid book index maps back to the same name through GetBookTypeName.
TEST_F(SessionServices, MarketAndBookNamesMatchExactly)
{
    const std::pair<const char*, int> markets[] = {{"CM", 0}, {"ZORA", 1}, {"cm", -1}, {"Zora", -1}, {"", -1}, {"CM ", -1}};
    for (const auto& [name, index] : markets)
        EXPECT_EQ(CAppSession::GetMarketIndex(QString::fromLatin1(name)), index) << name;
    const std::pair<const char*, int> books[] = {{"ALL", 0},     {"NORMAL", 1}, {"ODDLOT", 2}, {"RETDEBT", 3},
                                                 {"AUCTION", 4}, {"normal", -1}, {"STOP", -1}};
    for (const auto& [name, index] : books) {
        EXPECT_EQ(CAppSession::GetBookTypeIndex(QString::fromLatin1(name)), index) << name;
        QString back;
        if (index >= 0) {
            EXPECT_EQ(CAppSession::GetBookTypeName(back, index), QString::fromLatin1(name));
        }
    }
    // Prefilled with "stale" to show that an out-of-range index yields an empty name rather than
    // whatever the output string held: market 2, book 5 and book -1 all give "".
    QString out = QStringLiteral("stale");
    EXPECT_EQ(CAppSession::GetMarketName(out, 1), "ZORA");
    EXPECT_EQ(CAppSession::GetMarketName(out, 2), "");
    EXPECT_EQ(CAppSession::GetBookTypeName(out, 5), "");
    EXPECT_EQ(CAppSession::GetBookTypeName(out, -1), "");
    const auto validity = CAppSession::GetVocabulary(Vocabulary::Validity);
    // The validity vocabulary is compared in full and in order. BookCodes is checked only by its
    // count of 9.
    EXPECT_EQ(QStringList(validity.begin(), validity.end()), QStringList({"DAY", "IOC", "GTDT", "GTD", "GTC"}));
    EXPECT_EQ(CAppSession::GetVocabulary(Vocabulary::BookCodes).size(), 9u);
}

TEST_F(SessionServices, RestrictedUsersAreRefusedTheirMarketsFunctions)
{
    // The session builds the rows at construction (and at every reset).
    const u32 cm[3] = {0x49E40000, 0x15411E24, 0};
    // std::equal compares all three words of each market's rights row, so any change to the rows
    // built at construction fails here. The values themselves are taken as given.
    const u32 zora[3] = {0x49E40000, 0x15D21A20, 0};
    EXPECT_TRUE(std::equal(cm, cm + 3, gApp.m_Rights[0]));
    EXPECT_TRUE(std::equal(zora, zora + 3, gApp.m_Rights[1]));

    // Order limits (52) are open to a restricted CM user and refused in ZORA.
    struct Row { int market; int function; int allowed; };
    // Each row logs off every market, then logs on only its own market with user type 3. Function
    // 52 is allowed in market 0 and refused in 1, 31 is the reverse, 20 is refused in both, and 9
    // is allowed in market 0.
    const Row rows[] = {{0, 52, 1}, {1, 52, 0}, {0, 31, 0}, {1, 31, 1}, {0, 20, 0}, {1, 20, 0}, {0, 9, 1}};
    // Held for the whole loop, so any box shown for a refusal is taken by the recorder.
    kz::MessageBoxRecorder boxes;
    for (const Row& row : rows) {
        for (CMarketSession& m : gApp.m_MarketSession)
            m.m_bLoggedOn = 0;
        gApp.m_MarketSession[row.market].m_bLoggedOn = 1;
        gApp.m_MarketSession[row.market].m_nUserType = 3;
        EXPECT_EQ(CAppCommands::CheckUserRights(row.function), row.allowed) << row.market << " " << row.function;
        // Puts the user type back to 0 so the next row's market is not left restricted.
        gApp.m_MarketSession[row.market].m_nUserType = 0;
    }
}

TEST_F(SessionServices, ShortDescriptionsOfTheLoggedOnMarketsSortedTogether)
{
    db.shortDesc[0] = {"ZEDMILLS", "AZO"};
    db.shortDesc[1] = {"DEMOGOLD", "ABCDEFGHIJKLMNOP"};
    EXPECT_EQ(gApp.GetLoggedOnMarketCount(), 0);
    // With no market logged on, this call still creates the combo, but leaves it empty and hidden.
    sessionui::LoadShortDescCombo();
    ASSERT_NE(gApp.m_pShortDescList, nullptr);
    EXPECT_EQ(gApp.m_pShortDescList->count(), 0) << "nothing while no market is logged on";
    EXPECT_FALSE(gApp.m_pShortDescList->isVisible());

    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    EXPECT_EQ(gApp.GetLoggedOnMarketCount(), 2);
    QComboBox* list = gApp.m_pShortDescList;
    sessionui::LoadShortDescCombo();
    // Comparing pointers proves the second load refilled the same QComboBox.
    EXPECT_EQ(gApp.m_pShortDescList, list) << "rebuilt, not made again";
    // Both markets' texts are merged into one sorted list. The 16-character text, stored without a
    // terminating zero, comes back whole and sorts before "AZO".
    EXPECT_EQ(Items(), QStringList({"ABCDEFGHIJKLMNOP", "AZO", "DEMOGOLD", "ZEDMILLS"}));

    // A market whose read fails adds nothing; a market logged off is left out.
    db.shortDesc.erase(1);
    sessionui::LoadShortDescCombo();
    EXPECT_EQ(Items(), QStringList({"AZO", "ZEDMILLS"}));
    db.shortDesc[1] = {"DEMOGOLD"};
    // With market 0 logged off and market 1 readable again with one text, only "DEMOGOLD" remains.
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
    sessionui::LoadShortDescCombo();
    EXPECT_EQ(Items(), QStringList({"DEMOGOLD"}));
}

TEST_F(SessionServices, AccountDefaultWithoutCheckMatchesTheGivenAccount)
{
    // Works on market 1's defaults, with pro_cli set to 2 and account "C77". A first argument of 0
    // runs SetAccountDefault without the client-master check.
    ldb_ord_ent_def& record = gApp.m_OrderEntryDefaults[1];
    record.pro_cli = 2;
    std::strcpy(record.account, "C77");
    // "C78" does not match the stored "C77", so the record stays as it is and nothing is written.
    gApp.SetAccountDefault(0, QStringLiteral("C78"), 1);
    EXPECT_STREQ(record.account, "C77");
    EXPECT_TRUE(db.stored.empty());

    // Once the given account matches, the account becomes "ACCOUNT" and the whole record is stored
    // once, under market 1.
    gApp.SetAccountDefault(0, QStringLiteral("C77"), 1);
    EXPECT_STREQ(record.account, "ACCOUNT");
    ASSERT_EQ(db.stored.size(), 1u);
    EXPECT_EQ(db.stored[0].first, 1);
    EXPECT_STREQ(db.stored[0].second.account, "ACCOUNT");
    EXPECT_EQ(db.clientQueries, 0) << "the client master is asked only with the check";

    // Market 5 does not exist, so nothing more is stored even with the first argument set.
    gApp.SetAccountDefault(1, QString(), 5); // no such market
    EXPECT_EQ(db.stored.size(), 1u);
}

TEST_F(SessionServices, FontsFollowTheTableAndTheUsersFace)
{
    // Font table: index 0 is 16 px Times New Roman, 12 is italic, 15 is the last valid index and
    // 16 gives null.
    QFont* title = gApp.GetFont(0);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->pixelSize(), 16);
    EXPECT_EQ(title->family(), "Times New Roman");
    EXPECT_TRUE(gApp.GetFont(12)->italic());
    EXPECT_NE(gApp.GetFont(15), nullptr);
    EXPECT_EQ(gApp.GetFont(16), nullptr);
    gApp.m_nFontSize = 18;
    gApp.m_strFontName = QStringLiteral("Arial");
    // CreateDefaultFont builds the default font from m_nFontSize and m_strFontName as they stand:
    // 18 px Arial here.
    gApp.CreateDefaultFont();
    ASSERT_NE(gApp.m_pDefaultFont, nullptr);
    EXPECT_EQ(gApp.m_pDefaultFont->pixelSize(), 18);
    EXPECT_EQ(gApp.m_pDefaultFont->family(), "Arial");
    gApp.DeleteFonts();
    EXPECT_EQ(gApp.m_pDefaultFont, nullptr);
    // Leaves size 15 and face Verdana in the session for whatever runs next.
    gApp.m_nFontSize = 15;
    gApp.m_strFontName = QStringLiteral("Verdana");
}

} // namespace

} // namespace kzt_session_services_test

// The client list's answer is read within the block it came in: a short or unterminated block
// never reads past its end, and a missing part stays empty.
TEST(ChosenClientBlock, PartsAreReadWithinTheirWidthsAndTheBlock)
{
    // The block is 37 bytes of account followed by 39 bytes of participant. The trailing blanks of
    // "CLIENT1  " are dropped on reading.
    std::vector<unsigned char> full(37 + 39, 0);
    std::memcpy(full.data(), "CLIENT1  ", 9);
    std::memcpy(full.data() + 37, "PART0001", 8);
    // No zero anywhere, so the reads can end only at each part's width: 37 and 39 'A's.
    std::vector<unsigned char> unterminated(37 + 39, 'A');
    const struct {
        const unsigned char* data;
        std::size_t size;
        const char* account;
        const char* participant;
    } cases[] = {
        {full.data(), full.size(), "CLIENT1", "PART0001"},
        {full.data(), 20, "CLIENT1", ""},
        {full.data(), 37 + 4, "CLIENT1", "PART"},
        {unterminated.data(), unterminated.size(), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {nullptr, 0, "", ""},
    };
    // A size of 20 cuts into the account part, leaving the participant empty. A size of 37 + 4
    // keeps only "PART". A null block of size 0 gives two empty parts.
    for (const auto& c : cases) {
        const kz::ChosenClient chosen = kz::ReadChosenClient(c.data, c.size);
        EXPECT_EQ(chosen.account, QString::fromLatin1(c.account)) << c.size;
        EXPECT_EQ(chosen.participant, QString::fromLatin1(c.participant)) << c.size;
    }
}
