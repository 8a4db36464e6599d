#pragma once
// The log-off dialog: with more than one market logged on, the user picks the markets to leave.
// The sign-off bar runs it modally for a permanent sign-off. The steps that take one market
// off, and the ones that bring the logon window back once no market is left, live here too:
// the sign-off bar takes markets off the same way.
#include "platform/KzTypes.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

class CLogOffDlg : public QDialog {
public:
    static constexpr int kDialogId = 134;
    static constexpr int kListId = 1026;
    // The key table of the logged-off state.
    static constexpr int kLoggedOffAccelerators = 143;

    explicit CLogOffDlg(QWidget* parent = nullptr);
    ~CLogOffDlg() override;

    // Lists the logged-on markets ("CM - <trader>-<user id>") and selects the first.
    void OnInitDialog();
    // Logs off the selected markets in list order. Ends the dialog with IDOK after the pass;
    // a market that may not or could not be logged off stops the pass and the dialog stays.
    void OnOK();
    // Asks about the settings, refuses while off-line order entry runs, saves the settings as
    // answered. False when the market must stay logged on.
    static bool CheckLogOff(int market);

    QListWidget* List() const { return m_pList; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

    // ---- The steps of a market's log-off, shared with the sign-off bar ----------------------
    // "CM Market Logged OFF " / "F&O Market Logged OFF " (the text lives for the whole run).
    static const char* LoggedOffText(int market);
    // Hands the market's logged-off text to the first message window.
    static void PostLoggedOffText(int market);
    // Takes a market whose settings step is done off: the window order is cleared when it is
    // the only market, its session is released (current market, databases, download, session
    // record; the last market too), its password digest is forgotten, it is marked logged off
    // and its interactive window is told.
    static void TakeMarketOff(int market);
    // After the last market: the frame is told, the logon window comes back enabled and in
    // front, and the frame takes the logged-off key table.
    static void BringBackLogonWindow();
    static int LoggedOnCount();
    static bool IsOfflineEntryActive();
    // The market name's index ("CM" 0, "ZORA" 1), -1 for anything else.
    static int MarketIndex(const QString& name);

    // Through the LogOffPeers service; without one nothing reloads.
    static void ReloadShortDescriptions();

    // Cancel and Esc: IDCANCEL.
    void reject() override;

private:
    QListWidget* m_pList = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

namespace kz {

// What the log-off asks of the subsystems beside and above the logon subsystem
// (kz::Service<kz::LogOffPeers>()): whether order processing's off-line entry (or the off-line
// order sheet's sending) runs, and the reload of the short descriptions after a log-off.
class LogOffPeers {
public:
    virtual ~LogOffPeers() = default;
    virtual bool OfflineEntryActive() = 0;
    virtual void ReloadShortDescriptions() = 0;
};

} // namespace kz
