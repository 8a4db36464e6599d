// The two market-by-price windows as the program makes them: the factory creates the real view
// under window type 5, each placed by its index, and an inquiry shows one, which closing hides
// and frees again.
#include "shell/FramesFixture.h"

#include "depth/CMBP.h"
#include "depth/CMBPCM.h"
#include "controls/CGridCtrl.h"
#include "localdb/CRDMDB.h"
#include "localdb/ldb_records.h"
#include "support/RecordingWindow.h"

#include "DepthService.h"

#include <cstring>

namespace {

class StoredFiguresDb : public CRDMDB {
public:
    int16_t GetSecurityData(int32_t token, ldb_security_info* out) override
    {
        *out = ldb_security_info{};
        out->token = token;
        std::strcpy(out->instrument_name, "EQ");
        std::strcpy(out->symbol, "ALPHA");
        std::strcpy(out->series, "EQ");
        out->expiry_date = -1;
        return 0;
    }
    int16_t GetMBPInfoCM(ldb_market_key key, unsigned char* message, size_t size) override
    {
        if (key.token != 11 || size < 266)
            return -2;
        // The store gives the body in processor order: figures and levels.
        testhost::DepthBook b = testhost::DepthService::DemoBook(0);
        b.token = 11;
        std::memset(message, 0, size);
        std::memcpy(message + 38, &b.token, 4);
        std::memcpy(message + 42, &b.bookType, 2);
        for (int i = 0; i < 5; ++i) {
            std::memcpy(message + 76 + i * 16, &b.buy[i].quantity, 8);
            std::memcpy(message + 76 + i * 16 + 8, &b.buy[i].price, 4);
            std::memcpy(message + 76 + i * 16 + 12, &b.buy[i].orders, 2);
        }
        return 0;
    }
};

class MBPFrameTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
    }
    void TearDown() override
    {
        kztest::PumpAll();
        FrameTest::TearDown();
        SetKovaPlusDB(m_old);
    }
    ScopedViewClass m_class{CMBP::kWindowType, "CMBP", [] { return static_cast<CMDIChildView*>(new CMBP); }};
    StoredFiguresDb m_db;
    CKovaPlusDB* m_old = nullptr;
};

TEST_F(MBPFrameTest, TheFactoryMakesTwoWindowsSideBySideThatAnInquiryShowsAndClosingFrees)
{
    CMDIChild* first = CAppFactory().CreateMBPWindow(TRUE);
    CMDIChild* second = CAppFactory().CreateMBPWindow(TRUE);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* a = dynamic_cast<CMBP*>(ViewAt(CMBP::kWindowType, 0));
    auto* b = dynamic_cast<CMBP*>(ViewAt(CMBP::kWindowType, 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->GetDefaultPlacement();
    b->GetDefaultPlacement();
    EXPECT_EQ(a->GetParentFrame()->Placement().left, 0);
    EXPECT_EQ(b->GetParentFrame()->Placement().left, 1024 - 398);
    EXPECT_EQ(a->GetParentFrame()->Placement().nMaxHeight, 203);
    EXPECT_EQ(a->GetCaption(), QStringLiteral("Market By Price"));
    EXPECT_EQ(a->GetWindowId(), 5002);

    for (CMDIChild* f : {first, second})
        f->SetTaskVisible(SW_HIDE);
    ASSERT_TRUE(gApp.GetTaskInfo(CMBP::kWindowType, 0).bFree);

    INQUIRY_ROW row{};
    row.token = 11;
    std::strcpy(row.marketType, "N");
    std::strcpy(row.instrument, "EQ");
    std::strcpy(row.symbol, "ALPHA");
    std::strcpy(row.bookType, "Regular Lot");
    CMBPCM glue;
    int local = 0;
    ASSERT_TRUE(glue.SendInquiry(row, &local));
    EXPECT_EQ(local, 1);
    kztest::PumpAll();
    EXPECT_FALSE(gApp.GetTaskInfo(CMBP::kWindowType, 0).bFree);
    EXPECT_EQ(a->Token(), 11u);
    EXPECT_EQ(a->Grid(CMBP::BuyGrid)->GetCellText(0, 2).trimmed(), QStringLiteral("100.00"));

    a->CloseTask();
    EXPECT_TRUE(gApp.GetTaskInfo(CMBP::kWindowType, 0).bFree);
    EXPECT_EQ(a->Token(), CMBP::kNoToken);
}

} // namespace

namespace {

void NotifyGrid(CMBP* w, int gridId, int code, int row, int key = 0)
{
    GCNOTIFY n{};
    n.hdr.hwndFrom = w->Grid(gridId);
    n.hdr.idFrom = UINT(gridId);
    n.hdr.code = UINT(code);
    n.row = row;
    n.value2 = key;
    w->OnControlNotify(WPARAM(gridId), &n.hdr);
}

} // namespace

// The frame's resize lock: a click into the book keeps the focus in the window (2), a click on a
// sell level, which opens a buy order, hands it on (1); a theme's hide locks the frame at 1.
TEST_F(MBPFrameTest, ClicksAndTheThemeSetTheFramesResizeLock)
{
    CMDIChild* frame = CAppFactory().CreateMBPWindow(TRUE);
    ASSERT_NE(frame, nullptr);
    auto* w = dynamic_cast<CMBP*>(ViewAt(CMBP::kWindowType, 0));
    ASSERT_NE(w, nullptr);
    frame->SetAndSaveResizeLock(0);
    NotifyGrid(w, CMBP::BuyGrid, 6 /* right double click */, 0);
    EXPECT_EQ(frame->GetFocusMode(), 2);
    NotifyGrid(w, CMBP::SellGrid, 1 /* left button down */, 0);
    EXPECT_EQ(frame->GetFocusMode(), 1);
    NotifyGrid(w, CMBP::PriceGrid, 7 /* key down */, 0, 'A');
    EXPECT_EQ(frame->GetFocusMode(), 2);
    w->HideTask(0);
    EXPECT_EQ(frame->GetFocusMode(), 1);
    EXPECT_EQ(frame->GetSavedFocusMode(), 1);
}
