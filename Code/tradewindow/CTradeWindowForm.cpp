// The trade window's form: the openings, the trade-number step, the trade loaded and shown, the fields'
// defaults and the record read back; apart because it is the one place the form meets the trade record.
#include "tradewindow/CTradeWindow.h"

#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "session/CUtilBlocks.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "shell/UtilityUi.h"
#include "tradewindow/CTradeZORA.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Clears all N bytes, blanks the first min(width, N-1) and copies at most that many Latin-1 bytes
// over the blanks, so the last byte stays zero and longer text is cut. Example: N 6, width 5 and
// text "AB" give "AB", three blanks and a zero.
template <std::size_t N>
void PutText(char (&to)[N], const QString& text, std::size_t width)
{
    // Blank-padded to the field's width and terminated.
    std::memset(to, 0, N);
    const std::size_t w = width < N - 1 ? width : N - 1;
    std::memset(to, ' ', w);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(to, bytes.constData(), std::min<std::size_t>(w, std::size_t(bytes.size())));
}

template <std::size_t N>
QString TextOf(const char (&field)[N])
{
    // Reads up to the first zero byte, or the whole array when there is none, then drops the blank
    // padding that PutText adds.
    return QString::fromLatin1(field, qsizetype(strnlen(field, N))).trimmed();
}

bool LoggedOn(int market) { return gApp.m_MarketSession[market].m_bLoggedOn != 0; }

// Looks the name up through an 8-byte zeroed copy of at most 7 bytes, so it is terminated even
// when the record's field is not. No database or a failed lookup gives 0. Callers treat a code of
// 51 or more as an instrument of market 1.
int InstrumentCode(const char* instrument, std::size_t size)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_instrument_info info{};
    char name[8] = {};
    std::memcpy(name, instrument, std::min<std::size_t>(size, 7));
    return db && db->GetInstrumentInfo(name, &info) == 0 ? info.instrument_id : 0;
}

} // namespace

// --- Opening --------------------------------------------------------------------------------------

void CTradeWindow::PlaceStrip()
{
    // Without a parent frame nothing moves. When no message window or frame is found, StripRect
    // gets a null rectangle.
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    QRect message;
    const QRect* under = nullptr;
    if (auto* view = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MessageWindow, 0).pWnd))
        if (CMDIChild* mf = view->GetParentFrame()) {
            message = mf->GetWindowRect();
            under = &message;
        }
    const int caption = frame->HasCaption() ? ScreenMetrics::Get().cyCaption : 0;
    QRect strip = StripRect(ScreenMetrics::Get().cxScreen, under, caption);
    frame->MoveWindowScreen(strip);
    frame->update();
}

LRESULT CTradeWindow::OnOpenTask(WPARAM wParam, LPARAM lParam)
{
    // The low 16 bits of wParam are the mode. A zero lParam carries no block and goes to the
    // base's start-up.
    const int mode = int(wParam & 0xFFFF);
    if (!lParam)
        return CMDIChildView::InitTask(mode, lParam);
    PlaceStrip();
    m_strReply.clear();
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        OpenTask(mode, data, size);
    });
    return 1;
}

void CTradeWindow::OpenTask(int mode, const unsigned char* data, std::size_t size)
{
    // Modes 1 and 2 bring a whole trade record: mode 1 shows it for modification and mode 2 for
    // cancellation. A shorter block is dropped and the window stays as it was.
    if (mode == 1 || mode == 2) {
        if (size < sizeof(ORDER_RECORD))
            return; // not a trade record
        m_pTradeRecord = std::make_unique<ORDER_RECORD>();
        std::memcpy(m_pTradeRecord.get(), data, sizeof(ORDER_RECORD));
        m_bTradeLoaded = 1;
        ShowTrade(mode == 1);
        return;
    }
    // Any other mode brings order-entry init data. A short block keeps the previous init data.
    if (size < sizeof(ORDER_INIT_DATA))
        return;
    auto init = std::make_unique<ORDER_INIT_DATA>();
    std::memcpy(init.get(), data, sizeof(ORDER_INIT_DATA));
    // An open trade window keeps its action when the previous-trades window proposes a trade.
    if (m_pInitData && isVisible() && init->nSource == 16 && (m_pInitData->nMode == 1 || m_pInitData->nMode == 2))
        init->nMode = m_pInitData->nMode;
    m_pInitData = std::move(init);
    // Init data whose mode is neither 1 nor 2 is kept but opens nothing.
    if (m_pInitData->nMode != 1 && m_pInitData->nMode != 2)
        return;
    // With the flag cleared, Tab in the fields uses the base's moves rather than MoveByTable.
    m_bTradeLoaded = 0;
    OpenTradeNumberForm();
    if (m_pInitData->bSubmitAtOnce)
        LoadTrade();
}

void CTradeWindow::OpenTradeNumberForm()
{
    // Every field from the borrow label on is hidden, so only the market and trade number take
    // part in this step. A zero trade number shows the placeholder, which LoadTrade reads as 0.
    for (int i = FBorrowLabel; i < FieldCount; ++i)
        ShowField(i, false);
    SetStatic(SMarker, QString(), false);
    ShowField(FMarket, true);
    ShowField(FTradeNumber, true);
    EnableField(FMarket, true);
    EnableField(FTradeNumber, true);
    SetFieldText(FTradeNumber, m_pInitData->lTradeNumber == 0
                                   ? QStringLiteral("TRADE NUMBER")
                                   : QString::number(qulonglong(m_pInitData->lTradeNumber)));
    SetStatic(STitle, Action() == 1 ? QStringLiteral("Trade Modification") : QStringLiteral("Trade Cancellation"),
              true);
    SetStatic(SMarketCaption, QStringLiteral("MARKET"), true);
    SetStatic(STradeNumberCaption, QStringLiteral("TRADE NUMBER"), true);
    FillMarketList(FMarket);
    if (CMDIChild* frame = GetParentFrame())
        frame->SetTaskVisible(SW_SHOW);
    if (QWidget* w = GetControl(FTradeNumber))
        w->setFocus(Qt::OtherFocusReason);
    m_nStage = 0;
    ShowStage();
    update();
    // The user goes on choosing in the previous trades' grid while this window follows it.
    if (CMDIChildView* trades = ShellUtility().GetTopWindowOfType(WindowType::PreviousTradesInq))
        if (CMDIChild* frame = trades->GetParentFrame(); frame && frame->isVisible()) {
            frame->SetResizeLock(2);
            frame->setFocus(Qt::OtherFocusReason);
        }
}

// --- Fields ---------------------------------------------------------------------------------------

void CTradeWindow::FillMarketList(int field)
{
    // Only logged-on markets are listed, CM as item 0 and ZORA as item 1. The preferred market
    // comes from the init data, else the current one, and a value other than 0 or 1 falls back to
    // the current market. Example: init market 0 with only ZORA logged on fails the CM completion
    // and shows ZORA.
    ClearEditList(field);
    if (LoggedOn(0))
        AddEditListItem(field, QStringLiteral("CM"), 0);
    if (LoggedOn(1))
        AddEditListItem(field, QStringLiteral("ZORA"), 1);
    int market = m_pInitData ? m_pInitData->nMarket : gApp.m_nCurrentMarket;
    if (market != 0 && market != 1)
        market = gApp.m_nCurrentMarket;
    // A market that is not logged on is not offered: the one that is takes its place.
    if (!CompleteEditFromList(field, market == 0 ? QStringLiteral("CM") : QStringLiteral("ZORA")))
        CompleteEditFromList(field, market == 0 ? QStringLiteral("ZORA") : QStringLiteral("CM"));
    SetEditListOption(field, 1);
}

// The market default prefers ZORA whenever it is logged on, and `lending` picks the instrument and
// expiry defaults. The second option fields are also disabled again.
void CTradeWindow::ResetField(int field)
{
    const bool lending = LoggedOn(1);
    switch (field) {
    case FMarket:
        if (LoggedOn(1))
            CompleteEditFromList(field, QStringLiteral("ZORA"));
        else if (LoggedOn(0))
            CompleteEditFromList(field, QStringLiteral("CM"));
        break;
    case FTradeNumber: SetFieldText(field, QStringLiteral("TRADE NUMBER")); break;
    case FBook: CompleteEditFromList(field, QStringLiteral("RL")); break;
    case FBorrowOption1:
    case FLendOption1:
    case FStrike:
    case FOptionType: SetFieldText(field, QString()); break;
    case FBorrowOption2:
    case FLendOption2:
        SetFieldText(field, QString());
        EnableField(field, false);
        break;
    case FInstrument: CompleteEditFromList(field, lending ? QStringLiteral("ZORINS") : QStringLiteral("EQUITY")); break;
    case FSymbol: SetFieldText(field, QStringLiteral("SYMBOL")); break;
    case FSeries: SetFieldText(field, QStringLiteral("SE")); break;
    case FExpiry: SetFieldText(field, lending ? QStringLiteral("DDMMMYYYY") : QString()); break;
    case FQuantity: SetFieldText(field, QStringLiteral("ORD QTY")); break;
    case FPrice: SetFieldText(field, QStringLiteral("ORD PRICE")); break;
    case FBorrowAccount:
    case FLendAccount: SetFieldText(field, QStringLiteral("ACCOUNT")); break;
    case FBorrowParticipant:
    case FLendParticipant: SetFieldText(field, QStringLiteral("PARTICIPANT")); break;
    default: break; // labels and member fields have no default
    }
}

void CTradeWindow::OnResetFieldCommand()
{
    // Only the first field holding the focus is reset. With none focused nothing changes.
    for (int i = 0; i < FieldCount; ++i) {
        QWidget* w = GetControl(i);
        if (w && w->hasFocus()) {
            ResetField(i);
            FocusAndSelect(i);
            return;
        }
    }
}

void CTradeWindow::ClearOptionField(int field)
{
    ClearEditList(field);
    SetFieldText(field, QString());
    EnableField(field, false);
}

void CTradeWindow::FillParticipantList(int field)
{
    // Needs a loaded trade record. The list offers the trade's own participant for that leg and
    // "QRUX", and the field starts with the trade's participant.
    const ORDER_RECORD& r = *m_pTradeRecord;
    ClearEditList(field);
    AddEditListItem(field, field == FBorrowParticipant ? TextOf(r.szFirstParticipant) : TextOf(r.szSecondParticipant), 0);
    AddEditListItem(field, QStringLiteral("QRUX"), 1);
    SetFieldText(field, field == FBorrowParticipant ? TextOf(r.szFirstParticipant) : TextOf(r.szSecondParticipant));
    SetEditListOption(field, 1);
}

void CTradeWindow::ShowLendingSeriesFields()
{
    SetFieldText(FSeries, QStringLiteral("SE"));
    ShowField(FSeries, true);
    EnableField(FSeries, true);
    SetFieldText(FExpiry, QStringLiteral("DDMMMYYYY"));
    ShowField(FExpiry, true);
    EnableField(FExpiry, true);
}

QString CTradeWindow::TradingMemberId() const
{
    // One logged-on market gives its broker id. With both, the trade's instrument decides, and a
    // code of 51 or more picks market 1. With neither the id is empty. The record is read only in
    // the both-markets case.
    const bool cm = LoggedOn(0), zora = LoggedOn(1);
    int market = -1;
    if (zora && !cm)
        market = 1;
    else if (cm && !zora)
        market = 0;
    else if (cm && zora)
        market = InstrumentCode(m_pTradeRecord->szInstrument, sizeof m_pTradeRecord->szInstrument) >= 51 ? 1 : 0;
    if (market < 0)
        return QString();
    const char* id = gApp.m_MarketSession[market].m_szBrokerId;
    return QString::fromLatin1(id, qsizetype(strnlen(id, sizeof gApp.m_MarketSession[market].m_szBrokerId)));
}

void CTradeWindow::ShowTradeRecord()
{
    const ORDER_RECORD& r = *m_pTradeRecord;
    const bool anyMarket = LoggedOn(0) || LoggedOn(1);
    const QString member = TradingMemberId();
    SetFieldText(FBorrowLabel, QStringLiteral("BORROW"));
    SetFieldText(FInstrument, TextOf(r.szInstrument));
    SetFieldText(FSymbol, TextOf(r.szSymbol));
    // Series and expiry are filled only for instruments of code 51 or more. For others those
    // fields keep their current text.
    if (InstrumentCode(r.szInstrument, sizeof r.szInstrument) >= 51) {
        ShowLendingSeriesFields();
        SetFieldText(FSeries, TextOf(r.szSeries));
        SetFieldText(FExpiry, TextOf(r.szExpiryDate));
    }
    // The book: the trade's market-type letter as the lending market names its books.
    SetFieldText(FBook, r.cPriceType == 'N' || r.cPriceType == 'O' || r.cPriceType == 'D' || r.cPriceType == 'A'
                            ? QString(QChar(r.cPriceType))
                            : QStringLiteral("RL"));
    SetFieldText(FQuantity, TextOf(r.szQuantity));
    SetFieldText(FPrice, TextOf(r.szPrice));
    SetFieldText(FLendLabel, QStringLiteral("LEND"));
    for (int f : {FStrike, FOptionType})
        SetFieldText(f, QString());
    // Side 1 fills the borrow leg, 2 the lend leg and 3 both. A one-leg trade clears the other
    // leg's fields and lists.
    if (r.nSide == 1 || r.nSide == 3) {
        ClearOptionField(FBorrowOption1);
        ClearOptionField(FBorrowOption2);
        if (anyMarket)
            SetFieldText(FBorrowMember, member);
        SetFieldText(FBorrowAccount, TextOf(r.szAccount));
        FillParticipantList(FBorrowParticipant);
        if (r.nSide == 1)
            for (int f : {FLendAccount, FLendParticipant, FLendMember, FLendOption1, FLendOption2}) {
                ClearEditList(f);
                SetFieldText(f, QString());
            }
    }
    if (r.nSide == 2 || r.nSide == 3) {
        ClearOptionField(FLendOption1);
        ClearOptionField(FLendOption2);
        if (anyMarket)
            SetFieldText(FLendMember, member);
        // The lend leg's account is held in szCancelAccount, which ReadTradeForm writes back.
        SetFieldText(FLendAccount, TextOf(r.szCancelAccount));
        FillParticipantList(FLendParticipant);
        if (r.nSide == 2)
            for (int f : {FBorrowAccount, FBorrowParticipant, FBorrowMember, FBorrowOption1, FBorrowOption2}) {
                ClearEditList(f);
                SetFieldText(f, QString());
            }
    }
    SetStatic(SMarker, QString(), true);
}

void CTradeWindow::ReadTradeForm()
{
    // Writes the form back into the loaded record in place, blank-padded to widths 5, 10 and 12.
    // The option letters go to flag positions 1 and 2 for the borrow leg and 0 and 3 for the lend
    // leg. An empty option field gives a blank.
    ORDER_RECORD& r = *m_pTradeRecord;
    const auto letter = [this](int field) {
        const QByteArray t = FieldText(field).toLatin1();
        return t.isEmpty() ? ' ' : t.at(0);
    };
    PutText(r.szFirstBrokerId, FieldText(FBorrowMember), 5);
    r.szFlagChars[1] = letter(FBorrowOption1);
    r.szFlagChars[2] = letter(FBorrowOption2);
    PutText(r.szAccount, FieldText(FBorrowAccount), 10);
    PutText(r.szFirstParticipant, FieldText(FBorrowParticipant), 12);
    // Quantity is zero-filled and takes at most 9 bytes with no blank padding, unlike the other
    // fields.
    std::memset(r.szQuantity, 0, sizeof r.szQuantity);
    const QByteArray qty = FieldText(FQuantity).toLatin1().left(9);
    std::memcpy(r.szQuantity, qty.constData(), std::size_t(qty.size()));
    PutText(r.szSecondBrokerId, FieldText(FLendMember), 5);
    r.szFlagChars[0] = letter(FLendOption1);
    r.szFlagChars[3] = letter(FLendOption2);
    PutText(r.szCancelAccount, FieldText(FLendAccount), 10);
    PutText(r.szSecondParticipant, FieldText(FLendParticipant), 12);
}

// --- Loading --------------------------------------------------------------------------------------

void CTradeWindow::LoadTrade()
{
    // The old trade object is dropped first, so any market other than ZORA leaves none and shows
    // nothing.
    m_pTrade.reset();
    // Only the lending market has trades to change.
    if (FieldText(FMarket).trimmed() != QLatin1String("ZORA"))
        return;
    m_pTrade = std::make_unique<CTradeZORA>();
    // strtoul stops at the first non-digit, so the placeholder text gives 0.
    const u32 number = u32(std::strtoul(FieldText(FTradeNumber).toLatin1().constData(), nullptr, 10));
    ORDER_RECORD work{};
    work.nMode = i16(Action());
    // A result of 1 means loaded. The record is then posted back to this window as WM_OPEN_TASK,
    // so the form is shown when that message is handled, not in this call. Any other result shows
    // the trade object's error text and the field it names. A cancellation also moves to stage 2,
    // where the next key goes on to stage 3.
    if (m_pTrade->LoadTrade(number, &work) == 1) {
        gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(this), static_cast<u16>(WM_OPEN_TASK),
                                         u16(Action()), &work, i16(sizeof work));
        return;
    }
    std::string text;
    int field = -1;
    m_pTrade->GetErrorText(text, &field);
    if (Action() == 2)
        m_nStage = 2;
    ShowMessageLine(QString::fromStdString(text), field);
}

void CTradeWindow::ShowTrade(bool modification)
{
    ShowField(FMarket, false);
    ShowField(FTradeNumber, false);
    SetStatic(STitle, QString(), false);
    SetStatic(SMarketCaption, QStringLiteral("MARKET"), false);
    SetStatic(STradeNumberCaption, QStringLiteral("TRADE NUMBER"), false);
    if (modification) {
        EnableField(FBorrowOption2, false);
        EnableField(FLendOption2, false);
    }
    ShowTradeRecord();
    // Every trade field is shown and disabled after ShowTradeRecord, so any field to be edited
    // must be enabled after this loop.
    for (int i = FBorrowLabel; i < FieldCount; ++i) {
        ShowField(i, true);
        EnableField(i, false);
    }
    SetStatic(SMarker, QString(), true);
    // Modification opens the quantity and the participant of each leg the trade has; for example,
    // side 2 opens only the lend participant. Cancellation opens nothing, and the window itself
    // takes the focus so its keys go to OnKeyDown.
    if (modification) {
        const int side = m_pTradeRecord->nSide;
        EnableField(FQuantity, true);
        EnableField(FBorrowParticipant, side == 1 || side == 3);
        EnableField(FLendParticipant, side == 2 || side == 3);
        FocusAndSelect(FQuantity);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
    m_nStage = 0;
    ShowStage();
    update();
}
