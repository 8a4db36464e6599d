// The built-in colours of a colour scheme: for the open windows, for the session's default
// records, for the market-watch table and for one window when no scheme file could be read.
#include "config/colours/CColorScheme.h"
#include "core/WindowTypes.h"

#include "config/colours/ColourKinds.h"
#include "core/ColourRecords.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <cstring>
#include <initializer_list>

namespace {

// White and black, the two colours most default lists below share.
constexpr COLORREF W = KzRgb(255, 255, 255);
constexpr COLORREF K = KzRgb(0, 0, 0);

// Writes the leading colours of a record; the others keep their values.
void Fill(void* record, std::initializer_list<COLORREF> colours)
{
    // Each colour is copied as raw bytes into consecutive COLORREF slots from the record's start,
    // so a record must begin with at least as many colours as the list holds; colours past the
    // list keep whatever they held.
    auto* p = static_cast<unsigned char*>(record);
    for (COLORREF c : colours) {
        std::memcpy(p, &c, sizeof c);
        p += sizeof c;
    }
}

// The ten market-watch colours every default set gives ("Indicator Highlight" keeps its value);
// only the grid lines differ between the sets.
void FillMarketWatch(void* record, COLORREF highlight, COLORREF highlightText, COLORREF gridLines)
{
    // In label order: black background, white foreground, blue and red price highlights, white
    // increment and decrement foregrounds, a magenta row selector, then selection highlight,
    // selection text and grid lines from the arguments.
    Fill(record, {K, W, KzRgb(0, 0, 255), KzRgb(255, 0, 0), W, W, KzRgb(240, 0, 240), highlight, highlightText, gridLines});
}

// Logon background (165, 164, 143) and white foreground, the two colours the logon labels name.
void FillLogon(void* record) { Fill(record, {KzRgb(165, 164, 143), W}); }

COLORREF FromQColor(const QColor& c)
{
    // QColor channels are 0 to 255, so the casts only change signedness for KzRgb.
    return KzRgb(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}

} // namespace

COLORREF CColorScheme::HighlightColour() const
{
    // Read from the application palette at each call, so the market-watch defaults follow the
    // platform theme in force at that moment.
    return FromQColor(QGuiApplication::palette().color(QPalette::Highlight));
}

COLORREF CColorScheme::HighlightTextColour() const
{
    return FromQColor(QGuiApplication::palette().color(QPalette::HighlightedText));
}

void CColorScheme::SetDefaultColours()
{
    // Taken once before the loop, so every market watch in this pass gets the same palette
    // colours.
    const COLORREF hl = HighlightColour();
    const COLORREF hlText = HighlightTextColour();
    // Every kind and every registry index up to the kind's limit; indexes where ColourWindow gives
    // null are skipped, so only windows that exist are changed.
    for (int kind = 0; kind < colours::kKindCount; ++kind) {
        for (int i = 0; i < KindLimit(kind); ++i) {
            IColourWindow* w = ColourWindow(kind, i);
            if (!w)
                continue;
            // The block belongs to the window itself: these defaults go straight into the window
            // and leave m_Tables unchanged.
            void* b = w->ColourBlock();
            switch (kind) {
            case 0: Fill(b, {K}); break;
            case 1: FillLogon(b); break;
            case 2: case 3: Fill(b, {KzRgb(0, 0, 128), KzRgb(255, 255, 0), KzRgb(0, 255, 64)}); break;
            case 4: Fill(b, {K, KzRgb(162, 244, 166), KzRgb(255, 146, 100)}); break;
            case 5:
                Fill(b, {KzRgb(100, 150, 0), W, KzRgb(0, 0, 255), KzRgb(255, 0, 0), W, W, KzRgb(255, 150, 100), W});
                break;
            case 6:
                Fill(b, {KzRgb(200, 100, 50), KzRgb(255, 255, 100), KzRgb(0, 0, 255), KzRgb(255, 0, 0), W, W, K, W});
                // Kind 6 is the only kind that gets PostApply in this pass.
                PostApply(kind, i);
                break;
            // Grid lines take the highlight colour as well, so a palette highlight of (0, 120,
            // 215) fills both the selection block and the grid lines.
            case 7: FillMarketWatch(b, hl, hlText, hl); break;
            case 9: Fill(b, {KzRgb(100, 150, 0), K, KzRgb(255, 255, 100), K}); break;
            case 10: Fill(b, {KzRgb(0, 0, 255), W, W}); break;
            case 11: Fill(b, {KzRgb(225, 225, 225), KzRgb(0, 0, 255), K}); break;
            case 12:
                Fill(b, {KzRgb(150, 0, 155), W, KzRgb(0, 0, 255), KzRgb(255, 0, 0), W, W, KzRgb(255, 150, 100), W});
                break;
            case 13: Fill(b, {K, W, K, K, W}); break;
            case 20:
                Fill(b, {KzRgb(6, 6, 152), W, KzRgb(178, 45, 4), W, W, KzRgb(255, 0, 0), W, KzRgb(255, 0, 0)});
                break;
            case 21: Fill(b, {KzRgb(22, 225, 225), K, W, KzRgb(255, 0, 0)}); break;
            case 22: Fill(b, {KzRgb(6, 6, 152), W, KzRgb(178, 45, 4), W, W, KzRgb(255, 0, 0)}); break;
            case 28: Fill(b, {KzRgb(140, 110, 90), W, KzRgb(255, 255, 100), K}); break;
            case 30: Fill(b, {KzRgb(100, 150, 0), K}); break;
            case 33: Fill(b, {KzRgb(50, 110, 110), W, KzRgb(255, 255, 100), K}); break;
            case 40: Fill(b, {KzRgb(244, 164, 211), K, W, K}); break;
            case 47: Fill(b, {KzRgb(100, 150, 0), K, KzRgb(255, 255, 100), K}); break;
            // Kinds with no case here, such as 8, 31, 37, 39 and 41, keep their colours.
            default: break;
            }
        }
    }
    // The frame's second colour: the frame reads it from the tables when it takes its colours.
    m_Tables.m_crFramePicture = K;
}

void CColorScheme::SetDefaultSessionColours()
{
    // The session's default records are set by the session object, not through the tables or the
    // windows.
    gApp.m_DefaultColours.SetBuiltIn();
}

void CColorScheme::SetDefaultMarketWatchColours()
{
    const COLORREF hl = HighlightColour();
    const COLORREF hlText = HighlightTextColour();
    // Grow only lengthens the table, so after it there are at least five records; the loop
    // rewrites records 0 to 4, and any records beyond them keep their values.
    m_Tables.Grow(WindowType::MarketWatch, colours::kMarketWatchNumbers);
    for (int i = 0; i < colours::kMarketWatchNumbers; ++i)
        FillMarketWatch(&m_Tables.marketWatch[static_cast<std::size_t>(i)], hl, hlText, hl);
}

void CColorScheme::SetSingleWindowDefaults(int nKind, int nWatchNo)
{
    // Only market watches and the logon window get single defaults; for any other kind the index
    // stays -1 and the method returns without change.
    int index = -1;
    if (nKind == WindowType::MarketWatch)
        index = FindMarketWatch(nWatchNo);
    else if (nKind == WindowType::Logon)
        index = 0;
    IColourWindow* w = index >= 0 ? ColourWindow(nKind, index) : nullptr;
    if (!w)
        return;
    if (nKind == WindowType::MarketWatch)
        FillMarketWatch(w->ColourBlock(), HighlightColour(), HighlightTextColour(), KzRgb(0, 255, 0));
    else
        FillLogon(w->ColourBlock());
    // PostApply runs only after the block is filled, so the window is asked to apply colours that
    // are already complete.
    PostApply(nKind, index);
}
