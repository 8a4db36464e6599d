// The logon window's replies and notices: the host's answers to the sign-on, the dealer id
// prompt, the logon's completion, its timer, and the report replies.
#include "logon/CLogon.h"
#include "logon/CLogonShared.h"

#include "config/colours/CColorScheme.h"
#include "core/HostTextRefusals.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "settings/CAppRegistry.h"
#include "shell/CMDIChild.h"

#include <algorithm>
#include <cstring>

using namespace kz::logonwindow;

namespace {

void SendToMainFrame(UINT message, WPARAM wParam)
{
    if (gApp.m_pMainFrame && gApp.m_pMainFrame->GetSafeHwnd())
        kz::SendMessage(gApp.m_pMainFrame->GetSafeHwnd(), message, wParam, 0);
}

} // namespace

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
        const std::string text = hosttext::ReplyText(data, length, 0, length, "report reply text");
        SetStatusText(QString::fromLatin1(text.c_str()));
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
