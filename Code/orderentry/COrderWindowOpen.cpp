// The order window's openings by mode (entry, modification, cancellation, quick cancellation, a stored
// order, an auction's details) and the form's reset: the ways in, apart from what fills the form.
#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "orderentry/OrderWindowMarkets.h"
#include "orderentry/TrimmedText.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "shell/UtilityUi.h"
#include "core/WindowTypes.h"

#include <cstring>

using namespace kz::orderwindow;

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
    m_Sent = SentRequest{};
    m_strHostRefusal.clear();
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

// --- Task close and reset ----------------------------------------------------------------------

void COrderWindow::CloseTask()
{
    m_nOrderState = Entry;
    m_nAwaitedReply = 0;
    m_Sent = SentRequest{};
    m_strHostRefusal.clear();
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
