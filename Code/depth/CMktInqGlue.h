#pragma once
// The market inquiry of one market: answered from the local database when the inquiry store holds
// the security's figures, else (lending market only) asked of the host (1000 -> 1001). The reply
// goes to the one market inquiry window.
#include "depth/CMktInqFormats.h"
#include "inquiries/CPrimaryInquiry.h"
#include "localdb/ldb_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMktInqGlue : public CPrimaryInquiry
{
public:
    explicit CMktInqGlue(int market);

    int SendInquiry(INQUIRY_ROW row, int* answeredLocally) override;
    // Keeps the reply only when it is a whole 1001 of this market answering the token this
    // inquiry asked about; anything else (short, or a late reply of an earlier inquiry) is dropped.
    void StoreReply(const uint8_t* reply, std::size_t length) override;
    int ShowReply() override;

    // The security description of a criteria row; expiry and strike -1 when the row says "-1".
    static ldb_security_key BuildContractDesc(const INQUIRY_ROW& row);
    // A strike text in hundredths, digits beyond the second decimal cut off.
    static int32_t StrikeHundredths(const char* text, std::size_t size);
    // The token of the security master's record, kNoToken when there is none.
    static uint32_t GetTokenFromDB(const ldb_security_key& key);

    int Market() const { return m_nMarket; }
    int FromHost() const { return m_bFromHost; }
    bool HasReply() const { return m_bHaveReply; }
    const std::vector<uint8_t>& Reply() const { return m_Reply; }
    const uint8_t* Request() const { return m_Request; }
    uint32_t RequestToken() const { return m_nRequestToken; }

private:
    int LookUpMarketInfo(ldb_market_info* record);
    void BuildLocalReply(const ldb_market_info& record);
    int16_t GetSecurityStatus() const;
    int SendMarketInquiry(uint16_t marketTypeNumber);

    int m_nMarket;
    int m_bFromHost = 1;
    bool m_bHaveReply = false;
    bool m_bRequestSent = false;
    uint32_t m_nRequestToken = mktinq::kNoToken;
    INQUIRY_ROW m_Row{};
    std::vector<uint8_t> m_Reply;
    uint8_t m_Request[mktinq::kRequestSize] = {};
};
