#pragma once
// The fixed places of the four standard windows in the main frame's client area: the two
// tickers as 23-pixel strips at the top, the message window as a strip at the bottom and the
// full message window filling the height between them.
class CPosition {
public:
    static constexpr int kTickerHeight = 23;
    static constexpr int kFullMsgLineHeight = 17;
    static constexpr double kFullMsgListMargin = 52.5;

    virtual ~CPosition() = default;

    // 2 CM ticker, 3 ZORA ticker, 4 message window, 10 full message window; 7 market watch
    // (below the ticker strips shown); others do nothing.
    void Place(int nType);
    int IsTickerVisible(short nMarket) const;
    int IsToolbarDocked() const;
    int IsMenuShown() const;

private:
    void PlaceTicker(int type, int otherType);
    void PlaceMessageWindow();
    void PlaceFullMessageWindow();
    void PlaceBelowTickers(int type);
};
