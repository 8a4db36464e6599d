// The page set-up a window chooses before it prints reaches the device the print path opens: a
// wide report printed to a folder comes out on landscape A4, not on the printer's portrait default.
#include "platform/KzPrinterDefaults.h"
#include "printing/CPrinterAccess.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace kzt_page_setup_test {

class PageSetUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kz::Settings::setStorageFolder(dir.filePath(QStringLiteral("store")));
        ASSERT_TRUE(kz::Settings::createKey(QString::fromLatin1(kz::reg::kPlatformKey)));
        ASSERT_TRUE(kz::Settings::writeValue(QString::fromLatin1(kz::reg::kPlatformKey),
                                             QString::fromLatin1(kz::reg::kPrintToFolder), dir.path()));
        kz::PrinterDefaults::Reset();
    }
    void TearDown() override
    {
        kz::PrinterDefaults::Reset();
        kz::Settings::setStorageFolder(QString());
    }
    QTemporaryDir dir;
};

TEST_F(PageSetUpTest, TheChosenOrientationReachesTheOpenedCanvas)
{
    struct Case {
        int orientation;
        bool wide;
    };
    for (const Case c : {Case{kz::PrinterDefaults::kLandscape, true}, Case{kz::PrinterDefaults::kPortrait, false}}) {
        SCOPED_TRACE(c.orientation);
        kz::PrinterDefaults::Set(c.orientation, kz::PrinterDefaults::kPaperA4);
        const auto canvas = CPrinterAccess::OpenCanvas(QString());
        ASSERT_NE(canvas, nullptr);
        const PrintDeviceCaps caps = canvas->Caps();
        EXPECT_EQ(caps.physicalWidth > caps.physicalHeight, c.wide)
            << caps.physicalWidth << " x " << caps.physicalHeight;
    }
}

} // namespace kzt_page_setup_test
