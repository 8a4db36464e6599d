#pragma once
// The sign-off bar: a borderless strip across the bottom of the main frame that asks how the
// user wants to leave (permanent or temporary sign-off) and serves as the terminal's lock
// screen. The frame runs it modally when the user closes the main window with a market logged
// on, and opened locked when the idle period ran out.
//
// States: choice ("SIGN OFF": Permanent / Temporary / Exit), confirmation ("Are You Sure You
// Want To Sign Off ?": Enter / Exit) and locked ("Enter Your Password or Sign Off": the
// password). A password unlocks when it is the password of a market that is still logged on;
// the third wrong one logs every logged-on market off.
#include "platform/KzTypes.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CSignOff : public QDialog {
public:
    static constexpr int kDialogId = 149;
    static constexpr int kPermanent = 1042;
    static constexpr int kTemporary = 1043;
    static constexpr int kExitChoice = 1044;
    static constexpr int kPrompt = 1046;
    static constexpr int kEnter = 1047;
    static constexpr int kExitConfirm = 1048;
    static constexpr int kPassword = 1049;
    static constexpr int kPasswordLength = 8;
    // The bar's result when a log-off that brought the logon window back ended it.
    static constexpr int kEndedByLogOff = 1;

    explicit CSignOff(QWidget* parent = nullptr);
    ~CSignOff() override;

    // Set before the bar is shown: it then opens locked. Cleared by the initialisation.
    void SetStartLocked(bool locked) { m_bStartLocked = locked ? 1 : 0; }
    bool StartLocked() const { return m_bStartLocked != 0; }

    // Lays the bar out over the frame, shows the choice, or the locked state when asked.
    // Runs each time the bar is shown.
    void OnInitDialog();

    // The buttons and keys.
    void OnPermanent();
    void OnTemporary();
    void OnConfirmSignOff();
    void OnExitConfirm();
    void OnOK();       // Enter in the locked state: the password check
    void OnCancel();   // Esc
    void OnClose();    // the window system's close (Alt+F4)

    enum class Check { Nothing, Failed, Succeeded };
    Check CheckPassword();
    // Whether `typed` is the password of a market that is logged on now.
    static bool PasswordMatches(const QString& typed);
    // Logs off every logged-on market, capital market first, and brings the logon window back.
    static int LogOffAllMarkets();

    // Ends the bar with kEndedByLogOff when it is open.
    void EndWithLogOff();
    // The bar that is open, or null.
    static CSignOff* Current();

    // What the bar shows.
    QWidget* Control(int id) const;
    QString PromptText() const;
    bool ChoiceShown() const { return m_bChoiceShown != 0; }
    bool PasswordShown() const { return m_bPasswordShown != 0; }
    bool ConfirmationShown() const { return m_bConfirmShown != 0; }
    int FailedPasswords() const { return m_nFailed; }
    bool FrameWasIconic() const { return m_bFrameIconic != 0; }
    // Whether the bar keeps the mouse to itself (as far as the platform lets a program place
    // the cursor) and whether it is drawn at all while the log-off dialog is in front.
    bool CursorConfined() const { return m_bCursorConfined; }
    bool BarHidden() const { return m_bBarHidden; }

    // Enter and Esc as a dialog receives them: the password check and OnCancel.
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LayOut();
    void ShowChoice();
    void LeaveChoice();
    void ShowConfirmation();
    void LeaveConfirmation();
    void ShowLocked();
    void LeaveLocked();
    void HideAllControls();
    void SetPrompt(const QString& text);
    void SetLocked(bool locked);
    void EndBar(int result);
    void ConfineCursor();
    void FreeCursor();
    void SetBarHidden(bool hidden);
    int SignOffMarket() const;
    QWidget* Frame() const;

    u32 m_bStartLocked = 0;
    i32 m_nFailed = 0;
    u32 m_bFrameIconic = 0;
    u32 m_bChoiceShown = 0;
    u32 m_bPasswordShown = 0;
    u32 m_bConfirmShown = 0;
    bool m_bCursorConfined = false;
    bool m_bBarHidden = false;

    QPushButton* m_pPermanent = nullptr;
    QPushButton* m_pTemporary = nullptr;
    QPushButton* m_pExitChoice = nullptr;
    QLabel* m_pPrompt = nullptr;
    QPushButton* m_pEnter = nullptr;
    QPushButton* m_pExitConfirm = nullptr;
    QLineEdit* m_pPassword = nullptr;
};
