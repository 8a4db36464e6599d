#pragma once
// The lending market's answers to the order window's inquiries: order details for a
// modification (1710 -> 1711) or a cancellation (1720 -> 1721) from the host's order book, the
// number of orders a quick cancellation would cancel (1730 -> 1731), the quick cancellation
// itself (2060 -> 2061), and an auction's security information (1740 -> 1741). The book and the auctions are what a test puts in; an order
// number the book does not hold, or an unknown auction, is answered with the host's error.
#include "TestHost.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace testhost {

class OrderWindowInquiries
{
public:
    struct Auction
    {
        std::string symbol, series;
        uint16_t initiatorSide = 1;   // 1 borrow, 2 lend
        uint16_t settlementPeriod = 1;
        uint16_t competitorMinutes = 30, solicitorMinutes = 60;
        int32_t price = 0;            // hundredths; 0 a market price
    };

    static constexpr const char* kNoSuchOrder = "Order Number does not exist in the book.";
    static constexpr const char* kNoSuchAuction = "Auction Number does not exist.";

    explicit OrderWindowInquiries(int market = 1) : m_market(market) {}
    void Install(TestHost& host);

    // The answers of a host: made and installed by InstallFor (the demo exchange does it for
    // its host), found again by the tests that fill the book.
    static void InstallFor(TestHost& host);
    static OrderWindowInquiries* For(const TestHost& host);

    // An order of the book: the 212-byte order message as the host keeps it (internal form);
    // its number is written at 72.
    void AddOrder(double orderNumber, Bytes orderMessage);
    // The order leaves the book (traded in full or cancelled).
    void RemoveOrder(double orderNumber);
    void AddAuction(uint16_t number, const Auction& auction);
    // Borrow-side and lend-side counts that the next quick-cancellation inquiries report.
    void SetQuickCancelCounts(int16_t borrow, int16_t lend);

    // The answers, also for tests that call them directly.
    std::vector<Bytes> OnOrderDetails(const ReceivedRequest& r);
    std::vector<Bytes> OnQuickCancelCount(const ReceivedRequest& r);
    // The request taken: its own bytes under 2061 with no error.
    std::vector<Bytes> OnQuickCancel(const ReceivedRequest& r);
    std::vector<Bytes> OnAuction(const ReceivedRequest& r);

private:
    static Bytes ErrorReply(int16_t code, int16_t error, const char* text);

    int m_market;
    std::mutex m_lock;
    std::map<double, Bytes> m_book;
    std::map<uint16_t, Auction> m_auctions;
    int16_t m_borrowCount = 0, m_lendCount = 0;
};

} // namespace testhost
