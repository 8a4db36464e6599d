// The session helpers of the utility object: the product's message box, reply error texts,
// the order-confirmation setting, the save modes and the log-off of one market.
#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/CUtilSession.h"
#include "shell/resources/StringTable.h"

#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "settings/CAppRegistry.h"
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kzt_util_session_test {

namespace {

// A window that records what reaches it; WM_APPLY_SETTINGS answers `answer` (1: saved, 0: refused).
struct Recorder : kztest::RecordingWindow {
    // The answer defaults to 1, so a plain Recorder accepts the settings. Recorder(0) gives a
    // window that refuses them.
    explicit Recorder(LRESULT answer = 1) { AnswerWith(WM_APPLY_SETTINGS, answer); }
};

// A widget with its own endpoint, so that it can be registered as the logon window and have its
// enabled state checked after the last log-off.
struct LogonStub : QWidget, KzWindow {
    LogonStub() { CreateEndpoint(); }
};

// The user ids logged on to market 0 and market 1, used both for the session state and to find
// each user's settings key.
constexpr u32 kUser[2] = {101, 202};

class UtilSessionTest : public ::testing::Test {
protected:
    // Each test gets its own temporary settings folder and log file, and a reset application
    // state. Both markets have their user and empty client detail, and neither market is logged
    // on.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        kz::Settings::setStorageFolder(m_dir.path());
        UtilLog::SetAppLogFile(m_dir.filePath("appln.log"));
        gApp.ResetForTest();
        gApp.m_nCurrentMarket = 0;
        gApp.m_nFirstLogonMarket = 0;
        gApp.m_lCurrentUserId = kUser[0];
        gApp.m_bDisablePrimary = 0;
        gApp.m_bTradeNotification = 0;
        gApp.m_bMsgDownloadInProgress = 0;
        gApp.m_pMainFrame = nullptr;
        for (int m = 0; m < 2; ++m) {
            gApp.m_MarketUser[m] = MarketUserKey{kUser[m], 0, 0};
            gApp.m_MarketSession[m].m_lUserId = kUser[m];
            g_ClientDetail[m] = CLIENT_DETAIL{};
        }
        g_bSavingSettings = 0;
        g_nMessageMarket = 0;
        // Replaces the shell's file, database, theme and message-window services with recorders.
        // Tests can then see which market each call was made for without touching real data.
        SessionServices s;
        s.isTempWatchFilePresent = [this](int market) { return m_tempFile[market]; };
        s.closeAllDatabases = [this](int market) { m_closed.push_back(market); };
        s.loadShortDescCombo = [this] { ++m_shortDescLoads; };
        s.saveCurrentTheme = [this](int market) { m_themes.push_back(market); };
        s.refreshMessageWindows = [this] { ++m_messageRefreshes; };
        CUtilSession::SetSessionServices(s);
    }
    // Posted messages are pumped first, while the recording services are still installed, and only
    // then are the services, the main frame and the storage paths cleared.
    void TearDown() override
    {
        kz::PumpMessages();
        CUtilSession::SetSessionServices({});
        gApp.m_pMainFrame = nullptr;
        gApp.ResetForTest();
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    // Only the logged-on flag is set. The user id comes from SetUp or from the test.
    void LogOn(int market) { gApp.m_MarketSession[market].m_bLoggedOn = 1; }

    // Reads one value from the settings of this market's user. It returns an empty string when
    // nothing has been written there.
    static QString UserValue(int market, const char* name)
    {
        return kz::Settings::readValue(kz::Settings::joinKey(CAppRegistry::MarketUserKey(market),
                                                             QString::number(kUser[market])),
                                       QString::fromLatin1(name));
    }
    // The application log as text, or empty when no line has been written yet.
    QString Log() const
    {
        QFile f(m_dir.filePath("appln.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    // Collects each message box that is shown. A queued answer is returned by the next box, and
    // with no answer queued ShowMessage gave IDOK.
    kz::MessageBoxRecorder m_boxes;
    CUtilSession m_util;
    // Per market, whether the stub service reports the temporary watch file as present. The
    // save-mode cases set it and reset it.
    int m_tempFile[2] = {0, 0};
    std::vector<int> m_closed;
    std::vector<int> m_themes;
    int m_shortDescLoads = 0;
    int m_messageRefreshes = 0;
};

// ---- message boxes and the string table ----

TEST(UtilSessionText, FormatsOneTypedValue)
{
    // Each case feeds one format and one value, which is either a number or a text, and gives the
    // exact expected result.
    struct Case {
        const char* format;
        MsgValue value;
        const char* want;
    };
    // Type mismatches and missing values do not fail. A number asked for as %s is printed as
    // digits, a text asked for as %d gives 0, and a second %s without a value prints nothing.
    // Unknown or dangling conversions are copied literally. For example, %u with -1 reads the
    // 32-bit pattern as 2^32-1 = 4294967295.
    const Case cases[] = {
        {"Error %d in thread", 3, "Error 3 in thread"},
        {"[%5d]", -42, "[  -42]"},
        {"%u", -1, "4294967295"},          // the 32-bit number the host meant
        {"%X", 255, "FF"},
        {"File %s missing", "MWTemp.dat", "File MWTemp.dat missing"},
        {"File %s missing", 12, "File 12 missing"},   // a number where a text is asked
        {"Count %d", "abc", "Count 0"},               // a text where a number is asked
        {"%s and %s", "one", "one and "},             // one value: the second shows nothing
        {"100%% done", 0, "100% done"},
        {"%-6s|", "ab", "ab    |"},
        {"%.2s", "abcdef", "ab"},
        {"odd %q end", 1, "odd %q end"},
        {"trailing %", 1, "trailing %"},
        {"%ld items", 7, "7 items"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtilSession::FormatWithValue(c.format, c.value), QString::fromLatin1(c.want)) << c.format;
}

// Ids 61244 to 61255 are the twelve months in order. The ids just below that range and id 0 have
// no text.
TEST(UtilSessionText, StringTableKnowsTheMonthsAndReportTitles)
{
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (u32 i = 0; i < 12; ++i) {
        ASSERT_NE(LoadResString(61244 + i), nullptr);
        EXPECT_STREQ(LoadResString(61244 + i), months[i]);
    }
    EXPECT_EQ(LoadResString(0), nullptr);
    EXPECT_EQ(LoadResString(61243), nullptr);
    EXPECT_STREQ(LoadResString(7030), "End of the day processing has started, You will be logged off shortly");

    CUtilSession util;
    struct Case {
        u32 id;
        const char* text;
        i32 ignoreCase;
        int want;
    };
    // Flag 0 compares exactly and 1 ignores case, while 2 does not match the lower-case text. A
    // trailing blank is not trimmed, and an unknown id never matches, not even empty text.
    const Case cases[] = {
        {61938, "OPEN ORDERS", 0, 1}, {61938, "open orders", 1, 1}, {61938, "open orders", 0, 0},
        {61938, "open orders", 2, 0}, {61938, "OPEN ORDERS ", 1, 0}, {61939, "ORDER LOG", 0, 1},
        {61939, "OPEN ORDERS", 0, 0}, {1, "", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util.MatchesStringResource(c.id, QString::fromLatin1(c.text), c.ignoreCase), c.want)
            << c.id << " " << c.text << " " << c.ignoreCase;
}

// The text is the resource text followed by the suffix, so 61244 plus " and more" gives "JAN and
// more". The caption is the product's, and the given style is passed through unchanged.
TEST_F(UtilSessionTest, ShowMessageUsesTheProductCaptionAndReturnsTheAnswer)
{
    m_boxes.pushAnswer(IDNO);
    EXPECT_EQ(m_util.ShowMessage(nullptr, 61244, MB_YESNO, 0, " and more"), IDNO);
    const std::string error128(128, 'E');
    // No answer is queued, so this box returns IDOK.
    EXPECT_EQ(m_util.ShowMessage(nullptr, 0, 48, 99, error128.c_str()), IDOK);
    const auto boxes = m_boxes.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("JAN and more"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("KOVAZORA"));
    EXPECT_EQ(boxes[0].style, unsigned(MB_YESNO));
    // Resource 0: the suffix alone, the value unused.
    EXPECT_EQ(boxes[1].text, QString::fromStdString(error128));
    EXPECT_EQ(boxes[1].style, 48u);
}

// 61251 is 61244+7, the eighth month "AUG". The 300 blanks-free x's after it are cut so that the
// whole text is kMessageTextMax long.
TEST(UtilSessionText, MessageTextStopsAt139Characters)
{
    const std::string longSuffix(300, 'x');
    // With no resource and no suffix the text is empty. An unknown id is left out and the suffix
    // stands alone.
    const QString text = CUtilSession::FormatMessageText(61251, 0, longSuffix.c_str());
    EXPECT_EQ(text.size(), CUtilSession::kMessageTextMax);
    EXPECT_TRUE(text.startsWith(QStringLiteral("AUGxxx")));
    EXPECT_EQ(CUtilSession::FormatMessageText(0, 0, nullptr), QString());
    EXPECT_EQ(CUtilSession::FormatMessageText(12345, 0, "only"), QStringLiteral("only"));
}

// ---- reply error texts ----

std::vector<char> Reply(const std::string& error, std::size_t size = 178)
{
    // A reply of `size` zero bytes with the error text at bytes 50 to 177. The default size of 178
    // is exactly 50+128.
    std::vector<char> reply(size, '\0');
    std::string text = error;
    // Padded with blanks to the full 128-character field, as in a real reply.
    text.resize(128, ' ');
    // Replies shorter than the field get only the part that fits, or no text at all when size is
    // 50 or less.
    if (size > 50)
        std::memcpy(reply.data() + 50, text.data(), std::min<std::size_t>(128, size - 50));
    return reply;
}

// Flags 0,0 return the raw 128-character field. With last flag 1 the text ends at its last full
// stop, so " Try later" is dropped.
TEST(UtilSessionReply, ErrorTextIsThe128CharactersFromByte50)
{
    const std::vector<char> reply = Reply("Order rejected. Price out of range. Try later");
    QString text;
    CUtilSession::GetReplyErrorTextString(reply.data(), reply.size(), text, 0, 0);
    EXPECT_EQ(text.size(), 128);   // blanks included
    EXPECT_TRUE(text.startsWith(QStringLiteral("Order rejected. Price")));
    CUtilSession::GetReplyErrorTextString(reply.data(), reply.size(), text, 1, 1);
    EXPECT_EQ(text, QStringLiteral("Order rejected. Price out of range."));

    char buffer[129];
    std::memset(buffer, 'Z', sizeof buffer);
    // The char* form writes the same text and ends it with a NUL. The Z-filled buffer shows that
    // the terminator really is written.
    CUtilSession::GetReplyErrorText(reply.data(), reply.size(), buffer, 0, 1);
    EXPECT_STREQ(buffer, "Order rejected. Price out of range.");
}

// 127 'a's and a final dot make the last full stop the 128th character, so nothing is cut. Text
// without any dot gives empty text when cutting is asked for.
TEST(UtilSessionReply, EndingInADotKeepsTheWholeTextAndNoDotGivesNothing)
{
    std::string full(127, 'a');
    full += '.';
    const std::vector<char> dotted = Reply(full);
    QString text;
    CUtilSession::GetReplyErrorTextString(dotted.data(), dotted.size(), text, 0, 1);
    EXPECT_EQ(text.size(), 128);

    const std::vector<char> plain = Reply("No full stop here");
    CUtilSession::GetReplyErrorTextString(plain.data(), plain.size(), text, 0, 1);
    EXPECT_EQ(text, QString());
}

// A reply of 0, 38, 60 or 177 bytes is under the 178 that the field needs, and each gives empty
// text instead of a partial read. The previous "old" content is cleared in every case.
TEST(UtilSessionReply, ShortOrForeignRepliesGiveTheEmptyText)
{
    // Exactly sized heap blocks: reading past them is caught by the address sanitizer.
    for (const std::size_t size : {std::size_t(0), std::size_t(38), std::size_t(60), std::size_t(177)}) {
        const std::vector<char> reply = Reply("Bad.", size);
        auto block = std::make_unique<char[]>(size ? size : 1);
        if (size)
            std::memcpy(block.get(), reply.data(), size);
        QString text = QStringLiteral("old");
        CUtilSession::GetReplyErrorTextString(block.get(), size, text, 0, 0);
        EXPECT_EQ(text, QString()) << size;
    }
    const std::vector<char> reply = Reply("Bad.");
    QString text = QStringLiteral("old");
    // Only 0 and 1 are accepted for the first flag. Both 2 and -1 give empty text.
    CUtilSession::GetReplyErrorTextString(reply.data(), reply.size(), text, 2, 0);
    EXPECT_EQ(text, QString());
    CUtilSession::GetReplyErrorTextString(reply.data(), reply.size(), text, -1, 0);
    EXPECT_EQ(text, QString());
    // A null reply gives empty text even with a large size.
    CUtilSession::GetReplyErrorTextString(nullptr, 500, text, 0, 0);
    EXPECT_EQ(text, QString());
}

// ---- order confirmation ----

TEST_F(UtilSessionTest, OrderConfirmationSettingRoundTripsAndRepairsOddValues)
{
    // flag starts at 7 to show that Get always writes it, even when it reports the setting as
    // unreadable.
    i32 flag = 7;
    // No key for the user yet: unreadable, switch on.
    EXPECT_EQ(m_util.GetOrderConfirmationFlag(0, &flag), 0);
    EXPECT_EQ(flag, 1);

    // Set returns 1 on success and stores "OFF" for 0. The 5 below shows that any nonzero value is
    // stored as "ON".
    EXPECT_EQ(m_util.SetOrderConfirmationFlag(0, 0), 1);
    EXPECT_EQ(UserValue(0, kz::reg::kOrderConfirmation), QStringLiteral("OFF"));
    EXPECT_EQ(m_util.GetOrderConfirmationFlag(0, &flag), 1);
    EXPECT_EQ(flag, 0);

    EXPECT_EQ(m_util.SetOrderConfirmationFlag(1, 5), 1);
    EXPECT_EQ(UserValue(1, kz::reg::kOrderConfirmation), QStringLiteral("ON"));
    EXPECT_EQ(m_util.GetOrderConfirmationFlag(1, &flag), 1);
    EXPECT_EQ(flag, 1);

    // Only the exact upper-case "OFF" reads as off. The lower-case "off" written straight into
    // market 0's settings reads as on, and Get writes "ON" back over it.
    CAppRegistry(gApp).WriteSettingValue(QString::fromLatin1(kz::reg::kOrderConfirmation), QStringLiteral("off"), 0);
    EXPECT_EQ(m_util.GetOrderConfirmationFlag(0, &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(UserValue(0, kz::reg::kOrderConfirmation), QStringLiteral("ON"));

    // Market 2 is out of range, so Get and Set both return 0 without touching the settings.
    EXPECT_EQ(m_util.GetOrderConfirmationFlag(2, &flag), 0);
    EXPECT_EQ(m_util.SetOrderConfirmationFlag(2, 1), 0);
}

// These read and write the order-confirmation switch in the market's session only, not in the
// settings.
TEST_F(UtilSessionTest, MarketSessionValueIsTheMarketsSwitch)
{
    m_util.SetMarketSessionValue(1, 0);
    EXPECT_EQ(gApp.m_MarketSession[1].m_bOrderConfirmation, 0u);
    EXPECT_EQ(m_util.GetMarketSessionValue(1), 0u);
    // Market 0 was not set here, so it still holds the value 1 that the reset gave it.
    EXPECT_EQ(m_util.GetMarketSessionValue(0), 1u);
    m_util.SetMarketSessionValue(2, 0);   // no such market: nothing written
    EXPECT_EQ(m_util.GetMarketSessionValue(2), 0u);
}

// ---- save modes ----

TEST_F(UtilSessionTest, SaveModeFollowsMarketsLinkAndAnswer)
{
    // Save mode by market state. With both markets logged on, the first-logon market gets 1
    // without a question. The other market gets 3 when the link is lost, and otherwise the
    // question, where Yes gives 2 and No gives 3. With one market, a lost link gives 5, a present
    // temp file gives the question (Yes 4, No 5), and otherwise the result is 6.
    struct Case {
        bool both;
        u32 market;
        int firstLogon;
        int linkLost;
        int tempFile;
        int answer;   // 0: no question expected
        int want;
    };
    const Case cases[] = {
        {true, 0, 0, 0, 0, 0, 1},      {true, 1, 1, 1, 1, 0, 1},      {true, 1, 0, 1, 0, 0, 3},
        {true, 1, 0, 0, 0, IDYES, 2},  {true, 1, 0, 0, 1, IDNO, 3},   {false, 0, 0, 0, 1, IDYES, 4},
        {false, 1, 0, 0, 1, IDNO, 5},  {false, 0, 0, 1, 1, 0, 5},     {false, 0, 0, 1, 0, 0, 5},
        {false, 0, 0, 0, 0, 0, 6},
    };
    for (const Case& c : cases) {
        gApp.m_MarketSession[0].m_bLoggedOn = c.both || c.market == 0;
        gApp.m_MarketSession[1].m_bLoggedOn = c.both || c.market == 1;
        gApp.m_nFirstLogonMarket = c.firstLogon;
        gApp.m_bLinkLost = c.linkLost;
        // Only the market under test gets the temp file. It is cleared again at the end of the
        // loop so that later cases start without one.
        m_tempFile[c.market] = c.tempFile;
        m_boxes.clear();
        if (c.answer)
            m_boxes.pushAnswer(c.answer);
        EXPECT_EQ(m_util.ConfirmSaveSettings(c.market), c.want) << "case mode " << c.want;
        const auto boxes = m_boxes.boxes();
        if (c.answer) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Do You Want To Save the Settings"));
            EXPECT_EQ(boxes[0].style, 0x24u);
        } else {
            EXPECT_TRUE(boxes.empty()) << "case mode " << c.want;
        }
        m_tempFile[c.market] = 0;
    }
}

TEST_F(UtilSessionTest, TemporaryWatchFileIsLookedForBesideTheUserDatabase)
{
    // With empty services the shell looks for the real file. The drive letter from the logon
    // config is mapped to the temporary folder.
    CUtilSession::SetSessionServices({});   // the shell's own look-up
    ASSERT_TRUE(kz::Paths::setDriveRoot(QChar('D'), m_dir.path()));
    SetRecordField(gApp.m_Config[0].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
    LogOn(0);
    // There is no file yet, so market 0 alone with the link up gives 6 without asking.
    EXPECT_EQ(m_util.ConfirmSaveSettings(0), 6);

    const QString folder = m_dir.filePath(QStringLiteral("KOVAZORADB-DSK/User101"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/MWTemp.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_boxes.pushAnswer(IDYES);
    // The file now sits in the folder named after user 101 under the mapped drive, so the question
    // is asked and Yes gives mode 4.
    EXPECT_EQ(m_util.ConfirmSaveSettings(0), 4);
    EXPECT_EQ(m_boxes.texts().size(), 1u);
}

// ---- saving ----

TEST_F(UtilSessionTest, SavingWritesTheFlagsAndClientDetailAndTellsEveryWindow)
{
    // Mode 2 saves the flags of market 1's user as they stand in the application state. The order
    // confirmation comes from that market's session switch.
    gApp.m_bDisablePrimary = 1;
    gApp.m_bTradeNotification = 0;
    gApp.m_MarketSession[1].m_bOrderConfirmation = 0;
    CLIENT_DETAIL& detail = g_ClientDetail[1];
    detail.nField1 = 5;
    std::strcpy(detail.szField2, "ACC1");
    detail.nField3 = 2;
    detail.nField4 = 1;
    std::strcpy(detail.szField5, "PART1");
    detail.bSTPDefault = 1;

    Recorder watch, watch2, handler, message, single;
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch2), 1);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MktWatchDBHandler, &handler), 0);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MessageWindow, &message), 0);
    ASSERT_TRUE(gApp.ClaimSingleInstance(SingleInstanceSlot::SecurityList, &single));

    EXPECT_EQ(m_util.SaveTradeSettings(1, 2), 1);

    EXPECT_EQ(UserValue(1, kz::reg::kDisablePrimary), QStringLiteral("1"));
    EXPECT_EQ(UserValue(1, kz::reg::kTradeNotification), QStringLiteral("0"));
    EXPECT_EQ(UserValue(1, kz::reg::kOrderConfirmation), QStringLiteral("OFF"));
    // The five detail fields are joined with ';' in order, and bSTPDefault is not part of the
    // stored text.
    EXPECT_EQ(UserValue(1, kz::reg::kClientDetail), QStringLiteral("5;ACC1;2;1;PART1"));
    EXPECT_EQ(UserValue(0, kz::reg::kClientDetail), QString());   // the other market's user untouched
    // After saving, the detail is cleared for the next client except bSTPDefault, which keeps its
    // 1.
    EXPECT_EQ(detail.nField1, 0);
    EXPECT_EQ(detail.nField3, 0);
    EXPECT_EQ(detail.nField4, 0);
    EXPECT_STREQ(detail.szField2, "");
    EXPECT_STREQ(detail.szField5, "");
    EXPECT_EQ(detail.bSTPDefault, 1);
    // The saving flag is left set and the current theme is saved for market 1 only.
    EXPECT_EQ(g_bSavingSettings.load(), 1);
    EXPECT_EQ(m_themes, std::vector<int>{1});

    // Market watches and their database handler are asked at once; the others by post.
    for (const Recorder* w : {&watch, &watch2, &handler}) {
        const auto got = w->All();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, WM_APPLY_SETTINGS);
        EXPECT_EQ(got[0].wParam, 1u);
        EXPECT_EQ(got[0].lParam, 2);
    }
    EXPECT_TRUE(message.All().empty());
    // The message window was only posted to, so it sees the request after the queue is pumped. The
    // single-instance security list also receives it, with 0 instead of the mode.
    kz::PumpMessages();
    ASSERT_EQ(message.Count(WM_APPLY_SETTINGS), 1u);
    EXPECT_EQ(message.All()[0].lParam, 2);
    ASSERT_EQ(single.Count(WM_APPLY_SETTINGS), 1u);
    EXPECT_EQ(single.All()[0].wParam, 1u);
    EXPECT_EQ(single.All()[0].lParam, 0);
}

TEST_F(UtilSessionTest, UnsavedModesSkipTheFlagsButStillSaveClientDetailAndTellTheWindows)
{
    // Modes 3 and 5 skip the flags and screen width. The client detail, with empty fields written
    // as empty text and zero numbers as 0, is still saved and the theme is still stored. The
    // window is told the actual mode.
    for (const int mode : {3, 5}) {
        g_ClientDetail[0].nField1 = 9;
        Recorder watch;
        ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
        m_themes.clear();
        EXPECT_EQ(m_util.SaveTradeSettings(0, mode), 1);
        EXPECT_EQ(UserValue(0, kz::reg::kDisablePrimary), QString()) << mode;
        EXPECT_EQ(UserValue(0, kz::reg::kOrderConfirmation), QString()) << mode;
        EXPECT_EQ(UserValue(0, kz::reg::kSMCXScreen), QString()) << mode;
        EXPECT_EQ(UserValue(0, kz::reg::kClientDetail), QStringLiteral("9;;0;0;"));
        EXPECT_EQ(m_themes, std::vector<int>{0});
        EXPECT_EQ(watch.Count(WM_APPLY_SETTINGS), 1u);
        EXPECT_EQ(watch.All()[0].lParam, mode);
        gApp.RemoveRegisteredWindow(WindowType::MarketWatch, &watch);
    }
    // Mode 4 saves the flags again, including the screen width.
    gApp.m_nScreenWidth = 1280;
    EXPECT_EQ(m_util.SaveTradeSettings(0, 4), 1);
    EXPECT_EQ(UserValue(0, kz::reg::kSMCXScreen), QStringLiteral("1280"));
    EXPECT_EQ(UserValue(0, kz::reg::kOrderConfirmation), QStringLiteral("ON"));
    // Market 2 does not exist, so SaveTradeSettings returns 0.
    EXPECT_EQ(m_util.SaveTradeSettings(2, 1), 0);
}

TEST_F(UtilSessionTest, ARefusingWindowIsReportedButTheOthersAreStillTold)
{
    Recorder refusing(0), watch, handler, other;
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &refusing), 0);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 1);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MktWatchDBHandler, &handler), 0);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::SnapQuote, &other), 0);
    // A market watch that answers 0 makes the save return 0. The loop keeps going, so the other
    // watch, the handler and the posted window are still told, and the refusal is logged with the
    // window type number.
    EXPECT_EQ(m_util.SaveTradeSettings(0, 6), 0);
    EXPECT_EQ(watch.Count(WM_APPLY_SETTINGS), 1u);
    EXPECT_EQ(handler.Count(WM_APPLY_SETTINGS), 1u);
    kz::PumpMessages();
    EXPECT_EQ(other.Count(WM_APPLY_SETTINGS), 1u);
    EXPECT_TRUE(Log().contains(QStringLiteral("refused by window type 7"))) << Log().toStdString();
}

TEST_F(UtilSessionTest, AWindowThatIsGoneIsNotCountedAsARefusal)
{
    Recorder watch, gone;
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::ComInquiryWnd, &gone), 0);
    // Once destroyed, this window's missing answer does not turn the save result into 0.
    gone.DestroyWindow();
    EXPECT_EQ(m_util.SaveTradeSettings(0, 6), 1);
}

// ---- releasing and logging off ----

TEST_F(UtilSessionTest, ReleasingAMarketHandsTheSessionToTheOther)
{
    struct Case {
        i16 market;
        int current;
        int first;
        int wantCurrent;
        int wantFirst;
        long long wantUser;
    };
    // After a release, both the displayed market and the first-logon market point to the market
    // that remains, and the current user becomes that market's user. For example, releasing 0 with
    // current 1 and first 0 gives 1, 1 and user 202.
    const Case cases[] = {
        {1, 1, 0, 0, 0, kUser[0]},   // the last logon goes: the displayed market stays
        {0, 1, 0, 1, 1, kUser[1]},   // the displayed market goes: the other one takes its place
        {1, 0, 1, 0, 0, kUser[0]},
    };
    for (const Case& c : cases) {
        LogOn(0);
        LogOn(1);
        gApp.m_MarketSession[0].m_lUserId = kUser[0];
        gApp.m_MarketSession[1].m_lUserId = kUser[1];
        gApp.m_nCurrentMarket = c.current;
        gApp.m_nFirstLogonMarket = c.first;
        gApp.m_lCurrentUserId = kUser[c.first];
        m_closed.clear();
        m_util.ReleaseMarket(c.market);
        EXPECT_EQ(gApp.m_nCurrentMarket, c.wantCurrent) << c.market;
        EXPECT_EQ(gApp.m_nFirstLogonMarket, c.wantFirst) << c.market;
        EXPECT_EQ(gApp.m_lCurrentUserId, c.wantUser) << c.market;
        EXPECT_EQ(g_nMessageMarket.load(), c.wantCurrent);
        // Only the released market's databases are closed, and its session is cleared of logon and
        // user.
        EXPECT_EQ(m_closed, std::vector<int>{c.market});
        EXPECT_EQ(gApp.m_MarketSession[c.market].m_bLoggedOn, 0u);
        EXPECT_EQ(gApp.m_MarketSession[c.market].m_lUserId, 0u);
    }
}

// The message download stops only when the leaving market had not finished its part. In that case
// the flag is cleared and the message windows are refreshed once.
TEST_F(UtilSessionTest, ReleasingDuringAnUnfinishedDownloadStopsIt)
{
    LogOn(0);
    LogOn(1);
    gApp.m_bMsgDownloadInProgress = 1;
    gApp.m_MarketSession[1].m_bDownloadDone = 1;
    m_util.ReleaseMarket(1);
    EXPECT_EQ(gApp.m_bMsgDownloadInProgress, 1);   // the leaving market's download was done
    EXPECT_EQ(m_messageRefreshes, 0);

    // Market 1 is logged on again with its download unfinished.
    LogOn(1);
    gApp.m_MarketSession[1].m_bDownloadDone = 0;
    m_util.ReleaseMarket(1);
    EXPECT_EQ(gApp.m_bMsgDownloadInProgress, 0);
    EXPECT_EQ(m_messageRefreshes, 1);

    // With one market left there is no database to close; the download flag just ends.
    gApp.m_bMsgDownloadInProgress = 1;
    m_closed.clear();
    m_util.ReleaseMarket(0);
    EXPECT_EQ(gApp.m_bMsgDownloadInProgress, 0);
    EXPECT_TRUE(m_closed.empty());
}

TEST_F(UtilSessionTest, LoggingOffOneOfTwoMarketsKeepsTheOtherSession)
{
    LogOn(0);
    LogOn(1);
    gApp.m_nCurrentMarket = 1;
    gApp.m_nFirstLogonMarket = 0;
    Recorder interactive0, interactive1;
    // Market 0 uses the InteractiveCM slot and market 1 the InteractiveZORA slot. Only the slot of
    // the market that logs off gets WM_LOGOFF.
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &interactive0);
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &interactive1);
    {
        auto lock = gApp.LockRegistry();
        gApp.m_WndZOrder.append(WNDZORDER{nullptr, 1});
    }
    m_boxes.pushAnswer(IDNO);

    // Market 0 is still logged on, so the question is asked. The answer No gives mode 3, and
    // market 1 is released to market 0.
    m_util.LogOffMarket(1);

    EXPECT_EQ(m_boxes.texts(), std::vector<QString>{QStringLiteral("Do You Want To Save the Settings")});
    EXPECT_EQ(UserValue(1, kz::reg::kDisablePrimary), QString());   // mode 3: nothing saved
    EXPECT_EQ(gApp.m_MarketSession[1].m_bLoggedOn, 0u);
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn, 1u);
    EXPECT_EQ(gApp.m_nCurrentMarket, 0);
    EXPECT_EQ(m_closed, std::vector<int>{1});
    EXPECT_EQ(interactive1.Count(WM_LOGOFF), 1u);
    EXPECT_EQ(interactive0.Count(WM_LOGOFF), 0u);
    // While a market stays logged on, the short-description combo is reloaded once for it.
    EXPECT_EQ(m_shortDescLoads, 1);
    EXPECT_EQ(gApp.m_WndZOrder.size(), 1);   // the displayed market's windows keep their order
    EXPECT_EQ(gApp.m_bLogonWaiting, 0);
}

TEST_F(UtilSessionTest, LoggingOffTheLastMarketBringsTheLogonWindowBack)
{
    LogOn(0);
    CKOVAMain frame;
    ASSERT_TRUE(frame.CreateEndpoint());
    // The table in use before the last log-off, so that the switch to another table can be seen.
    frame.SetAcceleratorTable(128);
    gApp.m_pMainFrame = &frame;
    LogonStub logon;
    logon.setEnabled(false);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::Logon, &logon), 0);
    Recorder interactive;
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &interactive);
    {
        auto lock = gApp.LockRegistry();
        gApp.m_WndZOrder.append(WNDZORDER{nullptr, 1});
    }

    // This is the only logged-on market and the link is up with no temp file, so mode 6 saves
    // without a question.
    m_util.LogOffMarket(0);

    EXPECT_TRUE(m_boxes.texts().empty());   // mode 6: saved without asking
    EXPECT_EQ(UserValue(0, kz::reg::kOrderConfirmation), QStringLiteral("ON"));
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn, 0u);
    EXPECT_TRUE(gApp.m_WndZOrder.isEmpty());
    EXPECT_EQ(interactive.Count(WM_LOGOFF), 1u);
    kz::Msg posted;
    // The frame gets WM_LOGOFF posted with both parameters 0, not sent.
    ASSERT_TRUE(kz::PeekPostedMessage(frame.GetSafeHwnd(), WM_LOGOFF, WM_LOGOFF, &posted));
    EXPECT_EQ(posted.wParam, 0u);
    EXPECT_EQ(posted.lParam, 0);
    EXPECT_TRUE(logon.isEnabled());
    EXPECT_EQ(gApp.m_bLogonWaiting, 1);
    // With no market left, the frame's accelerator table is switched and the logon window is
    // enabled again and waited for.
    EXPECT_EQ(frame.GetAcceleratorTable(), 143);
    EXPECT_EQ(m_shortDescLoads, 0);
    // The posted log-off is delivered while the frame still exists. After that, the frame and
    // logon stub are unregistered before they are destroyed.
    kz::PumpMessages();
    gApp.m_pMainFrame = nullptr;
    gApp.RemoveRegisteredWindow(WindowType::Logon, &logon);
}

// The refusing watch makes the save fail. The log-off still completes, shows a warning box with
// the product caption and writes the market's name (CM for market 0) to the log.
TEST_F(UtilSessionTest, ALogOffThatCouldNotSaveEverythingStillLogsTheMarketOff)
{
    LogOn(0);
    Recorder refusing(0);
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &refusing), 0);
    Recorder interactive;
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &interactive);

    m_util.LogOffMarket(0);

    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn, 0u);
    EXPECT_EQ(interactive.Count(WM_LOGOFF), 1u);
    EXPECT_EQ(gApp.m_bLogonWaiting, 1);
    const auto boxes = m_boxes.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("could not be saved"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].caption, QStringLiteral("KOVAZORA"));
    EXPECT_EQ(boxes[0].style, unsigned(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(Log().contains(QStringLiteral("Log-off of market CM"))) << Log().toStdString();
}

TEST_F(UtilSessionTest, LogOffOfAMarketThatIsNotLoggedOnDoesNothing)
{
    Recorder watch;
    ASSERT_EQ(gApp.RegisterWindow(WindowType::MarketWatch, &watch), 0);
    m_util.LogOffMarket(1);
    // Market 1 is not logged on and market 5 does not exist. Neither call tells any window or
    // starts waiting for a logon.
    m_util.LogOffMarket(5);
    EXPECT_TRUE(watch.All().empty());
    EXPECT_EQ(gApp.m_bLogonWaiting, 0);
}

// ---- text files ----

TEST(UtilSessionFiles, PrependBlanksStaysInsideItsBuffers)
{
    struct Case {
        const char* text;
        i32 count;
        std::string want;
    };
    const std::string ninety(90, '9');
    // Blanks are inserted before the text, and the result is cut to the smaller of 99 characters
    // and buffer size - 1. 20 blanks before 90 nines in 128 bytes keep 79 nines, and 150 blanks
    // fill all 99 places. A count of zero or less leaves the text unchanged.
    const Case cases[] = {
        {"12.50", 5, "     12.50"},
        {"12.50", 0, "12.50"},
        {"12.50", -3, "12.50"},
        {"", 4, "    "},
        {ninety.c_str(), 20, std::string(20, ' ') + std::string(79, '9')},
        {"x", 150, std::string(99, ' ')},
    };
    for (const Case& c : cases) {
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.text);
        // The buffer is filled with '#' so that bytes written past the terminator would show.
        CUtilSession::PrependBlanks(buffer, c.count, sizeof buffer);
        EXPECT_EQ(std::string(buffer), c.want) << c.text << " " << c.count;
    }
    // A small buffer is never overrun: the result is cut to fit.
    char small[8 + 4];
    std::memset(small, '#', sizeof small);
    std::strcpy(small, "1234");
    // With a size of 8, "1234" with 6 blanks keeps 7 characters: six blanks and "1". The four
    // bytes past the given size stay '#'.
    CUtilSession::PrependBlanks(small, 6, 8);
    EXPECT_STREQ(small, "      1");
    EXPECT_EQ(std::string(small + 8, 4), "####");
    // Without a size the call uses the array's own 10 bytes, so 9 blanks fill the whole result.
    char exact[10] = "abc";
    CUtilSession::PrependBlanks(exact, 9);
    EXPECT_STREQ(exact, "         ");
}

// Lines are written exactly as given, so two calls join into "  ORDER 1|2". Each success returns
// 1.
TEST(UtilSessionFiles, WriteTextLineWritesNoLineBreak)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("slip.txt")));
    FILE* out = std::fopen(path.constData(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(CUtilSession::WriteTextLine(out, QStringLiteral("  ORDER 1")), 1);
    EXPECT_EQ(CUtilSession::WriteTextLine(out, QStringLiteral("|2")), 1);
    std::fclose(out);
    QFile f(dir.filePath(QStringLiteral("slip.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("  ORDER 1|2"));

    // Writing to a stream opened for reading fails and returns 0, and so does a null stream.
    FILE* readOnly = std::fopen(path.constData(), "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(CUtilSession::WriteTextLine(readOnly, QStringLiteral("x")), 0);
    std::fclose(readOnly);
    EXPECT_EQ(CUtilSession::WriteTextLine(nullptr, QStringLiteral("x")), 0);
}

} // namespace

} // namespace kzt_util_session_test
