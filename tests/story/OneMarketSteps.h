#pragma once
// What a contract's market looks like at one moment, read as a person reads it: the figures the
// demo exchange last broadcast for it, written as a window writes them, the figures a market
// watch row shows, what the program's stores of the broadcasts hold for it and for an index (read,
// never written), the depth and inquiry windows on the screen, and the exchange's clock on the
// title bar.
#include "MarketWatchSteps.h"
#include "StoryWorld.h"

#include "DemoClock.h"
#include "DemoFeed.h"
#include "controls/CGridCtrl.h"
#include "inquiries/CComInquiryWnd.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"
#include "tickers/GRAPHPOINT.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace story {

// The figures of a contract's market that windows show, as texts on the screen. An empty text:
// the window does not show it.
struct MarketFigures {
    enum Field { Ltp, BuyQty, BuyPrice, SellPrice, SellQty, Traded, High, Low, FieldCount };
    std::array<QString, FieldCount> text;

    QString& operator[](Field f) { return text[f]; }
    const QString& operator[](Field f) const { return text[f]; }
    bool operator==(const MarketFigures&) const = default;

    static const char* Name(Field f)
    {
        static const char* const names[FieldCount] = {"last price", "best buy quantity", "best buy price", "best sell price",
                                                      "best sell quantity", "traded quantity", "high", "low"};
        return names[f];
    }
    std::string Text() const
    {
        std::string out;
        for (int f = 0; f < FieldCount; ++f)
            out += std::string(f ? ", " : "") + Name(Field(f)) + " '" + text[f].toStdString() + "'";
        return out;
    }
};

// For failure messages.
inline void PrintTo(const MarketFigures& f, std::ostream* os) { *os << f.Text(); }

// A price in hundredths as the windows write it.
inline QString PriceText(int64_t hundredths) { return QString::asprintf("%.2f", double(hundredths) / 100.0); }
inline QString QtyText(int64_t quantity) { return QString::number(quantity); }

// What the exchange broadcast last for a security, as the windows show it.
inline MarketFigures BroadcastFigures(const testhost::DemoFeed::Quote& q)
{
    MarketFigures f;
    f[MarketFigures::Ltp] = PriceText(q.last);
    f[MarketFigures::BuyQty] = QtyText(q.buy[0].quantity);
    f[MarketFigures::BuyPrice] = PriceText(q.buy[0].price);
    f[MarketFigures::SellPrice] = PriceText(q.sell[0].price);
    f[MarketFigures::SellQty] = QtyText(q.sell[0].quantity);
    f[MarketFigures::Traded] = QtyText(q.traded);
    f[MarketFigures::High] = PriceText(q.high);
    f[MarketFigures::Low] = PriceText(q.low);
    return f;
}

// What the market watch row of `token` shows (all empty when no row shows it).
inline MarketFigures WatchRowFigures(CMarketWatch* watch, uint32_t token)
{
    MarketFigures f;
    const int row = RowOf(watch, token);
    if (row < 0)
        return f;
    auto cell = [&](int c) { return watch->GetGrid()->GetCellText(row, c).trimmed(); };
    f[MarketFigures::Ltp] = cell(mw::col::LTP);
    f[MarketFigures::BuyQty] = cell(mw::col::BuyVol);
    f[MarketFigures::BuyPrice] = cell(mw::col::BuyPrice);
    f[MarketFigures::SellPrice] = cell(mw::col::SellPrice);
    f[MarketFigures::SellQty] = cell(mw::col::SellVol);
    f[MarketFigures::Traded] = cell(mw::col::TrdQty);
    f[MarketFigures::High] = cell(mw::col::High);
    f[MarketFigures::Low] = cell(mw::col::Low);
    return f;
}

// What the program's store of the broadcasts holds of a security's regular book, as the windows
// that answer from it would show it; all empty while it holds nothing.
inline MarketFigures StoredFigures(uint32_t token)
{
    MarketFigures f;
    ldb_market_key key{};
    key.token = int32_t(token);
    key.book_type = 1;
    ldb_market_info info{};
    if (!gApp.m_pDB || gApp.m_pDB->MktInfoExistingInLDB(key, &info) != 0)
        return f;
    f[MarketFigures::Ltp] = PriceText(info.last_traded_price);
    f[MarketFigures::BuyQty] = QtyText(info.levels[0].quantity);
    f[MarketFigures::BuyPrice] = PriceText(info.levels[0].price);
    f[MarketFigures::SellPrice] = PriceText(info.levels[5].price);
    f[MarketFigures::SellQty] = QtyText(info.levels[5].quantity);
    f[MarketFigures::Traded] = QtyText(info.traded_qty);
    f[MarketFigures::High] = PriceText(info.high_price);
    f[MarketFigures::Low] = PriceText(info.low_price);
    return f;
}

// "HH:MM" of an exchange's host time (its seconds count the exchange's wall clock).
inline QString MinuteOfHostTime(uint32_t hostTime)
{
    const uint32_t t = testhost::democlock::TimeOfDay(hostTime);
    return QString::asprintf("%02u:%02u", t / 3600, t / 60 % 60);
}

// An index's value as the index windows write it, and the minute it was taken.
struct IndexPoint {
    QString value, minute;
    bool operator==(const IndexPoint&) const = default;
    std::string Text() const { return value.toStdString() + " at " + minute.toStdString(); }
};

// The newest value of an index that the program's store holds (the index graph charts from it);
// empty while it holds none.
inline IndexPoint StoredIndexNewest(const std::string& name)
{
    char key[28] = {};
    std::memcpy(key, name.data(), std::min(name.size(), sizeof key - 1));
    std::vector<std::pair<float, int64_t>> points;
    int count = 0;
    if (!gApp.m_pDB || gApp.m_pDB->GetIndexData(key, points, &count) != 0 || points.empty())
        return {};
    const auto newest = std::max_element(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return {QString::asprintf("%.2f", double(newest->first)), MinuteOfHostTime(uint32_t(newest->second - GRAPHPOINT::kHostToGraphSeconds))};
}

// The window of `type` on the screen that shows the security of `token`; null when none does.
template <class Window>
Window* ShownFor(int type, uint32_t token)
{
    for (int i = 0; i < gApp.GetTaskCount(type); ++i)
        if (auto* w = StoryWorld::TaskWindow<Window>(type, i))
            if (w->isVisible() && w->Token() == token)
                return w;
    return nullptr;
}

// The common inquiry window on the screen opened for `kind`; null when none is.
inline CComInquiryWnd* InquiryWindow(int kind)
{
    for (int i = 0; i < gApp.GetTaskCount(WindowType::ComInquiryWnd); ++i)
        if (auto* w = StoryWorld::TaskWindow<CComInquiryWnd>(WindowType::ComInquiryWnd, i))
            if (w->InquiryKind() == kind && w->isVisible())
                return w;
    return nullptr;
}

// The exchange's clock the title bar shows, "HH:MM" (empty before the frame has one).
inline QString TitleBarMinute()
{
    const auto* frame = dynamic_cast<const QWidget*>(gApp.m_pMainFrame);
    return frame ? frame->windowTitle().right(8).left(5) : QString();
}

// Whether the "HH:MM" a window says it shows lies between the title bar's clock when the window
// was asked (`asked`) and now: the exchange's time of its answer. The title bar's clock moves at
// its timer, once a second: just after a minute's turn it may still show the minute before until
// its next tick, which is waited for (a time further ahead is not).
inline bool ShownBetween(const QString& asked, const QString& shown)
{
    if (shown.size() != 5 || asked.size() != 5 || shown < asked)
        return false;
    return shown <= TitleBarMinute() || ScriptedUser::WaitUntil([&] { return TitleBarMinute() >= shown; }, kStepMs);
}

} // namespace story
