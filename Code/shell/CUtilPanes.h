#pragma once
// The market watch pane list: which market watch windows exist (open or closed), how many rows
// each shows and its name. The lists live in the session object; these are the shared helpers
// that read and change them.
#include "platform/KzTypes.h"

#include <QList>
#include <QString>
#include <array>
#include <vector>

class CUtilPanes {
public:
    static constexpr int kMaxPanes = 5;
    static constexpr int kMaxRows = 500;
    static constexpr int kListFull = 100;

    int FindPaneIndex(int id) const;
    int FindFreePaneSlot() const;
    int NewPaneId() const;
    int CountPanes() const;
    int GetPaneIds(std::vector<int>& ids) const;
    int GetFreePaneIds(std::vector<int>& ids) const;
    int GetClosedPaneIds(std::vector<int>& ids, const QList<std::array<int, 2>>& paneList) const;
    int GetPaneRowCount(int id) const;
    int GetPaneName(int id, QString& name) const;
    int RenamePane(int id, const QString& name);
    int UpdatePaneEntry(int id, int rows);
    int OpenPane(const QString& name, int rows);
    int GetPaneIdAt(int index) const;
};
