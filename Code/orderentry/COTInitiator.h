#pragma once
// Starts orders, changes, cancellations and inquiries from whatever window the user looks at:
// completes the window's initial data (book, security, placeholders, the user's order-entry
// defaults, the account), picks the task window that handles it, makes sure that window is
// free and posts the data to it. Every refusal is silent.
#include "core/ORDER_INIT_DATA.h"

#include <functional>

class COTInitiator {
public:
    static COTInitiator& Instance();
    virtual ~COTInitiator() = default;

    void InitiateOrder(ORDER_INIT_DATA record);

    // Steps of the completion, public for their callers and tests.
    static void MapBookLetter(ORDER_INIT_DATA& r);
    static void SetPlaceholders(ORDER_INIT_DATA& r);
    static int GetInstrumentCode(const ORDER_INIT_DATA& r);
    static void CompleteInitData(ORDER_INIT_DATA& r, int instrumentCode);

    // What other subsystems tell the initiator: the security list's selected row (false when
    // the list is not open), and the offline order sheet (open, sending, close).
    struct Hooks {
        std::function<bool(bool& hasRow, ORDER_INIT_DATA& row, int& instrumentCode)> securityListRow;
        std::function<bool()> offlineSheetOpen;
        std::function<bool()> offlineSheetSending;
        std::function<void()> closeOfflineSheet;
        std::function<bool(const ORDER_INIT_DATA&)> postToOfflineSheet;
    };
    static void SetHooks(Hooks hooks);

private:
    COTInitiator() = default;
    static void TakeSecurityListRow(ORDER_INIT_DATA& r);
};
