#pragma once
// The full message window (window type 10, one instance): the stored message lines of one market
// page by page, as many as fit the window, each record passing the window's offline filter. The
// user pages with PageUp, PageDown, Home and End, switches between the logged-on markets with N
// or the market tabs, narrows the lines with the filter (F), and prints (P), exports (E) or
// copies (C) the whole filtered journal, the selection or the page; G shows or hides the grid
// lines and U opens the System Configuration.
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "localdb/ldb_callbacks.h"
#include "msgwindows/COffLineFilter.h"
#include "platform/KzTypes.h"
#include "shell/CMDIChildView.h"

#include <QPoint>
#include <QStringList>

#include <vector>

class CKPTabCtrl;
class QTableWidget;

class CFullMessageWindow : public CMDIChildView, public IColourWindow {
public:
    static constexpr int kWindowType = WindowType::FullMessageWindow;
    enum Command {
        ExportFull = 1, ExportSelection = 2, ExportPage = 3, PrintFull = 4, PrintSelection = 5, PrintPage = 6,
        Filter = 7, SystemConfiguration = 8, CopyFull = 10, CopySelection = 11, CopyPage = 12, GridLines = 13
    };

    CFullMessageWindow();
    ~CFullMessageWindow() override;

    BOOL InitTask(int mode, LPARAM param) override;
    void CloseTask() override;
    BOOL LoadSettings() override;
    BOOL SaveSettings(int mode) override;
    int GetWindowId() override;
    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The menus: the whole one at the cursor, or the print, export or copy one of its key.
    enum MenuMode { FullMenu = 0, PrintMenu = 1, ExportMenu = 2, CopyMenu = 3 };
    void ShowContextMenu(int mode, const QPoint& globalPos);
    void OnKeyDown(int key);
    void OnMenuCommand(int command);
    void LastPage();
    void FirstPage();
    void NextPage();
    void PreviousPage();
    // The next logged-on market after the shown one (the same when it is the only one); nothing
    // when no market is logged on.
    void NextMarket();

    // The number of grid rows a page fills (the window's height decides it in the program).
    void SetPageRows(int rows);
    int GetPageRows() const { return m_nPageRows; }
    int GetMarket() const { return m_nMarket; }
    bool IsGridShown() const { return m_bShowGrid != 0; }
    QString GetRowText(int row) const;
    bool IsRowCentred(int row) const;
    void SelectRows(int first, int last);
    // The three sources of export, print and copy.
    QStringList FullLines() const;
    QStringList SelectedLines() const;
    QStringList PageLines() const;
    COffLineFilter& GetFilter() { return m_Filter; }
    // The market tabs: one per logged-on market, in market order, coloured as the window.
    CKPTabCtrl* GetTabs() const { return m_pTabs; }
    // The market of a tab, -1 for none.
    int GetTabMarket(int tab) const { return tab == 0 || tab == 1 ? m_nTabMarket[tab] : -1; }
    // The window's colour block ("BackGround", "ForeGround", "Grid Lines").
    COLOR_FULLMSGDISPLAY m_Colours{KzRgb(0, 0, 255), KzRgb(255, 255, 255), KzRgb(255, 255, 255)};
    void* ColourBlock() override { return &m_Colours; }
    void ApplyColours();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Keys typed on the lines: the window's own letters and paging keys reach OnKeyDown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Read(const MessageData& from, int direction, std::vector<MessageData>& page, int* reachedStart) const;
    static int LineTotal(const std::vector<MessageData>& page);
    void ShowPage(const std::vector<MessageData>& page, int mode);
    void BlankPage();
    void RunFilter();
    void ApplyGridLines();
    void PlaceTabs();
    // Page rows := the whole lines the list's height holds; a shown window reloads its last page.
    void FitPageToList();
    void UpdateMarketTabs();

    COffLineFilter m_Filter;
    int m_bShowGrid = 1;
    QTableWidget* m_pGrid = nullptr;
    CKPTabCtrl* m_pTabs = nullptr;
    int m_nTabMarket[2] = {-1, -1};
    MessageData m_First;
    MessageData m_Last;
    int m_bAtStart = 0;
    int m_bEmpty = 0;
    int m_nPageFirstRow = 0;
    int m_nPageLastRow = 0;
    int m_nPageRows = 30;
    int m_nMarket = 0;
};

// Registers the full message window's view class for window type 10 and hands the local
// database the window's filter.
void RegisterFullMessageWindowView();
