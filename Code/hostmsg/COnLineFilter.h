#pragma once
// The on-line message filter: which message groups of a market the second message window shows.
// The message server owns two of them (kind 0 for the first message window, kind 1 for the
// second) for the whole run; the message classes and the database ask the second one where each
// line goes, and the two always stay complementary. The dialog that edits one lives with the
// message windows; this is the filter's state, its stored form and its rules.
//
// The message server's thread reads the flags for every line while the dialog applies a new
// selection in the GUI thread: every read and write takes the filter's lock, so a line is routed
// either by the old selection or by the new one, never by half of each.
#include "platform/KzTypes.h"
#include "localdb/ldb_records.h"

#include <QString>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class COnLineFilter {
public:
    static constexpr int kMaxGroups = 100;
    static constexpr int kMarkets = 2;
    // The market choice of the dialog's combo: both markets, or one of them.
    static constexpr int kAllMarkets = -1;

    // Builds the fixed groups of both markets and loads the stored selection of the user whose
    // settings are in use (`settingsMarket` < 0: the session's current market).
    explicit COnLineFilter(int kind, int settingsMarket = -1);
    ~COnLineFilter() { m_nMagic = 0; }
    COnLineFilter(const COnLineFilter&) = delete;
    COnLineFilter& operator=(const COnLineFilter&) = delete;

    int GetIndex() const { return m_nKind; }
    int GetKind() const { return m_nKind; }
    // False once the object has been destroyed (the owner checks before deleting).
    bool IsValidObject() const { return m_nMagic == kMagic; }

    // 1 when the record's group is a group of the market selected in this filter; a record
    // without group is shown unless this filter has no group of the market selected.
    BOOL IsLineShown(const MESSAGE_LINE_RECORD* record, int market) const;
    // True when no line of the market can be shown: no group selected, lines without a group not
    // shown either.
    bool ShowsNothing(int market) const;

    // Reads "CM OnLine Filter<kind>" and "ZORA OnLine Filter<kind>" of the user's settings; a
    // value of the wrong length or with a character other than '0'/'1' among the fixed groups
    // is reported ("Registry Filter String Is Tampered . Initialising The String ") and clears
    // that market's flags. "SYS" is forced afterwards.
    void LoadFilterSettings(int settingsMarket = -1);
    // Applies one stored text to a market (the rules above); false when it was tampered.
    bool ApplyStoredText(int market, const QString& text);
    // Stores this filter's and `other`'s 100 flags of both markets for the user's settings.
    void SaveFilterSettings(int settingsMarket, const COnLineFilter* other) const;
    // The stored form of a market's flags: 100 characters '0'/'1'.
    QString FlagText(int market) const;

    // The dialog's Apply: the markets concerned (one, or both for kAllMarkets) lose every flag,
    // then the groups named in `selected` that the market knows are set ("SYS" only in kind 0);
    // a market with nothing selected marks "none selected". `other` then becomes the inverse of
    // this filter for both markets.
    void ApplySelection(int marketChoice, const std::vector<std::string>& selected, COnLineFilter* other);
    // Makes this filter the inverse of `source` (flags and the "none selected" marks).
    void SetInverseOf(const COnLineFilter& source);

    // Whether a group counts as selected for the dialog's list: for kAllMarkets unless one
    // market knows it unselected, for one market when it knows it selected.
    bool IsGroupSelected(int marketChoice, const std::string& group) const;
    // The groups the dialog lists for a market: the fixed ones, then the extra ones found in
    // the stored messages.
    std::vector<std::string> GetGroups(int market) const;
    // Further group codes of a market found in the stored messages join the table unselected;
    // a market holds at most kMaxGroups groups and the rest are ignored. Returns how many joined.
    int AddExtraGroups(int market, const std::vector<std::string>& groups);
    int GetGroupIndex(int market, const std::string& group) const;
    bool IsNoneSelected(int market) const;

    // Direct edits of single groups (an unknown group joins the market's table).
    bool SetGroupShown(int market, const std::string& group, bool shown);
    void SetAllGroupsShown(int market, bool shown);
    void SetHideLinesWithoutGroup(int market, bool hide);
    bool IsGroupShown(int market, const std::string& group) const;
    int GetGroupCount(int market) const;

    // The record's group: up to 3 characters, blank-trimmed.
    static std::string GroupOf(const MESSAGE_LINE_RECORD& record);
    // The fixed groups of a market, in the order of their flags.
    static const std::vector<std::string>& FixedGroups(int market);

private:
    struct State {
        std::array<u16, kMaxGroups> flags{};
        std::map<std::string, int> groups;      // group text -> flag index
        std::vector<std::string> extraGroups;   // in the order found
        bool noneSelected = true;
    };
    static bool IsMarket(int market) { return market >= 0 && market < kMarkets; }

    static constexpr u32 kMagic = 0x4F4C4654;
    u32 m_nMagic = kMagic;
    int m_nKind = 0;
    mutable std::mutex m_Lock;
    State m_State[kMarkets];
};
