#pragma once
// The market-by-price inquiry of one market: answered from the local database when the inquiry
// store holds the security's figures, else asked of the host (1020 -> 1021); the reply goes to
// one of the two market-by-price windows, a free one first, else the two in turn.
#include "inquiries/CPrimaryInquiry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMBPInquiry : public CPrimaryInquiry
{
public:
    explicit CMBPInquiry(int market);

    int SendInquiry(INQUIRY_ROW row, int* answeredLocally) override;
    // Keeps the reply only when it is a whole 1021 of this market answering this inquiry's own
    // security and book; anything else (short, or a late reply of an earlier inquiry) is dropped.
    void StoreReply(const uint8_t* reply, std::size_t length) override;
    int ShowReply() override;

    int AnswerFromDatabase();
    int PostRequest();

    int Market() const { return m_nMarket; }
    const uint8_t* Request() const { return m_Request; }
    const std::vector<uint8_t>& Reply() const { return m_Reply; }
    int FromHost() const { return m_bFromHost; }
    int ReplyPending() const { return m_bReplyPending; }
    bool HasReply() const { return m_bHaveReply; }

private:
    uint32_t RequestToken() const;
    int16_t RequestBookType() const;
    uint16_t RequestAuctionNo() const;

    int m_nMarket;
    int m_bFromHost = 1;
    int m_bReplyPending = 0;
    bool m_bHaveReply = false;
    INQUIRY_ROW m_Row{};
    std::vector<uint8_t> m_Reply;
    // Starts zeroed: a contract whose book text gives no code is refused, never sent with
    // whatever the area held.
    uint8_t m_RequestFields[kRequestFieldsSize] = {};
    uint8_t m_Request[kRequestFieldsSize] = {};
};
