/*
 * Routes host messages of the two markets. Broadcast report messages go straight to that market's
 * report engine. Interactive report messages are kept as fixed-size records in a store file, then
 * replayed through the engine when the download ends. A download starts with a report request or
 * with the first interactive message, and ends on WM_REPORT_STATUS, which the quiet timer posts
 * when no message follows a trailer in time. The shared status dialog shows progress: the download
 * fills up to three quarters of the bar and the replay fills the rest. Status texts go to the
 * first registered logon window.
 */
#include "reports/CReportWnd.h"

#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "settings/AppSettingsFields.h"
#include "shell/CAppFactory.h"
#include "reports/CCMReport.h"
#include "reports/CZORAReport.h"
#include "reports/ReportMessage.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Quiet time in milliseconds after a trailer before the download is taken as over; it is atomic,
// so setting it does not race the timer being armed.
std::atomic<int> g_quietMs{2000};

// Timer id of market 0; market 1 uses the next id, and WindowProc gets the market back from the
// offset.
constexpr UINT_PTR kQuietTimerBase = 0x4201;

bool IsBroadcastCode(int code)
{
    return code == TC_REPORT_INDEX_DATA || code == TC_MARKET_STATISTICS_REPORT ||
           code == TC_REPORT_MARKET_STATISTICS_2 || code == TC_REPORT_1833;
}

bool IsInteractiveCode(int code)
{
    return code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA ||
           code == TC_REPORT_TRADES_DATA || code == TC_REPORT_RESPONSE_1992 || code == TC_REPORT_RESPONSE_1993;
}

// Index into the download's and the engine's completion flags. It is -1 for the other interactive
// codes, which therefore never mark a report incomplete.
int OrderKind(int code)
{
    switch (code) {
    case TC_REPORT_OPEN_ORDERS_DATA: return 0;
    case TC_REPORT_ORDER_LOG_DATA: return 1;
    case TC_REPORT_TRADES_DATA: return 2;
    default: return -1;
    }
}

} // namespace

CReportWnd::CReportWnd()
{
    SetWindowType(kWindowType);
    m_pReport[0] = std::make_unique<CCMReport>();
    m_pReport[1] = std::make_unique<CZORAReport>();
    m_pStatDialog = std::make_unique<CReportStatDialog>();
    // Closing the status dialog posts its text with value 1 to the logon window.
    m_pStatDialog->m_CloseText = [this](const QString& text) { PostReportStatusText(text, 1); };
    // Both engines send their finished reports to the one shared status dialog.
    for (auto& engine : m_pReport)
        engine->m_ReportStatus = [this](int kind, int noRecords) { m_pStatDialog->OnReportStatus(kind, noRecords); };
}

CReportWnd::~CReportWnd()
{
    // Closes any store file still open from a download that never ended.
    for (Download& d : m_Download)
        CloseStore(d);
}

// Zero or negative values become 1 ms, so the timer is always armed with a positive interval.
void CReportWnd::SetQuietTimeMs(int ms) { g_quietMs = ms > 0 ? ms : 1; }

LRESULT CReportWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: {
        bool ok = true;
        // The low byte of wParam carries the market; Dispatch ignores any market other than 0 or
        // 1.
        const int market = int(wParam & 0xFF);
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t length) {
            ok = Dispatch(market, data, length);
        });
        // Returns 0 only when an interactive message could not be stored.
        return ok ? 1 : 0;
    }
    case WM_REPORT_DATA: {
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t length) {
            OnReportData(data, length);
            // The record held the password: nothing of it stays in the freed block.
            std::memset(const_cast<unsigned char*>(data), 0, length);
        });
        return 0;
    }
    // The market is in the low byte of wParam; EndDownload maps anything other than 1 to market 0.
    case WM_REPORT_STATUS:
        return EndDownload(int(wParam & 0xFF)) ? 1 : 0;
    case WM_TIMER:
        // Only the two quiet timers are handled here. Each is killed at once so it fires only
        // once, and ending the download is posted rather than run inside the timer message.
        if (wParam == kQuietTimerBase || wParam == kQuietTimerBase + 1) {
            const int market = int(wParam - kQuietTimerBase);
            KillTimer(wParam);
            PostMessage(WM_REPORT_STATUS, WPARAM(market), 0);
            return 0;
        }
        break;
    default: break;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

void CReportWnd::RefreshDrives(int market)
{
    const CONNECTION_SETTINGS& s = gApp.m_Config[market].m_ConnectionSettings;
    // The drives are read fresh from the market's settings each time, so a settings change applies
    // to the next message.
    m_pReport[market]->SetDrives(RecordField(s.ReportDrive, sizeof s.ReportDrive), RecordField(s.LogDrive, sizeof s.LogDrive));
}

QString CReportWnd::FolderSuffix(int market) const
{
    QString folder = m_pReport[market]->GetReportFolderText();
    // A trailing backslash is dropped before the text is joined to ".Please Wait....".
    if (folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return QStringLiteral("Dir:") + folder + QStringLiteral(".Please Wait....");
}

QString CReportWnd::StorePath(int market)
{
    const int m = market == 1 ? 1 : 0;
    RefreshDrives(m);
    const QString folder = m_pReport[m]->GetReportFolder();
    // Empty when the engine has no report folder; Store then fails and the download is dropped.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("replay.sto"));
}

bool CReportWnd::Dispatch(int market, const uint8_t* message, std::size_t length)
{
    // Unknown markets and messages shorter than the header are dropped, but still return true as
    // handled.
    if (market != 0 && market != 1)
        return true;
    const ReportMessage msg(message, length);
    if (msg.Size() < static_cast<std::size_t>(hostmsg::kHeaderSize))
        return true;
    RefreshDrives(market);
    const int code = msg.Code();
    if (IsBroadcastCode(code)) {
        BroadcastReport(market, code, message, msg.Size());
        return true;
    }
    if (IsInteractiveCode(code))
        return InteractiveMessage(market, code, message, msg.Size());
    if (code == 1901) {
        // The report reply goes to the logon conversation as its fixed 210-byte record.
        std::array<uint8_t, 210> reply{};
        std::memcpy(reply.data(), message, std::min(reply.size(), msg.Size()));
        const std::vector<HWND> logon = gApp.GetRegisteredHandles(WindowType::Logon);
        if (!logon.empty())
            gApp.m_Utility.PostBlockToWindow(logon.front(), WM_REPORT_STORED, u16(market), reply.data(), i16(reply.size()));
        return true;
    }
    // Only while market 1 is not logged on and two bytes exist at offset 40; values other than 0
    // and 1 post nothing.
    if (code == 5294 && !gApp.m_MarketSession[1].m_bLoggedOn && msg.Has(40, 2)) {
        const int value = msg.I16(40);
        if (value == 1)
            PostReportStatusText(QStringLiteral("Start of the outage - ZORA"));
        else if (value == 0)
            PostReportStatusText(QStringLiteral("End of the outage - ZORA"));
    }
    return true;
}

void CReportWnd::BroadcastReport(int market, int code, const uint8_t* message, std::size_t length)
{
    // The first message of a broadcast posts its start text once. The trailer clears the flag, so
    // the next broadcast announces itself again.
    if (!m_bBroadcastReport[market]) {
        m_bBroadcastReport[market] = true;
        if (code == TC_REPORT_INDEX_DATA)
            PostReportStatusText(QStringLiteral("Index Bhav copy is being broadcasted now.") + FolderSuffix(market));
        else if (code == TC_MARKET_STATISTICS_REPORT)
            PostReportStatusText(QStringLiteral("Interim Bhav copy is being broadcasted now."));
        else if (market == 0)
            PostReportStatusText(QStringLiteral("Security Bhav copy is being broadcasted now.") + FolderSuffix(market));
        else
            PostReportStatusText(QStringLiteral("ZORA Bhav copy is being broadcast now.") + FolderSuffix(market));
    }
    // Every message, the trailer included, reaches the engine before the trailer check.
    m_pReport[market]->ProcessReportMessage(message, length);
    const ReportMessage msg(message, length);
    if (msg.Letter() != 'T')
        return;
    m_bBroadcastReport[market] = false;
    // Index trailers post a text only on market 0.
    if (code == TC_REPORT_INDEX_DATA) {
        if (market == 0)
            PostReportStatusText(QStringLiteral("Index Bhav copy broadcasted successfully."));
    } else if (code == TC_MARKET_STATISTICS_REPORT) {
        PostReportStatusText(QStringLiteral("Interim Bhav copy broadcasted successfully."));
    } else if (market == 0) {
        PostReportStatusText(QStringLiteral("Security Bhav copy broadcasted successfully."));
    } else {
        PostReportStatusText(QStringLiteral("ZORA Bhav copy broadcasted successfully."));
    }
}

void CReportWnd::StartDownload(int market)
{
    const int m = market == 1 ? 1 : 0;
    Download& d = m_Download[m];
    // Any store left open is closed before the state is reset, so a restarted download begins a
    // fresh file.
    CloseStore(d);
    d = Download();
    d.active = true;
    d.buffers.reserve(kBufferCount);
    RefreshDrives(m);
    PostReportStatusText(QStringLiteral("Downloading reports in ") + FolderSuffix(m));
    // The dialog is opened only when it is not already showing this download.
    if (m_pStatDialog->m_bShowPending) {
        m_pStatDialog->OnInitDialog(m);
        m_pStatDialog->SetUserDetails(QString(), QString());
        m_pStatDialog->show();
    }
    // Budget of kRange / kStep = 40 steps for the whole download and replay.
    d.progressLeft = m_pStatDialog->GetSteps();
}

void CReportWnd::StepProgress(Download& d)
{
    // Steps beyond the budget are ignored, so the bar never passes its end.
    if (d.progressLeft <= 0)
        return;
    m_pStatDialog->StepProgress();
    --d.progressLeft;
}

bool CReportWnd::DownloadInProgress(int market) const { return m_Download[market == 1 ? 1 : 0].active; }

bool CReportWnd::ReportComplete(int market, int kind) const
{
    // Kinds outside 0..2 count as complete.
    return kind < 0 || kind > 2 || m_Download[market == 1 ? 1 : 0].complete[kind];
}

bool CReportWnd::InteractiveMessage(int market, int code, const uint8_t* message, std::size_t length)
{
    Download& d = m_Download[market];
    if (!d.active)
        StartDownload(market);
    // Every message cancels a pending quiet timer, and only a trailer arms it again. The download
    // therefore ends only after a quiet time that follows a trailer.
    KillTimer(kQuietTimerBase + UINT_PTR(market));
    const ReportMessage msg(message, length);
    const int kind = OrderKind(code);
    const char letter = msg.Letter();
    bool trailer = false;
    if (letter == 'H') {
        // The header restarts the count at 1 and every other message adds one, so at the trailer
        // the count includes both header and trailer.
        d.reportMessages = 1;
        // Whose reports these are: from the report's header only.
        m_pStatDialog->SetUserDetails(QString::asprintf("%4d", int(msg.I16(76))), QString::fromLatin1(msg.Text(46, 5)));
    } else {
        ++d.reportMessages;
        if (letter == 'T') {
            trailer = true;
            // Each trailer is acknowledged by sending its header back on the report channel.
            AcknowledgeTrailer(market, message);
            // Marked incomplete when the trailer's count at offset 40 differs from the messages
            // counted, e.g. 12 announced against 11 received.
            if (kind >= 0 && msg.I32(40) != d.reportMessages)
                d.complete[kind] = false;
        }
    }
    if (length > static_cast<std::size_t>(kStoreRecordSize)) {
        // A store record holds one message of at most 512 bytes: a longer one cannot be replayed
        // whole, so its report is taken as incomplete rather than written from a cut message.
        if (kind >= 0)
            d.complete[kind] = false;
    } else if (!Store(market, message, length)) {
        // On a store failure the download is dropped and the store closed, and false makes
        // WindowProc return 0.
        kz::MessageBox(QStringLiteral("Error Storing Data.Quitting.."));
        CloseStore(d);
        d.active = false;
        return false;
    }
    // Counted even when the message was too long to store.
    ++d.messagesStored;
    // The download itself uses at most three quarters of the bar; the replay gives the rest.
    if (d.messagesStored == 1 || (d.messagesStored % kProgressInterval == 0 && d.progressLeft > m_pStatDialog->GetSteps() / 4))
        StepProgress(d);
    if (trailer)
        ArmQuietTimer(market);
    return true;
}

void CReportWnd::ArmQuietTimer(int market) { SetTimer(kQuietTimerBase + UINT_PTR(market), UINT(g_quietMs.load())); }

bool CReportWnd::Store(int market, const uint8_t* message, std::size_t length)
{
    Download& d = m_Download[market];
    // The store file is created on the first stored message, with its folder made if needed; "wb"
    // truncates any earlier download.
    if (!d.storeOpen) {
        const QString path = StorePath(market);
        if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        d.store = std::fopen(QFile::encodeName(path).constData(), "wb");
        if (!d.store)
            return false;
        d.storeOpen = true;
    }
    // Each record is zero-padded to the fixed size, so the replay can read fixed-size records
    // back.
    std::array<uint8_t, kStoreRecordSize> record{};
    std::memcpy(record.data(), message, std::min(length, record.size()));
    d.buffers.push_back(record);
    // Records are written in batches of kBufferCount; the remainder waits for EndDownload.
    if (static_cast<int>(d.buffers.size()) == kBufferCount)
        return FlushBuffers(d);
    return true;
}

bool CReportWnd::FlushBuffers(Download& d)
{
    // After a write fails, later records are not written but the buffer is still emptied;
    // storedRecords counts only the records written.
    bool ok = d.store != nullptr;
    for (const auto& record : d.buffers) {
        if (ok && std::fwrite(record.data(), 1, record.size(), d.store) != record.size())
            ok = false;
        if (ok)
            ++d.storedRecords;
    }
    d.buffers.clear();
    if (ok && d.store && std::fflush(d.store) != 0)
        ok = false;
    return ok;
}

void CReportWnd::CloseStore(Download& d)
{
    if (d.store)
        std::fclose(d.store);
    // Calling it on a closed store only resets the fields.
    d.store = nullptr;
    d.storeOpen = false;
}

bool CReportWnd::EndDownload(int market)
{
    const int m = market == 1 ? 1 : 0;
    Download& d = m_Download[m];
    // False when no download is running, e.g. for a second WM_REPORT_STATUS.
    if (!d.active)
        return false;
    KillTimer(kQuietTimerBase + UINT_PTR(m));
    if (!d.storeOpen && d.buffers.empty()) {
        // Nothing arrived: the download ends with nothing to replay.
        d = Download();
        // Lets the next download open the dialog again.
        m_pStatDialog->m_bShowPending = true;
        return true;
    }
    // The last partial batch is written and the file closed before it is reopened for reading.
    const bool flushed = FlushBuffers(d);
    CloseStore(d);
    QFile store(StorePath(m));
    if (!flushed || !store.open(QIODevice::ReadOnly)) {
        // The download cannot be replayed: say so, and leave no download hanging in progress.
        kz::MessageBox(QStringLiteral("File Open Error for Reading: ") + store.fileName(), QStringLiteral("File Error"),
                       MB_OK | MB_ICONERROR);
        d = Download();
        return false;
    }
    StepProgress(d);
    // Spreads the remaining steps over the replay: 200 records with 9 steps left step every 22
    // records. With fewer records than steps, perStep is 0 and the loop after the replay fills the
    // bar.
    const int perStep = d.progressLeft > 0 ? d.storedRecords / d.progressLeft : 0;
    std::array<uint8_t, kStoreRecordSize> record{};
    int replayed = 0;
    // Only whole records are read; a short tail ends the replay.
    while (store.read(reinterpret_cast<char*>(record.data()), kStoreRecordSize) == kStoreRecordSize) {
        m_pReport[m]->ProcessReportMessage(record.data(), record.size());
        if (perStep > 0 && ++replayed % perStep == 0)
            StepProgress(d);
    }
    store.close();
    while (d.progressLeft > 0)
        StepProgress(d);
    m_pStatDialog->m_bShowPending = true;
    d.active = false;
    // The completion flags move to the engine before it prints the pending reports.
    for (int kind = 0; kind < 3; ++kind)
        m_pReport[m]->m_bReportComplete[kind] = d.complete[kind];
    m_pReport[m]->PrintPendingReports(1);
    return true;
}

void CReportWnd::PostReportStatusText(const QString& text, int value)
{
    const std::vector<HWND> logon = gApp.GetRegisteredHandles(WindowType::Logon);
    // Without a logon window the text is dropped.
    if (logon.empty())
        return;
    const QByteArray bytes = text.toLatin1();
    gApp.m_Utility.PostBlockToWindow(logon.front(), WM_REPORT_REPLY, u16(value), bytes.constData(), i16(bytes.size()));
}

void CReportWnd::AcknowledgeTrailer(int market, const uint8_t* header)
{
    // Only the header of the trailer is sent back.
    SendToReportChannel(market, header, std::size_t(hostmsg::kHeaderSize));
}

bool CReportWnd::SendToReportChannel(int market, const uint8_t* request, std::size_t length)
{
    const TASK_INFO net = gApp.GetNetworkWindow(market);
    if (!net.hWnd)
        return false;
    return gApp.m_Utility.PostBlockToWindow(net.hWnd, WM_HOST_REQUEST, u16(kReportChannel), request, i16(length)) != 0;
}

bool CReportWnd::RequestReports(int market, const QString& userIdText, const QString& memberId, const QString& password)
{
    const int m = market == 1 ? 1 : 0;
    const CONNECTION_SETTINGS& s = gApp.m_Config[m].m_ConnectionSettings;
    std::string secret = password.toStdString();
    std::vector<uint8_t> request = CReport::BuildReportRequest(m, userIdText.toStdString(), memberId.toStdString(), secret,
                                                               RecordField(s.LocalAddress, sizeof s.LocalAddress).toStdString());
    // The download starts before sending, so the first reply finds it active and the dialog open.
    StartDownload(m);
    const bool sent = SendToReportChannel(m, request.data(), request.size());
    // The request held the password: leave no copy behind.
    std::fill(request.begin(), request.end(), uint8_t(0));
    std::fill(secret.begin(), secret.end(), '\0');
    return sent;
}

std::vector<uint8_t> CReportWnd::BuildRequestRecord(int market, const QString& userIdText, const QString& memberId,
                                                    const QString& password)
{
    // Zero-filled fixed record: user id, member id, market as a native int16, and password at
    // fixed offsets. OnReportData reads them back at the same offsets.
    std::vector<uint8_t> record(kRequestRecordSize, 0);
    char* text = reinterpret_cast<char*>(record.data());
    SetRecordField(text + kRecordUserIdAt, kRecordTextWidth, userIdText);
    SetRecordField(text + kRecordMemberIdAt, kRecordTextWidth, memberId);
    const int16_t m = int16_t(market);
    std::memcpy(record.data() + kRecordMarketAt, &m, sizeof m);
    SetRecordField(text + kRecordPasswordAt, kRecordPasswordWidth, password);
    return record;
}

bool CReportWnd::PostReportRequest(int market, const QString& userIdText, const QString& memberId,
                                   const QString& password)
{
    const std::vector<HWND> windows = gApp.GetRegisteredHandles(kWindowType);
    if (windows.empty() || !windows.front())
        return false;
    std::vector<uint8_t> record = BuildRequestRecord(market, userIdText, memberId, password);
    // Sent to the first registered window of this type, which gets it as WM_REPORT_DATA in
    // WindowProc and zeroes the block after OnReportData.
    const bool posted = gApp.m_Utility.PostBlockToWindow(windows.front(), u16(WM_REPORT_DATA), 0, record.data(),
                                                         i16(record.size()))
                        != 0;
    std::fill(record.begin(), record.end(), uint8_t(0));
    return posted;
}

bool CReportWnd::OnReportData(const uint8_t* record, std::size_t length)
{
    // Short records are refused before any field is read.
    if (!record || length < kRequestRecordSize)
        return false;
    int16_t market = -1;
    std::memcpy(&market, record + kRecordMarketAt, sizeof market);
    // Only the two markets have a report engine and a request layout.
    if (market != 0 && market != 1)
        return false;
    const char* text = reinterpret_cast<const char*>(record);
    QString password = RecordField(text + kRecordPasswordAt, kRecordPasswordWidth);
    const bool sent = RequestReports(market, RecordField(text + kRecordUserIdAt, kRecordTextWidth),
                                     RecordField(text + kRecordMemberIdAt, kRecordTextWidth), password);
    // The password copy is overwritten once the request has been sent.
    password.fill(QChar(0));
    return sent;
}

void RegisterReportWindowView()
{
    // Registers the factory that creates this view for its window type.
    RegisterViewClass(CReportWnd::kWindowType, "CReportWnd", [] { return static_cast<CMDIChildView*>(new CReportWnd); });
}
