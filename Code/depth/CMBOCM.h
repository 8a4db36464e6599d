#pragma once
// The capital market's market-by-order glue: answers an inquiry from the local database while
// the inquiry store holds the book, else asks the host (1010) and keeps its reply (1011), then
// shows the reply in the market-by-order window.
#include "inquiries/CPrimaryInquiry.h"
#include "depth/MBOMessage.h"

#include <cstddef>
#include <cstdint>

class CMBO;

class CMBOCM : public CPrimaryInquiry
{
public:
    CMBOCM();

    int SendInquiry(INQUIRY_ROW row, int* answeredLocally) override;
    // Keeps a 1011 of at least its whole layout that answers this object's request (or refuses
    // it with a host error); anything else, a stale reply for an earlier contract included, is
    // not kept.
    void StoreReply(const uint8_t* reply, std::size_t length) override;
    int ShowReply() override;

    int PostRequest();
    int AnswerFromDatabase();
    static int AuctionLetterToNumber(char letter) { return mbomsg::AuctionLetterToNumber(letter); }

    const uint8_t* Request() const { return m_Request; }
    const uint8_t* Reply() const { return m_Reply; }
    bool IsReplyPending() const { return m_bReplyPending != 0; }
    bool HasReply() const { return m_bHaveReply; }
    uint32_t FromHost() const { return m_bFromHost; }

    // The token, book type and auction number asked for (processor order).
    uint32_t RequestedToken() const;
    int16_t RequestedBookType() const;
    uint16_t RequestedAuctionNo() const;

private:
    uint32_t m_bFromHost = 1;
    uint32_t m_bReplyPending = 0;
    // A reply (the host's, for this request, or one built from the database) is kept.
    bool m_bHaveReply = false;
    INQUIRY_ROW m_Row{};
    uint8_t m_Reply[mbomsg::kReplySize] = {};
    // Zeroed, so that a book text without a code asks for book 0 and is refused by the host,
    // never for whatever the area held before.
    uint8_t m_RequestFields[kRequestFieldsSize] = {};
    uint8_t m_Request[depth::kRequestSize] = {};
};
