/*
 * Holds, for each market, which message groups an online message window shows. The state is a map
 * from group name to flag index, a flag array, and a switch for lines without a group. Fixed
 * groups take the first indexes and extra groups are appended after them. Settings are stored as
 * one '0'/'1' character per flag and reloaded at construction. Kind 0 always keeps "SYS", and a
 * second filter can be made the inverse of the first so the two windows split the groups. Every
 * state access goes through one mutex.
 */
#include "hostmsg/COnLineFilter.h"

#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"

#include <algorithm>

namespace {
constexpr const char* kSys = "SYS";

// Values 0 and 1 are used as given; any other value falls back to the current market (1 when the
// current market is 1, else 0).
int SettingsMarketOr(int settingsMarket)
{
    if (settingsMarket == 0 || settingsMarket == 1)
        return settingsMarket;
    return gApp.m_nCurrentMarket == 1 ? 1 : 0;
}
} // namespace

const std::vector<std::string>& COnLineFilter::FixedGroups(int market)
{
    // A group's position in its list is its flag index, and also its character position in the
    // stored text.
    static const std::vector<std::string> kCM = {"SYS", "AUC", "AUI", "LIS", "ORD", "OTH", "SPD", "TRD"};
    static const std::vector<std::string> kZORA = {"SYS", "ORD", "OTH", "SPD", "TRD", "CLI",
                                                   "EX",  "SPR", "VFZ", "PFZ", "PL",  "PRT"};
    static const std::vector<std::string> kNone;
    return market == 0 ? kCM : market == 1 ? kZORA : kNone;
}

// Any nonzero kind becomes 1. The fixed indexes are assigned before the settings load, because
// ApplyStoredText relies on them.
COnLineFilter::COnLineFilter(int kind, int settingsMarket) : m_nKind(kind == 0 ? 0 : 1)
{
    for (int m = 0; m < kMarkets; ++m) {
        const auto& fixed = FixedGroups(m);
        for (size_t i = 0; i < fixed.size(); ++i)
            m_State[m].groups[fixed[i]] = int(i);
    }
    LoadFilterSettings(settingsMarket);
}

std::string COnLineFilter::GroupOf(const MESSAGE_LINE_RECORD& record)
{
    // strnlen bounds a category field that has no terminator. Trimming both ends turns an
    // all-blank category into the empty group.
    std::string g(record.category, strnlen(record.category, sizeof(record.category)));
    while (!g.empty() && g.back() == ' ')
        g.pop_back();
    while (!g.empty() && g.front() == ' ')
        g.erase(g.begin());
    return g;
}

BOOL COnLineFilter::IsLineShown(const MESSAGE_LINE_RECORD* record, int market) const
{
    if (!record || !IsMarket(market))
        return FALSE;
    const std::string group = GroupOf(*record);
    std::lock_guard lk(m_Lock);
    const State& s = m_State[market];
    // Lines without a group are shown unless noneSelected is set; groups the market does not know
    // are hidden.
    if (group.empty())
        return s.noneSelected ? FALSE : TRUE;
    const auto it = s.groups.find(group);
    return it != s.groups.end() && s.flags[size_t(it->second)] == 1 ? TRUE : FALSE;
}

bool COnLineFilter::ShowsNothing(int market) const
{
    if (!IsMarket(market))
        return true;
    std::lock_guard lk(m_Lock);
    const State& s = m_State[market];
    // Returns true only when lines without a group are hidden and no known group has its flag set.
    if (!s.noneSelected)
        return false;
    for (const auto& [group, index] : s.groups)
        if (s.flags[size_t(index)] == 1)
            return false;
    return true;
}

bool COnLineFilter::ApplyStoredText(int market, const QString& text)
{
    if (!IsMarket(market))
        return false;
    bool tampered = false;
    {
        std::lock_guard lk(m_Lock);
        State& s = m_State[market];
        if (text.isEmpty()) {
            // Empty text gives kind 1 all flags at 0, with lines without a group hidden.
            s.flags.fill(m_nKind == 0 ? 1 : 0);
            // A fresh user: the first window takes everything, lines without group included.
            s.noneSelected = m_nKind != 0;
        } else {
            // noneSelected starts true and turns false at the first '1' among the fixed groups.
            s.noneSelected = true;
            // Any length other than kMaxGroups, or any character other than '0' or '1' among the
            // fixed groups, counts as tampered, and all flags are cleared.
            if (text.size() != kMaxGroups) {
                tampered = true;
            } else {
                // Only the fixed groups are restored: the extra groups are found again later
                // and may then take other places.
                const int fixed = int(FixedGroups(market).size());
                for (int i = 0; i < fixed; ++i) {
                    const QChar c = text[i];
                    if (c != QLatin1Char('0') && c != QLatin1Char('1')) {
                        tampered = true;
                        break;
                    }
                    if (c == QLatin1Char('1'))
                        s.noneSelected = false;
                    s.flags[size_t(i)] = c == QLatin1Char('1') ? 1 : 0;
                }
            }
            if (tampered)
                s.flags.fill(0);
        }
        // Whatever was stored, flag 0 ("SYS") ends at 1 for kind 0 and at 0 for kind 1.
        s.flags[0] = m_nKind == 0 ? 1 : 0;
    }
    // The message box is shown after the lock is released, so the modal box holds no lock on the
    // filter.
    if (tampered)
        kz::MessageBox(QStringLiteral("Registry Filter String Is Tampered . Initialising The String "),
                       QStringLiteral("KOVAZORA"), MB_OK);
    return !tampered;
}

void COnLineFilter::LoadFilterSettings(int settingsMarket)
{
    const short user = short(SettingsMarketOr(settingsMarket));
    for (int m = 0; m < kMarkets; ++m) {
        QString text;
        CAppRegistry().ReadOnlineFilter(text, short(m), m_nKind, user);
        ApplyStoredText(m, text);
    }
}

QString COnLineFilter::FlagText(int market) const
{
    QString out;
    if (!IsMarket(market))
        return out;
    std::lock_guard lk(m_Lock);
    out.reserve(kMaxGroups);
    // The text has one character per flag, so its length is kMaxGroups, which is the length
    // ApplyStoredText accepts.
    for (u16 f : m_State[market].flags)
        out += f ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

void COnLineFilter::SaveFilterSettings(int settingsMarket, const COnLineFilter* other) const
{
    const short user = short(SettingsMarketOr(settingsMarket));
    CAppRegistry registry;
    for (int m = 0; m < kMarkets; ++m) {
        registry.WriteOnlineFilter(short(m), FlagText(m), m_nKind, user);
        // The other filter's flags are written under its own kind in the same pass. This is
        // skipped when the other filter is null or is this one.
        if (other && other != this)
            registry.WriteOnlineFilter(short(m), other->FlagText(m), other->m_nKind, user);
    }
}

void COnLineFilter::ApplySelection(int marketChoice, const std::vector<std::string>& selected, COnLineFilter* other)
{
    {
        std::lock_guard lk(m_Lock);
        for (int m = 0; m < kMarkets; ++m) {
            // kAllMarkets updates every market; any other value updates only that market.
            if (marketChoice != kAllMarkets && marketChoice != m)
                continue;
            State& s = m_State[m];
            s.flags.fill(0);
            // "SYS" is never the user's choice: it stays with the first window.
            std::vector<std::string> chosen;
            for (const std::string& g : selected)
                if (g != kSys)
                    chosen.push_back(g);
            // Example: with {"SYS","ORD"} selected, kind 0 shows SYS and ORD, while kind 1 shows
            // only ORD.
            if (m_nKind == 0)
                chosen.push_back(kSys);
            // noneSelected is set only when nothing is chosen, and otherwise left as it was. Names
            // the market does not know are ignored.
            if (chosen.empty())
                s.noneSelected = true;
            for (const std::string& g : chosen) {
                const auto it = s.groups.find(g);
                if (it != s.groups.end())
                    s.flags[size_t(it->second)] = 1;
            }
        }
    }
    // The inverse is taken after this lock is released. SetInverseOf then copies under the
    // source's lock before taking its own, so the two mutexes are never held together.
    if (other && other != this)
        other->SetInverseOf(*this);
}

void COnLineFilter::SetInverseOf(const COnLineFilter& source)
{
    if (&source == this)
        return;
    State copy[kMarkets];
    {
        std::lock_guard lk(source.m_Lock);
        for (int m = 0; m < kMarkets; ++m)
            copy[m] = source.m_State[m];
    }
    std::lock_guard lk(m_Lock);
    for (int m = 0; m < kMarkets; ++m) {
        State& s = m_State[m];
        for (int i = 0; i < kMaxGroups; ++i)
            s.flags[size_t(i)] = copy[m].flags[size_t(i)] ? 0 : 1;
        s.noneSelected = !copy[m].noneSelected;
        // Both filters know the same groups, so their flags keep the same meaning.
        s.groups = copy[m].groups;
        s.extraGroups = copy[m].extraGroups;
    }
}

bool COnLineFilter::IsGroupSelected(int marketChoice, const std::string& group) const
{
    std::lock_guard lk(m_Lock);
    if (marketChoice == kAllMarkets) {
        // Across all markets the answer is false only if some market knows the group and has it
        // off. A group unknown to every market yields true.
        for (const State& s : m_State) {
            const auto it = s.groups.find(group);
            if (it != s.groups.end() && s.flags[size_t(it->second)] == 0)
                return false;
        }
        return true;
    }
    if (!IsMarket(marketChoice))
        return false;
    const State& s = m_State[marketChoice];
    const auto it = s.groups.find(group);
    return it != s.groups.end() && s.flags[size_t(it->second)] != 0;
}

std::vector<std::string> COnLineFilter::GetGroups(int market) const
{
    std::vector<std::string> out;
    if (!IsMarket(market))
        return out;
    // Fixed groups come first, then extras in the order they were added, so each name's position
    // equals its flag index.
    out = FixedGroups(market);
    std::lock_guard lk(m_Lock);
    for (const std::string& g : m_State[market].extraGroups)
        out.push_back(g);
    return out;
}

int COnLineFilter::AddExtraGroups(int market, const std::vector<std::string>& groups)
{
    if (!IsMarket(market))
        return 0;
    std::lock_guard lk(m_Lock);
    State& s = m_State[market];
    int added = 0;
    for (const std::string& g : groups) {
        // Empty and already known names are skipped. Adding stops once the map holds kMaxGroups,
        // and new groups start hidden. The return value is the number added.
        if (g.empty() || s.groups.count(g))
            continue;
        if (int(s.groups.size()) >= kMaxGroups)
            break;
        const int index = int(s.groups.size());
        s.groups[g] = index;
        s.extraGroups.push_back(g);
        s.flags[size_t(index)] = 0;
        ++added;
    }
    return added;
}

int COnLineFilter::GetGroupIndex(int market, const std::string& group) const
{
    if (!IsMarket(market))
        return -1;
    std::lock_guard lk(m_Lock);
    const auto it = m_State[market].groups.find(group);
    return it == m_State[market].groups.end() ? -1 : it->second;
}

bool COnLineFilter::IsNoneSelected(int market) const
{
    if (!IsMarket(market))
        return true;
    std::lock_guard lk(m_Lock);
    return m_State[market].noneSelected;
}

bool COnLineFilter::SetGroupShown(int market, const std::string& group, bool shown)
{
    if (!IsMarket(market) || group.empty())
        return false;
    std::lock_guard lk(m_Lock);
    State& s = m_State[market];
    auto it = s.groups.find(group);
    // An unknown group is appended as an extra group, as AddExtraGroups does; the call returns
    // false when the map is full.
    if (it == s.groups.end()) {
        if (int(s.groups.size()) >= kMaxGroups)
            return false;
        it = s.groups.emplace(group, int(s.groups.size())).first;
        s.extraGroups.push_back(group);
    }
    s.flags[size_t(it->second)] = shown ? 1 : 0;
    // Showing a group also shows lines without a group; hiding one leaves that switch unchanged.
    if (shown)
        s.noneSelected = false;
    return true;
}

void COnLineFilter::SetAllGroupsShown(int market, bool shown)
{
    if (!IsMarket(market))
        return;
    std::lock_guard lk(m_Lock);
    State& s = m_State[market];
    for (const auto& [name, index] : s.groups)
        s.flags[size_t(index)] = shown ? 1 : 0;
    // Showing all groups also shows lines without a group, and hiding all hides them.
    s.noneSelected = !shown;
}

void COnLineFilter::SetHideLinesWithoutGroup(int market, bool hide)
{
    if (!IsMarket(market))
        return;
    std::lock_guard lk(m_Lock);
    m_State[market].noneSelected = hide;
}

bool COnLineFilter::IsGroupShown(int market, const std::string& group) const
{
    return IsGroupSelected(IsMarket(market) ? market : -2, group);
}

int COnLineFilter::GetGroupCount(int market) const
{
    if (!IsMarket(market))
        return 0;
    std::lock_guard lk(m_Lock);
    return int(m_State[market].groups.size());
}
