// The logon window's life, its services, the small helpers of its fields, its view contract
// and its buttons.
#include "logon/CLogon.h"
#include "logon/CLogonShared.h"

#include "controls/CGButton.h"
#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "hostcomm/CNetworkWindow.h"
#include "logon/CUploadUI.h"
#include "logon/LogonConversation.h"
#include "logon/LogonDefaults.h"
#include "logon/MasterFileUpload.h"
#include "platform/KzServices.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "settings/CAppRegistry.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/SessionUi.h"

#include <cstring>

using namespace kz::logonwindow;

namespace {

// Offsets added to the characters of a new password while it waits for its confirmation, so
// that the window never keeps the typed text itself between the two Confirms.
constexpr uint32_t kPwdOffsetTable[8] = {0x3A, 0x11, 0x5C, 0x27, 0x73, 0x08, 0x4E, 0x65};

// Reads at most size bytes, so a field filled to its end without a terminator is cut at its array
// size.
std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The interactive window lives in its worker: the addresses are changed there, never under a
// call the worker may be making.
void ApplyProfileAddresses(int market)
{
    // With no network window for the market there is nothing to tell, and no settings are read.
    const TASK_INFO window = gApp.GetNetworkWindow(market);
    if (!window.hWnd)
        return;
    CAppRegistry registry(gApp);
    QString profile;
    registry.ReadDefaultProfile(profile, static_cast<short>(market));
    if (profile.isEmpty())
        return;
    // The interactive X.25 address and call data have no registry value: they are the session's
    // record's. The values the sheet saved are read over the rest of it.
    CONNECTION_SETTINGS settings = gApp.m_Config[market == 1 ? 1 : 0].m_ConnectionSettings;
    registry.ReadConnectionSettings(settings, profile);
    // The texts are held in local strings because the lambda captures them by reference and hands
    // their pointers to SetAddresses.
    const std::string remote = FieldText(settings.InteractiveX25Address, sizeof settings.InteractiveX25Address);
    const std::string local = FieldText(settings.LocalAddress, sizeof settings.LocalAddress);
    const std::string callData = FieldText(settings.InteractiveX25CallData, sizeof settings.InteractiveX25CallData);
    // A target that is not a CNetworkWindow is left untouched.
    kz::SendCall(window.hWnd, [&](KzWindow& target) {
        if (auto* network = dynamic_cast<CNetworkWindow*>(&target))
            network->SetAddresses(remote.c_str(), local.c_str(), callData.c_str());
    });
}

LogonWindowServices DefaultServices()
{
    LogonWindowServices s;
    // Each default forwards to the application's own routine; SetServices can replace the whole
    // set at once.
    s.runConfiguration = [](QWidget* parent) { return CKOVAPLUSApp::RunConfiguration(parent); };
    s.applyAddresses = ApplyProfileAddresses;
    s.openCommonDB = [](int market) { return gApp.OpenCommonDB(market); };
    s.checkSecurityTable = [] { return sessionui::CheckSecurityTable(); };
    s.refreshSymbolLists = [] { return sessionui::RefreshSymbolLists(); };
    return s;
}

LogonWindowServices& ServicesStore()
{
    // A function-local static that is built from the defaults on first use; SetServices assigns
    // over it, and Services returns it.
    static LogonWindowServices services = DefaultServices();
    return services;
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

void CLogon::UseHelper(int market, std::unique_ptr<CLogonHelper> helper)
{
    // A helper passed for any other market is not stored, and it is destroyed when the parameter
    // goes out of scope.
    if (market == 0 || market == 1)
        m_pHelper[market] = std::move(helper);
}

void CLogon::SetServices(LogonWindowServices services)
{
    ServicesStore() = std::move(services);
}

const LogonWindowServices& CLogon::Services()
{
    return ServicesStore();
}

CLogon::CLogon()
{
    SetWindowType(kWindowType);
    SetSlotCounts(6, 5, kStaticCount);
    // The profile's market becomes both the working market and the form's market.
    m_nMarket = m_nFormMarket = ProfileMarket();
    for (int m = 0; m < 2; ++m)
        m_pHelper[m] = CreateLogonHelper(m);
    m_pUploadDlg = std::make_unique<CUploadUI>();
    // Clearing the sign-on flag lets Confirm, Cancel, Exit, Report and Upload act, because each of
    // them returns early while the flag is set.
    gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 0;
    gApp.m_MarketSession[m_nMarket].m_llHostClockOffset = 0;
    m_crTabText = Qt::white;
    CreateControls();
    m_strDefaultPwd = kz::logon::DefaultInitialPassword(m_nFormMarket);
}

CLogon::~CLogon()
{
    // KillTimer needs a live window handle; without one the timer is not killed here.
    if (m_bTimerRunning && GetSafeHwnd())
        KillTimer(kLogonTimerId);
    // Each queued reply owns the block held in its LPARAM; the block is freed here so that none
    // outlives the window.
    for (const auto& [w, l] : m_PendingReplies)
        if (l)
            CUtilBlocks::FreeBlock(reinterpret_cast<HGLOBAL>(l));
}

void RegisterLogonView()
{
    RegisterViewClass(CLogon::kWindowType, "CLogon", [] { return static_cast<CMDIChildView*>(new CLogon); });
}

// --- Small helpers ------------------------------------------------------------------------------

CGEdit* CLogon::Edit(int slot) const
{
    return qobject_cast<CGEdit*>(GetControl(slot));
}

CGButton* CLogon::Button(int slot) const
{
    return qobject_cast<CGButton*>(GetControl(slot));
}

CLogonHelper* CLogon::GetHelper(int market) const
{
    return HelperOf(market);
}

CLogonHelper* CLogon::HelperOf(int market) const
{
    // Any index other than 0 or 1 gives nullptr, so no caller indexes past m_pHelper.
    return market == 0 || market == 1 ? m_pHelper[market].get() : nullptr;
}

QString CLogon::EditText(int slot) const
{
    CGEdit* e = Edit(slot);
    return e ? e->text() : QString();
}

void CLogon::EmptyEdit(int slot)
{
    if (CGEdit* e = Edit(slot))
        e->clear();
}

void CLogon::FocusControl(int slot)
{
    if (QWidget* w = GetControl(slot))
        w->setFocus(Qt::OtherFocusReason);
}

void CLogon::EnableInputs(bool enable)
{
    // Walks every slot from kUserId to kNewPassword, which relies on those slot numbers being
    // consecutive.
    for (int i = kUserId; i <= kNewPassword; ++i)
        if (QWidget* w = GetControl(i))
            w->setEnabled(enable);
    if (QWidget* dealer = GetControl(kDealerId))
        dealer->setEnabled(enable && !dealer->isHidden());
    // The Market field is filled by the window and never typed into.
    if (QWidget* market = GetControl(kMarket))
        market->setEnabled(false);
}

void CLogon::ShowDealerId(bool show)
{
    if (CGEdit* e = Edit(kDealerId)) {
        // The field is cleared on every show or hide, so no old dealer id survives a switch.
        e->clear();
        e->setVisible(show);
        e->setEnabled(show);
    }
    if (CGStatic* label = GetStatic(kDealerId)) {
        label->setVisible(show);
        label->setEnabled(show);
    }
}

void CLogon::SetStatusText(const QString& text)
{
    if (CGStatic* s = GetStatic(kStatusLine))
        s->setText(text);
}

QString CLogon::GetStatusText() const
{
    CGStatic* s = GetStatic(kStatusLine);
    return s ? s->text() : QString();
}

void CLogon::StopTimer()
{
    // A second stop does nothing, because the flag is already cleared.
    if (!m_bTimerRunning)
        return;
    KillTimer(kLogonTimerId);
    m_bTimerRunning = 0;
}

QString CLogon::TextBeforeDot(int market, const char* text) const
{
    if (!text)
        return QString();
    if (CLogonHelper* helper = HelperOf(market)) {
        std::unique_ptr<char[]> cut = helper->CopyTextBeforeDot(text);
        // A null result from the helper gives an empty string.
        return cut ? QString::fromLatin1(cut.get()) : QString();
    }
    // No conversation for the market: the same rule, the text before the first full stop
    // among the first 78 characters and one blank.
    const std::size_t n = strnlen(text, 78);
    const void* dot = std::memchr(text, '.', n);
    // Text with no full stop in its first 78 characters gives an empty string.
    if (!dot)
        return QString();
    // Keeps the text up to the dot, without the dot, and adds one blank; for example, "Invalid
    // user. Retry" gives "Invalid user ".
    return QString::fromLatin1(text, int(static_cast<const char*>(dot) - text)) + QLatin1Char(' ');
}

void CLogon::OffsetPassword(const char* text, std::array<unsigned char, 8>& out, int& length) const
{
    // Zeroed first, so the positions past the password's length hold 0.
    out.fill(0);
    // Only the first 8 characters count; a longer password is cut, and length reports the cut
    // length.
    length = int(strnlen(text, 8));
    // Each byte is the character plus the low byte of the table entry at the same position,
    // wrapping modulo 256 as an unsigned char.
    for (int i = 0; i < length; ++i)
        out[std::size_t(i)] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) + (kPwdOffsetTable[i] & 0xFF));
}

bool CLogon::ConfigurationPresent(int market) const
{
    CAppRegistry registry(gApp);
    QString profile;
    registry.ReadDefaultProfile(profile, static_cast<short>(market));
    // A market counts as configured when it has a default profile name.
    return !profile.isEmpty();
}

// --- View contract ------------------------------------------------------------------------------

void CLogon::GetDefaultPlacement()
{
    CMDIChildView::GetDefaultPlacement();
    if (m_pFrame)
        m_pFrame->Placement().byCaptionState = kStateOffLocked;
}

int CLogon::GetWindowId()
{
    // Ids start at 1000 and grow with the number of open logon tasks.
    return 1000 + gApp.GetTaskCount(kWindowType);
}

void CLogon::OnEnterKey(UINT controlId, int value)
{
    switch (int(controlId)) {
    case kConfirm: OnConfirm(); break;
    case kCancel: OnCancel(); break;
    case kExit: OnExit(); break;
    case kReport: OnReport(); break;
    case kUpload: OnUpload(); break;
    default: CMDIChildView::OnEnterKey(controlId, value); break;
    }
}

void CLogon::OnControlKey(UINT, UINT code, int)
{
    // Any key other than Enter clears the status line, so an old message goes away once the user
    // types.
    if (code != UINT(VK_RETURN))
        SetStatusText(QString());
}

void CLogon::Validate(UINT controlId)
{
    // Only control id 0 limits the User Id field to 5 characters.
    if (controlId == 0)
        if (CGEdit* e = Edit(kUserId))
            e->setMaxLength(5);
}

LRESULT CLogon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APPLY_COLOURS:
        ApplyColours();
        return 0;
    case WM_TIMER:
        // A tick that was already queued when the timer was stopped belongs to a wait that
        // has ended.
        if (wParam == kLogonTimerId && m_bTimerRunning)
            OnLogonTimer();
        return 0;
    case WM_DATA_BLOCK:
        return OnHostReply(wParam, lParam);
    case WM_LOGON_COMPLETE:
        return OnLogonComplete(wParam, lParam);
    case WM_INTERACTIVE_CLOSED:
        return OnInteractiveClosed();
    case WM_REPORT_REPLY:
        return OnReportReply(wParam, lParam);
    case WM_REPORT_STORED:
        return OnReportStored(wParam, lParam);
    case WM_CLOSE:
        // Closing goes through OnExit, and the message is not passed to the base, so the view is
        // not destroyed here.
        ResetForm();
        SetStatusText(QString());
        OnExit();
        return 0;
    default:
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
}

// --- Buttons ------------------------------------------------------------------------------------

void CLogon::OnConfirm()
{
    // While a sign-on waits for the host, Confirm does nothing, so a second Submit cannot start.
    if (!gApp.m_MarketSession[m_nMarket].m_bSignOnSent)
        Submit();
}

void CLogon::OnCancel()
{
    if (gApp.m_MarketSession[m_nMarket].m_bSignOnSent)
        return;
    ResetForm();
    SetStatusText(QString());
}

void CLogon::OnExit()
{
    // Exit is ignored while the window is hidden or a sign-on is pending.
    if (!isVisible() || gApp.m_MarketSession[m_nMarket].m_bSignOnSent)
        return;
    if (gApp.m_pMainFrame && gApp.m_pMainFrame->GetSafeHwnd())
        gApp.m_pMainFrame->PostMessage(WM_CLOSE, 0, 0);
    ResetForm();
    SetStatusText(QString());
}

void CLogon::OnUpload()
{
    // The master-file upload runs only when no market is logged on and no sign-on is waiting.
    if (LoggedOnMarketCount() == 0 && !gApp.m_MarketSession[m_nMarket].m_bSignOnSent)
        RunMasterFileUpload();
}

BOOL CLogon::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The logon keys' "&Report" command (Alt+R) reaches the window as its button's command.
    if (HIWORD(wParam) == 0 && LOWORD(wParam) == UINT(32767 + kReport)) {
        OnReport();
        return TRUE;
    }
    return CMDIChildView::OnCommand(wParam, lParam);
}

void CLogon::OnReport()
{
    if (gApp.m_MarketSession[m_nMarket].m_bSignOnSent)
        return;
    const QString user = EditText(kUserId).trimmed();
    const QString member = EditText(kMemberId).trimmed();
    if (user.isEmpty() || member.isEmpty()) {
        // When both fields are empty, the status line names the missing User Id.
        SetStatusText(QString::fromLatin1(user.isEmpty() ? kTextNoUserId : kTextNoMember));
        return;
    }
    const int market = ValidMarket(CAppRegistry::MarketIndex(EditText(kMarket)), m_nMarket);
    kz::ReportRequests* reports = kz::Service<kz::ReportRequests>();
    QString password = EditText(kPassword);
    // Without a ReportRequests service the request counts as refused.
    const bool sent = reports && reports->RequestReports(market, user, member, password);
    // The password copy is overwritten with zeros and the field is emptied, whether or not the
    // request went out.
    password.fill(QChar(0));
    if (CGEdit* e = Edit(kPassword))
        e->clear();
    SetStatusText(QString::fromLatin1(sent ? kTextReportRequest : kTextReportRefused));
}

void CLogon::RunMasterFileUpload()
{
    if (!m_pUploadDlg)
        return;
    const QString text = MasterFileUpload::Run(*m_pUploadDlg, m_dwFileFound);
    // An empty result text leaves the status line as it was.
    if (!text.isEmpty())
        SetStatusText(text);
}
