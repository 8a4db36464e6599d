#include "tradewindow/CTradeWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/NotifyCodes.h"
#include "core/WindowTypes.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_clients.h"
#include "platform/KzMessageBox.h"
#include "platform/KzKeys.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "session/CUtilBlocks.h"
#include "session/Markets.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/KeyDescription.h"
#include "shell/MdiHost.h"
#include "shell/UtilityUi.h"
#include "shell/WindowServices.h"
#include "tradewindow/CTrade.h"
#include "tradewindow/CTradeZORA.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Fixed pixel lines: 13 high, 5 between the two trade lines, 10 above the status line.
constexpr int kLineTop[3] = {5, 23, 46};
constexpr int kLineHeight = 13;
constexpr int kStripHeight = 67;

// A horizontal edge as the sum of its base terms, each scaled on its own and added left to right
// in single precision, then truncated: the same rounding on every screen.
int Edge(std::initializer_list<int> terms, float factor)
{
    float sum = 0.0f;
    for (int t : terms)
        sum += float(t) * factor;
    return int(sum);
}

// Base terms of the left edge of the borrow line's fields 2 to 12 and 13 to 16: widths and gaps.
constexpr int kBorrowWidths[] = {50, 40, 12, 12, 15, 50, 80, 20, 70, 60, 20};
constexpr int kQuantityWidths[] = {70, 60, 70, 75};
constexpr int kGap = 8;

std::vector<int> BorrowLeftTerms(int field)
{
    std::vector<int> terms{8};
    const int upTo = field >= CTradeWindow::FQuantity ? CTradeWindow::FStrike : field;
    for (int f = CTradeWindow::FBorrowLabel; f < upTo; ++f) {
        terms.push_back(kBorrowWidths[f - CTradeWindow::FBorrowLabel]);
        terms.push_back(kGap);
    }
    if (field >= CTradeWindow::FQuantity)
        for (int f = CTradeWindow::FQuantity; f < field; ++f) {
            terms.push_back(kQuantityWidths[f - CTradeWindow::FQuantity]);
            terms.push_back(kGap);
        }
    return terms;
}

int BorrowWidth(int field)
{
    return field >= CTradeWindow::FQuantity ? kQuantityWidths[field - CTradeWindow::FQuantity]
                                             : kBorrowWidths[field - CTradeWindow::FBorrowLabel];
}

int SumScaled(const std::vector<int>& terms, float factor)
{
    float sum = 0.0f;
    for (int t : terms)
        sum += float(t) * factor;
    return int(sum);
}

QRect Span(int line, int left, int right) { return QRect(left, kLineTop[line], right - left, kLineHeight); }

struct FieldStyle {
    UINT kind;
    bool readOnly;
    bool upper;
    int limit;        // 0: none
    bool decimals;    // decimal-limit mode
    int listSubKind;
};

constexpr FieldStyle kFieldStyles[CTradeWindow::FieldCount] = {
    {CGEdit::KindList, true, true, 0, false, -1},          // market
    {CGEdit::KindDigits, false, true, 16, false, -1},      // trade number
    {CGEdit::KindList, true, true, 0, false, -1},          // borrow label
    {CGEdit::KindList, true, true, 0, false, -1},          // borrow member
    {CGEdit::KindList, true, true, 0, false, -1},          // book
    {CGEdit::KindList, true, true, 0, false, -1},          // borrow option 1
    {CGEdit::KindList, true, true, 0, false, -1},          // borrow option 2
    {CGEdit::KindList, true, true, 0, false, -1},          // instrument
    {CGEdit::KindAlnum, false, true, 10, false, -1},       // symbol
    {CGEdit::KindAlnum, false, true, 2, false, -1},        // series
    {CGEdit::KindDate, false, true, 0, false, -1},         // expiry
    {CGEdit::KindFixedDecimal, false, false, 10, true, -1}, // strike
    {CGEdit::KindList, true, true, 0, false, -1},          // option type
    {CGEdit::KindDigits, false, true, 10, false, -1},      // quantity
    {CGEdit::KindFixedDecimal, false, true, 10, true, -1},  // price
    {CGEdit::KindAlnum, false, true, 10, false, -1},       // borrow account
    {CGEdit::KindList, false, true, 12, false, 3},         // borrow participant
    {CGEdit::KindList, true, true, 0, false, -1},          // lend label
    {CGEdit::KindList, true, true, 0, false, -1},          // lend member
    {CGEdit::KindList, true, true, 0, false, -1},          // lend option 1
    {CGEdit::KindList, true, true, 0, false, -1},          // lend option 2
    {CGEdit::KindAlnum, false, true, 10, false, -1},       // lend account
    {CGEdit::KindList, false, true, 12, false, 3},         // lend participant
};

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
    return QString::fromLatin1(field, qsizetype(strnlen(field, N))).trimmed();
}

bool LoggedOn(int market) { return gApp.m_MarketSession[market].m_bLoggedOn != 0; }

int InstrumentCode(const char* instrument, std::size_t size)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_instrument_info info{};
    char name[8] = {};
    std::memcpy(name, instrument, std::min<std::size_t>(size, 7));
    return db && db->GetInstrumentInfo(name, &info) == 0 ? info.instrument_id : 0;
}

} // namespace

QRect CTradeWindow::FieldRect(int field, float f)
{
    switch (field) {
    case FMarket: return Span(1, Edge({200, 60, 8}, f), Edge({200, 60, 8, 30}, f));
    case FTradeNumber: return Span(1, Edge({200, 60, 8, 30, 8, 110, 8}, f), Edge({200, 60, 8, 30, 8, 110, 8, 180}, f));
    case FLendLabel: return Span(1, Edge({8}, f), SumScaled(BorrowLeftTerms(FBorrowMember), f));
    case FLendMember:
        return Span(1, SumScaled(BorrowLeftTerms(FBorrowMember), f), SumScaled(BorrowLeftTerms(FBorrowOption1), f));
    case FLendOption1:
        return Span(1, SumScaled(BorrowLeftTerms(FBorrowOption1), f), SumScaled(BorrowLeftTerms(FBorrowOption2), f));
    case FLendOption2:
        return Span(1, SumScaled(BorrowLeftTerms(FBorrowOption2), f), SumScaled(BorrowLeftTerms(FBorrowAccount), f));
    case FLendAccount:
        return Span(1, SumScaled(BorrowLeftTerms(FBorrowAccount), f),
                    SumScaled(BorrowLeftTerms(FBorrowParticipant), f));
    case FLendParticipant:
        return Span(1, SumScaled(BorrowLeftTerms(FBorrowParticipant), f), Edge({790}, f) + 1);
    default: {
        if (field < FBorrowLabel || field > FBorrowParticipant)
            return {};
        std::vector<int> terms = BorrowLeftTerms(field);
        const int left = SumScaled(terms, f);
        terms.push_back(BorrowWidth(field));
        return Span(0, left, SumScaled(terms, f));
    }
    }
}

QRect CTradeWindow::StaticRect(int slot, float f)
{
    const int split = Edge({350}, f) + 1;
    switch (slot) {
    case STitle: return Span(0, Edge({300}, f), Edge({300, 150}, f));
    case SMarketCaption: return Span(1, Edge({200}, f), Edge({200, 60}, f));
    case STradeNumberCaption: return Span(1, Edge({200, 60, 8, 30, 8}, f), Edge({200, 60, 8, 30, 8, 110}, f));
    case SStatusLeft: return Span(2, 1, split);
    case SStatusRight: return Span(2, split, int(float(split) + 440.0f * f));
    case SMessage: return Span(2, 1, int(float(split) + 440.0f * f));
    case SMarker: return Span(1, 1, Edge({8}, f));
    default: return {};
    }
}

QRect CTradeWindow::StripRect(int screenWidth, const QRect* messageWindow, int captionHeight)
{
    QRect r(QPoint(0, 500), QPoint(screenWidth, 500 + kStripHeight));
    if (messageWindow && messageWindow->isValid()) {
        const int bottom = messageWindow->top();
        r = QRect(0, bottom - kStripHeight, screenWidth, kStripHeight);
    } else {
        r = QRect(0, 500, screenWidth, kStripHeight);
    }
    if (captionHeight > 0)
        r.setTop(r.top() - captionHeight - 4);
    return r;
}

CTradeWindow::CTradeWindow()
{
    SetWindowType(kWindowType);
    SetSlotCounts(FieldCount, 0, StaticCount);
    const float f = gApp.m_fXFactor > 0 ? gApp.m_fXFactor : 1.0f;
    for (int i = 0; i < StaticCount && i < 3; ++i)
        CreateStatic(QString(), 0, StaticRect(i, f), this, 0, m_Colours.clrBuyText,
                     m_Colours.clrBuyBack, i);
    for (int i = 0; i < FieldCount; ++i) {
        const FieldStyle& st = kFieldStyles[i];
        UINT style = (st.readOnly ? ES_READONLY : 0) | (st.upper ? ES_UPPERCASE : 0);
        CreateEdit(QString(), style, FieldRect(i, f), this, i, st.kind, 1, 0, st.listSubKind);
        if (auto* e = qobject_cast<CGEdit*>(GetControl(i))) {
            if (st.limit > 0)
                e->setMaxLength(st.limit);
            if (st.decimals)
                e->EnableLimitDecimals(1);
            e->EnableDblClkNotify(1);
            if (QFont* font = gApp.GetFont(8))
                e->setFont(*font);
        }
    }
    // Status statics: left, right-aligned prompt, centred message over both; the marker.
    CreateStatic(QString(), 0, StaticRect(SStatusLeft, f), this, 0, m_Colours.clrBuyText, m_Colours.clrBuyBack,
                 SStatusLeft);
    CreateStatic(QString(), 0, StaticRect(SStatusRight, f), this, 0, m_Colours.clrBuyText, m_Colours.clrBuyBack,
                 SStatusRight);
    CreateStatic(QString(), 0, StaticRect(SMessage, f), this, 0, m_Colours.clrErrorText, m_Colours.clrErrorBack,
                 SMessage);
    CreateStatic(QString(), 0, StaticRect(SMarker, f), this, 0, m_Colours.clrSellText, m_Colours.clrSellBack,
                 SMarker);
    for (int i = 0; i < StaticCount; ++i) {
        CGStatic* s = GetStatic(i);
        if (!s)
            continue;
        s->setAlignment(i == SStatusLeft ? (Qt::AlignLeft | Qt::AlignVCenter)
                        : i == SStatusRight ? (Qt::AlignRight | Qt::AlignVCenter)
                                            : Qt::AlignCenter);
        if (i != SMarker)
            if (QFont* font = gApp.GetFont(8))
                s->setFont(*font);
    }
    // The participant fields report when they take the focus.
    for (int f16 : {FLendParticipant, FBorrowParticipant})
        if (auto* e = qobject_cast<CGEdit*>(GetControl(f16)))
            e->SetFocusNotifyTag(1);
    SetStatic(SMarketCaption, QStringLiteral("MARKET"), false);
    SetStatic(STradeNumberCaption, QStringLiteral("TRADE NUMBER"), false);
    SetStatic(STitle, QString(), false);
    SetStatic(SStatusLeft, QString(), true);
    SetStatic(SStatusRight, QString(), true);
    SetStatic(SMessage, QString(), true);
    SetStatic(SMarker, QString(), true);
    ShowField(FMarket, false);
    ShowField(FTradeNumber, false);
    ApplyColours();
}

CTradeWindow::~CTradeWindow() = default;

// --- Controls -------------------------------------------------------------------------------------

QString CTradeWindow::FieldText(int field) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetControl(field));
    return edit ? edit->text() : QString();
}

void CTradeWindow::SetFieldText(int field, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetControl(field)))
        edit->setText(text);
}

QString CTradeWindow::StaticText(int slot) const
{
    const CGStatic* s = GetStatic(slot);
    return s && !s->isHidden() ? s->text() : QString();
}

bool CTradeWindow::IsFieldEnabled(int field) const
{
    const QWidget* w = GetControl(field);
    return w && w->isEnabled();
}

void CTradeWindow::ShowField(int field, bool show)
{
    if (QWidget* w = GetControl(field))
        w->setVisible(show);
}

void CTradeWindow::EnableField(int field, bool enable)
{
    if (QWidget* w = GetControl(field)) {
        w->setEnabled(enable);
        ColourField(field);
    }
}

void CTradeWindow::SetStatic(int slot, const QString& text, bool show)
{
    if (CGStatic* s = GetStatic(slot)) {
        s->setText(text);
        s->setVisible(show);
    }
}

int CTradeWindow::Action() const
{
    return m_pInitData ? m_pInitData->nMode : 0;
}

void CTradeWindow::FocusAndSelect(int field)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetControl(field))) {
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
    }
}

// --- Colours --------------------------------------------------------------------------------------

void CTradeWindow::ColourField(int field)
{
    auto* e = qobject_cast<QLineEdit*>(GetControl(field));
    if (!e)
        return;
    const bool lend = field >= FLendLabel;
    const QColor back = kz::controls::ToQColor(lend ? m_Colours.clrSellBack : m_Colours.clrBuyBack);
    const QColor text = kz::controls::ToQColor(lend ? m_Colours.clrSellText : m_Colours.clrBuyText);
    // A disabled field keeps the row's background; the lend row then writes in the main text colour.
    const QColor disabledText = kz::controls::ToQColor(m_Colours.clrBuyText);
    QPalette pal = e->palette();
    if (field == FTradeNumber) {
        // The trade number is typed on the base view's black on white.
        pal.setColor(QPalette::Active, QPalette::Text, Qt::black);
        pal.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
        pal.setColor(QPalette::Active, QPalette::Base, Qt::white);
        pal.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
    } else {
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::Text, text);
            pal.setColor(g, QPalette::Base, back);
        }
    }
    pal.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Base, back);
    e->setPalette(pal);
}

void CTradeWindow::ApplyColours()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kz::controls::ToQColor(m_Colours.clrBuyBack));
    pal.setColor(QPalette::WindowText, kz::controls::ToQColor(m_Colours.clrBuyText));
    setPalette(pal);
    setAutoFillBackground(true);
    for (int i = 0; i < StaticCount; ++i) {
        CGStatic* s = GetStatic(i);
        if (!s)
            continue;
        if (i == SMessage)
            s->SetColours(m_Colours.clrErrorText, m_Colours.clrErrorBack);
        else if (i == SMarker)
            s->SetColours(m_Colours.clrSellText, m_Colours.clrSellBack);
        else
            s->SetColours(m_Colours.clrBuyText, m_Colours.clrBuyBack);
    }
    for (int i = 0; i < FieldCount; ++i)
        ColourField(i);
    update();
}

void CTradeWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kz::controls::ToQColor(m_Colours.clrBuyBack));
}

// --- Messages -------------------------------------------------------------------------------------

LRESULT CTradeWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_OPEN_TASK: return OnOpenTask(wParam, lParam);
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_TRADE_ACTION: return OnTradeAction(int(wParam), long(lParam));
    case WM_APPLY_COLOURS: ApplyColours(); return 0;
    case WM_CLIENT_SELECTED: OnClientSelected(wParam, lParam); return 0;
    default: return CMDIChildView::WindowProc(message, wParam, lParam);
    }
}

BOOL CTradeWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == kResetFieldCommand) {
        OnResetFieldCommand();
        return TRUE;
    }
    if (id == CmdSysConfig || id == CmdCaption) {
        OnMenuCommand(int(id));
        return TRUE;
    }
    return CMDIChildView::OnCommand(wParam, lParam);
}

void CTradeWindow::PlaceStrip()
{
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
    if (mode == 1 || mode == 2) {
        if (size < sizeof(ORDER_RECORD))
            return; // not a trade record
        m_pTradeRecord = std::make_unique<ORDER_RECORD>();
        std::memcpy(m_pTradeRecord.get(), data, sizeof(ORDER_RECORD));
        m_bTradeLoaded = 1;
        ShowTrade(mode == 1);
        return;
    }
    if (size < sizeof(ORDER_INIT_DATA))
        return;
    auto init = std::make_unique<ORDER_INIT_DATA>();
    std::memcpy(init.get(), data, sizeof(ORDER_INIT_DATA));
    // An open trade window keeps its action when the previous-trades window proposes a trade.
    if (m_pInitData && isVisible() && init->nSource == 16 && (m_pInitData->nMode == 1 || m_pInitData->nMode == 2))
        init->nMode = m_pInitData->nMode;
    m_pInitData = std::move(init);
    if (m_pInitData->nMode != 1 && m_pInitData->nMode != 2)
        return;
    m_bTradeLoaded = 0;
    OpenTradeNumberForm();
    if (m_pInitData->bSubmitAtOnce)
        LoadTrade();
}

void CTradeWindow::OpenTradeNumberForm()
{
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
    m_pTrade.reset();
    // Only the lending market has trades to change.
    if (FieldText(FMarket).trimmed() != QLatin1String("ZORA"))
        return;
    m_pTrade = std::make_unique<CTradeZORA>();
    const u32 number = u32(std::strtoul(FieldText(FTradeNumber).toLatin1().constData(), nullptr, 10));
    ORDER_RECORD work{};
    work.nMode = i16(Action());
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
    for (int i = FBorrowLabel; i < FieldCount; ++i) {
        ShowField(i, true);
        EnableField(i, false);
    }
    SetStatic(SMarker, QString(), true);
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

// --- Submitting -----------------------------------------------------------------------------------

void CTradeWindow::Submit()
{
    if (Action() != 1 && Action() != 2)
        return;
    if (!m_bTradeLoaded) {
        LoadTrade();
        return;
    }
    if (!m_pTrade || !m_pTradeRecord)
        return;
    if (m_nStage == 1 || m_nStage == 4 || m_nStage == 5 || m_nStage == 6)
        return;
    if (Action() == 1)
        ValidateModification();
    else
        PrepareCancellation();
}

void CTradeWindow::Validate(UINT)
{
    if (m_pInitData)
        m_pInitData->nMarket = i16(CAppSession::GetMarketIndex(FieldText(FMarket).trimmed()));
}

void CTradeWindow::ValidateModification()
{
    m_nStage = 1;
    ShowStage();
    for (int i = FBorrowLabel; i < FieldCount; ++i) {
        m_bWasEnabled[i] = IsFieldEnabled(i);
        EnableField(i, false);
    }
    setFocus(Qt::OtherFocusReason);
    ReadTradeForm();
    m_pTradeRecord->nMode = 1;
    if (!m_pTrade->Validate(*m_pTradeRecord)) {
        m_nStage = 2;
        for (int i = FBorrowLabel; i < FieldCount; ++i)
            EnableField(i, m_bWasEnabled[i]);
        std::string text;
        int field = -1;
        m_pTrade->GetErrorText(text, &field);
        ShowMessageLine(QString::fromStdString(text), field);
        return;
    }
    OfferMissingAccounts();
    m_nStage = 4;
    ShowStage();
}

void CTradeWindow::PrepareCancellation()
{
    OfferMissingAccounts();
    m_nStage = 4;
    ShowStage();
    m_pTradeRecord->nMode = 2;
    m_pTrade->Validate(*m_pTradeRecord);
}

// --- Clients --------------------------------------------------------------------------------------

namespace {

int LegAccountField(int field)
{
    if (field == CTradeWindow::FBorrowAccount || field == CTradeWindow::FBorrowParticipant)
        return CTradeWindow::FBorrowAccount;
    if (field == CTradeWindow::FLendAccount || field == CTradeWindow::FLendParticipant)
        return CTradeWindow::FLendAccount;
    return -1;
}

int LegParticipantField(int accountField)
{
    return accountField == CTradeWindow::FBorrowAccount ? CTradeWindow::FBorrowParticipant : CTradeWindow::FLendParticipant;
}

// The lending market's client of this account and member in the client master.
bool InClientMaster(const QString& account, const QString& member)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    CLIENT_SEARCH_KEY key{};
    const QByteArray acc = account.toLatin1().left(int(sizeof key.account_number - 1));
    const QByteArray mem = member.toLatin1().left(int(sizeof key.broker_id - 1));
    std::memcpy(key.account_number, acc.constData(), std::size_t(acc.size()));
    std::memcpy(key.broker_id, mem.constData(), std::size_t(mem.size()));
    std::vector<const ldb_client_info*> found;
    bool known = false;
    if (db->SearchClientDB(std::string(), reinterpret_cast<const unsigned char*>(&key), found, kLendingMarket,
                           std::string()) == 0)
        for (const ldb_client_info* c : found)
            if (c && QString::fromLatin1(c->account_number, int(strnlen(c->account_number, sizeof c->account_number))).trimmed() ==
                         account &&
                QString::fromLatin1(c->broker_id, int(strnlen(c->broker_id, sizeof c->broker_id))).trimmed() == member)
                known = true;
    // The search hands over records of its own making.
    for (const ldb_client_info* c : found)
        delete c;
    return known;
}

} // namespace

void CTradeWindow::OpenClientList(int field)
{
    const int account = LegAccountField(field);
    if (account < 0)
        return;
    m_nClientTarget = account;
    // Trades are the lending market's: its clients are offered.
    if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
        dialogs->OpenClientList(this, kWindowType, GetSafeHwnd(), kLendingMarket);
}

void CTradeWindow::OnClientSelected(WPARAM wParam, LPARAM lParam)
{
    const int target = m_nClientTarget;
    m_nClientTarget = -1;
    if (wParam != 1 && target >= 0) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
            if (!data)
                return;
            const auto [account, participant] = kz::ReadChosenClient(data, size);
            if (!account.isEmpty())
                SetFieldText(target, account);
            if (!participant.isEmpty())
                SetFieldText(LegParticipantField(target), participant);
        });
    } else if (wParam != 1) {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [](const unsigned char*, std::size_t) {});
    }
    if (!isVisible() || !m_bTradeLoaded)
        return;
    // The cursor goes back where the list was asked for, else to the quantity.
    for (int f : {target >= 0 ? LegParticipantField(target) : -1, target, int(FQuantity)})
        if (f >= 0 && IsFieldEnabled(f) && GetControl(f)->isVisible()) {
            FocusAndSelect(f);
            return;
        }
}

void CTradeWindow::OfferMissingAccounts()
{
    if (!m_pTradeRecord || gApp.m_nOrderDefaultsOption[kLendingMarket] == 0)
        return;
    const int side = m_pTradeRecord->nSide;
    const QString member = QString::fromLatin1(gApp.m_MarketSession[kLendingMarket].m_szBrokerId,
                                               int(strnlen(gApp.m_MarketSession[kLendingMarket].m_szBrokerId, 5)))
                               .trimmed();
    std::vector<int> legs;
    if (side == 1 || side == 3)
        legs.push_back(FBorrowAccount);
    if (side == 2 || side == 3)
        legs.push_back(FLendAccount);
    for (int field : legs) {
        const QString account = FieldText(field).trimmed();
        if (account.isEmpty() || account == QLatin1String("ACCOUNT") || account == member || InClientMaster(account, member))
            continue;
        const int answer =
            kz::MessageBox(QStringLiteral("Account Number not present in the Client Master \n Add the Account Number in Client Master?"),
                           QStringLiteral("KOVAZORA"), MB_YESNO);
        if (answer != IDYES)
            continue;
        // The client master for the account, run modally; the cursor then goes back to the
        // account where it can be edited.
        if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
            dialogs->OpenClientMaster(this, kLendingMarket, account);
        if (IsFieldEnabled(field) && GetControl(field)->isVisible())
            FocusAndSelect(field);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

void CTradeWindow::SendTrade()
{
    if (m_nStage != 4 || !m_pTrade)
        return;
    m_nStage = 5;
    ShowStage();
    // A request that never left is not a completed trade: say so and keep the confirmation.
    if (m_pTrade->SendTrade() != 1) {
        m_nStage = 4;
        ShowStage();
        ShowMessageLine(QString::fromStdString(CTrade::ErrorText(61722)), -1);
        return;
    }
    m_nStage = 6;
    ShowStage();
}

void CTradeWindow::ReturnToEditing()
{
    for (int i = FBorrowLabel; i < FieldCount; ++i)
        EnableField(i, m_bWasEnabled[i]);
    if (QWidget* q = GetControl(FQuantity))
        q->setFocus(Qt::OtherFocusReason);
    m_nStage = 3;
    ShowStage();
}

// --- Keys -----------------------------------------------------------------------------------------

bool CTradeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool keypad = key->modifiers().testFlag(Qt::KeypadModifier);
        // Keypad "/" is the window's reset command, never a typed character.
        if (keypad && key->key() == Qt::Key_Slash) {
            OnResetFieldCommand();
            return true;
        }
        const KzKeyDescription d = KzKeyDescription::FromKeyEvent(*key);
        const int vk = key->key() == Qt::Key_Backtab ? VK_TAB : kz::controls::VirtualKeyFromQt(key->key(), key->modifiers());
        m_NotedKeys.push_back({vk, keypad, key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier),
                               d.bRightCtrl});
        while (m_NotedKeys.size() > 32)
            m_NotedKeys.pop_front();
    }
    return CMDIChildView::eventFilter(watched, event);
}

LRESULT CTradeWindow::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (!pHdr)
        return 0;
    const int field = int(wParam);
    if (field < 0 || field >= FieldCount || pHdr->hwndFrom != GetControl(field))
        return CMDIChildView::OnControlNotify(wParam, pHdr);
    const UINT code = pHdr->code;
    NotedKey noted{int(code), false, false, false};
    if (code < 256 && code != UINT(CtrlNotify::FocusGained)) {
        // The notifications come in the order of the presses: drop presses that sent none.
        while (!m_NotedKeys.empty()) {
            const NotedKey k = m_NotedKeys.front();
            m_NotedKeys.pop_front();
            if (k.vk == int(code)) {
                noted = k;
                break;
            }
        }
    }
    return OnFieldNotify(field, code, noted.keypad, noted.shift, noted.rightCtrl);
}

bool CTradeWindow::MoveByTable(int field, bool backwards)
{
    struct Move {
        int from;
        bool backwards;
        int to[4];
    };
    static constexpr Move kMoves[] = {
        {FQuantity, true, {FBorrowOption2, FBorrowOption1, FLendParticipant, -1}},
        {FBorrowParticipant, true, {FBorrowAccount, FQuantity, -1, -1}},
        {FLendParticipant, false, {FBorrowOption1, FBorrowOption2, FQuantity, -1}},
        {FBorrowParticipant, false, {FLendOption1, FLendOption2, FLendAccount, FLendParticipant}},
    };
    for (const Move& m : kMoves) {
        if (m.from != field || m.backwards != backwards)
            continue;
        int target = -1;
        for (int t : m.to) {
            if (t < 0)
                break;
            target = t;
            if (IsFieldEnabled(t))
                break;
        }
        FocusAndSelect(target);
        return true;
    }
    return false;
}

int CTradeWindow::OnFieldNotify(int field, UINT code, bool keypad, bool shift, bool rightCtrl)
{
    if (code == UINT(CtrlNotify::FocusGained))
        return 0;
    if (CGStatic* s = GetStatic(SMessage); s && !s->isHidden() && !s->text().isEmpty()) {
        s->clear();
        s->hide();
        ShowStage();
    }
    // The main Enter moves on like Tab; only the keypad Enter (or a double click) submits.
    if (code == UINT(CtrlNotify::DoubleClick)) {
        code = VK_RETURN;
        keypad = true;
    } else if (code == VK_RETURN && !keypad) {
        code = VK_TAB;
    }
    if (m_nStage == 1 || m_nStage == 5)
        return 0;
    if (m_nStage == 4) {
        if (code == VK_ESCAPE) {
            CloseTask();
            return 0;
        }
        if (code == VK_TAB && Action() == 1) {
            ReturnToEditing();
            return 0;
        }
        if (!rightCtrl)
            return 0;
    } else if (m_nStage == 2) {
        m_nStage = 3;
        ShowStage();
    } else if (m_nStage == 6) {
        if (code != VK_ESCAPE)
            return 0;
        m_nStage = 0;
        ShowStage();
    }
    // Ctrl+Down in a leg's account or participant: the client list.
    if (code == VK_DOWN && LegAccountField(field) >= 0 && IsFieldEnabled(field) &&
        (QApplication::keyboardModifiers() & Qt::ControlModifier)) {
        OpenClientList(field);
        return 0;
    }
    switch (code) {
    case UINT(CtrlNotify::StaticClick):
        if (auto* e = qobject_cast<QLineEdit*>(GetControl(field)); e && e->hasFocus())
            e->selectAll();
        return 0;
    case VK_CONTROL:
        if (m_nStage == 4 && rightCtrl)
            SendTrade();
        return 0;
    case VK_BACK:
        if (FieldText(field).isEmpty())
            ResetField(field);
        break;
    case VK_TAB:
        if (FieldText(field).isEmpty())
            ResetField(field);
        if (m_bTradeLoaded && MoveByTable(field, shift))
            return 1;
        break;
    default: break;
    }
    CTRLNOTIFYINFO info;
    info.hdr.hwndFrom = GetControl(field);
    info.hdr.idFrom = UINT(field);
    info.hdr.code = code;
    info.value = keypad ? 0x11C : 0x1C;
    info.tag = 1;
    if (code == VK_TAB) {
        // The base moves by the Shift of the key that arrived, which a main Enter never has.
        MoveFocus(UINT(field), shift);
        return 0;
    }
    return CMDIChildView::OnControlNotify(WPARAM(field), &info.hdr);
}

void CTradeWindow::OnKeyDown(const KzKeyDescription& key)
{
    int vk = key.nVirtKey;
    if (vk == VK_DIVIDE && key.bKeypad) {
        OnResetFieldCommand();
        return;
    }
    if (m_nStage == 4) {
        if (vk == VK_RETURN && !key.IsKeypadEnter())
            vk = VK_TAB;
        if (vk == VK_ESCAPE) {
            CloseTask();
        } else if (vk == VK_TAB && Action() == 1) {
            ReturnToEditing();
        } else if (vk == VK_CONTROL && key.bRightCtrl) {
            // No field holds the focus while the confirmation waits: the window takes the key.
            SendTrade();
        }
        return;
    }
    if (m_nStage == 1 || m_nStage == 5)
        return;
    if (m_nStage == 6) {
        if (vk == VK_ESCAPE) {
            m_nStage = 0;
            ShowStage();
            CloseTask();
        }
        return;
    }
    if (CGStatic* s = GetStatic(SMessage); s && !s->isHidden() && !s->text().isEmpty()) {
        s->clear();
        s->hide();
        ShowStage();
    }
    if (m_nStage == 2) {
        m_nStage = 3;
        ShowStage();
    }
    if (key.IsKeypadEnter()) {
        Submit();
        return;
    }
    CMDIChildView::OnKeyDown(key);
}

void CTradeWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (m_nStage != 4 && m_nStage != 6)
            Submit();
        return;
    }
    CMDIChildView::mouseDoubleClickEvent(e);
}

int CTradeWindow::OnTradeAction(int key, long tradeNumber)
{
    switch (key) {
    case 13: Submit(); break;
    case 27:
        CloseTask();
        ShellUtility().FocusMarketWatch();
        break;
    case 33: case 34: case 35: case 36: case 38: case 40:
        SetFieldText(FTradeNumber, QString::number(tradeNumber));
        if (auto* e = qobject_cast<QLineEdit*>(GetControl(FTradeNumber)))
            e->end(false);
        break;
    default:
        if (key >= '0' && key <= '9') {
            SetFieldText(FTradeNumber, QString(QChar(key)));
            if (auto* e = qobject_cast<QLineEdit*>(GetControl(FTradeNumber))) {
                e->setFocus(Qt::OtherFocusReason);
                e->end(false);
            }
        }
        break;
    }
    return 0;
}

// --- Menu -----------------------------------------------------------------------------------------

QMenu* CTradeWindow::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("System Config&uration"))->setData(int(CmdSysConfig));
    const CMDIChild* frame = GetParentFrame();
    const u8 captionState = frame ? frame->Placement().byCaptionState : 0;
    if (captionState != 2 && captionState != 3) {
        menu->addSeparator();
        menu->addAction(HasCaption() ? QStringLiteral("&Hide Caption") : QStringLiteral("&Show Caption"))
            ->setData(int(CmdCaption));
    }
    return menu;
}

void CTradeWindow::OnMenuCommand(int command)
{
    switch (command) {
    case CmdSysConfig:
        gApp.SelectColourPage(kWindowType, this);
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        break;
    case CmdCaption: ToggleFrameCaption(0); break;
    default: break;
    }
}

void CTradeWindow::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = BuildContextMenu();
    QAction* chosen = menu->exec(e->globalPos());
    const int id = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (id)
        OnMenuCommand(id);
}

// --- Task -----------------------------------------------------------------------------------------

void CTradeWindow::CloseTask()
{
    CMDIChildView::CloseTask();
}

BOOL CTradeWindow::GetOrderRecord(ORDER_INIT_DATA* record)
{
    if (!record)
        return 0;
    const int watches = gApp.GetTaskCount(WindowType::MarketWatch);
    for (int i = 0; i < watches; ++i) {
        auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd);
        if (watch && watch->isVisible()) {
            watch->GetOrderRecord(record);
            record->nSource = 13;
            break;
        }
    }
    record->lTradeNumber = u32(std::strtoul(FieldText(FTradeNumber).toLatin1().constData(), nullptr, 10));
    record->nMarket = i16(CAppSession::GetMarketIndex(FieldText(FMarket).trimmed()));
    return 1;
}

void CTradeWindow::GetDefaultPlacement()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    PLACEMENT_RECORD& p = frame->Placement();
    p.left = 0;
    p.top = 500;
    p.right = ScreenMetrics::Get().cxScreen;
    p.bottom = 500 + kStripHeight;
    // The borders do not size the strip (resize mode 0). The frame here clamps every placement,
    // not only a drag, to its limits: a fixed 700 wide would cut the strip short of the screen,
    // so the width is only held from below and the height leaves room for a caption.
    p.nMinWidth = 700;
    p.nMaxWidth = 0;
    p.nMinHeight = kStripHeight;
    p.nMaxHeight = 95;
    p.byMoveMode = 2;
    p.byResizeMode = 0;
    p.byOrderLevel = 40;
    p.byVisibleState = 0;
    p.byTabState = 2;
    p.byCaptionState = 0;
    p.dwDefaultValue = 0;
    p.byTitleLimit = 25;
    p.bySelectedTab = 0;
    SetCaption(QStringLiteral("Trade Window"));
}

int CTradeWindow::GetWindowId()
{
    return 22000 + gApp.GetTaskCount(kWindowType);
}

// --- Status line and replies ----------------------------------------------------------------------

void CTradeWindow::ShowStage()
{
    const int action = Action();
    QString left, right;
    if (m_nStage == 2) {
        SetStatic(SMessage, QString(), false);
        return;
    }
    if (!m_bTradeLoaded && (m_nStage == 0 || m_nStage == 3)) {
        right = QStringLiteral("Press Enter to Get Trade Details.");
    } else {
        switch (m_nStage) {
        case 0:
            left = action == 1 ? QStringLiteral("TRADE MODIFICATION") : QStringLiteral("TRADE CANCELLATION");
            right = QStringLiteral("Press Enter to Validate.");
            break;
        case 1: left = QStringLiteral("Validating..."); break;
        case 3:
            left = QStringLiteral("Editing...");
            right = QStringLiteral("Press Enter to Validate.");
            break;
        case 4:
            left = action == 1 ? QStringLiteral("TRADE MODIFICATION") : QStringLiteral("TRADE CANCELLATION");
            right = QStringLiteral("Press Confirm to Confirm.");
            break;
        case 5: left = QStringLiteral("Sending to Host..."); break;
        case 6:
            left = QStringLiteral("Trade Complete...");
            if (action == 1)
                right = m_strReply;
            break;
        default: break;
        }
    }
    SetStatic(SStatusLeft, left, true);
    SetStatic(SStatusRight, right, true);
    SetStatic(SMessage, QString(), false);
}

void CTradeWindow::ShowMessageLine(const QString& text, int errorField)
{
    if (CGStatic* s = GetStatic(SStatusLeft)) {
        s->clear();
        s->hide();
    }
    if (CGStatic* s = GetStatic(SStatusRight)) {
        s->clear();
        s->hide();
    }
    SetStatic(SMessage, text, true);
    if (errorField != -1)
        FocusErrorField(errorField);
}

bool CTradeWindow::FocusErrorField(int errorField)
{
    int field = -1;
    switch (errorField) {
    case 80: case 82: field = FBorrowParticipant; break;
    case 81: case 83: field = FLendParticipant; break;
    case 84: case 94: case 95: case 96: case 97: field = FQuantity; break;
    case 87: field = FBorrowAccount; break;
    case 88: field = FLendAccount; break;
    case 89: case 90: case 91: case 92: case 93: field = FTradeNumber; break;
    default: break;
    }
    if (field >= 0 && IsFieldEnabled(field) && GetControl(field)->isVisible()) {
        // The field's text is put in again so that its whole text can be selected.
        SetFieldText(field, FieldText(field));
        FocusAndSelect(field);
    } else if (IsFieldEnabled(FQuantity) && GetControl(FQuantity)->isVisible()) {
        FocusAndSelect(FQuantity);
    }
    return field >= 0;
}

LRESULT CTradeWindow::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, std::size_t size) {
        // Replies that arrive while the window is hidden are not for anything it shows.
        if (isVisible())
            HandleReply(data, size);
    });
    return 1;
}

void CTradeWindow::HandleReply(const unsigned char* data, std::size_t size)
{
    if (!m_pTrade)
        return;
    ORDER_RECORD record{};
    record.nMode = i16(Action());
    int code = 0;
    std::string text;
    const int result = m_pTrade->HandleReply(OTHostMessage{data, size}, &record, &code, text);
    if (result == 1) {
        switch (code) {
        case TC_TRADE_MSG_5439: case TC_TRADE_RESPONSE_5441: case TC_TRADE_RESPONSE_5446:
        case TC_TRADE_RESPONSE_5561: case TC_TRADE_RESPONSE_5566: case TC_TRADE_MSG_5570:
            m_strReply = QString::fromStdString(text);
            ShowStage();
            return;
        case TC_TRADE_RESPONSE_1701:
            gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(this), static_cast<u16>(WM_OPEN_TASK),
                                             u16(Action() == 2 ? 2 : 1), &record, i16(sizeof record));
            return;
        default: return;
        }
    }
    if (!text.empty())
        ShowMessageLine(QString::fromStdString(text), 0);
}

void InstallTradeWindow()
{
    RegisterViewClass(CTradeWindow::kWindowType, "CTradeWindow",
                      [] { return static_cast<CMDIChildView*>(new CTradeWindow); });
}
