#pragma once
// Pages of a security's activity log: read from the individual database of the security's market
// in the order of the activity key (local mode), or asked of that market's host one page at a time
// (host mode, request 1050 and reply 1051).
#include "inquiries/CActivityLogHelper.h"
#include "hostcomm/TransactionCodes.h"
#include "inquiries/InquirySession.h"
#include "localdb/ldb_callbacks.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CKovaPlusDB;

class CActivityLogHelperCM : public CActivityLogHelper, public IActivityRowFilter
{
public:
    // The logged-on user of the security's market, copied when the helper is made. The market
    // names both the individual database read and the host asked, so that an inquiry never mixes
    // one market's user with the other market's records.
    using Session = InquirySession;
    // Hands a request to the market's interactive window; false when it could not.
    using HostPoster = std::function<bool(const uint8_t* data, std::size_t size)>;

    static constexpr std::size_t kReplyRecordsAt = 40;
    static constexpr std::size_t kReplyRecordSize = 60;
    // ProcessReply: a reply that is not this helper's page (unasked, malformed, or claiming records
    // it does not carry) changes nothing.
    static constexpr int kReplyDropped = -1;

    CActivityLogHelperCM(CKovaPlusDB& db, const Session& session, HostPoster post);

    int ProcessReply(const uint8_t* reply, std::size_t size) override;
    void RequestPage(int direction) override;
    int ReadPage(int direction) override;
    int StartInquiry(const ACTIVITY_LOG_CRITERIA* criteria) override;
    int FilterRecord(ldb_order_info record, const unsigned char (&filter)[64]) override;

    // The database scan's calls.
    int TestRow(ldb_order_info row, const unsigned char (&key)[64]) override { return FilterRecord(row, key); }
    void MovePosition(int delta) override { m_nFillIndex += delta; }
    void SetRowCount(int count) override { m_nRowCount = count; }

    const Session& GetSession() const { return m_session; }

    // Buy prices are kept negated; the most negative value wraps instead of overflowing.
    static int32_t NegatePrice(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

private:
    // Where a row lies on the activity key, so that the next page starts right after it.
    struct RowAnchor
    {
        double orderNo = 0;
        int32_t activityTime = 0;
        int16_t kindWord = 0;
        uint32_t tradeNo = 0;
    };

    void StoreErrorText(const uint8_t* reply, std::size_t size);
    void StoreReplyRows(const uint8_t* reply, int count);
    void FormatReplyRow(const uint8_t* record, ACTIVITY_LOG_ROW& row);
    void FormatRecordRow(const ldb_order_info& record, ACTIVITY_LOG_ROW& row);
    void BuildFilter(unsigned char (&filter)[64], const RowAnchor& from) const;
    int32_t CriteriaExpiry() const;
    bool ChooseLocalMode() const;
    void BuildRequest();

    CKovaPlusDB& m_db;
    Session m_session;
    HostPoster m_post;
    RowAnchor m_Anchors[ACTIVITY_PAGE_ROWS] = {};
};
