#pragma once
// The logged-on user an inquiry model (outstanding orders, previous trades, activity log) copies
// from its market's session when it is made, so that a later logon changes no open inquiry.
#include <cstdint>

struct InquirySession
{
    // The market whose user this is (0 CM, 1 ZORA); the activity log reads that market's
    // individual database and asks that market's host.
    int market = 1;
    uint32_t userId = 0;
    int32_t branchId = 0;
    int32_t userType = 0;
    int32_t managerType = 0;
    // Outstanding orders only: a page of book 1 also shows the orders of book 2.
    int joinSpecialTerms = 0;
};
