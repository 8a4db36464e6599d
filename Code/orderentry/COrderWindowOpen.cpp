// The order window's openings by mode, the reset of its form, its value lists and layouts.
#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/COrderZORA.h"
#include "orderentry/TrimmedText.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"
#include "shell/MdiHost.h"
#include "shell/UtilityUi.h"
#include "controls/ControlSession.h"
#include "core/WindowTypes.h"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

template <std::size_t N>
void OpenPut(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (text)
        std::memcpy(field, text, strnlen(text, N - 1));
}

bool LoggedOn(int market)
{
    return market >= 0 && market < 2 && gApp.m_MarketSession[market].m_bLoggedOn;
}

QString BrokerId(int market)
{
    if (market < 0 || market > 1)
        return {};
    return TrimmedText(gApp.m_MarketSession[market].m_szBrokerId);
}

const char* const kBookWords[] = {"RL", "ST", "OL", "RD", "AU", "SL", "NT", "MT", "ALL"};

// Which markets the user is signed on to.
enum SignedOn { Neither, CapitalOnly, LendingOnly, Both };

SignedOn SignedOnState()
{
    const bool capital = LoggedOn(0), lending = LoggedOn(1);
    if (capital && lending)
        return Both;
    if (capital)
        return CapitalOnly;
    if (lending)
        return LendingOnly;
    return Neither;
}

bool IsOneOf(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text == QLatin1String(w))
            return true;
    return false;
}

// Books that only the capital market trades. Auctions run in both markets here: the lending
// market's auction requests carry book 7 and its auction numbers are checked by its order object.
bool CapitalOnlyBook(const QString& book)
{
    return IsOneOf(book, {"OL", "RD", "ST", "NT"});
}

const char* SideWord(int side)
{
    switch (side) {
    case 1: return "BORROW";
    case 2: return "LEND";
    case 9: return "RECALL";
    case 10: return "REPAY";
    default: return "";
    }
}

// The field's list emptied for a refill; null when the form has no such field.
CGEdit* ClearedList(CGEdit* e)
{
    if (e)
        e->ClearList();
    return e;
}

// A market's word in the Market field; empty for a number that names no market.
QString MarketWord(int market)
{
    return market == 0 ? QStringLiteral("CM") : market == 1 ? QStringLiteral("ZORA") : QString();
}

// The market whose values a list offers: the one signed on, or when both are, the one `whenBoth`
// picks; -1 when neither is.
template <class Pick>
int SignedOnMarket(Pick whenBoth)
{
    switch (SignedOnState()) {
    case LendingOnly: return 1;
    case CapitalOnly: return 0;
    case Both: return whenBoth();
    case Neither: break;
    }
    return -1;
}

// Account with its prompt, taking input or not, and Participant, both taking input and shown or
// neither.
void ResetAccountFields(COrderWindow& w, bool accountInput, bool participant)
{
    w.ResetField(COrderWindow::fAccount, QStringLiteral("ACCOUNT"), accountInput, true);
    w.EnableField(COrderWindow::fParticipant, participant);
    w.ShowField(COrderWindow::fParticipant, participant);
}

// The Market field with its list refilled with the markets logged on; null without the field.
CGEdit* LoggedOnMarketList(const COrderWindow& w)
{
    CGEdit* e = ClearedList(w.Edit(COrderWindow::fMarket));
    if (!e)
        return nullptr;
    for (int market : {0, 1})
        if (LoggedOn(market))
            e->AddListItem(MarketWord(market), UINT(market));
    return e;
}

} // namespace

// --- Opening -----------------------------------------------------------------------------------

LRESULT COrderWindow::OnOpenTask(WPARAM wParam, LPARAM lParam)
{
    const int subCode = int(wParam & 0xFFFF);
    if (!lParam) {
        // A shell command without data (the task list's reopen): nothing to take over.
        return CMDIChildView::InitTask(subCode, lParam);
    }
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        OpenTask(subCode, data, size);
    });
    return 1;
}

void COrderWindow::OpenTask(int subCode, const void* data, std::size_t size)
{
    m_strPriceMemo.clear();
    m_bNoPriceMemo = 1;
    m_bPriceMemoShown = 1;
    m_strClientAccount.clear();
    m_strClientParticipant.clear();
    m_nOpenSubCode = subCode;
    PlaceStrip();

    if (subCode == 1 || subCode == 2 || subCode == 4) {
        // A record shorter than the order record is not one: drop it.
        if (!data || size < sizeof(ORDER_RECORD))
            return;
        ORDER_RECORD record;
        std::memcpy(&record, data, sizeof record);
        StoreOrderRecord(record);
        if (subCode == 4) {
            ShowAuctionDetails();
            // The state gate holds after this opening too: the form is open for editing again,
            // or every key but Esc would stay swallowed in the validating state.
            SetState(Editing);
        } else {
            m_bOrderLoaded = 1;
            ShowStoredOrder(m_pStoredOrder.get(), subCode == 1);
            if (subCode == 1) {
                m_strClientAccount = Text(fAccount);
                m_strClientParticipant = Text(fParticipant);
                if (CGEdit* e = Edit(fBook))
                    e->setFocus();
            } else {
                setFocus();
            }
        }
        return;
    }
    m_nOpenSubCode = -1;
    if (!data || size < sizeof(ORDER_INIT_DATA))
        return;
    ORDER_INIT_DATA init;
    std::memcpy(&init, data, sizeof init);
    // A cancellation picked from the outstanding orders while a modification is open stays a
    // modification.
    if (m_pInitData && init.nSource == 14 && (m_pInitData->nMode == 3 || m_pInitData->nMode == 4))
        init.nMode = m_pInitData->nMode;
    StoreInitData(init);
    ApplySideColours();
    switch (m_pInitData->nMode) {
    case 5:
        m_bOrderLoaded = 0;
        m_bAwaitingInfo = 0;
        if (OpenEntry()) {
            m_strClientAccount = Text(fAccount);
            m_strClientParticipant = Text(fParticipant);
        }
        break;
    case 3:
        m_bOrderLoaded = 0;
        OpenModification();
        break;
    case 4:
        m_bOrderLoaded = 0;
        OpenCancellation();
        break;
    case 6: OpenQuickCancellation(); break;
    default: break;
    }
}

void COrderWindow::StoreInitData(const ORDER_INIT_DATA& d)
{
    if (!m_pInitData) {
        m_pInitData = std::make_unique<ORDER_INIT_DATA>();
        std::memset(m_pInitData.get(), 0, sizeof(ORDER_INIT_DATA));
    }
    ORDER_INIT_DATA& r = *m_pInitData;
    r.nSide = d.nSide;
    r.nMode = d.nMode;
    r.dOrderNumber = d.dOrderNumber;
    r.nSource = d.nSource;
    r.nMarket = d.nMarket;
    // Texts up to their zero, cut to the field so that an unterminated text cannot run over.
    auto copy = [](auto& to, const auto& from) {
        std::memset(to, 0, sizeof to);
        std::memcpy(to, from, strnlen(from, sizeof to - 1));
    };
    copy(r.szBook, d.szBook);
    copy(r.szInstrument, d.szInstrument);
    copy(r.szSymbol, d.szSymbol);
    copy(r.szSeries, d.szSeries);
    copy(r.szExpiryDate, d.szExpiryDate);
    copy(r.szStrikePrice, d.szStrikePrice);
    copy(r.szOptionType, d.szOptionType);
    copy(r.szQuantity, d.szQuantity);
    copy(r.szPrice, d.szPrice);
    copy(r.szAccount, d.szAccount);
    copy(r.szRemarks, d.szRemarks);
    r.nProCli = d.nProCli;
    r.bSubmitAtOnce = d.bSubmitAtOnce;
    r.nFocusReturn = d.nFocusReturn;
    if (d.nSource == 17)
        r.nAuctionNumber = d.nAuctionNumber;
}

void COrderWindow::StoreOrderRecord(const ORDER_RECORD& record)
{
    m_pStoredOrder = std::make_unique<ORDER_RECORD>(record);
}

int COrderWindow::OpenEntry()
{
    ResetForm();
    EnableField(fAction, true);
    RestoreStandardLayout();
    if (CGEdit* e = Edit(fPrice))
        e->SetDecimalDigits(6, 2);
    if (CGEdit* e = Edit(fTrigger))
        e->SetDecimalDigits(6, 2);
    SetText(fRemarks, QString());
    ShowField(fRemarks, false);
    if (!FillFormFromInitialData()) {
        CloseTask();
        return 0;
    }
    if (CGEdit* e = Edit(fOpenClose))
        e->ClearList();
    if (CGEdit* e = Edit(fCoverUncover))
        e->ClearList();
    if (m_pFrame)
        m_pFrame->SetTaskVisible(5);
    show();
    if (TrimmedText(m_pInitData->szSymbol) != QLatin1String("SYMBOL")) {
        const int f = TrimmedText(m_pInitData->szBook) == QLatin1String("AU") ? fAuctionNumber : fQuantity;
        if (CGEdit* e = Edit(f))
            e->selectAll();
    } else if (CGEdit* e = Edit(fBook)) {
        e->selectAll();
    }
    SetState(Entry);
    update();
    if (m_pInitData->nSource == 17)
        SubmitOrder();
    if (!isVisible())
        return 1;
    // The focus steps run in order and the last one wins: an auction inquiry on top keeps its
    // keys for this window (resize lock 2) and is passed by on the way; the market by price
    // window the order came from takes the focus back when it asked for it, else the Action
    // field has it, with the Quantity, Auction number or Book type text already selected.
    FocusTopWindow(WindowType::AucInquiry, true);
    if (m_pInitData->nFocusReturn != 1 || !FocusTopWindow(WindowType::MBP, true)) {
        if (CGEdit* e = Edit(fAction))
            e->setFocus();
    }
    return 1;
}

bool COrderWindow::FocusTopWindow(int windowType, bool lock)
{
    CMDIChildView* view = ShellUtility().GetTopWindowOfType(windowType);
    CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame || !frame->isVisible())
        return false;
    if (lock)
        frame->SetResizeLock(2);
    frame->setFocus(Qt::OtherFocusReason);
    return true;
}

// The order-number step of a modification or a cancellation: the user picks the order in the
// outstanding orders window on top, whose keys come here; without one the number is typed.
void COrderWindow::FocusOrderNumberStep()
{
    if (FocusTopWindow(WindowType::OutstandingOrdersInq, false))
        return;
    if (m_pFrame)
        m_pFrame->setFocus(Qt::OtherFocusReason);
    if (CGEdit* e = Edit(fOrderNumber))
        e->setFocus();
}

QRect COrderWindow::StripRect(int screenWidth, const QRect* messageWindow, int captionHeight)
{
    constexpr int kStripHeight = 67;
    QRect r(0, 500, screenWidth, kStripHeight);
    // Just above the message window, whose newest lines (an order's replies) stay in sight.
    if (messageWindow && messageWindow->isValid())
        r.moveBottom(messageWindow->top() - 1);
    if (captionHeight > 0)
        r.setTop(r.top() - captionHeight - 4);
    return r;
}

void COrderWindow::PlaceStrip()
{
    if (!m_pFrame)
        return;
    QRect message;
    const QRect* under = nullptr;
    if (auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MessageWindow, 0).pWnd))
        if (CMDIChild* frame = view->GetParentFrame()) {
            message = frame->GetWindowRect();
            under = &message;
        }
    const int caption = m_pFrame->HasCaption() ? ScreenMetrics::Get().cyCaption : 0;
    m_pFrame->MoveWindowScreen(StripRect(ScreenMetrics::Get().cxScreen, under, caption));
    m_pFrame->update();
}

int COrderWindow::OpenModification()
{
    return OpenOrderNumberStep(true);
}

int COrderWindow::OpenCancellation()
{
    return OpenOrderNumberStep(false);
}

// A modification or a cancellation starts with the order number (asked for at once when the
// opener says so).
int COrderWindow::OpenOrderNumberStep(bool modification)
{
    PrepareOrderNumberForm();
    RestoreStandardLayout();
    if (m_pFrame)
        m_pFrame->SetTaskVisible(5);
    show();
    FocusOrderNumberStep();
    SetState(Entry);
    if (m_pInitData->bSubmitAtOnce)
        modification ? GetModificationDetails() : GetCancellationDetails();
    return 1;
}

int COrderWindow::OpenQuickCancellation()
{
    if (!PrepareQuickCancelForm())
        return 1;
    ApplyQuickCancelLayout();
    if (m_pFrame)
        m_pFrame->SetTaskVisible(5);
    show();
    const int market = CAppSession::GetMarketIndex(Text(fMarket));
    const int userType = market >= 0 && market < 2 ? gApp.m_MarketSession[market].m_nUserType : -1;
    const int f = userType == 4 ? fBranch : userType == 5 ? fUser : fProCli;
    if (CGEdit* e = Edit(f))
        e->setFocus();
    SetState(Entry);
    return 1;
}

void COrderWindow::CopyOrderToInitData(ORDER_RECORD* order)
{
    if (!order)
        return;
    if (!m_pInitData) {
        m_pInitData = std::make_unique<ORDER_INIT_DATA>();
        std::memset(m_pInitData.get(), 0, sizeof(ORDER_INIT_DATA));
    }
    ORDER_INIT_DATA& r = *m_pInitData;
    r.nSide = order->nSide;
    r.nMode = order->nMode;
    const char* book = "";
    switch (order->nOrderKind) {
    case 1: book = "RL"; break;
    case 2: book = "ST"; break;
    case 3: book = "SL"; break;
    case 4: book = "NT"; break;
    case 5: book = "OL"; break;
    case 6: book = "RD"; break;
    case 7: book = "AU"; break;
    case 10: book = "MT"; break;
    default: break;
    }
    OpenPut(r.szBook, book);
    OpenPut(r.szInstrument, TrimmedText(order->szInstrument).toLatin1().constData());
    OpenPut(r.szSymbol, TrimmedText(order->szSymbol).toLatin1().constData());
    if (InstrumentType(TrimmedText(order->szInstrument)) < 51) {
        OpenPut(r.szSeries, TrimmedText(order->szSeries).toLatin1().constData());
        OpenPut(r.szExpiryDate, "-1");
        OpenPut(r.szStrikePrice, "-1");
        OpenPut(r.szOptionType, "XX");
    } else {
        OpenPut(r.szSeries, TrimmedText(order->szSeries).toLatin1().constData());
        OpenPut(r.szExpiryDate, TrimmedText(order->szExpiryDate).toLatin1().constData());
        OpenPut(r.szStrikePrice, TrimmedText(order->szStrikePrice).toLatin1().constData());
        OpenPut(r.szOptionType, TrimmedText(order->szOptionType).toLatin1().constData());
    }
    SetText(fInstrument, TrimmedText(order->szInstrument));
    OpenPut(r.szQuantity, TrimmedText(order->szQuantity).toLatin1().constData());
    // The stored price loses its leading blanks in the record itself.
    const QByteArray price = TrimmedText(order->szPrice).toLatin1();
    OpenPut(order->szPrice, price.constData());
    OpenPut(r.szPrice, price.constData());
    r.nProCli = order->nProCli;
    OpenPut(r.szAccount, TrimmedText(order->szAccount).toLatin1().constData());
}

// Special terms, client, participant, account and validity of a stored order; a modification
// keeps the client fields (and the lending market's action) as they are.
void COrderWindow::ShowStoredTermsAndClient(const ORDER_RECORD& order, bool modification)
{
    if (order.nSpecialTerms == 1 || order.nSpecialTerms == 2) {
        ShowField(fSpecialTerms, true);
        EnableField(fSpecialTerms, true);
        SelectWord(fSpecialTerms, QLatin1String(order.nSpecialTerms == 1 ? "AON" : "MF"));
        // The terms shape their fields as when the trader chose them.
        Validate(fSpecialTerms);
    }
    if (order.nProCli == 1) {
        SelectWord(fProCli, QStringLiteral("PRO"));
        SetProAccountFields();
    } else if (order.nProCli == 2) {
        SelectWord(fProCli, QStringLiteral("CLI"));
        SetClientAccountFields();
    }
    if (modification) {
        for (int f : {fProCli, fParticipant, fAccount})
            EnableField(f, false);
        if (m_pInitData->nMarket == 1)
            EnableField(fAction, false);
    }
    if (!TrimmedText(order.szParticipant).isEmpty())
        SetText(fParticipant, TrimmedText(order.szParticipant));
    if (!TrimmedText(order.szAccount).isEmpty())
        SetText(fAccount, TrimmedText(order.szAccount));
    static const char* const kValidity[] = {"", "DAY", "IOC", "GTC", "GTDT", "GTD"};
    if (order.nValidity >= 1 && order.nValidity <= 5) {
        SelectWord(fValidity, QLatin1String(kValidity[order.nValidity]));
        ApplyValidityRules();
    }
}

// The stored order's counter party, quantities, prices, dates and auction fields.
void COrderWindow::ShowStoredOptionalFields(const ORDER_RECORD& order)
{
    SetText(fCounterParty, TrimmedText(order.szCounterPartyId));
    const int kind = order.nOrderKind;
    if (kind == 3 || kind == 10 || kind == 6 || kind == 7 || kind == 4)
        ShowField(fDisclosed, false);
    if (!TrimmedText(order.szDisclosedQty).isEmpty())
        SetText(fDisclosed, TrimmedText(order.szDisclosedQty));
    SetText(fMinFill, TrimmedText(order.szMinFillQty));
    SetText(fTrigger, TrimmedText(order.szTriggerPrice));
    SetText(fDays, TrimmedText(order.szDays));
    SetText(fGoodTillDate, TrimmedText(order.szGoodTillDate));
    SetText(fAuctionNumber, TrimmedText(order.szAuctionNumber));
    SetText(fSettlement, QString::number(order.nSettlementPeriod));
    SetText(fCompetitor, TrimmedText(order.szCompetitorPeriod));
    SetText(fSolicitor, TrimmedText(order.szSolicitorPeriod));
}

void COrderWindow::ShowStoredOrder(ORDER_RECORD* order, bool modification)
{
    if (!order)
        return;
    for (int f : {fMarket, fOrderNumber})
        ShowField(f, false);
    for (int s : {sModeCaption, sMarketCaption, sOrderCaption})
        if (CGStatic* st = GetStatic(s))
            st->hide();
    CopyOrderToInitData(order);
    ResetForm();
    FillFormFromInitialData();
    RestoreStandardLayout();
    if (modification) {
        if (CGEdit* e = Edit(fPrice))
            e->SetDecimalDigits(6, 2);
        if (CGEdit* e = Edit(fTrigger))
            e->SetDecimalDigits(6, 2);
    }
    SetText(fAccount, TrimmedText(order->szAccount));
    SetText(fRemarks, QString());
    ShowField(fRemarks, false);
    SetText(fParticipant, TrimmedText(order->szParticipant));
    if (modification) {
        // Open/Close and Cover/Uncover select the stored order's flag characters from their
        // lists. Nothing fills those lists in this market (the reset empties them), so nothing
        // is selected and both fields stay empty and hidden.
        const struct { int field; char flag; } flags[] = {{fOpenClose, order->szFlagChars[1]},
                                                          {fCoverUncover, order->szFlagChars[2]}};
        for (const auto& f : flags)
            if (f.flag > ' ' && f.flag < 127)
                SelectWord(f.field, QString(QLatin1Char(f.flag)));
    }
    ShowStoredTermsAndClient(*order, modification);
    ShowStoredOptionalFields(*order);
    if (modification) {
        for (int f = fInstrument; f <= fOptionType; ++f)
            EnableField(f, false);
    } else {
        for (int f = 0; f <= fRemarks; ++f)
            EnableField(f, false);
    }
    SetState(Entry);
    update();
}

void COrderWindow::ShowAuctionDetails()
{
    if (!m_pStoredOrder)
        return;
    ORDER_RECORD& r = *m_pStoredOrder;
    // The auction's security is one of the market the order is entered in: the form keeps its
    // lending instrument (a capital-market instrument here would refuse every auction order).
    QString instrument = Text(fInstrument);
    if (InstrumentType(instrument) < 51)
        instrument = QStringLiteral("EQUITY");
    const QByteArray name = instrument.toLatin1();
    OpenPut(r.szInstrument, name.constData());
    SetText(fInstrument, instrument);
    SetText(fSymbol, TrimmedText(r.szSymbol));
    SetText(fSeries, TrimmedText(r.szSeries));
    SetText(fPrice, TrimmedText(r.szPrice));
    SetText(fRemarks, QStringLiteral("REMARKS"));
    for (int f : {fBook, fInstrument, fSymbol, fSeries, fAuctionNumber, fSettlement, fCompetitor, fSolicitor})
        EnableField(f, false);
    SetText(fAuctionNumber, TrimmedText(r.szAuctionNumber));
    SetText(fSettlement, QString::number(r.nSettlementPeriod));
    SetText(fCompetitor, TrimmedText(r.szCompetitorPeriod));
    SetText(fSolicitor, TrimmedText(r.szSolicitorPeriod));
    if (CGEdit* e = Edit(fQuantity))
        e->setFocus();
}

// --- Task close and reset ----------------------------------------------------------------------

void COrderWindow::CloseTask()
{
    m_nOrderState = Entry;
    m_nAwaitedReply = 0;
    ResetForm();
    CMDIChildView::CloseTask();
}

// A field's text, whether it takes input and whether it shows, in that order.
void COrderWindow::ResetField(int field, const QString& text, bool enable, bool show)
{
    SetText(field, text);
    EnableField(field, enable);
    ShowField(field, show);
}

// Action, book type, instrument and the contract fields, by the logged-on market.
void COrderWindow::ResetContractFields(int mode, bool lending)
{
    FillActionList();
    ShowField(fAction, true);
    FillBookTypeList();
    EnableField(fBook, true);
    ShowField(fBook, true);
    RefillInstrumentList();
    EnableField(fInstrument, true);
    ShowField(fInstrument, true);
    for (int f : {fOpenClose, fCoverUncover})
        if (CGEdit* e = Edit(f))
            e->ClearList();
    ResetField(fSymbol, QStringLiteral("SYMBOL"), true, true);
    if (!lending) {
        SetText(fSeries, QStringLiteral("SE"));
        SetText(fExpiry, QString());
        EnableField(fExpiry, false);
    } else {
        SetText(fSeries, QString());
        SetText(fExpiry, QStringLiteral("DDMMMYYYY"));
        EnableField(fExpiry, true);
    }
    EnableField(fSeries, true);
    ShowField(fSeries, true);
    ShowField(fExpiry, true);
    const bool hideOptions = lending && mode == 6;
    ResetField(fStrike, QString(), false, !hideOptions);
    if (CGEdit* e = Edit(fOptionType))
        e->ClearList();
    if (!hideOptions)
        FillOptionTypeList();
    EnableField(fOptionType, false);
    ShowField(fOptionType, !hideOptions);
}

// Quantity, price, validity and the fields that depend on the book type and the terms.
void COrderWindow::ResetTermFields()
{
    ResetField(fQuantity, QStringLiteral("ORD QTY"), true, true);
    ResetField(fPrice, QStringLiteral("ORD PRICE"), true, true);
    FillValidityList();
    EnableField(fValidity, true);
    ShowField(fValidity, true);
    ResetField(fGoodTillDate, QString(), false, true);
    for (int f : {fDays, fAuctionNumber})
        ResetField(f, QString(), false, false);
    ResetField(fDisclosed, QStringLiteral("DISCLOSED"), true, true);
    for (int f : {fTrigger, fCounterParty})
        ResetField(f, QString(), false, false);
    FillSettlementPeriodList();
    EnableField(fSettlement, false);
    ShowField(fSettlement, false);
    if (CGEdit* e = Edit(fSpecialTerms))
        e->ClearList();
    ResetField(fSpecialTerms, QString(), false, true);
    for (int f : {fCompetitor, fMinFill, fSolicitor})
        ResetField(f, QString(), false, f == fMinFill);
}

int COrderWindow::ResetForm()
{
    const int mode = m_pInitData ? m_pInitData->nMode : 5;
    ResetContractFields(mode, LoggedOn(1));
    ResetTermFields();
    FillProCliList();
    EnableField(fProCli, true);
    ShowField(fProCli, true);
    if (mode != 6) {
        SetClientAccountFields();
        FillParticipantList();
    } else {
        SetQuickCancelProFields();
    }
    SetText(fRemarks, QString());
    ShowField(fRemarks, false);
    for (int f : {fMarket, fOrderNumber, fBranch, fUser})
        ShowField(f, false);
    for (int s : {sModeCaption, sMarketCaption, sOrderCaption, sQuickCaption})
        if (CGStatic* st = GetStatic(s))
            st->hide();
    return 1;
}

// --- Lists ---------------------------------------------------------------------------------------

void COrderWindow::FillActionList()
{
    CGEdit* e = ClearedList(Edit(fAction));
    if (!e)
        return;
    const int mode = m_pInitData ? m_pInitData->nMode : 5;
    const int side = m_pInitData ? m_pInitData->nSide : 0;
    if (mode == 6) {
        UINT id = 0;
        for (const char* w : {"BORROW", "RECALL", "LEND", "REPAY", "ALL"})
            e->AddListItem(QLatin1String(w), id++);
        SelectWord(fAction, QStringLiteral("ALL"));
    } else {
        if (side == 1 || side == 9) {
            e->AddListItem(QStringLiteral("BORROW"), 5);
            e->AddListItem(QStringLiteral("RECALL"), 6);
        } else if (side == 2 || side == 10) {
            e->AddListItem(QStringLiteral("LEND"), 5);
            e->AddListItem(QStringLiteral("REPAY"), 6);
        }
        if (!SelectWord(fAction, QLatin1String(SideWord(side))))
            e->clear();
    }
    e->SetListOption(1);
}

void COrderWindow::FillBookTypeList()
{
    CGEdit* e = ClearedList(Edit(fBook));
    if (!e)
        return;
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    if (m_nOpenSubCode == 1 && m_pInitData) {
        // A stored order changes within its own book family only, judged by its own instrument.
        const QString book = TrimmedText(m_pInitData->szBook);
        if (InstrumentType(TrimmedText(m_pInitData->szInstrument)) < 51) {
            if (IsOneOf(book, {"RL", "ST", "SL"})) {
                e->AddListItem(QStringLiteral("RL"), 0);
                e->AddListItem(QStringLiteral("ST"), 1);
                e->AddListItem(QStringLiteral("SL"), 2);
            } else if (book == QLatin1String("RD")) {
                e->AddListItem(book, 3);
            } else if (book == QLatin1String("OL")) {
                e->AddListItem(book, 4);
            } else if (book == QLatin1String("AU")) {
                e->AddListItem(book, 5);
            } else if (book == QLatin1String("NT")) {
                e->AddListItem(book, 6);
            }
        } else if (IsOneOf(book, {"RL", "SL"})) {
            e->AddListItem(QStringLiteral("RL"), 0);
            e->AddListItem(QStringLiteral("SL"), 2);
        }
        SelectWord(fBook, book);
        e->SetListOption(1);
        return;
    }
    const SignedOn state = SignedOnState();
    const bool lendingInstrument = m_pInitData && InstrumentType(TrimmedText(m_pInitData->szInstrument)) >= 51;
    std::vector<std::pair<QString, UINT>> heldBack;
    UINT position = 0;
    for (const char* w : kBookWords) {
        const QString word = QLatin1String(w);
        const UINT id = position++;
        if (word == QLatin1String("ALL") && !quick)
            continue;
        if (state == CapitalOnly && word == QLatin1String("MT"))
            continue;
        if (state == LendingOnly && (CapitalOnlyBook(word) || word == QLatin1String("MT")))
            continue;
        if (state == Both && lendingInstrument && IsOneOf(word, {"OL", "RD", "AU"})) {
            heldBack.emplace_back(word, 0);
            continue;
        }
        e->AddListItem(word, id);
    }
    UINT next = 9;
    for (auto& held : heldBack)
        e->AddListItem(held.first, next++);
    if (quick) {
        SelectWord(fBook, QStringLiteral("ALL"));
    } else if (SelectWord(fBook, QStringLiteral("RL"))) {
        ApplyBookRules();
    }
    e->SetListOption(1);
}

namespace {

// The instruments the signed-on markets and the book type offer, into the Instrument list (a
// quick cancellation adds "INSTR").
void AddOfferedInstruments(COrderWindow& w, CGEdit* e, const LdbList<ldb_instrument_info>& all, SignedOn state,
                           const QString& book)
{
    UINT n = 0;
    for (const auto& rec : all) {
        if (!rec)
            continue;
        const int type = rec->instrument_id;
        bool offered = true;
        if (state == LendingOnly)
            offered = type >= 51;
        else if (state == CapitalOnly)
            offered = type < 51;
        else if (state == Both && book == QLatin1String("MT"))
            offered = type > 51;
        else if (state == Both && CapitalOnlyBook(book))
            offered = type < 51;
        const QString name = QString::fromLatin1(rec->instrument_name, int(strnlen(rec->instrument_name, 7))).trimmed();
        if (offered && !name.isEmpty()) {
            e->AddListItem(name, UINT(type));
            ++n;
        }
    }
    if (w.InitData() && w.InitData()->nMode == 6)
        e->AddListItem(QStringLiteral("INSTR"), n);
}

// The price fields' width for the chosen market (9 or 10 characters), Remarks' 21.
void SetPriceLimits(COrderWindow& w, int priceLimit)
{
    for (int f : {COrderWindow::fPrice, COrderWindow::fTrigger})
        if (CGEdit* p = w.Edit(f)) {
            p->ResetLimitCache();
            p->setMaxLength(priceLimit);
            p->EnableLimitDecimals(1);
        }
    if (CGEdit* r = w.Edit(COrderWindow::fRemarks))
        r->setMaxLength(21);
}

void SetSymbolLookup(COrderWindow& w, int market)
{
    if (CGEdit* sym = w.Edit(COrderWindow::fSymbol))
        sym->SetLookupSource(kz::controls::ControlSession::SymbolList(market));
}

} // namespace

// The instrument chosen again after the list was refilled, with the price widths and the symbol
// lookup of its market.
void COrderWindow::ApplyInstrumentChoice(int signedOn, const QString& previous, const QString& book)
{
    CGEdit* e = Edit(fInstrument);
    const SignedOn state = SignedOn(signedOn);
    switch (state) {
    case LendingOnly:
    case CapitalOnly:
        if (!SelectWord(fInstrument, previous) && e->CompletionList().size() > 0)
            e->CompleteFromList(QString(), 0, 0);
        SetPriceLimits(*this, 9);
        SetSymbolLookup(*this, state == LendingOnly ? 1 : 0);
        break;
    case Both:
        if (previous.isEmpty()) {
            if (m_pInitData && m_pInitData->nMarket == 0) {
                SelectWord(fInstrument, QStringLiteral("EQUITY"));
                SetContractFields(false);
                SetPriceLimits(*this, 9);
                SetSymbolLookup(*this, 0);
            } else if (m_pInitData && m_pInitData->nMarket == 1) {
                SelectWord(fInstrument, QStringLiteral("ZORINS"));
                SetContractFields(true);
                SetPriceLimits(*this, 10);
                SetSymbolLookup(*this, 1);
            }
        } else if (CapitalOnlyBook(book)) {
            // These books trade only in the capital market: a lending contract gives way.
            if (InstrumentType(previous) >= 51) {
                SelectWord(fInstrument, QStringLiteral("EQUITY"));
                SetContractFields(false);
                SetText(fSymbol, QStringLiteral("SYMBOL"));
            } else {
                SelectWord(fInstrument, previous);
            }
            SetPriceLimits(*this, 9);
            SetText(fPrice, QStringLiteral("ORD PRICE"));
            SetText(fTrigger, QStringLiteral("TRG PRICE"));
            SetSymbolLookup(*this, 0);
        } else {
            SelectWord(fInstrument, previous);
            SetPriceLimits(*this, 9);
            SetSymbolLookup(*this, InstrumentType(previous) >= 51 ? 1 : 0);
        }
        break;
    case Neither: break;
    }
}

int COrderWindow::RefillInstrumentList()
{
    CGEdit* e = Edit(fInstrument);
    if (!e)
        return 0;
    const QString previous = e->text();
    const QString book = Text(fBook);
    CKovaPlusDB* db = GetKovaPlusDB();
    LdbList<ldb_instrument_info> all;
    // The read answers -2 even after a full walk: the list itself tells whether it found any.
    if (db)
        db->GetAllInstruments(all);
    e->ClearList();
    if (all.empty()) {
        kz::MessageBox(QStringLiteral("Error in Loading Data. Call Support!"));
        return 0;
    }
    const SignedOn state = SignedOnState();
    AddOfferedInstruments(*this, e, all, state, book);
    ApplyInstrumentChoice(state, previous, book);
    e->SetListOption(1);
    return 1;
}

void COrderWindow::FillValidityList()
{
    CGEdit* e = ClearedList(Edit(fValidity));
    if (!e)
        return;
    const QString book = Text(fBook);
    // The lending market's requests have no field for a good-till date or a number of days:
    // those validities are not offered, since such an order could not be sent.
    QStringList words{QStringLiteral("DAY")};
    if (book != QLatin1String("NT")) {
        if (book != QLatin1String("AU") && book != QLatin1String("SL") && book != QLatin1String("MT"))
            words << QStringLiteral("IOC");
        if (book != QLatin1String("RL") && book != QLatin1String("SL") && book != QLatin1String("RD"))
            words << QStringLiteral("GTC");
    }
    UINT id = 0;
    for (const QString& w : words)
        e->AddListItem(w, id++);
    SelectWord(fValidity, QStringLiteral("DAY"));
}

void COrderWindow::FillProCliList()
{
    CGEdit* e = ClearedList(Edit(fProCli));
    if (!e)
        return;
    e->AddListItem(QStringLiteral("PRO"), 0);
    e->AddListItem(QStringLiteral("CLI"), 1);
    if (m_pInitData && m_pInitData->nMode == 6)
        e->AddListItem(QStringLiteral("ALL"), 2);
    SelectWord(fProCli, QStringLiteral("CLI"));
    e->SetListOption(1);
}

void COrderWindow::FillOptionTypeList()
{
    CGEdit* e = Edit(fOptionType);
    if (!e)
        return;
    if (SignedOnState() == CapitalOnly) {
        e->ClearList();
        EnableField(fOptionType, false);
        return;
    }
    EnableField(fOptionType, true);
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    UINT id = 0;
    for (const char* w : {"CA", "PA", "CE", "PE"})
        e->AddListItem(QLatin1String(w), id++);
    if (quick) {
        e->AddListItem(QStringLiteral("OT"), 4);
        SelectWord(fOptionType, QStringLiteral("OT"));
    }
    e->SetListOption(1);
}

void COrderWindow::FillSettlementPeriodList()
{
    CGEdit* e = Edit(fSettlement);
    if (!e)
        return;
    ShowField(fSettlement, true);
    e->ClearList();
    const SignedOn state = SignedOnState();
    const int market = SignedOnMarket([this] {
        const QString book = Text(fBook);
        if (book == QLatin1String("MT"))
            return 1;
        // Auctions are a lending-market book here: only the odd-lot books take the capital
        // market's periods.
        if (IsOneOf(book, {"OL", "RD"}))
            return 0;
        return InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    });
    if (market >= 0)
        for (int i = 0; i < 3; ++i)
            m_nSettlementPeriods[i] = gApp.m_MarketSession[market].m_wSystemParams[i];
    if (state != LendingOnly)
        for (UINT i = 0; i < 3; ++i)
            e->AddListItem(QString::number(m_nSettlementPeriods[i]), i);
    // The first entry whose word or entry number holds "1": the period numbered 1 when no period
    // is itself 1.
    for (const QString& entry : e->CompletionList())
        if (entry.contains(QLatin1Char('1'))) {
            SelectWord(fSettlement, entry.section(QLatin1Char('\n'), 0, 0));
            break;
        }
    e->SetListOption(1);
}

void COrderWindow::FillParticipantList()
{
    CGEdit* e = Edit(fParticipant);
    if (!e)
        return;
    const int market = SignedOnMarket([this] {
        if (Text(fParticipant).isEmpty())
            return 1;
        if (CapitalOnlyBook(Text(fBook)))
            return 0;
        return InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    });
    if (market >= 0) {
        e->ClearList();
        const QString member = BrokerId(market);
        e->AddListItem(member, 0);
        e->AddListItem(QStringLiteral("NCIT"), 1);
        e->AddListItem(QStringLiteral("INST"), 2);
        SelectWord(fParticipant, member);
    }
    e->SetListOption(1);
    if (m_nOpenSubCode == 1)
        EnableField(fParticipant, false);
}

void COrderWindow::FillMarketListForOrder()
{
    CGEdit* e = LoggedOnMarketList(*this);
    if (!e)
        return;
    const QString name = MarketWord(m_pInitData ? m_pInitData->nMarket : gApp.m_nCurrentMarket);
    if (!SelectWord(fMarket, name))
        SetText(fMarket, name);
    e->SetListOption(1);
}

// --- Mode forms and layouts ----------------------------------------------------------------------

int COrderWindow::PrepareOrderNumberForm()
{
    for (int f = 0; f < kFieldCount; ++f)
        ShowField(f, false);
    for (int f : {fMarket, fOrderNumber}) {
        ShowField(f, true);
        EnableField(f, true);
    }
    if (m_pInitData && m_pInitData->dOrderNumber != 0)
        SetText(fOrderNumber, QString::number(m_pInitData->dOrderNumber, 'f', 0));
    if (m_pInitData && m_pInitData->nMode == 3) {
        if (CGStatic* s = GetStatic(sModeCaption))
            s->setText(QStringLiteral("Order Modification"));
        m_pInitData->nSide = 2;
    } else if (m_pInitData && m_pInitData->nMode == 4) {
        if (CGStatic* s = GetStatic(sModeCaption))
            s->setText(QStringLiteral("Order Cancellation"));
        m_pInitData->nSide = 1;
    }
    ApplySideColours();
    for (int s : {sModeCaption, sMarketCaption, sOrderCaption})
        if (CGStatic* st = GetStatic(s))
            st->show();
    if (CGStatic* st = GetStatic(sQuickCaption))
        st->hide();
    FillMarketListForOrder();
    return 1;
}

int COrderWindow::PrepareQuickCancelForm()
{
    ResetForm();
    EnableField(fAction, true);
    EnableField(fMarket, true);
    ShowField(fMarket, true);
    const int m = m_pInitData ? m_pInitData->nMarket : gApp.m_nCurrentMarket;
    if (CGEdit* e = Edit(fUser))
        e->setMaxLength(5);
    SetQuickCancelBranchUser(m);
    FillMarketList(m);
    FillQuickCancelBookList(m);
    FillInstrumentList(m);
    FillQuickCancelProCliList(m);
    if (!FillFormFromInitialData()) {
        CloseTask();
        return 0;
    }
    if (CGStatic* s = GetStatic(sQuickCaption)) {
        s->setText(QStringLiteral("Quick Order Cancellation"));
        s->setEnabled(true);
        s->show();
    }
    EnableField(fAction, true);
    SelectWord(fProCli, QStringLiteral("PRO"));
    SetQuickCancelProFields();
    for (int f = fQuantity; f <= fSolicitor; ++f)
        ShowField(f, false);
    for (int f : {fParticipant, fRemarks, fOrderNumber})
        ShowField(f, false);
    for (int s : {sModeCaption, sMarketCaption, sOrderCaption})
        if (CGStatic* st = GetStatic(s))
            st->hide();
    EnableField(fExpiry, true);
    return 1;
}

// --- Form fill and field rules ------------------------------------------------------------------

int COrderWindow::FillFormFromInitialData()
{
    if (!m_pInitData)
        return 0;
    if (!CheckOpeningMarket())
        return 0;
    const ORDER_INIT_DATA& d = *m_pInitData;
    if (d.nMode != 6)
        SelectWord(fAction, QLatin1String(SideWord(d.nSide)));
    QString book = TrimmedText(d.szBook);
    if (book.isEmpty())
        book = QStringLiteral("RL");
    if (d.nMode != 6 && SelectWord(fBook, book))
        ApplyBookRules();
    QString instrument = TrimmedText(d.szInstrument);
    if (instrument.isEmpty())
        instrument = SignedOnState() == CapitalOnly ? QStringLiteral("EQUITY") : QStringLiteral("ZORINS");
    SelectWord(fInstrument, instrument);
    const int type = InstrumentType(instrument);
    int detailsMarket = 0;
    if (type >= 51) {
        SetContractFields(true);
        detailsMarket = 1;
        const QString expiry = TrimmedText(d.szExpiryDate);
        if (!expiry.isEmpty() && expiry != QLatin1String("-1"))
            SetText(fExpiry, expiry);
        if (!TrimmedText(d.szSeries).isEmpty())
            SetText(fSeries, TrimmedText(d.szSeries));
    } else if (instrument == QLatin1String("INSTR")) {
        SetText(fInstrument, instrument);
        const int market = CAppSession::GetMarketIndex(Text(fMarket));
        if (market == 0 || market == 1)
            SetContractFields(market == 1);
        detailsMarket = d.nMarket == 1 ? 1 : 0;
    } else {
        SetContractFields(false);
        if (!TrimmedText(d.szSeries).isEmpty())
            SetText(fSeries, TrimmedText(d.szSeries));
    }
    if (!TrimmedText(d.szSymbol).isEmpty())
        SetText(fSymbol, TrimmedText(d.szSymbol));
    if (!TrimmedText(d.szQuantity).isEmpty())
        SetText(fQuantity, TrimmedText(d.szQuantity));
    if (!TrimmedText(d.szPrice).isEmpty())
        SetText(fPrice, TrimmedText(d.szPrice));
    if (d.nMode != 6) {
        // The participant the trader asked the defaults to keep for this market, if any.
        const CLIENT_DETAIL& detail = g_ClientDetail[detailsMarket];
        const QString saved = detail.nField4 == 1 ? TrimmedText(detail.szField5) : QString();
        if (d.nProCli == 2) {
            SelectWord(fProCli, QStringLiteral("CLI"));
            SetClientAccountFields();
            if (!TrimmedText(d.szAccount).isEmpty()) {
                SetText(fAccount, TrimmedText(d.szAccount));
                const QString participant =
                    !saved.isEmpty() ? saved : LookupClientParticipant(TrimmedText(d.szAccount), detailsMarket);
                if (!participant.isEmpty())
                    SetText(fParticipant, participant);
            }
        } else if (!saved.isEmpty()) {
            SetText(fParticipant, saved);
        } else if (d.nProCli == 1) {
            SelectWord(fProCli, QStringLiteral("PRO"));
            SetProAccountFields();
        }
        SetText(fRemarks, TrimmedText(d.szRemarks).isEmpty() ? QStringLiteral("REMARKS") : TrimmedText(d.szRemarks));
    }
    return 1;
}

int COrderWindow::CheckOpeningMarket()
{
    if (!m_pInitData)
        return 0;
    const SignedOn state = SignedOnState();
    QString instrument = TrimmedText(m_pInitData->szInstrument);
    if (instrument.isEmpty())
        instrument = state == CapitalOnly ? QStringLiteral("EQUITY") : QStringLiteral("ZORINS");
    const int type = InstrumentType(instrument);
    const bool placeholder = instrument == QLatin1String("INSTR");
    static const QString kLogIntoLending =
        QStringLiteral("Request Failed.     Please Log Into ZORA Market For this Enquiry.");
    static const QString kLogIntoCapital =
        QStringLiteral("Request Failed.     Please Log Into CM Market For this Enquiry.");
    auto refuse = [](const QString& text) {
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    };
    if (state == CapitalOnly && !placeholder && type >= 51)
        return refuse(kLogIntoLending);
    if (state == LendingOnly && !placeholder && type < 51)
        return refuse(kLogIntoCapital);
    QString book = TrimmedText(m_pInitData->szBook);
    if (book.isEmpty())
        book = QStringLiteral("RL");
    if (state == CapitalOnly && book == QLatin1String("MT"))
        return refuse(kLogIntoLending);
    if (state == LendingOnly && CapitalOnlyBook(book))
        return refuse(kLogIntoCapital);
    return 1;
}

void COrderWindow::SetClientAccountFields()
{
    ResetAccountFields(*this, true, true);
    if ((m_nOpenSubCode == 1 || m_nOpenSubCode == 2) && m_pStoredOrder) {
        if (!TrimmedText(m_pStoredOrder->szParticipant).isEmpty())
            SetText(fParticipant, TrimmedText(m_pStoredOrder->szParticipant));
        if (!TrimmedText(m_pStoredOrder->szAccount).isEmpty())
            SetText(fAccount, TrimmedText(m_pStoredOrder->szAccount));
    }
    m_strClientAccount = Text(fAccount);
    m_strClientParticipant = Text(fParticipant);
}

int COrderWindow::FormMarket() const
{
    return SignedOnMarket([this] {
        // An auction order belongs to the lending market, whose member id it carries.
        if (IsOneOf(Text(fBook), {"OL", "RD"}))
            return 0;
        return InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    });
}

void COrderWindow::SetProAccountFields()
{
    const int market = FormMarket();
    if (market >= 0) {
        SetText(fAccount, BrokerId(market));
        SetText(fParticipant, BrokerId(market));
        // With both markets a lending order's participant is the member itself.
        EnableField(fParticipant, !(SignedOnState() == Both && market == 1));
        ShowField(fParticipant, true);
        if (SignedOnState() == LendingOnly)
            SelectWord(fProCli, QStringLiteral("PRO"));
    }
    EnableField(fAccount, false);
    ShowField(fAccount, true);
    if (m_nOpenSubCode == 1)
        EnableField(fParticipant, false);
    m_strClientAccount = Text(fAccount);
    m_strClientParticipant = Text(fParticipant);
}

void COrderWindow::ApplyOpeningAccount(const QString&)
{
    if (!m_pInitData)
        return;
    if (m_pInitData->nProCli == 0 || m_pInitData->nProCli == 2) {
        SelectWord(fProCli, QStringLiteral("CLI"));
        SetClientAccountFields();
        const QString account = TrimmedText(m_pInitData->szAccount);
        if (!account.isEmpty()) {
            SetText(fAccount, account);
            const QString participant = LookupClientParticipant(account, FormMarket() == 0 ? 0 : 1);
            if (!participant.isEmpty())
                SetText(fParticipant, participant);
        }
    } else {
        FillParticipantList();
        SetProAccountFields();
    }
}

void COrderWindow::ApplyBookRules()
{
    const QString book = Text(fBook);
    const bool st = book == QLatin1String("ST");
    const bool sl = book == QLatin1String("SL") || book == QLatin1String("MT");
    const bool nt = book == QLatin1String("NT");
    const bool au = book == QLatin1String("AU");
    const bool odd = book == QLatin1String("OL") || book == QLatin1String("RD");
    const bool rl = book == QLatin1String("RL");
    if (!(st || sl || nt || au || odd || rl))
        return;
    // A stored order being modified shows its own values where the book takes them.
    const ORDER_RECORD* stored = m_nOpenSubCode == 1 ? m_pStoredOrder.get() : nullptr;
    auto prefill = [&](int f, const char* storedText, std::size_t size, const char* prompt) {
        const QString own = stored ? QString::fromLatin1(storedText, int(strnlen(storedText, size))).trimmed() : QString();
        SetText(f, own.isEmpty() ? QLatin1String(prompt) : own);
        EnableField(f, true);
        ShowField(f, true);
    };
    auto off = [&](int f, bool shown) {
        SetText(f, QString());
        EnableField(f, false);
        ShowField(f, shown);
    };
    FillValidityList();
    EnableField(fValidity, true);
    ShowField(fValidity, true);
    if (au) {
        ApplyAuctionBook();
        return;
    }
    if (rl || st)
        prefill(fDisclosed, stored ? stored->szDisclosedQty : "", stored ? sizeof stored->szDisclosedQty : 0, "DISCLOSED");
    else
        off(fDisclosed, odd);
    if (sl)
        prefill(fTrigger, stored ? stored->szTriggerPrice : "", stored ? sizeof stored->szTriggerPrice : 0, "TRG PRICE");
    else
        off(fTrigger, false);
    if (nt)
        prefill(fCounterParty, stored ? stored->szCounterPartyId : "", stored ? sizeof stored->szCounterPartyId : 0, "CPID");
    else
        off(fCounterParty, false);
    off(fSettlement, false);
    off(fGoodTillDate, true);
    off(fDays, false);
    off(fAuctionNumber, false);
    if (CGEdit* e = Edit(fSpecialTerms)) {
        e->ClearList();
        if (st || sl) {
            e->AddListItem(QStringLiteral("MF"), 0);
            e->AddListItem(QStringLiteral("AON"), 1);
        }
    }
    if (st || sl) {
        SelectWord(fSpecialTerms, QStringLiteral("MF"));
        EnableField(fSpecialTerms, true);
    } else {
        SetText(fSpecialTerms, QString());
        EnableField(fSpecialTerms, false);
    }
    ShowField(fSpecialTerms, true);
    off(fCompetitor, false);
    if (st || sl)
        prefill(fMinFill, stored ? stored->szMinFillQty : "", stored ? sizeof stored->szMinFillQty : 0, "MF QTY");
    else
        off(fMinFill, true);
    off(fSolicitor, false);
}

void COrderWindow::ApplyAuctionBook()
{
    auto off = [&](int f) {
        SetText(f, QString());
        EnableField(f, false);
        ShowField(f, false);
    };
    auto on = [&](int f) {
        EnableField(f, true);
        ShowField(f, true);
    };
    const ORDER_RECORD* stored = m_nOpenSubCode == 2 ? m_pStoredOrder.get() : nullptr;
    FillValidityList();
    SelectWord(fValidity, QStringLiteral("DAY"));
    on(fValidity);
    for (int f : {fDisclosed, fTrigger, fCounterParty})
        off(f);
    SetText(fSettlement, QString::number(stored ? int(stored->nSettlementPeriod) : int(gApp.m_MarketSession[0].m_wSystemParams[0])));
    on(fSettlement);
    off(fGoodTillDate);
    off(fDays);
    SetText(fAuctionNumber, QStringLiteral("AUC NO"));
    on(fAuctionNumber);
    SetText(fAuctionNumber, m_pInitData && m_pInitData->nSource == 17 ? QString::number(m_pInitData->nAuctionNumber) : QStringLiteral("0"));
    if (CGEdit* e = Edit(fSpecialTerms))
        e->ClearList();
    off(fSpecialTerms);
    // The periods come from the market the order belongs to.
    const bool capital = LoggedOn(0), lending = LoggedOn(1);
    int market = -1;
    if (lending && !capital) {
        market = 1;
    } else if (capital && !lending) {
        market = 0;
    } else if (capital && lending) {
        const QString book = Text(fBook);
        // An auction's competitor and solicitor periods are the lending market's, where its
        // book is.
        const bool capitalBook = book == QLatin1String("MT") || book == QLatin1String("OL") || book == QLatin1String("RD");
        market = capitalBook || InstrumentType(Text(fInstrument)) < 51 ? 0 : 1;
    }
    auto period = [&](int word) {
        const int minutes = market >= 0 ? int(gApp.m_MarketSession[market].m_wSystemParams[word]) : 0;
        return QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
    };
    SetText(fCompetitor, stored ? TrimmedText(stored->szCompetitorPeriod) : period(3));
    on(fCompetitor);
    off(fMinFill);
    SetText(fSolicitor, stored ? TrimmedText(stored->szSolicitorPeriod) : period(4));
    on(fSolicitor);
}

void COrderWindow::ApplyValidityRules()
{
    const QString v = Text(fValidity);
    const bool gtdt = v == QLatin1String("GTDT");
    const bool gtd = v == QLatin1String("GTD");
    const bool au = Text(fBook) == QLatin1String("AU");
    const bool aon = Text(fSpecialTerms) == QLatin1String("AON");
    // An immediate order discloses nothing: its disclosed quantity goes back to the prompt.
    if (v == QLatin1String("IOC")) {
        if (IsFieldVisible(fDisclosed)) {
            SetText(fDisclosed, QStringLiteral("DISCLOSED"));
            ShowField(fDisclosed, false);
        }
    } else if (!IsFieldVisible(fDisclosed) && !aon && !au) {
        ShowField(fDisclosed, true);
    }
    if (au)
        return;
    const ORDER_RECORD* stored = m_nOpenSubCode == 1 ? m_pStoredOrder.get() : nullptr;
    // A date field takes input for its own validity and shows the stored order's value or its
    // prompt then, else nothing.
    auto dateField = [this](int field, bool show, bool input, const QString& text) {
        ShowField(field, show);
        EnableField(field, input);
        SetText(field, input ? text : QString());
    };
    dateField(fGoodTillDate, !gtd, gtdt,
              stored && stored->szGoodTillDate[0] ? TrimmedText(stored->szGoodTillDate) : QStringLiteral("DDMMMYYYY"));
    dateField(fDays, gtd, gtd, stored && stored->szDays[0] ? TrimmedText(stored->szDays) : QStringLiteral("DAYS"));
    ShowField(fAuctionNumber, false);
    EnableField(fAuctionNumber, false);
    SetText(fAuctionNumber, QString());
}

void COrderWindow::SetQuickCancelBranchUser(int market)
{
    // Branch and user by the market's user type: a corporate manager types both, a branch
    // manager the user, a dealer neither. A market that is neither leaves the fields alone.
    if (market != 0 && market != 1)
        return;
    const CMarketSession& session = gApp.m_MarketSession[market];
    ShowField(fBranch, true);
    ShowField(fUser, true);
    if (session.m_nUserType == 4) {
        SetText(fBranch, QStringLiteral("BRID"));
        SetText(fUser, QStringLiteral("USER"));
        EnableField(fBranch, true);
        EnableField(fUser, true);
    } else if (session.m_nUserType == 5) {
        SetText(fBranch, QString::number(session.m_nBranchId));
        SetText(fUser, QStringLiteral("USER"));
        EnableField(fBranch, false);
        EnableField(fUser, true);
    } else {
        SetText(fBranch, QString::number(session.m_nBranchId));
        SetText(fUser, QString::number(session.m_lUserId));
        EnableField(fBranch, false);
        EnableField(fUser, false);
    }
}

int COrderWindow::BranchUserMarket() const
{
    // A quick cancellation of every book and instrument of both markets names its market.
    if (SignedOnState() == Both && Text(fBook) == QLatin1String("ALL") && Text(fInstrument) == QLatin1String("INSTR"))
        return CAppSession::GetMarketIndex(Text(fMarket));
    return FormMarket();
}

void COrderWindow::SetBranchUserFields()
{
    SetQuickCancelBranchUser(BranchUserMarket());
}

void COrderWindow::Validate(UINT controlId)
{
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    switch (int(controlId)) {
    case fBook:
        if (quick)
            break;
        ApplyBookRules();
        // Another book may trade in another market: instruments, validities and accounts follow.
        RefillInstrumentList();
        FillValidityList();
        if (m_nOpenSubCode != 1) {
            FillProCliList();
            ApplyOpeningAccount(Text(fBook));
        }
        SetText(fRemarks, QString());
        ShowField(fRemarks, false);
        break;
    case fInstrument: ApplyInstrumentRules(); break;
    case fValidity: ApplyValidityRules(); break;
    case fSpecialTerms:
        if (Text(fSpecialTerms) == QLatin1String("MF")) {
            const ORDER_RECORD* stored = m_nOpenSubCode == 1 ? m_pStoredOrder.get() : nullptr;
            const QString own = stored ? TrimmedText(stored->szMinFillQty) : QString();
            SetText(fMinFill, own.isEmpty() ? QStringLiteral("MF QTY") : own);
            EnableField(fMinFill, true);
            ShowField(fMinFill, true);
            SetText(fSolicitor, QString());
            EnableField(fSolicitor, false);
            ShowField(fSolicitor, false);
            if (Text(fValidity) != QLatin1String("IOC") && !IsFieldVisible(fDisclosed))
                ShowField(fDisclosed, true);
        } else if (Text(fSpecialTerms) == QLatin1String("AON")) {
            SetText(fMinFill, QString());
            EnableField(fMinFill, false);
            ShowField(fMinFill, true);
            SetText(fSolicitor, QString());
            EnableField(fSolicitor, false);
            ShowField(fSolicitor, false);
            ShowField(fDisclosed, false);
        }
        break;
    case fProCli: {
        const QString proCli = Text(fProCli);
        if (proCli == QLatin1String("PRO"))
            quick ? SetQuickCancelProFields() : SetProAccountFields();
        else if (proCli == QLatin1String("CLI") || proCli == QLatin1String("WHS"))
            quick ? SetQuickCancelClientFields() : SetClientAccountFields();
        else if (proCli == QLatin1String("ALL") && quick)
            SetQuickCancelProFields();
        break;
    }
    case fMarket: {
        const int market = CAppSession::GetMarketIndex(Text(fMarket));
        if (m_pInitData)
            m_pInitData->nMarket = static_cast<i16>(market);
        if (quick) {
            FillInstrumentList(market);
            SetBranchUserFields();
            ApplyQuickCancelMarket();
            SetQuickCancelBranchUser(market);
            FillQuickCancelBookList(market);
            FillQuickCancelProCliList(market);
            SetText(fSymbol, QStringLiteral("SYMBOL"));
        }
        break;
    }
    default: break;
    }
}

void COrderWindow::FillQuickCancelBookList(int market)
{
    CGEdit* e = Edit(fBook);
    if (!e)
        return;
    if (market == 0 || market == 1) {
        e->ClearList();
        static const char* const kCapital[] = {"RL", "ST", "SL", "NT", "OL", "RD", "AU", "ALL"};
        static const char* const kLending[] = {"RL", "SL", "ALL"};
        UINT id = 0;
        if (market == 0)
            for (const char* w : kCapital)
                e->AddListItem(QLatin1String(w), id++);
        else
            for (const char* w : kLending)
                e->AddListItem(QLatin1String(w), id++);
        // The criteria start with every book of the market.
        SelectWord(fBook, QStringLiteral("ALL"));
    }
    e->SetListOption(1);
}

void COrderWindow::FillMarketList(int market)
{
    CGEdit* e = LoggedOnMarketList(*this);
    if (!e)
        return;
    const QString name = MarketWord(market);
    // A market that is not logged on is still named, so the criteria say whose orders they mean.
    if (!name.isEmpty() && !SelectWord(fMarket, name)) {
        e->AddListItem(name, 0);
        SelectWord(fMarket, name);
    } else if (name.isEmpty()) {
        e->CompleteFromList(QString(), 0, 0);
    }
    e->SetListOption(1);
}

void COrderWindow::FillInstrumentList(int market)
{
    CGEdit* e = Edit(fInstrument);
    if (!e)
        return;
    CKovaPlusDB* db = GetKovaPlusDB();
    LdbList<ldb_instrument_info> all;
    if (db)
        db->GetAllInstruments(all);
    e->ClearList();
    UINT read = 0;
    for (const auto& rec : all) {
        if (!rec)
            continue;
        ++read;
        const int type = rec->instrument_id;
        if ((market == 0 && type < 51) || (market == 1 && type >= 51)) {
            const QString name = QString::fromLatin1(rec->instrument_name, int(strnlen(rec->instrument_name, 7))).trimmed();
            if (!name.isEmpty() && !(market == 1 && name == QLatin1String("ZORINS")))
                e->AddListItem(name, 0);
        }
    }
    if (market == 0) {
        SelectWord(fInstrument, QStringLiteral("EQUITY"));
    } else if (market == 1) {
        e->AddListItem(QStringLiteral("ZORINS"), read);
        SelectWord(fInstrument, QStringLiteral("ZORINS"));
    }
    e->SetListOption(1);
}

void COrderWindow::FillQuickCancelProCliList(int market)
{
    CGEdit* e = Edit(fProCli);
    if (e && (market == 0 || market == 1)) {
        e->ClearList();
        e->AddListItem(QStringLiteral("PRO"), 0);
        SelectWord(fProCli, QStringLiteral("PRO"));
        e->AddListItem(QStringLiteral("CLI"), 1);
        e->AddListItem(QStringLiteral("ALL"), 2);
    }
    if (e)
        e->SetListOption(1);
    EnableField(fAccount, false);
    ShowField(fAccount, true);
}

int COrderWindow::ApplyQuickCancelMarket()
{
    const QString market = Text(fMarket);
    const QString instrument = Text(fInstrument);
    const int type = InstrumentType(instrument);
    auto userLimit = [this] {
        if (CGEdit* e = Edit(fUser))
            e->setMaxLength(5);
    };
    switch (SignedOnState()) {
    case LendingOnly:
        SelectWord(fMarket, QStringLiteral("ZORA"));
        userLimit();
        break;
    case CapitalOnly:
        SelectWord(fMarket, QStringLiteral("CM"));
        userLimit();
        break;
    case Both:
        if (market == QLatin1String("CM")) {
            SetContractFields(false);
            userLimit();
        } else if (market == QLatin1String("ZORA")) {
            if (type >= 51 || instrument == QLatin1String("INSTR")) {
                SetContractFields(true);
                SelectWord(fOptionType, QStringLiteral("OT"));
            }
            userLimit();
        }
        break;
    case Neither: break;
    }
    return 1;
}

void COrderWindow::SetQuickCancelClientFields()
{
    ResetAccountFields(*this, true, false);
}

void COrderWindow::SetQuickCancelProFields()
{
    ResetAccountFields(*this, false, false);
}

void COrderWindow::SetContractFields(bool lending)
{
    if (lending) {
        SetText(fSeries, QStringLiteral("SE"));
        EnableField(fSeries, true);
        ShowField(fSeries, true);
        SetText(fExpiry, QStringLiteral("DDMMMYYYY"));
        EnableField(fExpiry, true);
        ShowField(fExpiry, true);
        EnableField(fOptionType, false);
    } else {
        SetText(fSeries, QStringLiteral("SE"));
        EnableField(fSeries, true);
        ShowField(fSeries, true);
        SetText(fExpiry, QString());
        EnableField(fExpiry, false);
        ShowField(fExpiry, false);
        for (int f : {fStrike, fOptionType}) {
            SetText(f, QString());
            EnableField(f, false);
        }
    }
}

void COrderWindow::ApplyInstrumentRules()
{
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    const QString instrument = Text(fInstrument);
    const int type = InstrumentType(instrument);
    int lookupMarket = -1;
    if (type >= 51 && type <= 1000) {
        if (Text(fRemarks).isEmpty())
            SetText(fRemarks, QStringLiteral("REMARKS"));
        if (!quick)
            ShowField(fRemarks, true);
        SetContractFields(true);
        lookupMarket = 1;
    } else if (instrument == QLatin1String("INSTR")) {
        // The placeholder follows the market named in the Market field.
        const int market = CAppSession::GetMarketIndex(Text(fMarket));
        if (market == 0 || market == 1)
            SetContractFields(market == 1);
    } else {
        if (!quick) {
            SetText(fRemarks, QString());
            ShowField(fRemarks, false);
        }
        SetContractFields(false);
        lookupMarket = 0;
    }
    if (lookupMarket >= 0) {
        for (int f : {fPrice, fTrigger})
            if (CGEdit* e = Edit(f)) {
                e->ResetLimitCache();
                e->setMaxLength(9);
                e->EnableLimitDecimals(1);
                e->SetDecimalDigits(6, 2);
            }
        if (CGEdit* e = Edit(fRemarks))
            e->setMaxLength(21);
        // The symbol completes from the securities of the instrument's market.
        if (CGEdit* e = Edit(fSymbol))
            e->SetLookupSource(kz::controls::ControlSession::SymbolList(lookupMarket));
    }
    // A new instrument starts a new contract: what was typed for the last one goes.
    SetText(fSymbol, QStringLiteral("SYMBOL"));
    if (!quick) {
        FillValidityList();
        SetText(fQuantity, QStringLiteral("ORD QTY"));
        SetText(fPrice, QStringLiteral("ORD PRICE"));
    } else {
        ApplyQuickCancelMarket();
    }
}
