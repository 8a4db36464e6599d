#pragma once
// The market-watch database handler (window type 14): a hidden view of the GUI thread that
// keeps the open interest of the common database up to date from the open-interest broadcast.
#include "shell/CMDIChildView.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"

#include <cstddef>
#include <memory>

class LdbWriteGroup;

class CMktWatchDBHandler : public CMDIChildView {
public:
    static constexpr int kWindowType = WindowType::MktWatchDBHandler;
    static constexpr i16 kOpenInterest = 7130;

    CMktWatchDBHandler();
    ~CMktWatchDBHandler() override;

    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);

    // Stores the {token, open interest} records of one open-interest broadcast (header in
    // processor order, record count in the error-code field). Only records wholly inside
    // `length` are read. Returns the number of records stored.
    static int StoreOpenInterest(const unsigned char* message, size_t length);

private:
    // The broadcasts' writes are committed in groups (see LdbWriteGroup), ended when no further
    // broadcast waits for this view.
    void EndWriteGroup();
    std::unique_ptr<LdbWriteGroup> m_writeGroup;
};

void RegisterMktWatchDBHandlerView();
