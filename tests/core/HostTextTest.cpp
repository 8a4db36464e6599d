// What a host text may hold, what each kind of host field carries from the keyboard, and how the
// refusals of texts that hold anything else are counted and told.
#include "core/HostTextRefusals.h"
#include "core/UtilText.h"
#include "platform/KzAppLog.h"
#include "platform/KzServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

#include <string>
#include <vector>

namespace kzt_host_text_test {

namespace {

// width is how many bytes IsHostText may look at; host is the expected answer.
struct TextCase {
    const char* name;
    std::string text;
    std::size_t width;
    bool host;
};

class HostText : public ::testing::TestWithParam<TextCase> {};

TEST_P(HostText, IsPrintableSingleByteUpToItsEnd)
{
    const TextCase& c = GetParam();
    // The check stops at the first zero byte or after width bytes, whichever comes first, so bytes
    // past either are never judged.
    EXPECT_EQ(UtilText::IsHostText(c.text.data(), c.width), c.host);
}

// Tab, DEL, escape and any byte above 0x7E make a text no host text; an empty text of width 0
// passes.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostText,
    ::testing::Values(TextCase{"Empty", "", 0, true},
                      TextCase{"EveryPrintableCode", " !\"#%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~", 40, true},
                      TextCase{"ForgedBroadcast", "M/C : <P\xA5\xA7\xB3:", 13, false},
                      TextCase{"Tab", "A\tB", 3, false},
                      TextCase{"Delete", "AB\x7F", 3, false},
                      TextCase{"Escape", "\x1B[2J", 4, false},
                      TextCase{"Utf8Letter", "Caf\xC3\xA9", 5, false},
                      TextCase{"EndsAtItsZero", std::string("OK\0\xA5\xA5", 5), 5, true},
                      TextCase{"EndsAtItsWidth", "OK\xA5", 2, true},
                      TextCase{"LastByteOfItsWidth", "OK\xA5", 3, false}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(WireSet, EachSetTakesWhatItsFieldCarries)
{
    using S = UtilText::WireSet;
    struct Case {
        uint32_t c;
        bool printable, graphic, alnum, digits;
    };
    const Case cases[] = {
        {'7', true, true, true, true},      {'a', true, true, true, false},     {'Z', true, true, true, false},
        {'%', true, true, false, false},    {'"', true, true, false, false},    {'\'', true, true, false, false},
        {' ', true, false, false, false},   {'~', true, true, false, false},    {'\t', false, false, false, false},
        {0x7F, false, false, false, false}, {0xE9, false, false, false, false}, {0x414, false, false, false, false},
        {0x6F22, false, false, false, false}, {0xD83D, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtilText::IsWireCharacter(c.c, S::Printable), c.printable) << c.c;
        EXPECT_EQ(UtilText::IsWireCharacter(c.c, S::Graphic), c.graphic) << c.c;
        EXPECT_EQ(UtilText::IsWireCharacter(c.c, S::Alnum), c.alnum) << c.c;
        EXPECT_EQ(UtilText::IsWireCharacter(c.c, S::Digits), c.digits) << c.c;
    }
}

TEST(HostTextRefusals, TheLogSaysTheFirstAtOnceThenAtMostALineASecond)
{
    using namespace std::chrono_literals;
    // Times are passed in, so the tally is driven without waiting; t0 lies ten seconds after the
    // clock's zero.
    hosttext::Tally tally;
    const auto t0 = hosttext::Tally::Clock::time_point{} + 10s;
    // The first refusal is told at once, with its count, the running total and its text.
    EXPECT_EQ(tally.Note("CM message 6501 (line)", t0),
              "Host text: 1 message held characters no host text carries and was not shown (1 in all); the last: "
              "CM message 6501 (line)");
    // Within the second: counted, not told.
    EXPECT_EQ(tally.Note("a", t0 + 100ms), "");
    EXPECT_EQ(tally.Note("b", t0 + 900ms), "");
    EXPECT_EQ(tally.Due(t0 + 999ms), "");
    EXPECT_EQ(tally.Pending(), 2);
    // Once it is over, one line sums them up.
    EXPECT_EQ(tally.Due(t0 + 1s),
              "Host text: 2 messages held characters no host text carries and were not shown (3 in all); the last: b");
    // With nothing pending, Due says nothing.
    EXPECT_EQ(tally.Due(t0 + 5s), "");
    EXPECT_EQ(tally.Total(), 3);
    // A refusal long after the last line is told at once.
    EXPECT_NE(tally.Note("c", t0 + 5s), "");
}

TEST(HostTextRefusals, TheLogShowsTheRefusedBytesEscapedAndBounded)
{
    // Bytes no host text carries, and the backslash itself, come out as \x with two upper-case hex
    // digits.
    EXPECT_EQ(hosttext::Escaped("P\xA5\\x", 4), "P\\xA5\\x5Cx");
    EXPECT_EQ(hosttext::Escaped("A\tB", 3), "A\\x09B");
    const std::string longText(200, 'Q');
    // The third argument bounds the output; "..." is added only when the text is longer than the
    // bound.
    EXPECT_EQ(hosttext::Escaped(longText.data(), longText.size(), 10), std::string(10, 'Q') + "...");
    EXPECT_EQ(hosttext::Escaped(longText.data(), 10, 10), std::string(10, 'Q'));
}

TEST(HostTextRefusals, AReplysTextIsReadWithinWhatArrivedAndRefusedWhenItIsNoHostText)
{
    std::vector<unsigned char> reply(80, 0);
    const std::string text = "Order not found.";
    std::copy(text.begin(), text.end(), reply.begin() + 50);
    // The arguments are the reply, its size, the field's offset, the field's longest length and a
    // name for the log; the field ends at its first zero byte.
    EXPECT_EQ(hosttext::ReplyText(reply.data(), reply.size(), 50, 128, "test"), text);
    // Cut where the reply ends, and nothing at all when the field does not begin inside it.
    EXPECT_EQ(hosttext::ReplyText(reply.data(), 55, 50, 128, "test"), "Order");
    EXPECT_EQ(hosttext::ReplyText(reply.data(), 50, 50, 128, "test"), "");
    EXPECT_EQ(hosttext::ReplyText(reply.data(), reply.size(), 50, 5, "test"), "Order");

    const long long before = hosttext::RefusedCount();
    reply[52] = 0xA5;
    // A refused byte makes the whole field empty and raises RefusedCount by one.
    EXPECT_EQ(hosttext::ReplyText(reply.data(), reply.size(), 50, 128, "test"), "");
    EXPECT_EQ(hosttext::RefusedCount(), before + 1);
    // A clean text is not counted.
    EXPECT_EQ(hosttext::ReplyText(reply.data(), reply.size(), 53, 128, "test"), "er not found.");
    EXPECT_EQ(hosttext::RefusedCount(), before + 1);
}

// The application log as the program's writer gets it.
class LogLines : public kz::AppLog {
public:
    // Write and Holds both take the lock, so lines may arrive from any thread while the test
    // polls.
    void Write(const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_lines << text;
    }
    bool Holds(const QString& part) const
    {
        std::lock_guard lock(m_mutex);
        for (const QString& line : m_lines)
            if (line.contains(part))
                return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    // Declared last, so it installs this log after m_lines exists and is destroyed first, removing
    // the log before the list goes.
    kz::Installed<kz::AppLog> m_in{this};
};

TEST(HostTextRefusals, RefusalsHeldBackAreToldOnceTheirSecondIsOverThoughNoFurtherTextComes)
{
    LogLines log;
    // However soon after an earlier line these come, the last is told within a second or so,
    // with nothing else arriving.
    hosttext::Refuse("test held one", "\xA5", 1);
    hosttext::Refuse("test held two", "\xA7", 1);
    QElapsedTimer clock;
    clock.start();
    // Only running the event loop lets the held refusal be told; the loop gives up after 20
    // seconds and the check below then fails.
    while (!log.Holds(QStringLiteral("the last: test held two")) && clock.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // The logged line ends with the refused bytes escaped and quoted.
    EXPECT_TRUE(log.Holds(QStringLiteral("the last: test held two: \"\\xA7\"")));
}

} // namespace

} // namespace kzt_host_text_test
