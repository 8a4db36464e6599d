// The common inquiry window and the inquiry windows derived from it keep one COLOR_INQUIRY
// block: the colour-changed message takes it into the window, the caption statics and the
// status line; a window of a kind that starts from the session's record copies it.
#include "ComInquiryFixture.h"

#include "controls/CGStatic.h"
#include "inquiries/CActivityLogInq.h"
#include "inquiries/COSOrdersWindow.h"
#include "session/CAppSession.h"
#include "support/ColourBlocks.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstring>

namespace kztest {
namespace inquiry_colours_test {

// The statics of the form: the title and a caption in the window's colours, the status line in
// the error line colours.
void ExpectStatics(CMDIChildView& window, const COLOR_INQUIRY& c, std::initializer_list<int> captions)
{
    struct Case {
        int slot;
        COLORREF back, text;
    };
    std::vector<Case> cases{{CComInquiryWnd::kStatusStatic, c.clrErrorBack, c.clrErrorText},
                            {CComInquiryWnd::kTitleStatic, c.clrBack, c.clrText}};
    for (int slot : captions)
        cases.push_back({slot, c.clrBack, c.clrText});
    for (const Case& e : cases) {
        CGStatic* s = window.GetStatic(e.slot);
        ASSERT_NE(s, nullptr) << e.slot;
        EXPECT_EQ(s->GetBkColor(), e.back) << e.slot;
        EXPECT_EQ(s->GetTextColor(), e.text) << e.slot;
    }
}

TEST_F(ComInquiryTest, AppliedColoursReachTheWindowTheCaptionsAndTheStatusLine)
{
    static_assert(ColourRecordBytes(CComInquiryWnd::kWindowType) == sizeof(COLOR_INQUIRY));
    const auto c = DistinctColours<COLOR_INQUIRY>();
    ApplyColourRecord(*window, *window, c);
    EXPECT_EQ(window->palette().color(QPalette::Window), AsQColor(c.clrBack));
    ExpectStatics(*window, c, {0, 1, 2});
    // What the status line paints.
    CGStatic* status = window->GetStatic(CComInquiryWnd::kStatusStatic);
    const QImage shown = status->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(1, 1)), AsQColor(c.clrErrorBack));
}

TEST_F(ComInquiryTest, AWindowStartsFromTheSessionRecordOnlyWhenThereIsOne)
{
    const COLOR_INQUIRY builtIn{KzRgb(100, 150, 0), KzRgb(0, 0, 0), KzRgb(255, 255, 100), KzRgb(0, 0, 0)};
    EXPECT_TRUE(SameColours(window->Colours(), builtIn));
    window->TakeDefaultColours(nullptr);
    EXPECT_TRUE(SameColours(window->Colours(), builtIn));
    const COLOR_INQUIRY session{}; // zero until a scheme is loaded
    window->TakeDefaultColours(&session);
    EXPECT_TRUE(SameColours(window->Colours(), session));
}

// The outstanding orders window (kind 28) inherits the block and the message.
TEST_F(ComInquiryTest, ADerivedInquiryWindowTakesTheSameRecord)
{
    static_assert(ColourRecordBytes(COSOrdersWindow::kWindowType) == sizeof(COLOR_INQUIRY));
    COSOrdersWindow derived;
    ASSERT_TRUE(derived.CreateEndpoint());
    const auto c = DistinctColours<COLOR_INQUIRY>();
    ApplyColourRecord(derived, derived, c);
    EXPECT_EQ(derived.palette().color(QPalette::Window), AsQColor(c.clrBack));
    ExpectStatics(derived, c, {});
    derived.DestroyWindow();
}

// The activity log starts from the session's record of its kind, which the scheme keeps.
TEST(ActivityLogColoursTest, ANewWindowTakesTheSessionDefaultRecord)
{
    const SESSION_DEFAULT_COLOURS kept = gApp.m_DefaultColours;
    const auto c = DistinctColours<COLOR_INQUIRY>();
    std::memcpy(gApp.m_DefaultColours.Record(CActivityLogInq::kWindowType), &c, sizeof c);
    {
        CActivityLogInq window;
        EXPECT_TRUE(SameColours(window.Colours(), c));
    }
    gApp.m_DefaultColours = kept;
}

} // namespace inquiry_colours_test
} // namespace kztest
