#pragma once
// The hidden report window (type 42): receives every routed report message of both markets.
// Broadcast reports (market statistics, market index) go straight to the engine of their market
// with status texts for the logon window; interactive report downloads are stored message by
// message in the market's replay store ("replay.sto", 512-byte records) and replayed into the
// engine in one pass when the download ends. Each market keeps its own download state and its
// own store, so a broadcast or a download of one market never disturbs the other's.
//
// The host gives no start or end signal for an interactive download, so the window finds them
// itself: the first interactive message of a market while none runs starts a download, and the
// download ends (WM_REPORT_STATUS with the market in wParam, posted to this window) once a
// trailer has come and no further message of that market follows for a quiet time.
#include "core/WindowTypes.h"
#include "reports/CReport.h"
#include "reports/CReportStatDialog.h"
#include "shell/CMDIChildView.h"

#include <QString>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

class CReportWnd : public CMDIChildView {
public:
    static constexpr int kWindowType = WindowType::ReportWnd;
    static constexpr int kStoreRecordSize = 512;
    static constexpr int kBufferCount = 127;
    // The value that marks a request for the report channel.
    static constexpr int kReportChannel = 1274;

    CReportWnd();
    ~CReportWnd() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // One routed message of a market (what a WM_DATA_BLOCK carries); false when the message
    // could not be stored.
    bool Dispatch(int market, const uint8_t* message, std::size_t length);
    // Asks the host for the user's reports on the market's report channel (request 1900 to the
    // market's interactive window) and starts the download.
    bool RequestReports(int market, const QString& userIdText, const QString& memberId, const QString& password);

    // The request record that WM_REPORT_DATA carries in its data block: the user id text at 0
    // and the member id text at 8 (8 bytes each), the market (16-bit, 0 or 1) at 16 and the
    // password text at 18 (16 bytes); texts NUL-padded, read up to their first NUL.
    static constexpr std::size_t kRecordUserIdAt = 0, kRecordMemberIdAt = 8, kRecordTextWidth = 8;
    static constexpr std::size_t kRecordMarketAt = 16, kRecordPasswordAt = 18, kRecordPasswordWidth = 16;
    static constexpr std::size_t kRequestRecordSize = 34;
    static std::vector<uint8_t> BuildRequestRecord(int market, const QString& userIdText, const QString& memberId,
                                                   const QString& password);
    // How a download is asked for from anywhere in the terminal: the record goes to the report
    // window as WM_REPORT_DATA. False when no report window is open or the post fails.
    static bool PostReportRequest(int market, const QString& userIdText, const QString& memberId,
                                  const QString& password);
    // WM_REPORT_DATA: the record's request is sent and the download of its market starts. A
    // record shorter than its layout or naming another market sends nothing.
    bool OnReportData(const uint8_t* record, std::size_t length);
    // Start of an interactive download of a market: counters reset.
    void StartDownload(int market);
    // End of an interactive download of a market: the stored messages are replayed into the
    // engine. False when no download of that market was in progress or the store failed.
    bool EndDownload(int market);
    bool DownloadInProgress(int market) const;
    // Whether the last finished report of a kind (0 open orders, 1 order log, 2 trades) of the
    // market's current download arrived with as many messages as its trailer announced.
    bool ReportComplete(int market, int kind) const;

    CReport& Engine(int market) { return *m_pReport[market == 1 ? 1 : 0]; }
    CReportStatDialog& StatDialog() { return *m_pStatDialog; }
    static constexpr int kProgressInterval = 50;
    QString StorePath(int market);

    // How long after a trailer the download is taken as ended.
    static void SetQuietTimeMs(int ms);

protected:
    // The logon window's status line; the text as the user reads it. value 1 also enables the
    // logon window's controls again.
    virtual void PostReportStatusText(const QString& text, int value = 0);
    // The trailer's acknowledgement to the market's interactive window.
    virtual void AcknowledgeTrailer(int market, const uint8_t* header);
    // Hands a request for the report channel to the market's interactive window.
    virtual bool SendToReportChannel(int market, const uint8_t* request, std::size_t length);

private:
    struct Download
    {
        bool active = false;
        bool storeOpen = false;
        std::FILE* store = nullptr;
        std::vector<std::array<uint8_t, kStoreRecordSize>> buffers;
        int storedRecords = 0;
        int reportMessages = 0;
        int messagesStored = 0;
        int progressLeft = 0;
        bool complete[3] = {true, true, true};
    };

    void RefreshDrives(int market);
    QString FolderSuffix(int market) const;
    void BroadcastReport(int market, int code, const uint8_t* message, std::size_t length);
    bool InteractiveMessage(int market, int code, const uint8_t* message, std::size_t length);
    bool Store(int market, const uint8_t* message, std::size_t length);
    bool FlushBuffers(Download& d);
    void CloseStore(Download& d);
    void ArmQuietTimer(int market);

    void StepProgress(Download& d);

    std::unique_ptr<CReport> m_pReport[2];
    std::unique_ptr<CReportStatDialog> m_pStatDialog;
    Download m_Download[2];
    bool m_bBroadcastReport[2] = {false, false};
};

// Registers the report window's view class with the window factory.
void RegisterReportWindowView();
