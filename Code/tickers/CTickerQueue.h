#pragma once
// The scrolling state of one ticker: its queue of entries and the position, speed, direction
// and pause that the timer, the mouse and the menu change. It draws nothing: the ticker window
// asks it for the pixels to scroll at every tick and for a picture of the entries to paint.
// Entries are appended from the ticker feed's worker thread while the GUI thread scrolls, trims
// and paints, so every operation holds the queue's own lock.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class CTickerQueue {
public:
    static constexpr int kTrimAt = 100;       // a request at this many entries or more trims first
    static constexpr int kTrimRun = 65;       // the oldest waiting entries dropped by one trim
    static constexpr int kBacklogMark = 25;   // automatic speed grows above, shrinks below
    static constexpr int kMaxText = 99;       // characters of an entry's text

    enum State : int { Waiting = 1, Started = 0 };
    enum Mode : int { Automatic = 0, Manual = 1 };

    struct Entry {
        std::string text;
        int width = 0;
        int colourFlag = 0;
        int state = Waiting;
    };
    struct Picture {
        int position = 0;
        int direction = -1;
        std::vector<Entry> entries;
    };

    // A new waiting entry at the tail (trimming first at exactly 100 entries).
    void AddEntry(std::string text, int width);

    // One timer tick: takes the client edges on the first tick; returns the signed pixels
    // scrolled (0 while paused or with nothing to bring in).
    int Tick(int left, int right);
    // Mirrors the picture when the direction changes.
    void SetDirection(int direction, int left, int right);

    // Mouse: a press holds the ticker still; a drag of 10 pixels or more reverses it.
    void LButtonDown(int x, bool ctrl);
    void LButtonUp(int x, int left, int right);
    // True when the popup menu is to open (no Ctrl, no Shift).
    bool RButtonDown(bool ctrl, bool shift);
    void MouseMove(bool leftButtonAlone);

    void SetMode(int mode);
    void TogglePause();

    int Count() const;
    int Step() const;
    int Direction() const;
    int Mode() const;
    bool Paused() const;
    int Position() const;
    int Remaining() const;
    bool Dragging() const;
    Picture Snapshot() const;
    // Only the entries that reach into the columns left to right (the picture's first entry in
    // view and its position): what a paint of those columns draws.
    Picture Snapshot(int left, int right) const;
    // True when an entry not yet brought in shows between left and right (a strip wider than the
    // edges it scrolls between): a new or trimmed entry then changes what is seen.
    bool WaitingInView(int left, int right) const;

private:
    void TrimQueue();
    void DropPassedEntries();
    void SetDirectionLocked(int direction, int left, int right);

    mutable std::mutex m_lock;
    std::deque<Entry> m_entries;
    int m_position = 0;
    int m_prevCount = 0;
    int m_remaining = 0;
    int m_step = 1;
    int m_direction = -1;
    bool m_paused = false;
    int m_mode = Automatic;
    bool m_firstTick = true;
    int m_right = 0;
    int m_left = 0;
    bool m_dragging = false;
    int m_pressX = 0;
};
