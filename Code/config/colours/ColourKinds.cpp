/*
 * Per-kind lookup data for the colour scheme, all read-only. kNames pairs each kind with a string
 * id and display name and is searched linearly; ColourLabels gives the label lists the appearance
 * page offers, while ColourCount derives the full colour count from the record's byte size, so the
 * two can differ (market watch: ten labels, eleven colours). kWriteOrder fixes the order of kinds
 * in a scheme file, and two switches classify kinds for session defaults and for copying between
 * tables and windows.
 */
#include "config/colours/ColourKinds.h"

#include "core/ColourRecords.h"

#include <algorithm>
#include <array>

namespace colours {
namespace {

struct KindName {
    int kind;
    unsigned id;
    const char* name;
};

// Trailing blanks are part of the texts.
constexpr KindName kNames[] = {
    {0, 61334, "Frame"},
    {1, 61335, "Logon Screen"},
    {2, 61336, "CMTicker"},
    {3, 61337, "FOTicker"},
    {4, 61338, "Message Window"},
    {5, 61339, "Market By Price"},
    {6, 61340, "Index Window"},
    {7, 61341, "Market Watch"},
    {8, 61342, "Spread Market By Price"},
    {9, 61343, "Common Inquiry"},
    {10, 61344, "Full Message Display"},
    {11, 61345, "Market Inquiry"},
    {12, 61346, "Market By Order"},
    {13, 61347, "Index Graph"},
    {20, 65126, "Order Window"},
    {21, 65136, "MultiLeg-Order Window"},
    {22, 65127, "Trade Window"},
    {28, 65128, "Outstanding Orders"},
    {29, 65129, "Secondary Outstanding Orders"},
    {30, 65137, "Snap Quote"},
    {31, 65138, "Spread Outstanding Orders"},
    {33, 65132, "Previous Trades"},
    {34, 65133, "Secondary Previous Trades"},
    {37, 65134, "Activity Log "},
    {38, 65135, "Secondary Activity Log "},
    {39, 65141, "Spread Activity Log Details"},
    {40, 65130, "Order Status"},
    {41, 65131, "Spread Order Status"},
    {47, 65192, "Auction Inquiry "},
    {48, 65193, "Secondary Auction Inquiry"},
    {101, 61435, "BackGround"},
};

const KindName* FindName(int kind)
{
    // Linear search; a kind not listed, such as 14, gives null.
    for (const KindName& n : kNames)
        if (n.kind == kind)
            return &n;
    return nullptr;
}

QStringList Labels(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromLatin1(t);
    return out;
}

// Twenty-four kinds; neither 0 nor 7 is among them, the market-watch records being carried first.
constexpr std::array<int, 24> kWriteOrder = {4, 5, 1, 12, 11, 2, 3, 6, 10, 9, 8, 13,
                                             20, 21, 22, 30, 28, 40, 33, 41, 37, 39, 31, 47};

} // namespace

QString DisplayName(int kind)
{
    const KindName* n = FindName(kind);
    // A kind without an entry gives an empty string.
    return n ? QString::fromLatin1(n->name) : QString();
}

unsigned NameId(int kind)
{
    const KindName* n = FindName(kind);
    return n ? n->id : 0u;
}

QStringList ColourLabels(int kind)
{
    switch (kind) {
    // The frame colour and the frame's second colour share one label.
    case 0: case 101:
        return Labels({"BackGround"});
    case 1:
        return Labels({"BackGround", "ForeGround"});
    case 2: case 3:
        return Labels({"BackGround", "Tick1", "Tick2"});
    case 4:
        return Labels({"BackGround", "ForeGround CM", "ForeGround ZORA"});
    case 5: case 12:
        return Labels({"BackGround", "ForeGround", "Price Increment Highlight", "Price Decrement Highlight",
                       "Price Increment Text", "Price Decrement Text", "Selection BackGround", "Selection ForeGround"});
    case 6:
        return Labels({"Screen BackGround", "Screen ForeGround", "Price Increment Highlight",
                       "Price Decrement Highlight", "Price Increment Text", "Price Decrement Text", "Data BackGround",
                       "Data ForeGround"});
    case 7:
        // The eleventh colour ("Indicator Highlight") travels in files but is not offered.
        return Labels({"BackGround", "ForeGround", "Price Increment Highlight", "Price Decrement Highlight",
                       "Price Increment ForeGround", "Price Decrement ForeGround", "Row Selector",
                       "Selection Block Highlight", "Selection Block ForeGround", "Grid Lines"});
    case 8:
        return Labels({"BackGround", "ForeGround", "Spread MBP Data BackGround", "Spread MBP Data ForeGround"});
    case 9: case 33: case 47:
        return Labels({"BackGround", "ForeGround", "Error Message BackGround", "Error Message ForeGround"});
    // Outstanding orders and the activity log share the four labels of the order-status and
    // multi-leg kinds.
    case 28: case 37: case 21: case 40: case 41:
        return Labels({"Background ", "Text", "Error Line Background", "Error Line Text"});
    case 10:
        return Labels({"BackGround", "ForeGround", "Grid Lines"});
    case 11:
        return Labels({"BackGround", "ForeGround", "Label Text"});
    case 13:
        return Labels({"Controls Background", "Graph background", "Axis", "Scale", "Text"});
    case 20:
        return Labels({"Buy Background", "Buy Text", "Sell Background", "Sell Text", "Buy Error Line Background",
                       "Buy  Error Line Text", "Sell Error Line Background", "Sell  Error Line Text"});
    case 22:
        return Labels({"Buy Background", "Buy Text", "Sell Background", "Sell Text", "Error Line Background",
                       "Error Line Text"});
    case 30: case 31:
        return Labels({"Background ", "Text"});
    case 39:
        return Labels({"Background", "Text", "Row Separator"});
    // Named kinds such as 29, 34, 38 and 48 have no labels and so nothing to offer.
    default:
        return {};
    }
}

int ColourCount(int kind)
{
    // Integer division of the record size: a 44-byte record of 4-byte colours gives 11; a kind
    // whose record size is 0 gives 0.
    return static_cast<int>(ColourRecordBytes(kind) / sizeof(COLORREF));
}

std::span<const int> WriteOrder()
{
    // The span points at a namespace-scope array, so it stays valid for the whole run.
    return kWriteOrder;
}

bool HasSessionDefault(int kind)
{
    switch (kind) {
    case 8: case 11: case 12: case 30: case 31: case 37: case 39: case 40: case 41: case 47:
        return true;
    default:
        return false;
    }
}

bool IsCapturedKind(int kind)
{
    switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13:
    case 20: case 21: case 22: case 28: case 30: case 33: case 37: case 40: case 47:
        return true;
    default:
        return false;
    }
}

} // namespace colours
