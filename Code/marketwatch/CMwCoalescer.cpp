#include "marketwatch/CMwCoalescer.h"

#include "marketwatch/CMarketWatch.h"
#include "marketwatch/CMwLiveRow.h"

#include <limits>
#include <unordered_map>

namespace mw {

namespace {

// What an unknown cell reads as: equal to nothing a record carries.
constexpr i64 kUnknownFigure = std::numeric_limits<i64>::min();
const QString& UnknownText()
{
    static const QString text(QChar(0xFFFF));
    return text;
}

} // namespace

// --- The handler's picture of a row ---------------------------------------------------------

void CMwShadowRow::Put(int column, const QString& text, bool hasFigure, i64 figure, int colour, bool highlight)
{
    Cell& c = m_Cells[std::size_t(column)];
    c.known = true;
    c.text = text;
    c.hasFigure = hasFigure;
    c.figure = figure;
    if (!m_pOut)
        return;
    m_pOut->written |= 1u << column;
    MWCELLWRITE& w = m_pOut->cells[std::size_t(column)];
    if (colour >= 0)
        w.colour = colour;
    w.hasText = true;
    w.text = text;
    w.hasFigure = hasFigure;
    w.figure = figure;
    w.highlight = highlight;
}

void CMwShadowRow::Touch()
{
    if (m_pOut)
        m_pOut->touched = true;
    if (!m_bMessageKnown) {
        // Whatever was shown goes; what column 5 then shows is not known.
        m_bUnknownRead = true;
        m_Cells[std::size_t(col::UpdateIndicator)].known = false;
    } else if (m_bMessage) {
        Put(col::UpdateIndicator, QString(), false, 0, -1, false);
        if (m_pOut)
            m_pOut->span = -1;
    }
    m_bMessageKnown = true;
    m_bMessage = false;
}

bool CMwShadowRow::StatusDiffers(int status, int expelled)
{
    if (!m_bStatusKnown) {
        m_bUnknownRead = true;
        return true;
    }
    return status != m_nStatus || expelled != m_nExpelled;
}

void CMwShadowRow::SetStatus(int status, int expelled)
{
    const bool wasKnown = m_bStatusKnown;
    const bool shows = status == 3 || expelled;
    if (shows && !wasKnown) {
        // The window shows the message only when the status really changed there.
        m_bMessageKnown = false;
        m_Cells[std::size_t(col::UpdateIndicator)].known = false;
    } else if (shows) {
        ShowMessage(QString::fromLatin1(expelled ? CMarketWatch::kExpelledText : CMarketWatch::kSuspendedText));
    } else if (m_bMessageKnown && m_bMessage && m_nStatus == 3) {
        Put(col::UpdateIndicator, QString(), false, 0, -1, false);
        m_bMessage = false;
        if (m_pOut)
            m_pOut->span = -1;
    }
    m_bStatusKnown = true;
    m_nStatus = status;
    m_nExpelled = expelled;
    if (m_pOut) {
        m_pOut->statusSet = true;
        m_pOut->status = status;
        m_pOut->expelled = expelled;
    }
}

void CMwShadowRow::ShowMessage(const QString& text)
{
    Put(col::UpdateIndicator, text, false, 0, -1, false);
    m_bMessageKnown = true;
    m_bMessage = true;
    if (m_pOut)
        m_pOut->span = col::UpdateIndicator;
}

i64 CMwShadowRow::Figure(int column, bool price)
{
    Cell& c = m_Cells[std::size_t(column)];
    if (!c.known) {
        m_bUnknownRead = true;
        return kUnknownFigure;
    }
    if (!c.hasFigure) {
        c.figure = price ? CMwPriceRules::HundredthsFromText(c.text) : CMwPriceRules::IntegerFromText(c.text);
        c.hasFigure = true;
    }
    return c.figure;
}

QString CMwShadowRow::Text(int column)
{
    const Cell& c = m_Cells[std::size_t(column)];
    if (!c.known) {
        m_bUnknownRead = true;
        return UnknownText();
    }
    return c.text;
}

bool CMwShadowRow::HasMessage()
{
    if (!m_bMessageKnown) {
        // Leaves column 5 alone; it stays unknown.
        m_bUnknownRead = true;
        return true;
    }
    return m_bMessage;
}

void CMwShadowRow::Write(int column, const QString& text, i64 figure, int colourIndex, bool blink)
{
    Put(column, text, true, figure, colourIndex, blink && CMwPriceRules::IsBlinkColumn(column));
}

void CMwShadowRow::WritePlain(int column, const QString& text) { Put(column, text, false, 0, -1, false); }

// --- The pending set ---------------------------------------------------------------------------

namespace {

void Merge(MWSEGMENT& into, const MWSEGMENT& from)
{
    into.written |= from.written;
    for (std::uint32_t bits = from.written; bits; bits &= bits - 1) {
        const std::size_t c = std::size_t(__builtin_ctz(bits));
        const MWCELLWRITE& w = from.cells[c];
        MWCELLWRITE& t = into.cells[c];
        if (w.colour >= 0)
            t.colour = w.colour;
        if (w.hasText) {
            t.hasText = true;
            t.text = w.text;
            t.hasFigure = w.hasFigure;
            t.figure = w.figure;
            t.highlight = w.highlight;
        }
    }
    into.touched = into.touched || from.touched;
    if (from.span != -2)
        into.span = from.span;
    if (from.statusSet) {
        into.statusSet = true;
        into.status = from.status;
        into.expelled = from.expelled;
    }
}

// Empties a segment's writes, touching only the cells that have one.
void Clear(MWSEGMENT& s)
{
    for (std::uint32_t bits = s.written; bits; bits &= bits - 1)
        s.cells[std::size_t(__builtin_ctz(bits))] = MWCELLWRITE{};
    s.written = 0;
    s.touched = false;
    s.span = -2;
    s.statusSet = false;
}

} // namespace

bool CMwCoalescer::Add(i32 token, int marketType, const MWPENDINGRECORD& record)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::uint64_t key = (std::uint64_t(std::uint32_t(token)) << 8) | std::uint8_t(marketType);
    const auto [at, fresh] = m_Index.try_emplace(key, m_Pending.size());
    if (fresh) {
        Pending p;
        p.entry.token = token;
        p.entry.marketType = marketType;
        m_Pending.push_back(std::move(p));
    }
    Pending& p = m_Pending[at->second];
    MWSEGMENT& writes = m_Scratch;
    if (record.kind == MWPENDINGRECORD::Snapshot) {
        // The window fills the row from its own store: nothing of the picture stands.
        p.shadow.Forget();
        p.shadow.Begin(nullptr);
        MWSEGMENT raw;
        raw.record = record;
        p.entry.segments.push_back(std::move(raw));
        ++m_nSegments;
    } else {
        p.shadow.Begin(&writes);
        if (record.kind == MWPENDINGRECORD::Watch)
            ApplyWatchQuote(p.shadow, record.quote, record.result);
        else
            ApplyBestPrice(p.shadow, record.best, record.result);
        const bool whole = p.shadow.ReadUnknown() || p.entry.segments.empty();
        p.shadow.Begin(nullptr);
        if (whole) {
            MWSEGMENT raw;
            raw.record = record;
            p.entry.segments.push_back(std::move(raw));
            ++m_nSegments;
        } else {
            Merge(p.entry.segments.back(), writes);
        }
        Clear(writes);
    }
    if (m_bWakeOnTheWay)
        return false;
    m_bWakeOnTheWay = true;
    return true;
}

void CMwCoalescer::WakeRefused()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bWakeOnTheWay = false;
}

std::vector<CMwCoalescer::Entry> CMwCoalescer::Take()
{
    std::vector<Pending> pending;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        pending.swap(m_Pending);
        m_Index.clear();
        m_nSegments = 0;
        m_bWakeOnTheWay = false;
    }
    std::vector<Entry> out;
    out.reserve(pending.size());
    for (Pending& p : pending)
        out.push_back(std::move(p.entry));
    return out;
}

std::size_t CMwCoalescer::PendingSecurities() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Pending.size();
}

std::size_t CMwCoalescer::PendingSegments() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_nSegments;
}

namespace {
std::mutex g_RegistryLock;
std::unordered_map<HWND, std::shared_ptr<CMwCoalescer>>& Registry()
{
    static std::unordered_map<HWND, std::shared_ptr<CMwCoalescer>> registry;
    return registry;
}
} // namespace

std::shared_ptr<CMwCoalescer> CMwCoalescer::Of(HWND window)
{
    std::lock_guard<std::mutex> lock(g_RegistryLock);
    auto& slot = Registry()[window];
    if (!slot)
        slot = std::make_shared<CMwCoalescer>();
    return slot;
}

void CMwCoalescer::Forget(HWND window)
{
    std::lock_guard<std::mutex> lock(g_RegistryLock);
    Registry().erase(window);
}

} // namespace mw
