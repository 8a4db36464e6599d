#pragma once
// The writes that one stream of host messages makes in the calling thread's databases, grouped
// into few transactions.
//
// Without a group every message pays for a commit of its own, which bounds a logon's update or a
// message-area download at a few thousand messages a second. Inside a group each operation still
// runs under its own write guard (record-type locks, its own result, an abort that takes back its
// own writes only), but joins the group's transaction instead of committing. The group commits
// at the first natural boundary: the end of what has arrived (the caller's Commit), a number of
// messages, a short time since the first uncommitted one, or the end of the stream (End, or the
// destructor). So no other thread waits long for the database, and a crash loses at most the
// messages since the last commit; a stream that writes its progress (update times, sequence
// numbers) with the records it covers asks for exactly those again.
//
// A group belongs to the thread that made it: every call comes from that thread.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/KzTypes.h"

class KzWindow;

class CKovaPlusDB;

class LdbWriteGroup
{
public:
    static constexpr int kMessages = 500;
    static constexpr std::chrono::milliseconds kTime{50};

    // dbIndexes: -1 the common database, 0 and 1 the markets' individual databases. A database
    // the thread has not open is left out (its writes keep their own transactions).
    LdbWriteGroup(CKovaPlusDB& db, std::initializer_list<int16_t> dbIndexes, int messages = kMessages,
                  std::chrono::milliseconds time = kTime);
    ~LdbWriteGroup();
    LdbWriteGroup(const LdbWriteGroup&) = delete;
    LdbWriteGroup& operator=(const LdbWriteGroup&) = delete;

    // One message of the stream has been carried out: commits when the count or the time is
    // reached.
    void MessageDone();
    // A natural boundary: commits what the group holds. 0, or 1 when a commit failed (the
    // storage has logged why; the messages since the last commit are lost).
    int16_t Commit();
    // The end of the stream: commits and ends the group; later writes keep their own
    // transactions.
    int16_t End();

    // Forgets the group without a call to the database (whose object is gone): its task closes
    // with it, or has already.
    void Abandon() { m_dbIndexes.clear(); }
    CKovaPlusDB& Database() const { return m_db; }

    bool Active() const { return !m_dbIndexes.empty(); }
    // Messages carried out since the last commit.
    int Pending() const { return m_pending; }
    // How long the group may still wait before its time limit asks for a commit (0 when it holds
    // nothing, or the time is up).
    std::chrono::milliseconds TimeLeft() const;

private:
    CKovaPlusDB& m_db;
    std::vector<int16_t> m_dbIndexes;
    int m_limit;
    std::chrono::milliseconds m_time;
    int m_pending = 0;
    std::chrono::steady_clock::time_point m_first{};
};

// The group of a window that stores a stream of posted blocks: opened by the first block, kept
// while more blocks wait behind the one carried out, ended when none does (so no other thread
// waits behind a quiet stream) or when the window does something else with the database.
// Belongs to the window's thread.
class LdbBlockStreamGroup
{
public:
    // The limits of the group that the broadcast stores of one thread share (ForThread): a
    // commit at least every 250 ms, so a reader in another thread sees a stored price that late
    // at most. A writer there does not wait for it: the group lets a task that waits for the
    // storage in at the end of the message under way (recordstore's Task). The time bounds the
    // rows written by the securities, not the feed: with thousands of securities each row is
    // rewritten a few times in 250 ms, and written once a commit (recordstore's writing behind);
    // under a flood every message dirties another page of the market tables, and a commit writes
    // each of those pages to the log once. At 100 ms a flood of some 40,000 datagrams a second
    // rewrote each of 5,000 pictures about once a commit, and the commits (each page written to
    // the log, one system call a page) took a quarter of the store thread's time. The count only
    // bounds what one commit holds: with the rewrites of a row written once, it is set so that
    // the time decides under a flood of 100,000 datagrams a second and more (at 16,384 a commit
    // came every 125 ms there).
    static constexpr int kStoreMessages = 65536;
    static constexpr std::chrono::milliseconds kStoreTime{250};
    // The store thread's connection keeps the pages of both markets' pictures (a few MB at
    // thousands of securities a market) in memory, and lets its log grow to this many pages
    // before it copies them back into the file (a burst then copies each hot page once).
    static constexpr int kStoreCacheKiB = 32768;
    static constexpr int kStoreCheckpointPages = 8192;
    // The id of the timer a store window sets for the time Done() answers (see there); WM_TIMER
    // of that id calls End().
    static constexpr unsigned kHoldTimer = 0x4C57;

    // dbIndex as for LdbWriteGroup: -1 the common database, 0 and 1 the individual ones.
    explicit LdbBlockStreamGroup(int16_t dbIndex, int messages = LdbWriteGroup::kMessages,
                                 std::chrono::milliseconds time = LdbWriteGroup::kTime)
        : m_dbIndex(dbIndex), m_messages(messages), m_time(time)
    {
    }
    ~LdbBlockStreamGroup() { End(); }
    LdbBlockStreamGroup(const LdbBlockStreamGroup&) = delete;
    LdbBlockStreamGroup& operator=(const LdbBlockStreamGroup&) = delete;

    // The group of one database that every store window of the calling thread shares (with the
    // store limits above): the streams of one thread join one transaction, so a store never
    // begins its writes inside another store's and every message counts towards the limits,
    // whichever store carried it out.
    static LdbBlockStreamGroup& ForThread(int16_t dbIndex);

    // Before a block: opens the group when none is open and the thread has its databases.
    void Begin();
    // After the block: counts it, and ends the group unless another block waits. A failed write
    // ends it too, keeping what it holds.
    // A store group (ForThread) whose queue has run dry stays open instead, until its time
    // limit: under a flood the queue runs dry between bursts many times in that time, and a
    // group ended at each of them would write every record it rewrote again at every burst
    // instead of once (see recordstore's writing behind). The answer is then how long the caller
    // lets it stay open before it calls End() (a timer of its window); 0 when it need not.
    std::chrono::milliseconds Done(bool moreWaiting, bool failed = false);
    // For a store window of the thread: Done() after a block it carried out, with "more waiting"
    // when the thread's queue holds more, and the hold timer set on `window` for the time that
    // answers. EndOnHoldTimer ends the group when `message` is that timer's WM_TIMER, and says so.
    void DoneIn(KzWindow& window, bool failed);
    bool EndOnHoldTimer(KzWindow& window, UINT message, WPARAM id);
    // Commits and ends the group; one whose database object has gone is forgotten.
    void End();

    // A group is open (it may hold nothing yet).
    bool Open() const { return m_group != nullptr; }
    // Messages carried out since its last commit (0 when the database takes no groups).
    int Pending() const { return m_group ? m_group->Pending() : 0; }

private:
    int16_t m_dbIndex;
    int m_messages;
    std::chrono::milliseconds m_time;
    bool m_streamStorage = false; // a store group: its connection is set up for streams
    std::unique_ptr<LdbWriteGroup> m_group;
};
