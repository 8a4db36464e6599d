#pragma once
// "Multiple Index Data": every index in one grid of thirteen figures, loaded from the common
// database when opened and then following the index broadcasts the index window passes on. A
// new high or a rise flashes white on blue, a new low or a fall white on red, for one tick of a
// 6-second timer. Created once, then only hidden and shown again.
#include "platform/KzWindow.h"
#include "localdb/ldb_records.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <vector>

class QLabel;
class QTableWidget;

class CMultipleIndex : public QDialog, public KzWindow {
    Q_OBJECT
public:
    static constexpr int kColumns = 13;
    // Highlight pairs: 0 up (white on blue), 1 down (white on red).
    static constexpr int kUp = 0;
    static constexpr int kDown = 1;

    CMultipleIndex();
    ~CMultipleIndex() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Reloads from the database and shows the dialog.
    void OpenTask();
    // A converted index broadcast (WM_INDEX_DATA).
    void OnIndexData(const unsigned char* message, size_t length);
    void Exit();
    // The lines handed to the print view.
    QStringList PrintLines() const;

    QTableWidget* Grid() const { return m_grid; }
    const std::vector<ldb_index_info>& Indices() const { return m_indices; }
    QString Status() const;
    bool IsHiddenTask() const { return m_hidden; }
    // The highlight pair of a cell, -1 without one.
    int HighlightOf(int row, int column) const;

private:
    bool ApplyIndexBroadcast(const unsigned char* message, size_t length);
    void FillGrid(bool initial);
    void SetCaptionTime(uint32_t hostTime);
    void Highlight(int row, int column, int pair);
    void DecrementHighlights();

    std::vector<ldb_index_info> m_indices;
    QTableWidget* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_timer;
    std::vector<std::vector<int>> m_highlight; // ticks left per cell
    std::vector<std::vector<int>> m_pair;
    bool m_hidden = true;
};

// Opens the dialog (creating it once); false when it could not be made.
bool ShowMultipleIndex();
void InstallMultipleIndex();
