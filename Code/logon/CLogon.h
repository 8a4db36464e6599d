#pragma once
// CLogon: the logon window (window type 1). The user picks nothing but types a user id, a
// member id and a password (and a new password when the host demands one); the window checks
// the form, applies the password policy, starts the conversation of the form's market through
// that market's CLogonHelper, guards the wait for the host's first answer with a 30-second
// timer and turns every outcome of the conversation into its status line. When the main frame
// reports the logon complete it stores the password digest and marks the market logged on.
#include "logon/CLogonHelper.h"
#include "shell/CMDIChildView.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"

#include <QString>
#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>

class CUploadUI;
class CGButton;
class CGEdit;

// What the logon window needs of the services around it. Each entry has a default that reaches
// the real service; tests replace single entries.
namespace kz {
// The day's reports of a user asked for from the logon window ("&Report", Alt+R): the report
// window sends the request on the market's report channel and receives the reports.
class ReportRequests {
public:
    virtual ~ReportRequests() = default;
    // False when the request could not be handed to the report window.
    virtual bool RequestReports(int market, const QString& userId, const QString& memberId, const QString& password) = 0;
};
} // namespace kz

struct LogonWindowServices {
    // Runs the "System Configuration" sheet modally; IDOK when a configuration was saved.
    std::function<int(QWidget* parent)> runConfiguration;
    // After the sheet's OK: hands the market's interactive window the remote address, local
    // address and call data of the market's profile as just saved, so that a changed profile
    // applies to the next call without a restart.
    std::function<void(int market)> applyAddresses;
    // Opens the common database in the calling thread for `market`; non-zero on success.
    std::function<int(int market)> openCommonDB;
    // Rebuilds the symbol lists; 0 when the local database holds no security (the user has
    // then been told "No Security in LDB. Please Upload").
    std::function<int()> checkSecurityTable;
    // Refills the symbol lists from the security table without a word to the user; at the end of
    // a logon, whose update may have brought securities the check did not see.
    std::function<int()> refreshSymbolLists;
    // Refills the short-description list from the markets logged on.
    std::function<void()> loadShortDescCombo;
    // Redraws the full message window from its stored lines.
    std::function<void()> refreshFullMessageWindow;
};

class CLogon : public CMDIChildView, public IColourWindow {
public:
    static constexpr int kWindowType = WindowType::Logon;
    static constexpr UINT_PTR kLogonTimerId = 100;
    static constexpr UINT kLogonTimeoutMs = 30000;
    static constexpr i16 kHostErrorChangePassword = 16053;

    // Control slots: six input fields, then five buttons.
    enum Slot : int {
        kMarket = 0,
        kUserId = 1,
        kMemberId = 2,
        kPassword = 3,
        kNewPassword = 4,
        kDealerId = 5,
        kConfirm = 6,
        kCancel = 7,
        kExit = 8,
        kReport = 9,
        kUpload = 10,
    };
    // Static slots: the six labels of the input fields share their numbers.
    enum StaticSlot : int {
        kGreeting = 6,
        kBannerKova = 7,
        kBannerZora = 8,
        kBannerEmpty = 9,
        kStatusLine = 10,
        kVersionLine = 11,
        kStaticCount = 13,
    };

    // Texts of the status line.
    static constexpr const char* kTextSending = "Sending Logon message to Host - Please wait";
    static constexpr const char* kTextFatal = "Fatal error";
    static constexpr const char* kTextNoUserId = "The User Id must be entered";
    static constexpr const char* kTextNoMember = "Trading Member must be entered";
    static constexpr const char* kTextNoPassword = "The Password must be entered";
    static constexpr const char* kTextMustChange = "Password must be changed";
    static constexpr const char* kTextPolicy = "Password set is not in lines of the password policy";
    static constexpr const char* kTextSameAsCurrent =
        "New Password entered is the same as the current one -please enter another.";
    static constexpr const char* kTextNewNotValid = "New Password entered not valid";
    static constexpr const char* kTextRetype = "Retype New Password to confirm";
    static constexpr const char* kTextBadConfirm = "Invalid Password confirmation - Please confirm";
    static constexpr const char* kTextTwiceWrong = "New Password incorrectly typed twice - Please re-enter all fields";
    static constexpr const char* kTextTimeout =
        "Connection to the System cannot be established - please try again. If the problem continues, please call support.";
    static constexpr const char* kTextInteractiveClosed = "Interactive connection is not available";
    static constexpr const char* kTextDealerId = "Please enter the Dealer Id";
    static constexpr const char* kTextAdminRefused = "Admin user not supported.";
    static constexpr const char* kTextReportRequest = "Requesting the reports from Host - Please wait";
    static constexpr const char* kTextReportRefused = "Reports cannot be requested now";
    // Message boxes.
    static constexpr const char* kBoxNoConfiguration =
        "No Configuration Available for this Market. Please Enter Configuration Details ";
    static constexpr const char* kBoxCommonDB = "Error while opening  common database";
    static constexpr const char* kBoxMemberMismatch =
        "Logging into multiple markets from different member id is not allowed";
    static constexpr const char* kBoxBroadcast = "Unable to connect to Broadcast Circuit";

    CLogon();
    ~CLogon() override;

    // Puts another conversation in place of the market's own (tests); null leaves the window
    // unable to sign on in that market ("Fatal error").
    void UseHelper(int market, std::unique_ptr<CLogonHelper> helper);
    static void SetServices(LogonWindowServices services);
    static const LogonWindowServices& Services();

    // --- Overrides of the view contract ---------------------------------------------------------
    void GetDefaultPlacement() override;
    int GetWindowId() override;
    void OnEnterKey(UINT controlId, int value) override;
    void OnControlKey(UINT controlId, UINT code, int value) override;
    void Submit() override;
    void CloseTask() override;
    void Validate(UINT controlId) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void* ColourBlock() override { return &m_Colours; }
    const COLOR_LOGON& Colours() const { return m_Colours; }

    // --- Buttons ---------------------------------------------------------------------------------
    void OnConfirm();
    void OnCancel();
    void OnExit();
    void OnUpload();
    void RunMasterFileUpload();
    // "&Report" (Alt+R): the day's reports of the user the form names.
    void OnReport();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // --- Notices -----------------------------------------------------------------------------
    virtual void OnLogonTimer();
    virtual LRESULT OnHostReply(WPARAM wParam, LPARAM lParam);
    // Replies held while a box raised by an earlier reply is open.
    std::size_t PendingReplyCount() const { return m_PendingReplies.size(); }
    virtual LRESULT OnLogonComplete(WPARAM wParam, LPARAM lParam);
    LRESULT OnInteractiveClosed();
    LRESULT OnReportReply(WPARAM wParam, LPARAM lParam);
    LRESULT OnReportStored(WPARAM wParam, LPARAM lParam);

    // --- Form ----------------------------------------------------------------------------------
    void SetStatusText(const QString& text);
    QString GetStatusText() const;
    void ResetForm();
    // Empties the Market field's list (a market has logged off; the next refresh fills it again).
    void ClearFirstField();
    // What the window's paint does to the form: the Market field, Upload, the form's market.
    void RefreshForm(bool moveFocus);

    // State, for the frame and the tests.
    int GetMarket() const { return m_nMarket; }
    int GetFormMarket() const { return m_nFormMarket; }
    bool IsTimerRunning() const { return m_bTimerRunning != 0; }
    bool IsFormLocked() const { return m_bFormLocked != 0; }
    // Whether this logon's check of the security table has found securities (it is then not run
    // again until the next logon).
    bool SecurityTableChecked() const { return m_bSecurityChecked != 0; }
    int GetNewPasswordStage() const { return int(m_nNewPwdStage); }
    bool MustChangePassword() const { return m_bMustChangePwd != 0; }
    CLogonHelper* GetHelper(int market) const;
    CGEdit* Edit(int slot) const;
    CGButton* Button(int slot) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void CreateControls();
    // The form's background and the text of its labels, greeting, banners and version line (the
    // status line keeps its green).
    void ApplyColours();
    void LayoutForm(int width);
    bool CheckUserId();
    bool CheckMemberId();
    bool CheckPassword(const char* password, const char* newPassword);
    bool CheckNewPassword(const char* password, const char* newPassword);
    void ProcessHostReply(WPARAM wParam, LPARAM lParam);
    void ShowLogonError(const char* text, i16 code);
    void PromptDealerId();
    void StopTimer();
    void EnableInputs(bool enable);
    void FocusControl(int slot);
    void EmptyEdit(int slot);
    QString EditText(int slot) const;
    void ShowDealerId(bool show);
    CLogonHelper* HelperOf(int market) const;
    // The market's conversation, whose market becomes the form's; null: none (the form stays).
    CLogonHelper* FormHelper(int market);
    // A sign-on the host did not complete: a dealer's user (types 1 and 2) is asked for the
    // dealer id (true), any other is shown the conversation's error.
    bool AskDealerOrShowError(CLogonHelper& helper, int market);
    // Tells the conversations that no further reply waits.
    void EndOfDelivery();
    QString TextBeforeDot(int market, const char* text) const;
    void OffsetPassword(const char* text, std::array<unsigned char, 8>& out, int& length) const;
    bool ConfigurationPresent(int market) const;

    COLOR_LOGON m_Colours{KzRgb(165, 164, 143), KzRgb(255, 255, 255)};
    QString m_strUserId;
    QString m_strMemberId;
    std::array<unsigned char, 8> m_NewPwdKept{};
    int m_nNewPwdKeptLength = 0;
    u32 m_bMustChangePwd = 0;
    u32 m_nNewPwdStage = 1;
    u32 m_nConfirmAttempt = 1;
    u32 m_bTimerRunning = 0;
    u32 m_bFormLocked = 0;
    u32 m_bSecurityChecked = 0;
    int m_nMarket = 0;
    u32 m_bVariantSignOn = 0;
    QString m_strDealerId;
    u32 m_bKeepForNewPwd = 0;
    std::unique_ptr<CLogonHelper> m_pHelper[2];
    int m_nFormMarket = 0;
    std::unique_ptr<CUploadUI> m_pUploadDlg;
    QString m_strDefaultPwd;
    uint32_t m_dwFileFound[4] = {};
    bool m_bRefreshing = false;
    bool m_bInReplyBox = false;
    std::deque<std::pair<WPARAM, LPARAM>> m_PendingReplies;
};

// Registers the logon window for window type 1 with the window factory and connects the
// frame's "clear the logon form's first field" slot to it. Called once at start-up.
void RegisterLogonView();
