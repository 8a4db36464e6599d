#pragma once
// The market watch file handler (window type 14): a hidden window of the store worker, one for
// all market watches (the market watches, in the GUI thread, send it their saves and wait). It keeps the panes' compositions (which security stands in which row) and
// the rows' last values in the market's individual database, writes them between runs to the
// user's watch file in the "MWBackup" folder, rebuilds the database from that file when the
// two no longer match, and stores the open interest of the open-interest broadcast.
#include "marketwatch/CMwWatchFile.h"
#include "marketwatch/MarketWatchRecords.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/KzWindow.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>


class CMktWatchDBHandler : public KzWindow {
public:
    static constexpr int kWindowType = WindowType::MktWatchDBHandler;
    static constexpr const char* kTempWatchFile = "MWTemp.dat";
    static constexpr int kRowsPerPane = 500;

    // Prepares the database of the application's current market (see Prepare).
    CMktWatchDBHandler();
    // Writes the watch file of the market it prepared.
    ~CMktWatchDBHandler() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // A row announcement (MWROWANNOUNCE in the data block `param`), WM_OPEN_TASK.
    BOOL InitTask(int mode, LPARAM param);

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
    // The broadcasts' writes join the group of the store worker's common database (see
    // LdbBlockStreamGroup::ForThread), ended when the worker has nothing further to carry out.
    LRESULT OnSaveRangeBlock(LPARAM lParam);
    static LdbBlockStreamGroup& WriteGroup();
    void StoreRows(int market, const std::vector<CMwWatchFile::Row>& rows, int version);

    // The market and the file's user as they were at creation: the log-off releases the
    // market's session before the windows go.
    int m_nMarket = -1;
    long long m_lFileUserId = 0;
    bool m_bLoadedPanes = false;
    // The open interest just carried out was not stored whole.
    bool m_bWriteFailed = false;
};

// Registers the store's maker with the worker that holds it (the window factory asks for it there).
void RegisterMktWatchDBHandler();
