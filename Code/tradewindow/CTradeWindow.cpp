// The trade window's strip: its layout, controls and colours, its messages, menu and placement; the
// trade's form, keys and submission each have a source of their own beside this one.
#include "tradewindow/CTradeWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "tradewindow/CTrade.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <cstdlib>
#include <vector>

namespace {

// Fixed pixel lines: 13 high, 5 between the two trade lines, 10 above the status line.
constexpr int kLineTop[3] = {5, 23, 46};
// Heights and tops are never scaled by the screen factor; only horizontal edges are.
constexpr int kLineHeight = 13;
// The status line ends at 46 + 13 = 59, leaving an 8-pixel bottom margin inside the 67.
constexpr int kStripHeight = 67;

// A horizontal edge as the sum of its base terms, each scaled on its own and added left to right
// in single precision, then truncated: the same rounding on every screen.
int Edge(std::initializer_list<int> terms, float factor)
{
    // Each term is scaled before it is added and the sum is truncated once. At factor 1.5, {200,
    // 60} gives 300 + 90 = 390.
    float sum = 0.0f;
    for (int t : terms)
        sum += float(t) * factor;
    return int(sum);
}

// Base terms of the left edge of the borrow line's fields 2 to 12 and 13 to 16: widths and gaps.
constexpr int kBorrowWidths[] = {50, 40, 12, 12, 15, 50, 80, 20, 70, 60, 20};
// Widths of the quantity, price, borrow account and borrow participant fields, which come after
// the strike's position on the borrow line.
constexpr int kQuantityWidths[] = {70, 60, 70, 75};
// Gap between neighbouring fields before scaling.
constexpr int kGap = 8;

std::vector<int> BorrowLeftTerms(int field)
{
    // 8 is the left margin of the line.
    std::vector<int> terms{8};
    // From the quantity on, the borrow widths stop before the strike, so the quantity takes the
    // strike's left edge and later fields continue from it. At factor 1, FBorrowMember's terms are
    // {8, 50, 8}, giving a left edge of 66.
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
    // The field's own width, taken from the same table its left terms come from.
    return field >= CTradeWindow::FQuantity ? kQuantityWidths[field - CTradeWindow::FQuantity]
                                             : kBorrowWidths[field - CTradeWindow::FBorrowLabel];
}

// Uses the same rounding as Edge for a built-up list, so edges computed either way land on the
// same pixel.
int SumScaled(const std::vector<int>& terms, float factor)
{
    float sum = 0.0f;
    for (int t : terms)
        sum += float(t) * factor;
    return int(sum);
}

// A rectangle on one of the three fixed lines; right is exclusive, since the width is right −
// left.
QRect Span(int line, int left, int right) { return QRect(left, kLineTop[line], right - left, kLineHeight); }

// How one field's control is created: its edit kind, style bits, length limit and list sub-kind.
struct FieldStyle {
    UINT kind;
    bool readOnly;
    bool upper;
    int limit;        // 0: none
    bool decimals;    // decimal-limit mode
    // -1 for no sub-kind; only the two participant lists pass 3.
    int listSubKind;
};

// Indexed by field number, so the rows must stay in the order of the field enumeration.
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

} // namespace

QRect CTradeWindow::FieldRect(int field, float f)
{
    switch (field) {
    // At factor 1 the market spans 268 to 298, right after its caption at 200 to 260.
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
        // The lend participant runs to the scaled 790, plus one pixel.
        return Span(1, SumScaled(BorrowLeftTerms(FBorrowParticipant), f), Edge({790}, f) + 1);
    default: {
        // A field number outside every range gives an empty rectangle.
        if (field < FBorrowLabel || field > FBorrowParticipant)
            return {};
        std::vector<int> terms = BorrowLeftTerms(field);
        const int left = SumScaled(terms, f);
        terms.push_back(BorrowWidth(field));
        // The right edge is the left terms plus the own width, summed and truncated together, so
        // the gap after the field stays empty.
        return Span(0, left, SumScaled(terms, f));
    }
    }
}

QRect CTradeWindow::StaticRect(int slot, float f)
{
    // At factor 1 the split is 351: the left status takes 1 to 351, the right 351 to 791, and the
    // message covers 1 to 791.
    const int split = Edge({350}, f) + 1;
    switch (slot) {
    case STitle: return Span(0, Edge({300}, f), Edge({300, 150}, f));
    case SMarketCaption: return Span(1, Edge({200}, f), Edge({200, 60}, f));
    case STradeNumberCaption: return Span(1, Edge({200, 60, 8, 30, 8}, f), Edge({200, 60, 8, 30, 8, 110}, f));
    case SStatusLeft: return Span(2, 1, split);
    // 440 is scaled and added to the already truncated split, so it is rounded apart from the Edge
    // terms.
    case SStatusRight: return Span(2, split, int(float(split) + 440.0f * f));
    case SMessage: return Span(2, 1, int(float(split) + 440.0f * f));
    case SMarker: return Span(1, 1, Edge({8}, f));
    default: return {};
    }
}

// Without a valid message window the strip sits at y 500. With one, the strip ends at that
// window's top: a top of 700 gives 633 to 700. A caption raises the top by its height + 4, so a
// 20-pixel caption gives a top of 609.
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
    // Slot counts are set before any control is created in those slots.
    SetSlotCounts(FieldCount, 0, StaticCount);
    // A missing or non-positive factor falls back to 1, so every edge keeps its base value.
    const float f = gApp.m_fXFactor > 0 ? gApp.m_fXFactor : 1.0f;
    // The first three static slots get the main colours here; the status, message and marker
    // statics are created below with their own colours.
    for (int i = 0; i < StaticCount && i < 3; ++i)
        CreateStatic(QString(), 0, StaticRect(i, f), this, 0, m_Colours.clrBuyText,
                     m_Colours.clrBuyBack, i);
    for (int i = 0; i < FieldCount; ++i) {
        const FieldStyle& st = kFieldStyles[i];
        UINT style = (st.readOnly ? ES_READONLY : 0) | (st.upper ? ES_UPPERCASE : 0);
        CreateEdit(QString(), style, FieldRect(i, f), this, i, st.kind, 1, 0, st.listSubKind);
        // Limits, decimals, notifications and the font apply only when the control is a CGEdit.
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
        // The left status aligns left and the right status right; every other static is centred.
        s->setAlignment(i == SStatusLeft ? (Qt::AlignLeft | Qt::AlignVCenter)
                        : i == SStatusRight ? (Qt::AlignRight | Qt::AlignVCenter)
                                            : Qt::AlignCenter);
        // The marker keeps its default font.
        if (i != SMarker)
            if (QFont* font = gApp.GetFont(8))
                s->setFont(*font);
    }
    // The participant fields report when they take the focus.
    for (int f16 : {FLendParticipant, FBorrowParticipant})
        if (auto* e = qobject_cast<CGEdit*>(GetControl(f16)))
            e->SetFocusNotifyTag(1);
    // The captions and the title start hidden, as do the market and trade number fields. The
    // status, message and marker start visible but empty.
    SetStatic(SMarketCaption, QStringLiteral("MARKET"), false);
    SetStatic(STradeNumberCaption, QStringLiteral("TRADE NUMBER"), false);
    SetStatic(STitle, QString(), false);
    SetStatic(SStatusLeft, QString(), true);
    SetStatic(SStatusRight, QString(), true);
    SetStatic(SMessage, QString(), true);
    SetStatic(SMarker, QString(), true);
    ShowField(FMarket, false);
    ShowField(FTradeNumber, false);
    // Colours are applied last so that every control created above gets its palette.
    ApplyColours();
}

CTradeWindow::~CTradeWindow() = default;

// --- Controls -------------------------------------------------------------------------------------

QString CTradeWindow::FieldText(int field) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetControl(field));
    // A slot that holds no line edit reads as empty text.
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
    // A hidden static reads as empty, whatever text it holds.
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
        // The field is recoloured after the change, because enabled and disabled use different
        // palette groups.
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
    // The nMode of the init data (1 modification, 2 cancellation), or 0 when there is none.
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
    // Every field numbered from the lend label on takes the sell colours, so the lend fields must
    // stay after the borrow fields in the enumeration.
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
    // The window itself and every static other than the message and the marker use the main
    // colours.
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
    // The whole client is filled with the main background before the children paint.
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
    // Only the low word of wParam carries the command id.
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

// --- Menu -----------------------------------------------------------------------------------------

QMenu* CTradeWindow::BuildContextMenu()
{
    // The caller owns the menu. Each action's data holds the command id that contextMenuEvent
    // reads back.
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("System Config&uration"))->setData(int(CmdSysConfig));
    const CMDIChild* frame = GetParentFrame();
    const u8 captionState = frame ? frame->Placement().byCaptionState : 0;
    // Caption states 2 and 3 get no caption item.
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
        // The colour page is chosen before the configuration is shown, so it opens on this window
        // type.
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
    // A dismissed menu gives no action, hence id 0, and nothing runs.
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
    // The first visible market watch fills the record and it is marked with source 13. With none
    // visible, the record keeps its contents.
    const int watches = gApp.GetTaskCount(WindowType::MarketWatch);
    for (int i = 0; i < watches; ++i) {
        auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd);
        if (watch && watch->isVisible()) {
            watch->GetOrderRecord(record);
            record->nSource = 13;
            break;
        }
    }
    // Text that is not a number gives trade number 0. The market index comes from the trimmed
    // market text, and 1 is returned whenever a record was given.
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
    // The same rectangle as the strip's fallback position: full screen width at y 500.
    p.left = 0;
    p.top = 500;
    p.right = ScreenMetrics::Get().cxScreen;
    p.bottom = 500 + kStripHeight;
    // The borders do not size the strip (resize mode 0). The frame here clamps every placement,
    // not only a drag, to its limits: a fixed 700 wide would cut the strip short of the screen,
    // so the width is only held from below and the height leaves room for a caption.
    p.nMinWidth = 700;
    // A maximum width of 0 puts no upper bound on the width; the maximum height of 95 leaves room
    // above the 67 for a caption.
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
    // With two trade windows already open, the next id is 22002.
    return 22000 + gApp.GetTaskCount(kWindowType);
}

void InstallTradeWindow()
{
    // Lets the factory create the trade window for its window type.
    RegisterViewClass(CTradeWindow::kWindowType, "CTradeWindow",
                      [] { return static_cast<CMDIChildView*>(new CTradeWindow); });
}
