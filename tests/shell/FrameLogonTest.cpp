// The main frame through a session: a completed logon opens the market's windows and reads the
// user's settings, the end of the logon starts the download, a log-off closes everything and
// brings the logon window back, and a lost connection logs off cleanly.
#include "shell/SessionUi.h"
#include "shell/UtilityUi.h"
#include "shell/CAppCommands.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/CLoginStatus.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"
#include "session/CUtility.h"
#include "platform/KzMessageBox.h"
#include "shell/FramePeers.h"
#include "shell/LogonHooks.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "shell/resources/Accelerators.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"
#include "support/RecordingWindow.h"
#include "FrameLogonDb.h"
#include "FramesFixture.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace kzt_frame_logon_test {

namespace {

// The local database as a logon sees it: answers scripted per operation.
class ScriptDB : public NotFoundDB {
public:
    // IsDebCliDBEmpty returns this as is; the menu table maps 0 and -2 to
    // m_bDebarredClientsPresent 1, and 1 to 0.
    int16_t debarredEmpty = 1;
    // GetOrdEntDef copies ordEnt out only when this is 0; any other value leaves the caller's
    // record untouched.
    int16_t ordEntResult = -2;
    ldb_ord_ent_def ordEnt{};
    // Each AddOrdEntDef call as (market, record), in call order; a logon that resets an unknown
    // account adds one.
    std::vector<std::pair<int, ldb_ord_ent_def>> storedDefaults;
    // IsClientAccNoInDB returns this for every key, and clientKeys keeps each key asked for.
    int16_t clientAnswer = -2;
    std::vector<std::string> clientKeys;
    // The unique sequence number follows the same pattern: seq is handed out only when seqResult
    // is 0.
    int16_t seqResult = -2;
    int32_t seq = 0;
    // Each number passed to StoreUniqueSeqNo, in order; the log-off test expects 300 to be kept as
    // 301.
    std::vector<int32_t> storedSeq;
    std::map<int, std::vector<std::string>> shortDesc; // market -> descriptions; absent: read fails
    int securityChecks = 0;   // the common database's backup asks first whether it holds securities
    // Counts TermTFS calls, which return 0 here rather than NotFoundDB's -2.
    int fileServiceStops = 0;

    int16_t SecurityExists() override
    {
        ++securityChecks;
        return 1; // nothing worth a copy: the backup is skipped after asking
    }
    int16_t TermTFS() override
    {
        ++fileServiceStops;
        return 0;
    }

    // The market argument is ignored, so both markets get the same answer.
    int16_t IsDebCliDBEmpty(uint16_t) override { return debarredEmpty; }
    int16_t GetOrdEntDef(ldb_ord_ent_def* out, uint16_t) override
    {
        if (ordEntResult == 0)
            *out = ordEnt;
        return ordEntResult;
    }
    int16_t AddOrdEntDef(ldb_ord_ent_def record, int16_t market) override
    {
        storedDefaults.emplace_back(market, record);
        return 0;
    }
    // Copies exactly 17 bytes, embedded NULs included, so a test can compare the whole fixed-width
    // key; the key passed in must be at least 17 bytes long.
    int16_t IsClientAccNoInDB(const char* key) override
    {
        clientKeys.emplace_back(key, 17);
        return clientAnswer;
    }
    int16_t GetUniqueSeqNo(int32_t* value, uint16_t) override
    {
        if (seqResult == 0)
            *value = seq;
        return seqResult;
    }
    // Always reports success while recording the number.
    int16_t StoreUniqueSeqNo(int32_t number, int16_t) override
    {
        storedSeq.push_back(number);
        return 0;
    }
    // A market with no entry reports -2 and adds nothing; otherwise out gets one zeroed record per
    // text, in the order given.
    int16_t GetAllShortDesc(LdbList<ldb_shortdescriptor_info>& out, int16_t market) override
    {
        auto it = shortDesc.find(market);
        if (it == shortDesc.end())
            return -2;
        for (const std::string& text : it->second) {
            auto record = std::make_unique<ldb_shortdescriptor_info>();
            std::memset(record.get(), 0, sizeof *record);
            // At most 16 bytes are copied, so a shorter text keeps the NUL terminator left by the
            // memset.
            std::memcpy(record->description, text.data(), std::min<std::size_t>(text.size(), 16));
            out.push_back(std::move(record));
        }
        return 0;
    }
};

// A view that keeps the window messages it receives.
class RecordingView : public CMDIChildView {
public:
    // Keeps only messages from WM_USER up, the shell's own notices, not the standard window
    // messages below it. Each kept message reaches onMessage before the base view handles it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER) {
            messages.push_back(message);
            if (onMessage)
                onMessage(message);
        }
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
    // How many times message appears in the kept list.
    int Count(UINT message) const { return static_cast<int>(std::count(messages.begin(), messages.end(), message)); }
    std::vector<UINT> messages;
    // An optional hook called with each kept message; the lost-connection test uses it to play the
    // logon window's part.
    std::function<void(UINT)> onMessage;
};
// Factory for ScopedViewClass: each window of the registered type gets a RecordingView.
CMDIChildView* MakeRecordingView() { return new RecordingView; }

// A market watch whose creation stands for the interactive link closing while the logon's
// windows are made.
CMDIChildView* MakeWatchThatLosesTheLink()
{
    // Setting the flag inside the watch's creation closes the link midway through CompleteLogon's
    // window set-up, which is why that test expects -1.
    gApp.m_bInteractiveClosed = 1;
    return new RecordingView;
}

// A task window that is a dialog: a log-off leaves it open.
class TaskDialog : public QDialog, public KzWindow {
public:
    // Registers itself under the endpoint name TaskDialog; the destructor takes the window down
    // when the test's local goes out of scope.
    TaskDialog() { CreateEndpoint(QStringLiteral("TaskDialog")); }
    ~TaskDialog() override { DestroyWindow(); }
};

// Network window stand-in that records the log-offs it is sent.
class LinkWindow : public kztest::RecordingWindow {
public:
    LinkWindow() : RecordingWindow("Interactive") {}

protected:
    // Only WM_LOGOFF is kept, so Count and Params report log-offs alone.
    bool Records(UINT message) const override { return message == WM_LOGOFF; }
};

// The logon library's, the colour scheme's and the message server's side of the frame, recorded.
// A sign-off without a scripted runner is the shell's own notice.
class RecordedPeers final : public kz::FramePeers {
public:
    // Counts each request; logonWindowMade decides the answer, so a test can make creation fail.
    bool CreateLogonWindow() override
    {
        ++logonWindowRequests;
        return logonWindowMade;
    }
    void ColourLogonWindow() override { ++schemeLoads; }
    void ClearLogonFirstField() override { ++firstFieldClears; }
    // A scripted signOff decides the result; without one, the base FramePeers behaviour runs.
    int RunSignOff(QWidget* parent, bool startLocked) override
    {
        return signOff ? signOff(parent, startLocked) : FramePeers::RunSignOff(parent, startLocked);
    }
    void CloseSignOff() override { ++signOffCloses; }
    // Records the market of each on-line filter save, in call order.
    void SaveOnlineFilters(short market) override { filterSaves.push_back(market); }

    bool logonWindowMade = true;
    int logonWindowRequests = 0;
    int schemeLoads = 0;
    int firstFieldClears = 0;
    int signOffCloses = 0;
    std::function<int(QWidget* parent, bool startLocked)> signOff;
    std::vector<short> filterSaves;

private:
    // Declared last, so it is built after the fields above and destroyed before them.
    kz::Installed<kz::FramePeers> m_Installed{this};
};

class FrameLogon : public FrameTest {
protected:
    // The order matters. The settings folder points at the temporary directory before Clean and
    // any registry write, the database is installed before the frame exists, and the frame is
    // registered as a window and as m_pMainFrame before the logon frame is made.
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        kz::Settings::setStorageFolder(dir.path());
        Clean();
        gApp.m_pDB = &db;
        frame = std::make_unique<CKOVAMain>();
        frame->resize(1000, 700);
        ASSERT_TRUE(frame->CreateEndpoint(QStringLiteral("KOVAZORA")));
        gApp.RegisterWindow(WindowType::KOVAMain, frame.get());
        gApp.m_pMainFrame = frame.get();
        logonFrame = MakeFrame(WindowType::Logon);
        ASSERT_NE(logonFrame, nullptr);
        // The cast succeeds because logonClass, built with the fixture before SetUp runs, makes
        // every Logon view a RecordingView.
        logon = dynamic_cast<RecordingView*>(ViewAt(WindowType::Logon, 0));
        ASSERT_NE(logon, nullptr);
    }
    // Undoes SetUp in reverse. Single-instance windows close while the frame still exists, and the
    // command handler and network windows that some tests install are cleared. The frame goes only
    // after the base teardown and before m_pDB is emptied.
    void TearDown() override
    {
        if (frame)
            frame->CloseSingleInstanceWindows();
        CAppCommands::SetCommandHandler(CommandId::OrderEntryDefault, {});
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        FrameTest::TearDown();
        frame.reset();
        gApp.m_pDB = nullptr;
        Clean();
        kz::Settings::setStorageFolder(QString());
    }
    // Session members that outlive the session's test reset.
    static void Clean()
    {
        gApp.m_nFirstLogonMarket = 0;
        gApp.m_nCurrentMarket = 0;
        gApp.m_lCurrentUserId = 0;
        gApp.m_bDisablePrimary = 0;
        gApp.m_bTradeNotification = 0;
        gApp.m_bDebarredClientsPresent = 0;
        gApp.m_lUniqueSeqNoCM = 1;
        gApp.m_nOrderDefaultsOn[0] = gApp.m_nOrderDefaultsOn[1] = 0;
        gApp.m_nOrderDefaultsOption[0] = gApp.m_nOrderDefaultsOption[1] = 0;
        gApp.m_Config[0].m_UserSettings = gApp.m_Config[1].m_UserSettings = USER_SETTINGS{};
        g_ClientDetail[0] = g_ClientDetail[1] = CLIENT_DETAIL{};
        g_bSwitchOver = 0;
        for (auto& user : gApp.m_MarketUser)
            user = MarketUserKey{};
    }

    // The user `id` of `market`, with settings as given (name -> value) and view preferences.
    void PrepareUser(int market, u32 id, const std::map<QString, QString>& settings, USER_SETTINGS prefs = {1, 1, 0, 0})
    {
        gApp.m_MarketSession[market].m_lUserId = id;
        gApp.m_MarketUser[market].m_lUserId = id;
        CAppRegistry reg(gApp);
        ASSERT_TRUE(reg.WriteUserPreferences(prefs, QString::number(id), static_cast<short>(market)));
        for (const auto& [name, value] : settings)
            ASSERT_TRUE(reg.WriteSettingValue(name, value, static_cast<short>(market)));
    }
    // Empty when the setting is absent: the read's result is ignored, and value starts empty.
    QString Setting(int market, const char* name)
    {
        QString value;
        CAppRegistry(gApp).ReadSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
        return value;
    }
    // Sets the current market first, then sends WM_LOGON_COMPLETE synchronously, so the return is
    // the frame's own result: 0 on success, -1 when the link was lost.
    LRESULT CompleteLogon(int market)
    {
        gApp.m_nCurrentMarket = market;
        return kz::SendMessage(frame->GetSafeHwnd(), WM_LOGON_COMPLETE, static_cast<WPARAM>(market), 0);
    }
    // What the logon window does when it hears of the completed logon.
    void MarkLoggedOn(int market)
    {
        QCoreApplication::processEvents();
        gApp.m_MarketSession[market].m_bLoggedOn = 1;
    }
    // Null when no status window is registered, or when the registered one is not a CLoginStatus.
    static CLoginStatus* StatusBox()
    {
        return dynamic_cast<CLoginStatus*>(gApp.GetSingleInstance(SingleInstanceSlot::LogonStatus).pWnd);
    }
    static bool FrameShown(int type, int index = 0)
    {
        // False when no view of that type and index exists or it has no frame.
        CMDIChildView* view = ViewAt(type, index);
        return view && view->GetParentFrame() && view->GetParentFrame()->isVisible();
    }
    static int TaskWindowCount()
    {
        int count = 0;
        // Starts at type 2; the log-off test reads 0 here while GetTaskCount(WindowType::Logon) is
        // 1, so the logon window is not part of this sum.
        for (int type = 2; type < kWindowTypeCount; ++type)
            count += gApp.GetTaskCount(type);
        return count;
    }

    QTemporaryDir dir;
    kz::MessageBoxRecorder boxes;
    ScriptDB db;
    std::unique_ptr<CKOVAMain> frame;
    ScopedViewClass logonClass{WindowType::Logon, "RecordingLogon", MakeRecordingView};
    CMDIChild* logonFrame = nullptr;
    RecordingView* logon = nullptr;
    RecordedPeers peers;
};

// A user whose "STP Default Value" is already set, so no Self Trade Prevention question is asked
// at logon.
const std::map<QString, QString> kQuietUser = {{"STP Default Value", "1"}};

TEST_F(FrameLogon, FirstLogonOpensTheSessionWindowsAndSettlesIntoTheDownload)
{
    ScopedViewClass watch(WindowType::MarketWatch, "RecordingWatch", MakeRecordingView);
    ScopedViewClass server(WindowType::MessageServer, "RecordingServer", MakeRecordingView);
    // Scripts a readable sequence number of 42, which the logon copies into m_lUniqueSeqNoCM.
    db.seqResult = 0;
    db.seq = 42;
    // 777 comes back as the Batch1EndTime setting after the logon.
    gApp.m_MarketSession[0].m_lBatch1EndTime = 777;
    PrepareUser(0, 1234, {{"STP Default Value", "1"}, {"SwitchOver Flag", "True"}, {"TradeNotification", "1"}});

    EXPECT_EQ(CompleteLogon(0), 0);

    // The standard windows of a session, the hidden ones made but not shown.
    for (int type : {WindowType::MessageWindow, WindowType::MessageServer, WindowType::InqDBHandler, WindowType::IndexDBHandler, WindowType::ComInquiryWnd, WindowType::OrderWindow, WindowType::TradeWindow, WindowType::OutstandingOrdersInq, WindowType::PreviousTradesInq, WindowType::MarketWatch, WindowType::IndexWindow, WindowType::FullMessageWindow})
        EXPECT_GE(gApp.GetTaskCount(type), 1) << type;
    // MBP gets exactly two windows; the other types checked above get at least one each.
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MBP), 2);
    for (int type : {WindowType::ComInquiryWnd, WindowType::OrderWindow, WindowType::TradeWindow, WindowType::OutstandingOrdersInq, WindowType::PreviousTradesInq})
        EXPECT_FALSE(FrameShown(type)) << type;
    EXPECT_TRUE(FrameShown(WindowType::MarketWatch));
    EXPECT_TRUE(FrameShown(WindowType::IndexWindow));
    // Every registered window can be handed out by the next command of its type.
    EXPECT_EQ(gApp.OpenTask(WindowType::ComInquiryWnd, 1), gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).pWnd);
    EXPECT_TRUE(gApp.StandardFrames().contains(ViewAt(WindowType::MessageWindow, 0)->GetParentFrame()));
    EXPECT_TRUE(gApp.StandardFrames().contains(ViewAt(WindowType::FullMessageWindow, 0)->GetParentFrame()));

    CLoginStatus* status = StatusBox();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->GetDlgItemText(CLoginStatus::kTextId), "Logon in Progress ..");
    // The bar stands at 650 of 1000 once the windows exist; the end of the logon moves it to 1000.
    EXPECT_EQ(status->GetPos(), 650);
    EXPECT_EQ(status->ProgressBar()->maximum(), 1000);

    // Menu, toolbar and keys of a session; the logon window steps back and hears of the logon.
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableSession);
    EXPECT_EQ(gApp.m_bMenuShown, 1);
    EXPECT_EQ(frame->menuWidget(), frame->MainMenuBar());
    ASSERT_NE(frame->ToolBar(), nullptr);
    EXPECT_FALSE(frame->ToolBar()->isHidden());
    EXPECT_FALSE(logonFrame->isVisible());
    // The logon view hears of the logon through a posted message, so the test pumps for up to 60
    // seconds.
    EXPECT_TRUE(kz::PumpUntil([&] { return logon->Count(WM_LOGON_COMPLETE) == 1; }, 60000));

    // Session fields and the user's settings.
    EXPECT_EQ(gApp.m_bRoutingHold.load(), 1);
    EXPECT_EQ(gApp.m_bTrackActivation, 1);
    EXPECT_EQ(gApp.m_nFirstLogonMarket, 0);
    EXPECT_EQ(gApp.m_lCurrentUserId, 1234);
    EXPECT_EQ(gApp.m_bDebarredClientsPresent, 0);
    EXPECT_EQ(gApp.m_lUniqueSeqNoCM, 42);
    // This user has no DisablePrimary setting, and an absent setting counts as empty.
    EXPECT_EQ(gApp.m_bDisablePrimary, 1) << "an empty DisablePrimary hides the primary inquiry";
    EXPECT_EQ(gApp.m_bTradeNotification, 1);
    EXPECT_EQ(g_bSwitchOver, 1);
    EXPECT_EQ(Setting(0, "Online Print"), "1|1");
    EXPECT_EQ(Setting(0, "Batch1EndTime"), "777");
    EXPECT_TRUE(boxes.texts().empty());

    // The end of the logon: a foreign code changes nothing, 1226 refreshes the watches and
    // settles the logon, which starts the download.
    auto* watchView = dynamic_cast<RecordingView*>(ViewAt(WindowType::MarketWatch, 0));
    auto* serverView = dynamic_cast<RecordingView*>(ViewAt(WindowType::MessageServer, 0));
    ASSERT_TRUE(watchView && serverView);
    // A finish code other than 1226, here 5, returns 0 and leaves routing held and the watch
    // untold.
    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_LOGON_FINISHED, 5, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(watchView->Count(WM_LOGON_FINISHED), 0);
    EXPECT_EQ(gApp.m_bRoutingHold.load(), 1);
    kz::SendMessage(frame->GetSafeHwnd(), WM_LOGON_FINISHED, 1226, 0);
    // The download starts as a WM_OPEN_TASK to the message server, which arrives posted, hence the
    // pump.
    EXPECT_TRUE(kz::PumpUntil([&] { return serverView->Count(WM_OPEN_TASK) == 1; }, 60000));
    EXPECT_EQ(watchView->Count(WM_LOGON_FINISHED), 1);
    EXPECT_EQ(gApp.m_bRoutingHold.load(), 0);
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(status->GetPos(), 1000);
}

TEST_F(FrameLogon, FirstLogonFollowsTheUsersMenuToolbarAndDebarredClients)
{
    // Each row gives the preferences and the debarred-client answer, then the expected menu,
    // toolbar and m_bDebarredClientsPresent.
    struct Row { USER_SETTINGS prefs; int16_t debarredEmpty; bool menu; bool toolbar; int debarred; };
    const Row rows[] = {
        {{1, 0, 0, 0}, 0, true, false, 1},
        {{0, 1, 0, 0}, -2, false, true, 1},  // a failed read counts as clients present
        {{0, 0, 0, 0}, 1, false, false, 0},
    };
    for (const Row& row : rows) {
        db.debarredEmpty = row.debarredEmpty;
        PrepareUser(0, 55, kQuietUser, row.prefs);
        ASSERT_EQ(CompleteLogon(0), 0);
        EXPECT_EQ(frame->menuWidget() == frame->MainMenuBar(), row.menu);
        EXPECT_EQ(gApp.m_bMenuShown != 0, row.menu);
        EXPECT_EQ(!frame->ToolBar()->isHidden(), row.toolbar);
        EXPECT_EQ(gApp.m_bDebarredClientsPresent, row.debarred);
        // Each row ends in a full log-off with no task window left, so the next row's logon is a
        // first logon again.
        MarkLoggedOn(0);
        EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_LOGOFF, 0, 0), 0);
        EXPECT_EQ(TaskWindowCount(), 0);
    }
}

TEST_F(FrameLogon, OrderEntrySettingsAreReadIntoTheMarketsRecords)
{
    struct Row {
        const char* orderDefault;
        const char* clientDetail;
        const char* stp;
        int on, option;
        CLIENT_DETAIL detail;
    };
    auto detail = [](i32 f1, const char* f2, u16 f3, i32 f4, const char* f5, i32 stp) {
        CLIENT_DETAIL d;
        d.nField1 = f1;
        d.nField3 = f3;
        d.nField4 = f4;
        std::strncpy(d.szField2, f2, sizeof d.szField2 - 1);
        std::strncpy(d.szField5, f5, sizeof d.szField5 - 1);
        d.bSTPDefault = stp;
        return d;
    };
    // "1;2" turns the defaults on with option 2, and "x;1" gives on 0 with option 1. Only STP "1"
    // yields bSTPDefault 1; "0" and "2" yield 0. In the last row, 14 letters are kept as the first
    // 10, and the 18-character rest as its first 12.
    const Row rows[] = {
        {"1;2", "5;ACC1;2;1;PART1", "1", 1, 2, detail(5, "ACC1", 2, 1, "PART1", 1)},
        {"1", "", "0", 1, 9, detail(0, "", 0, 0, "", 0)},          // not 3 long: the option stays
        {"", "7;;3;2;", "2", 0, 9, detail(7, "", 0, 0, "", 0)},
        {"x;1", "3;X", "1", 0, 1, detail(3, "X", 0, 0, "", 1)},    // missing parts are empty
        {"0;4", "12;ABCDEFGHIJKLMN;1;0;PART5PART5PART5X;Y", "1", 0, 4,
         detail(12, "ABCDEFGHIJ", 1, 0, "PART5PART5PA", 1)},       // cut to fit; the fifth is the rest
    };
    // The other market is logged on, so these logons make no windows.
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    for (const Row& row : rows) {
        // Reset to 9 before each logon, so a row whose option is kept shows 9.
        gApp.m_nOrderDefaultsOption[1] = 9;
        PrepareUser(1, 77, {{"Order Entry Default", row.orderDefault}, {"Client Detail", row.clientDetail},
                            {"STP Default Value", row.stp}});
        ASSERT_EQ(CompleteLogon(1), 0) << row.clientDetail;
        const CLIENT_DETAIL& got = g_ClientDetail[1];
        EXPECT_EQ(gApp.m_nOrderDefaultsOn[1], row.on) << row.orderDefault;
        EXPECT_EQ(gApp.m_nOrderDefaultsOption[1], row.option) << row.orderDefault;
        EXPECT_EQ(got.nField1, row.detail.nField1) << row.clientDetail;
        EXPECT_STREQ(got.szField2, row.detail.szField2) << row.clientDetail;
        EXPECT_EQ(got.nField3, row.detail.nField3) << row.clientDetail;
        EXPECT_EQ(got.nField4, row.detail.nField4) << row.clientDetail;
        EXPECT_STREQ(got.szField5, row.detail.szField5) << row.clientDetail;
        EXPECT_EQ(got.bSTPDefault, row.detail.bSTPDefault) << row.stp;
    }
    // These logons asked nothing and made neither a watch nor a status window.
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 0);
    EXPECT_EQ(StatusBox(), nullptr);
}

TEST_F(FrameLogon, AnEmptySelfTradeSettingIsAskedOnce)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    int dialogs = 0;
    // Counts runs of the order-entry defaults dialog instead of opening it.
    ASSERT_TRUE(CAppCommands::SetCommandHandler(CommandId::OrderEntryDefault, [&] { ++dialogs; }));
    PrepareUser(1, 88, {});

    // Yes: the order-entry defaults dialog decides; nothing is stored here.
    boxes.pushAnswer(IDYES);
    ASSERT_EQ(CompleteLogon(1), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Self Trade Prevention Option is set to 'Cancel Passive Order' by default.\nDo you want to change it?");
    EXPECT_EQ(boxes.boxes()[0].caption, "Self Trade Prevention Option");
    // The low four bits of the style hold the button set.
    EXPECT_EQ(boxes.boxes()[0].style & 0xF, MB_YESNO);
    EXPECT_EQ(dialogs, 1);
    // After Yes the setting stays empty and bSTPDefault stays 0.
    EXPECT_EQ(Setting(1, "STP Default Value"), "");
    EXPECT_EQ(g_ClientDetail[1].bSTPDefault, 0);

    // No: "0" is stored, so the next logon of the user does not ask again.
    boxes.clear();
    boxes.pushAnswer(IDNO);
    ASSERT_EQ(CompleteLogon(1), 0);
    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(Setting(1, "STP Default Value"), "0");
    boxes.clear();
    // The stored "0" counts as set, so this third logon asks nothing and the dialog count stays at
    // 1.
    ASSERT_EQ(CompleteLogon(1), 0);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(dialogs, 1);
}

TEST_F(FrameLogon, ConnectionLostDuringTheSetUpLogsTheMarketOffCleanly)
{
    // The watch made during this logon sets m_bInteractiveClosed.
    ScopedViewClass watch(WindowType::MarketWatch, "WatchLosingTheLink", MakeWatchThatLosesTheLink);
    LinkWindow link;
    // Should receive exactly one WM_LOGOFF when the market is dropped.
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &link);
    PrepareUser(0, 99, {});
    // The sign-on from the logon window is outstanding until the logon window hears of the logon.
    gApp.m_MarketSession[0].m_bSignOnSent = 1;
    gApp.m_bLogonRequested = 1;
    // Plays the logon window's part: on hearing of the logon, it marks the market logged on and
    // clears both sign-on flags, which the log-off must then undo.
    logon->onMessage = [](UINT message) {
        if (message == WM_LOGON_COMPLETE) {
            gApp.m_MarketSession[0].m_bLoggedOn = 1;
            gApp.m_MarketSession[0].m_bSignOnSent = 0;
            gApp.m_bLogonRequested = 0;
        }
    };
    // This user has no STP setting, so the question is asked; the No would store "0", yet the
    // setting stays empty because the logon is lost.
    boxes.pushAnswer(IDNO);

    // -1 reports that the link was lost during the set-up.
    EXPECT_EQ(CompleteLogon(0), -1);

    // The logon window heard of the logon before the question, then of the lost connection.
    ASSERT_TRUE(kz::PumpUntil([&] { return logon->Count(WM_INTERACTIVE_CLOSED) == 1; }, 60000));
    // Exactly these two messages, in this order, and nothing else from WM_USER up.
    EXPECT_EQ(logon->messages, (std::vector<UINT>{WM_LOGON_COMPLETE, WM_INTERACTIVE_CLOSED}));
    // Still running: the market's windows are gone, its record is clear and the logon window
    // is back; no market is left recorded as logged on.
    EXPECT_EQ(TaskWindowCount(), 0);
    EXPECT_EQ(gApp.m_MarketSession[0].m_lUserId, 0u);
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 0u);
    EXPECT_EQ(link.Count(WM_LOGOFF), 1u);
    EXPECT_TRUE(logonFrame->isVisible());
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableLogon);
    EXPECT_EQ(StatusBox(), nullptr);
    EXPECT_EQ(Setting(0, "STP Default Value"), "") << "the answer of a lost logon is not stored";
}

TEST_F(FrameLogon, LogonWindowsHearOfTheLogonBeforeTheSelfTradePreventionQuestion)
{
    PrepareUser(0, 98, {}); // no "STP Default Value": the question is asked
    bool toldBeforeTheAnswer = false;
    // Runs while the question's Yes is handled; peeking leaves the posted message in the queue, so
    // the view still receives it afterwards.
    CAppCommands::SetCommandHandler(CommandId::OrderEntryDefault, [&] {
        kz::Msg posted;
        toldBeforeTheAnswer = kz::PeekPostedMessage(logon->GetSafeHwnd(), WM_LOGON_COMPLETE, WM_LOGON_COMPLETE, &posted);
    });
    boxes.pushAnswer(IDYES);

    ASSERT_EQ(CompleteLogon(0), 0);

    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(toldBeforeTheAnswer) << "the logon window is told before the question, not after its answer";
    EXPECT_TRUE(kz::PumpUntil([&] { return logon->Count(WM_LOGON_COMPLETE) == 1; }, 60000));
}

// A save of the user's settings keeps the message windows' on-line filters for the market's user,
// through the frame; a save of the trade settings alone does not.
TEST_F(FrameLogon, AUserSettingsSaveKeepsTheOnlineFilters)
{
    // Modes 1, 2, 4 and 6 with a first argument of 1 each return 1 and save market 1's filters
    // once, four saves in all; modes 3 and 5 with 0 add none.
    for (int mode : {1, 2, 4, 6})
        EXPECT_EQ(CUtilSession().SaveTradeSettings(1, mode), 1) << mode;
    EXPECT_EQ(peers.filterSaves, (std::vector<short>{1, 1, 1, 1}));
    for (int mode : {3, 5})
        CUtilSession().SaveTradeSettings(0, mode);
    EXPECT_EQ(peers.filterSaves, (std::vector<short>{1, 1, 1, 1}));
}

TEST_F(FrameLogon, LostLinkOfOneOfTwoMarketsIsHandledInTheGuiThreadAndKeepsTheOther)
{
    PrepareUser(0, 71, kQuietUser);
    ASSERT_EQ(CompleteLogon(0), 0);
    MarkLoggedOn(0);
    PrepareUser(1, 72, kQuietUser);
    ASSERT_EQ(CompleteLogon(1), 0);
    MarkLoggedOn(1);
    // One short description per market; loading the combo after both logons gives two entries.
    db.shortDesc = {{0, {"CMDESC"}}, {1, {"ZORADESC"}}};
    sessionui::LoadShortDescCombo();
    // Deletes the list at scope end, also when an ASSERT returns early.
    struct ListGone {
        ~ListGone()
        {
            delete gApp.m_pShortDescList;
            gApp.m_pShortDescList = nullptr;
        }
    } listGone;
    ASSERT_EQ(gApp.m_pShortDescList->count(), 2);
    // The log-off's save asks for the frame's settings: in the GUI thread, whose widgets they are.
    std::atomic<QThread*> savedIn{nullptr};
    SessionServices services;
    services.frameSettings = [&] {
        savedIn = QThread::currentThread();
        return FrameSettingsState{};
    };
    CUtilSession::SetSessionServices(services);
    const int windows = TaskWindowCount();

    // The interactive window's worker hands the market over.
    std::thread worker([&] { kz::PostMessage(frame->GetSafeHwnd(), WM_INTERACTIVE_LOST, 1, 0); });
    worker.join();
    ASSERT_TRUE(kz::PumpUntil([&] { return !boxes.texts().empty(); }, 60000));

    EXPECT_EQ(boxes.texts(), std::vector<QString>{"ZORA: Network error - Interactive connection lost"});
    EXPECT_EQ(savedIn.load(), qApp->thread());
    EXPECT_EQ(gApp.m_MarketSession[1].m_bLoggedOn.load(), 0u);
    EXPECT_EQ(gApp.m_MarketSession[1].m_lUserId, 0u);
    // Market 0 stays logged on and becomes the current market.
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 1u);
    EXPECT_EQ(gApp.m_nCurrentMarket, 0);
    // The link-lost flag is clear again once the market has been dropped.
    EXPECT_EQ(gApp.m_bLinkLost.load(), 0);
    // The short descriptions are those of the market still logged on.
    ASSERT_EQ(gApp.m_pShortDescList->count(), 1);
    EXPECT_EQ(gApp.m_pShortDescList->itemText(0), "CMDESC");
    // The session goes on.
    EXPECT_EQ(TaskWindowCount(), windows);
    EXPECT_FALSE(logonFrame->isVisible());
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableSession);
    // Clears the services so that later tests do not call this test's lambda.
    CUtilSession::SetSessionServices({});
}

TEST_F(FrameLogon, LostLinkOfTheOnlyMarketLogsTheSessionOff)
{
    PrepareUser(0, 73, kQuietUser);
    ASSERT_EQ(CompleteLogon(0), 0);
    MarkLoggedOn(0);
    // Installed after the logon, so the drop is what sends its single WM_LOGOFF.
    LinkWindow link;
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &link);

    std::thread worker([&] { kz::PostMessage(frame->GetSafeHwnd(), WM_INTERACTIVE_LOST, 0, 0); });
    worker.join();
    ASSERT_TRUE(kz::PumpUntil([&] { return !boxes.texts().empty(); }, 60000));

    EXPECT_EQ(boxes.texts(), std::vector<QString>{"CM: Network error - Interactive connection lost"});
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 0u);
    EXPECT_EQ(TaskWindowCount(), 0);
    EXPECT_TRUE(logonFrame->isVisible());
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableLogon);
    EXPECT_EQ(link.Count(WM_LOGOFF), 1u);
    // "0;;0;0;" is the client detail of a user who has none set, written by the log-off's save.
    EXPECT_EQ(Setting(0, "Client Detail"), "0;;0;0;") << "the settings were saved without a question";

    // A second report of the same loss finds nothing left to do.
    boxes.clear();
    // Sent synchronously; with the market already logged off, no box appears.
    kz::SendMessage(frame->GetSafeHwnd(), WM_INTERACTIVE_LOST, 0, 0);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(FrameLogon, SecondMarketLogonMakesNoWindowsAndBringsMenuAndToolbarBack)
{
    PrepareUser(0, 11, kQuietUser);
    ASSERT_EQ(CompleteLogon(0), 0);
    MarkLoggedOn(0);
    // The baseline that the second market's logon must leave unchanged.
    const int windows = TaskWindowCount();
    CLoginStatus* status = StatusBox();

    // Back To Logon with one market logged on offers the logon window for the other market.
    CAppCommands::OnCommand(CommandId::BackToLogon);
    EXPECT_TRUE(logonFrame->isVisible());
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableLogon);
    EXPECT_NE(frame->menuWidget(), frame->MainMenuBar());
    EXPECT_EQ(gApp.m_bMenuShown, 1) << "the menu comes back with the next logon";
    EXPECT_TRUE(kz::PumpUntil([&] { return frame->ToolBar()->isHidden(); }, 60000));
    EXPECT_EQ(gApp.m_bToolbarWasShown, 1);

    PrepareUser(1, 12, kQuietUser);
    ASSERT_EQ(CompleteLogon(1), 0);
    EXPECT_EQ(TaskWindowCount(), windows);
    // The second logon reuses the same status window.
    EXPECT_EQ(StatusBox(), status);
    EXPECT_EQ(frame->menuWidget(), frame->MainMenuBar());
    EXPECT_TRUE(kz::PumpUntil([&] { return !frame->ToolBar()->isHidden(); }, 60000));
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableSession);
    EXPECT_FALSE(logonFrame->isVisible());
    // The first logon market stays 0.
    EXPECT_EQ(gApp.m_nFirstLogonMarket, 0);
    MarkLoggedOn(1);

    // Both markets logged on: nothing is left to log on to.
    CAppCommands::OnCommand(CommandId::BackToLogon);
    EXPECT_FALSE(logonFrame->isVisible());
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableSession);
}

TEST_F(FrameLogon, ReturnToLogonWaitsForDownloadsAndForAFreeMarket)
{
    // Whenever the window does not come back, the frame's status line says why; with both markets
    // logged on the entry is disabled and does nothing.
    struct Row { int loggedOn; int download; bool shown; const char* why; };
    // loggedOn counts the markets logged on, and download sets m_bMsgDownloadInProgress; a running
    // download keeps the window away in every row.
    const Row rows[] = {{2, 0, false, ""},
                        {1, 1, false, CAppSession::kBackToLogonDownload},
                        {1, 0, true, ""},
                        {0, 1, false, CAppSession::kBackToLogonDownload},
                        {0, 0, true, ""}};
    for (const Row& row : rows) {
        logonFrame->hide();
        frame->ShowStatusText(QString());
        gApp.m_MarketSession[0].m_bLoggedOn = row.loggedOn >= 1;
        gApp.m_MarketSession[1].m_bLoggedOn = row.loggedOn >= 2;
        gApp.m_bMsgDownloadInProgress = row.download;
        // Cleared in each row, so m_bLogonWindowActive shows whether this row's command offered
        // the window.
        gApp.m_bLogonWindowActive = 0;
        frame->SetAcceleratorTable(kAccelTableSession);
        EXPECT_EQ(CAppCommands::IsCommandEnabled(CommandId::ReturnToLogon), row.loggedOn < 2) << row.loggedOn;
        frame->OnCommand(CommandId::ReturnToLogon); // the frame's own entry
        EXPECT_EQ(logonFrame->isVisible(), row.shown) << row.loggedOn << row.download;
        EXPECT_EQ(frame->GetAcceleratorTable(), row.shown ? kAccelTableLogon : kAccelTableSession);
        EXPECT_EQ(gApp.m_bLogonWaiting, row.shown ? 1 : 0);
        // Offered again: the logon that follows is recorded as completed.
        EXPECT_EQ(gApp.m_bLogonWindowActive, row.shown ? 1 : 0);
        EXPECT_EQ(frame->StatusText(), QString::fromLatin1(row.why)) << row.loggedOn << row.download;
        // Cleared so the next row starts without a waiting logon.
        gApp.m_bLogonWaiting = 0;
    }
    // Asked again while the window is up.
    frame->OnCommand(CommandId::ReturnToLogon);
    EXPECT_EQ(frame->StatusText(), QString::fromLatin1(CAppSession::kBackToLogonShown));
    gApp.m_bMsgDownloadInProgress = 0;
}

TEST_F(FrameLogon, LogoffReleasesEveryMarketAndBringsTheLogonWindowBack)
{
    PrepareUser(0, 21, kQuietUser);
    ASSERT_EQ(CompleteLogon(0), 0);
    MarkLoggedOn(0);
    PrepareUser(1, 22, kQuietUser);
    ASSERT_EQ(CompleteLogon(1), 0);
    MarkLoggedOn(1);
    // At log-off, 300 is kept in the database as 301 and the counter goes back to 1.
    gApp.m_lUniqueSeqNoCM = 300; // orders were sent in this session
    LinkWindow cmLink;
    LinkWindow zoraLink;
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &cmLink);
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &zoraLink);
    for (int m = 0; m < 2; ++m) {
        // Distinct digests, 0x5A and 0x5B, and a broker id per market, so the test can see each of
        // them cleared.
        std::memset(gApp.m_MarketSession[m].m_byPwdDigest, 0x5A + m, 16);
        gApp.m_MarketSession[m].m_szBrokerId[0] = 'B';
    }
    gApp.m_bPwdDigestValid = 1;
    // The GUI thread holds both markets' databases.
    gApp.SetThreadSlot(0, QThread::currentThread(), kz::GetCurrentThreadId());
    {
        auto lock = gApp.LockRegistry();
        gApp.m_ThreadDBOpen[0] = 1;
        gApp.m_ThreadUserDBOpen[0][0] = gApp.m_ThreadUserDBOpen[0][1] = 1;
    }
    // A dialog registered as a task window stays open; its entry goes.
    TaskDialog dialog;
    // The log-off must drop the dialog's entry while the dialog itself stays a live window.
    ASSERT_GE(gApp.RegisterWindow(WindowType::OrderStatusWin, &dialog), 0);
    gApp.m_nCurrentMarket = 1;

    // With wParam 1, both links receive WM_LOGOFF with 1.
    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_LOGOFF, 1, 0), 0);

    EXPECT_EQ(TaskWindowCount(), 0);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::OrderStatusWin, 0).pWnd, nullptr);
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_EQ(StatusBox(), nullptr);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::Logon), 1) << "the logon window stays";
    for (int m = 0; m < 2; ++m) {
        const CMarketSession& s = gApp.m_MarketSession[m];
        EXPECT_EQ(s.m_bLoggedOn.load(), 0u) << m;
        EXPECT_EQ(s.m_lUserId, 0u) << m;
        EXPECT_EQ(s.m_szBrokerId[0], 0) << m;
        for (u8 byte : s.m_byPwdDigest)
            EXPECT_EQ(byte, 0) << m;
        EXPECT_EQ(gApp.m_ThreadUserDBOpen[0][m], 0) << m;
    }
    EXPECT_EQ(gApp.m_bPwdDigestValid.load(), 0);
    EXPECT_EQ(gApp.m_ThreadDBOpen[0], 0);
    EXPECT_EQ(cmLink.Params(WM_LOGOFF), std::vector<WPARAM>{1});
    EXPECT_EQ(zoraLink.Params(WM_LOGOFF), std::vector<WPARAM>{1});
    // The order counter is kept in the database for the next session.
    EXPECT_EQ(db.storedSeq, std::vector<int32_t>{301});
    EXPECT_EQ(gApp.m_lUniqueSeqNoCM, 1);

    EXPECT_TRUE(logonFrame->isVisible());
    EXPECT_TRUE(logon->isEnabled());
    EXPECT_EQ(gApp.m_bLogonWaiting, 1);
    EXPECT_EQ(gApp.m_bReLogonFilter.load(), 0);
    EXPECT_EQ(gApp.m_bTrackActivation, 0);
    EXPECT_EQ(gApp.StandardFrames(), QList<QWidget*>{logonFrame});
    EXPECT_EQ(peers.firstFieldClears, 1);
    EXPECT_EQ(peers.signOffCloses, 1);
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableLogon);
    EXPECT_NE(frame->menuWidget(), frame->MainMenuBar());
    EXPECT_EQ(gApp.m_bMenuShown, 0);
    EXPECT_TRUE(frame->ToolBar()->isHidden());
    // Drops the registration before the dialog's destructor runs.
    gApp.RemoveRegisteredWindow(WindowType::OrderStatusWin, &dialog);
}

TEST_F(FrameLogon, LogoffDuringAPendingSignOnOnlyDropsThatLink)
{
    PrepareUser(0, 31, kQuietUser);
    ASSERT_EQ(CompleteLogon(0), 0);
    MarkLoggedOn(0);
    // Market 1 counts as logged on, with a sign-on outstanding through m_bLogonRequested and no
    // windows of its own.
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    LinkWindow zoraLink;
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &zoraLink);
    const int windows = TaskWindowCount();
    gApp.m_bLogonRequested = 1;

    // Sends market 1's link WM_LOGOFF with 0 and leaves market 0, its user and its windows alone.
    kz::SendMessage(frame->GetSafeHwnd(), WM_LOGOFF, 1, 0);

    EXPECT_EQ(gApp.m_MarketSession[1].m_bLoggedOn.load(), 0u);
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 1u);
    EXPECT_EQ(zoraLink.Params(WM_LOGOFF), std::vector<WPARAM>{0});
    EXPECT_EQ(TaskWindowCount(), windows);
    EXPECT_EQ(gApp.m_MarketSession[0].m_lUserId, 31u);
    gApp.m_bLogonRequested = 0;
}

TEST_F(FrameLogon, ClosedInteractiveLinkLogsOffOnlyWhileASignOnWasSent)
{
    PrepareUser(0, 41, kQuietUser);
    ASSERT_EQ(CompleteLogon(0), 0);
    MarkLoggedOn(0);
    const int windows = TaskWindowCount();

    // Returns 1 both times; with no sign-on sent, it changes nothing and does not tell the logon
    // window.
    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_INTERACTIVE_CLOSED, 0, 0), 1);
    EXPECT_EQ(TaskWindowCount(), windows);
    QCoreApplication::processEvents();
    EXPECT_EQ(logon->Count(WM_INTERACTIVE_CLOSED), 0);

    // A sign-on sent for market 1 makes the same message log everything off and tell the logon
    // window.
    gApp.m_MarketSession[1].m_bSignOnSent = 1;
    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_INTERACTIVE_CLOSED, 0, 0), 1);
    EXPECT_EQ(TaskWindowCount(), 0);
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 0u);
    EXPECT_TRUE(logonFrame->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(logon->Count(WM_INTERACTIVE_CLOSED), 1);
}

TEST_F(FrameLogon, OrderEntryDefaultsAreLoadedAndAnUnknownAccountReset)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    // The broker id forms the tail of the client key that IsClientAccNoInDB receives.
    std::strcpy(gApp.m_MarketSession[0].m_szBrokerId, "BRK01");
    // proCli 2 asks the client master and 1 does not; an answer of -2 means the account is unknown
    // and -5 that it is known.
    struct Row { int16_t proCli; int16_t clientAnswer; const char* account; bool reset; };
    const Row rows[] = {
        {2, -2, "CLI001", true},     // not in the client master
        {2, -5, "CLI001", false},    // a known client keeps the account
        {1, -2, "CLI001", false},    // proprietary defaults name no client
    };
    for (const Row& row : rows) {
        db.storedDefaults.clear();
        db.clientKeys.clear();
        db.ordEntResult = 0;
        db.ordEnt = ldb_ord_ent_def{};
        db.ordEnt.pro_cli = row.proCli;
        std::strcpy(db.ordEnt.account, row.account);
        db.clientAnswer = row.clientAnswer;
        PrepareUser(0, 51, {{"Order Entry Default", "1;0"}, {"STP Default Value", "1"}});
        ASSERT_EQ(CompleteLogon(0), 0);
        const ldb_ord_ent_def& held = gApp.m_OrderEntryDefaults[0];
        // An unknown account is replaced by "ACCOUNT" and stored back once through AddOrdEntDef.
        EXPECT_STREQ(held.account, row.reset ? "ACCOUNT" : row.account) << row.clientAnswer;
        EXPECT_EQ(db.storedDefaults.size(), row.reset ? 1u : 0u);
        if (row.proCli == 2) {
            ASSERT_EQ(db.clientKeys.size(), 1u);
            // The 17-byte key is the account padded with NULs to 11 bytes ("CLI001" plus 5), then
            // "BRK01", then one NUL.
            EXPECT_EQ(db.clientKeys[0], std::string("CLI001\0\0\0\0\0BRK01\0", 17));
        }
    }
    // Defaults switched off: the held record is empty.
    PrepareUser(0, 51, {{"Order Entry Default", "0"}});
    ASSERT_EQ(CompleteLogon(0), 0);
    EXPECT_STREQ(gApp.m_OrderEntryDefaults[0].account, "");
}

TEST_F(FrameLogon, MarketPriceProtectionComesFromTheUsersFile)
{
    // Drive D is mapped into the temporary directory, so the user's folder lives under it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("drive"));
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', dir.filePath("drive")));
    SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
    gApp.m_MarketSession[1].m_lUserId = 4711;
    gApp.m_MarketUser[1].m_lUserId = 4711;
    // The folder of market 1's user 4711, where MPP4711.dat is read.
    const QString folder = dir.filePath("drive/KovaZoraData-DSK/ZORA/User4711");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Row { const char* content; double percent; };
    // Only the first line's leading number counts: "7.5" and "12 percent" are read. An empty first
    // line, text without a number and a missing file all give 5.
    const Row rows[] = {
        {"7.5\n3\n", 7.5},
        {"12 percent", 12.0},
        {"\n9\n", 5.0},       // empty first line
        {"none\n", 5.0},      // no number: protection stays at its default
        {nullptr, 5.0},       // no file
    };
    for (const Row& row : rows) {
        QFile::remove(folder + "/MPP4711.dat");
        if (row.content) {
            QFile file(folder + "/MPP4711.dat");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.content);
        }
        // No row expects -1, so each row shows that LoadMPPPercent wrote the field, the default
        // included.
        gApp.m_MarketSession[1].m_dMPPPercent = -1.0;
        frame->LoadMPPPercent();
        EXPECT_DOUBLE_EQ(gApp.m_MarketSession[1].m_dMPPPercent, row.percent) << (row.content ? row.content : "none");
    }
    // Clears the log drive for later tests.
    gApp.m_Config[1].m_ConnectionSettings = CONNECTION_SETTINGS{};
}

TEST_F(FrameLogon, ClosingOrIdlingWithAMarketLoggedOnRunsTheSignOffBar)
{
    std::vector<bool> runs; // startLocked of each run
    // kSignOffStay refuses the close and kSignOffExit accepts it.
    int answer = LogonHooks::kSignOffStay;
    peers.signOff = [&](QWidget* parent, bool locked) {
        EXPECT_EQ(parent, frame.get());
        runs.push_back(locked);
        return answer;
    };
    // Market 0 counts as logged on with an auto-lock period of 5; hiding the logon window leaves
    // the session in front.
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[0].m_nAutoLockPeriod = 5;
    logonFrame->hide();

    QCloseEvent stay;
    QCoreApplication::sendEvent(frame.get(), &stay);
    EXPECT_FALSE(stay.isAccepted());
    answer = LogonHooks::kSignOffExit;
    QCloseEvent leave;
    QCoreApplication::sendEvent(frame.get(), &leave);
    EXPECT_TRUE(leave.isAccepted());

    // Of these two checks, only the one at 6001 runs the bar, and it runs it locked: the third and
    // only true entry.
    frame->AutoLockState().Check(Chrome::InputKind::Other, 1000);
    frame->AutoLockState().Check(Chrome::InputKind::Other, 6001);
    EXPECT_EQ(runs, (std::vector<bool>{false, false, true}));
}

TEST_F(FrameLogon, ClosingWithTheLogonWindowInFrontOfASessionGoesBackToItAndTheNextCloseSignsOff)
{
    std::vector<bool> runs;
    peers.signOff = [&](QWidget*, bool locked) {
        runs.push_back(locked);
        return LogonHooks::kSignOffStay;
    };
    PrepareUser(0, 81, kQuietUser);
    ASSERT_EQ(CompleteLogon(0), 0);
    MarkLoggedOn(0);
    // Back To Logon puts the logon window in front of the running session.
    CAppCommands::OnCommand(CommandId::BackToLogon);
    ASSERT_TRUE(logonFrame->isVisible());
    ASSERT_TRUE(kz::PumpUntil([&] { return frame->ToolBar()->isHidden(); }, 60000));

    QCloseEvent first;
    QCoreApplication::sendEvent(frame.get(), &first);
    EXPECT_FALSE(first.isAccepted());
    EXPECT_TRUE(runs.empty()) << "the first close only goes back to the session";
    EXPECT_FALSE(logonFrame->isVisible());
    EXPECT_EQ(gApp.m_bLogonWaiting, 0);
    EXPECT_EQ(frame->GetAcceleratorTable(), kAccelTableSession);
    EXPECT_EQ(frame->menuWidget(), frame->MainMenuBar());
    EXPECT_TRUE(kz::PumpUntil([&] { return !frame->ToolBar()->isHidden(); }, 60000));
    EXPECT_EQ(db.securityChecks, 0) << "no backup of the common database while a market is logged on";

    // The session is in front now: the sign-off bar decides.
    QCloseEvent second;
    QCoreApplication::sendEvent(frame.get(), &second);
    EXPECT_FALSE(second.isAccepted());
    EXPECT_EQ(runs, std::vector<bool>{false});
    EXPECT_EQ(gApp.m_MarketSession[0].m_bLoggedOn.load(), 1u);
    // Neither close stopped the file service.
    EXPECT_EQ(db.fileServiceStops, 0);
}

TEST_F(FrameLogon, ClosingFromTheLogonWindowBacksUpTheCommonDatabaseAndStopsTheFileService)
{
    // A connection profile of 1 for this test, put back to -1 at the end.
    gApp.m_ConnectionProfile = 1;
    logonFrame->show();

    QCloseEvent close;
    QCoreApplication::sendEvent(frame.get(), &close);

    EXPECT_TRUE(close.isAccepted());
    // The database answers 1, so the backup stops after asking.
    EXPECT_EQ(db.securityChecks, 1) << "the backup looked at the common database";
    EXPECT_EQ(db.fileServiceStops, 1);
    gApp.m_ConnectionProfile = -1;
}

TEST_F(FrameLogon, BroadcastUpPutsTheLogonWindowFirstAndGivesItTheKeyboard)
{
    // The fixture's logon window stands for the one the peers make; the new logon window is
    // coloured from the scheme once, after it was made.
    CMDIChild* index = MakeFrame(WindowType::IndexWindow);
    ASSERT_NE(index, nullptr);
    gApp.AddStandardFrame(index);
    index->setFocus(Qt::OtherFocusReason);
    // With no broadcast circuits counted, this is the first broadcast report.
    gApp.m_nBroadcastCircuits = 0;

    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_BROADCAST_UP, 0, 0), 0);

    // The logon frame is put before the index frame.
    EXPECT_EQ(gApp.StandardFrames(), (QList<QWidget*>{logonFrame, index}));
    EXPECT_EQ(logon->window()->focusWidget(), logon);
    EXPECT_EQ(gApp.m_bLogonWaiting, 1);

    // A later report only sets its market's flag.
    index->setFocus(Qt::OtherFocusReason);
    // Emptied, so that the check below shows a later report adds no frame.
    gApp.ClearStandardFrames();
    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_BROADCAST_UP, 1, 0), 0);
    EXPECT_TRUE(gApp.StandardFrames().isEmpty());
    EXPECT_EQ(gApp.m_bBroadcastUp[1], 1);
    // Over both reports, the logon window is requested once and coloured once.
    EXPECT_EQ(peers.logonWindowRequests, 1);
    EXPECT_EQ(peers.schemeLoads, 1);
}

TEST_F(FrameLogon, ALogonWindowThatCouldNotBeMadeIsNotColoured)
{
    peers.logonWindowMade = false;
    gApp.m_nBroadcastCircuits = 0;
    // -1 when the logon window cannot be made, and no colouring follows.
    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_BROADCAST_UP, 0, 0), -1);
    EXPECT_EQ(peers.logonWindowRequests, 1);
    EXPECT_EQ(peers.schemeLoads, 0);
    // Asked once only, even though it failed.
    EXPECT_EQ(kz::SendMessage(frame->GetSafeHwnd(), WM_BROADCAST_UP, 0, 0), 0);
    EXPECT_EQ(peers.logonWindowRequests, 1);
}

TEST_F(FrameLogon, ReleasingOneOfTwoMarketsKeepsItsOrderCounterAndDropsItsPassword)
{
    // Both markets logged on, with digests 0x11 and 0x12.
    for (int m = 0; m < 2; ++m) {
        gApp.m_MarketSession[m].m_bLoggedOn = 1;
        gApp.m_MarketSession[m].m_lUserId = 60 + m;
        std::memset(gApp.m_MarketSession[m].m_byPwdDigest, 0x11 + m, 16);
    }
    gApp.m_bPwdDigestValid = 1;
    // Releasing market 0 stores 50 as 51.
    gApp.m_lUniqueSeqNoCM = 50;

    ShellUtility().ReleaseMarket(0);

    EXPECT_EQ(db.storedSeq, std::vector<int32_t>{51});
    EXPECT_EQ(gApp.m_lUniqueSeqNoCM, 1) << "the next CM logon reads its own user's counter";
    EXPECT_EQ(gApp.m_MarketSession[0].m_lUserId, 0u);
    EXPECT_EQ(gApp.m_MarketSession[0].m_byPwdDigest[0], 0);
    EXPECT_EQ(gApp.m_MarketSession[1].m_byPwdDigest[0], 0x12) << "the market still logged on keeps its password";
    EXPECT_EQ(gApp.m_bPwdDigestValid.load(), 1);

    // Releasing ZORA leaves no password: the digest no longer counts.
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    ShellUtility().ReleaseMarket(1);
    EXPECT_EQ(gApp.m_bPwdDigestValid.load(), 0);
    EXPECT_EQ(db.storedSeq.size(), 1u) << "nothing more to keep";
}

} // namespace

} // namespace kzt_frame_logon_test
