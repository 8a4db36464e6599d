#include "logon/CLogonHelper.h"
#include "core/CoreStrings.h"
#include "hostcomm/HostMessage.h"
#include "core/HostTextRefusals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kzt_logon_helper_test {

namespace {

// The least conversation: exposes the shared steps a market's conversation builds on.
class TestLogonHelper : public CLogonHelper
{
public:
    int SendUserDataRequest() override { return 1; }
    int SendSignOnVariant(int, const char*) override { return 1; }
    int ProcessUserTypeReply(uint8_t*, std::size_t) override { return 1; }
    std::unique_ptr<char[]> CopyTextBeforeDot(const char* text) override { return TextBeforeFirstDot(text); }

    using CLogonHelper::BeginReply;
    using CLogonHelper::FailCommunications;
    using CLogonHelper::SetProgressText;
    using CLogonHelper::TakeReplyError;
};

TEST(LogonChecksum, TableIsTheReflectedCrc32Table)
{
    TestLogonHelper h;
    h.BuildCrcTable();
    const uint32_t* t = h.CrcTable();
    EXPECT_EQ(t[0], 0x00000000u);
    EXPECT_EQ(t[1], 0x77073096u);
    EXPECT_EQ(t[128], 0xEDB88320u);  // 0x80 shifts down seven times to bit 0, then once through the polynomial
    EXPECT_EQ(t[255], 0x2D02EF8Du);
}

TEST(LogonChecksum, RunsFromTheSeedWithoutInversions)
{
    TestLogonHelper h;
    h.BuildCrcTable();
    const uint8_t* digits = reinterpret_cast<const uint8_t*>("123456789");
    // With the customary all-ones start and final inversion added by hand this is the
    // well-known CRC-32 check value of "123456789".
    EXPECT_EQ(h.ComputeCrc(9, 0xFFFFFFFFu, digits) ^ 0xFFFFFFFFu, 0xCBF43926u);

    // Empty text: the seed comes back unchanged.
    EXPECT_EQ(h.ComputeCrc(0, 0x12345678u, digits), 0x12345678u);

    // One byte by hand: index = (0xFF ^ 0x00) & 0xFF = 255, (0 >> 8) ^ table[255].
    const uint8_t ff = 0xFF;
    EXPECT_EQ(h.ComputeCrc(1, 0, &ff), 0x2D02EF8Du);
    // Seed 0x100 with byte 0x01: index 1, (0x100 >> 8) ^ table[1] = 1 ^ 0x77073096.
    const uint8_t one = 0x01;
    EXPECT_EQ(h.ComputeCrc(1, 0x100u, &one), 0x77073097u);
}

struct DotCase
{
    std::string text;
    std::optional<std::string> expected;  // none: nothing to show
};

class TextBeforeDot : public ::testing::TestWithParam<DotCase> {};

TEST_P(TextBeforeDot, ShowsTheTextUpToTheFirstFullStop)
{
    TestLogonHelper h;
    const DotCase& c = GetParam();
    auto out = h.CopyTextBeforeDot(c.text.c_str());
    if (!c.expected) {
        EXPECT_EQ(out, nullptr);
    } else {
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out.get()), *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LogonHelper, TextBeforeDot,
    ::testing::Values(DotCase{"Invalid Password. Try again.", "Invalid Password "},
                      DotCase{"0123456789abcdef.tail", "0123456789abcdef "},  // dot is the 17th character
                      DotCase{".starts with one", " "},
                      DotCase{"no full stop at all", std::nullopt},
                      DotCase{"", std::nullopt},
                      DotCase{std::string(77, 'a') + ".", std::string(77, 'a') + " "},
                      DotCase{std::string(78, 'a') + ".", std::nullopt}));  // only dot is the 79th

TEST(LogonHelper, TextBeforeDotStopsAtTheSearchedCharactersOfAnUnterminatedField)
{
    TestLogonHelper h;
    // A fixed-width field without a zero: nothing past the 78 characters searched is read.
    std::vector<char> field(78, 'x');
    EXPECT_EQ(h.CopyTextBeforeDot(field.data()), nullptr);
    EXPECT_EQ(h.CopyTextBeforeDot(nullptr), nullptr);
}

TEST(LogonHelper, BaseConversationShowsNoText)
{
    TestLogonHelper h;
    EXPECT_EQ(h.CLogonHelper::CopyTextBeforeDot("a.b"), nullptr);
}

std::vector<uint8_t> ErrorReply(int16_t code, const std::string& text, size_t length)
{
    std::vector<uint8_t> r(length, 0);
    hostmsg::SetTransactionCode(r.data(), 2301);
    std::memcpy(r.data() + hostmsg::kOffErrorCode, &code, 2);
    for (size_t i = 0; i < text.size() && 50 + i < length; ++i)
        r[50 + i] = static_cast<uint8_t>(text[i]);
    return r;
}

TEST(LogonStatus, ErrorReplyGivesItsCodeAndText)
{
    TestLogonHelper h;
    h.BeginReply();
    auto reply = ErrorReply(16004, "User already logged in. Call support.", 178);
    EXPECT_EQ(h.TakeReplyError(reply.data(), reply.size()), 0);
    EXPECT_EQ(h.GetStatusCode(), 16004);
    EXPECT_EQ(h.HasStatus(), 1);
    EXPECT_STREQ(h.GetStatusText(), "User already logged in. Call support.");
    // The text outlives the reply's block.
    reply.assign(reply.size(), 0);
    EXPECT_STREQ(h.GetStatusText(), "User already logged in. Call support.");

    auto shown = h.CopyTextBeforeDot(h.GetStatusText());
    EXPECT_STREQ(shown.get(), "User already logged in ");

    // The next reply starts without a status.
    h.BeginReply();
    EXPECT_EQ(h.GetStatusCode(), 0);
    EXPECT_EQ(h.GetStatusText(), nullptr);
    EXPECT_EQ(h.HasStatus(), 0);
}

TEST(LogonStatus, ErrorTextIsBoundedByItsFieldAndByTheReply)
{
    TestLogonHelper h;
    // The field filled to its last character, no terminating zero, more bytes behind it.
    auto full = ErrorReply(7, std::string(128, 'E') + "BEHIND", 200);
    EXPECT_EQ(h.TakeReplyError(full.data(), full.size()), 0);
    EXPECT_EQ(std::string(h.GetStatusText()), std::string(128, 'E'));

    // A reply cut short inside the text gives the part that arrived.
    auto cut = ErrorReply(7, std::string(128, 'C'), 178);
    h.BeginReply();
    EXPECT_EQ(h.TakeReplyError(cut.data(), 60), 0);
    EXPECT_EQ(std::string(h.GetStatusText()), std::string(10, 'C'));
    h.BeginReply();
    EXPECT_EQ(h.TakeReplyError(cut.data(), 40), 0);
    EXPECT_STREQ(h.GetStatusText(), "");
    EXPECT_EQ(h.GetStatusCode(), 7);
}

TEST(LogonStatus, AnErrorTextHoldingWhatNoHostTextCarriesIsNotShownButTheErrorIsNamed)
{
    const long long refusedBefore = hosttext::RefusedCount();
    TestLogonHelper h;
    h.BeginReply();
    auto reply = ErrorReply(16004, "User \xA5\xA7\xB3 logged in. Call support.", 178);
    EXPECT_EQ(h.TakeReplyError(reply.data(), reply.size()), 0);
    EXPECT_EQ(h.GetStatusCode(), 16004);
    EXPECT_STREQ(h.GetStatusText(), "The host refused the logon with error 16004. Its text could not be shown.");
    auto shown = h.CopyTextBeforeDot(h.GetStatusText());
    EXPECT_STREQ(shown.get(), "The host refused the logon with error 16004 ");
    // Counted, and so logged (HostTextRefusals' own tests show the log's rule).
    EXPECT_EQ(hosttext::RefusedCount(), refusedBefore + 1);

    // A control character is no more a host text than a high one.
    h.BeginReply();
    auto bell = ErrorReply(16004, "Bad\auser.", 178);
    EXPECT_EQ(h.TakeReplyError(bell.data(), bell.size()), 0);
    EXPECT_STREQ(h.GetStatusText(), "The host refused the logon with error 16004. Its text could not be shown.");
    EXPECT_EQ(hosttext::RefusedCount(), refusedBefore + 2);
}

TEST(LogonStatus, ReplyWithoutErrorOrHeaderLeavesTheStatus)
{
    TestLogonHelper h;
    h.BeginReply();
    auto ok = ErrorReply(0, "", 210);
    EXPECT_EQ(h.TakeReplyError(ok.data(), ok.size()), -1);
    EXPECT_EQ(h.TakeReplyError(ok.data(), 37), -1);
    EXPECT_EQ(h.GetStatusCode(), 0);
    EXPECT_EQ(h.GetStatusText(), nullptr);
}

TEST(LogonStatus, CommunicationsFailureAndClearing)
{
    TestLogonHelper h;
    h.BeginReply();
    EXPECT_EQ(h.FailCommunications(), 0);
    EXPECT_EQ(h.GetStatusCode(), -1);
    EXPECT_EQ(static_cast<uint16_t>(h.GetStatusCode()), 0xFFFF);
    EXPECT_EQ(h.HasStatus(), 0);  // only host error codes count as a status
    EXPECT_STREQ(h.GetStatusText(), "Communications has failed - Call Support");

    // Cleared by the window, then a failure: the fixed text comes back.
    h.ClearStatusText();
    EXPECT_EQ(h.GetStatusText(), nullptr);
    EXPECT_EQ(h.GetStatusCode(), -1);
    h.FailCommunications();
    EXPECT_STREQ(h.GetStatusText(), "Communications has failed - Call Support");
}

struct ProgressCase
{
    int id;
    const char* text;
};

class ProgressTexts : public ::testing::TestWithParam<ProgressCase>
{
protected:
    void TearDown() override { KzSetStringLoader(nullptr); }
};

TEST_P(ProgressTexts, ComeFromTheStringTableOrTheirBuiltInText)
{
    const ProgressCase& c = GetParam();
    TestLogonHelper h;
    KzSetStringLoader([](int) { return std::string(); });
    h.SetProgressText(c.id);
    EXPECT_STREQ(h.GetStatusText(), c.text);
    EXPECT_EQ(h.GetStatusCode(), 0);

    KzSetStringLoader([](int id) { return "table text " + std::to_string(id); });
    h.SetProgressText(c.id);
    EXPECT_EQ(std::string(h.GetStatusText()), "table text " + std::to_string(c.id));
}

INSTANTIATE_TEST_SUITE_P(LogonStatus, ProgressTexts,
                         ::testing::Values(ProgressCase{180, "Local Database Updation Complete"},
                                           ProgressCase{181, "Updating Local Database..."},
                                           ProgressCase{8592, "Updating Security Status..."}));

} // namespace

} // namespace kzt_logon_helper_test
