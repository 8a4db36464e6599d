// What the three limits pages share, run over each of them: the refusals of an upload's start,
// and closing a page while an upload waits for the host, which writes the results so far.
#include "LimitsFixture.h"

#include "limits/CBranchLimits.h"
#include "limits/COrdLim.h"
#include "limits/CUserLimits.h"

#include <functional>

namespace {

using namespace limitstest;

struct PageCase
{
    const char* name;
    std::function<std::unique_ptr<CLimitsPage>()> make;
    int uploadFileId, uploadId;
    int16_t setRequest;
    // Whether the page asks for the session's bulk upload choice.
    bool bulkChoiceChecked;
    // A file whose first line the page refuses, and the file after the second line was sent.
    const char* file;
    const char* writtenAtClose;
};

class LimitsPages : public LimitsFixture, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(LimitsPages, RefusalsOfTheUploadStart)
{
    const PageCase& c = GetParam();
    std::unique_ptr<CLimitsPage> page = c.make();
    page->Click(c.uploadId);
    EXPECT_EQ(page->Status(), "Filename not specified.");
    page->SetText(c.uploadFileId, WriteFile("b.dat", "AB12,12,1,1\n"));
    page->Click(c.uploadId);
    EXPECT_EQ(page->Status(), "Only .txt or .csv are allowed to upload.");
    page->SetText(c.uploadFileId, dir.filePath("missing.csv"));
    page->Click(c.uploadId);
    EXPECT_EQ(page->Status(), "Failed to load file.");
    if (c.bulkChoiceChecked) {
        gApp.m_MarketSession[1].m_bBulkUploadSelected = 0;
        page->Click(c.uploadId);
        EXPECT_EQ(page->Status(), "Bulk uploading not allowed.");
    }
    PumpAll();
    EXPECT_TRUE(net[1]->Requests(c.setRequest).empty());
}

TEST_P(LimitsPages, ClosingDuringAnUploadWritesTheResultsSoFar)
{
    const PageCase& c = GetParam();
    const QString path = WriteFile("b.csv", c.file);
    {
        std::unique_ptr<CLimitsPage> page = c.make();
        page->SetText(c.uploadFileId, path);
        page->Click(c.uploadId);
        ASSERT_TRUE(kz::PumpUntil([&] { return net[1]->Requests(c.setRequest).size() == 1; }, 60000));
        EXPECT_EQ(page->Text(c.uploadId), "Stop");
    }
    EXPECT_EQ(ReadFile(path), c.writtenAtClose);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LimitsPages,
    ::testing::Values(
        PageCase{"Branch", [] { return std::make_unique<CBranchLimits>(); }, CBranchLimits::IDC_UPLOAD_FILE,
                 CBranchLimits::IDC_UPLOAD, 5716, true, "AB12,0,1,1\nAB12,13,1,1\nAB12,14,1,1\n",
                 "AB12,0,1,1,16054\nAB12,13,1,1\nAB12,14,1,1\n"},
        PageCase{"User", [] { return std::make_unique<CUserLimits>(); }, CUserLimits::IDC_UPLOAD_FILE,
                 CUserLimits::IDC_UPLOAD, 5719, true, "AB12,7,0,1,1\nAB12,7,15,1,1\nAB12,7,16,1,1\n",
                 "AB12,7,0,1,1,16001\nAB12,7,15,1,1\nAB12,7,16,1,1\n"},
        PageCase{"Order", [] { return std::make_unique<COrdLim>(); }, COrdLim::IDC_UPLOAD_FILE, COrdLim::IDC_UPLOAD,
                 5721, false, "1,AB12,0,1,1\n1,AB12,15,1,1\n1,AB12,16,1,1\n",
                 "1,AB12,0,1,1,16001\n1,AB12,15,1,1\n1,AB12,16,1,1\n"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

} // namespace
