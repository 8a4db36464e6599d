/*
 * Works on two parallel session lists with matching indexes: pane entries holding [id, rows] and
 * pane names. A positive id marks an open pane, the negated id the same pane closed, and 0 a free
 * slot. Lookups compare absolute ids, so one id finds its entry whether open or closed. OpenPane
 * and UpdatePaneEntry keep the two lists in step, and no more than kMaxPanes slots are created.
 */
#include "shell/CUtilPanes.h"

#include "session/CAppSession.h"

#include <cstdlib>

namespace {

auto& Panes() { return gApp.m_PaneList; }
auto& Names() { return gApp.m_PaneNames; }

int Count() { return int(Panes().size()); }
// Element 0 of an entry is the id and element 1 its row count.
int IdAt(int i) { return Panes()[i][0]; }

} // namespace

int CUtilPanes::FindPaneIndex(int id) const
{
    // The absolute value matches the pane whether it is open or closed.
    const int wanted = std::abs(id);
    for (int i = 0; i < Count(); ++i)
        if (std::abs(IdAt(i)) == wanted)
            return i;
    return -1;
}

int CUtilPanes::FindFreePaneSlot() const
{
    for (int i = 0; i < Count(); ++i)
        if (IdAt(i) == 0)
            return i;
    // With no free slot, the index one past the end, where OpenPane appends.
    return Count();
}

int CUtilPanes::NewPaneId() const
{
    // Only entries before the first free slot are checked, and the scan restarts whenever the id
    // is taken, giving the smallest unused id: ids 1, -2, 4 give 3.
    const int used = FindFreePaneSlot();
    int id = 1;
    for (bool taken = true; taken; ) {
        taken = false;
        for (int i = 0; i < used; ++i)
            if (std::abs(IdAt(i)) == id) {
                taken = true;
                ++id;
                break;
            }
    }
    return id;
}

int CUtilPanes::CountPanes() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (IdAt(i) != 0)
            ++n;
    return n;
}

int CUtilPanes::GetPaneIds(std::vector<int>& ids) const
{
    const int n = CountPanes();
    ids.assign(std::size_t(n), 0);
    int filled = 0;
    // Scans only the first n entries, n being the count of nonzero ones; closed (negative) ids are
    // skipped, so the result can be below n, with the rest of ids left 0.
    for (int i = 0; i < n && i < Count(); ++i)
        if (IdAt(i) > 0)
            ids[std::size_t(filled++)] = IdAt(i);
    return filled;
}

int CUtilPanes::GetFreePaneIds(std::vector<int>& ids) const
{
    std::vector<int> open;
    const int nOpen = GetPaneIds(open);
    // With panes 1 and 3 open and a limit of 5, wanted is 3 and ids gets 2, 4, 5.
    const int wanted = kMaxPanes - nOpen;
    ids.assign(std::size_t(wanted > 0 ? wanted : 0), 0);
    int found = 0;
    for (int id = 1; id <= kMaxPanes && found < wanted; ++id) {
        bool isOpen = false;
        for (int k = 0; k < nOpen; ++k)
            if (open[k] == id)
                isOpen = true;
        if (!isOpen)
            ids[std::size_t(found++)] = id;
    }
    return found;
}

int CUtilPanes::GetClosedPaneIds(std::vector<int>& ids, const QList<std::array<int, 2>>& paneList) const
{
    int k = 0;
    for (const auto& entry : paneList)
        if (entry[0] != 0)
            ++k;
    ids.assign(std::size_t(k), 0);
    int filled = 0;
    // Only the first k entries are checked, k being how many of all entries are nonzero.
    for (int i = 0; i < k; ++i)
        if (paneList[i][0] < 0)
            ids[std::size_t(filled++)] = paneList[i][0];
    return filled;
}

int CUtilPanes::GetPaneRowCount(int id) const
{
    const int i = FindPaneIndex(id);
    if (i < 0)
        return -1;
    const int rows = Panes()[i][1];
    // Unknown id gives -1; a row count above 500 reads as 0.
    return rows > kMaxRows ? 0 : rows;
}

int CUtilPanes::GetPaneName(int id, QString& name) const
{
    const int i = FindPaneIndex(id);
    if (i < 0 || i >= int(Names().size()))
        return 0;
    name = Names()[i];
    return 1;
}

int CUtilPanes::RenamePane(int id, const QString& name)
{
    const int i = FindPaneIndex(id);
    if (i < 0 || i >= int(Names().size()))
        return 0;
    for (int k = 0; k < int(Names().size()); ++k)
        if (k != i && Names()[k] == name)
            return 0;
    Names()[i] = name;
    return 1;
}

int CUtilPanes::UpdatePaneEntry(int id, int rows)
{
    const int i = FindPaneIndex(id);
    if (i < 0)
        return 0;
    // A negative id closes the pane, keeping its rows and name; rows -1 with a positive id removes
    // the entry and its name; otherwise only the row count changes.
    if (id < 0) {
        Panes()[i][0] = id;
    } else if (rows == -1) {
        Panes().erase(Panes().begin() + i);
        if (i < int(Names().size()))
            Names().erase(Names().begin() + i);
    } else {
        Panes()[i][1] = rows;
    }
    return 1;
}

int CUtilPanes::OpenPane(const QString& name, int rows)
{
    // A name reopens the matching entry by making its id positive and returns that id, or -1 when
    // no name matches.
    if (!name.isEmpty()) {
        for (int i = 0; i < int(Names().size()) && i < Count(); ++i)
            if (Names()[i].compare(name, Qt::CaseInsensitive) == 0) {
                Panes()[i][0] = std::abs(IdAt(i));
                return Panes()[i][0];
            }
        return -1;
    }
    const int slot = FindFreePaneSlot();
    // Appends a placeholder entry and name when no free slot exists and the limit allows one more.
    if (slot < kMaxPanes && slot == Count()) {
        Panes().push_back({0, -1});
        Names().push_back(QString());
    }
    // kListFull (100) tells the caller that all five slots are used.
    if (slot >= kMaxPanes)
        return kListFull;
    const int id = NewPaneId();
    // A row count of -1 is stored as 0.
    Panes()[slot] = {id, rows == -1 ? 0 : rows};
    while (int(Names().size()) <= slot)
        Names().push_back(QString());
    // The default name is MW followed by the id, as in MW3.
    Names()[slot] = QStringLiteral("MW%1").arg(id);
    return id;
}

int CUtilPanes::GetPaneIdAt(int index) const
{
    // 0 for an index out of range, otherwise the id with any closed sign removed.
    if (index < 0 || index >= Count())
        return 0;
    return std::abs(IdAt(index));
}
