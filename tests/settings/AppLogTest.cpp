/*
 * Tests the application log: its entry format, appending, whole entries under concurrent writers,
 * a message box when the file can't be opened, counting of repeated or number-only-different lines
 * within a repeat interval, and moving a full file aside. The steady clock is replaced through
 * FixSteadySeconds, so the tests decide when an interval ends; each test that replaces it puts
 * nullptr back afterwards. The last test checks stream ids taken from the active connection
 * profile's addresses, and the reverse lookup from a broadcast stream id to its market.
 */
#include "platform/TestClocks.h"
#include "SettingsTestSupport.h"

#include "platform/KzMessageBox.h"
#include "settings/AppSettingsFields.h"
#include "settings/UtilLog.h"

#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <thread>
#include <vector>

namespace kzt_app_log_test {

class AppLogTest : public SettingsTest
{
protected:
    // Reads appln.log from the test's temporary folder. A missing file gives an empty array.
    QByteArray logBytes() const
    {
        QFile f(tmp(QStringLiteral("appln.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AppLogTest, EntryFormat)
{
    // Each number is right-aligned in two characters, with a blank: 9 becomes " 9" and 3 becomes "
    // 3". The year has four digits.
    EXPECT_EQ(UtilLog::FormatAppLogEntry(9, 5, 3, 7, 3, 2012, "T"),
              QStringLiteral("\n ERROR: Time:  9: 5: 3  Date:  7/ 3/2012 \n T"));
    EXPECT_EQ(UtilLog::FormatAppLogEntry(23, 59, 59, 31, 12, 1999, "Route faild: TCode - 2, Pckt Count:7"),
              QStringLiteral("\n ERROR: Time: 23:59:59  Date: 31/12/1999 \n Route faild: TCode - 2, Pckt Count:7"));
    // A null text gives an entry whose body is empty.
    EXPECT_EQ(UtilLog::FormatAppLogEntry(0, 0, 0, 1, 1, 2024, nullptr), QStringLiteral("\n ERROR: Time:  0: 0: 0  Date:  1/ 1/2024 \n "));
    // A long text is written whole.
    const std::string big(5000, 'q');
    EXPECT_TRUE(UtilLog::FormatAppLogEntry(1, 2, 3, 4, 5, 2006, big.c_str()).endsWith(QString::fromStdString(big)));
}

TEST_F(AppLogTest, EntriesAppendToTheFile)
{
    UtilLog::WriteAppLog("first");
    UtilLog::WriteAppLog(QStringLiteral("second"));
    const QByteArray log = logBytes();
    // Exactly two entries, each followed by a newline, with nothing before, between or after them.
    const QRegularExpression entry(
        QStringLiteral("^\\n ERROR: Time: [ \\d]\\d:[ \\d]\\d:[ \\d]\\d  Date: [ \\d]\\d/[ \\d]\\d/\\d{4} \\n first\\n"
                       "\\n ERROR: Time: [ \\d]\\d:[ \\d]\\d:[ \\d]\\d  Date: [ \\d]\\d/[ \\d]\\d/\\d{4} \\n second\\n$"));
    EXPECT_TRUE(entry.match(QString::fromLocal8Bit(log)).hasMatch()) << log.toStdString();
}

namespace {
// Each reading a new repeat interval: every entry is written, none only counted.
std::atomic<long long> g_intervals{0};
// Each call moves the clock one whole interval ahead, so no two writes share an interval and none
// is folded into a count. The counter is atomic because all the threads call it.
long long EveryCallANewInterval() { return g_intervals.fetch_add(UtilLog::kRepeatIntervalSeconds); }
} // namespace

TEST_F(AppLogTest, ThreadsWritingAtOnceKeepEveryEntryWhole)
{
    kztest::FixSteadySeconds(&EveryCallANewInterval);
    constexpr int kThreads = 8;
    constexpr int kEntries = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEntries; ++i) {
                // Long texts make a torn write likely if entries could interleave.
                const std::string text = "thread " + std::to_string(t) + " entry " + std::to_string(i) + " "
                                         + std::string(300 + (i % 7) * 50, char('a' + t));
                UtilLog::WriteAppLog(text.c_str());
            }
        });
    }
    for (auto& th : threads)
        th.join();

    const QString log = QString::fromLocal8Bit(logBytes());
    const QRegularExpression entry(QStringLiteral(
        "\\n ERROR: Time: [ \\d]\\d:[ \\d]\\d:[ \\d]\\d  Date: [ \\d]\\d/[ \\d]\\d/\\d{4} \\n thread (\\d) entry (\\d+) ([a-z]+)\\n"));
    int count = 0;
    qsizetype at = 0;
    std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kEntries, false));
    for (auto it = entry.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        // Each entry must begin exactly where the previous one ended, so no stray bytes lie
        // between entries.
        ASSERT_EQ(m.capturedStart(), at) << "bytes between entries at " << at;
        at = m.capturedEnd();
        const int t = m.captured(1).toInt();
        const int i = m.captured(2).toInt();
        const QString body = m.captured(3);
        // The body must have the length and letter its thread and index imply.
        ASSERT_EQ(body, QString(300 + (i % 7) * 50, QChar(u'a' + t)));
        seen[t][i] = true;
        ++count;
    }
    // The log must end exactly at the last entry.
    EXPECT_EQ(at, log.size());
    EXPECT_EQ(count, kThreads * kEntries);
    for (const auto& s : seen)
        for (bool b : s)
            EXPECT_TRUE(b);
    kztest::FixSteadySeconds(nullptr);
}

TEST_F(AppLogTest, UnopenableLogIsShown)
{
    kz::MessageBoxRecorder boxes;
    // A path in a folder that does not exist: the one write shows exactly one message box.
    UtilLog::SetAppLogFile(tmp(QStringLiteral("no/such/folder/appln.log")));
    UtilLog::WriteAppLog("lost");
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{QStringLiteral("Error opening Application Log File.")}));
}

namespace {
long long g_fakeSeconds = 0;
// A clock frozen at g_fakeSeconds, which the tests move by whole intervals.
long long FakeSeconds() { return g_fakeSeconds; }

// Extracts the text line of each entry, in file order.
QStringList Bodies(const QByteArray& log)
{
    QStringList bodies;
    const QRegularExpression entry(QStringLiteral(
        "\\n ERROR: Time: [ \\d]\\d:[ \\d]\\d:[ \\d]\\d  Date: [ \\d]\\d/[ \\d]\\d/\\d{4} \\n ([^\\n]*)\\n"));
    for (auto it = entry.globalMatch(QString::fromLocal8Bit(log)); it.hasNext();)
        bodies << it.next().captured(1);
    return bodies;
}
} // namespace

// Any sender on the network can make the program log a line: a flood of the same line costs one
// entry an interval, with its count.
TEST_F(AppLogTest, ATextRepeatedWithinTheIntervalIsCountedInOneEntry)
{
    g_fakeSeconds = 1000;
    kztest::FixSteadySeconds(&FakeSeconds);
    // Within one interval, the 1000 identical writes give one entry, and the different line that
    // follows is still written.
    for (int i = 0; i < 1000; ++i)
        UtilLog::WriteAppLog("Malformed datagram from 10.1.1.9");
    UtilLog::WriteAppLog("Route faild: TCode - 2, Pckt Count:7");
    EXPECT_EQ(Bodies(logBytes()), (QStringList{QStringLiteral("Malformed datagram from 10.1.1.9"),
                                               QStringLiteral("Route faild: TCode - 2, Pckt Count:7")}));

    g_fakeSeconds += UtilLog::kRepeatIntervalSeconds;
    // The 999 writes counted in the first interval, plus this one, appear as "[1000 more like
    // it]". The next write is counted, and the Route line after another interval brings out its
    // "[1 more like it]" first.
    UtilLog::WriteAppLog("Malformed datagram from 10.1.1.9");
    UtilLog::WriteAppLog("Malformed datagram from 10.1.1.9");
    g_fakeSeconds += UtilLog::kRepeatIntervalSeconds;
    UtilLog::WriteAppLog("Route faild: TCode - 2, Pckt Count:7");
    EXPECT_EQ(Bodies(logBytes()), (QStringList{QStringLiteral("Malformed datagram from 10.1.1.9"),
                                               QStringLiteral("Route faild: TCode - 2, Pckt Count:7"),
                                               QStringLiteral("Malformed datagram from 10.1.1.9 [1000 more like it]"),
                                               QStringLiteral("Malformed datagram from 10.1.1.9 [1 more like it]"),
                                               QStringLiteral("Route faild: TCode - 2, Pckt Count:7")}));
    kztest::FixSteadySeconds(nullptr);
}

// Varying the numbers of a line (a code, a length, an address) makes no new kind of line: a few
// of the kind are written whole, the rest counted.
TEST_F(AppLogTest, LinesThatDifferOnlyInTheirNumbersAreCountedTogether)
{
    g_fakeSeconds = 5000;
    kztest::FixSteadySeconds(&FakeSeconds);
    // Five hundred lines that differ only in their numbers: the first ten are written whole and
    // the remaining 490 are counted.
    for (int i = 0; i < 500; ++i)
        UtilLog::WriteAppLog(("Message dropped: TCode - " + std::to_string(i) + ", Msg Len - 9, Recv Len - " +
                              std::to_string(1000 + i) + " (CM)")
                                 .c_str());
    // Different words make a different kind of line, so this one is written whole.
    UtilLog::WriteAppLog("Message dropped: 3 bytes received, less than a header (CM)");
    g_fakeSeconds += UtilLog::kRepeatIntervalSeconds;
    // After the interval, this write brings out the count, carried on the last counted line (TCode
    // 499) as "[490 more like it]".
    UtilLog::WriteAppLog("Error in TCPsend");
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("Message dropped: TCode - %1, Msg Len - 9, Recv Len - %2 (CM)").arg(i).arg(1000 + i);
    expected << QStringLiteral("Message dropped: 3 bytes received, less than a header (CM)")
             << QStringLiteral("Message dropped: TCode - 499, Msg Len - 9, Recv Len - 1499 (CM) [490 more like it]")
             << QStringLiteral("Error in TCPsend");
    EXPECT_EQ(Bodies(logBytes()), expected);
    kztest::FixSteadySeconds(nullptr);
}

TEST_F(AppLogTest, AFullLogMovesAsideAndANewOneStarts)
{
    // The destructor restores the size limit and the clock even when an ASSERT leaves the test
    // early.
    struct Restore {
        ~Restore()
        {
            UtilLog::SetAppLogMaxBytes(UtilLog::kDefaultMaxLogBytes);
            kztest::FixSteadySeconds(nullptr);
        }
    } restore;
    kztest::FixSteadySeconds(&EveryCallANewInterval);
    // Twenty entries of about 250 bytes each exceed 2000 bytes more than once, so the log must
    // move aside.
    UtilLog::SetAppLogMaxBytes(2000);
    for (int i = 0; i < 20; ++i)
        UtilLog::WriteAppLog(("entry " + std::to_string(i) + " " + std::string(200, 'x')).c_str());
    QFile previous(tmp(QStringLiteral("appln.log.1")));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    const QStringList older = Bodies(previous.readAll());
    const QStringList newer = Bodies(logBytes());
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());
    // The current file may pass the limit by at most about one entry.
    EXPECT_LT(logBytes().size(), 2000 + 300);
    EXPECT_TRUE(newer.last().startsWith(QStringLiteral("entry 19 ")));
    // The two files hold the newest entries in order, without a gap between them.
    const int firstNewer = newer.first().section(QLatin1Char(' '), 1, 1).toInt();
    EXPECT_TRUE(older.last().startsWith(QStringLiteral("entry %1 ").arg(firstNewer - 1)));
}

TEST(StreamIdTest, FromTheActiveProfileAndBack)
{
    AppSettingsFields fields;
    UtilLog util;
    // Without settings fields there is no session, and the answer is -1.
    EXPECT_EQ(util.GetStreamId(0, 0), -1);   // no session
    util.SetSettingsFields(&fields);
    fields.m_ConnectionProfile = 0;
    CONNECTION_SETTINGS& rec = fields.m_Config[0].m_ConnectionSettings;
    struct Case {
        const char* primary;
        const char* secondary;
        int market0;
        int market1;
    };
    // The cases pin these results: empty addresses give 4 and 7, "4000012" gives 12, "5" gives 5,
    // "1234567890" gives 90, and "40000x9", "ab" and "x3" each give 0.
    const Case cases[] = {
        {"", "", 4, 7},
        {"4000012", "40000x9", 12, 0},
        {"5", "1234567890", 5, 90},
        {"ab", "x3", 0, 0},
    };
    for (const Case& c : cases) {
        SetRecordField(rec.PrimaryMarketAddressX25, QLatin1String(c.primary));
        SetRecordField(rec.SecondaryMarketAddressX25, QLatin1String(c.secondary));
        EXPECT_EQ(util.GetStreamId(0, 0), c.market0) << c.primary;
        EXPECT_EQ(util.GetStreamId(1, 0), c.market1) << c.secondary;
    }
    // Only markets 0 and 1 have ids, so market 2 gives -1.
    EXPECT_EQ(util.GetStreamId(2, 0), -1);
    // Without an active profile the built-in ids apply.
    fields.m_ConnectionProfile = -1;
    EXPECT_EQ(util.GetStreamId(0, 0), 4);

    fields.m_nBroadcastStreamId[0] = 12;
    fields.m_nBroadcastStreamId[1] = 7;
    // With mode 1 the lookup runs backwards, from a broadcast stream id to its market. Ids 12 and
    // 7 map to markets 0 and 1, an id not set gives -1, and mode 2 gives -1.
    EXPECT_EQ(util.GetStreamId(12, 1), 0);
    EXPECT_EQ(util.GetStreamId(7, 1), 1);
    EXPECT_EQ(util.GetStreamId(4, 1), -1);
    EXPECT_EQ(util.GetStreamId(12, 2), -1);
}

} // namespace kzt_app_log_test
