#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/COrderZORA.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"
#include "shell/MdiHost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cstring>

namespace {

// One field of the form: input kind, text limit (0 none), style bits and its place. An edge is
// a X + b: a design units scaled by the screen factor, b unscaled pixels.
struct FieldSpec {
    int kind;
    int limit;
    bool readOnly;
    bool upper;
    bool hidden;
    float la, lb, ra, rb;
    int row;
};

constexpr FieldSpec kFields[COrderWindow::kFieldCount] = {
    {6, 0, true, true, false, 12, 0, 72, 0, 1},      // 0 Action
    {6, 0, true, true, false, 84, 0, 104, 0, 1},     // 1 Book type
    {6, 0, true, true, true, 116, 0, 131, 0, 1},     // 2 Open/Close
    {6, 0, true, true, true, 143, 0, 158, 0, 1},     // 3 Cover/Uncover
    {6, 0, true, true, false, 170, 0, 240, 0, 1},    // 4 Instrument
    {0, 10, false, true, false, 252, 0, 352, 0, 1},  // 5 Symbol
    {3, 2, false, true, false, 364, 0, 439, 0, 1},   // 6 Series
    {4, 0, false, true, false, 451, 0, 526, 0, 1},   // 7 Expiry date
    {2, 10, false, false, false, 538, 0, 598, 0, 1}, // 8 Strike price
    {6, 0, true, true, false, 610, 0, 630, 0, 1},    // 9 Option type
    {1, 9, false, true, false, 610, 0, 680, 0, 1},   // 10 Quantity
    {2, 9, false, true, false, 692, 0, 692, 60, 1},  // 11 Price
    {6, 0, true, true, false, 704, 60, 734, 60, 1},  // 12 Validity
    {4, 0, false, true, false, 746, 60, 821, 60, 1}, // 13 Good-till date
    {1, 2, false, true, false, 746, 60, 821, 60, 1}, // 14 Days
    {1, 4, false, true, false, 746, 60, 821, 60, 1}, // 15 Auction number
    {1, 9, false, true, false, 84, 0, 84, 70, 2},    // 16 Disclosed quantity
    {2, 9, false, true, false, 96, 70, 96, 140, 2},  // 17 Trigger price
    {3, 5, false, true, false, 96, 70, 96, 140, 2},  // 18 Counter-party id
    {6, 0, true, true, false, 96, 70, 96, 140, 2},   // 19 Settlement period
    {6, 0, true, true, false, 108, 140, 178, 140, 2}, // 20 Special terms
    {5, 0, false, true, false, 108, 140, 178, 140, 2}, // 21 Competitor period
    {1, 9, false, true, false, 190, 140, 260, 140, 2}, // 22 Minimum fill quantity
    {5, 0, false, true, false, 190, 140, 260, 140, 2}, // 23 Solicitor period
    {6, 0, true, true, false, 272, 140, 302, 140, 2}, // 24 PRO/CLI
    {3, 10, false, true, false, 314, 140, 384, 140, 2}, // 25 Account
    {6, 12, false, true, false, 396, 140, 471, 140, 2}, // 26 Participant (any character may be typed)
    {0, 24, false, true, false, 483, 140, 663, 140, 2}, // 27 Remarks
    {6, 0, true, true, false, 212, 60, 242, 60, 2},  // 28 Market
    {1, 16, false, true, false, 376, 60, 556, 60, 2}, // 29 Order number
    {1, 3, false, true, false, 86, 0, 126, 0, 2},    // 30 Branch id
    {1, 5, false, true, false, 138, 0, 178, 0, 2},   // 31 User id
};

struct StaticSpec {
    const char* text;
    Qt::Alignment align;
    float la, lb, ra, rb;
    int row;
    COLORREF bk;
};

constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }

const StaticSpec kStatics[COrderWindow::kStaticCount] = {
    {"", Qt::AlignLeft | Qt::AlignVCenter, 1, 0, 351, 0, 3, Rgb(244, 197, 176)},
    {"", Qt::AlignRight | Qt::AlignVCenter, 351, 0, 791, 0, 3, Rgb(244, 197, 176)},
    {"", Qt::AlignCenter, 1, 0, 791, 0, 3, Rgb(255, 255, 100)},
    {"", Qt::AlignCenter, 300, 0, 450, 0, 1, Rgb(255, 255, 100)},
    {"MARKET", Qt::AlignCenter, 200, 0, 200, 60, 2, Rgb(255, 255, 100)},
    {"ORDER NUMBER", Qt::AlignCenter, 254, 60, 364, 60, 2, Rgb(255, 255, 100)},
    {"", Qt::AlignCenter, 300, 0, 300, 150, 1, Rgb(255, 255, 100)},
};

// The quick cancellation's places of the fields it moves to the second row (the other fields
// keep their standard places).
struct QuickPlace {
    int field;
    float la, lb, ra, rb;
};

constexpr QuickPlace kQuickPlaces[] = {
    {COrderWindow::fProCli, 190, 0, 220, 0},      {COrderWindow::fAccount, 232, 0, 302, 0},
    {COrderWindow::fMarket, 12, 0, 42, 0},        {COrderWindow::fBook, 54, 0, 74, 0},
    {COrderWindow::fInstrument, 314, 0, 384, 0},  {COrderWindow::fSymbol, 396, 0, 496, 0},
    {COrderWindow::fSeries, 508, 0, 583, 0},      {COrderWindow::fExpiry, 583, 0, 583, 75},
    {COrderWindow::fStrike, 583, 75, 643, 75},    {COrderWindow::fOptionType, 655, 75, 675, 75},
    {COrderWindow::fAction, 687, 75, 767, 75},    {COrderWindow::fOpenClose, 779, 75, 794, 75},
    {COrderWindow::fCoverUncover, 806, 75, 821, 75},
};

// The form's left margin in design units: the first field starts there, and the strip keeps as
// much room after the last one.
constexpr float kMarginUnits = 12;

// Edges are summed in single precision and cut toward zero, as the layout rule says.
int Edge(float a, float b, float x)
{
    const float v = a * x + b;
    return static_cast<int>(v);
}

// The width a field needs to show its text and each word of its list whole: the text's advance,
// the field's text margins and the line edit's own two pixels a side.
int ListWordsWidth(const CGEdit* e)
{
    const QFontMetrics fm(e->font());
    int widest = fm.horizontalAdvance(e->text());
    for (const QString& word : e->CompletionList())
        widest = std::max(widest, fm.horizontalAdvance(word));
    const QMargins m = e->textMargins();
    return widest + m.left() + m.right() + 2 * 2 + 1;
}

QRect RowRect(int left, int right, int row)
{
    const int top = row == 1 ? 5 : row == 2 ? 23 : 46;
    const int bottom = row == 1 ? 18 : row == 2 ? 36 : 59;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Font entry 8 of the session (the form's font) at a size the 13-pixel rows can show.
QFont FieldFont(const QFont& fallback)
{
    QFont f = gApp.GetFont(8) ? *gApp.GetFont(8) : fallback;
    f.setPixelSize(11);
    return f;
}

QColor ToColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

COrderWindow::COrderWindow()
    : m_OrderColours{Rgb(6, 6, 152), Rgb(255, 255, 255), Rgb(178, 45, 4), Rgb(255, 255, 255),
                     Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(255, 255, 255), Rgb(255, 0, 0)}
{
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("OrderWindow"));
    SetSlotCounts(kFieldCount, 0, kStaticCount);
    BuildForm();
    ApplySideColours();
    m_MenuTimer.setSingleShot(true);
    connect(&m_MenuTimer, &QTimer::timeout, this, [this] { ShowContextMenuAt(m_MenuPoint); });
}

COrderWindow::~COrderWindow()
{
    m_bOrderLoaded = 0;
    m_bAwaitingInfo = 0;
}

COrderZORA* COrderWindow::NewOrder()
{
    return m_OrderFactory ? m_OrderFactory() : new COrderZORA();
}

QRect COrderWindow::FieldRect(int field, float x)
{
    if (field < 0 || field >= kFieldCount)
        return {};
    const FieldSpec& f = kFields[field];
    return RowRect(Edge(f.la, f.lb, x), Edge(f.ra, f.rb, x), f.row);
}

QRect COrderWindow::StaticRect(int n, float x)
{
    if (n < 0 || n >= kStaticCount)
        return {};
    const StaticSpec& s = kStatics[n];
    return RowRect(Edge(s.la, s.lb, x), Edge(s.ra, s.rb, x), s.row);
}

float COrderWindow::StripFactor(float x, int width)
{
    if (x <= 0)
        x = 1.0f;
    if (width <= 0)
        return x;
    // Every edge is a X + b: the largest X at which each right edge, and a margin as wide as the
    // left one after it, stays inside the strip. The pixel parts b stay as they are, so the
    // fields keep their order and their places relative to each other.
    float fit = x;
    auto hold = [&](float a, float b) {
        if (a + kMarginUnits > 0)
            fit = std::min(fit, (float(width) - b) / (a + kMarginUnits));
    };
    for (const FieldSpec& f : kFields)
        hold(f.ra, f.rb);
    for (const StaticSpec& s : kStatics)
        hold(s.ra, s.rb);
    for (const QuickPlace& q : kQuickPlaces)
        hold(q.ra, q.rb);
    return std::max(0.1f, fit);
}

float COrderWindow::FormFactor() const
{
    const float x = gApp.m_fXFactor > 0 ? gApp.m_fXFactor : 1.0f;
    // Until the frame gives the window its width, the screen's factor alone.
    return testAttribute(Qt::WA_Resized) ? StripFactor(x, width()) : x;
}

void COrderWindow::PlaceForm()
{
    const float x = FormFactor();
    // Across: the layout at the strip's factor. Down: the row of the layout, at least as high as
    // the font made the control when the window was first shown.
    auto place = [](QWidget* w, QRect r) {
        if (!w)
            return;
        r.setHeight(std::max(r.height(), w->height()));
        if (w->geometry() != r)
            w->setGeometry(r);
    };
    for (int n = 0; n < kFieldCount; ++n)
        place(Edit(n), FieldRect(n, x));
    for (int n = 0; n < kStaticCount; ++n)
        place(GetStatic(n), StaticRect(n, x));
    if (!m_bQuickLayout)
        return;
    for (const QuickPlace& q : kQuickPlaces) {
        const int left = Edge(q.la, q.lb, x);
        int right = Edge(q.ra, q.rb, x);
        // A list field at least as wide as the widest word it offers, into the room before the
        // next control of its row: at 1024 pixels the book field's 20 units cut its "ALL".
        if (CGEdit* e = Edit(q.field); e && left + ListWordsWidth(e) > right) {
            int next = width();
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != e && !w->isHidden() && w->geometry().left() >= right && w->geometry().top() <= 35 && w->geometry().bottom() >= 23)
                    next = std::min(next, w->geometry().left() - 2);
            right = std::max(right, std::min(left + ListWordsWidth(e), next));
        }
        place(Edit(q.field), QRect(QPoint(left, 23), QPoint(right - 1, 35)));
    }
}

void COrderWindow::RestoreStandardLayout()
{
    m_bQuickLayout = false;
    PlaceForm();
}

void COrderWindow::ApplyQuickCancelLayout()
{
    m_bQuickLayout = true;
    PlaceForm();
}

void COrderWindow::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    PlaceForm();
}

void COrderWindow::BuildForm()
{
    const float x = gApp.m_fXFactor > 0 ? gApp.m_fXFactor : 1.0f;
    auto createField = [&](int n) {
        const FieldSpec& f = kFields[n];
        UINT style = WS_CHILD | (f.hidden ? 0 : WS_VISIBLE);
        if (f.readOnly)
            style |= ES_READONLY;
        if (f.upper)
            style |= ES_UPPERCASE;
        UINT kindWord = UINT(f.kind);
        if (n == fAction)
            kindWord |= 0x80000000u; // no automatic scrolling
        CreateEdit(QString(), style, FieldRect(n, x), this, n, kindWord, 1, 0, n == fParticipant ? 10 : -1);
        CGEdit* e = Edit(n);
        if (!e)
            return;
        if (f.limit > 0)
            e->setMaxLength(f.limit);
        if (n == fStrike || n == fPrice || n == fTrigger)
            e->EnableLimitDecimals(1);
        e->SetIgnoreEnable(1);
        e->EnableDblClkNotify(1);
        // Rows are 13 pixels high: a frameless field with a font that fits them.
        e->setFont(FieldFont(e->font()));
        e->setFrame(false);
        e->setTextMargins(1, 0, 1, 0);
    };
    auto createStatic = [&](int n) {
        const StaticSpec& s = kStatics[n];
        CreateStatic(QString::fromLatin1(s.text), WS_CHILD | WS_VISIBLE, StaticRect(n, x), this, 0, 0, s.bk, n);
        if (CGStatic* st = GetStatic(n)) {
            st->setAlignment(s.align);
            st->setFont(FieldFont(st->font()));
        }
    };
    for (int n = 0; n <= fRemarks; ++n)
        createField(n);
    for (int n = sStatusLeft; n <= sOrderCaption; ++n)
        createStatic(n);
    createField(fMarket);
    createField(fOrderNumber);
    createStatic(sQuickCaption);
    createField(fBranch);
    createField(fUser);
    for (int n : {fAccount, fQuantity, fPrice, fStrike, fExpiry, fDisclosed, fTrigger, fMinFill, fOrderNumber, fSeries})
        if (CGEdit* e = Edit(n))
            e->AllowPaste(0);
    if (CGEdit* e = Edit(fParticipant))
        e->SetFocusNotifyTag(1);
    setMinimumHeight(62);
}

CGEdit* COrderWindow::Edit(int field) const
{
    return qobject_cast<CGEdit*>(GetControl(field));
}

QString COrderWindow::Text(int field) const
{
    CGEdit* e = Edit(field);
    return e ? e->text() : QString();
}

void COrderWindow::SetText(int field, const QString& text)
{
    if (CGEdit* e = Edit(field))
        e->setText(text);
}

void COrderWindow::ShowField(int field, bool show)
{
    if (CGEdit* e = Edit(field))
        e->setVisible(show);
}

void COrderWindow::EnableField(int field, bool enable)
{
    if (CGEdit* e = Edit(field))
        e->setEnabled(enable);
}

bool COrderWindow::IsFieldEnabled(int field) const
{
    CGEdit* e = Edit(field);
    return e && e->isEnabled();
}

bool COrderWindow::IsFieldVisible(int field) const
{
    CGEdit* e = Edit(field);
    return e && !e->isHidden();
}

bool COrderWindow::SelectWord(int field, const QString& word)
{
    CGEdit* e = Edit(field);
    if (!e)
        return false;
    if (word.isEmpty()) {
        e->clear();
        return true;
    }
    // The list's own completion takes the first entry that contains the text ("GTD" would find
    // "GTDT"): look for the exact entry first and only then let the list select it.
    const QStringList list = e->CompletionList();
    bool present = false;
    for (const QString& entry : list)
        if (entry.section(QLatin1Char('\n'), 0, 0) == word)
            present = true;
    if (!present)
        return false;
    e->CompleteFromList(word, 0, 0);
    if (e->text() != word)
        e->setText(word);
    return true;
}

QString COrderWindow::StaticText(int n) const
{
    CGStatic* s = GetStatic(n);
    return s ? s->text() : QString();
}

bool COrderWindow::IsStaticVisible(int n) const
{
    CGStatic* s = GetStatic(n);
    return s && !s->isHidden();
}

int COrderWindow::GetWindowId()
{
    return 20000 + gApp.GetTaskCount(kWindowType);
}

void COrderWindow::GetDefaultPlacement()
{
    if (!m_pFrame)
        return;
    PLACEMENT_RECORD& p = m_pFrame->Placement();
    p.left = 0;
    p.top = 500;
    p.right = ScreenMetrics::Get().cxScreen;
    p.bottom = 567;
    // The borders do not size the strip (resize mode 0). The frame here clamps every placement,
    // not only a drag, to its limits: a fixed 700 wide would cut the strip short of the screen,
    // so the width is only held from below, and the height leaves room for a caption.
    p.nMinWidth = 700;
    p.nMaxWidth = 0;
    p.nMinHeight = 67;
    p.nMaxHeight = std::max(96, 67 + ScreenMetrics::Get().cyCaption + 4);
    p.byMoveMode = 2;
    p.byResizeMode = 0;
    p.byOrderLevel = 40;
    p.byVisibleState = 0;
    p.byTabState = 2;
    p.byCaptionState = 0;
    p.dwDefaultValue = 0;
    p.byTitleLimit = 25;
    p.bySelectedTab = 0;
    SetCaption(QStringLiteral("Order Window"));
    m_pFrame->setGeometry(QRect(QPoint(0, 500), QPoint(ScreenMetrics::Get().cxScreen - 1, 566)));
}

BOOL COrderWindow::GetOrderRecord(ORDER_INIT_DATA* record)
{
    if (!record)
        return FALSE;
    auto* r = static_cast<ORDER_INIT_DATA*>(record);
    if (!gApp.m_bRestoreFocus) {
        // The task frame the user worked in before the order window supplies the order.
        std::vector<HWND> frames;
        {
            auto lock = gApp.LockRegistry();
            for (int i = int(gApp.m_FrameZOrder.size()) - 1; i >= 0 && frames.size() < 2; --i)
                frames.push_back(gApp.m_FrameZOrder[i]);
        }
        for (HWND h : frames) {
            CMDIChild* frame = CMDIChild::FromHandle(h);
            CMDIChildView* view = frame ? frame->GetCurrentView() : nullptr;
            if (!view || view == this)
                continue;
            view->GetOrderRecord(record);
            r->nSource = 8;
            return TRUE;
        }
        return FALSE;
    }
    if (auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd)) {
        watch->GetOrderRecord(record);
        r->nSource = 8;
    }
    r->dOrderNumber = Text(fOrderNumber).toDouble();
    r->nMarket = static_cast<i16>(CAppSession::GetMarketIndex(Text(fMarket)));
    return TRUE;
}

bool COrderWindow::IsBuySide() const
{
    return m_pInitData && (m_pInitData->nSide == 1 || m_pInitData->nSide == 9);
}

// The colour scheme copies the block as one record.
static_assert(sizeof(COrderWindow::m_OrderColours) == sizeof(COLOR_ORDER));

void COrderWindow::ApplySideColours()
{
    const bool buy = IsBuySide();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToColor(m_OrderColours[buy ? BuyBk : SellBk]));
    pal.setColor(QPalette::WindowText, ToColor(m_OrderColours[buy ? BuyText : SellText]));
    setPalette(pal);
    setAutoFillBackground(true);
    for (int n = 0; n < kStaticCount; ++n) {
        CGStatic* s = GetStatic(n);
        if (!s)
            continue;
        QPalette sp = s->palette();
        const bool error = n == sErrorLine;
        const COLORREF back = m_OrderColours[error ? (buy ? BuyErrBk : SellErrBk) : (buy ? BuyBk : SellBk)];
        const COLORREF text = m_OrderColours[error ? (buy ? BuyErrText : SellErrText) : (buy ? BuyText : SellText)];
        sp.setColor(QPalette::Window, ToColor(back));
        sp.setColor(QPalette::WindowText, ToColor(text));
        s->setPalette(sp);
        s->setAutoFillBackground(true);
        // A static paints with its own pair, not its palette; the error line follows the block,
        // the captions keep the form's own colours.
        if (error)
            s->SetColours(text, back);
    }
    update();
}

void COrderWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToColor(m_OrderColours[IsBuySide() ? BuyBk : SellBk]));
}

bool COrderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The fields' key notifications arrive later and without the key's modifiers: note which
    // Enter (main or keypad) and which Tab direction the user pressed.
    // A line edit claims every key that types a character, so the frame's keypad "/" and "*"
    // would never reach their commands from a field: the window runs them itself.
    const bool keypadCommand = [event] {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        return key->modifiers().testFlag(Qt::KeypadModifier) &&
               (key->key() == Qt::Key_Slash || key->key() == Qt::Key_Asterisk);
    }();
    if (keypadCommand && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (keypadCommand) {
        // The key came to the field itself, which therefore has the keyboard.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Slash)
            OnResetEntry();
        else if (watched == Edit(fPrice))
            ToggleMarketPrice();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        m_bLastKeyKeypad = key->modifiers().testFlag(Qt::KeypadModifier);
        m_bLastKeyShift = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
        m_bLastKeyRightCtrl = KzKeyDescription::FromKeyEvent(*key).bRightCtrl;
        for (int field : {fPrice, fAccount})
            if (watched == Edit(field) && FieldKeyPress(field, key->key()))
                return true;
    }
    return CMDIChildView::eventFilter(watched, event);
}

LRESULT COrderWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_OPEN_TASK: return OnOpenTask(wParam, lParam);
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_CLIENT_SELECTED: return OnClientSelected(wParam, lParam);
    case WM_APPLY_COLOURS: ApplySideColours(); return 0;
    case WM_ORDER_KEY_AUCTION: OnAuctionKey(int(wParam), int(lParam)); return 0;
    // The senders pass the order number's address with SendMessage: it lives for this call only.
    case WM_ORDER_KEY: OnOrderKey(int(wParam), reinterpret_cast<const double*>(lParam)); return 0;
    case WM_ORDER_KEY_OTHER: OnOrderKeyOther(int(wParam), reinterpret_cast<const double*>(lParam)); return 0;
    case WM_ORDER_KEY_MBP: OnMbpKey(int(wParam)); return 0;
    case WM_ORDER_CONFIRM_STATE: return OnOrderConfirmState(wParam, lParam);
    case WM_ORDER_REFUSED: return OnOrderRefused(wParam, lParam);
    default: return CMDIChildView::WindowProc(message, wParam, lParam);
    }
}

QMenu* COrderWindow::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("System Config&uration"))->setData(51);
    CMDIChild* frame = GetParentFrame();
    const int captionState = frame ? frame->Placement().byCaptionState : 0;
    if (captionState != 2 && captionState != 3) {
        menu->addSeparator();
        menu->addAction(HasCaption() ? QStringLiteral("&Hide Caption") : QStringLiteral("&Show Caption"))->setData(52);
    }
    return menu;
}

void COrderWindow::OnContextCommand(int command)
{
    switch (command) {
    case 51:
        // The configuration sheet opens on the colour page of this window.
        gApp.SelectColourPage(kWindowType, this);
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        break;
    case 52: ToggleFrameCaption(0); break;
    default: break;
    }
}

void COrderWindow::OnRButtonDblClk()
{
    if (m_nOrderState != AwaitingConfirm && m_nOrderState != Complete)
        SubmitOrder();
}

void COrderWindow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::RightButton) {
        CMDIChildView::mousePressEvent(e);
        return;
    }
    m_MenuPoint = e->globalPosition().toPoint();
    m_MenuTimer.start(QApplication::doubleClickInterval());
}

void COrderWindow::ShowContextMenuAt(const QPoint& at)
{
    QMenu* menu = BuildContextMenu();
    if (QAction* chosen = menu->exec(at))
        OnContextCommand(chosen->data().toInt());
    delete menu;
}

void COrderWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        m_MenuTimer.stop();
        OnRButtonDblClk();
        return;
    }
    CMDIChildView::mouseDoubleClickEvent(e);
}

BOOL COrderWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (int(wParam & 0xFFFF)) {
    case 51:
    case 52: OnContextCommand(int(wParam & 0xFFFF)); return TRUE;
    case CommandId::ToggleMarketPrice: OnToggleMarketPrice(); return TRUE;
    case CommandId::ResetEntry: OnResetEntry(); return TRUE;
    default: return CMDIChildView::OnCommand(wParam, lParam);
    }
}

int COrderWindow::InstrumentType(const QString& name) const
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || name.isEmpty())
        return 0;
    ldb_instrument_info info{};
    const QByteArray text = name.left(6).toLatin1();
    if (db->GetInstrumentInfo(text.constData(), &info) != 0)
        return 0;
    return info.instrument_id;
}

void COrderWindow::SetState(int state)
{
    m_nOrderState = state;
    UpdateStatusLine();
}

void COrderWindow::SaveFieldsAndDisable(int last)
{
    // The field with the keyboard lets it go first (the send that follows gives it to the window):
    // a disabled field that has it hands it to the next field, which hands it on as it is
    // disabled in turn, through the whole form (most of the cost of a submission).
    if (QWidget* focused = window()->focusWidget(); focused && focused != this && isAncestorOf(focused))
        focused->clearFocus();
    for (int n = 0; n <= last && n < kFieldCount; ++n) {
        m_bFieldEnabled[n] = IsFieldEnabled(n) ? 1 : 0;
        EnableField(n, false);
    }
}

void COrderWindow::RestoreFieldsEnabled(int last)
{
    for (int n = 0; n <= last && n < kFieldCount; ++n)
        if (m_bFieldEnabled[n])
            EnableField(n, true);
}

void RegisterOrderWindowView()
{
    RegisterViewClass(COrderWindow::kWindowType, "COrderWindow",
                      [] { return static_cast<CMDIChildView*>(new COrderWindow); });
}
