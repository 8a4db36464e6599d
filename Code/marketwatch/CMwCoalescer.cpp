/*
 * Keeps, for each market watch window, the records waiting for it, folding each security's
 * successive updates into as few segments as it can. A CMwShadowRow holds the handler's picture of
 * one row: the price rules run against it and say what they would write, and any read of a cell
 * whose content is not known makes the record travel whole. Add and AddAll queue records under the
 * lock and return true only when the caller must post a wake-up. Take hands the window the batch
 * and starts a new epoch. Of and Forget keep one shared coalescer per window.
 */
#include "marketwatch/CMwCoalescer.h"

#include "marketwatch/CMwLiveRow.h"

#include <limits>
#include <unordered_map>

namespace mw {

namespace {

// What an unknown cell reads as: equal to nothing a record carries.
constexpr i64 kUnknownFigure = std::numeric_limits<i64>::min();

} // namespace

// --- The handler's picture of a row ---------------------------------------------------------

void CMwShadowRow::Put(int column, MWCELLWRITE::Text text, i64 value, int colour, bool highlight)
{
    // The picture is updated even while no segment is attached (m_pOut null), so later reads still
    // see the cell.
    Cell& c = m_Cells[std::size_t(column)];
    c.text = text;
    c.value = value;
    if (!m_pOut)
        return;
    m_pOut->written |= 1u << column;
    MWCELLWRITE& w = m_pOut->cells[std::size_t(column)];
    // A negative colour leaves the segment's colour as it was.
    if (colour >= 0)
        w.colour = std::int8_t(colour);
    w.text = text;
    w.figure = value;
    w.highlight = highlight;
}

void CMwShadowRow::Touch()
{
    if (m_pOut)
        m_pOut->touched = true;
    // With the message state unknown, the indicator cell's content cannot be known either, so the
    // record has to go whole.
    if (!m_bMessageKnown) {
        // Whatever was shown goes; what column 5 then shows is not known.
        m_bUnknownRead = true;
        m_Cells[std::size_t(col::UpdateIndicator)] = Cell{};
    } else if (m_bMessage) {
        Put(col::UpdateIndicator, MWCELLWRITE::Empty, 0, -1, false);
        if (m_pOut)
            m_pOut->span = -1;
    }
    m_bMessageKnown = true;
    m_bMessage = false;
}

bool CMwShadowRow::StatusDiffers(int status, int expelled)
{
    // An unknown status counts as a change, and the read is flagged so the record goes whole.
    if (!m_bStatusKnown) {
        m_bUnknownRead = true;
        return true;
    }
    return status != m_nStatus || expelled != m_nExpelled;
}

void CMwShadowRow::SetStatus(int status, int expelled)
{
    const bool wasKnown = m_bStatusKnown;
    // Status 3 and any nonzero expelled both make the row show the message.
    const bool shows = status == 3 || expelled;
    if (shows && !wasKnown) {
        // The window shows the message only when the status really changed there.
        m_bMessageKnown = false;
        m_Cells[std::size_t(col::UpdateIndicator)] = Cell{};
    } else if (shows) {
        ShowMessage(expelled != 0);
    } else if (m_bMessageKnown && m_bMessage && m_nStatus == 3) {
        Put(col::UpdateIndicator, MWCELLWRITE::Empty, 0, -1, false);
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

void CMwShadowRow::ShowMessage(bool expelled)
{
    // The figure is 1 for expelled and 0 otherwise, and span names the indicator column.
    Put(col::UpdateIndicator, MWCELLWRITE::Message, expelled ? 1 : 0, -1, false);
    m_bMessageKnown = true;
    m_bMessage = true;
    if (m_pOut)
        m_pOut->span = col::UpdateIndicator;
}

i64 CMwShadowRow::Figure(int column)
{
    const Cell& c = m_Cells[std::size_t(column)];
    // Only figures are read as figures; a text the rules never put in a figure's cell counts
    // as not known, so the record goes to the window whole.
    if (c.text != MWCELLWRITE::Price && c.text != MWCELLWRITE::Integer) {
        m_bUnknownRead = true;
        // The lowest i64 serves as the unknown figure so that it compares equal to no figure a
        // record carries.
        return kUnknownFigure;
    }
    return c.value;
}

bool CMwShadowRow::ShowsChar(int column, QChar ch)
{
    const Cell& c = m_Cells[std::size_t(column)];
    if (c.text == MWCELLWRITE::NoText) {
        m_bUnknownRead = true;
        return false;
    }
    return c.text == MWCELLWRITE::Char && c.value == ch.unicode();
}

bool CMwShadowRow::ShowsPrice(int column, i64 hundredths)
{
    // Every cell the picture knows was written by the rules, so its text is the one its figure
    // gives: equal figures of the same kind are equal texts.
    const Cell& c = m_Cells[std::size_t(column)];
    if (c.text == MWCELLWRITE::NoText) {
        m_bUnknownRead = true;
        return false;
    }
    return c.text == MWCELLWRITE::Price && c.value == hundredths;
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

void CMwShadowRow::Write(int column, i64 figure, bool price, int colourIndex, bool blink)
{
    Put(column, price ? MWCELLWRITE::Price : MWCELLWRITE::Integer, figure, colourIndex,
        blink && CMwPriceRules::IsBlinkColumn(column));
}

void CMwShadowRow::WriteChar(int column, QChar c) { Put(column, MWCELLWRITE::Char, c.unicode(), -1, false); }

// --- The pending set ---------------------------------------------------------------------------

namespace {

void Merge(MWSEGMENT& into, const MWSEGMENT& from)
{
    into.written |= from.written;
    // Walks only the set bits, lowest first: bits &= bits - 1 drops the bit just handled, so
    // written 0b1010 visits cells 1 and 3.
    for (std::uint32_t bits = from.written; bits; bits &= bits - 1) {
        const std::size_t c = std::size_t(__builtin_ctz(bits));
        const MWCELLWRITE& w = from.cells[c];
        MWCELLWRITE& t = into.cells[c];
        if (w.colour >= 0)
            t.colour = w.colour;
        // A NoText write carries only a colour, so it leaves the text, figure and highlight
        // already merged.
        if (w.text != MWCELLWRITE::NoText) {
            t.text = w.text;
            t.figure = w.figure;
            t.highlight = w.highlight;
        }
    }
    into.touched = into.touched || from.touched;
    // -2 means no change to span; -1 (cleared) and a column number both replace the earlier value.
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
    // Resets only the written cells, so the cost follows the number of writes and not the row's
    // width.
    for (std::uint32_t bits = s.written; bits; bits &= bits - 1)
        s.cells[std::size_t(__builtin_ctz(bits))] = MWCELLWRITE{};
    s.written = 0;
    s.touched = false;
    s.span = -2;
    s.statusSet = false;
}

} // namespace

std::int32_t CMwCoalescer::NewSegment(Entry& entry, const MWPENDINGRECORD& record)
{
    // Segments are linked by index, because emplace_back may move them; -1 in last or next means
    // none.
    const auto at = std::int32_t(m_Batch.segments.size());
    MWSEGMENT& seg = m_Batch.segments.emplace_back();
    seg.record = record;
    if (entry.last >= 0)
        m_Batch.segments[std::size_t(entry.last)].next = at;
    else
        entry.first = at;
    entry.last = at;
    return at;
}

CMwCoalescer::Slot& CMwCoalescer::SlotOf(std::uint64_t key)
{
    // Grows to at least 256 slots, doubling, before the table would pass half full: with 256
    // slots, the 129th key grows it to 512. Sizes stay powers of two so the mask works.
    if ((m_nSlots + 1) * 2 > m_Slots.size()) {
        std::vector<Slot> old(std::max<std::size_t>(256, m_Slots.size() * 2));
        old.swap(m_Slots);
        m_nSlots = 0;
        for (const Slot& k : old)
            if (k.key)
                SlotOf(k.key - 1) = k;
    }
    // Keys are stored plus one so that 0 can mark a free slot; the rehash above undoes the offset
    // before reinserting.
    const std::uint64_t stored = key + 1;
    const std::size_t mask = m_Slots.size() - 1;
    // Multiplicative hashing that takes the bits from 32 upward, then linear probing to the key or
    // a free slot.
    for (std::size_t i = std::size_t((stored * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
        Slot& k = m_Slots[i];
        if (k.key == stored)
            return k;
        if (!k.key) {
            k.key = stored;
            ++m_nSlots;
            return k;
        }
    }
}

void CMwCoalescer::AddLocked(i32 token, int marketType, const MWPENDINGRECORD& record)
{
    // Token in the bits above the low 8, market type in the low 8: token 5, type 2 gives 0x502.
    const std::uint64_t key = (std::uint64_t(std::uint32_t(token)) << 8) | std::uint8_t(marketType);
    Slot& slot = SlotOf(key);
    // A slot whose epoch is from an earlier batch is stale: the security gets a fresh entry and
    // shadow, which share an index.
    if (slot.epoch != m_nEpoch) {
        slot.epoch = m_nEpoch;
        slot.entry = std::uint32_t(m_Batch.entries.size());
        Entry e;
        e.token = token;
        e.marketType = marketType;
        m_Batch.entries.push_back(e);
        m_Shadows.emplace_back();
    }
    Entry& entry = m_Batch.entries[slot.entry];
    CMwShadowRow& shadow = m_Shadows[slot.entry];
    if (record.kind == MWPENDINGRECORD::Snapshot) {
        // The window fills the row from its own store: nothing of the picture stands.
        shadow.Forget();
        NewSegment(entry, record);
        return;
    }
    // The rules write into the scratch segment, and what it collects is merged or dropped below.
    MWSEGMENT& writes = m_Scratch;
    shadow.Begin(&writes);
    if (record.kind == MWPENDINGRECORD::Watch)
        ApplyWatchQuote(shadow, record.quote, record.result);
    else
        ApplyBestPrice(shadow, record.best, record.result);
    // A new segment is needed when the picture could not vouch for the writes or when the security
    // has none yet.
    const bool whole = shadow.ReadUnknown() || entry.last < 0;
    // Detaches the scratch so later picture updates do not write into it.
    shadow.Begin(nullptr);
    if (whole)
        NewSegment(entry, record);
    else
        Merge(m_Batch.segments[std::size_t(entry.last)], writes);
    Clear(writes);
}

bool CMwCoalescer::Add(i32 token, int marketType, const MWPENDINGRECORD& record)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    AddLocked(token, marketType, record);
    // Only the first add since the last Take or WakeRefused asks for a wake-up, so a window gets
    // one while records wait.
    if (m_bWakeOnTheWay)
        return false;
    m_bWakeOnTheWay = true;
    return true;
}

bool CMwCoalescer::AddAll(const Keyed* records, std::size_t count)
{
    if (!count)
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (std::size_t i = 0; i < count; ++i)
        AddLocked(records[i].token, records[i].marketType, records[i].record);
    if (m_bWakeOnTheWay)
        return false;
    m_bWakeOnTheWay = true;
    return true;
}

// For a caller whose wake-up could not be posted, so the next Add asks again.
void CMwCoalescer::WakeRefused()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bWakeOnTheWay = false;
}

void CMwCoalescer::Take(Batch& into)
{
    // Clearing the caller's batch before the swap gives the coalescer an empty batch that keeps
    // the caller's capacity.
    into.clear();
    std::lock_guard<std::mutex> lock(m_Lock);
    std::swap(into, m_Batch);
    // Entry indices restart from 0; the epoch increment below makes every slot stale.
    m_Shadows.clear();
    if (++m_nEpoch == 0 || m_nSlots > kMostSlots) {
        // Tokens the host named only once (snapshot replies) must not pile up, nor may an
        // epoch come round again to one a slot still holds.
        m_Slots.clear();
        m_nSlots = 0;
        m_nEpoch = 1;
    }
    m_bWakeOnTheWay = false;
}

std::size_t CMwCoalescer::PendingSecurities() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Batch.entries.size();
}

std::size_t CMwCoalescer::PendingSegments() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Batch.segments.size();
}

namespace {
std::mutex g_RegistryLock;
std::unordered_map<HWND, std::shared_ptr<CMwCoalescer>>& Registry()
{
    static std::unordered_map<HWND, std::shared_ptr<CMwCoalescer>> registry;
    return registry;
}
} // namespace

// Creates the window's coalescer on first request; each caller shares the same object.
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
    // Holders of the shared pointer keep the object alive after it leaves the registry.
    Registry().erase(window);
}

} // namespace mw
