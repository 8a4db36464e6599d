// The order window's submission paths (entry, modification, cancellation, quick cancellation),
// the confirmation key and the host's replies to the window's own requests.
#include "orderentry/COrderWindow.h"
#include "core/HostTextRefusals.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "orderentry/COrderZORA.h"
#include "orderentry/TrimmedText.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"

#include <cstring>

namespace {

// Shown when a request could not go out; RefuseWithOrderError also uses it as the fallback text
// when the order object gives none.
constexpr const char* kSendFailed = "Order not sent: the connection to the host is not available.";

template <std::size_t N>
void SubmitPut(char (&field)[N], const QString& text)
{
    std::memset(field, 0, N);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(std::size_t(bytes.size()), N - 1));
}

// The match is exact and case-sensitive, so "rl", " RL" or any unknown word gives kind 0. The
// table has no kind 9: ALL is 8 and MT is 10.
i16 OrderKindOf(const QString& book)
{
    static const struct {
        const char* word;
        i16 kind;
    } kKinds[] = {{"RL", 1}, {"ST", 2}, {"SL", 3}, {"NT", 4}, {"OL", 5}, {"RD", 6}, {"AU", 7}, {"ALL", 8}, {"MT", 10}};
    for (const auto& k : kKinds)
        if (book == QLatin1String(k.word))
            return k.kind;
    return 0;
}

} // namespace

// The order object's refusal shown: its text (or `whenEmpty` when it gives none) at its field (or
// `fieldWhenNone` when it names none); the order is refused.
void COrderWindow::RefuseWithOrderError(const QString& whenEmpty, int fieldWhenNone)
{
    std::string text;
    int field = -1;
    // Without an order object the text stays empty and the field stays -1, so the two fallbacks
    // decide what is shown.
    if (m_pOrder)
        m_pOrder->GetErrorText(text, &field);
    m_nOrderState = Refused;
    // The fallback text is used only when the order gives no text and the fallback is not empty.
    // For example, no order text, field -1 and a call with ("Retrieving...", 66) shows
    // Retrieving... at field 66.
    ShowError(text.empty() && !whenEmpty.isEmpty() ? whenEmpty : QString::fromStdString(text),
              field < 0 && fieldWhenNone >= 0 ? fieldWhenNone : field);
}

// Routes the submit key by mode. Mode 5 enters an order. Modes 3 and 4 first load the order by
// number, then send the change or cancellation once m_bOrderLoaded is set. Mode 6 quick-cancels.
// Any other mode, missing init data or a form that fails FormIsWireText does nothing.
void COrderWindow::SubmitOrder()
{
    if (!m_pInitData || !FormIsWireText())
        return;
    switch (m_pInitData->nMode) {
    case 5: SubmitEntry(); break;
    case 3: m_bOrderLoaded ? SubmitModification() : GetModificationDetails(); break;
    case 4: m_bOrderLoaded ? SubmitCancellation() : GetCancellationDetails(); break;
    case 6: SubmitQuickCancel(); break;
    default: break;
    }
}

// Builds the record from the form alone. Zeroing it first leaves every field not set below at 0 or
// empty. Without init data the mode falls back to 5. The book word's kind chooses the optional
// fields, and the validity and special terms each add their own.
void COrderWindow::FillOrderRecord(ORDER_RECORD& r) const
{
    std::memset(&r, 0, sizeof r);
    r.nMode = m_pInitData ? m_pInitData->nMode : 5;
    SubmitPut(r.szInstrument, Text(fInstrument));
    // Instrument types below 51 carry -1 for expiry and strike. The option type is XX in both
    // branches.
    if (InstrumentType(Text(fInstrument)) < 51) {
        SubmitPut(r.szExpiryDate, QStringLiteral("-1"));
        SubmitPut(r.szStrikePrice, QStringLiteral("-1"));
        SubmitPut(r.szOptionType, QStringLiteral("XX"));
    } else {
        // An expiry left at its placeholder travels as the word: the checks read it as a
        // security without a settlement date.
        SubmitPut(r.szExpiryDate, Text(fExpiry));
        const QString strike = Text(fStrike);
        // An empty strike or the STRIKE placeholder travels as -1.
        SubmitPut(r.szStrikePrice, strike.isEmpty() || strike == QLatin1String("STRIKE") ? QStringLiteral("-1") : strike);
        SubmitPut(r.szOptionType, QStringLiteral("XX"));
    }
    SubmitPut(r.szSymbol, Text(fSymbol));
    SubmitPut(r.szSeries, Text(fSeries));
    const QString book = Text(fBook);
    r.nOrderKind = OrderKindOf(book);
    switch (r.nOrderKind) {
    // RL, ST and RD (kinds 1, 2 and 6) carry a disclosed quantity. SL adds a trigger and stop-loss
    // flag 4, NT the counterparty, AU the auction fields, and MT a trigger only.
    case 1: case 2: case 6: SubmitPut(r.szDisclosedQty, Text(fDisclosed)); break;
    case 3:
        SubmitPut(r.szTriggerPrice, Text(fTrigger));
        r.nStopLoss = 4;
        break;
    case 4: SubmitPut(r.szCounterPartyId, Text(fCounterParty)); break;
    case 7:
        SubmitPut(r.szAuctionNumber, Text(fAuctionNumber));
        SubmitPut(r.szCompetitorPeriod, Text(fCompetitor));
        // toInt gives 0 for empty or non-numeric text, so the settlement period is then 0.
        r.nSettlementPeriod = i16(Text(fSettlement).toInt());
        SubmitPut(r.szSolicitorPeriod, Text(fSolicitor));
        break;
    case 10: SubmitPut(r.szTriggerPrice, Text(fTrigger)); break;
    default: break;
    }
    SubmitPut(r.szQuantity, Text(fQuantity));
    SubmitPut(r.szPrice, Text(fPrice));
    SubmitPut(r.szAccount, Text(fAccount));
    SubmitPut(r.szParticipant, Text(fParticipant));
    SubmitPut(r.szRemarks, Text(fRemarks));
    const QString oc = Text(fOpenClose), cu = Text(fCoverUncover);
    // Only the first character of open/close and cover/uncover is kept, at indexes 1 and 2. Index
    // 0 stays 0 from the memset.
    r.szFlagChars[1] = oc.isEmpty() ? 0 : oc.at(0).toLatin1();
    r.szFlagChars[2] = cu.isEmpty() ? 0 : cu.at(0).toLatin1();
    const QString action = Text(fAction);
    // Borrowing words give side 1, lending words 2, RECALL 9 and REPAY 10. Any other word leaves
    // the side at 0.
    if (action == QLatin1String("BUY") || action == QLatin1String("BORROW"))
        r.nSide = 1;
    else if (action == QLatin1String("SELL") || action == QLatin1String("LEND"))
        r.nSide = 2;
    else if (action == QLatin1String("RECALL"))
        r.nSide = 9;
    else if (action == QLatin1String("REPAY"))
        r.nSide = 10;
    const QString validity = Text(fValidity);
    // Only GTDT (4) and GTD (5) carry an extra field: a date and a day count. An unknown validity
    // stays 0.
    if (validity == QLatin1String("DAY"))
        r.nValidity = 1;
    else if (validity == QLatin1String("IOC"))
        r.nValidity = 2;
    else if (validity == QLatin1String("GTC"))
        r.nValidity = 3;
    else if (validity == QLatin1String("GTDT")) {
        r.nValidity = 4;
        SubmitPut(r.szGoodTillDate, Text(fGoodTillDate));
    } else if (validity == QLatin1String("GTD")) {
        r.nValidity = 5;
        SubmitPut(r.szDays, Text(fDays));
    }
    const QString terms = Text(fSpecialTerms);
    // A minimum fill is taken only for ST orders (kind 2). MF on another book, or any word other
    // than MF or AON, leaves special terms at 0.
    if (terms == QLatin1String("MF") && r.nOrderKind == 2) {
        r.nSpecialTerms = 2;
        SubmitPut(r.szMinFillQty, Text(fMinFill));
    } else if (terms == QLatin1String("AON")) {
        r.nSpecialTerms = 1;
    }
    const QString proCli = Text(fProCli);
    // PRO gives 1, CLI 2, anything else 0.
    r.nProCli = proCli == QLatin1String("PRO") ? 1 : proCli == QLatin1String("CLI") ? 2 : 0;
}

// Builds the criteria record for a quick cancellation. Unlike FillOrderRecord it sends expiry,
// strike and option type as typed, and it accepts ALL as side 3 and as pro/cli 4. It keeps only 4
// characters of the branch and 5 of the user.
void COrderWindow::FillQuickCancelRecord(ORDER_RECORD& r) const
{
    std::memset(&r, 0, sizeof r);
    // Without init data the mode falls back to 6.
    r.nMode = m_pInitData ? m_pInitData->nMode : 6;
    SubmitPut(r.szInstrument, Text(fInstrument));
    // An empty symbol or series means every one, as their placeholders do.
    SubmitPut(r.szSymbol, Text(fSymbol).isEmpty() ? QStringLiteral("SYMBOL") : Text(fSymbol));
    SubmitPut(r.szSeries, Text(fSeries).isEmpty() ? QStringLiteral("SE") : Text(fSeries));
    SubmitPut(r.szExpiryDate, Text(fExpiry));
    SubmitPut(r.szStrikePrice, Text(fStrike));
    SubmitPut(r.szOptionType, Text(fOptionType));
    r.nOrderKind = OrderKindOf(Text(fBook));
    // SL is the only book that gets stop-loss flag 4 here.
    if (r.nOrderKind == 3)
        r.nStopLoss = 4;
    SubmitPut(r.szCancelAccount, Text(fAccount));
    const QString action = Text(fAction);
    if (action == QLatin1String("BUY") || action == QLatin1String("BORROW"))
        r.nSide = 1;
    else if (action == QLatin1String("RECALL"))
        r.nSide = 9;
    else if (action == QLatin1String("SELL") || action == QLatin1String("LEND"))
        r.nSide = 2;
    else if (action == QLatin1String("REPAY"))
        r.nSide = 10;
    else if (action == QLatin1String("ALL"))
        r.nSide = 3;
    const QString proCli = Text(fProCli);
    r.nProCli = proCli == QLatin1String("PRO") ? 1 : proCli == QLatin1String("CLI") ? 2 : proCli == QLatin1String("ALL") ? 4 : 0;
    // left() keeps the first characters, so "BR12345" becomes "BR12".
    SubmitPut(r.szBranchId, Text(fBranch).left(4));
    SubmitPut(r.szUserId, Text(fUser).left(5));
    // Copies four '0' characters without a terminator.
    std::memcpy(r.szFlagChars, "0000", 4);
}

// Checks and sends a new order. An auction order not opened from an auction reply (sub code other
// than 4) first asks the host about the security and returns. Any other order is validated, its
// client master and any changed participant are checked, its fields are saved and disabled, and
// SendAndComplete follows. Returns 0 only when the instrument type refuses the entry, otherwise 1.
int COrderWindow::SubmitEntry()
{
    m_bAwaitingInfo = 0;
    SetState(Validating);
    SettleParticipant();
    ORDER_RECORD rec;
    FillOrderRecord(rec);
    // The old order object is dropped before the instrument check, so a refused entry leaves none,
    // and Confirm and HandleReply then do nothing.
    m_pOrder.reset();
    if (InstrumentType(Text(fInstrument)) < 51) {
        // Only lending-market orders are entered here: say so instead of leaving the window in a
        // state that swallows every key.
        m_nOrderState = Refused;
        ShowError(QStringLiteral("Orders of this instrument cannot be entered in this market."), 2);
        return 0;
    }
    m_pOrder.reset(NewOrder());
    if (Text(fBook) == QLatin1String("AU") && m_nOpenSubCode != 4) {
        const QByteArray number = Text(fAuctionNumber).toLatin1();
        if (!m_pOrder->ValidateAuctionNumber(number.constData())) {
            RefuseWithOrderError();
            return 1;
        }
        const QByteArray symbol = Text(fSymbol).toLatin1();
        const int side = COrderZORA::AuctionSideOf(Text(fAction).toLatin1().constData());
        if (!m_pOrder->RequestSecurityInfo(symbol.constData(), u16(Text(fAuctionNumber).toUInt()), side)) {
            m_nOrderState = Refused;
            ShowError(QString::fromLatin1(kSendFailed), -1);
            return 1;
        }
        // The window now waits for reply 1741. HandleReply checks its symbol and series against
        // the form and posts it back as an open-task block of kind 4.
        m_bAwaitingInfo = 1;
        m_nAwaitedReply = TC_ORDER_RESPONSE_1741;
        return 1;
    }
    // The auction's answer says whether this order competes or solicits: the host needs the
    // role with the order, and the form has no field for it.
    if (rec.nOrderKind == 7 && m_nOpenSubCode == 4 && m_pStoredOrder)
        rec.cParticipantType = m_pStoredOrder->cParticipantType;
    if (!m_pOrder->Validate(rec)) {
        RefuseWithOrderError();
        return 1;
    }
    // The client master check runs for every pro/cli value other than PRO (1).
    if (rec.nProCli != 1)
        CheckClientMaster(gApp.m_nOrderDefaultsOption[1]);
    if (Text(fParticipant) != TrimmedText(rec.szParticipant)) {
        SubmitPut(rec.szParticipant, Text(fParticipant));
        m_pOrder->SetParticipant(rec);
        if (!m_pOrder->CheckParticipant()) {
            RefuseWithOrderError();
            return 1;
        }
    }
    // Must be set before SendAndComplete, because Confirm returns at once in any other state.
    m_nOrderState = AwaitingConfirm;
    // Confirm gives these fields back with RestoreFieldsEnabled(fRemarks) if the send fails.
    SaveFieldsAndDisable(fRemarks);
    return SendAndComplete();
}

int COrderWindow::SendAndComplete()
{
    // Market 0 only when the init data says 0; otherwise 1, also when there is no init data.
    const int market = m_pInitData && m_pInitData->nMarket == 0 ? 0 : 1;
    setFocus();
    if (ShellUtility().GetMarketSessionValue(u32(market)) == 1) {
        std::string prompt;
        const int kind = m_pOrder ? m_pOrder->GetConfirmationText(prompt) : 0;
        // Stops for the confirmation key only when the market session value is 1 and the order
        // gives a confirmation text of kind 1 or 2. Always returns 1.
        if (kind == 1 || kind == 2) {
            m_nOrderState = AwaitingConfirm;
            UpdateStatusLine();
            m_bAwaitingInfo = 0;
            return 1;
        }
    }
    // No confirmation wanted (or no prompt): the confirmation runs at once.
    m_nOrderState = AwaitingConfirm;
    Confirm();
    return 1;
}

// Called from SendAndComplete and SubmitCancellation. Acts only in AwaitingConfirm with both an
// order and init data. Mode 6 rebuilds the quick-cancel criteria from the form; every other mode
// sends the order object's record.
void COrderWindow::Confirm()
{
    if (!m_pOrder || !m_pInitData || m_nOrderState != AwaitingConfirm)
        return;
    SetState(Sending);
    if (m_pInitData->nMode == 6) {
        ORDER_RECORD rec;
        FillQuickCancelRecord(rec);
        // Set before the send and cleared if the send fails, so HandleReply never waits on a
        // request that did not go out.
        m_nAwaitedReply = TC_ORDER_RESPONSE_2061;
        if (!m_pOrder->SendQuickCancel(rec)) {
            m_nAwaitedReply = 0;
            // Re-enables fields up to kFieldCount - 1 and shows the order's text, or the
            // send-failure text when the order gives none.
            RestoreFieldsEnabled(kFieldCount - 1);
            RefuseWithOrderError(QString::fromLatin1(kSendFailed));
            return;
        }
        SetState(Complete);
        return;
    }
    const int sent = m_pOrder->Send();
    if (!sent) {
        // A send that failed is not "complete": say so and give the form back for editing.
        RestoreFieldsEnabled(fRemarks);
        m_nOrderState = Editing;
        ShowError(QString::fromLatin1(kSendFailed), -1);
        if (CGEdit* e = Edit(fBook))
            e->setFocus();
        return;
    }
    // Records the request so HandleRefusal can match a later host refusal to it. HandleRefusal
    // also needs state Complete, which is set next.
    NoteSentRequest();
    SetState(Complete);
    AfterConfirmRemember();
    // Without an order object, HandleReply ignores replies until a new order is made.
    m_pOrder.reset();
}

// Keeps what a refusal is matched on: the mode, for modify or cancel the order number (from the
// stored order, else the loaded details), plus symbol, series and side. Any earlier refusal text
// is cleared. Borrowing words and RECALL count as side 1 and everything else as 2, so REPAY is 2
// here but 10 in the record.
void COrderWindow::NoteSentRequest()
{
    m_Sent = SentRequest{};
    m_strHostRefusal.clear();
    // With m_Sent left at mode 0, HandleRefusal ignores every refusal.
    if (!m_pInitData)
        return;
    m_Sent.mode = m_pInitData->nMode;
    if (m_Sent.mode == 3 || m_Sent.mode == 4) {
        const ORDER_RECORD& details = m_Sent.mode == 3 ? m_ModifyRecord : m_CancelRecord;
        m_Sent.orderNumber = m_pStoredOrder ? m_pStoredOrder->dOrderNumber : details.dOrderNumber;
    }
    m_Sent.symbol = Text(fSymbol);
    m_Sent.series = Text(fSeries);
    const QString action = Text(fAction);
    m_Sent.side = action == QLatin1String("BUY") || action == QLatin1String("BORROW") || action == QLatin1String("RECALL")
                      ? 1
                      : 2;
}

void COrderWindow::AfterConfirmRemember()
{
    // Instrument types 51 and up use client detail 1, others 0. A pro/cli other than CLI or PRO
    // leaves nField3 as it was.
    const int index = InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    CLIENT_DETAIL& detail = g_ClientDetail[index];
    SubmitPut(detail.szField5, Text(fParticipant));
    SubmitPut(detail.szField2, Text(fAccount));
    const QString proCli = Text(fProCli);
    if (proCli == QLatin1String("CLI"))
        detail.nField3 = 2;
    else if (proCli == QLatin1String("PRO"))
        detail.nField3 = 1;
}

// First step of a modification or cancellation. Only market ZORA loads the order named in the
// order number field, into m_ModifyRecord in mode 3 and into m_CancelRecord otherwise.
// LoadOrderForModify returns 0 when loaded, 69 when the order was asked from the host, and any
// other code when refused.
int COrderWindow::GetModificationDetails()
{
    SetState(Validating);
    m_pOrder.reset();
    const QString market = Text(fMarket);
    if (market == QLatin1String("CM")) {
        m_nOrderState = Refused;
        // CM is refused at field 98. Any other market word except ZORA gets only a message box.
        ShowError(QStringLiteral("Orders of this market cannot be changed here."), 98);
        return 0;
    }
    if (market != QLatin1String("ZORA")) {
        if (CGStatic* s = GetStatic(sStatusLeft))
            s->clear();
        kz::MessageBox(QStringLiteral("Invalid mkt-type ! "));
        return 0;
    }
    m_pOrder.reset(NewOrder());
    const bool modification = m_pInitData && m_pInitData->nMode == 3;
    ORDER_RECORD& rec = modification ? m_ModifyRecord : m_CancelRecord;
    std::memset(&rec, 0, sizeof rec);
    rec.nMode = modification ? 3 : 4;
    const QByteArray number = Text(fOrderNumber).toLatin1();
    const int result = m_pOrder->LoadOrderForModify(number.constData(), &rec);
    switch (result) {
    case 0:
        SetState(AwaitingConfirm);
        // Market and order number are locked once the order is loaded.
        EnableField(fMarket, false);
        EnableField(fOrderNumber, false);
        // Posts the loaded record to this window as a WM_OPEN_TASK block: kind 1 for a
        // modification, 2 for a cancellation. HandleReply posts the same kinds for reply 1711 and
        // the details response.
        gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(this), static_cast<u16>(WM_OPEN_TASK),
                                         modification ? 1 : 2, &rec, static_cast<i16>(sizeof rec));
        return 1;
    case 69: {
        // The host will answer with 1711 for a modification or the details response for a
        // cancellation. Meanwhile the order's text, or Retrieving..., is shown at field 66.
        m_nAwaitedReply = modification ? TC_ORDER_RESPONSE_1711 : TC_ORDER_DETAILS_RESPONSE;
        RefuseWithOrderError(QStringLiteral("Retrieving..."), 66);
        return 1;
    }
    default: {
        // Result 101 shows a support message when the order gives no text. Any other code shows
        // only the order's text.
        RefuseWithOrderError(result == 101 ? QStringLiteral("Communications has failed - Call Support") : QString(), 66);
        return 1;
    }
    }
}

int COrderWindow::GetCancellationDetails()
{
    // GetModificationDetails picks m_CancelRecord and open-task kind 2 from the mode.
    return GetModificationDetails();
}

// Second step of a modification. Builds the record from the edited form, forces mode 3 and takes
// the order number, host references and token from the stored order. The order object from the
// load step is reused; a new one is given the stored order as its original before validation.
int COrderWindow::SubmitModification()
{
    m_bAwaitingInfo = 0;
    SetState(Validating);
    SettleParticipant();
    ORDER_RECORD rec;
    FillOrderRecord(rec);
    rec.nMode = 3;
    if (m_pStoredOrder) {
        // The host's references and the order number travel with the change.
        rec.dOrderNumber = m_pStoredOrder->dOrderNumber;
        rec.lHostRef1 = m_pStoredOrder->lHostRef1;
        rec.lHostRef2 = m_pStoredOrder->lHostRef2;
        rec.lHostRef3 = m_pStoredOrder->lHostRef3;
        rec.dHostRef4 = m_pStoredOrder->dHostRef4;
        rec.lHostRef5 = m_pStoredOrder->lHostRef5;
        rec.lToken = m_pStoredOrder->lToken;
    }
    if (!m_pOrder) {
        m_pOrder.reset(NewOrder());
        if (m_pStoredOrder)
            m_pOrder->SetOriginalRecord(*m_pStoredOrder);
    }
    if (!m_pOrder->Validate(rec)) {
        RefuseWithOrderError();
        return 1;
    }
    if (rec.nProCli != 1)
        CheckClientMaster(gApp.m_nOrderDefaultsOption[1]);
    m_nOrderState = AwaitingConfirm;
    SaveFieldsAndDisable(fRemarks);
    return SendAndComplete();
}

// Sends the stored order, or else the loaded cancel record, with mode 4; the form is not read. It
// confirms at once only when the market session value is 0, otherwise it stays in AwaitingConfirm.
int COrderWindow::SubmitCancellation()
{
    m_bAwaitingInfo = 0;
    if (!m_pOrder) {
        m_pOrder.reset(NewOrder());
        if (m_pStoredOrder)
            m_pOrder->SetOriginalRecord(*m_pStoredOrder);
    }
    ORDER_RECORD rec = m_pStoredOrder ? *m_pStoredOrder : m_CancelRecord;
    rec.nMode = 4;
    // Kept so NoteSentRequest can fall back to this record's order number.
    m_CancelRecord = rec;
    m_pOrder->Validate(rec);
    m_nOrderState = AwaitingConfirm;
    setFocus();
    UpdateStatusLine();
    const int market = m_pInitData && m_pInitData->nMarket == 0 ? 0 : 1;
    if (ShellUtility().GetMarketSessionValue(u32(market)) == 0)
        Confirm();
    return 1;
}

// First step of a quick cancellation, only for market 1. Sends the criteria and waits for reply
// 1731, which carries the host's count of matching orders. HandleReply then shows the count and
// waits for 2061. Confirm sends the criteria again.
int COrderWindow::SubmitQuickCancel()
{
    m_bAwaitingInfo = 0;
    SetState(Validating);
    ORDER_RECORD rec;
    FillQuickCancelRecord(rec);
    // Records which fields up to fRemarks are enabled before any reply disables them.
    for (int n = 0; n <= fRemarks; ++n)
        m_bFieldEnabled[n] = IsFieldEnabled(n) ? 1 : 0;
    m_pOrder.reset();
    // Also refused when there is no init data.
    if (!m_pInitData || m_pInitData->nMarket != 1) {
        m_nOrderState = Refused;
        ShowError(QStringLiteral("Quick cancellation is not available in this market."), -1);
        return 0;
    }
    m_pOrder.reset(NewOrder());
    // The first step asks the host how many orders match (1730); the count comes back as 1731.
    m_nAwaitedReply = TC_ORDER_RESPONSE_1731;
    if (!m_pOrder->SendQuickCancel(rec)) {
        m_nAwaitedReply = 0;
        RefuseWithOrderError(QString::fromLatin1(kSendFailed));
        RestoreFieldsEnabled(fRemarks);
        return 1;
    }
    return 1;
}

// --- Host replies ----------------------------------------------------------------------------------

LRESULT COrderWindow::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    // The market is the low byte of wParam, so 0x0101 gives 1. A window whose frame is hidden
    // returns 0 and does not handle the block.
    const int market = int(wParam & 0xFF);
    LRESULT result = 1;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        if (m_pFrame && !m_pFrame->isVisible()) {
            result = 0;
            return;
        }
        HandleReply(market, data, size);
    });
    return result;
}

void COrderWindow::HandleReply(int market, const unsigned char* data, std::size_t size)
{
    // Every order window receives these replies: only the one that asked applies them.
    if (!m_pInitData || !m_pOrder || !m_nAwaitedReply || !data || size < 10)
        return;
    // Replies 1731 and 2061 are each accepted while waiting for the other; any other code must
    // equal m_nAwaitedReply.
    const i16 code = hostmsg::GetTransactionCode(data);
    if (code != m_nAwaitedReply && !(m_nAwaitedReply == TC_ORDER_RESPONSE_2061 && code == TC_ORDER_RESPONSE_1731) &&
        !(m_nAwaitedReply == TC_ORDER_RESPONSE_1731 && code == TC_ORDER_RESPONSE_2061))
        return;
    // Only markets 0 and 1 update the init data; other values leave it unchanged.
    if (market == 0 || market == 1)
        m_pInitData->nMarket = i16(market);
    ORDER_RECORD rec;
    std::memset(&rec, 0, sizeof rec);
    rec.nSide = m_pInitData->nSide;
    // An entry window reads the book from the form; other modes read it from the init data.
    const QString book = m_pInitData->nMode == 5 ? Text(fBook) : TrimmedText(m_pInitData->szBook);
    rec.nOrderKind = OrderKindOf(book);
    rec.nMode = m_pInitData->nMode;
    int replyCode = 0;
    std::string text;
    OTHostMessage msg{data, size};
    int ok = m_pOrder->HandleReply(msg, &rec, &replyCode, text);
    // For an auction inquiry answered in market 0, the reply's symbol and series must match the
    // form, unless both still hold the placeholders SYMBOL and SE. For example, form ABC/EQ with
    // reply ABC/BE is refused at field 23.
    if (ok == 1 && replyCode == TC_ORDER_RESPONSE_1741 && market == 0) {
        const bool placeholders = Text(fSymbol) == QLatin1String("SYMBOL") && Text(fSeries) == QLatin1String("SE");
        if (!placeholders && (Text(fSymbol) != TrimmedText(rec.szSymbol) || Text(fSeries) != TrimmedText(rec.szSeries))) {
            ok = 0;
            text = "Mismatch in auction number and security code- Please enter the correct auction number";
        }
    }
    // Cleared before either branch so a repeated reply is ignored. The quick-cancel branch may set
    // it again to wait for 2061.
    m_nAwaitedReply = 0;
    if (ok == 1) {
        if (!text.empty() && m_pInitData->nMode == 6) {
            m_nOrderState = AwaitingConfirm;
            UpdateStatusLine();
            if (CGStatic* s = GetStatic(sStatusRight)) {
                s->setText(QString::fromStdString(text));
                s->show();
            }
            for (int n = 0; n < kFieldCount; ++n)
                EnableField(n, false);
            setFocus();
            if (replyCode == TC_ORDER_RESPONSE_2061) {
                // The host has taken the cancellation: sending, as after the confirmation key.
                // Every key but Esc waits; Esc closes the form in any state.
                m_nOrderState = Sending;
            } else {
                m_nAwaitedReply = TC_ORDER_RESPONSE_2061;
            }
        }
        // Replies 1711, the details response and 1741 are posted to this window as open-task kinds
        // 1, 2 and 4. Other codes post nothing.
        const u16 kind = replyCode == TC_ORDER_RESPONSE_1711        ? 1
                         : replyCode == TC_ORDER_DETAILS_RESPONSE ? 2
                         : replyCode == TC_ORDER_RESPONSE_1741    ? 4
                                                                  : 0;
        if (kind)
            gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(this), static_cast<u16>(WM_OPEN_TASK), kind, &rec,
                                             static_cast<i16>(sizeof rec));
    } else {
        // Every failure returns to Entry and shows the text, at field 23 for an auction reply. A
        // failed quick cancel also gets its fields back.
        if (m_pInitData->nMode == 6)
            RestoreFieldsEnabled(fRemarks);
        m_nOrderState = Entry;
        ShowError(QString::fromStdString(text), replyCode == TC_ORDER_RESPONSE_1741 ? 23 : -1);
    }
    m_bAwaitingInfo = 0;
}

LRESULT COrderWindow::OnOrderConfirmState(WPARAM, LPARAM)
{
    // Acts only on a quick-cancel window still in Validating. It passes through AwaitingConfirm
    // only to update the status line, disables every field and ends in Sending. Always returns 0.
    if (!m_pInitData || m_pInitData->nMode != 6 || m_nOrderState != Validating)
        return 0;
    m_nOrderState = AwaitingConfirm;
    UpdateStatusLine();
    if (CGStatic* s = GetStatic(sStatusRight)) {
        s->clear();
        s->show();
    }
    for (int n = 0; n < kFieldCount; ++n)
        EnableField(n, false);
    setFocus();
    m_nOrderState = Sending;
    return 0;
}

// --- The host's refusals -----------------------------------------------------------------------------

LRESULT COrderWindow::OnOrderRefused(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 1;
    // Like OnDataBlock: a window whose frame is hidden returns 0 and does not handle the block.
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        if (m_pFrame && !m_pFrame->isVisible()) {
            result = 0;
            return;
        }
        HandleRefusal(data, size);
    });
    return result;
}

void COrderWindow::HandleRefusal(const unsigned char* data, std::size_t size)
{
    // Only a request this window sent and shows done: another task, or the form given back for
    // editing, has nothing the refusal could be about.
    if (!m_Sent.mode || m_nOrderState != Complete || !data || size < kOrderMsgSize)
        return;
    hostmsg::ByteReader r(data, size);
    const auto text = [data](std::size_t at, std::size_t width) {
        return QString::fromLatin1(reinterpret_cast<const char*>(data) + at, qsizetype(width)).trimmed();
    };
    bool ours = false;
    if (m_Sent.mode == 5) {
        // The host numbers an entry in its answer: a refused entry is known by its contract and side.
        const i16 code = hostmsg::GetTransactionCode(data);
        // An entry is matched on its code, the symbol (10 bytes at 52), the series (2 bytes at 62)
        // and the side at 92.
        ours = (code == TC_ORDER_ENTRY_REJECTED || code == TC_ORDER_MSG_2231 || code == TC_ORDER_MSG_2076) &&
               text(52, 10) == m_Sent.symbol && text(62, 2) == m_Sent.series && r.U16(92) == m_Sent.side;
    } else {
        // A modification or cancellation is matched on the order number read at 72.
        ours = r.F64(72) == m_Sent.orderNumber;
    }
    if (!ours)
        return;
    // The reason is the text that follows the fixed kOrderMsgSize bytes.
    const std::string said = hosttext::ReplyText(data, size, kOrderMsgSize, size - kOrderMsgSize,
                                                 "order refusal " + std::to_string(hostmsg::GetTransactionCode(data)) +
                                                     " reason");
    QString reason = QString::fromLatin1(said.c_str()).trimmed();
    if (reason.isEmpty())
        reason = QStringLiteral("request rejected");
    const QString caption = m_Sent.mode == 3   ? QStringLiteral("ORDER MODIFICATION")
                            : m_Sent.mode == 4 ? QStringLiteral("ORDER CANCELLATION")
                                               : QStringLiteral("ORDER ENTRY");
    m_strHostRefusal = caption + QStringLiteral(": ") + reason;
    // Cleared so each request's refusal is reported once; a second refusal finds mode 0 and is
    // ignored.
    m_Sent = SentRequest{};
    UpdateStatusLine();
}
