#pragma once
// What the colour scheme knows of every window kind as data: the display name the appearance
// page lists a kind under (with its string id), the labels of the colours of the kind's record,
// the order in which scheme files carry the kinds and which kinds keep a session default record.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <span>

namespace colours {

inline constexpr int kKindCount = 68;        // window kinds 0 to 67
inline constexpr int kNamedKinds = 49;       // kinds 0 to 48 may have a display name
inline constexpr int kMaxWindowsPerKind = 5; // the largest window limit (market watches)
inline constexpr int kMarketWatchNumbers = 5; // market watches are numbered 1 to 5

// The standard scheme, and the name under which the appearance page shows the user's own one.
inline constexpr const char* kStandardScheme = "KovaZora";
inline constexpr const char* kMyColorScheme = "My Color Scheme";
inline constexpr const char* kSchemeExtension = ".ncf";
inline constexpr const char* kWriteFailed = " FileOpen for writing not successful!!";

// The display name of a kind ("Market Watch"), empty for a kind without one.
QString DisplayName(int kind);
// Its string id (61341 for the market watch), 0 for a kind without a display name.
unsigned NameId(int kind);
// The labels of the colours of the kind's record that the appearance page offers, in record
// order (kind 101 is the frame's second colour). Empty for a kind without colours.
QStringList ColourLabels(int kind);
// Number of colours of the kind's record (also those the page does not offer); 0 for none.
int ColourCount(int kind);
// The kinds of a scheme file after its market-watch records, in file order.
std::span<const int> WriteOrder();
// Kinds whose colours the session keeps for windows that are not open.
bool HasSessionDefault(int kind);
// Kinds whose table and windows the scheme copies in both directions.
bool IsCapturedKind(int kind);

} // namespace colours
