#pragma once
// The slip engine of the print thread: turns copies of host confirmations (online slips) and of
// stored order and trade records (batch slips) into slip records and prints each as a one-line
// raw slip or as a drawn one-page form. Everything here runs in the print thread.
#include "printing/COTPrintHelper.h"
#include "printing/OTSlipRecord.h"
#include "platform/KzTypes.h"

#include <QString>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct ldb_order_info;
class CKovaPlusDB;

struct OT_PRINT_INFO {
    u32 kind = 0;
    std::vector<u8> record;
};

class COTPrintHandler {
public:
    // Online slip kinds of the queue.
    static constexpr u32 kTradeMsg = 1;
    static constexpr u32 kOrderMsg = 3;
    static constexpr u32 kTradeModMsg = 5;

    COTPrintHandler();
    virtual ~COTPrintHandler();

    // Queue one online slip (0 and nothing kept while online printing is off) and print the
    // queue at once when printNow is set.
    int QueueOrderSlip(const u8* message, std::size_t size, int printNow);
    int QueueTradeSlip(const u8* message, std::size_t size, int printNow);
    int QueueTradeModSlip(const u8* message, std::size_t size, int printNow);
    void PrintQueue();
    std::size_t QueuedCount() const { return m_SlipQueue.size(); }

    // Each returns 1 when the slip was printed, 0 when the printer failed (reported).
    int PrintOrderMsgSlip(const u8* message, std::size_t size);
    int PrintOrderRecordSlip(const ldb_order_info& record);
    int PrintTradeMsgSlip(const u8* message, std::size_t size);
    int PrintTradeModMsgSlip(const u8* message, std::size_t size);
    int PrintTradeRecordSlip(const ldb_order_info& record);

    int PrintOrderSlipOneLine(const OT_SLIP_RECORD& slip);
    int PrintOrderSlipTabular(const OT_SLIP_RECORD& slip);
    int PrintTradeSlipOneLine(const OT_SLIP_RECORD& slip);
    int PrintTradeSlipTabular(const OT_SLIP_RECORD& slip);

    // Converters. Messages arrive with the 38-byte header in processor order and the body
    // most-significant byte first; a short message gives zeros for what it lacks.
    static OT_SLIP_RECORD OrderSlipFromMessage(const u8* message, std::size_t size);
    static OT_SLIP_RECORD OrderSlipFromRecord(const ldb_order_info& record);
    static OT_SLIP_RECORD TradeSlipFromMessage(const u8* message, std::size_t size, CKovaPlusDB* db);
    static OT_SLIP_RECORD TradeSlipFromModMessage(const u8* message, std::size_t size, CKovaPlusDB* db);
    static OT_SLIP_RECORD TradeSlipFromRecord(const ldb_order_info& record);

    // The one-line slips as the lines handed to the printer, closing line included.
    static std::vector<std::string> OrderSlipLines(const OT_SLIP_RECORD& slip);
    static std::vector<std::string> TradeSlipLines(const OT_SLIP_RECORD& slip);
    static std::string OrderTitle(int transactionCode);
    static std::string TradeTitle(int transactionCode);
    // quantity x price / 100 as "%.2f", in 64 bits.
    static std::string TradeValueText(i32 quantity, i32 price);

    // "Error - cannot start print job": an OK box that the print thread never waits for (the
    // GUI thread shows it).
    static constexpr const char* kPrintJobError = "Error - cannot start print job";
    static void ShowPrintJobError();

    COTPrintHelper m_PrintHelper;

private:
    int Queue(u32 kind, const u8* message, std::size_t size, std::size_t full, int printNow);
    bool BeginForm(const QString& title);
    void EndForm();
    void Cell(int row, int column, const std::string& text, bool bold);
    void DrawTitle(int row, const std::string& title);

    std::deque<OT_PRINT_INFO> m_SlipQueue;
};

// The one slip engine, made on first use.
COTPrintHandler* GetPrintHandler();
void DeletePrintHandler();
