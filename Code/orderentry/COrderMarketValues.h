#pragma once
// The values of a market that order validation reads: what the session record holds, and the
// values that logon does not keep in it (the host's system information names no place for them;
// defaults below). One copy is taken when an order object is made, so a validation sees one
// consistent set.
#include "platform/KzTypes.h"

#include <functional>

class CMarketSession;

struct COrderMarketValues {
    // From the session record.
    bool bLoggedOn = false;
    i16 nManagerType = 0;
    i16 nUserType = 0;
    char cMemberStatus = 0;          // 'A' and 'C' may trade
    i16 wMarketAllowed[4] = {};      // normal, odd lot, retail debt, auction; nonzero = eligible
    double dMaxQuantity = -1.0;      // -1.0: no limit
    double dMaxValue = -1.0;         // hundredths; -1.0: no limit
    char szBrokerId[6] = {};
    i16 nMarketStatus[4] = {};       // the fourth is the auction market's (1 open)
    u16 wSystemParams[9] = {};
    double dMPPPercent = 0.0;
    // The market's AON/MF switch from the system information's flag byte; stays '3' while the
    // session holds none (no system information since the last reset).
    char cAonMfAllowed = '3';        // '0' neither, '1' minimum fill, '2' all-or-none, '3' both

    // Not kept by the session record.
    i16 nMaxGTDDays = 0;
    i32 lRegularLot = 0;             // lot when the security has none
    i32 lDefaultTick = 0;            // hundredths; tick when the security has none
    i16 nDQPercent = 0;
    bool bSUOQLCheck = false;
    bool bSymbolRestricted = false;
    bool bDebarredClientsExist = false;
    bool bOfflineOrderSending = false;

    // The price a market order's value is judged at (hundredths), by token: the last traded
    // price the terminal knows. False when none is known.
    std::function<bool(i32 token, i32& hundredths)> referencePrice;

    static COrderMarketValues FromSession(const CMarketSession& session);
};
