// An upgrade end to end: a terminal's databases on the drive, the Installer's backup and new
// folder tree with the medium's instrument master, and the terminal's restore that brings the
// clients and the user's own portfolios back into its new databases.
#include "InstallerFixture.h"

#include "DemoLayout.h"

#include "localdb/CRDMDB.h"
#include "localdb/CUtilRestore.h"
#include "platform/KzWindow.h"
#include "platform/recordstore/Task.h"
#include "session/CAppSession.h"
#include "session/SessionDatabase.h"
#include "settings/KzSettingNames.h"
#include "settings/UtilLog.h"

#include <QFileInfo>
#include <QThread>

#include <cstring>

namespace {

using kz::recordstore::Task;
using kzsetup::CInstallerDlg;

void Put(char* dst, size_t n, const char* src)
{
    std::memset(dst, 0, n);
    std::memcpy(dst, src, strnlen(src, n - 1));
}

void Insert(Task* t, int type, const void* rec)
{
    ASSERT_EQ(t->TrBegin("seed"), 0);
    ASSERT_EQ(t->RecLock(type, 'w'), 0);
    ASSERT_EQ(t->FillNew(type, rec), 0);
    ASSERT_EQ(t->TrEnd(), 0);
}

template <class T>
std::vector<T> Rows(Task* t, int type)
{
    std::vector<T> out;
    for (int r = t->RecFirst(type); r == 0; r = t->RecNext()) {
        T rec{};
        t->RecRead(&rec);
        out.push_back(rec);
    }
    return out;
}

class UpgradeRestore : public kztest::InstallerFixture
{
protected:
    void TearDown() override
    {
        gApp.CloseCommonDBForThread();
        gApp.CloseIndividualDBForThread(1);
        m_db.CloseThreadDatabases();
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(QString());
        InstallerFixture::TearDown();
    }

    // A database of the installed terminal, written through a database object of its own.
    template <class Fill>
    void Seed(const char* name, Fill fill)
    {
        CRDMDB other;
        DBSLOT slot;
        const std::string folder = (Drive('d') + QStringLiteral("/KOVAZORADB-DSK/")).toStdString();
        ASSERT_EQ(other.OpenDatabase(folder.c_str(), folder.c_str(), 0, name, "s", "x", folder.c_str(), -2, &slot), 0);
        fill(slot.task);
        other.CloseDatabase(-2, &slot);
    }

    CRDMDB m_db;
};

// What the settings store holds of the installed terminal when the upgrade comes.
enum class Store { Unrecorded, Recorded, NoKey };

class UpgradeRestoreOver : public UpgradeRestore, public ::testing::WithParamInterface<Store> {};

TEST_P(UpgradeRestoreOver, TheTerminalGetsItsClientsAndPortfoliosBackAfterTheUpgrade)
{
    // An installed terminal that has run once: with its retention drive not yet recorded, with
    // both recorded already, or with its settings lost.
    if (GetParam() != Store::NoKey)
        WriteApp(kz::reg::kClientBackupFlag, QStringLiteral("N"));
    if (GetParam() == Store::Recorded) {
        WriteApp(kz::reg::kDBRetentionDrive, QStringLiteral("D"));
        WriteApp(kz::reg::kDBRetentionDriveZORA, QStringLiteral("D"));
    }
    Seed("ComKovaZoraDB", [](Task* t) {
        ldb_client_info c{};
        Put(c.account_number, sizeof c.account_number, "ACC1");
        Put(c.client_name, sizeof c.client_name, "First Client");
        c.user_id = 202;
        Put(c.pan, sizeof c.pan, "ABCDE1234F");
        Insert(t, ldb::LDB_CLIENT, &c);
    });
    Seed("User202", [](Task* t) {
        ldb_portf_info exchange{};
        Put(exchange.name, sizeof exchange.name, "ZENDX");
        exchange.type = 'E';
        exchange.token = 1;
        ldb_portf_info own = exchange;
        Put(own.name, sizeof own.name, "MINE");
        own.type = 'U';
        own.token = 2;
        Insert(t, ldb::LDB_PORTFOLIO, &exchange);
        Insert(t, ldb::LDB_PORTFOLIO, &own);
    });

    // The medium carries the exchange's instrument master.
    QString error;
    ASSERT_TRUE(testhost::layout::LayOutDemoDatabases(Medium(), &error)) << error.toStdString();

    Dialog();
    SelectDrive('d');
    Click(CInstallerDlg::IDC_INSTALL);
    ASSERT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    // The old databases are gone with the old folder content.
    ASSERT_FALSE(QFileInfo::exists(Drive('d') + QStringLiteral("/KOVAZORADB-DSK/User202")));
    ASSERT_EQ(ReadApp(kz::reg::kBackUPDrive), QStringLiteral("D"));

    // The new terminal's first logon of user 202 on the lending market.
    InstallRestoreHooks();
    UtilLog::SetAppLogFile(Path(QStringLiteral("appln.log")));
    gApp.ResetForTest();
    gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
    for (int m = 0; m < 2; ++m) {
        gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
        SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
    }
    gApp.m_MarketUser[1].m_lUserId = 202;
    gApp.m_pDB = &m_db;
    SetKovaPlusDB(&m_db);
    ASSERT_EQ(gApp.OpenCommonDB(1), 1);
    ASSERT_EQ(gApp.OpenIndividualDB(1), 1);
    CUtilRestore::RunUpgradeRestores(1);

    const auto clients = Rows<ldb_client_info>(m_db.GetDBSlot(-1)->task, ldb::LDB_CLIENT);
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_STREQ(clients[0].account_number, "ACC1");
    EXPECT_EQ(clients[0].user_id, 202);
    const auto portfolios = Rows<ldb_portf_info>(m_db.GetDBSlot(1)->task, ldb::LDB_PORTFOLIO);
    ASSERT_EQ(portfolios.size(), 1u);
    EXPECT_STREQ(portfolios[0].name, "MINE");
    // The new common database is the medium's: the instrument master is there beside the
    // clients taken back.
    ldb_instrument_info lending{};
    ASSERT_EQ(m_db.GetInstrumentInfo(int16_t(51), &lending), 0);
    EXPECT_STREQ(lending.instrument_name, "ZORINS");
    // An instrument table lost later comes back from the backup the medium laid out.
    for (const auto& i : testhost::layout::DemoInstruments())
        ASSERT_EQ(m_db.UpdtInstrLDB(i.id, 0, nullptr, nullptr, 1), 0);
    ASSERT_NE(m_db.InstrumentExists(), 0);
    m_boxes->clear();
    CUtilRestore::RestoreMissingRecords(1);
    EXPECT_FALSE(Shown(QStringLiteral("No Instrument in Database")));
    ldb_instrument_info equity{};
    ASSERT_EQ(m_db.GetInstrumentInfo(int16_t(1), &equity), 0);
    EXPECT_STREQ(equity.instrument_name, "EQUITY");
    // Each saved file is taken once.
    EXPECT_FALSE(QFileInfo::exists(Drive('d') + QStringLiteral("/KZORABackUpDB-DSK/ZORA/User202")));
    EXPECT_FALSE(QFileInfo::exists(Drive('d') + QStringLiteral("/KZORABackUpDB-DSK/ldbclientinfo.db")));
}

INSTANTIATE_TEST_SUITE_P(Stores, UpgradeRestoreOver, ::testing::Values(Store::Unrecorded, Store::Recorded, Store::NoKey));

} // namespace
