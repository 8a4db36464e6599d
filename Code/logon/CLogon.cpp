#include "shell/SessionUi.h"
#include "logon/CLogon.h"

#include "hostcomm/BroadcastSettings.h"
#include "platform/KzServices.h"
#include "shell/CKOVAPLUSApp.h"

#include "shell/CAppFactory.h"
#include "session/CAppSession.h"
#include "config/colours/CColorScheme.h"
#include "controls/CGButton.h"
#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "shell/CKOVAMain.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbStoreFaults.h"
#include "shell/CMDIChild.h"
#include "logon/CUploadUI.h"
#include "logon/LogonConversation.h"
#include "session/CUtilBlocks.h"
#include "shell/KeyDescription.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzWindowMessages.h"
#include "logon/LogonDefaults.h"
#include "logon/MasterFileUpload.h"
#include "shell/MdiHost.h"
#include "core/WindowTypes.h"
#include "settings/CAppRegistry.h"
#include "hostcomm/CNetworkWindow.h"
#include "platform/KzWindow.h"

#include <QDialog>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The frame's colours of the form.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kLabelDisabled = 0xC0C0C0;
constexpr COLORREF kStatusGreen = 0x00FF00;
constexpr COLORREF kButtonDisabled = 0x7F7F7F;

// Offsets added to the characters of a new password while it waits for its confirmation, so
// that the window never keeps the typed text itself between the two Confirms.
constexpr uint32_t kPwdOffsetTable[8] = {0x3A, 0x11, 0x5C, 0x27, 0x73, 0x08, 0x4E, 0x65};

const char* const kLabels[6] = {"Market ID", "User ID", "Member ID", "Password", "New Password", "Dealer ID"};
const char* const kButtonCaptions[5] = {"C&onfirm", "Ca&ncel", "E&xit", "&Report", "&Upload"};
constexpr const char* kGreetingText = "Welcome to the KOVAZORA trading terminal";
constexpr const char* kVersionText = "Licensed for use by trading members only - Version 1. 3. 3";

std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The interactive window lives in its worker: the addresses are changed there, never under a
// call the worker may be making.
void ApplyProfileAddresses(int market)
{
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
    const std::string remote = FieldText(settings.InteractiveX25Address, sizeof settings.InteractiveX25Address);
    const std::string local = FieldText(settings.LocalAddress, sizeof settings.LocalAddress);
    const std::string callData = FieldText(settings.InteractiveX25CallData, sizeof settings.InteractiveX25CallData);
    kz::SendCall(window.hWnd, [&](KzWindow& target) {
        if (auto* network = dynamic_cast<CNetworkWindow*>(&target))
            network->SetAddresses(remote.c_str(), local.c_str(), callData.c_str());
    });
}

LogonWindowServices DefaultServices()
{
    LogonWindowServices s;
    s.runConfiguration = [](QWidget* parent) { return CKOVAPLUSApp::RunConfiguration(parent); };
    s.applyAddresses = ApplyProfileAddresses;
    s.openCommonDB = [](int market) { return gApp.OpenCommonDB(market); };
    s.checkSecurityTable = [] { return sessionui::CheckSecurityTable(); };
    s.refreshSymbolLists = [] { return sessionui::RefreshSymbolLists(); };
    return s;
}

LogonWindowServices& ServicesStore()
{
    static LogonWindowServices services = DefaultServices();
    return services;
}

int LoggedOnMarketCount()
{
    int n = 0;
    for (const CMarketSession& s : gApp.m_MarketSession)
        n += s.m_bLoggedOn ? 1 : 0;
    return n;
}

int ValidMarket(int market, int fallback)
{
    return market == 0 || market == 1 ? market : fallback;
}

int ProfileMarket()
{
    return gApp.m_ConnectionProfile == 1 ? 1 : 0;
}

void SendToMainFrame(UINT message, WPARAM wParam)
{
    if (gApp.m_pMainFrame && gApp.m_pMainFrame->GetSafeHwnd())
        kz::SendMessage(gApp.m_pMainFrame->GetSafeHwnd(), message, wParam, 0);
}

// A password as the sign-on takes it: at most eight characters, zero-terminated, wiped when
// the Confirm ends whichever way it ends.
struct PasswordBuffer {
    char text[9] = {};
    void Set(const QString& typed)
    {
        Wipe();
        QByteArray bytes = typed.left(8).toLatin1();
        std::memcpy(text, bytes.constData(), std::size_t(std::min<qsizetype>(bytes.size(), 8)));
        bytes.fill('\0');
    }
    void Wipe()
    {
        volatile char* p = text;
        for (std::size_t i = 0; i < sizeof text; ++i)
            p[i] = 0;
    }
    bool Empty() const { return text[0] == 0; }
    ~PasswordBuffer() { Wipe(); }
};

// The statics of the form: labels drawn by the window's own rules, the status line, the
// version line and the banners, all on the view's background.
class LogonStatic : public CGStatic {
public:
    enum Role { Label, Status, Centred };
    LogonStatic(Role role, const QString& text, const QString& drawn, QWidget* parent, int fontIndex, UINT id,
                 bool visible)
        : CGStatic(role == Label ? QString() : text, visible ? WS_VISIBLE : 0, QRect(), parent,
                   nullptr, kWhite, 0, id)
        , m_Role(role)
        , m_strDrawn(drawn)
    {
        (void)fontIndex;
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
    const QString& Drawn() const { return m_strDrawn; }
    Role GetRole() const { return m_Role; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        switch (m_Role) {
        case Label:
            p.setPen(kz::controls::ToQColor(isEnabled() ? GetTextColor() : kLabelDisabled));
            p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_strDrawn);
            break;
        case Status:
            p.setPen(kz::controls::ToQColor(kStatusGreen));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
            break;
        case Centred:
            p.setPen(kz::controls::ToQColor(GetTextColor()));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
            break;
        }
    }

private:
    Role m_Role;
    QString m_strDrawn;
};

// The form's buttons: a rounded white face (grey when disabled) with its caption centred.
class LogonButton : public CGButton {
public:
    LogonButton(const QString& caption, UINT style, QWidget* parent, UINT id)
        : CGButton(caption, style, QRect(), parent, id)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(kz::controls::ToQColor(0xC0C0C0));
        p.setBrush(on ? QColor(Qt::white) : kz::controls::ToQColor(kButtonDisabled));
        p.drawRoundedRect(outer, 9.5, 9.5);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 8.5, 8.5);
        // A disabled button keeps a readable caption: light grey, as a disabled label is drawn,
        // on its darker grey face.
        p.setPen(on ? QColor(Qt::black) : kz::controls::ToQColor(kLabelDisabled));
        QString caption = text();
        caption.remove(QLatin1Char('&'));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
};

} // namespace

// --- Construction ------------------------------------------------------------------------------

void CLogon::UseHelper(int market, std::unique_ptr<CLogonHelper> helper)
{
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
    m_nMarket = m_nFormMarket = ProfileMarket();
    for (int m = 0; m < 2; ++m)
        m_pHelper[m] = CreateLogonHelper(m);
    m_pUploadDlg = std::make_unique<CUploadUI>();
    gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 0;
    gApp.m_MarketSession[m_nMarket].m_llHostClockOffset = 0;
    m_crTabText = Qt::white;
    CreateControls();
    m_strDefaultPwd = kz::logon::DefaultInitialPassword(m_nFormMarket);
}

CLogon::~CLogon()
{
    if (m_bTimerRunning && GetSafeHwnd())
        KillTimer(kLogonTimerId);
    for (const auto& [w, l] : m_PendingReplies)
        if (l)
            CUtilBlocks::FreeBlock(reinterpret_cast<HGLOBAL>(l));
}

void CLogon::CreateControls()
{
    const UINT editStyle = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    // Every key of a field reaches OnControlKey (it empties the status line).
    constexpr UINT kKeyTag = 1;
    CreateEdit(QString(), editStyle | WS_DISABLED, QRect(), this, kMarket, CGEdit::KindList, kKeyTag);
    CreateEdit(QString(), editStyle, QRect(), this, kUserId, CGEdit::KindDigits, kKeyTag);
    CreateEdit(QString(), editStyle | ES_UPPERCASE, QRect(), this, kMemberId, CGEdit::KindAlnum, kKeyTag);
    CreateEdit(QString(), editStyle, QRect(), this, kPassword, CGEdit::KindNone, kKeyTag);
    CreateEdit(QString(), editStyle, QRect(), this, kNewPassword, CGEdit::KindNone, kKeyTag);
    CreateEdit(QString(), (editStyle & ~WS_VISIBLE) | WS_DISABLED, QRect(), this, kDealerId, CGEdit::KindDigits,
               kKeyTag);
    const int limits[6] = {0, 5, 5, 8, 8, 5};
    for (int i = kUserId; i <= kDealerId; ++i)
        if (CGEdit* e = Edit(i))
            e->setMaxLength(limits[i]);
    Edit(kPassword)->setEchoMode(QLineEdit::Password);
    Edit(kNewPassword)->setEchoMode(QLineEdit::Password);

    for (int i = kConfirm; i <= kUpload; ++i) {
        UINT style = WS_VISIBLE | WS_TABSTOP;
        if (i == kReport)
            style = WS_DISABLED;
        auto* b = new LogonButton(QString::fromLatin1(kButtonCaptions[i - kConfirm]), style, this, UINT(i));
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, i] { OnCommand(WPARAM(i), 0); });
        m_Controls[std::size_t(i)] = b;
    }

    for (int i = 0; i < 6; ++i)
        m_Statics[std::size_t(i)] = new LogonStatic(LogonStatic::Label, QString(), QString::fromLatin1(kLabels[i]),
                                                     this, 0, UINT(i), i != kDealerId);
    if (CGStatic* dealerLabel = GetStatic(kDealerId))
        dealerLabel->setEnabled(false);
    m_Statics[kGreeting] = new LogonStatic(LogonStatic::Centred, QString::fromLatin1(kGreetingText), QString(), this,
                                            11, kGreeting, true);
    m_Statics[kBannerKova] = new LogonStatic(LogonStatic::Centred, QStringLiteral("KOVA"), QString(), this, 10,
                                              kBannerKova, true);
    m_Statics[kBannerZora] = new LogonStatic(LogonStatic::Centred, QStringLiteral("ZORA"), QString(), this, 12,
                                              kBannerZora, true);
    m_Statics[kBannerEmpty] = new LogonStatic(LogonStatic::Centred, QString(), QString(), this, 11, kBannerEmpty,
                                               true);
    m_Statics[kStatusLine] = new LogonStatic(LogonStatic::Status, QString(), QString(), this, 0, kStatusLine, true);
    m_Statics[kVersionLine] = new LogonStatic(LogonStatic::Centred, QString::fromLatin1(kVersionText), QString(),
                                               this, 0, kVersionLine, true);
    LayoutForm(width());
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
        return cut ? QString::fromLatin1(cut.get()) : QString();
    }
    // No conversation for the market: the same rule, the text before the first full stop
    // among the first 78 characters and one blank.
    const std::size_t n = strnlen(text, 78);
    const void* dot = std::memchr(text, '.', n);
    if (!dot)
        return QString();
    return QString::fromLatin1(text, int(static_cast<const char*>(dot) - text)) + QLatin1Char(' ');
}

void CLogon::OffsetPassword(const char* text, std::array<unsigned char, 8>& out, int& length) const
{
    out.fill(0);
    length = int(strnlen(text, 8));
    for (int i = 0; i < length; ++i)
        out[std::size_t(i)] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) + (kPwdOffsetTable[i] & 0xFF));
}

bool CLogon::ConfigurationPresent(int market) const
{
    CAppRegistry registry(gApp);
    QString profile;
    registry.ReadDefaultProfile(profile, static_cast<short>(market));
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
    if (code != UINT(VK_RETURN))
        SetStatusText(QString());
}

void CLogon::Validate(UINT controlId)
{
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
    if (!isVisible() || gApp.m_MarketSession[m_nMarket].m_bSignOnSent)
        return;
    if (gApp.m_pMainFrame && gApp.m_pMainFrame->GetSafeHwnd())
        gApp.m_pMainFrame->PostMessage(WM_CLOSE, 0, 0);
    ResetForm();
    SetStatusText(QString());
}

void CLogon::OnUpload()
{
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
        SetStatusText(QString::fromLatin1(user.isEmpty() ? kTextNoUserId : kTextNoMember));
        return;
    }
    const int market = ValidMarket(CAppRegistry::MarketIndex(EditText(kMarket)), m_nMarket);
    kz::ReportRequests* reports = kz::Service<kz::ReportRequests>();
    QString password = EditText(kPassword);
    const bool sent = reports && reports->RequestReports(market, user, member, password);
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
    if (!text.isEmpty())
        SetStatusText(text);
}

// --- Confirm ------------------------------------------------------------------------------------

void CLogon::Submit()
{
    PasswordBuffer password;
    PasswordBuffer newPassword;

    const int market = ValidMarket(CAppRegistry::MarketIndex(EditText(kMarket)), m_nMarket);
    m_nFormMarket = market;
    m_strDefaultPwd = kz::logon::DefaultInitialPassword(market);

    m_strUserId = EditText(kUserId);
    m_strMemberId = EditText(kMemberId);
    password.Set(EditText(kPassword));
    m_strDealerId = EditText(kDealerId);

    // Checked again after the sheet closes in any other way than OK or Cancel.
    while (!ConfigurationPresent(market)) {
        gApp.m_bConfigFromLogon = 1;
        kz::MessageBox(QString::fromLatin1(kBoxNoConfiguration));
        const LogonWindowServices& services = Services();
        QWidget* parent = dynamic_cast<QWidget*>(gApp.m_pMainFrame);
        const int result = services.runConfiguration ? services.runConfiguration(parent) : IDCANCEL;
        if (result == IDOK) {
            if (services.applyAddresses)
                services.applyAddresses(market);
            break;
        }
        if (result == IDCANCEL) {
            ResetForm();
            SetStatusText(QString());
            return;
        }
    }

    if (!gApp.m_bCommonDBOpen) {
        const LogonWindowServices& services = Services();
        LdbClearLastOpenFault();
        if (!services.openCommonDB || !services.openCommonDB(market)) {
            // Why, when the store tells it: a damaged or unwritable file is named.
            QString text = QString::fromLatin1(kBoxCommonDB);
            if (const LdbOpenFault fault = LdbLastOpenFault(); !fault.text.empty())
                text += QLatin1Char('\n') + QString::fromStdString(fault.text);
            kz::MessageBox(text);
            return;
        }
        gApp.m_bCommonDBOpen = 1;
    }

    m_nMarket = market;
    if (!m_bMustChangePwd)
        password.Set(EditText(kPassword));
    newPassword.Set(EditText(kNewPassword));

    if (!CheckUserId() || !CheckMemberId() || !CheckPassword(password.text, newPassword.text) ||
        !CheckNewPassword(password.text, newPassword.text))
        return;

    // Broadcast settings that cannot work are named now; the logon goes on without prices.
    hostcomm::ReportUnusableBroadcast(m_nFormMarket);
    SetStatusText(QString::fromLatin1(kTextSending));
    CLogonHelper* helper = HelperOf(m_nFormMarket);
    int posted = 0;
    if (helper) {
        const i16 userType = gApp.m_MarketSession[m_nFormMarket].m_nUserType;
        if (userType == 1 || userType == 2) {
            const QByteArray dealer = m_strDealerId.toLatin1();
            posted = helper->SendSignOnVariant(int(m_bVariantSignOn), dealer.constData());
        } else {
            const QByteArray user = m_strUserId.toLatin1();
            const QByteArray member = m_strMemberId.toLatin1();
            posted = helper->SendSignOn(user.constData(), member.constData(), password.text, newPassword.text);
        }
    }
    if (!posted) {
        SetStatusText(QString::fromLatin1(kTextFatal));
        StopTimer();
        return;
    }
    gApp.m_bLogonRequested = 1;
    SetTimer(kLogonTimerId, kLogonTimeoutMs);
    m_bTimerRunning = 1;
    for (int i = kMarket; i <= kDealerId; ++i)
        if (QWidget* w = GetControl(i))
            w->setEnabled(false);
    setFocus(Qt::OtherFocusReason);
}

bool CLogon::CheckUserId()
{
    const QByteArray text = EditText(kUserId).left(5).toLatin1();
    if (text.isEmpty() || std::atoi(text.constData()) == 0) {
        SetStatusText(QString::fromLatin1(kTextNoUserId));
        EmptyEdit(kUserId);
        m_strUserId.clear();
        FocusControl(kUserId);
        return false;
    }
    return true;
}

bool CLogon::CheckMemberId()
{
    m_strMemberId = EditText(kMemberId);
    if (m_strMemberId.isEmpty()) {
        SetStatusText(QString::fromLatin1(kTextNoMember));
        FocusControl(kMemberId);
        return false;
    }
    const int other = (m_nMarket + 1) % 2;
    const CMarketSession& session = gApp.m_MarketSession[other];
    if (session.m_bLoggedOn) {
        QString broker = QString::fromLatin1(session.m_szBrokerId, int(strnlen(session.m_szBrokerId, 5)));
        while (broker.endsWith(QLatin1Char(' ')))
            broker.chop(1);
        if (m_strMemberId != broker) {
            kz::MessageBox(QString::fromLatin1(kBoxMemberMismatch));
            return false;
        }
    }
    return true;
}

bool CLogon::CheckPassword(const char* password, const char* newPassword)
{
    const bool hasP = password[0] != 0;
    const bool hasN = newPassword[0] != 0;
    if (m_bMustChangePwd) {
        // The host will not take the default password again: a Confirm without the new one
        // would only sign on to be refused, so ask for it once more.
        if (!hasN) {
            SetStatusText(QString::fromLatin1(kTextMustChange));
            FocusControl(kNewPassword);
            return false;
        }
        return true;
    }
    if (hasN && !hasP) {
        SetStatusText(QString::fromLatin1(kTextNoPassword));
        FocusControl(kPassword);
        return false;
    }
    if (hasN)
        return true;
    if (hasP) {
        // Only the default password itself forces the change; a password that merely starts
        // like it is the user's own.
        if (kz::logon::IsDefaultInitialPassword(m_nFormMarket, QString::fromLatin1(password))) {
            SetStatusText(QString::fromLatin1(kTextMustChange));
            EmptyEdit(kPassword);
            FocusControl(kNewPassword);
            m_bMustChangePwd = 1;
            return false;
        }
        return true;
    }
    SetStatusText(QString::fromLatin1(kTextNoPassword));
    FocusControl(kPassword);
    return false;
}

bool CLogon::CheckNewPassword(const char* password, const char* newPassword)
{
    const bool hasN = newPassword[0] != 0;
    if (!hasN && m_nNewPwdStage != 2)
        return true;
    if (m_nNewPwdStage != 2) {
        auto refuse = [this](const char* text) {
            SetStatusText(QString::fromLatin1(text));
            EmptyEdit(kNewPassword);
            FocusControl(kNewPassword);
            return false;
        };
        if (strnlen(newPassword, 8) < 8)
            return refuse(kTextPolicy);
        if (std::strcmp(newPassword, password) == 0)
            return refuse(kTextSameAsCurrent);
        if (kz::logon::IsDefaultInitialPassword(m_nFormMarket, QString::fromLatin1(newPassword)))
            return refuse(kTextNewNotValid);
        m_nNewPwdStage = 2;
        OffsetPassword(newPassword, m_NewPwdKept, m_nNewPwdKeptLength);
        return refuse(kTextRetype);
    }
    // Confirmation. An empty field is a wrong confirmation: signing on without the new
    // password would skip the change the host asked for.
    std::array<unsigned char, 8> typed{};
    int length = 0;
    OffsetPassword(newPassword, typed, length);
    const bool same = hasN && length == m_nNewPwdKeptLength && typed == m_NewPwdKept;
    typed.fill(0);
    if (same)
        return true;   // kept until the form is reset: a dealer sign-on runs these checks again
    if (m_nConfirmAttempt == 1) {
        SetStatusText(QString::fromLatin1(kTextBadConfirm));
        EmptyEdit(kNewPassword);
        FocusControl(kNewPassword);
        m_nConfirmAttempt = 2;
        return false;
    }
    SetStatusText(QString::fromLatin1(kTextTwiceWrong));
    ResetForm();
    return false;
}

// --- Replies and notices --------------------------------------------------------------------------

void CLogon::EndOfDelivery()
{
    for (int market : {0, 1})
        if (CLogonHelper* helper = HelperOf(market))
            helper->EndOfDelivery();
}

LRESULT CLogon::OnHostReply(WPARAM wParam, LPARAM lParam)
{
    // A box raised by a reply runs a modal loop in which the next replies arrive: they wait,
    // in order, until the box is answered, so no reply re-enters the handler that raised it.
    if (m_bInReplyBox) {
        m_PendingReplies.emplace_back(wParam, lParam);
        // Kept: a sender that waits for the answer must not free the block.
        return 1;
    }
    ProcessHostReply(wParam, lParam);
    while (!m_bInReplyBox && !m_PendingReplies.empty()) {
        const auto [w, l] = m_PendingReplies.front();
        m_PendingReplies.pop_front();
        ProcessHostReply(w, l);
    }
    // The end of what has arrived: the update's writes so far are committed, so no other thread
    // waits for them while this one is idle.
    kz::Msg next{};
    if (!kz::PeekPostedMessage(GetSafeHwnd(), WM_DATA_BLOCK, WM_DATA_BLOCK, &next))
        EndOfDelivery();
    return 0;
}

void CLogon::ProcessHostReply(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        const int market = int(wParam & 0xFF);
        CLogonHelper* helper = FormHelper(market);
        if (!helper)
            return;
        // The block is this window's own copy.
        const int r = helper->ProcessReply(const_cast<unsigned char*>(data), size);
        const i16 userType = gApp.m_MarketSession[market].m_nUserType;
        if (r == 0 || userType == 6)
            helper->EndOfDelivery(); // before any box: no write waits on the user
        if (r == 0) {
            AskDealerOrShowError(*helper, market);
            return;
        }
        if (userType == 6) {
            RefreshForm(false);
            StopTimer();
            ShowLogonError(kTextAdminRefused, -1);
            const TASK_INFO nw = gApp.GetNetworkWindow(market);
            if (nw.hWnd)
                kz::SendMessage(nw.hWnd, WM_LOGOFF, 0, 0);
            return;
        }
        m_bKeepForNewPwd = 0;
        if (const char* text = helper->GetStatusText(); text && *text)
            SetStatusText(QString::fromLatin1(text));
        StopTimer();
        // Once a logon: the check walks the whole security table and refills the symbol lists,
        // far too much for every reply of an update that brings thousands of records. What the
        // update adds after the check is taken in once, when the logon completes.
        if (!m_bFormLocked && !m_bSecurityChecked && LoggedOnMarketCount() == 0) {
            if (const LogonWindowServices& services = Services(); services.checkSecurityTable) {
                helper->EndOfDelivery();
                // Locked before the check, whose box may open: the form stays locked for the
                // rest of the logon once the user has been told, and unlocked when securities
                // are there.
                m_bFormLocked = 1;
                m_bInReplyBox = true;
                const bool held = services.checkSecurityTable() != 0;
                m_bInReplyBox = false;
                if (held) {
                    m_bFormLocked = 0;
                    m_bSecurityChecked = 1;
                }
            }
        }
    });
}

void CLogon::ShowLogonError(const char* text, i16 code)
{
    // A step that failed without a text leaves the form as it is: before the first successful
    // reply the logon timer ends the wait, after it Esc does.
    if (!text)
        return;
    StopTimer();
    SetStatusText(TextBeforeDot(m_nFormMarket, text));
    if (code != kHostErrorChangePassword) {
        ResetForm();
        return;
    }
    m_bKeepForNewPwd = 1;
    const QString user = EditText(kUserId);
    const QString member = EditText(kMemberId);
    const QString password = EditText(kPassword);
    ResetForm();
    if (CGEdit* e = Edit(kUserId))
        e->setText(user);
    if (CGEdit* e = Edit(kMemberId))
        e->setText(member);
    if (CGEdit* e = Edit(kPassword))
        e->setText(password);
    EnableInputs(true);
    FocusControl(kNewPassword);
}

CLogonHelper* CLogon::FormHelper(int market)
{
    CLogonHelper* helper = HelperOf(market);
    if (helper)
        m_nFormMarket = market;
    return helper;
}

bool CLogon::AskDealerOrShowError(CLogonHelper& helper, int market)
{
    const i16 userType = gApp.m_MarketSession[market].m_nUserType;
    if (userType == 1 || userType == 2) {
        PromptDealerId();
        RefreshForm(false);
        StopTimer();
        return true;
    }
    ShowLogonError(helper.GetStatusText(), helper.GetStatusCode());
    helper.ClearStatusText();
    return false;
}

void CLogon::PromptDealerId()
{
    CLogonHelper* helper = HelperOf(m_nFormMarket);
    if (!helper || !helper->HasStatus()) {
        SetStatusText(QString::fromLatin1(kTextDealerId));
    } else {
        SetStatusText(TextBeforeDot(m_nFormMarket, helper->GetStatusText()));
        helper->ClearStatusText();
    }
    ShowDealerId(true);
    for (int i = kUserId; i <= kNewPassword; ++i)
        if (QWidget* w = GetControl(i))
            w->setEnabled(false);
    FocusControl(kDealerId);
    gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 0;
}

LRESULT CLogon::OnLogonComplete(WPARAM, LPARAM)
{
    const QString password = EditText(kPassword);
    const QString newPassword = EditText(kNewPassword);
    {
        CColorScheme scheme;
        scheme.LoadScheme(-1, -1);
    }
    if (gApp.m_bLogonWindowActive) {
        SetStatusText(QString());
        if (CLogonHelper* helper = HelperOf(m_nFormMarket))
            helper->SendUserDataRequest();
        CMarketSession& session = gApp.m_MarketSession[m_nMarket];
        std::memset(session.m_byPwdDigest, 0, sizeof session.m_byPwdDigest);
        QByteArray typed = (newPassword.isEmpty() ? password : newPassword).left(8).toLatin1();
        const int r = gApp.m_MD5.Compute(typed.constData(), int32_t(typed.size()), session.m_byPwdDigest,
                                         CMD5::kModeCompute);
        typed.fill('\0');
        gApp.m_bPwdDigestValid = r == CMD5::kComputed ? 1 : 0;
        session.m_bLoggedOn = 1;
        gApp.m_bLogonRequested = 0;
        gApp.m_bLogonWindowActive = 0;
        session.m_bSignOnSent = 0;
        EnableInputs(true);
        CAppRegistry registry(gApp);
        registry.SaveUserId(static_cast<short>(m_nMarket), m_strUserId);
        registry.SaveMemberId(static_cast<short>(m_nMarket), m_strMemberId);
        ResetForm();
        SetStatusText(QString());
        if (gApp.m_pDB && gApp.m_ThreadUserDBOpen[0][m_nMarket] && gApp.m_bCommonDBOpen)
            gApp.m_pDB->UpdateShortDescriptorRecord(static_cast<int16_t>(m_nMarket));
        // The update has ended: the symbol lists take in the securities it brought, once.
        if (const LogonWindowServices& services = Services(); services.refreshSymbolLists)
            services.refreshSymbolLists();
    }
    const int notReady = gApp.m_nBroadcastNotReady;
    if (notReady == 1 || notReady == 3)
        kz::MessageBox(QStringLiteral("CM - ") + QString::fromLatin1(kBoxBroadcast));
    if (notReady == 2 || notReady == 3)
        kz::MessageBox(QStringLiteral("ZORA - ") + QString::fromLatin1(kBoxBroadcast));
    gApp.m_nBroadcastNotReady = 0;

    auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
    if (!watch)
        return 0;
    if (CMDIChild* frame = watch->GetParentFrame())
        frame->setFocus(Qt::OtherFocusReason);
    if (const LogonWindowServices& services = Services(); services.loadShortDescCombo)
        services.loadShortDescCombo();
    return 0;
}

void CLogon::OnLogonTimer()
{
    KillTimer(kLogonTimerId);
    m_bTimerRunning = 0;
    if (m_bFormLocked)
        return;
    SetStatusText(QString::fromLatin1(kTextTimeout));
    EnableInputs(true);
    gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 0;
    gApp.m_MarketSession[m_nMarket].Reset();
    setEnabled(true);
    setFocus(Qt::OtherFocusReason);
    ResetForm();
}

void CLogon::CloseTask()
{
    if (gApp.m_bLogonRequested) {
        SendToMainFrame(WM_LOGOFF, WPARAM(m_nMarket));
        gApp.m_MarketSession[m_nMarket].Reset();
    }
    ResetForm();
    SetStatusText(QString());
    m_bKeepForNewPwd = 0;
}

LRESULT CLogon::OnInteractiveClosed()
{
    if (m_bFormLocked)
        return 1;
    EnableInputs(true);
    gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 0;
    gApp.m_MarketSession[m_nMarket].Reset();
    setEnabled(true);
    setFocus(Qt::OtherFocusReason);
    if (isVisible())
        FocusControl(kUserId);
    if (QWidget* market = GetControl(kMarket))
        market->setEnabled(false);
    SetStatusText(QString::fromLatin1(kTextInteractiveClosed));
    return 1;
}

LRESULT CLogon::OnReportReply(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        if ((wParam & 0xFF) == 1) {
            EnableInputs(true);
            ResetForm();
        }
        const std::size_t length = std::min<std::size_t>((wParam >> 16) & 0xFFFF, size);
        StopTimer();
        SetStatusText(QString::fromLatin1(reinterpret_cast<const char*>(data), int(strnlen(
                                                                                      reinterpret_cast<const char*>(data), length))));
    });
    return 0;
}

LRESULT CLogon::OnReportStored(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 1;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        const int market = int(wParam & 0xFF);
        CLogonHelper* helper = FormHelper(market);
        if (!helper || helper->ProcessUserTypeReply(const_cast<unsigned char*>(data), size) != 0)
            return;
        if (AskDealerOrShowError(*helper, market)) {
            m_bVariantSignOn = 1;
            result = 0;
        }
    });
    return result;
}

// --- Form ---------------------------------------------------------------------------------------

void CLogon::ResetForm()
{
    if (const LogonWindowServices& services = Services(); services.refreshFullMessageWindow)
        services.refreshFullMessageWindow();
    StopTimer();
    for (int i = kUserId; i <= kDealerId; ++i) {
        if (CGEdit* e = Edit(i)) {
            e->setEnabled(true);
            e->clear();
        }
    }
    m_bMustChangePwd = 0;
    m_nNewPwdStage = 1;
    m_nConfirmAttempt = 1;
    m_bTimerRunning = 0;
    m_bVariantSignOn = 0;
    m_bFormLocked = 0;
    m_bSecurityChecked = 0;
    m_NewPwdKept.fill(0);
    m_nNewPwdKeptLength = 0;
    if (!gApp.m_MarketSession[m_nMarket].m_bLoggedOn) {
        gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 0;
        gApp.m_MarketSession[m_nFormMarket].m_nUserType = static_cast<i16>(0xFFFF);
    }
    gApp.m_bLogonRequested = 0;
    m_strUserId.clear();
    m_strMemberId.clear();
    if (isVisible())
        FocusControl(kUserId);
    if (gApp.m_pDB && gApp.m_ThreadUserDBOpen[0][m_nMarket])
        gApp.m_pDB->SetUserStatus(0, static_cast<int16_t>(m_nMarket));
    RefreshForm(false);
    ShowDealerId(false);
}

void CLogon::ClearFirstField()
{
    ClearEditList(kMarket);
    // A window that is already showing gets no show event to fill the field again; left empty,
    // the next Submit would fall back to the last market and send its user to the other one.
    if (isVisible())
        RefreshForm(false);
}

void CLogon::RefreshForm(bool moveFocus)
{
    if (QWidget* report = GetControl(kReport)) {
        report->setEnabled(false);
        report->hide();
    }
    if (gApp.m_bConfigFromLogon) {
        // The configuration sheet was open over the form; the form stays as it is this once.
        gApp.m_bConfigFromLogon = 0;
        return;
    }
    CGEdit* marketField = Edit(kMarket);
    if (!marketField)
        return;
    ClearEditList(kMarket);
    const int loggedOn = LoggedOnMarketCount();
    if (loggedOn == 0) {
        if (QWidget* upload = GetControl(kUpload))
            upload->setEnabled(true);
        AddEditListItem(kMarket, CAppRegistry::MarketName(0), 1);
        AddEditListItem(kMarket, CAppRegistry::MarketName(1), 2);
        if (marketField->text().isEmpty())
            marketField->setText(CAppRegistry::MarketName(ProfileMarket()));
    } else {
        if (QWidget* upload = GetControl(kUpload))
            upload->setEnabled(false);
        // A second logon is for the market not yet logged on.
        for (int m = 0; m < 2; ++m) {
            if (!gApp.m_MarketSession[m].m_bLoggedOn) {
                AddEditListItem(kMarket, CAppRegistry::MarketName(m), UINT(m + 1));
                marketField->setText(CAppRegistry::MarketName(m));
                break;
            }
        }
        if (moveFocus) {
            FocusControl(kUserId);
            if (m_bKeepForNewPwd)
                FocusControl(kNewPassword);
        }
    }
    m_nFormMarket = ValidMarket(CAppRegistry::MarketIndex(marketField->text()), m_nFormMarket);
    m_strDefaultPwd = kz::logon::DefaultInitialPassword(m_nFormMarket);
    marketField->setEnabled(false);
    update();
}

// --- Qt events ----------------------------------------------------------------------------------

void CLogon::showEvent(QShowEvent* e)
{
    CMDIChildView::showEvent(e);
    RefreshForm(true);
}

void CLogon::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    SetRestoreFocus(0);
    // The window keeps the focus itself while it waits for the host (the fields are disabled).
    QWidget* user = GetControl(kUserId);
    if (user && user->isEnabled())
        user->setFocus(Qt::OtherFocusReason);
    QWidget* dealer = GetControl(kDealerId);
    if (dealer && dealer->isVisible() && dealer->isEnabled())
        dealer->setFocus(Qt::OtherFocusReason);
}

void CLogon::ApplyColours()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kz::controls::ToQColor(m_Colours.clrBack));
    setPalette(pal);
    setAutoFillBackground(true);
    for (CGStatic* s : m_Statics)
        if (auto* text = dynamic_cast<LogonStatic*>(s); text && text->GetRole() != LogonStatic::Status)
            text->SetColours(m_Colours.clrText, 0);
    update();
}

void CLogon::paintEvent(QPaintEvent* e)
{
    CMDIChildView::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kz::controls::ToQColor(kLabelDisabled));
    p.setBrush(Qt::NoBrush);
    const CMarketSession& s = gApp.m_MarketSession[m_nFormMarket];
    const bool manager = s.m_nManagerType == 1 || s.m_nManagerType == 2 || s.m_nUserType == 1 || s.m_nUserType == 2;
    const int last = manager ? kDealerId : kNewPassword;
    for (int i = kMarket; i <= last; ++i) {
        QWidget* w = GetControl(i);
        if (!w)
            continue;
        const QRectF r = QRectF(w->geometry());
        p.drawRoundedRect(r.adjusted(-5, -5, 5, 5), 6.5, 6.5);
        p.drawRoundedRect(r.adjusted(-7, -7, 7, 7), 7.5, 7.5);
    }
}

void CLogon::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    LayoutForm(e->size().width());
}

void CLogon::LayoutForm(int width)
{
    const ScreenMetrics& sm = ScreenMetrics::Get();
    const double sx = sm.cxScreen / 800.0;
    const double sy = gApp.m_fYFactor;
    auto px = [](double v) { return int(v); };
    auto rowTop = [&](int i) { return px((sm.cyScreen / 4.5 + 40.0 * i) * sy); };
    for (int i = kMarket; i <= kDealerId; ++i) {
        const int top = rowTop(i);
        const int labelLeft = px(260 * sx) - (i == kNewPassword ? 15 : 0);
        if (CGStatic* label = GetStatic(i))
            label->setGeometry(QRect(QPoint(labelLeft, top), QPoint(px(360 * sx) - 1, top + 15 - 1)));
        if (QWidget* w = GetControl(i))
            w->setGeometry(QRect(QPoint(px(420 * sx), top), QPoint(px(520 * sx) - 1, top + 15 - 1)));
    }
    const int buttonTop = rowTop(5) + 30;
    const int spans[5][2] = {{150, 250}, {285, 385}, {550, 650}, {0, 0}, {420, 520}};
    for (int i = kConfirm; i <= kUpload; ++i) {
        if (QWidget* b = GetControl(i)) {
            const auto& span = spans[i - kConfirm];
            b->setGeometry(QRect(QPoint(px(span[0] * sx), buttonTop), QPoint(px(span[1] * sx) - 1, buttonTop + 25 - 1)));
        }
    }
    if (CGStatic* s = GetStatic(kStatusLine))
        s->setGeometry(QRect(QPoint(px(80 * sx), buttonTop + 100), QPoint(px(700 * sx) + 100 - 1, buttonTop + 120 - 1)));
    if (CGStatic* s = GetStatic(kVersionLine))
        s->setGeometry(QRect(QPoint(px(30 * sx), buttonTop + 150), QPoint(px(800 * sx) - 1, buttonTop + 165 - 1)));
    const int middle = width / 2;
    if (CGStatic* s = GetStatic(kGreeting))
        s->setGeometry(QRect(QPoint(20, px(30 * sy)), QPoint(width + 20 - 1, px(50 * sy) - 1)));
    if (CGStatic* s = GetStatic(kBannerKova))
        s->setGeometry(QRect(QPoint(middle - 75, px(70 * sy)), QPoint(middle + 20 - 1, px(120 * sy) - 1)));
    if (CGStatic* s = GetStatic(kBannerZora))
        s->setGeometry(QRect(QPoint(middle + 20, px(70 * sy)), QPoint(middle + 115 - 1, px(120 * sy) - 1)));
    if (CGStatic* s = GetStatic(kBannerEmpty))
        s->setGeometry(QRect(QPoint(0, px(95 * sy)), QPoint(width - 1, px(115 * sy) - 1)));
}
