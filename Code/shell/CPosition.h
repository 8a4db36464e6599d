#pragma once
// The fixed places of the four standard windows in the main frame's client area: the two
// tickers as 23-pixel strips at the top, the message window as a strip at the bottom and the
// full message window filling the height between them.
#include <QSize>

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
    // The line below the ticker strips shown, in the client area's coordinates; 0 without one.
    int StripsBottom() const;
    // After a strip was shown or hidden: a market watch whose top the strips now cover starts
    // below them, and one that stood right below them (at `previousStripsBottom`) follows their
    // lower edge up when a strip gave its room back. Each keeps its bottom.
    void FollowStrips(int previousStripsBottom);
    // The client area has a new size (the frame resized, a bar shown or hidden), `previous` the
    // one it had: the message window goes back to its foot, a window that spanned the area's
    // width spans it again, one at its right edge stays there, and every window shown comes back
    // inside it (smaller only where it is larger than the area).
    void FollowClientArea(const QSize& previous);

private:
    void PlaceTicker(int type, int otherType);
    void PlaceMessageWindow();
    void PlaceFullMessageWindow();
};
