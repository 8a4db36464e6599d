// The market watch file handler against a real individual database: the tables it builds,
// the watch file it writes and reads back (current, older and oldest layouts), the refusal of
// a damaged file, the user id that names the file, row announcements and save requests.
#include "marketwatch/CMktWatchDBHandler.h"
#include "marketwatch/CMwWatchFile.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "shell/UtilityUi.h"
#include "support/TempDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mw;

namespace {

// Securities and spreads by token; the rest is the real database.
class WatchStoreDb : public CRDMDB {
public:
    // Tokens for which `GetSecurityInfo` succeeds; any other token gets -2.
    std::set<int32_t> securities;
    // Pairs are ordered (leg1, leg2), so {12, 13} does not admit 13 with 12.
    std::set<std::pair<int32_t, int32_t>> spreads;
    int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) override
    {
        if (!securities.count(token))
            return -2;
        *out = ldb_security_info{};
        out->token = token;
        return 0;
    }
    int16_t GetSpdContractInfo(int32_t leg1, int32_t leg2, ldb_spread_contract_info* out) override
    {
        if (!spreads.count({leg1, leg2}))
            return -2;
        *out = ldb_spread_contract_info{};
        return 0;
    }
};

class FileHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        gApp.ResetForTest();
        ResetPanes();
        gApp.m_nCurrentMarket = 0;
        // Drive Q points into the temporary directory, and both markets log to Q, so watch files
        // land inside the test's folder.
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'Q', m_dir.filePath(QStringLiteral("drive"))));
        for (int m = 0; m < 2; ++m) {
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("Q"));
            // User 1234 in both the session and the user record; this id names the watch files.
            gApp.m_MarketSession[m].m_lUserId = 1234;
            gApp.m_MarketUser[m].m_lUserId = 1234;
        }
        ASSERT_TRUE(m_dbs.Open(m_dir.filePath(QStringLiteral("db")).toStdString(), std::chrono::milliseconds(200)));
        // The previous database is kept and put back in TearDown before the databases close.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.securities = {11, 12, 13, 150001};
        // The settings store lives as long as the process: a layout another test saved would
        // make this one's first run read a watch file that is not its own.
        for (short m = 0; m < 2; ++m)
            ASSERT_TRUE(CAppRegistry(gApp).WriteSettingValue(QString::fromLatin1(kz::reg::kPaneInfo), QString(), m));
    }
    void TearDown() override
    {
        SetKovaPlusDB(m_old);
        m_dbs.Close();
        ResetPanes();
    }
    static void ResetPanes()
    {
        // Five panes, each `{0, -1}`, with no names.
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
    }
    QString Folder() const { return CMktWatchDBHandler::WatchFolder(0); }
    QString Current(long long user = 1234) const
    {
        // The file name depends on the user id and market 0.
        return kz::Paths::join(Folder(), CMwWatchFile::CurrentFileName(user, 0));
    }
    QString Earlier(long long user = 1234) const
    {
        return kz::Paths::join(Folder(), CMwWatchFile::EarlierFileName(user, 0));
    }
    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        // Creates missing parent folders, since the watch folder may not exist yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        // An empty array when the file cannot be opened, so a missing file compares as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void SaveLayout(const QString& paneInfo)
    {
        ASSERT_TRUE(CAppRegistry(gApp).WriteSettingValue(QString::fromLatin1(kz::reg::kPaneInfo), paneInfo, 0));
    }
    // "pane/row:token:type" of the rows of a pane that hold a token.
    std::vector<std::string> Pane(int pane)
    {
        std::vector<const ldb_watch_composition*> list;
        std::vector<std::string> out;
        // The caller owns each returned record and deletes it, including rows that are skipped.
        m_db.GetCompInfoPane(int16_t(pane), list, 0, 500);
        for (const ldb_watch_composition* c : list) {
            if (i32(c->token) > 0)
                out.push_back(std::to_string(c->pane_id) + "/" + std::to_string(c->row_number) + ":" +
                              std::to_string(c->token) + ":" + std::to_string(c->market_type));
            // Freed whether or not the row was kept.
            delete c;
        }
        return out;
    }
    int CountFree()
    {
        std::vector<const ldb_watch_composition*> list;
        // Pane -1 holds the free records; 32000 is the upper bound of the fetch.
        m_db.GetCompInfoPane(-1, list, 0, 32000);
        const int n = int(list.size());
        for (auto* c : list)
            delete c;
        return n;
    }
    static MWSAVEHEADER Save(int first, int last, int pane, int lastFilled, int gridLast)
    {
        MWSAVEHEADER h;
        h.range.firstRow = first;
        h.range.lastRow = last;
        h.range.pane = pane;
        h.range.market = 0;
        // Market 0 with rows present; callers set the flags and the count.
        h.hasRows = 1;
        h.lastFilled = lastFilled;
        h.gridLast = gridLast;
        return h;
    }

    // Members are built in declaration order: the directory first, and `m_db` before `m_dbs`,
    // which is constructed with it.
    QTemporaryDir m_dir;
    WatchStoreDb m_db;
    kztest::TempDatabases m_dbs{m_db};
    CKovaPlusDB* m_old = nullptr;
    // Records the texts of message boxes shown during a test, so tests can check that none or one
    // appeared.
    kz::MessageBoxRecorder m_boxes;
};

TEST_F(FileHandlerTest, FirstRunWithoutFileOrLayoutBuildsFreeTables)
{
    CMktWatchDBHandler handler;
    // Two pane indexes of 500 free composition records (the default pane has no rows yet).
    EXPECT_EQ(CountFree(), 1000);
    ldb_watch_info blank{};
    EXPECT_EQ(m_db.GetWatchInfo(0, -1, 0, &blank, 0), 0);
    // The blank watch record has a symbol of asterisks.
    EXPECT_STREQ(blank.symbol, "**********");
    // The pane list comes from the settings: the one default pane.
    EXPECT_EQ(ShellUtility().CountPanes(), 1);
    EXPECT_TRUE(m_boxes.texts().empty());
}

TEST_F(FileHandlerTest, RowsWrittenAtTheEndComeBackFromTheFileInTheNextRun)
{
    {
        CMktWatchDBHandler handler;
        // Pane 1 gets three rows.
        ShellUtility().UpdatePaneEntry(1, 3);
        // Only rows 0 and 2 hold tokens; row 1 stays empty.
        for (auto [row, token, type] : {std::tuple{0, 11, 1}, {2, 150001, 4}}) {
            MWROWANNOUNCE a;
            a.pane = 1;
            a.row = i16(row);
            a.token = token;
            a.marketType = i16(type);
            handler.StoreAnnouncement(a);
        }
        // A view without a pane announces nothing the composition could keep.
        MWROWANNOUNCE stray;
        stray.pane = 100;
        stray.token = 12;
        stray.marketType = 1;
        handler.StoreAnnouncement(stray);
        // The file written at the end has the header "KovaPlusMW\t100", then a row per entry: -1,
        // pane, row, market type, token, 0. Row 0 with type 1 and token 11 becomes
        // "-1\t1\t0\t1\t11\t0", and pane 100 does not appear.
        handler.OnSaveSettingsRequest(0, 6);
    }
    EXPECT_EQ(ReadFile(Current()), QByteArray("KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n-1\t1\t2\t4\t150001\t0\n"));
    // Read-only after the write; the next write makes it writable first.
    EXPECT_FALSE(QFileInfo(Current()).permissions() & QFileDevice::WriteOwner);

    // Another machine: an empty database, the same file and layout.
    ResetPanes();
    // Reinitializing these database files empties them, as a fresh machine's database would be.
    for (const int16_t file : {5, 38, 39, 6, 40})
        m_db.InitializeFile(file, 1, 0, 0, 10005);
    {
        CMktWatchDBHandler handler;
        EXPECT_EQ(Pane(1), (std::vector<std::string>{"1/0:11:1", "1/2:150001:4"}));
        // The row count of 3 comes back with the pane.
        EXPECT_EQ(ShellUtility().GetPaneRowCount(1), 3);
    }
    // Loading and closing without changes leaves the file byte for byte as it was.
    EXPECT_EQ(ReadFile(Current()), QByteArray("KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n-1\t1\t2\t4\t150001\t0\n"));
}

TEST_F(FileHandlerTest, EachFileLayoutLoadsAndUnknownSecuritiesAreDropped)
{
    // The oldest layout is raw records of five 32-bit little-endian integers, 20 bytes each: pane
    // index, pane, row, market type, token.
    const auto earlier = [](std::initializer_list<std::array<int, 5>> records) {
        QByteArray out;
        for (const auto& r : records)
            for (int v : r)
                for (int b = 0; b < 4; ++b)
                    out.append(char((unsigned(v) >> (8 * b)) & 0xFF));
        return out;
    };
    const struct {
        const char* name;
        bool current;
        QByteArray bytes;
        std::vector<std::string> rows;
    } cases[] = {
        {"current", true, "KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n-1\t1\t1\t1\t99\t0\n-1\t1\t2\t5\t12\t13\n-1\t1\t3\t5\t12\t14\n",
         {"1/0:11:1", "1/2:12:5"}},
        {"older, version 99", true, "KovaPlusMW\t99\n0\t1\t4\t2\t12\n0\t1\t5\t1\t99\n", {"1/4:12:2"}},
        {"oldest records", false, earlier({{0, 1, 1, 1, 13}, {0, 1, 2, 1, 98}}), {"1/1:13:1"}},
    };
    // Only the spread with legs 12 then 13 exists.
    m_db.spreads = {{12, 13}};
    for (const auto& c : cases) {
        QFile::remove(Current());
        QFile::remove(Earlier());
        WriteFile(c.current ? Current() : Earlier(), c.bytes);
        ResetPanes();
        for (const int16_t file : {5, 38, 39, 6, 40})
            m_db.InitializeFile(file, 1, 0, 0, 10005);
        // The layout gives the loader pane 1 with 10 rows to place rows in.
        SaveLayout(QStringLiteral("1,10,MW1"));
        CMktWatchDBHandler handler;
        EXPECT_EQ(Pane(1), c.rows) << c.name;
        // Unknown securities are dropped without a message box.
        EXPECT_TRUE(m_boxes.texts().empty()) << c.name;
    }
}

TEST_F(FileHandlerTest, TheOldestFileIsReplacedByTheCurrentOneAtTheNextWrite)
{
    // One 20-byte oldest-layout record, {0, 1, 0, 1, 11}: pane 1, row 0, type 1, token 11.
    WriteFile(Earlier(), QByteArray("\0\0\0\0\1\0\0\0\0\0\0\0\1\0\0\0\13\0\0\0", 20));
    SaveLayout(QStringLiteral("1,1,MW1"));
    {
        CMktWatchDBHandler handler;
        EXPECT_EQ(Pane(1), (std::vector<std::string>{"1/0:11:1"}));
        // Writing returns 1, removes the oldest file and writes the current layout in its place.
        EXPECT_EQ(handler.WriteWatchFile(0), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(Earlier()));
    EXPECT_EQ(ReadFile(Current()), QByteArray("KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n"));
}

TEST_F(FileHandlerTest, ADamagedFileIsRefusedWithAMessageAndLoadsNothing)
{
    // The second row names pane 9, which the layout does not have.
    WriteFile(Current(), "KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n-1\t9\t0\t1\t12\t0\n");
    SaveLayout(QStringLiteral("1,2,MW1"));
    CMktWatchDBHandler handler;
    // One bad row rejects the whole file, so the valid first row does not load either.
    EXPECT_TRUE(Pane(1).empty());
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QStringLiteral("The market watch file MW-1234CM.dat is damaged and has not been loaded."));
}

TEST_F(FileHandlerTest, AManagerActingForADealerUsesTheDealersFileBothWays)
{
    // A manager acting for user 77 reads and writes user 77's file, never their own.
    gApp.m_MarketSession[0].m_nManagerType = 1;
    gApp.m_MarketSession[0].m_lActingUserId = 77;
    WriteFile(Current(77), "KovaPlusMW\t100\n-1\t1\t0\t1\t12\t0\n");
    WriteFile(Current(1234), "KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n");
    SaveLayout(QStringLiteral("1,1,MW1"));
    {
        CMktWatchDBHandler handler;
        EXPECT_EQ(Pane(1), (std::vector<std::string>{"1/0:12:1"}));
        MWROWANNOUNCE a;
        a.pane = 1;
        a.row = 0;
        a.token = 13;
        a.marketType = 1;
        // The announcement replaces row 0's token 12 with 13, and it reaches user 77's file when
        // the handler closes.
        handler.StoreAnnouncement(a);
    }
    EXPECT_EQ(ReadFile(Current(77)), QByteArray("KovaPlusMW\t100\n-1\t1\t0\t1\t13\t0\n"));
    EXPECT_EQ(ReadFile(Current(1234)), QByteArray("KovaPlusMW\t100\n-1\t1\t0\t1\t11\t0\n"));
}

TEST_F(FileHandlerTest, ASaveRequestStoresItsRangeUpToTheLastFilledRow)
{
    CMktWatchDBHandler handler;
    std::vector<MWSAVEROW> rows(12);
    for (int p : {5, 6, 8}) {
        // Rows 5, 6 and 8 get tokens 13, 11 and 13, from 11 + p % 3.
        rows[size_t(p)].token = 11 + (p % 3);
        rows[size_t(p)].marketType = 1;
        rows[size_t(p)].buyPrice = 201;
    }
    // Rows 10 to 5 save 5 to 10; the last filled row (8) ends the range and sets the count.
    MWSAVEHEADER h = Save(10, 5, 1, 8, 99);
    h.range.storeDetails = 1;
    h.count = i32(rows.size());
    // The reversed range 10..5 is read as 5..10 and cut off at the last filled row, 8, so the
    // pane's row count becomes 8 + 1 = 9.
    EXPECT_EQ(handler.SaveRange(h, rows.data()), 1);
    EXPECT_EQ(Pane(1), (std::vector<std::string>{"1/5:13:1", "1/6:11:1", "1/8:13:1"}));
    EXPECT_EQ(ShellUtility().GetPaneRowCount(1), 9);
    ldb_watch_info info{};
    // With details stored, the buy price of 201 is kept in the watch record for token 13, type 1.
    ASSERT_EQ(m_db.GetWatchInfo(13, 1, 0, &info, 0), 0);
    EXPECT_EQ(info.buy_price, 201);

    // Closing keeps the row count and marks the pane closed; deleting removes it.
    h = Save(0, 99, 1, 8, 99);
    h.range.closed = 1;
    h.count = i32(rows.size());
    EXPECT_EQ(handler.SaveRange(h, rows.data()), 1);
    std::vector<int> open;
    // The closed pane no longer counts among the open panes, but it keeps its nine rows.
    EXPECT_EQ(ShellUtility().GetPaneIds(open), 0);
    EXPECT_EQ(ShellUtility().GetPaneRowCount(1), 9);
    h = Save(0, 9, 1, 8, 99);
    h.range.deleted = 1;
    // Deleting needs no rows, so null is passed.
    EXPECT_EQ(handler.SaveRange(h, nullptr), 1);
    EXPECT_TRUE(Pane(1).empty());
    EXPECT_EQ(ShellUtility().CountPanes(), 0);
    // Pane 100 has no place anywhere.
    h = Save(0, 9, 100, 8, 99);
    // A refused range returns 0.
    EXPECT_EQ(handler.SaveRange(h, rows.data()), 0);
}

TEST_F(FileHandlerTest, TheWorkingCopyIsDeletedWhenTheHandlerStarts)
{
    const QString temp = CMktWatchDBHandler::TempWatchFilePath(0);
    ASSERT_FALSE(temp.isEmpty());
    WriteFile(temp, "");
    // Read-only, to check that the handler still deletes the working copy when it starts.
    QFile::setPermissions(temp, QFileDevice::ReadOwner);
    CMktWatchDBHandler handler;
    EXPECT_FALSE(QFileInfo::exists(temp));
}

} // namespace
