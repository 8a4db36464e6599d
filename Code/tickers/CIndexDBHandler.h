#pragma once
// The index database handler (window type 15): a hidden view of the GUI thread that stores the
// index broadcast map sent during logon (7326) and every index broadcast (7207) in the common
// database.
#include "shell/CMDIChildView.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"

#include <cstddef>
#include <memory>

class LdbWriteGroup;

class CIndexDBHandler : public CMDIChildView {
public:
    static constexpr int kWindowType = WindowType::IndexDBHandler;
    static constexpr i16 kBroadcastMap = 7326;
    static constexpr i16 kIndexBroadcast = 7207;
    static constexpr size_t kMapRecordSize = 42;
    static constexpr size_t kIndexRecordSize = 72;

    CIndexDBHandler();
    ~CIndexDBHandler() override;

    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);

    // Stores the records of a 7326 (count at 38, records from 40) that lie wholly inside
    // `length`, stopping at the first failure; the number stored.
    static int StoreBroadcastMap(const unsigned char* message, size_t length);
    // Hands a 7207 to the database when its count of records lies inside `length`; the
    // database's result, or -2 when the message is short.
    static int StoreIndexBroadcast(const unsigned char* message, size_t length);

private:
    // The broadcasts' writes are committed in groups (see LdbWriteGroup), ended when no further
    // broadcast waits for this view.
    void EndWriteGroup();
    std::unique_ptr<LdbWriteGroup> m_writeGroup;
};

void RegisterIndexDBHandlerView();
