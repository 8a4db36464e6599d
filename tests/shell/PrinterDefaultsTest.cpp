// The application's page set-up for reports: chosen by the report paths, applied to whatever
// paged device a print path opens.
#include "shell/CKOVAPLUSApp.h"
#include "shell/ReportPrinting.h"
#include "platform/KzPrinterDefaults.h"
#include "platform/KzPrinterDefaultsUi.h"
#include "support/FakeServices.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <gtest/gtest.h>

namespace kzt_printer_defaults_test {

namespace {

// Resets before and after each test so a choice made through the process-wide kz::PrinterDefaults
// does not carry into the next test.
class PrinterDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { kz::PrinterDefaults::Reset(); }
    void TearDown() override { kz::PrinterDefaults::Reset(); }

    // A device as a print path opens it: the printer's own set-up, here portrait Letter.
    struct Device {
        QBuffer buffer;
        // Declared after buffer so the buffer exists when the writer is built on it.
        QPdfWriter writer{&buffer};
        Device()
        {
            // Starts as portrait Letter, so any change made by ApplyPrinterDefaults shows.
            writer.setPageSize(QPageSize(QPageSize::Letter));
            writer.setPageOrientation(QPageLayout::Portrait);
        }
        QPageLayout::Orientation orientation() const { return writer.pageLayout().orientation(); }
        QPageSize::PageSizeId size() const { return writer.pageLayout().pageSize().id(); }
    };
};

} // namespace

TEST_F(PrinterDefaultsTest, NothingChosenLeavesTheDevicesOwnSetUp)
{
    Device d;
    // After Reset nothing is chosen, and the device keeps its own set-up.
    kz::ApplyPrinterDefaults(d.writer);
    EXPECT_EQ(d.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(d.size(), QPageSize::Letter);
}

TEST_F(PrinterDefaultsTest, LandscapeIsOnA4AndPortraitKeepsThePaper)
{
    // Records orientation 2 and paper 9. ApplyPrinterDefaults then sets landscape and A4 on a
    // portrait Letter device.
    CKOVAPLUSApp::SetPrinterLandscape();
    EXPECT_EQ(kz::PrinterDefaults::Current().orientation, 2);
    EXPECT_EQ(kz::PrinterDefaults::Current().paper, 9);
    Device landscape;
    kz::ApplyPrinterDefaults(landscape.writer);
    EXPECT_EQ(landscape.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(landscape.size(), QPageSize::A4);

    // Only the orientation changes. The A4 chosen by the landscape call stays, so the new device
    // also ends up on A4.
    CKOVAPLUSApp::SetPrinterPortrait();
    EXPECT_EQ(kz::PrinterDefaults::Current().orientation, 1);
    EXPECT_EQ(kz::PrinterDefaults::Current().paper, 9) << "the paper stays as it was";
    Device portrait;
    kz::ApplyPrinterDefaults(portrait.writer);
    EXPECT_EQ(portrait.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(portrait.size(), QPageSize::A4);
}

TEST_F(PrinterDefaultsTest, AReportPrintedOrPreviewedChoosesLandscapeA4)
{
    // Each pass resets, then prints or previews through the fake printing. Both paths must leave
    // landscape A4 chosen.
    kztest::RecordedPrinting printing;
    for (bool preview : {false, true}) {
        kz::PrinterDefaults::Reset();
        const bool ok = preview ? reportprint::Preview({"Report", "End of Report", "Heading"})
                                : reportprint::Print({"Report", "End of Report", "Heading"});
        EXPECT_TRUE(ok);
        EXPECT_EQ(kz::PrinterDefaults::Current().orientation, kz::PrinterDefaults::kLandscape) << preview;
        EXPECT_EQ(kz::PrinterDefaults::Current().paper, kz::PrinterDefaults::kPaperA4) << preview;
    }
    // No printer: nothing is chosen.
    printing.available = false;
    // With no printer available, Print fails before any choice is made, so the orientation stays
    // kPrinterOrientation.
    kz::PrinterDefaults::Reset();
    EXPECT_FALSE(reportprint::Print({"Report"}));
    EXPECT_EQ(kz::PrinterDefaults::Current().orientation, kz::PrinterDefaults::kPrinterOrientation);
}

} // namespace kzt_printer_defaults_test
