/*
 * Trades reach a ticker through AddTickerRecord. It drops them unless the ticker is shown and
 * takes the token, then looks up the security's head text and selection in a per-token cache
 * (ShownSecurities), formats the entry and measures it with TextWidths before queueing it in
 * CTickerQueue. A 10 ms timer advances the queue and either scrolls the widget's pixels or asks
 * for a repaint, and paintEvent draws only the columns asked for from a snapshot of the queue. One
 * ticker per market sits in a static slot under a mutex, so the feed thread reaches it through
 * WithTicker only while it lives. Mouse clicks, the popup menu and WM_COMMAND ids all end in the
 * queue, mostly through OnMenuCommand, and direction and mode travel to themes and settings as a
 * two-int state block.
 */
#include "tickers/CGTicker.h"

#include "tickers/TickerHooks.h"
#include "shell/CAppCommands.h"
#include "core/CommandIds.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbSecurityChanges.h"
#include "localdb/ldb_records.h"
#include "controls/ControlNotify.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "tickers/StripOrder.h"

#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>

namespace {
// One lock for both slots: registration, removal and every WithTicker call take it, so a ticker
// cannot be destroyed while a caller's function runs on it.
std::mutex& TickerSlotsLock()
{
    static std::mutex m;
    return m;
}
// Returns a reference so callers can assign the slot; any market other than 1 selects slot 0, the
// capital market's. Use only with TickerSlotsLock held.
CGTicker*& TickerSlot(int market)
{
    static CGTicker* registered[2] = {nullptr, nullptr};
    return registered[market == 1 ? 1 : 0];
}

// Up to `width` printable characters, cut at the first blank or unprintable one.
void AppendCut(std::string& out, const char* field, size_t width)
{
    // Stops at the first blank, control or non-ASCII byte, so a field padded with blanks or zeros
    // adds only its text, e.g. symbol "AB" followed by blanks adds just "AB".
    for (size_t i = 0; i < width; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c <= ' ' || c >= 0x7F)
            break;
        out.push_back(char(c));
    }
}
} // namespace

CGTicker::CGTicker(int windowType) : m_font(QApplication::font())
{
    SetWindowType(windowType);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The timer runs for the ticker's whole life, shown or not; TimerTick decides whether anything
    // needs drawing.
    connect(&m_timer, &QTimer::timeout, this, &CGTicker::TimerTick);
    m_timer.start(10);
    if (!m_timer.isActive())
        kz::MessageBox(QStringLiteral("Could not start Ticker Timer"));
    // Registered last, once the timer runs; a second ticker of the same market takes over the
    // slot.
    std::lock_guard lk(TickerSlotsLock());
    TickerSlot(Market()) = this;
}

CGTicker::~CGTicker()
{
    std::lock_guard lk(TickerSlotsLock());
    // Clears the slot only if this ticker still owns it, so destroying a replaced ticker does not
    // unregister its successor; waiting on the lock also waits out any WithTicker call in
    // progress.
    if (TickerSlot(Market()) == this)
        TickerSlot(Market()) = nullptr;
}

bool CGTicker::WithTicker(int market, const std::function<void(CGTicker&)>& use)
{
    std::lock_guard lk(TickerSlotsLock());
    CGTicker* t = TickerSlot(market);
    if (!t)
        return false;
    // `use` runs with the lock held, so it must not call WithTicker or ForgetSecurities:
    // std::mutex is not recursive and the call would deadlock.
    use(*t);
    return true;
}

std::string CGTicker::FormatEntry(const ldb_security_info& sec, const TICKER_RECORD& record, bool withExpiry)
{
    return FormatEntry(MakeShown(sec, withExpiry), record);
}

CGTicker::ShownSecurity CGTicker::MakeShown(const ldb_security_info& sec, bool withExpiry)
{
    // E.g. symbol AB and series EQ give " AB EQ " (7 bytes). Every head ends in a blank, which
    // Measure relies on when it starts the tail's pair adjustments from ' '.
    std::string head = " ";
    AppendCut(head, sec.symbol, 10);
    head += ' ';
    AppendCut(head, sec.series, 2);
    head += ' ';
    if (withExpiry) {
        char date[32] = {};
        UtilTime::FormatHostDate(static_cast<uint32_t>(sec.expiry_date), date);
        AppendCut(head, date, 10);
        head += ' ';
    }
    ShownSecurity shown{};
    // Longest head: blank, 10 symbol, blank, 2 series, blank, 10 date, blank = 26 bytes, within
    // head's 40; head is not NUL-terminated, headLength bounds it.
    static_assert(sizeof shown.head >= 1 + 10 + 1 + 2 + 1 + 10 + 1);
    std::memcpy(shown.head, head.data(), head.size());
    shown.headLength = static_cast<uint8_t>(head.size());
    // -1 marks the width as unmeasured; Find fills it, and Measure shapes the whole text while it
    // is negative.
    shown.head64 = -1;
    shown.selection = sec.ticker_selection;
    return shown;
}

namespace {
// The decimal digits of `value` written backwards from `end`; returns where they start.
char* DigitsBackwards(char* end, uint64_t value)
{
    // A do-while so a value of 0 still writes "0"; a uint64_t needs at most 20 digits, within the
    // callers' 24-byte buffer.
    do {
        *--end = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}
} // namespace

std::string CGTicker::FormatEntry(const ShownSecurity& sec, const TICKER_RECORD& record)
{
    // "L qty @ price" after the head; a trade of every security passes here.
    char tail[48];
    char* out = tail;
    *out++ = TICKER_RECORD::MarketLetter(record.marketType);
    *out++ = ' ';
    char digits[24];
    char* const digitsEnd = digits + sizeof digits;
    const int64_t quantity = record.quantity;
    // The magnitude is written first and the minus sign prepended, so both signs share
    // DigitsBackwards.
    char* from = DigitsBackwards(digitsEnd, uint64_t(quantity < 0 ? -quantity : quantity));
    if (quantity < 0)
        *--from = '-';
    out = std::copy(from, digitsEnd, out);
    out = std::copy_n(" @ ", 3, out);
    // Above 99999999 hundredths (999999.99) the price shows as "***" with no padding.
    if (record.price > 99999999) {
        out = std::copy_n("***", 3, out);
    } else {
        // The price as "%10.2f" of hundredths / 100 prints it, written from the whole hundredths.
        const int64_t price = record.price;
        const uint64_t magnitude = uint64_t(price < 0 ? -price : price);
        // Two fraction digits, then the point, then the integer part; under 100 still gets a
        // leading 0, e.g. 7 hundredths becomes "0.07".
        char* f = digitsEnd;
        *--f = char('0' + magnitude % 10);
        *--f = char('0' + magnitude % 100 / 10);
        *--f = '.';
        f = DigitsBackwards(f, magnitude / 100);
        if (price < 0)
            *--f = '-';
        // Left-pads to 10 columns like %10.2f: "0.07" gets 6 blanks; a sign or many integer digits
        // make it longer and get no padding.
        for (std::ptrdiff_t pad = 10 - (digitsEnd - f); pad > 0; --pad)
            *out++ = ' ';
        out = std::copy(f, digitsEnd, out);
    }
    std::string text;
    text.reserve(sec.headLength + std::size_t(out - tail));
    text.append(sec.head, sec.headLength);
    text.append(tail, out);
    return text;
}

bool CGTicker::ShownSecurities::Find(uint32_t token, CKovaPlusDB* db, uint32_t sessionMark, bool withExpiry,
                                     TextWidths& widths, ShownSecurity* out)
{
    uint64_t generation = 0;
    // Taken before the read: a change committed after it moves the count again.
    const uint64_t changes = ldb::SecurityChanges();
    {
        std::lock_guard lk(m_lock);
        // A different database, session mark or change count empties the cache and bumps the
        // generation before the lookup, so a stale head is not returned.
        if (db != m_db || sessionMark != m_sessionMark || changes != m_securityChanges) {
            m_db = db;
            m_sessionMark = sessionMark;
            m_securityChanges = changes;
            m_byToken.clear();
            ++m_generation;
        }
        if (const auto found = m_byToken.find(token); found != m_byToken.end()) {
            *out = found->second;
            return true;
        }
        // The generation is noted under the lock; the records are then read without it so other
        // lookups are not held up by the database read.
        generation = m_generation;
    }
    // The feed holds the read lock of the security records for the batch.
    ldb_security_info sec{};
    // Any nonzero result means the token is unknown; nothing is cached, so a later trade tries
    // again.
    if (!db || db->GetSecInfobLock(static_cast<int32_t>(token), &sec, 0) != 0)
        return false;
    *out = MakeShown(sec, withExpiry);
    // Measured before caching, so the kept copy carries its width and Measure can take the table
    // path.
    out->head64 = widths.HeadWidth64(out->head, out->headLength);
    std::lock_guard lk(m_lock);
    // Kept only if no Forget or invalidation bumped the generation meanwhile; the caller still
    // gets the result either way.
    if (generation == m_generation) {
        // At kMaxSecurities entries the whole map is dropped rather than evicting one.
        if (m_byToken.size() >= kMaxSecurities)
            m_byToken.clear();
        m_byToken[token] = *out;
    }
    return true;
}

void CGTicker::ShownSecurities::Forget()
{
    std::lock_guard lk(m_lock);
    m_byToken.clear();
    // Bumping the generation also stops any Find already reading the records from keeping its
    // outdated result.
    ++m_generation;
}

void CGTicker::ForgetSecurities()
{
    // Through WithTicker, so a missing ticker is skipped and one cannot be destroyed while it
    // forgets.
    for (int market : {0, 1})
        WithTicker(market, [](CGTicker& t) { t.m_securities.Forget(); });
}

uint32_t CGTicker::SessionMark()
{
    // Two bits per market at bits 2m and 2m+1: logged on, download done. E.g. capital market
    // logged on and downloaded, lending only logged on: 0b11 | 0b01 << 2 = 7.
    uint32_t mark = 0;
    for (int m = 0; m < 2; ++m) {
        const CMarketSession& s = gApp.m_MarketSession[m];
        mark |= (s.m_bLoggedOn.load() ? 1u : 0u) << (2 * m);
        mark |= (s.m_bDownloadDone.load() ? 2u : 0u) << (2 * m);
    }
    return mark;
}

void CGTicker::TextWidths::TakeTable()
{
    // Called once, under m_lock.
    m_metrics.emplace(m_font);
    // -1 marks characters outside kTailAlphabet; Measure sends texts containing them to whole
    // shaping.
    std::fill(std::begin(m_slot), std::end(m_slot), int8_t(-1));
    for (int i = 0; i < kTailChars; ++i)
        m_slot[static_cast<unsigned char>(kTailAlphabet[i])] = int8_t(i);
    for (int i = 0; i < kTailChars; ++i)
        m_advance64[i] = Shaped64(std::string(1, kTailAlphabet[i]));
    // The pair term is the two characters' shaped width minus their lone advances, in 64ths: the
    // kerning between them, 0 when the font does not kern that pair.
    for (int i = 0; i < kTailChars; ++i)
        for (int j = 0; j < kTailChars; ++j)
            m_pair64[i][j] = Shaped64(std::string{kTailAlphabet[i], kTailAlphabet[j]}) - m_advance64[i] - m_advance64[j];
    // The sums stand for shaping only if longer texts add up too (no ligature or context across
    // three characters): a few tails of every kind are checked against their shaped width.
    m_tableExact = true;
    for (const char* tail : {"N 1234567890 @ -9876543.21", "A -5 @ ***", "O 10 @       0.07", "D 99999 @  123456.78",
                             "  777 @ -21474836.48", "N 100 @ 111111.11"}) {
        // Each sample sits behind a head ending in a blank, as real entries do, and is summed from
        // prev = ' ' just as Measure does.
        const std::string text = std::string(" AB EQ ") + tail;
        const int head64 = Shaped64(" AB EQ ");
        int sum = head64;
        unsigned char prev = ' ';
        for (const char* c = tail; *c; ++c) {
            // Every sample character is in kTailAlphabet, so `at` is never -1 here.
            const int at = m_slot[static_cast<unsigned char>(*c)];
            sum += m_advance64[at] + m_pair64[m_slot[prev]][at];
            prev = static_cast<unsigned char>(*c);
        }
        // One mismatch disables the table for good: every later Measure shapes whole texts.
        if (sum != Shaped64(text))
            m_tableExact = false;
    }
}

int CGTicker::TextWidths::Shaped64(const std::string& text)
{
    // fromLatin1 matches paintEvent's conversion, so the measured and drawn characters are the
    // same; the width is rounded to 64ths of a pixel.
    return qRound(m_metrics->horizontalAdvance(QString::fromLatin1(text.data(), qsizetype(text.size()))) * 64);
}

void CGTicker::TextWidths::EnsureTable()
{
    // call_once makes the table's writes visible to every thread returning from here, so Measure
    // reads it afterwards without m_lock.
    std::call_once(m_tableOnce, [this] {
        // The lock is still needed because m_metrics, created here, is shared with HeadWidth64 and
        // MeasureWhole.
        std::lock_guard lk(m_lock);
        TakeTable();
    });
}

int CGTicker::TextWidths::HeadWidth64(const char* head, std::size_t length)
{
    // The table comes first because it creates m_metrics, which Shaped64 needs.
    EnsureTable();
    std::lock_guard lk(m_lock);
    return Shaped64(std::string(head, length));
}

int CGTicker::TextWidths::MeasureWhole(const std::string& text)
{
    std::lock_guard lk(m_lock);
    // Whole-text widths are cached by text and cleared entirely once kMaxTexts is reached.
    if (const auto found = m_widths.find(text); found != m_widths.end())
        return found->second;
    if (m_widths.size() >= kMaxTexts)
        m_widths.clear();
    // Whole pixels as the metrics of the font round a text's width: half a pixel up.
    const int width = (Shaped64(text) + 32) >> 6;
    m_widths.emplace(text, width);
    return width;
}

int CGTicker::TextWidths::Measure(const std::string& text, std::size_t headLength, int head64)
{
    EnsureTable();
    // Whole shaping unless the table matched the font, the head was measured, and the head is a
    // nonempty prefix of the text ending in a blank.
    if (!m_tableExact || head64 < 0 || headLength == 0 || headLength > text.size() || text[headLength - 1] != ' ')
        return MeasureWhole(text);
    int sum = head64;
    // The head's last character is a blank, so the first tail character's pair adjustment is taken
    // against ' '.
    int prev = m_slot[' '];
    for (std::size_t i = headLength; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // m_slot covers only 0 to 127; higher bytes and characters outside the alphabet go to
        // MeasureWhole.
        const int at = c < 128 ? m_slot[c] : -1;
        if (at < 0)
            return MeasureWhole(text);
        sum += m_advance64[at] + m_pair64[prev][at];
        prev = at;
    }
    // Same half-up rounding as MeasureWhole, so both paths give one pixel width for the same text.
    return (sum + 32) >> 6;
}

void CGTicker::AddTickerRecord(const TICKER_RECORD& record, CKovaPlusDB* db)
{
    // Cheapest tests first: a hidden ticker, a token for the other market or no database drop the
    // record before any lookup.
    if (!m_accepting.load() || !TakesToken(record.token) || !db)
        return;
    // The record's market type picks one bit; the security's selection holds the market types it
    // is shown for.
    const uint16_t bit = TICKER_RECORD::MarketBit(record.marketType);
    ShownSecurity sec{};
    if (!m_securities.Find(record.token, db, SessionMark(), ShowsExpiry(), m_widths, &sec))
        return;
    if ((sec.selection & bit) == 0)
        return;
    std::string text = FormatEntry(sec, record);
    // Measured on the feed's thread, so the queue gets the width it scrolls by without the UI
    // thread shaping text.
    const int width = m_widths.Measure(text, sec.headLength, sec.head64);
    m_queue.AddEntry(std::move(text), width);
}

void CGTicker::TimerTick()
{
    // Kept so that a position change that produced no scroll still gets a repaint below.
    const int before = m_queue.Position();
    // Given the view's left and right pixels, Tick returns how far the picture moved, 0 when it
    // stood still.
    const int scrolled = m_queue.Tick(rect().left(), rect().right());
    if (m_queue.WaitingInView(rect().left(), rect().right())) {
        // Entries not yet brought in show (the strip is wider than its edges): any new or trimmed
        // entry changes the picture.
        update();
    } else if (scrolled != 0) {
        // The picture moved: the pixels move with it and only the strip it uncovers is drawn.
        scroll(scrolled, 0);
    } else if (m_queue.Position() != before) {
        update();
    }
    // Otherwise nothing that shows changed (standing still, paused): no pixel is drawn again.
}

void CGTicker::paintEvent(QPaintEvent* event)
{
    // Only the columns asked for are drawn: after a scroll, the strip it uncovered.
    const QRect area = event->rect();
    QPainter p(this);
    p.fillRect(area, kz::controls::ToQColor(m_Colours.clrBack));
    p.setFont(m_font);
    // Entries just beside the area too: a glyph may reach a little past its entry's width.
    const CTickerQueue::Picture pic = m_queue.Snapshot(area.left() - kOverhang, area.right() + kOverhang);
    const QFontMetrics fm(m_font);
    // Centres the text vertically: height 23, ascent 12, descent 3 give (23 + 12 - 3) / 2 = 16.
    const int baseline = (height() + fm.ascent() - fm.descent()) / 2;
    int x = pic.position;
    for (const CTickerQueue::Entry& e : pic.entries) {
        // Leftwards (direction < 0) each entry starts at x and the next follows to its right;
        // otherwise each ends at x and the next lies to its left.
        const int from = pic.direction < 0 ? x : x - e.width;
        p.setPen(kz::controls::ToQColor(e.colourFlag ? m_Colours.clrTick1 : m_Colours.clrTick2));
        p.drawText(from, baseline, QString::fromLatin1(e.text.c_str()));
        x += pic.direction < 0 ? e.width : -e.width;
    }
}

void CGTicker::mousePressEvent(QMouseEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->button() == Qt::LeftButton) {
        m_queue.LButtonDown(int(e->position().x()), ctrl);
    } else if (e->button() == Qt::RightButton) {
        // The queue decides whether a right click opens the menu, given the ctrl and shift states.
        if (m_queue.RButtonDown(ctrl, e->modifiers() & Qt::ShiftModifier))
            ShowMenu(e->globalPosition().toPoint());
    }
}

void CGTicker::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The release gets the view's bounds, and the whole view is repainted afterwards rather than
    // scrolled.
    m_queue.LButtonUp(int(e->position().x()), rect().left(), rect().right());
    update();
}

void CGTicker::mouseMoveEvent(QMouseEvent* e)
{
    // Only a drag with the left button alone and no modifier counts as dragging.
    m_queue.MouseMove(e->buttons() == Qt::LeftButton && e->modifiers() == Qt::NoModifier);
}

// Double clicks are swallowed here, so the base view's handling does not run.
void CGTicker::mouseDoubleClickEvent(QMouseEvent*) {}

void CGTicker::showEvent(QShowEvent* e)
{
    // The frame exists once the view is shown: it takes the tab option of the tickers then.
    if (!m_tabOptionSet && GetParentFrame()) {
        SetTabOption(1);
        m_tabOptionSet = true;
    }
    // Trades from now on: their securities are read afresh.
    m_securities.Forget();
    m_accepting = true;
    CMDIChildView::showEvent(e);
}

void CGTicker::hideEvent(QHideEvent* e)
{
    // Records arriving while hidden are dropped in AddTickerRecord, not queued.
    m_accepting = false;
    CMDIChildView::hideEvent(e);
}

void CGTicker::ShowMenu(const QPoint& global)
{
    QMenu menu(this);
    QMenu* speed = menu.addMenu(QStringLiteral("&Speed"));
    // Both groups are children of the menu and die with it when ShowMenu returns; they make
    // Manual/Automatic and Left/Right exclusive.
    auto* group = new QActionGroup(&menu);
    QAction* manual = speed->addAction(QStringLiteral("&Manual"));
    QAction* automatic = speed->addAction(QStringLiteral("&Automatic"));
    for (QAction* a : {manual, automatic}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    (m_queue.Mode() == CTickerQueue::Manual ? manual : automatic)->setChecked(true);
    QAction* config = menu.addAction(QStringLiteral("System Config&uration"));
    QMenu* direction = menu.addMenu(QStringLiteral("&Direction"));
    auto* dirGroup = new QActionGroup(&menu);
    QAction* left = direction->addAction(QStringLiteral("&Left"));
    QAction* right = direction->addAction(QStringLiteral("&Right"));
    for (QAction* a : {left, right}) {
        a->setCheckable(true);
        dirGroup->addAction(a);
    }
    (m_queue.Direction() == 1 ? right : left)->setChecked(true);
    menu.addSeparator();
    QAction* hide = menu.addAction(QStringLiteral("&Hide"));
    menu.addSeparator();
    QAction* pause = menu.addAction(m_queue.Paused() ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    // Blocks until a choice; a dismissed menu returns null, which matches no action below.
    QAction* chosen = menu.exec(global);
    // Maps each action to its MenuId, so the menu and WM_COMMAND share OnMenuCommand.
    const std::pair<QAction*, int> ids[] = {{manual, Manual}, {automatic, Automatic}, {config, SysConfig},
                                            {left, Left}, {right, Right}, {hide, Hide}, {pause, Pause}};
    for (const auto& [action, id] : ids)
        if (chosen == action)
            OnMenuCommand(id);
}

void CGTicker::OnMenuCommand(int id)
{
    switch (id) {
    case Manual: m_queue.SetMode(CTickerQueue::Manual); break;
    case Automatic: m_queue.SetMode(CTickerQueue::Automatic); break;
    case SysConfig:
        // The colour page of this window type is selected before the configuration command runs.
        gApp.SelectColourPage(GetWindowType(), this);
        CAppCommands::OnCommand(CommandId::SysConfig);
        break;
    // A new direction rearranges the whole strip, so the view is repainted rather than scrolled.
    case Left: m_queue.SetDirection(-1, rect().left(), rect().right()); update(); break;
    case Right: m_queue.SetDirection(1, rect().left(), rect().right()); update(); break;
    // Sends the show/hide command of this ticker's own market.
    case Hide: CAppCommands::OnCommand(Market() == 1 ? CommandId::ZORATicker : CommandId::CMTicker); break;
    case Pause: m_queue.TogglePause(); break;
    default: break;
    }
}

LRESULT CGTicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Low-word ids 1 to 7 are exactly the MenuId values; other commands go to the base view.
    if (message == WM_COMMAND && (wParam & 0xFFFF) >= 1 && (wParam & 0xFFFF) <= 7) {
        OnMenuCommand(int(wParam & 0xFFFF));
        return 1;
    }
    // New colours need only a repaint: paintEvent reads m_Colours each time.
    if (message == WM_APPLY_COLOURS) {
        update();
        return 0;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

BOOL CGTicker::GetOrderRecord(ORDER_INIT_DATA* record)
{
    // TRUE in every case; focus restore is requested only when the order record was filled.
    if (FillTickerOrderRecord(record, kOrderSource))
        SetRestoreFocus(1);
    return TRUE;
}

u16 CGTicker::GetSettingsBlock(void** block)
{
    if (!block)
        return 0;
    // 8 bytes: direction then mode, as two int32. Allocated with malloc, so the receiver of *block
    // must release it with free.
    auto* state = static_cast<int32_t*>(std::malloc(8));
    if (!state)
        return 0;
    // m_State is refreshed from the queue first, so a later ApplyThemeState(nullptr) reapplies
    // what was current.
    m_State = {m_queue.Direction(), m_queue.Mode()};
    state[0] = m_State[0];
    state[1] = m_State[1];
    *block = state;
    return 8;
}

BOOL CGTicker::ApplyThemeState(const void* block, std::size_t length)
{
    if (block) {
        // Under 8 bytes is refused with m_State untouched; longer blocks give their first 8.
        if (length < sizeof m_State)
            return FALSE;
        std::memcpy(m_State.data(), block, sizeof m_State);
    }
    // Without a block the ticker takes the state it holds: the default placement's, leftwards and
    // manual, for a ticker that no theme has described yet.
    m_queue.SetDirection(m_State[0] == 1 ? 1 : -1, rect().left(), rect().right());
    m_queue.SetMode(m_State[1]);
    if (CMDIChild* frame = GetParentFrame()) {
        KeepStripOrderLevel(frame, kStripOrderLevel);
        // Ctrl+W and Ctrl+Q show and hide a strip at any time: a locked state from an older
        // theme would leave one that cannot be shown again.
        u8& visible = frame->Placement().byVisibleState;
        if (IsStateLocked(visible))
            visible = frame->isVisible() ? kStateOn : kStateOff;
    }
    update();
    return TRUE;
}

BOOL CGTicker::LoadSettings() { return 1; }

BOOL CGTicker::SaveSettings(int n)
{
    QWidget* frame = window();
    const QRect r = frame ? frame->frameGeometry() : geometry();
    // left,top,right,bottom|direction|mode| with right and bottom one past the last pixel, as
    // QRect's are inclusive: a 1920 by 23 frame at the origin starts "0,0,1920,23|".
    const QString value = QStringLiteral("%1,%2,%3,%4|%5|%6|")
                              .arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1)
                              .arg(m_queue.Direction()).arg(m_queue.Mode());
    char name[32];
    // The setting's name is kTickerFmt filled with n, cut to 32 bytes by snprintf.
    std::snprintf(name, sizeof name, kz::reg::kTickerFmt, n);
    CAppRegistry registry(gApp);
    // A zero return means the write failed: the user is told and 0 returned.
    if (registry.WriteUserSettingValue(QString::fromLatin1(name), value) == 0) {
        kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
        return 0;
    }
    return 1;
}

// E.g. window type 2 with 3 tasks of that type gives 2003.
int CGTicker::GetWindowId() { return m_nWindowType * 1000 + gApp.GetTaskCount(m_nWindowType); }

int CGTicker::FrameTopOffset()
{
    CMdiHost* host = CMdiHost::Get();
    if (!host)
        return 0;
    int top = host->ClientToScreen(QPoint(0, 0)).y();
    // Hidden toolbar and menu heights are added back, so the offset is the same whether or not
    // they show.
    if (!host->IsToolbarVisible())
        top += host->GetToolbarHeight();
    if (!host->HasMenu())
        top += ScreenMetrics::Get().cyMenu;
    return top;
}

void CGTicker::GetDefaultPlacement()
{
    // Set before the frame check, so the state becomes leftwards and manual even without a frame
    // to place.
    m_State = {-1, CTickerQueue::Manual};
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    const int width = ScreenMetrics::Get().cxScreen;
    // E.g. offset 80: the capital strip spans 80 to 103, the lending strip 101 to 124.
    const int top = FrameTopOffset() + (Market() == 1 ? kLendingStripOffset : 0);
    PLACEMENT_RECORD& p = frame->Placement();
    p.left = 0;
    p.top = top;
    p.right = width;
    p.bottom = top + kStripHeight;
    // The frame holds every placement to its limits, not only a drag: a strip held to 10 pixels
    // would show no text, so only its least size is kept.
    p.nMinWidth = 10;
    p.nMinHeight = 10;
    p.nMaxWidth = 0;
    p.nMaxHeight = 0;
    p.byMoveMode = 0;
    p.byResizeMode = 0;
    p.byOrderLevel = kStripOrderLevel;
    // The lending market's strip starts hidden, as the factory makes it.
    p.byVisibleState = Market() == 1 ? kStateOff : kStateOn;
    // Tab and caption stay off and locked; ApplyThemeState unlocks only the visible state.
    p.byTabState = kStateOffLocked;
    p.byCaptionState = kStateOffLocked;
    p.dwDefaultValue = 0;
    p.byTitleLimit = 0;
    p.bySelectedTab = 0;
    frame->SetTitle(QString());
}

// Esc does not close a ticker.
void CGTicker::CloseTask() {}
