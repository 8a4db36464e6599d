// The primary inquiry of the common inquiry window: the checks of a submission, the contract's
// token, the glue object that asks the host (or the local database), and the host's reply.
#include "inquiries/CComInquiryWnd.h"
#include "hostcomm/TransactionCodes.h"

#include "hostcomm/HostMessage.h"
#include "core/UtilTime.h"
#include "inquiries/InquiryStrings.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <cstring>

namespace {

// Instrument codes at or above this value take the settlement date as the key's expiry, may not be
// asked for by order, and create the inquiry with flag 1 instead of 0.
constexpr int kSubmitLendingCode = 51;
// A reply must hold at least the header's transaction and error codes.
constexpr std::size_t kHeaderNeeded = hostmsg::kOffErrorCode + 2;

} // namespace

// The instrument is looked up first so m_nInstrumentCode is set before BuildCriteria and
// SendPrimaryInquiry use it. An unknown instrument sets a status, puts focus back on the field and
// raises m_bInquiryFailed, which AutoSubmit reads. If BuildCriteria or the book check fails, the
// method returns before the controls are disabled.
void CComInquiryWnd::Submit()
{
    ldb_instrument_info info{};
    if (!LookUpInstrument(FieldText(FInstrument), info)) {
        SetStatusText(61219);
        FocusField(FInstrument);
        m_bInquiryFailed = 1;
        return;
    }
    m_nInstrumentCode = info.instrument_id;
    if (!BuildCriteria())
        return;
    if (!CheckMBOBookType())
        return;
    // The criteria stay disabled while the inquiry goes out; SendPrimaryInquiry gives them back on
    // every path except a pending host reply, where OnReply does it.
    EnableCriteriaControls(FALSE);
    SetStatusText(61444);
    SendPrimaryInquiry();
}

// Only a market-by-order inquiry is checked. It passes when the first criteria's book type is
// exactly "Auction" or "Odd Lot"; any other text sets a status and moves focus to the book type
// field.
BOOL CComInquiryWnd::CheckMBOBookType()
{
    if (m_nInquiryKind != MarketByOrder)
        return TRUE;
    const char* book = m_Criteria[0].bookType;
    if (std::strcmp(book, "Auction") == 0 || std::strcmp(book, "Odd Lot") == 0)
        return TRUE;
    SetStatusText(61220);
    FocusField(FBookType);
    return FALSE;
}

BOOL CComInquiryWnd::SendPrimaryInquiry()
{
    INQUIRY_CRITERIA& c = m_Criteria[0];
    ldb_security_key key{};
    // Each copy stops one byte short of the zero-initialised field, so the name stays terminated
    // even when the criteria text fills it.
    std::memcpy(key.instrument_name, c.instrument, sizeof key.instrument_name - 1);
    std::memcpy(key.symbol, c.symbol, sizeof key.symbol - 1);
    std::memcpy(key.series, c.series, sizeof key.series - 1);
    // The expiry stays -1 for codes below the threshold; at or above it, the settlement date
    // parsed as a host date-time replaces it.
    key.expiry_date = -1;
    if (m_nInstrumentCode >= kSubmitLendingCode) {
        uint16_t date[3] = {}, time[3] = {};
        key.expiry_date = int32_t(UtilTime::ParseHostDateTime(date, c.settlementDate, time, nullptr));
    }
    key.strike_price = -1;
    std::memcpy(key.option_type, "XX", 2);
    int32_t token = 0;
    // A missing database or a nonzero lookup result gives up with the controls back, a status and
    // m_bInquiryFailed set.
    if (!gApp.m_pDB || gApp.m_pDB->GetSecurityToken(key, &token) != 0) {
        EnableCriteriaControls(TRUE);
        SetStatusText(61230);
        m_bInquiryFailed = 1;
        return FALSE;
    }
    if (token == 0) {
        // A contract without a token cannot be asked for; the fields are given back.
        EnableCriteriaControls(TRUE);
        return FALSE;
    }
    c.token = uint32_t(token);
    const int kind = m_nInquiryKind;
    // Only market-by-order, market-by-price and market inquiries are sent, and market-by-order
    // never at or above the threshold; other cases give the fields back without a status or
    // failure flag.
    if ((kind != MarketByOrder && kind != MarketByPrice && kind != MarketInquiry) ||
        (kind == MarketByOrder && m_nInstrumentCode >= kSubmitLendingCode)) {
        EnableCriteriaControls(TRUE);
        return FALSE;
    }
    // Any earlier pending inquiry is released before the new one is created.
    m_pPendingInquiry.reset();
    m_pPendingInquiry = CPrimaryInquiry::Create(kind, m_nInstrumentCode >= kSubmitLendingCode ? 1 : 0);
    // This must run before sending, because SendInquiry is given m_SavedCriteria[0], not the live
    // criteria.
    SaveCriteria();
    int answeredLocally = 0;
    if (!m_pPendingInquiry || !m_pPendingInquiry->SendInquiry(m_SavedCriteria[0], &answeredLocally)) {
        SetStatusText(61231);
        m_pPendingInquiry.reset();
        EnableCriteriaControls(TRUE);
        m_bInquiryFailed = 1;
        return FALSE;
    }
    // An inquiry answered without the host is released and the fields are given back at once;
    // otherwise m_bRequestPending lets OnReply accept the next reply.
    if (answeredLocally) {
        m_pPendingInquiry.reset();
        EnableCriteriaControls(TRUE);
    } else {
        m_bRequestPending = 1;
    }
    SetStatusText(0);
    return TRUE;
}

// The low byte of wParam is the market passed to OnReply; the result stays 1 if ConsumeDataBlock
// never calls back.
LRESULT CComInquiryWnd::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 1;
    const int market = int(wParam & 0xFF);
    CUtility::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t length) {
        result = OnReply(market, data, length);
    });
    return result;
}

LRESULT CComInquiryWnd::OnReply(int market, const uint8_t* reply, std::size_t length)
{
    // A reply with no request pending is ignored. Otherwise the flag clears and the fields come
    // back before any check, so even a short or failed reply frees the window.
    if (!m_bRequestPending)
        return 1;
    m_bRequestPending = 0;
    EnableCriteriaControls(TRUE);
    if (!reply || length < kHeaderNeeded)
        return 0; // too short to be a reply: nothing to show
    // The header was turned into processor order on receipt.
    const uint16_t code = uint16_t(hostmsg::GetTransactionCode(reply));
    const uint16_t error = uint16_t(hostmsg::GetErrorCode(reply));
    // On a nonzero error code the window is shown with the reply's error text, and
    // m_pPendingInquiry is kept.
    if (error != 0) {
        QString text;
        GetReplyErrorText(reply, length, text, market);
        SetStatusLine(text);
        ShowTask(true);
        return 0;
    }
    SetStatusText(0);
    // On success the contract fields return to their placeholder texts before the reply is handed
    // over.
    SetFieldText(FMarketType, QStringLiteral("N"));
    SetFieldText(FSymbol, QStringLiteral("SYMBOL"));
    SetFieldText(FSeries, QStringLiteral("SE"));
    SetFieldText(FSettlement, QStringLiteral("DDMMMYYYY"));
    if (!m_pPendingInquiry)
        return 0;
    // A market inquiry response always releases the inquiry and returns whether it was shown.
    // Market-by-price replies count only from market 0 or 1, and then, like market-by-order, keep
    // the inquiry when ShowReply returns 0. An unknown code returns 1 and keeps it.
    switch (code) {
    case TC_MARKET_INQUIRY_RESPONSE: {
        m_pPendingInquiry->StoreReply(reply, length);
        const int shown = m_pPendingInquiry->ShowReply();
        m_pPendingInquiry.reset();
        return shown ? 1 : 0;
    }
    case TC_MBP_INQUIRY_RESPONSE:
        if (market != 0 && market != 1)
            return 0;
        [[fallthrough]];
    case TC_MBO_INQUIRY_RESPONSE:
        m_pPendingInquiry->StoreReply(reply, length);
        if (!m_pPendingInquiry->ShowReply())
            return 0;
        m_pPendingInquiry.reset();
        return 1;
    default: return 1;
    }
}

BOOL CComInquiryWnd::AutoSubmit()
{
    // Byte 0 of the session's security record is read as a market letter, and a zero at byte 9
    // means no symbol.
    unsigned char record[52] = {};
    CUtility::GetSessionSecurityRecord(record);
    const char* letter = reinterpret_cast<const char*>(record);
    const bool noSymbol = record[9] == 0;
    // Without m_bDisablePrimary, or with no symbol, the window is only shown and nothing is
    // submitted.
    if (!gApp.m_bDisablePrimary || noSymbol) {
        ShowTask(true);
        return TRUE;
    }
    // For market-by-price the letter must be 'N' or 'D'; for the other kinds it may be anything
    // but 'A'.
    const bool matches = m_nInquiryKind == MarketByPrice ? (letter[0] == 'N' || letter[0] == 'D') : letter[0] != 'A';
    if (!matches) {
        ShowTask(true);
        SetStatusText(65280);
        return TRUE;
    }
    // The task is freed and hidden before Submit runs. A failure raised inside Submit brings the
    // window back with a status, and the flag is then cleared for the next call.
    gApp.SetTaskFree(kWindowType, 0, true);
    ShowTask(false);
    Submit();
    if (m_bInquiryFailed) {
        ShowTask(true);
        SetStatusText(61231);
        m_bInquiryFailed = 0;
    }
    return TRUE;
}
