/*
 * Declares the interface a window uses to drive an outstanding orders model. Each host reply goes
 * to OnOrdersReply, and paging goes through the four Show*Page calls; derived classes must
 * implement all five. LoadOrders returns 0 unless overridden, and the navigation-key and
 * row-fetching hooks do nothing by default.
 */
#pragma once
// The outstanding orders model as its window sees it: one object per inquiry.
#include "inquiries/OutstandingOrderRow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class COSOrders
{
public:
    virtual ~COSOrders() = default;
    virtual int LoadOrders(OO_CRITERIA_REF*, int*, OO_DISPLAY_PAGE*) { return 0; }
    // reply/size: a whole host message as received.
    virtual void OnOrdersReply(const uint8_t* reply, std::size_t size, int* status, OO_DISPLAY_PAGE* page,
                               char* errorText) = 0;
    virtual void OnNavigationKey(int, OO_DISPLAY_PAGE*, int*, int*, OO_CRITERIA_REF*) {}
    virtual void ShowNextPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) = 0;
    virtual void ShowPreviousPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) = 0;
    virtual void ShowFirstPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) = 0;
    virtual void ShowLastPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) = 0;
    // These leave the vector untouched unless a derived class overrides them.
    virtual void FetchNextRows(std::vector<RECORD_DATA>*, int) {}
    virtual void FetchPreviousRows(std::vector<RECORD_DATA>*, int) {}
    virtual void FetchFirstRows(std::vector<RECORD_DATA>*, int) {}
    virtual void FetchLastRows(std::vector<RECORD_DATA>*, int) {}
};
