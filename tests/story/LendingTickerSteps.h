#pragma once
// What the lending market's ticker shows a person: its entries in view, each a lending trade of
// the demo (" ZDEMO00001 SL 25DEC2027 N 30 @     100.50"), and how much of the strip they fill.
// Used by the lending ticker's story and by the fit story, whose picture of the ticker is taken
// once the strip shows trades.
#include "tickers/CGTicker.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace story {

struct TickerView {
    int lendingTrades = 0; // entries in view that are lending trades of the demo
    int covered = 0;       // pixels of the strip's width those entries fill
    QStringList others;    // entries in view that are not
};

// An entry of the lending ticker for a trade: symbol, series, settlement date, the market's
// letter, the quantity and the price.
inline bool IsLendingTradeEntry(const QString& text)
{
    static const QRegularExpression entry(QStringLiteral("^ ZDEMO\\d{5} SL \\d{2}[A-Z]{3}\\d{4} N [1-9]\\d* @ +\\d+\\.\\d{2}$"));
    return entry.match(text).hasMatch();
}

// The entries the ticker draws between its edges now, as its paint takes them.
inline TickerView ViewOf(CGTicker& ticker)
{
    TickerView view;
    const int width = ticker.width();
    const CTickerQueue::Picture pic = ticker.Queue().Snapshot(0, width - 1);
    int x = pic.position;
    for (const CTickerQueue::Entry& e : pic.entries) {
        const int from = pic.direction < 0 ? x : x - e.width;
        x += pic.direction < 0 ? e.width : -e.width;
        const int shown = std::min(from + e.width, width) - std::max(from, 0);
        if (shown <= 0)
            continue;
        const QString text = QString::fromStdString(e.text);
        if (IsLendingTradeEntry(text)) {
            ++view.lendingTrades;
            view.covered += shown;
        } else {
            view.others << text;
        }
    }
    return view;
}

// The strip shows the demo's lending trades: at least two whole or partly shown, filling half
// of its width, and nothing else.
inline bool ShowsLendingTrades(CGTicker& ticker)
{
    const TickerView view = ViewOf(ticker);
    return view.lendingTrades >= 2 && view.covered >= ticker.width() / 2 && view.others.isEmpty();
}

} // namespace story
