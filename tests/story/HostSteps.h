#pragma once
// What a story gives the demo exchange to hold beyond the demo's own: a trade of the dealer's and
// an open auction, kept as the exchange keeps them, for the program's windows to ask for.
#include "StoryWorld.h"

#include "InquiryService.h"
#include "OrderWindowInquiries.h"
#include "TradeService.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

namespace story {

// `trade` of `security`: in the contract's list of trades and, by its number, where the trade
// window loads a trade from.
inline void AddHostTrade(StoryWorld& world, const ldb_security_info& security, const testhost::InquiryService::Trade& trade)
{
    world.Exchange().Inquiries().AddTrade(uint32_t(security.token), trade);
    testhost::TradeService::Trade byNumber = testhost::TradeService::DemoTrade();
    byNumber.number = trade.tradeNo;
    byNumber.symbol = security.symbol;
    byNumber.series = security.series;
    byNumber.qty = trade.qty;
    byNumber.price = uint32_t(trade.price);
    world.Exchange().Trades().AddTrade(byNumber);
}

// Auction 12 of ZDEMO00001, its initiator lending at 100.50, offered by the exchange, and the
// lending market's auction session open (the demo exchange sends no market status). False when
// the exchange answers no order-window inquiries.
inline bool OpenDemoAuction(StoryWorld& world)
{
    testhost::OrderWindowInquiries* host = testhost::OrderWindowInquiries::For(world.Exchange().Host());
    if (!host)
        return false;
    testhost::OrderWindowInquiries::Auction auction;
    auction.symbol = "ZDEMO00001";
    auction.series = "SL";
    auction.initiatorSide = 2;
    auction.price = 10050;
    host->AddAuction(12, auction);
    gApp.m_MarketSession[1].m_nMarketStatus[3] = 1;
    return true;
}

} // namespace story
