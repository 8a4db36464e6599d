#pragma once
// One run of the real terminal against the demo exchange, in this process: a folder of its
// own for settings, databases and logs, connection profiles per market pointing at the demo
// exchange on 127.0.0.1, the demo's databases laid out on its drive as scripts/run.sh lays them
// out, the terminal started as its entry point starts it, and a scripted user at the keyboard.
// Nothing is written into the program's databases by the story: what they hold comes from the
// layout and from the exchange.
#include "DemoExchange.h"
#include "ScriptedUser.h"
#include "app/Terminal.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CLogon;
class CMarketWatch;
struct ldb_security_info;

namespace story {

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
    // The first market watch of the frame, null before it has one.
    static CMarketWatch* FirstMarketWatch();
    // Logged on to `market` with its download done, the routing released and the watch's rows
    // loaded: the desk as a trader starts the day at it.
    static bool DeskReady(int market);
    // TypeLogon, then waits for DeskReady of the first market; empty on success, otherwise what
    // the screen and the user's transcript showed.
    QString LogOnToDesk(const QString& user, const QString& member, const QString& password, int timeoutMs);
    // The README's two logons: LogOnToDesk for the first market, Shift+L, the second user, and both
    // desks ready; empty on success, otherwise the step that failed and what the screen showed.
    QString LogOnToBothDesks(const QString& firstUser, const QString& secondUser, const QString& member,
                             const QString& password, int timeoutMs);
    // The security of `token` as the program's common database holds it (read, never written);
    // false when it is not there.
    static bool StoredSecurity(int32_t token, ldb_security_info* out);

    // Shift+L, as a person presses it on the frame.
    void BackToLogon();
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
