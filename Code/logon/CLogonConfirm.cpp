// The logon window's Confirm: the checks of the form and the password policy, and the sign-on
// it sends.
#include "logon/CLogon.h"
#include "logon/CLogonShared.h"

#include "hostcomm/BroadcastSettings.h"
#include "localdb/LdbStoreFaults.h"
#include "logon/LogonConversation.h"
#include "logon/LogonDefaults.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace kz::logonwindow;

namespace {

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

} // namespace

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
            const LdbOpenFault fault = LdbLastOpenFault();
            if (!fault.text.empty())
                text += QLatin1Char('\n') + QString::fromStdString(fault.text);
            kz::MessageBox(text);
            // Nothing was sent: the logon ends here and its status says why. The form keeps
            // what was typed, for the attempt once the file is dealt with.
            SetStatusText(QString::fromLatin1(fault.damaged ? kz::logon::kLdbDamagedText : kz::logon::kLdbUnusableText));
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
