#pragma once
// The per-market session record: who is logged on to a market and how. The logon conversation
// fills it; the shell reads it. Fields the shell itself does not use are added by their owners.
#include "KzTypes.h"

#include <cstring>

class CMarketSession {
public:
    CMarketSession() { Reset(); }
    virtual ~CMarketSession() = default;

    // Clears the record for a new logon or after a log-off. The host clock offset survives:
    // the logon window clears it itself when it is built.
    void Reset()
    {
        m_lUserId = 0;
        m_lActingUserId = 0;
        m_nManagerType = 0;
        m_bLoggedOn = 0;
        m_bSignOnSent = 0;
        m_nUserType = 0;
        std::memset(m_szTraderName, 0, sizeof m_szTraderName);
        std::memset(m_szBrokerId, 0, sizeof m_szBrokerId);
        m_nAutoLockPeriod = 0;
        m_dMPPPercent = 0.0;
        m_bDownloadDone = 0;
        m_bOrderConfirmation = 1;
        m_lBatch1EndTime = 0;
        std::memset(m_byPwdDigest, 0, sizeof m_byPwdDigest);
        m_lDefaultInterestRate = 0;
    }

    u32 m_lUserId = 0;
    u32 m_lActingUserId = 0;      // the user for whom a manager acts
    i16 m_nManagerType = 0;       // 1 or 2: settings are read under m_lActingUserId
    u32 m_bLoggedOn = 0;
    u32 m_bSignOnSent = 0;
    i32 m_nUserType = 0;          // 0 DEALER, 1 CONTROL0, 2 CONTROL1, 3 INQUIRY, 4 CORP MGR, 5 BR MGR
    char m_szTraderName[26] = {}; // 25 characters, blank-padded
    char m_szBrokerId[16] = {};
    i16 m_nAutoLockPeriod = 0;    // seconds; 0 = no auto-lock
    double m_dMPPPercent = 0.0;
    u32 m_bDownloadDone = 0;
    i64 m_llHostClockOffset = 0;  // host time minus workstation time, seconds
    u32 m_bOrderConfirmation = 1;
    i32 m_lBatch1EndTime = 0;
    unsigned char m_byPwdDigest[16] = {};
    i32 m_lDefaultInterestRate = 0; // lending market only: hundredths of a per cent
};
