#pragma once
// The lending market's offline order helper over the seeded validation database (the security
// IDZO SL of the lending instrument), with files in a folder of its own and every request it
// posts kept.
#include "OrderValidationFixture.h"
#include "orderentry/COfflnOrdHelperZORA.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class OfflineOrderFixture : public OrderValidationFixture {
protected:
    void SetUp() override
    {
        OrderValidationFixture::SetUp();
        SET_TEXT(security.instrument_name, "ZORINS");
        ASSERT_EQ(db.UpdtSecInLDB(security, 0), 0);
        char tmpl[] = "/tmp/kz_basket_XXXXXX";
        dir = mkdtemp(tmpl);
        MakeHelper(nullptr);
    }
    void TearDown() override
    {
        helper.reset();
        std::system(("rm -rf '" + dir + "'").c_str());
        OrderValidationFixture::TearDown();
    }

    void MakeHelper(COTHostHelper* host)
    {
        helper = std::make_unique<COfflnOrdHelperZORA>(values, host, [this](const u8* d, std::size_t n) {
            posted.emplace_back(d, d + n);
            return postOk;
        });
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The record of `line` of a file of 192-byte records, as its 191 bytes with CR LF.
    static std::string DiskRecord(const std::string& file, std::size_t n)
    {
        return file.substr(n * 192, 192);
    }

    // A record as the converter makes it from a basket line; fails the test on an error code.
    static OFF_LINE_ORDER_CM Record(const std::string& basketLine)
    {
        i32 error = -1;
        OFF_LINE_ORDER_CM r = COfflnOrdHelperZORA::ExpandBasketLine(basketLine, &error);
        EXPECT_EQ(error, 0) << basketLine;
        return r;
    }

    // A valid own order of 100 IDZO SL at 12.50 for participant P1.
    static constexpr const char* kGoodLine = "1,IDZO,SL,1,12.50,100,P1,1,";

    std::string dir;
    std::unique_ptr<COfflnOrdHelperZORA> helper;
    std::vector<std::vector<u8>> posted;
    bool postOk = true;
};
