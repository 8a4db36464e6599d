#pragma once
// One run of the real terminal against the demo exchange, in this process: a folder of its
// own for settings, databases and logs, connection profiles per market pointing at the demo
// exchange on 127.0.0.1, the demo's databases laid out on its drive as scripts/run.sh lays them
// out, the terminal started as its entry point starts it, and a scripted user at the keyboard.
// Nothing is written into the program's databases by the story: what they hold comes from the
// layout and from the exchange.
//
// The set-up every story repeats lives here and in the *Steps.h headers beside it, and nowhere
// else, so that a story file reads as its story:
//   StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
//   ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer, {answer::kNotInClientMasterNo}), "");
//   auto* orders = world.OpenByKey<COSOrdersWindow>(WindowType::OutstandingOrdersInq, Qt::Key_F3);
//   ASSERT_NE(orders, nullptr) << world.Screen();
// - the world: StoryWorld(exchange options, first market), then Start(), or StartAnswering:
//   Start() with the boxes a newcomer meets answered (the upload box always; `answer::` names
//   the others);
// - the logon: the demo's users (kCMDealer, kLendingDealer, kLendingManager); LogOnToDesk for one
//   market, LogOnToBothDesks for the README's two; StartAtDesk and StartAtBothDesks do the world,
//   its boxes and the logon in one step. Each step returns what failed, empty when done;
// - windows: TaskWindow<T> finds the window of a type (ShownWindow<T> while it is on view),
//   PressOnTheWatch presses a key on the first market watch as a person does, OpenByKey presses
//   it and waits for the window; Screen() is the screen and the boxes met, for failure messages.
// MarketWatchSteps.h types rows and moves the cursor (EnterLendingRow, ArrowTo, RowOf);
// LendingOrderSteps.h enters orders (StartAtTheLendingOrderDesk, EnterTheFirstTrade) and looks
// them up; OutstandingOrdersSteps.h and OrderWindowSteps.h work those windows.
#include "DemoExchange.h"
#include "ScriptedUser.h"
#include "app/Terminal.h"
#include "core/WindowTypes.h"
#include "session/CAppSession.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLogon;
class CMarketWatch;
struct ldb_security_info;

namespace story {

// How long a story waits for one step a person waits for: a logon, a window, an exchange's reply.
inline constexpr int kStepMs = 120000;

// A user of the demo exchange, as README's walk-through names them.
struct DemoUser {
    const char* id;
    const char* member;
    const char* password;
    int market;
};
inline constexpr DemoUser kCMDealer{"1001", "DEMO1", "Demo@123", 0};
inline constexpr DemoUser kLendingDealer{"2001", "DEMO1", "Demo@123", 1};
// The corporate manager of the lending market.
inline constexpr DemoUser kLendingManager{"2005", "DEMO1", "Corp@123", 1};

// The answers a person gives to the boxes of a first logon and of the first orders.
namespace answer {
// The first logon finds no securities in the local database: OK, the logon brings them.
inline const ScriptedUser::Rule kUploadOk{QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("OK")};
// An order's client is not in the client master: go on without adding it.
inline const ScriptedUser::Rule kNotInClientMasterNo{QStringLiteral("Account Number not present in the Client Master"),
                                                     QStringLiteral("No")};
// The demo securities give no alert lines, so every order is above them: the capital is there.
inline const ScriptedUser::Rule kAlertQuantityYes{QStringLiteral("Order entered exceeds alert quantity limit"),
                                                  QStringLiteral("Yes")};
} // namespace answer

class StoryWorld {
public:
    // `firstMarket`: the market the installation's settings name as the default, the one the
    // logon window offers first.
    StoryWorld(const testhost::DemoExchange::Options& options, int firstMarket);
    ~StoryWorld();

    // Starts the exchange and the terminal; false (with the reason in Error()) when either fails.
    bool Start();
    // A first start: no settings are written before the terminal starts (before Start).
    void StartWithoutSettings() { m_bSeedSettings = false; }
    // The terminal's start on its own again, as the person restarts it; false when it ended.
    bool Restart();
    const QString& Error() const { return m_strError; }
    // Start(), with the upload box of the first logon and `answers` answered as a person answers
    // them; empty when started, otherwise why not.
    std::string StartAnswering(const std::vector<ScriptedUser::Rule>& answers = {});
    // StartAnswering, then LogOnToDesk: the world, its boxes and the desk of `who` in one step.
    std::string StartAtDesk(const DemoUser& who, const std::vector<ScriptedUser::Rule>& answers = {});
    // StartAnswering, then LogOnToBothDesks.
    std::string StartAtBothDesks(const DemoUser& first, const DemoUser& second,
                                 const std::vector<ScriptedUser::Rule>& answers = {});

    ScriptedUser& User() { return *m_pUser; }
    testhost::DemoExchange& Exchange() { return *m_pExchange; }
    QString Folder() const { return m_Dir.path(); }

    // What the screen shows.
    static CLogon* LogonWindow();
    static bool LogonWindowReady();
    static bool LoggedOn(int market);
    static bool DownloadDone(int market);
    // The rows of the message window, top first.
    static QStringList MessageRows();
    static bool BannerShown(int market);
    // The text the frame's status bar shows.
    static QString FrameStatusText();
    // The logon window, the focus and the modal window, for failure messages.
    static QString DescribeScreen();

    // A person logs on: waits for the logon window with the cursor in User ID, types the three
    // fields and presses Enter. False when the window never became ready.
    bool TypeLogon(const QString& user, const QString& member, const QString& password, int timeoutMs);
    bool TypeLogon(const DemoUser& who, int timeoutMs = kStepMs);
    // The first market watch of the frame, null before it has one.
    static CMarketWatch* FirstMarketWatch();
    // Logged on to `market` with its download done, the routing released and the watch's rows
    // loaded: the desk as a trader starts the day at it.
    static bool DeskReady(int market);
    // TypeLogon, then waits for DeskReady of the user's market; empty on success, otherwise what
    // the screen and the user's transcript showed.
    std::string LogOnToDesk(const DemoUser& who, int timeoutMs = kStepMs);
    // The README's two logons: LogOnToDesk for the first user, Shift+L, the second user, and both
    // desks ready; empty on success, otherwise the step that failed and what the screen showed.
    // `atSecondLogon` is called once the logon window is back and ready, before the second user
    // types (a look at it).
    std::string LogOnToBothDesks(const DemoUser& first, const DemoUser& second, int timeoutMs = kStepMs,
                                 const std::function<void()>& atSecondLogon = {});
    // What the screen shows and the boxes the user met, for failure messages.
    std::string Screen() const;

    // The `index`th window of `type` the session lists, null when there is none (or another kind).
    template <class T>
    static T* TaskWindow(int type, int index = 0)
    {
        return dynamic_cast<T*>(gApp.GetTaskInfo(type, index).pWnd);
    }
    // The same, while it is on view; null otherwise.
    template <class T>
    static T* ShownWindow(int type, int index = 0)
    {
        T* w = TaskWindow<T>(type, index);
        return w && w->isVisible() ? w : nullptr;
    }
    // A key on the first market watch, as a person presses it there: the watch takes the keyboard
    // first.
    void PressOnTheWatch(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // PressOnTheWatch, then waits until the first window of `type` shows; null when none did.
    template <class T>
    T* OpenByKey(int type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int timeoutMs = kStepMs)
    {
        PressOnTheWatch(key, modifiers);
        ScriptedUser::WaitUntil([type] { return ShownWindow<T>(type) != nullptr; }, timeoutMs);
        return ShownWindow<T>(type);
    }
    // The security of `token` as the program's common database holds it (read, never written);
    // false when it is not there.
    static bool StoredSecurity(int32_t token, ldb_security_info* out);

    // Shift+L, as a person presses it on the frame: once no box is open, no message download
    // runs and the frame is the active window (waited for, as a person waits for them).
    void BackToLogon();
    // The frame would take Shift+L now: shown, no box, menu or message download in the way.
    static bool FrameTakesKeys();
    // BackToLogon until the logon window is back, then waits for it to be ready; empty when it
    // is, otherwise what the screen showed.
    std::string ReturnToTheLogonWindow(int timeoutMs = kStepMs);
    // The logon window is on view (ready or not).
    static bool LogonWindowShown();
    // Empty when the screen is `size`; otherwise why a story written for that screen does not
    // run here (it is started on its own for it: ctest, or --gtest_filter naming it, or
    // KZ_STORY_SCREEN).
    static std::string OtherScreen(const QSize& size);
    // The application log written so far.
    QString AppLog() const;

private:
    QTemporaryDir m_Dir;
    testhost::DemoExchange::Options m_Options;
    int m_nFirstMarket = 0;
    bool m_bSeedSettings = true;
    std::unique_ptr<testhost::DemoExchange> m_pExchange;
    std::unique_ptr<kz::app::Terminal> m_pTerminal;
    std::unique_ptr<ScriptedUser> m_pUser;
    QString m_strError;
};

} // namespace story
