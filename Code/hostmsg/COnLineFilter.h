#pragma once
// The on-line message filter: which message groups of a market the second message window shows.
// The message server owns two of them (index 0 for the first message window, 1 for the second);
// the message classes ask the second one where each line goes.
#include "platform/KzTypes.h"
#include "localdb/ldb_records.h"

#include <cstring>
#include <string>
#include <vector>

class COnLineFilter {
public:
    static constexpr int kMaxGroups = 100;
    static constexpr int kMarkets = 2;

    // `index` 0: the first window's filter (every group shown), 1: the second's (none shown).
    explicit COnLineFilter(int index) : m_nIndex(index)
    {
        static const char* const kCM[] = {"SYS", "AUC", "AUI", "LIS", "ORD", "OTH", "SPD", "TRD"};
        static const char* const kZORA[] = {"SYS", "ORD", "OTH", "SPD", "TRD", "CLI",
                                            "EX",  "SPR", "VFZ", "PFZ", "PL",  "PRT"};
        const bool shown = index == 0;
        for (const char* g : kCM)
            m_Groups[0].push_back({g, shown});
        for (const char* g : kZORA)
            m_Groups[1].push_back({g, shown});
        m_bHideWithoutGroup[0] = m_bHideWithoutGroup[1] = !shown;
    }
    ~COnLineFilter() { m_nMagic = 0; }
    COnLineFilter(const COnLineFilter&) = delete;
    COnLineFilter& operator=(const COnLineFilter&) = delete;

    int GetIndex() const { return m_nIndex; }
    // False once the object has been destroyed (the owner checks before deleting).
    bool IsValidObject() const { return m_nMagic == kMagic; }

    // 1 when the record's group is one of the market's groups set to be shown; a record
    // without group is shown unless the market's flag for lines without group is set.
    BOOL IsLineShown(const MESSAGE_LINE_RECORD* record, int market) const
    {
        if (!record || market < 0 || market >= kMarkets)
            return FALSE;
        const std::string group = GroupOf(*record);
        if (group.empty())
            return m_bHideWithoutGroup[market] ? FALSE : TRUE;
        for (const Group& g : m_Groups[market])
            if (g.name == group)
                return g.shown ? TRUE : FALSE;
        return FALSE;
    }

    // Shows or hides a group of a market; an unknown group joins the market's table (at most
    // kMaxGroups). False when the market is out of range or the table is full.
    bool SetGroupShown(int market, const std::string& group, bool shown)
    {
        if (market < 0 || market >= kMarkets || group.empty())
            return false;
        for (Group& g : m_Groups[market])
            if (g.name == group) {
                g.shown = shown;
                return true;
            }
        if (static_cast<int>(m_Groups[market].size()) >= kMaxGroups)
            return false;
        m_Groups[market].push_back({group, shown});
        return true;
    }
    void SetAllGroupsShown(int market, bool shown)
    {
        if (market >= 0 && market < kMarkets)
            for (Group& g : m_Groups[market])
                g.shown = shown;
    }
    void SetHideLinesWithoutGroup(int market, bool hide)
    {
        if (market >= 0 && market < kMarkets)
            m_bHideWithoutGroup[market] = hide;
    }
    bool IsGroupShown(int market, const std::string& group) const
    {
        if (market < 0 || market >= kMarkets)
            return false;
        for (const Group& g : m_Groups[market])
            if (g.name == group)
                return g.shown;
        return false;
    }
    int GetGroupCount(int market) const
    {
        return market >= 0 && market < kMarkets ? static_cast<int>(m_Groups[market].size()) : 0;
    }

    // The record's group: up to 3 characters, blank-trimmed.
    static std::string GroupOf(const MESSAGE_LINE_RECORD& record)
    {
        std::string g(record.category, strnlen(record.category, sizeof(record.category)));
        while (!g.empty() && g.back() == ' ')
            g.pop_back();
        while (!g.empty() && g.front() == ' ')
            g.erase(g.begin());
        return g;
    }

private:
    struct Group {
        std::string name;
        bool shown = false;
    };
    static constexpr u32 kMagic = 0x4F4C4654;
    u32 m_nMagic = kMagic;
    int m_nIndex = 0;
    std::vector<Group> m_Groups[kMarkets];
    bool m_bHideWithoutGroup[kMarkets] = {};
};
