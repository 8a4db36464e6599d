/*
 * Keeps the market watch's pane compositions and row figures in the market's individual database
 * and mirrors them to a per-user watch file. Construction runs Prepare, which checks the database
 * against the saved layout and, when they differ, reinitialises the watch files and refills them
 * from the watch file and BuildWatchTables; destruction writes the file back. WindowProc sends
 * data blocks to the open-interest store inside the thread's write group, row announcements to
 * StoreAnnouncement, save requests to SaveRange and the log-off request to OnSaveSettingsRequest.
 * It ends the write group before any of the last three.
 */
#include "marketwatch/CMktWatchDBHandler.h"

#include "session/CThreadWnd.h"
#include "shell/UtilityUi.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "settings/KzPaths.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_clients.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

using namespace mw;

namespace {

// The whole records an open-interest message of at least a header holds, as many as its header
// declares.
size_t OpenInterestRecords(const unsigned char* message, size_t length)
{
    // The record count travels in the header's error-code field. Callers must pass at least a
    // header, or the subtraction below wraps. Example: a declared 5 with 20 bytes after the header
    // gives min(5, 20 / 8 = 2) = 2; a negative declared count gives 0.
    const int declared = hostmsg::GetErrorCode(message);
    const size_t whole = (length - hostmsg::kHeaderSize) / 8;
    return std::min<size_t>(declared > 0 ? size_t(declared) : 0, whole);
}

// The individual database's files that hold the watch records (6, 40) and the composition
// (5, 38, 39).
constexpr int16_t kWatchFiles[] = {6, 40, 5, 38, 39};
// The three composition files of kWatchFiles: SaveRange's reset reinitialises only these, leaving
// the watch records as they are.
constexpr int16_t kCompositionFiles[] = {5, 38, 39};
constexpr int32_t kCompositionRecordType = 10005;

// Markets 0 and 1 are the only ones that Prepare, SaveRange, the destructor and the settings save
// accept.
bool IsMarket(int market) { return market == 0 || market == 1; }

// Every field not set here stays zero; pane and row are narrowed to 16 bits.
ldb_watch_composition Composition(int pane, int row, u32 token, int marketType, u32 second)
{
    ldb_watch_composition c{};
    c.pane_id = int16_t(pane);
    c.row_number = int16_t(row);
    c.token = token;
    c.market_type = int16_t(marketType);
    c.second_token = second;
    return c;
}

// The handler's many small writes share one transaction: a commit each would hold the GUI
// thread for seconds on a busy disk.
std::unique_ptr<LdbWriteGroup> OneTransaction(CKovaPlusDB& db, int market)
{
    // The group is given the market as its one database index and lives as long as the returned
    // pointer, so callers keep it in a local for their whole batch of writes.
    return std::make_unique<LdbWriteGroup>(db, std::initializer_list<int16_t>{int16_t(market)}, 1 << 30,
                                           std::chrono::hours(24));
}

// Packs the pane into the low 16 bits and the row into the high 16 bits. Example: pane 3, row 10
// gives 3 | (10 << 16) = 655363.
u32 PositionKey(int pane, int row) { return u32(u16(pane)) | (u32(u16(row)) << 16); }

// Copies up to the first NUL of a fixed-width source, at most width - 1 bytes, into a zero-filled
// destination. The result is therefore always NUL-terminated, even when the source fills its whole
// field. width must be at least 1.
void Text(char* dst, size_t width, const char* src, size_t srcWidth)
{
    std::memset(dst, 0, width);
    std::memcpy(dst, src, std::min(width - 1, strnlen(src, srcWidth)));
}

// Adds the write bits and keeps the present ones. WriteWatchFile leaves its files read-only, so
// they are made writable before being replaced or removed.
void MakeWritable(const QString& path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

// The watch record a saved row's figures are stored in.
ldb_watch_info WatchInfo(const MWSAVEROW& row)
{
    // Zero-initialised, so every field not set below stays zero.
    ldb_watch_info w{};
    w.token = u32(row.token);
    w.market_type = row.marketType;
    Text(w.instrument_name, sizeof w.instrument_name, row.instrument, sizeof row.instrument);
    Text(w.symbol, sizeof w.symbol, row.symbol, sizeof row.symbol);
    Text(w.series, sizeof w.series, row.series, sizeof row.series);
    w.settlement_date = u32(row.settlementDate);
    w.row_flags = row.status;
    // A row with no indicator (0) is stored as a space.
    w.last_trade_indicator = row.indicator ? row.indicator : ' ';
    w.buy_volume = row.buyVolume;
    w.sell_volume = row.sellVolume;
    w.traded_quantity = row.tradedQuantity;
    w.buy_price = row.buyPrice;
    w.sell_price = row.sellPrice;
    w.last_traded_price = row.lastTradedPrice;
    w.high_price = row.highPrice;
    w.low_price = row.lowPrice;
    w.price_change = row.priceChange;
    w.percentage_change = row.percentageChange;
    return w;
}

} // namespace

CMktWatchDBHandler::CMktWatchDBHandler()
{
    // Prepare returns early when there is no database or for a market other than 0 and 1.
    // m_nMarket then stays -1, which the destructor takes as nothing to write.
    Prepare(gApp.m_nCurrentMarket);
}

LdbBlockStreamGroup& CMktWatchDBHandler::WriteGroup()
{
    return LdbBlockStreamGroup::ForThread(-1);
}

CMktWatchDBHandler::~CMktWatchDBHandler()
{
    // The thread's write group is ended first. The watch file is then written for the market fixed
    // at creation, with the user id kept then.
    WriteGroup().End();
    if (IsMarket(m_nMarket) && GetKovaPlusDB())
        WriteWatchFile(m_nMarket);
    // The pane list belongs to the session of the user who logged on: the next logon loads
    // its own.
    if (m_bLoadedPanes) {
        // Resets the list to kMaxPanes entries of {0, -1} and blank names, but only when this
        // handler did the loading in Prepare.
        gApp.m_PaneList = QList<std::array<int, 2>>(CUtilPanes::kMaxPanes, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(CUtilPanes::kMaxPanes, QString());
    }
}

LRESULT CMktWatchDBHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The store group held open over a dry queue: its time is up.
    if (WriteGroup().EndOnHoldTimer(*this, message, wParam))
        return 0;
    if (message == WM_DATA_BLOCK) {
        LdbBlockStreamGroup& group = WriteGroup();
        // Each block runs between Begin and DoneIn. DoneIn gets the failure flag that OnDataBlock
        // leaves, so a block whose open interest was not stored whole reaches the group as failed.
        group.Begin();
        const LRESULT r = OnDataBlock(wParam, lParam);
        // Open while the worker has more to carry out, whichever store it is for, and over a dry
        // queue until the group's time is up.
        group.DoneIn(*this, m_bWriteFailed);
        return r;
    }
    // The open-interest group writes the common database; the handler's own writes go to the
    // individual one and must not wait behind it, nor a market watch waiting for a save.
    if (message == WM_OPEN_TASK || message == WM_MW_SAVE_PORTFOLIO || message == WM_APPLY_SETTINGS ||
        message == WM_DESTROY)
        WriteGroup().End();
    if (message == WM_OPEN_TASK) {
        // Answered 1 whatever the block held.
        InitTask(int(wParam), lParam);
        return 1;
    }
    if (message == WM_MW_SAVE_PORTFOLIO)
        return OnSaveRangeBlock(lParam);
    // The log-off save: the pane layout of the market. Answering 0 would refuse the log-off.
    if (message == WM_APPLY_SETTINGS) {
        OnSaveSettingsRequest(int(wParam), int(lParam));
        return 1;
    }
    return KzWindow::WindowProc(message, wParam, lParam);
}

LRESULT CMktWatchDBHandler::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    // Reset for each block. Each open-interest message overwrites it, so it holds the outcome of
    // the last such message in the block.
    m_bWriteFailed = false;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* message, size_t length) {
        // Messages shorter than a header, or of another transaction code, are skipped.
        if (length < size_t(hostmsg::kHeaderSize) || hostmsg::GetTransactionCode(message) != kOpenInterest)
            return;
        // Compares the records stored with the whole records present, so any record the database
        // refused sets the flag.
        m_bWriteFailed = size_t(StoreOpenInterest(message, length)) < OpenInterestRecords(message, length);
    });
    return 0;
}

int CMktWatchDBHandler::StoreOpenInterest(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    // Returns 0 when there is no database or no message, or when the message is shorter than a
    // header.
    if (!db || !message || length < size_t(hostmsg::kHeaderSize))
        return 0;
    const size_t count = OpenInterestRecords(message, length);
    hostmsg::ByteReader in(message, length);
    int stored = 0;
    for (size_t i = 0; i < count; ++i) {
        // Each record is 8 bytes after the header: a 32-bit token, then a 32-bit open interest.
        const size_t r = hostmsg::kHeaderSize + i * 8;
        const u32 token = in.U32(r);
        ldb_oi_info source;
        // Every field starts as all 0xFF bytes. Only the token, the text (zeroed) and current_oi
        // are set; the rest is passed as it stands.
        std::memset(&source, 0xFF, sizeof(source));
        source.token = token;
        std::memset(source.text, 0, sizeof(source.text));
        source.current_oi = in.I32(r + 4);
        // An update result of 0 counts as stored.
        if (db->UpdateFOMktWatchDB(token, &source, int32_t(0)) == 0)
            ++stored;
    }
    return stored;
}

// --- Files and folders ---------------------------------------------------------------------------

long long CMktWatchDBHandler::WatchFileUserId(int market)
{
    // Returns 0 for any market other than 0 and 1.
    if (!IsMarket(market))
        return 0;
    const CMarketSession& s = gApp.m_MarketSession[market];
    // Manager types 1 and 2 name the file after the acting user when one is set (1 or more).
    // Otherwise, and for every other type, the logged-on user's id is used.
    if ((s.m_nManagerType == 1 || s.m_nManagerType == 2) && s.m_lActingUserId >= 1)
        return s.m_lActingUserId;
    return s.m_lUserId;
}

QString CMktWatchDBHandler::WatchFolder(int market)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    // An empty folder makes ReadWatchFile and WriteWatchFile return 0 at once.
    folders.GetPath(folder, market, 13);
    return folder;
}

QString CMktWatchDBHandler::TempWatchFilePath(int market)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, market, 7);
    // Empty when the folder is unknown, which Prepare takes as no temp file to remove.
    return folder.isEmpty() ? QString() : kz::Paths::join(folder, QString::fromLatin1(kTempWatchFile));
}

bool CMktWatchDBHandler::ReadMarketWatchLayout(int market)
{
    CAppRegistry registry(gApp);
    QString panes;
    // True only when the setting is read and holds more than white space.
    return registry.ReadSettingValue(QString::fromLatin1(kz::reg::kPaneInfo), panes, short(market)) &&
           !panes.trimmed().isEmpty();
}

// --- Creation ------------------------------------------------------------------------------------

void CMktWatchDBHandler::Prepare(int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!IsMarket(market) || !db)
        return;
    // Set only past the check above. The destructor, ReadWatchFile and WriteWatchFile compare
    // against m_nMarket before using the kept user id.
    m_nMarket = market;
    m_lFileUserId = WatchFileUserId(market);
    const bool layout = ReadMarketWatchLayout(market);
    // The pane list comes with the layout; a list someone already filled stays as it is.
    if (ShellUtility().CountPanes() == 0) {
        CAppRegistry(gApp).LoadPaneInfo(short(market));
        m_bLoadedPanes = true;
    }
    const int manager = gApp.m_MarketSession[market].m_nManagerType;
    // The database is kept only when a layout was saved, it matches the panes, and the session's
    // manager type is neither 1 nor 2; managers of those types always get a rebuilt database.
    // Example: with no saved layout the database is rebuilt without reading the watch file.
    if (!(layout && IsWatchDBConsistent(market) && manager != 1 && manager != 2)) {
        // All five files are reinitialised and refilled inside one transaction, which lasts until
        // group goes out of scope at the closing brace.
        const auto group = OneTransaction(*db, market);
        for (const int16_t file : kWatchFiles)
            db->InitializeFile(file, 1, int16_t(market), 0, kCompositionRecordType);
        if (layout)
            ReadWatchFile(market);
        BuildWatchTables(market);
    }
    const QString temp = TempWatchFilePath(market);
    // The file is made writable first so that a read-only copy can be removed.
    if (!temp.isEmpty() && QFileInfo(temp).isFile()) {
        MakeWritable(temp);
        QFile::remove(temp);
    }
}

bool CMktWatchDBHandler::IsWatchDBConsistent(int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    UtilityUi& util = ShellUtility();
    // No panes counts as inconsistent, so Prepare rebuilds.
    if (!db || util.CountPanes() == 0)
        return false;
    ldb_watch_composition first{};
    // Any nonzero result from IsCompEmpty counts as inconsistent.
    if (db->IsCompEmpty(&first, int16_t(market)) != 0)
        return false;
    for (int i = 0; i < util.CountPanes(); ++i) {
        const int pane = util.GetPaneIdAt(i);
        const int rows = util.GetPaneRowCount(pane);
        // A row count outside 0 to kRowsPerPane cannot be held by the composition.
        if (rows < 0 || rows > kRowsPerPane)
            return false;
        for (int r = 0; r < rows; ++r) {
            ldb_watch_composition c{};
            // Rows that cannot be read, are empty (token 0) or are free (market type -1) are
            // skipped. Only a filled row without its watch record fails the check.
            if (db->GetCompInfo(int16_t(pane), int16_t(r), &c, int16_t(market)) != 0)
                continue;
            if (c.token == 0 || c.market_type == -1)
                continue;
            ldb_watch_info info{};
            if (db->GetWatchInfo(c.token, c.market_type, c.second_token, &info, int16_t(market)) != 0)
                return false;
        }
    }
    return true;
}

void CMktWatchDBHandler::BuildWatchTables(int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return;
    // First writes kRowsPerPane (500) watch records, each through WriteFoMktWatchDB(0, market).
    for (int i = 0; i < kRowsPerPane; ++i)
        db->WriteFoMktWatchDB(0, int16_t(market));
    UtilityUi& util = ShellUtility();
    const int panes = util.CountPanes();
    // At least two panes' worth of composition records are always written, padded with free
    // records where the pane list is shorter. Example: one pane of 20 rows gives 20 pane records
    // and 480 free ones for index 0, then 500 free ones for index 1, 1000 in all. No panes gives
    // 1000 free ones.
    const int indexes = std::max(2, panes);
    for (int index = 0; index < indexes; ++index) {
        int written = 0;
        if (index < panes) {
            const int pane = util.GetPaneIdAt(index);
            // A negative count becomes 0 and a count above 500 is cut to 500.
            const int rows = std::clamp(util.GetPaneRowCount(pane), 0, kRowsPerPane);
            for (int r = 0; r < rows; ++r) {
                // Each pane row gets a record with the token all ones and market type 0, written
                // with the last argument 0.
                const ldb_watch_composition c = Composition(pane, r, u32(-1), 0, 0);
                db->WriteFoMktWatchCompDB(&c, int16_t(market), 0);
            }
            written = rows;
        }
        // Free records carry pane -1 and are written with the last argument 1.
        const ldb_watch_composition freeRecord = Composition(-1, 0, u32(-1), 0, 0);
        for (int k = written; k < kRowsPerPane; ++k)
            db->WriteFoMktWatchCompDB(&freeRecord, int16_t(market), 1);
    }
}

// --- The watch file ------------------------------------------------------------------------------

int CMktWatchDBHandler::ReadWatchFile(int market)
{
    const QString folder = WatchFolder(market);
    if (folder.isEmpty())
        return 0;
    // The prepared market uses the user id kept at creation; any other market's id is worked out
    // from its session now.
    const long long user = m_nMarket == market ? m_lFileUserId : WatchFileUserId(market);
    const QString current = kz::Paths::join(folder, CMwWatchFile::CurrentFileName(user, market));
    const QString earlier = kz::Paths::join(folder, CMwWatchFile::EarlierFileName(user, market));
    bool isCurrent = true;
    QFile file(current);
    // The earlier file is tried only when the current one cannot be opened, and it is read with
    // its own parser.
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(earlier);
        isCurrent = false;
        if (!file.open(QIODevice::ReadOnly))
            return 0;
    }
    // One byte past the largest file that can be right shows a file that is not.
    const QByteArray bytes = file.read(CMwWatchFile::kMaxTextBytes + 1);
    file.close();
    const CMwWatchFile::Parsed parsed = isCurrent ? CMwWatchFile::ParseText(bytes) : CMwWatchFile::ParseEarlier(bytes);
    if (!parsed.ok) {
        const QString name = QFileInfo(file.fileName()).fileName();
        UtilLog::WriteAppLog(QStringLiteral("Market watch file %1 refused: %2").arg(name, parsed.fault));
        kz::MessageBox(QStringLiteral("The market watch file %1 is damaged and has not been loaded.").arg(name));
        // A refused file is logged and shown to the user, and nothing from it is stored.
        return -1;
    }
    StoreRows(market, parsed.rows, parsed.version);
    // Counts the parsed rows, including any that StoreRows skipped for an unknown security.
    return int(parsed.rows.size());
}

void CMktWatchDBHandler::StoreRows(int market, const std::vector<CMwWatchFile::Row>& rows, int version)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return;
    for (const CMwWatchFile::Row& r : rows) {
        ldb_watch_composition c{};
        // Market type 5 rows are spreads only in the current file version, and they need a known
        // spread contract for both tokens. Every other row, including type 5 rows of an earlier
        // version, needs a known security and is stored with second token 0.
        if (version == CMwWatchFile::kVersion && r.marketType == 5) {
            ldb_spread_contract_info spread{};
            if (db->GetSpdContractInfo(i32(r.token), i32(r.secondToken), &spread) != 0)
                continue;
            c = Composition(r.pane, r.row, r.token, 5, r.secondToken);
        } else {
            ldb_security_info sec{};
            if (db->GetSecurityInfo(i32(r.token), &sec) != 0)
                continue;
            c = Composition(r.pane, r.row, r.token, r.marketType, 0);
        }
        db->WriteFoMktWatchCompDB(&c, int16_t(market), 0);
    }
}

int CMktWatchDBHandler::WriteWatchFile(int market)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    const QString folder = WatchFolder(market);
    if (!db || folder.isEmpty())
        return 0;
    const long long user = m_nMarket == market ? m_lFileUserId : WatchFileUserId(market);
    const QString current = kz::Paths::join(folder, CMwWatchFile::CurrentFileName(user, market));
    const QString earlier = kz::Paths::join(folder, CMwWatchFile::EarlierFileName(user, market));
    // The folder is created only when the current file is missing too.
    if (!QFileInfo::exists(current) && !QDir(folder).exists())
        QDir().mkpath(folder);

    std::vector<CMwWatchFile::Row> rows;
    UtilityUi& util = ShellUtility();
    for (int i = 0; i < util.CountPanes(); ++i) {
        const int pane = util.GetPaneIdAt(i);
        const int count = std::clamp(util.GetPaneRowCount(pane), 0, kRowsPerPane);
        for (int r = 0; r < count; ++r) {
            ldb_watch_composition c{};
            // Panes may be listed under a negative number (a closed pane, see SaveRange), so the
            // composition is read under the absolute number.
            if (db->GetCompInfo(int16_t(std::abs(pane)), int16_t(r), &c, int16_t(market)) != 0)
                continue;
            // Skips empty rows (token 0), placeholders whose all-ones token reads -1 as signed,
            // and free rows with market type 0 or -1.
            if (i32(c.token) < 1 || c.market_type < 1)
                continue;
            rows.push_back({std::abs(pane), r, c.market_type, c.token, c.second_token});
        }
    }
    const QByteArray text = CMwWatchFile::Format(rows);

    // The file is replaced whole: a failed write leaves the last good one.
    if (QFileInfo::exists(current))
        MakeWritable(current);
    // The text is first written under a ".new" name. The current file is removed and replaced by
    // rename only after the whole text was written and flushed.
    const QString partial = current + QStringLiteral(".new");
    QFile out(partial);
    // A failure here removes the partial file, logs, and returns 0 with the current file
    // untouched.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
        out.close();
        QFile::remove(partial);
        UtilLog::WriteAppLog(QStringLiteral("Market watch file %1 could not be written").arg(current));
        return 0;
    }
    out.close();
    QFile::remove(current);
    if (!QFile::rename(partial, current)) {
        QFile::remove(partial);
        UtilLog::WriteAppLog(QStringLiteral("Market watch file %1 could not be written").arg(current));
        return 0;
    }
    // The written file is left read-only; MakeWritable undoes this before the next replacement.
    QFile::setPermissions(current, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
    // The earlier file is removed only once a current one is in place.
    if (QFileInfo::exists(earlier)) {
        MakeWritable(earlier);
        QFile::remove(earlier);
    }
    return 1;
}

// --- Announcements and saves ---------------------------------------------------------------------

BOOL CMktWatchDBHandler::InitTask(int, LPARAM param)
{
    // Each message at least the size of an announcement is copied into an aligned local, and any
    // bytes past that size are ignored. Shorter messages are dropped.
    CUtilBlocks::ConsumeDataBlock(0, param, [this](const unsigned char* bytes, size_t length) {
        if (length < sizeof(MWROWANNOUNCE))
            return;
        MWROWANNOUNCE a;
        std::memcpy(&a, bytes, sizeof a);
        StoreAnnouncement(a);
    });
    return TRUE;
}

void CMktWatchDBHandler::StoreAnnouncement(const MWROWANNOUNCE& a)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    // Only real panes and rows have a place in the composition.
    if (!db || a.pane < 1 || a.pane > kMaxPanes || a.row < 0 || a.row >= kRowsPerPane)
        return;
    const ldb_watch_composition c = Composition(a.pane, a.row, u32(a.token), a.marketType, 0);
    // Stored under the application's current market, not the prepared one, with the final argument
    // 1.
    db->UpdateMktWatchDBOnInitiate(PositionKey(a.pane, a.row), &c, nullptr, int16_t(gApp.m_nCurrentMarket), 1);
}

LRESULT CMktWatchDBHandler::OnSaveRangeBlock(LPARAM lParam)
{
    int result = 0;
    CUtilBlocks::ConsumeDataBlock(0, lParam, [&](const unsigned char* bytes, size_t length) {
        if (length < sizeof(MWSAVEHEADER))
            return;
        MWSAVEHEADER header;
        std::memcpy(&header, bytes, sizeof header);
        // room is the number of whole rows after the header. Example: a header plus 3.5 rows'
        // bytes gives room 3, so a count of 4 is refused.
        const size_t room = (length - sizeof header) / sizeof(MWSAVEROW);
        if (header.count < 0 || size_t(header.count) > room || header.count > kRowsPerPane)
            return;
        // Copied into a vector so that SaveRange reads aligned rows. With a count of 0 every
        // position is outside the rows, so SaveRange reads none.
        std::vector<MWSAVEROW> rows(size_t(header.count));
        if (!rows.empty())
            std::memcpy(rows.data(), bytes + sizeof header, rows.size() * sizeof(MWSAVEROW));
        // Each valid message overwrites result, so the reply is that of the last one; a block with
        // none answers 0.
        result = SaveRange(header, rows.data());
    });
    return result;
}

int CMktWatchDBHandler::SaveRange(const MWSAVEHEADER& header, const MWSAVEROW* rows)
{
    const MWSAVERANGE& q = header.range;
    CKovaPlusDB* db = GetKovaPlusDB();
    const int market = q.market;
    // A pane number outside the list's room (a view that got no pane) stores nothing.
    if (!db || !IsMarket(market) || std::abs(q.pane) < 1 || std::abs(q.pane) > kMaxPanes)
        return 0;
    UtilityUi& util = ShellUtility();
    const int16_t dbIndex = int16_t(market);
    // One transaction covers the whole save, including the watch file read on a reset.
    const auto group = OneTransaction(*db, market);
    // A reset reinitialises only the composition files and reloads them from the watch file. It
    // answers 0 only when that file was refused.
    if (q.reset) {
        for (const int16_t file : kCompositionFiles)
            db->InitializeFile(file, 1, dbIndex, 0, kCompositionRecordType);
        return ReadWatchFile(market) >= 0 ? 1 : 0;
    }
    const int pane = std::abs(q.pane);
    if (q.deleted) {
        // Rows from firstRow (at least 0) up to the pane's row count, cut to 500, become free rows
        // (pane -1, market type -1) written with the last argument 0. The pane entry is then set
        // to -1 and the pane list saved.
        const int count = std::min(util.GetPaneRowCount(pane), kRowsPerPane);
        for (int r = std::max(0, q.firstRow); r < count; ++r) {
            const ldb_watch_composition c = Composition(-1, r, 0, -1, 0);
            db->UpdateMktWatchDBOnInitiate(PositionKey(pane, r), &c, nullptr, dbIndex, 0);
        }
        util.UpdatePaneEntry(pane, -1);
        CAppRegistry(gApp).SavePaneInfo(short(market));
        return 1;
    }
    if (!header.hasRows)
        return 0;
    const int lastFilled = header.lastFilled;
    // The range ends at the last filled row when one is given (0 or more), else at the grid's last
    // row. Example: firstRow 5, lastRow 40 and lastFilled 12 store rows 5 to 12. With lastRow 3
    // instead, last is 3, the ends are swapped, and rows 3 to 5 are stored.
    const int bound = lastFilled >= 0 ? lastFilled : header.gridLast;
    int first = q.firstRow;
    int last = std::min(q.lastRow, bound);
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    // The range is then clamped to rows 0 to 499.
    last = std::min(last, kRowsPerPane - 1);
    const bool details = q.closed || q.storeDetails;
    for (int p = first; p <= last; ++p) {
        // Rows in the message start at firstPosition; positions without a row in the message are
        // skipped.
        const int k = p - header.firstPosition;
        if (k < 0 || k >= header.count)
            continue;
        const MWSAVEROW& row = rows[k];
        ldb_watch_composition c{};
        if (row.token > 0) {
            c = Composition(pane, p, u32(row.token), row.marketType, 0);
            // A row's figures go to the watch record only when the pane is being closed or details
            // were asked for.
            if (details) {
                ldb_watch_info w = WatchInfo(row);
                db->UpdateWatchInfo(w.token, w.market_type, 0, &w, dbIndex, 1);
            }
        } else {
            // A row without a token (0 or less) is stored empty, with market type -1.
            c = Composition(pane, p, 0, -1, 0);
        }
        db->UpdateMktWatchDBOnInitiate(PositionKey(pane, p), &c, nullptr, dbIndex, 1);
    }
    // A closed pane is listed under its negative number with its present row count. An open one
    // gets lastFilled + 1 rows, at least 1.
    if (q.closed)
        util.UpdatePaneEntry(-pane, util.GetPaneRowCount(pane));
    else
        util.UpdatePaneEntry(pane, std::max(lastFilled, 0) + 1);
    // When details are stored for a market other than the current one, its watch file is written
    // at once.
    if (q.storeDetails && market != gApp.m_nCurrentMarket)
        WriteWatchFile(market);
    CAppRegistry(gApp).SavePaneInfo(short(market));
    return 1;
}

int CMktWatchDBHandler::OnSaveSettingsRequest(int market, int reason)
{
    // Only reasons 1, 2, 4 and 6, for markets 0 and 1, save the pane list; the answer is 1 when it
    // was saved.
    if (!IsMarket(market) || (reason != 1 && reason != 2 && reason != 4 && reason != 6))
        return 0;
    return CAppRegistry(gApp).SavePaneInfo(short(market)) ? 1 : 0;
}

void RegisterMktWatchDBHandler()
{
    // The maker builds a new handler, and so runs Prepare, each time it is called.
    CThreadWnd::RegisterStoreMaker(CMktWatchDBHandler::kWindowType,
                                   [] { return static_cast<KzWindow*>(new CMktWatchDBHandler); });
}
