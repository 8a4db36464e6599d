/*
 * Counts the messages of a stream, commits the databases' write groups when the message or time
 * limit is reached, and ends them at the stream's end. The block-stream wrapper opens one group
 * lazily for each thread and database. After each block it decides whether to keep the group, hold
 * it on a window timer or end it.
 */
#include "localdb/LdbWriteGroup.h"

#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindow.h"

// A limit of 0 or less becomes 1, which means a commit after every message. Only databases whose
// BeginWriteGroup answers 0 are kept; with none kept, the group is inactive.
LdbWriteGroup::LdbWriteGroup(CKovaPlusDB& db, std::initializer_list<int16_t> dbIndexes, int messages,
                             std::chrono::milliseconds time)
    : m_db(db), m_limit(messages > 0 ? messages : 1), m_time(time)
{
    for (int16_t index : dbIndexes)
        if (m_db.BeginWriteGroup(index) == 0)
            m_dbIndexes.push_back(index);
}

LdbWriteGroup::~LdbWriteGroup()
{
    End();
}

void LdbWriteGroup::MessageDone()
{
    if (!Active())
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first message since a commit starts the clock. With the defaults, the 500th message
    // commits, or the first message done 50 ms or more later. A group that receives no more
    // messages is not committed here.
    if (m_pending++ == 0)
        m_first = now;
    if (m_pending >= m_limit || now - m_first >= m_time)
        Commit();
}

int16_t LdbWriteGroup::Commit()
{
    // Any failure makes the answer 1; the pending count restarts even then.
    int16_t r = 0;
    for (int16_t index : m_dbIndexes)
        r |= m_db.CommitWriteGroup(index);
    m_pending = 0;
    return r != 0 ? 1 : 0;
}

int16_t LdbWriteGroup::End()
{
    int16_t r = 0;
    for (int16_t index : m_dbIndexes)
        r |= m_db.EndWriteGroup(index);
    // Once cleared, the group is inactive, so the destructor's End() makes no second call.
    m_dbIndexes.clear();
    m_pending = 0;
    return r != 0 ? 1 : 0;
}

void LdbBlockStreamGroup::Begin()
{
    if (m_group)
        return;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return;
    // A connection that already has the settings costs no call to the storage.
    if (m_streamStorage)
        db->SetStreamStorage(m_dbIndex, kStoreCacheKiB, kStoreCheckpointPages);
    m_group = std::make_unique<LdbWriteGroup>(*db, std::initializer_list<int16_t>{m_dbIndex}, m_messages, m_time);
}

LdbBlockStreamGroup& LdbBlockStreamGroup::ForThread(int16_t dbIndex)
{
    // -1, 0 and 1; anything else shares the common database's.
    thread_local std::unique_ptr<LdbBlockStreamGroup> groups[3];
    // Indexes -1 to 1 take slots 0 to 2. Any other index takes slot 0 and shares the group of -1.
    const int slot = dbIndex >= 0 && dbIndex <= 1 ? dbIndex + 1 : 0;
    auto& group = groups[slot];
    if (!group)
    {
        group = std::make_unique<LdbBlockStreamGroup>(int16_t(slot - 1), kStoreMessages, kStoreTime);
        group->m_streamStorage = true;
    }
    return *group;
}

std::chrono::milliseconds LdbWriteGroup::TimeLeft() const
{
    if (!Active() || m_pending == 0)
        return std::chrono::milliseconds(0);
    // Example: with 250 ms and an age of 100.4 ms, 149.6 ms are left, and the answer is 150.
    const auto age = std::chrono::steady_clock::now() - m_first;
    if (age >= m_time)
        return std::chrono::milliseconds(0);
    // Rounded up: a timer that fires a little early would find the time not yet up.
    return std::chrono::ceil<std::chrono::milliseconds>(m_time - age);
}

std::chrono::milliseconds LdbBlockStreamGroup::Done(bool moreWaiting, bool failed)
{
    if (m_group)
        m_group->MessageDone();
    // A failed block never keeps the group open; a non-store group ends as soon as no block waits.
    if (!failed && moreWaiting)
        return std::chrono::milliseconds(0);
    if (!failed && m_streamStorage && m_group)
        if (const auto left = m_group->TimeLeft(); left.count() > 0)
            return left;
    End();
    return std::chrono::milliseconds(0);
}

void LdbBlockStreamGroup::DoneIn(KzWindow& window, bool failed)
{
    // The store windows of a thread share its queue: "more waiting" is that queue's.
    if (const auto hold = Done(kz::PostsWaitingHere(), failed); hold.count() > 0)
        window.SetTimer(kHoldTimer, UINT(hold.count()));
}

bool LdbBlockStreamGroup::EndOnHoldTimer(KzWindow& window, UINT message, WPARAM id)
{
    if (message != WM_TIMER || id != kHoldTimer)
        return false;
    window.KillTimer(kHoldTimer);
    End();
    return true;
}

void LdbBlockStreamGroup::End()
{
    if (!m_group)
        return;
    // The database object may have gone first (its tasks went with it).
    if (GetKovaPlusDB() != &m_group->Database())
        m_group->Abandon();
    // Destroying the group runs its End(): a commit and end, or no call at all once abandoned.
    m_group.reset();
}
