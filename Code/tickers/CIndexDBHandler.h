#pragma once
// The index database handler (window type 15): a hidden window of the store worker that stores the
// index broadcast map sent during logon (7326), every index broadcast (7207: the values as points
// of each index's series and the index information) and the flagship index's points of the
// index reply (1201) in the common database.
#include "hostcomm/TransactionCodes.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/KzWindow.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"

#include <cstddef>
#include <memory>


class CIndexDBHandler : public KzWindow {
public:
    static constexpr int kWindowType = WindowType::IndexDBHandler;
    static constexpr auto kBroadcastMap = TC_LDB_UPDATE_7326;
    static constexpr size_t kMapRecordSize = 42;
    static constexpr size_t kIndexRecordSize = 72;

    CIndexDBHandler();
    ~CIndexDBHandler() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);

    // Stores the records of a 7326 (count at 38, records from 40) that lie wholly inside
    // `length`, stopping at the first failure; the number stored.
    static int StoreBroadcastMap(const unsigned char* message, size_t length);
    // A 7207 as received: stores the current value of each of the first records (at most 15;
    // nothing when the count says more records than arrived) as a point at the header's log time, stopping at the first
    // failure; when all were stored, updates the index information with those records. The
    // database's result; -2 for a short message or a failed point, -3 for a count of 0 or less.
    static int StoreIndexBroadcast(const unsigned char* message, size_t length);
    // A 1201 as received: every point under FLAGSHIP_INDEX_NAME, stopping at the first failure
    // (none when the count says more points than arrived); the number stored.
    static int StoreIndexReply(const unsigned char* message, size_t length);

private:
    // The broadcasts' writes join the group of the store worker's common database (see
    // LdbBlockStreamGroup::ForThread), ended when the worker has nothing further to carry out.
    static LdbBlockStreamGroup& WriteGroup();
    // The index broadcast just carried out was not stored whole.
    bool m_bWriteFailed = false;
};

// Registers the store's maker with the worker that holds it (the window factory asks for it there).
void RegisterIndexDBHandler();
