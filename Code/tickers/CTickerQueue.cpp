/*
 * Queues ticker texts with their pixel widths and scrolls them one entry at a time, under a mutex
 * that every member takes. AddEntry appends entries as Waiting with alternating colour flags. Tick
 * moves the position by the step until the current entry's width is used up, drops entries that
 * have left the area, and then starts the next waiting one. Started entries form a prefix of the
 * queue, since Tick starts only the first waiting entry and trimming removes only entries after
 * that prefix. Mouse handlers pause, reverse and, in manual mode, change the step; snapshots copy
 * entries out for painting.
 */
#include "tickers/CTickerQueue.h"

#include <algorithm>
#include <cstdlib>

void CTickerQueue::AddEntry(std::string text, int width)
{
    // Truncation happens before the lock is taken, on the caller's copy.
    if (text.size() > size_t(kMaxText))
        text.resize(kMaxText);
    std::lock_guard lk(m_lock);
    // From 100 entries on, not only at exactly 100: a queue that once passed 100 while many
    // entries were started would otherwise never be trimmed again and grow without end.
    if (int(m_entries.size()) >= kTrimAt)
        TrimQueue();
    Entry e;
    e.text = std::move(text);
    // Negative widths count as 0.
    e.width = std::max(0, width);
    // Each entry takes the opposite flag of the one before it so neighbours differ; the first
    // entry gets 0.
    e.colourFlag = m_entries.empty() ? 0 : !m_entries.back().colourFlag;
    e.state = Waiting;
    m_entries.push_back(std::move(e));
}

void CTickerQueue::TrimQueue()
{
    size_t started = 0;
    // Started entries are on screen and are kept; only entries after them can be removed.
    while (started < m_entries.size() && m_entries[started].state == Started)
        ++started;
    if (started == m_entries.size())
        return;
    // With a long run of started entries the queue grows past 100 until they have scrolled out.
    if (m_entries.size() < started + kTrimRun)
        return;
    // Removes the kTrimRun entries right after the started ones, the oldest still waiting.
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(started), m_entries.begin() + std::ptrdiff_t(started + kTrimRun));
    // Erasing breaks the alternation at the cut, so flags are redone from there; starting at 1
    // when nothing was started keeps the first entry's flag. Example: with 3 started, entries from
    // index 3 on alternate from entry 2.
    for (size_t i = std::max<size_t>(started, 1); i < m_entries.size(); ++i)
        m_entries[i].colourFlag = !m_entries[i - 1].colourFlag;
}

void CTickerQueue::DropPassedEntries()
{
    while (!m_entries.empty()) {
        const int width = m_entries.front().width;
        // Moving left, the front entry spans position to position + width and is gone once its
        // right end passes m_left; moving right, it spans position - width to position and is gone
        // past m_right. Example: moving left with position -130, width 120 and left 0 drops it and
        // moves the position to -10, where the next entry starts.
        if (m_direction < 0 ? m_position + width < m_left : m_position - width > m_right) {
            m_position += m_direction < 0 ? width : -width;
            m_entries.pop_front();
        } else {
            break;
        }
    }
}

int CTickerQueue::Tick(int left, int right)
{
    std::lock_guard lk(m_lock);
    if (m_firstTick) {
        m_left = left;
        m_right = right;
        // The first tick fixes the bounds and starts at the edge the text enters from: the right
        // edge when moving left.
        m_position = m_direction < 0 ? right : left;
        m_firstTick = false;
    }
    const int count = int(m_entries.size());
    if (m_mode == Automatic) {
        // Automatic mode speeds up while a backlog above kBacklogMark still grows: step 3 gains 1,
        // step 9 gains 3 to become 12. Below the mark the step halves, rounding up: 9 becomes 5
        // and 1 stays 1. Exactly at the mark, or when the backlog is not growing, it stays.
        if (count > kBacklogMark && count > m_prevCount)
            m_step += m_step / 3 >= 2 ? m_step / 3 : 1;
        else if (count < kBacklogMark)
            m_step = std::max(1, m_step - m_step / 2);
        m_prevCount = count;
    }
    int scrolled = 0;
    if (m_remaining > 0) {
        // Never scrolls past the end of the current entry, so the next entry starts exactly at its
        // edge.
        const int d = std::min(m_remaining, m_step);
        // While paused nothing moves and the return is 0.
        if (!m_paused) {
            scrolled = m_direction * d;
            m_position += scrolled;
            m_remaining -= d;
            DropPassedEntries();
        }
    }
    if (m_remaining <= 0) {
        // With no waiting entry m_remaining stays at or below 0, and each later tick looks again.
        DropPassedEntries();
        for (Entry& e : m_entries)
            if (e.state == Waiting) {
                e.state = Started;
                m_remaining = e.width;
                break;
            }
        // Each new entry starts at step 1 in automatic mode.
        if (m_mode == Automatic)
            m_step = 1;
    }
    // Signed pixels moved this tick, negative when moving left.
    return scrolled;
}

void CTickerQueue::SetDirectionLocked(int direction, int left, int right)
{
    if (direction == m_direction)
        return;
    m_left = left;
    m_right = right;
    // Mirrors the position within the area: with right 800 a position of 300 becomes 500. Callers
    // must hold the lock.
    m_position = m_right - m_position;
    m_direction = direction;
}

void CTickerQueue::SetDirection(int direction, int left, int right)
{
    std::lock_guard lk(m_lock);
    SetDirectionLocked(direction, left, right);
}

void CTickerQueue::LButtonDown(int x, bool ctrl)
{
    std::lock_guard lk(m_lock);
    m_dragging = true;
    m_pressX = x;
    // Pressing pauses scrolling until the button is released.
    m_paused = true;
    // Ctrl-click in manual mode adds 5 to the step, capped at 100: 95 and 96 both become 100.
    if (ctrl && m_mode == Manual)
        m_step = m_step < 96 ? m_step + 5 : 100;
}

void CTickerQueue::LButtonUp(int x, int left, int right)
{
    std::lock_guard lk(m_lock);
    // A drag of 10 pixels or more sets the direction the mouse moved; shorter ones leave it
    // unchanged.
    if (m_dragging && std::abs(x - m_pressX) >= 10)
        SetDirectionLocked(x < m_pressX ? -1 : 1, left, right);
    m_dragging = false;
    // Release always unpauses, including a pause set by TogglePause.
    m_paused = false;
}

bool CTickerQueue::RButtonDown(bool ctrl, bool shift)
{
    std::lock_guard lk(m_lock);
    // A plain right click changes nothing and returns true; with Ctrl or Shift it returns false.
    if (!ctrl && !shift)
        return true;
    // In manual mode Ctrl lowers the step by 5, never below 1: 6 and 5 both become 1.
    if (ctrl && m_mode == Manual)
        m_step = m_step >= 6 ? m_step - 5 : 1;
    return false;
}

void CTickerQueue::MouseMove(bool leftButtonAlone)
{
    std::lock_guard lk(m_lock);
    // A move with any other button or key state cancels the drag, so the release will not change
    // direction.
    if (!leftButtonAlone)
        m_dragging = false;
}

void CTickerQueue::SetMode(int mode)
{
    std::lock_guard lk(m_lock);
    // Any value other than Manual selects automatic mode.
    m_mode = mode == Manual ? Manual : Automatic;
}

void CTickerQueue::TogglePause()
{
    std::lock_guard lk(m_lock);
    m_paused = !m_paused;
}

// Each reader takes the lock, so its value is consistent with a concurrent Tick.
int CTickerQueue::Count() const { std::lock_guard lk(m_lock); return int(m_entries.size()); }
int CTickerQueue::Step() const { std::lock_guard lk(m_lock); return m_step; }
int CTickerQueue::Direction() const { std::lock_guard lk(m_lock); return m_direction; }
int CTickerQueue::Mode() const { std::lock_guard lk(m_lock); return m_mode; }
bool CTickerQueue::Paused() const { std::lock_guard lk(m_lock); return m_paused; }
int CTickerQueue::Position() const { std::lock_guard lk(m_lock); return m_position; }
int CTickerQueue::Remaining() const { std::lock_guard lk(m_lock); return m_remaining; }
bool CTickerQueue::Dragging() const { std::lock_guard lk(m_lock); return m_dragging; }

CTickerQueue::Picture CTickerQueue::Snapshot() const
{
    std::lock_guard lk(m_lock);
    Picture p;
    p.position = m_position;
    p.direction = m_direction;
    // Copies every entry, whether in view or not.
    p.entries.assign(m_entries.begin(), m_entries.end());
    return p;
}

namespace {
// Walks the entries as the picture lays them out from `position`: moving left each entry covers
// x to x + width, moving right x - width to x. `visit(entry, from)` answers false to stop.
template <typename Entries, typename Visit>
void LayOut(const Entries& entries, int position, int direction, int left, int right, Visit visit)
{
    int x = position;
    for (const auto& e : entries) {
        // from is the entry's left edge in both directions.
        const int from = direction < 0 ? x : x - e.width;
        // Moving left, entries run rightward from the position, so once one starts past the right
        // edge all later ones do too; moving right, the same holds past the left edge.
        if (direction < 0 && from > right)
            break;
        if (direction > 0 && from + e.width < left)
            break;
        // Only entries overlapping left..right are visited.
        if (from + e.width >= left && from <= right && !visit(e, from))
            break;
        x += direction < 0 ? e.width : -e.width;
    }
}
} // namespace

CTickerQueue::Picture CTickerQueue::Snapshot(int left, int right) const
{
    std::lock_guard lk(m_lock);
    Picture p;
    p.direction = m_direction;
    p.position = m_position;
    bool first = true;
    // The picture's position becomes the first visible entry's left edge when moving left, or its
    // right edge when moving right, matching how LayOut measures from the position.
    LayOut(m_entries, m_position, m_direction, left, right, [&](const Entry& e, int from) {
        if (first) {
            // The picture starts at the first entry in view.
            p.position = m_direction < 0 ? from : from + e.width;
            first = false;
        }
        p.entries.push_back(e);
        return true;
    });
    return p;
}

bool CTickerQueue::WaitingInView(int left, int right) const
{
    std::lock_guard lk(m_lock);
    bool waiting = false;
    LayOut(m_entries, m_position, m_direction, left, right, [&](const Entry& e, int) {
        // The walk stops at the first waiting entry in view, so the result is true only if one was
        // found; otherwise the last entry visited was started.
        waiting = e.state == Waiting;
        return !waiting;
    });
    return waiting;
}
