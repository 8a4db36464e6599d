#pragma once
// The offline (basket) order helper as the offline order sheet sees it: the orders of one order
// file, their conversion from a basket file, their checks, and the paced run that sends them.
// One market's helper implements it; the list page owns one.
#include "hostmsg/OrderTradeTypes.h"
#include "orderentry/OFFLN_DISPLAY.h"
#include "orderentry/OFF_LINE_ORDER_CM.h"

#include <cstdio>
#include <string>
#include <vector>

class COfflnOrdHelper {
public:
    COfflnOrdHelper() = default;
    virtual ~COfflnOrdHelper() = default;
    COfflnOrdHelper(const COfflnOrdHelper&) = delete;
    COfflnOrdHelper& operator=(const COfflnOrdHelper&) = delete;

    virtual OFFLN_DISPLAY StoreOfflineOrder(ORDER_RECORD rec, int index) = 0;
    virtual int ProcessOfflineReply(const OTHostMessage& reply) = 0;
    virtual int EndOfflineSending() = 0;
    virtual int SendNextOfflineOrder(int index) = 0;
    virtual int BeginOfflineSending() = 0;
    virtual int RequestOfflineDelayTime() = 0;
    virtual int SaveOfflineOrderFile(const std::string& path) = 0;
    virtual int DeleteOfflineOrder(int index) = 0;
    virtual void RemoveAllOfflineOrders() = 0;
    virtual int LoadOfflineOrderFile(const std::string& path, std::vector<OFFLN_DISPLAY>& rows) = 0;
    virtual int ConvertOrderFile(const std::string& path, i32* records) = 0;
    virtual int GetOfflineOrderRecord(int index, ORDER_RECORD* rec) = 0;
    virtual std::string& GetHostErrorText(std::string& text, i32 code) = 0;

    u32 m_nDelayMs = 0;
    std::string m_strErrorText;
    double m_dLastOrderNumber = 0;
    // Index of the record being sent; -1 outside a run.
    int m_posNext = -1;
    i32 m_nSentRecord = -1;
    // Orders the host accepted in the current run; -1 after a run.
    i32 m_nSuccessCount = -1;
    std::string m_strFileName;
    std::FILE* m_File = nullptr;
};
