#pragma once
// The per-market session record: who signed on to a market, with which rights, what the host
// told us about the market during logon, and how far the logon has got. Two live for the whole
// run inside the session object (index 0 CM, 1 ZORA). The logon conversation fills it, every
// subsystem reads it, and a log-off or a lost connection clears it with Reset().
//
// Any thread reads the fields without a lock. The three progress flags are written by more than
// one thread (the logon window, the message store, the network windows' link-loss handling), so
// they are atomic; so are the market status words and the broker status, which the message store
// changes while other threads read them. The limit flags go together: use Set/GetLimitFlags.
// Every other field is written by one party at a time during the logon.
#include "platform/KzTypes.h"

#include <atomic>
#include <cstring>
#include <mutex>

// The fields a logon fills in from the host's replies and the logon form. Every logon starts
// them all from zero in one assignment (CMarketSession::Reset); the ones that other threads
// change while they are read live in CMarketSession as atomics.
struct MarketLogonFields {
    // --- Sign-on reply (2301, or 2311 after a dealer sign-on) ---------------------------------
    i16 m_wMarketTypeAllowed[4];   // 1 when orders may be entered in market type 1..4
    i16 m_wSpare;                  // never set by the host; always 0
    u32 m_lSignOnTime;             // log time of the sign-on reply
    u32 m_lUserId;                 // the session's user (the acting dealer for a manager)
    u32 m_lSignOnUserId;           // the user as signed on
    i16 m_nBranchId;
    u32 m_lBatch1EndTime;
    char m_chIndexInquiryAllowed;  // 'Y' when the index inquiry may open
    u64 m_llMsgAreaStart;          // message sequence at which the host's message area starts
    char m_szUserName[26];         // host text, blank-padded
    i16 m_nUserType;               // 0 DEALER, 1 CONTROL0, 2 CONTROL1, 3 INQUIRY, 4 CORP MGR, 5 BR MGR, 6 admin

    char m_szBrokerId[6];          // five characters and a zero
    u32 m_bLimitsFlag;
    u32 m_bBulkUploadSelected;
    u16 m_wLimitsValue;
    u32 m_bDealerSignOn;
    // 25 characters of host text; one more byte so that readers may end it with a zero.
    char m_szTraderName[26];

    // --- System information (1601, 7206, 7321, 6585) ------------------------------------------
    u16 m_wInfo80;
    u32 m_lInfo46;
    u16 m_wSystemParams[9];
    u16 m_nAutoLockPeriod;         // seconds; 0 = no auto-lock
    u32 m_lInfo68;
    u32 m_lInfo72;
    u16 m_wInfo76;
    u16 m_wInfoFlag20;
    u32 m_wSpare2;                 // never set; always 0
    char m_chInfoCode;             // the market's AON/MF switch: '0' neither, '1' minimum fill,
                                   // '2' all-or-none, '3' both; 0 before any system information
    u16 m_nStreams;                // message streams of the market

    i64 m_llHostClockOffset;       // seconds to add to the local clock to get the host clock

    i16 m_nManagerType;            // 1 or 2 when a manager signed on, else 0
    u32 m_lActingUserId;           // the dealer a manager acts for
    char m_szMemberId[10];         // as typed in the logon form, zero-terminated
};

class CMarketSession : public MarketLogonFields {
public:
    CMarketSession() : MarketLogonFields{} { Initialise(); }
    virtual ~CMarketSession() = default;
    CMarketSession(const CMarketSession&) = delete;
    CMarketSession& operator=(const CMarketSession&) = delete;

    // The values of a newly built record (the session object starts its two records with them).
    void Initialise()
    {
        ClearLogonFields();
        std::memset(m_byPwdDigest, 0, sizeof m_byPwdDigest);
        std::memset(m_wSpareWords, 0, sizeof m_wSpareWords);
        m_wMWRefreshMs = 0;
        m_bLimitsFlag = 1;
        m_bBulkUploadSelected = 1;
        m_dMPPPercent = 5.0;
        // Orders are confirmed with the user until the user's own setting has been read.
        m_bOrderConfirmation = 1;
        m_lDefaultInterestRate = 0;
    }

    // Prepares the record for a new logon. The password digest and the order confirmation
    // switch survive; the spare words and the market watch period read "unset" (0xFFFF).
    void Reset()
    {
        ClearLogonFields();
        for (i16& w : m_wSpareWords)
            w = static_cast<i16>(0xFFFF);
        m_wMWRefreshMs = 0xFFFF;
        m_dMPPPercent = 0.0;
        m_lDefaultInterestRate = 0;
    }

    // --- Sign-on reply ------------------------------------------------------------------------
    std::atomic<char> m_chBrokerStatus; // 'A' active, 'C', 'D' deactivated ...
    u8 m_byPwdDigest[16];          // MD5 of the password that logged on

    // --- Order limits of the user (5134) ------------------------------------------------------
    struct Reply5134 {
        double dMaxQuantity;       // -1.0: no limit
        double dMaxValue;          // hundredths of the currency unit; -1.0: no limit
        u32 nFlag1;
        u32 nFlag2;
    } m_dReply5134;

    // The index-orders (nFlag1) and limit-trading (nFlag2) flags, read and written as a pair.
    void SetLimitFlags(u32 indexOrders, u32 limitTrading)
    {
        std::lock_guard lock(m_limitFlagsLock);
        m_dReply5134.nFlag1 = indexOrders;
        m_dReply5134.nFlag2 = limitTrading;
    }
    void GetLimitFlags(u32* indexOrders, u32* limitTrading) const
    {
        std::lock_guard lock(m_limitFlagsLock);
        *indexOrders = m_dReply5134.nFlag1;
        *limitTrading = m_dReply5134.nFlag2;
    }

    // --- System information -------------------------------------------------------------------
    std::atomic<i16> m_nMarketStatus[4];

    // --- Logon progress: written by several threads ------------------------------------------
    std::atomic<u32> m_bLoggedOn;
    std::atomic<u32> m_bSignOnSent;
    std::atomic<u32> m_bDownloadDone; // the message-area download has finished

    i16 m_wSpareWords[4];
    u16 m_wMWRefreshMs;            // market watch refresh period
    double m_dMPPPercent;          // market price protection percentage
    u32 m_bOrderConfirmation;      // the user's "OrderConfirmation" setting (1 ON, 0 OFF)

    // Lending market only: the default interest rate in hundredths of a per cent.
    i32 m_lDefaultInterestRate;

private:
    mutable std::mutex m_limitFlagsLock;

    void ClearLogonFields()
    {
        static_cast<MarketLogonFields&>(*this) = MarketLogonFields{};
        m_chBrokerStatus = 0;
        {
            std::lock_guard lock(m_limitFlagsLock);
            m_dReply5134 = Reply5134{0.0, 0.0, 0, 0};
        }
        for (std::atomic<i16>& word : m_nMarketStatus)
            word = 0;
        m_bLoggedOn = 0;
        m_bSignOnSent = 0;
        m_bDownloadDone = 0;
    }
};
