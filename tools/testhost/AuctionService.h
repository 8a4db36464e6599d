#pragma once
// The exchange's auction inquiry: a request 1090 (symbol and series, blank for any; an auction
// number; a paging key) is answered with 1091 holding one page of at most five auctions in
// auction-number order, numbers big-endian. Also builds the auction broadcasts: the record (6582)
// and the status (6581).
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

struct Auction
{
    int16_t token = 0;
    uint16_t auctionNo = 0;
    int16_t status = 1;
    uint16_t initiator = 1;
    uint32_t buyQty = 0;
    int32_t buyPrice = 0;
    uint32_t sellQty = 0;
    int32_t sellPrice = 0;
    int32_t price = 0;
    uint32_t qty = 0;
    uint16_t settlement = 0;
    std::string symbol;
    std::string series;
};

class AuctionService
{
public:
    static constexpr int16_t kRequest = 1090, kReply = 1091;
    static constexpr int16_t kStatusBroadcast = 6581, kRecordBroadcast = 6582;
    static constexpr int kPage = 5;

    static void PutRecord(uint8_t* at, const Auction& a);
    static Bytes Reply(const std::vector<Auction>& page);
    static Bytes RecordBroadcast(const Auction& a);
    // 6581, with no text for the message area.
    static Bytes StatusBroadcast(const Auction& a, char letter);
    // The page a request asks for, from `auctions` in auction-number order.
    static std::vector<Auction> Page(const std::vector<Auction>& auctions, const Bytes& request);
    // `count` auctions numbered from 1 on the capital market's first demo security.
    static std::vector<Auction> DemoAuctions(int count);

    void Install(TestHost& host);
    void SetAuctions(std::vector<Auction> auctions);
    // The live market's auctions: once set, every request is answered from them alone.
    void SetSource(std::function<std::vector<Auction>()> source);
    // The auctions a request is answered from.
    std::vector<Auction> Auctions() const;
    int Requests() const;
    Bytes LastRequest() const;

private:
    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

    mutable std::mutex m_mutex;
    std::vector<Auction> m_auctions;
    std::function<std::vector<Auction>()> m_source;
    int m_requests = 0;
    Bytes m_last;
};

} // namespace testhost
