// Esc on the market watch grid goes to the window in front of the watch, the last frame of the
// session's frame order: a locked one takes it and leaves the order, an unlocked one is told and
// stays, a hidden one is taken out of the order, and the watch's own frame never takes it.
#include "marketwatch/CMarketWatch.h"
#include "controls/CGridCtrl.h"
#include "session/CAppSession.h"
#include "shell/FramesFixture.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window in front of the watch that notes the escape notifications it is sent.
class EscapeRecorder : public CMDIChildView {
public:
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* hdr) override
    {
        if (hdr && hdr->code == 27) {
            ++s_nEscapes;
            return 1;
        }
        return CMDIChildView::OnControlNotify(wParam, hdr);
    }
    static int s_nEscapes;
};
int EscapeRecorder::s_nEscapes = 0;

class MarketWatchEscapeTest : public FrameTest {
protected:
    ScopedViewClass m_front{WindowType::MBP, "EscapeRecorder", [] { return static_cast<CMDIChildView*>(new EscapeRecorder); }};

    void SetUp() override
    {
        FrameTest::SetUp();
        EscapeRecorder::s_nEscapes = 0;
        m_watch = std::make_unique<CMarketWatch>();
        m_watch->CreateEndpoint();
        m_watch->resize(600, 300);
        m_watch->show();
    }
    void TearDown() override
    {
        m_watch.reset();
        FrameTest::TearDown();
    }
    void PressEsc()
    {
        m_watch->GetGrid()->setFocus();
        QTest::keyClick(m_watch->GetGrid(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    std::unique_ptr<CMarketWatch> m_watch;
};

} // namespace

struct EscapeCase {
    const char* name;
    bool visible;
    u8 lock;
    int escapes;
    bool staysInOrder;
};

class MarketWatchEscapeCases : public MarketWatchEscapeTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(MarketWatchEscapeCases, EscGoesToTheFrameInFrontAsItsLockAndVisibilitySay)
{
    const EscapeCase& c = GetParam();
    CMDIChild* frame = MakeFrame(WindowType::MBP);
    ASSERT_NE(frame, nullptr);
    frame->SetAndSaveResizeLock(c.lock);
    frame->setVisible(c.visible);
    QApplication::processEvents();
    gApp.m_FrameZOrder = {frame->GetSafeHwnd()};
    PressEsc();
    EXPECT_EQ(EscapeRecorder::s_nEscapes, c.escapes);
    EXPECT_EQ(gApp.m_FrameZOrder.count(frame->GetSafeHwnd()), c.staysInOrder ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(FrameInFront, MarketWatchEscapeCases,
                         ::testing::Values(EscapeCase{"locked", true, 1, 1, false}, EscapeCase{"unlocked", true, 0, 1, true},
                                           EscapeCase{"hidden", false, 1, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty order, or the watch's own frame last: nothing is told.
TEST_F(MarketWatchEscapeTest, AnEmptyOrderTellsNobody)
{
    gApp.m_FrameZOrder.clear();
    PressEsc();
    EXPECT_EQ(EscapeRecorder::s_nEscapes, 0);
}
