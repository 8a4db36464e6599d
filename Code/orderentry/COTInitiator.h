#pragma once
// Starts orders, changes, cancellations and inquiries from whatever window the user looks at:
// completes the window's initial data (book, security, placeholders, the user's order-entry
// defaults, the account), picks the task window that handles it, makes sure that window is
// free and posts the data to it. Every refusal is silent.
#include "core/ORDER_INIT_DATA.h"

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

private:
    COTInitiator() = default;
    // With the security list shown, the order is for its first selected row (placeholders
    // when none is selected); a list that is not shown leaves the record alone.
    static void TakeSecurityListRow(ORDER_INIT_DATA& r);
};
