// The instrument master an installation medium carries, laid out by the demo's layout: what a
// fresh drive gets, what a drive that already holds databases keeps, and what the Installer
// copies onto the workstation.
#include "InstallerFixture.h"

#include "DemoLayout.h"

#include "localdb/CRDMDB.h"
#include "platform/KzDbFile.h"
#include "platform/recordstore/RecordSchema.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using kzsetup::CInstallerDlg;
using testhost::layout::LayOutDemoDatabases;

// Rows of one record type of a database file, read straight from the file: id -> image.
template <class T>
std::vector<T> Images(const QString& file, int recordType)
{
    std::vector<T> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const std::string sql = "SELECT img FROM " + kz::recordstore::TableName(recordType) + " ORDER BY id";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW && size_t(sqlite3_column_bytes(st, 0)) == sizeof(T)) {
                T rec{};
                std::memcpy(&rec, sqlite3_column_blob(st, 0), sizeof(T));
                out.push_back(rec);
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

std::map<int, std::string> Instruments(const QString& file)
{
    std::map<int, std::string> out;
    for (const auto& r : Images<ldb_instrument_info>(file, ldb::LDB_INSTRUMENT))
        out[r.instrument_id] = std::string(r.instrument_name, strnlen(r.instrument_name, sizeof r.instrument_name)) +
                               "/" + std::string(r.description, strnlen(r.description, sizeof r.description));
    return out;
}

const std::map<int, std::string> kDemoNames = {{1, "EQUITY"}, {2, "PREFSH"}, {3, "DEBNTR"},
                                                {4, "WARRNT"}, {5, "MISC"},   {51, "ZORINS"}};

std::map<int, std::string> NamesOf(const std::map<int, std::string>& instruments)
{
    std::map<int, std::string> out;
    for (const auto& [id, text] : instruments)
        out[id] = text.substr(0, text.find('/'));
    return out;
}

class Layout : public kztest::InstallerFixture
{
protected:
    QString Db(const QString& root) const { return root + QStringLiteral("/KOVAZORADB-DSK"); }
    QString Common(const QString& root) const { return Db(root) + QStringLiteral("/ComKovaZoraDB/ComKovaZoraDB.db"); }
    QString Backup(const QString& root) const { return Db(root) + QStringLiteral("/BACKUP/ComKovaZoraDB.bak"); }
    QString Initial(const QString& root) const { return Db(root) + QStringLiteral("/INITIAL/IdvKovaZoraDB.db"); }

    // A common database of the terminal's with the user's own records, written as the terminal
    // writes them: a security, and the lending instrument under its own description.
    void SeedCommon(const QString& folder)
    {
        CRDMDB db;
        const QByteArray f = QFile::encodeName(folder + u'/');
        ASSERT_EQ(db.OpenDatabase(f.constData(), f.constData(), 0, "ComKovaZoraDB", "s", "t", f.constData(), -1), 0);
        ASSERT_EQ(db.UpdtInstrLDB(51, 9, "ZORINS", "Lending as installed", 0), 0);
        ASSERT_EQ(db.UpdtInstrLDB(40, 9, "OWNINS", "Kept", 0), 0);
        ldb_security_info sec{};
        sec.token = 150001;
        std::strcpy(sec.symbol, "ZDEMO00001");
        std::strcpy(sec.instrument_name, "ZORINS");
        ASSERT_EQ(db.UpdtSecInLDB(sec, 0), 0);
        db.CloseThreadDatabases();
    }
};

TEST_F(Layout, AFreshDriveGetsTheInstrumentMasterItsBackupAndTheInitialDatabase)
{
    const QString drive = Path(QStringLiteral("fresh"));
    QString error;
    ASSERT_TRUE(LayOutDemoDatabases(drive, &error)) << error.toStdString();
    EXPECT_EQ(NamesOf(Instruments(Common(drive))), kDemoNames);
    EXPECT_EQ(Instruments(Common(drive)).at(51), "ZORINS/Securities lending");
    EXPECT_EQ(Instruments(Backup(drive)), Instruments(Common(drive)));
    EXPECT_TRUE(kz::dbfile::IsIntact(Backup(drive)));
    // An individual database made from the schema, with nothing in it.
    EXPECT_TRUE(HasTable(Initial(drive), kz::recordstore::TableName(ldb::LDB_PORTFOLIO).c_str()));
    EXPECT_TRUE(Images<ldb_portf_info>(Initial(drive), ldb::LDB_PORTFOLIO).empty());
    // The database file alone: a plain copy of the folder takes everything.
    EXPECT_FALSE(QFileInfo::exists(Common(drive) + QStringLiteral("-wal")));
    EXPECT_TRUE(QDir(Db(drive)).entryList({QStringLiteral(".layout-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(Layout, ADriveThatHoldsDatabasesKeepsEveryRecordAndGainsOnlyWhatIsMissing)
{
    const QString drive = Path(QStringLiteral("used"));
    SeedCommon(Db(drive));
    // The backup the terminal made of it, and an initial database of an earlier installation.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Backup(drive)).absolutePath()));
    ASSERT_TRUE(kz::dbfile::Copy(Common(drive), Backup(drive), false));
    WriteDatabase(Initial(drive), "earlier");

    QString error;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(LayOutDemoDatabases(drive, &error)) << error.toStdString();
        for (const QString& file : {Common(drive), Backup(drive)}) {
            SCOPED_TRACE(file.toStdString());
            const auto instruments = Instruments(file);
            EXPECT_EQ(instruments.size(), kDemoNames.size() + 1);
            EXPECT_EQ(instruments.at(51), "ZORINS/Lending as installed");
            EXPECT_EQ(instruments.at(40), "OWNINS/Kept");
            EXPECT_EQ(instruments.at(1), "EQUITY/Equity shares");
            const auto securities = Images<ldb_security_info>(file, ldb::LDB_SECURITY);
            ASSERT_EQ(securities.size(), 1u);
            EXPECT_EQ(securities[0].token, 150001);
        }
        EXPECT_TRUE(HasTable(Initial(drive), "earlier"));
    }
}

TEST_F(Layout, ADamagedBackupIsLeftAsItIsAndSaidSo)
{
    const QString drive = Path(QStringLiteral("damaged"));
    WriteFile(Backup(drive), QByteArrayLiteral("not a database"));
    QString error;
    EXPECT_FALSE(LayOutDemoDatabases(drive, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("damaged"))) << error.toStdString();
    EXPECT_EQ(ReadFile(Backup(drive)), QByteArrayLiteral("not a database"));
    // The common database was laid out before.
    EXPECT_EQ(NamesOf(Instruments(Common(drive))), kDemoNames);
}

TEST_F(Layout, TheInstallerCarriesTheMediumsInstrumentMasterOntoTheWorkstation)
{
    QString error;
    ASSERT_TRUE(LayOutDemoDatabases(Medium(), &error)) << error.toStdString();
    Dialog();
    SelectDrive('d');
    Click(CInstallerDlg::IDC_INSTALL);
    ASSERT_EQ(Texts(), std::vector<QString>{QStringLiteral("Installation Done!")});
    const QString installed = Drive('d');
    EXPECT_EQ(NamesOf(Instruments(Common(installed))), kDemoNames);
    EXPECT_EQ(NamesOf(Instruments(Backup(installed))), kDemoNames);
    EXPECT_TRUE(kz::dbfile::IsIntact(Common(installed)));
    EXPECT_TRUE(kz::dbfile::IsIntact(Initial(installed)));
    // The medium's other content came along as before.
    EXPECT_TRUE(QFileInfo::exists(Db(installed) + QStringLiteral("/KOVAZORA")));
}

} // namespace
