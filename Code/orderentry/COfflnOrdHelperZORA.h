#pragma once
// The lending market's offline order helper.
//
// Files on disk are written byte for byte, never through a platform's text mode: a converted
// file holds records of 191 bytes (CR LF), and every later write of an order file holds records
// of 192 bytes (CR CR LF), so record n of a saved file always starts at 192 x n. Readers take a
// record per line and ignore the CRs at its end.
//
// The user's basket file is only read: the converted file is made beside it, and the helper's
// current file is then the converted one, so no later save can land on the basket file.
//
// A record keeps its order number once the host has accepted it: in memory, in every save and
// across a load, so a later run never sends it again.
#include "orderentry/COfflnOrdHelper.h"
#include "orderentry/COrderMarketValues.h"

#include <functional>
#include <memory>

class COrderZORA;
class COTHostHelper;

class COfflnOrdHelperZORA : public COfflnOrdHelper {
public:
    // Posts one request block to the lending market's interactive window; false when not posted.
    using RequestPoster = std::function<bool(const u8* data, std::size_t size)>;
    // Opens the client master preset to an account (the list page installs it).
    using ClientMasterOpener = std::function<void(const std::string& account)>;

    // The lending market's session values and installed order helper.
    COfflnOrdHelperZORA();
    // For tests and tools that hold their own values, order helper and poster.
    COfflnOrdHelperZORA(const COrderMarketValues& values, COTHostHelper* helper, RequestPoster poster);
    ~COfflnOrdHelperZORA() override;

    OFFLN_DISPLAY StoreOfflineOrder(ORDER_RECORD rec, int index) override;
    int ProcessOfflineReply(const OTHostMessage& reply) override;
    int EndOfflineSending() override;
    int SendNextOfflineOrder(int index) override;
    int BeginOfflineSending() override;
    int RequestOfflineDelayTime() override;
    int SaveOfflineOrderFile(const std::string& path) override;
    int DeleteOfflineOrder(int index) override;
    void RemoveAllOfflineOrders() override;
    int LoadOfflineOrderFile(const std::string& path, std::vector<OFFLN_DISPLAY>& rows) override;
    int ConvertOrderFile(const std::string& path, i32* records) override;
    int GetOfflineOrderRecord(int index, ORDER_RECORD* rec) override;
    std::string& GetHostErrorText(std::string& text, i32 code) override;

    int ValidateOfflineRecord(OFF_LINE_ORDER_CM& record);
    int BuildOrderRecord(const OFF_LINE_ORDER_CM& record, ORDER_RECORD* rec) const;
    void MapOrderErrorToHostCode();
    // True when the client master holds the account under this member; never refuses a record.
    bool CheckClientAccount(const std::string& account);

    // The record the converter makes of one basket line and its error code (0 none).
    static OFF_LINE_ORDER_CM ExpandBasketLine(const std::string& line, i32* errorCode);
    // The converted file's path for a basket path: beside it, "<name>_conv.txt".
    static std::string ConvertedFileName(const std::string& basketPath);
    // Bytes of one record in a file written by save and load.
    static constexpr std::size_t kDiskRecordSize = 192;

    void SetClientMasterOpener(ClientMasterOpener opener) { m_OpenClientMaster = std::move(opener); }
    const std::vector<OFF_LINE_ORDER_CM>& Records() const { return m_Records; }
    // Orders the host refused in the current run (an acknowledgement with an error code).
    i32 HostRefusals() const { return m_nHostRefusals; }

    std::unique_ptr<COrderZORA> m_pSendOrder;
    std::unique_ptr<COrderZORA> m_pCheckOrder;
    i32 m_nOrderErrorId = 0;
    i32 m_nRecordIndex = -1;
    i32 m_nHostErrorCode = 0;
    std::vector<OFF_LINE_ORDER_CM> m_Records;
    OFF_LINE_ORDER_CM m_CurrentRecord = OFF_LINE_ORDER_CM::Blank();

private:
    i32 FieldFormatError(OFF_LINE_ORDER_CM& record) const;
    i32 OrderRuleError(const OFF_LINE_ORDER_CM& record, ORDER_RECORD& order) const;
    bool PostRunNotice(u8 runFlag, i32 count);
    bool WriteCurrentRecordAt(i32 index);
    bool AcknowledgementMatches(const OTHostMessage& reply) const;
    void MarkRefused(OFF_LINE_ORDER_CM& record, i32 code);

    COrderMarketValues m_Values;
    COTHostHelper* m_pHelper = nullptr;
    RequestPoster m_PostRequest;
    ClientMasterOpener m_OpenClientMaster;
    // The send order object's values: the quantity question passes without asking.
    bool m_bRunActive = false;
    bool m_bAwaitingAck = false;
    i32 m_nHostRefusals = 0;
};
