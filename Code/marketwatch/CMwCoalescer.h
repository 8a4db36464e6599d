#pragma once
// The hand-over from the broadcast handler (worker 5) to one market watch window: what the
// handler decoded since the window last drained, kept per security and market type instead of
// per message, so that under a flood the window applies each changed security once per drain
// and the hand-over is bounded by the securities, not by the feed's rate.
//
// A security's pending updates are a few segments, each a record the window applies itself
// (its effect depends on what the row showed before, which only the window knows) followed by
// the last write of each cell that later records made. The handler works those writes out on
// its picture of the row (CMwShadowRow), from the values the earlier records left, with the
// same rules the window uses: a price that went 100 -> 102 -> 101 within one drain ends "down"
// as it does when the three are applied one by one. A record that needs a cell the picture does
// not know yet (the first record of a security, the first best price after a market watch
// record, a record after a snapshot) starts a new segment; each one makes cells known, so a
// security never has more segments than cells (plus the snapshots the host answered). The
// picture and the writes hold figures, never texts: the window makes a cell's text once, when
// it applies the write, so a value that changed ten times between two drains is formatted once.
//
// The worker posts the window one wake-up (WM_MW_UPDATE without a block) when its pending set
// stops being empty; the window drains everything pending when the wake-up reaches it.
#include "marketwatch/MarketWatchRecords.h"
#include "platform/KzTypes.h"

#include <QString>
#include <array>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mw {

inline constexpr int kLiveColumns = col::Low + 1;

// One record as the window applies it.
struct MWPENDINGRECORD {
    enum Kind : std::uint8_t { Watch, Best, Snapshot };
    Kind kind = Watch;
    i16 market = 0;
    CMWThrdHndResult result;
    MWQUOTE quote;      // Watch: the row's market type's quote
    MWBESTPRICE best;   // Best
    MWSNAPSHOT snapshot; // Snapshot
};

// The last write of a cell within a segment, as a figure: the window makes the text once, when
// it applies the write.
struct MWCELLWRITE {
    enum Text : std::uint8_t {
        NoText,  // only a colour (or nothing)
        Price,   // `figure` in hundredths, shown with two decimals
        Integer, // `figure` as a whole number
        Char,    // one character, `figure` its code
        Empty,   // no text
        Message, // the row message: `figure` 1 expelled, 0 suspended
    };
    i64 figure = 0;
    std::int8_t colour = -1; // highlight colour index set, -1 none
    Text text = NoText;
    bool highlight = false;
};

struct MWSEGMENT {
    MWPENDINGRECORD record;
    std::array<MWCELLWRITE, kLiveColumns> cells;
    std::uint32_t written = 0; // a bit for each column of `cells` with a write
    bool touched = false;  // a folded record reached the row (a covering descriptor band hides)
    bool statusSet = false;
    std::int8_t span = -2; // the row message's span column after the segment; -2 untouched
    int status = 0;
    int expelled = 0;
    std::int32_t next = -1; // the security's next segment in the batch, -1 none
};

// The handler's picture of a row of one security and market type: what each cell shows, where
// known, as figures. Reads of an unknown cell are noted (the record goes to the window whole).
class CMwShadowRow {
public:
    struct Cell {
        MWCELLWRITE::Text text = MWCELLWRITE::NoText; // NoText: not known
        i64 value = 0;
    };

    // The writes go to `out` (null: they are only taken into the picture).
    void Begin(MWSEGMENT* out)
    {
        m_pOut = out;
        m_bUnknownRead = false;
    }
    bool ReadUnknown() const { return m_bUnknownRead; }
    void Forget() { *this = CMwShadowRow{}; }

    void Touch();
    bool StatusDiffers(int status, int expelled);
    void SetStatus(int status, int expelled);
    i64 Hundredths(int column) { return Figure(column); }
    i64 Integer(int column) { return Figure(column); }
    bool ShowsChar(int column, QChar c);
    bool ShowsPrice(int column, i64 hundredths);
    bool HasMessage();
    void Write(int column, i64 figure, bool price, int colourIndex, bool blink);
    void WriteChar(int column, QChar c);

private:
    i64 Figure(int column);
    void Put(int column, MWCELLWRITE::Text text, i64 value, int colour, bool highlight);
    void ShowMessage(bool expelled);

    std::array<Cell, kLiveColumns> m_Cells;
    bool m_bStatusKnown = false;
    int m_nStatus = 0;
    int m_nExpelled = 0;
    // The row message: known, and shown or not.
    bool m_bMessageKnown = false;
    bool m_bMessage = false;
    MWSEGMENT* m_pOut = nullptr;
    bool m_bUnknownRead = false;
};

class CMwCoalescer {
public:
    // The pending updates of one security and market type: its segments, linked through
    // MWSEGMENT::next from `first`.
    struct Entry {
        i32 token = 0;
        int marketType = 0;
        std::int32_t first = -1;
        std::int32_t last = -1;
    };
    // What a window takes at a drain. Two batches change places at every drain, so in a steady
    // flood neither side allocates.
    struct Batch {
        std::vector<Entry> entries; // in the order the securities first came
        std::vector<MWSEGMENT> segments;
        std::size_t size() const { return entries.size(); }
        bool empty() const { return entries.empty(); }
        void clear()
        {
            entries.clear();
            segments.clear();
        }
    };
    struct Keyed {
        i32 token = 0;
        int marketType = 0;
        MWPENDINGRECORD record;
    };

    // Takes one record of (token, market type) in; true when the window needs a wake-up (its
    // pending set was empty and none is on the way).
    bool Add(i32 token, int marketType, const MWPENDINGRECORD& record);
    // The records of one message, in order, under one lock.
    bool AddAll(const Keyed* records, std::size_t count);
    // A wake-up that could not be posted: the next Add asks for one again.
    void WakeRefused();
    // Everything pending goes to `into` (what it held is dropped); the set starts empty again.
    void Take(Batch& into);
    std::size_t PendingSecurities() const;
    std::size_t PendingSegments() const;

    // The coalescer of a market watch window, made on first use (any thread).
    static std::shared_ptr<CMwCoalescer> Of(HWND window);
    // The window goes: its pending updates with it.
    static void Forget(HWND window);

private:
    void AddLocked(i32 token, int marketType, const MWPENDINGRECORD& record);
    std::int32_t NewSegment(Entry& entry, const MWPENDINGRECORD& record);

    // Where a security's entry stands in the batch being filled: a slot per (token, market
    // type) seen, kept across drains so that a drain frees nothing; an entry counts only in the
    // epoch (drain) that made it. Every record of every message is looked up here, so the slots
    // are one flat table (open addressing, at most half full) holding their state themselves.
    static constexpr std::size_t kMostSlots = 1u << 16;
    struct Slot {
        std::uint64_t key = 0; // (token, market type) + 1; 0 free
        std::uint32_t epoch = 0;
        std::uint32_t entry = 0;
    };

    mutable std::mutex m_Lock;
    std::vector<Slot> m_Slots;
    std::size_t m_nSlots = 0;
    // The slot of `key`, made (epoch 0) when the table has none.
    Slot& SlotOf(std::uint64_t key);
    std::uint32_t m_nEpoch = 1;
    Batch m_Batch;
    std::vector<CMwShadowRow> m_Shadows; // beside m_Batch.entries
    MWSEGMENT m_Scratch; // the writes of the record being folded, emptied after each
    bool m_bWakeOnTheWay = false;
};

} // namespace mw
