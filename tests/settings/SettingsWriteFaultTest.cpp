// A settings file that cannot be written is said at start and at the first failed write, once
// for the run, with the file and the cause; every failed write still answers false and nothing
// is reported stored. The conditions are ones that stop a root process too.
#include "SettingsTestSupport.h"

#include "platform/KzMessageBox.h"

#include <QCoreApplication>
#include <QFile>

#include <functional>

namespace kzt_settings_write_fault_test {

using kz::Settings;

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\Application Settings");

class SettingsWriteFaultTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        QCoreApplication::processEvents();
        Settings::forgetReportedFaults();
        boxes.clear();
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        Settings::forgetReportedFaults();
        SettingsTest::TearDown();
    }
    // The boxes once the event loop has run: they are never shown inside the store's call.
    std::vector<QString> Boxes()
    {
        QCoreApplication::processEvents();
        return boxes.texts();
    }
    int LogLines(const QString& part) const
    {
        QFile f(tmp(QStringLiteral("appln.log")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromLocal8Bit(f.readAll()).count(part));
    }

    kz::MessageBoxRecorder boxes;
};

struct Unwritable
{
    const char* what;
    // Lays the condition out; answers the folder the store is pointed at.
    std::function<QString(const QString& root)> layOut;
    std::function<QString(const QString& folder)> cause;
};

} // namespace

TEST_F(SettingsWriteFaultTest, AStoreThatCannotBeWrittenIsSaidOnceWithItsCauseAndEveryWriteStillFails)
{
    const Unwritable cases[] = {
        {"a regular file where the store's folder is",
         [](const QString& root) {
             QFile f(root + QStringLiteral("/blocked"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("not a folder");
             return root + QStringLiteral("/blocked");
         },
         [](const QString& folder) { return folder + QStringLiteral(" is not a folder"); }},
        {"a folder in the store file's place, which cannot be replaced by a file",
         [](const QString& root) {
             EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/taken/registry.ini")));
             return root + QStringLiteral("/taken");
         },
         [](const QString&) { return QStringLiteral("it is not a file"); }},
    };
    for (const Unwritable& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Settings::forgetReportedFaults();
        const QString folder = c.layOut(m_tmp.path());
        Settings::setStorageFolder(folder);
        const QString file = Settings::storageFile();
        const QString text = QStringLiteral("Settings file ") + file + QStringLiteral(" cannot be written: ") +
                             c.cause(folder) + QStringLiteral(". Settings changed now are not kept.");

        // At start.
        EXPECT_EQ(Settings::checkWritable(), c.cause(folder));
        EXPECT_EQ(Boxes(), std::vector<QString>{text});
        EXPECT_EQ(LogLines(text), 1);

        // Writes fail, each to its caller, and are not said again.
        EXPECT_FALSE(Settings::createKey(kKey));
        EXPECT_FALSE(Settings::writeValue(kKey, QStringLiteral("CM User ID"), QStringLiteral("1001")));
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(LogLines(text), 1);
        bool found = true;
        EXPECT_EQ(Settings::readValue(kKey, QStringLiteral("CM User ID"), &found), QString());
        EXPECT_FALSE(found) << "nothing is reported stored";

        // A write is the first to meet it when the start did not look.
        Settings::forgetReportedFaults();
        boxes.clear();
        EXPECT_FALSE(Settings::createKey(kKey));
        EXPECT_EQ(Boxes(), std::vector<QString>{text});
    }
}

TEST_F(SettingsWriteFaultTest, AWritableStoreIsNotSaidAndTheCheckLeavesNothingBehind)
{
    ASSERT_TRUE(Settings::createKey(kKey));
    const QStringList before = QDir(tmp(QStringLiteral("store"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(Settings::checkWritable(), QString());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(QDir(tmp(QStringLiteral("store"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), before);
    // A first start: the folder is not there yet and can be made.
    Settings::setStorageFolder(tmp(QStringLiteral("new/KOVAZORA")));
    EXPECT_EQ(Settings::checkWritable(), QString());
    EXPECT_TRUE(Boxes().empty());
}

} // namespace kzt_settings_write_fault_test
