#pragma once
// The market watch file handler (window type 14): a hidden view of the GUI thread, one for all
// market watches. It keeps the panes' compositions (which security stands in which row) and
// the rows' last values in the market's individual database, writes them between runs to the
// user's watch file in the "MWBackup" folder, rebuilds the database from that file when the
// two no longer match, and stores the open interest of the open-interest broadcast.
#include "marketwatch/CMwWatchFile.h"
#include "marketwatch/MarketWatchRecords.h"
#include "localdb/LdbWriteGroup.h"
#include "shell/CMDIChildView.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>


class CMktWatchDBHandler : public CMDIChildView {
public:
    static constexpr int kWindowType = WindowType::MktWatchDBHandler;
    static constexpr const char* kTempWatchFile = "MWTemp.dat";
    static constexpr int kRowsPerPane = 500;

    // Prepares the database of the application's current market (see Prepare).
    CMktWatchDBHandler();
    // Writes the watch file of the market it prepared.
    ~CMktWatchDBHandler() override;

    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // A row announcement (MWROWANNOUNCE in the data block `param`).
    BOOL InitTask(int mode, LPARAM param) override;

    // Stores the {token, open interest} records of one open-interest broadcast (header in
    // processor order, record count in the error-code field). Only records wholly inside
    // `length` are read. Returns the number of records stored.
    static int StoreOpenInterest(const unsigned char* message, size_t length);

    // --- The file handler ----------------------------------------------------------------------
    // At creation: keeps the database when it matches the saved layout, else rebuilds the
    // composition and the watch records, from the watch file when a layout was saved; the
    // pane list is loaded when nobody loaded it; "MWTemp.dat" is deleted.
    void Prepare(int market);
    bool IsWatchDBConsistent(int market);
    void BuildWatchTables(int market);
    // Rows stored from the current (or else the earlier) file; -1 when the file was refused.
    int ReadWatchFile(int market);
    // 1 written, 0 when the file could not be written (the earlier file is then kept).
    int WriteWatchFile(int market);
    // A save request (WM_MW_SAVE_PORTFOLIO): the header and rows a market watch sends.
    int SaveRange(const mw::MWSAVEHEADER& header, const mw::MWSAVEROW* rows);
    int OnSaveSettingsRequest(int market, int reason);
    void StoreAnnouncement(const mw::MWROWANNOUNCE& announce);

    // The one user id that names the user's watch file, for writing and reading alike: the
    // dealer a manager acts for, else the logged-on user.
    static long long WatchFileUserId(int market);
    static QString WatchFolder(int market);
    static QString TempWatchFilePath(int market);
    // "PaneInfo" is what the log-off save writes: its presence says a layout was saved.
    static bool ReadMarketWatchLayout(int market);

private:
    // The broadcasts' writes are committed in groups (see LdbWriteGroup), ended when no further
    // broadcast waits for this view.
    LRESULT OnSaveRangeBlock(LPARAM lParam);
    void StoreRows(int market, const std::vector<CMwWatchFile::Row>& rows, int version);

    LdbBlockStreamGroup m_writeGroup{-1};
    // The market and the file's user as they were at creation: the log-off releases the
    // market's session before the windows go.
    int m_nMarket = -1;
    long long m_lFileUserId = 0;
    bool m_bLoadedPanes = false;
};

void RegisterMktWatchDBHandlerView();
