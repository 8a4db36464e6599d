// The report engine's life, its folder and file names, the report messages (a report's start,
// records and finish), its files, and the records of the market index report.
#include "reports/CReport.h"

#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "reports/CReportShared.h"
#include "reports/CRRQData.h"
#include "reports/ReportMessage.h"
#include "reports/ReportWriting.h"
#include "settings/KzPaths.h"
#include "shell/WindowServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <vector>

using namespace kz::reportwriting;

namespace kz::reportwriting {

// Output is cut to 63 characters, and a formatting error gives an empty string.
std::string Printf(const char* format, double value)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, value);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

// Same contract as Printf for any argument list, with a 400-byte buffer, so at most 399 characters
// are kept.
std::string Fmt(const char* format, ...)
{
    char buf[400];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

std::string ReportDate(uint32_t hostTime)
{
    // The buffer starts zeroed, so if the formatter writes nothing the result is an empty string.
    char date[64] = {};
    UtilTime::FormatHostDateTimeSpaced(hostTime, date, nullptr, 1);
    return date;
}

} // namespace kz::reportwriting

// Any market other than 1 becomes 0, the capital market of CCMReport.
CReport::CReport(int market) : m_nMarket(market == 1 ? 1 : 0) {}

CReport::~CReport() { CloseFiles(); }

void CReport::SetDrives(const QString& reportDrive, const QString& logDrive)
{
    // Trimmed, so a padded setting such as " D " still yields the letter D.
    m_strReportDrive = reportDrive.trimmed();
    m_strLogDrive = logDrive.trimmed();
}

namespace {
QString DriveLetter(const QString& reportDrive, const QString& logDrive)
{
    // The report drive wins and the log drive is the fallback; only the first character is used,
    // upper-cased, so "d:" gives "D".
    const QString d = reportDrive.isEmpty() ? logDrive : reportDrive;
    return d.isEmpty() ? QString() : d.left(1).toUpper();
}
} // namespace

QString CReport::GetReportFolderText() const
{
    // A text form built from the drive letter and fixed names; files are actually opened under
    // GetReportFolder.
    const QString drive = DriveLetter(m_strReportDrive, m_strLogDrive);
    return drive + QStringLiteral(":\\KovaZoraData-DSK") +
           (m_nMarket == 0 ? QStringLiteral("\\CMReports") : QStringLiteral("\\ZoraReports")) + QStringLiteral("\\");
}

QString CReport::GetReportFolder() const
{
    const QString root = kz::Paths::driveRoot(DriveLetter(m_strReportDrive, m_strLogDrive));
    // An empty result means there is no report folder: StartReport then shows a file creation
    // error, and RemoveOldestFile does nothing.
    if (root.isEmpty())
        return QString();
    return kz::Paths::join(kz::Paths::join(root, QString::fromLatin1(kz::Paths::kDataFolder)),
                           m_nMarket == 0 ? QStringLiteral("CMReports") : QStringLiteral("ZoraReports"));
}

bool CReport::HandlesCode(int code) const
{
    // Every accepted code maps to a kind 0 to 4 in KindIndex, so after this test the kind arrays
    // are indexed without a range check.
    return code == TC_REPORT_INDEX_DATA || code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA ||
           code == TC_REPORT_TRADES_DATA || IsStatistics(code, m_nMarket);
}

std::string CReport::FormatPrice(int64_t hundredths) const
{
    // Values above the engine's PriceLimit print as "***". Others become two decimals: 12345 gives
    // "123.45" and -5 gives "-0.05".
    if (hundredths > PriceLimit())
        return "***";
    return Printf("%.2f", static_cast<double>(hundredths) / 100.0);
}

std::string CReport::GetReportTitle(int code, int market)
{
    const char* title = "";
    switch (code) {
    case TC_REPORT_OPEN_ORDERS_DATA: title = "OPEN ORDERS REPORT"; break;
    case TC_REPORT_ORDER_LOG_DATA: title = "ORDER LOG REPORT"; break;
    case TC_REPORT_TRADES_DATA: title = "TRADES DONE TODAY REPORT"; break;
    case TC_REPORT_INDEX_DATA: title = "MARKET INDICES REPORT"; break;
    case TC_MARKET_STATISTICS_REPORT: title = "MARKET STATISTICS REPORT"; break;
    case TC_REPORT_MARKET_STATISTICS_2:
        // In the other market this code keeps an empty title, which still gets the padding below.
        if (market == 0)
            title = "MARKET STATISTICS REPORT";
        break;
    default: return std::string();
    }
    char buf[40];
    // Left-justified and padded to 31 characters, so "ORDER LOG REPORT" gains 15 trailing spaces.
    std::snprintf(buf, sizeof buf, "%-*s", 31, title);
    return buf;
}

int CReport::KindIndex(int code, int market)
{
    // Kinds follow the entry order of the resume file: 0 open orders, 1 order log, 2 trades, 3
    // statistics, 4 indices. Codes the engine does not handle give -1.
    switch (code) {
    case TC_REPORT_OPEN_ORDERS_DATA: return 0;
    case TC_REPORT_ORDER_LOG_DATA: return 1;
    case TC_REPORT_TRADES_DATA: return 2;
    case TC_REPORT_INDEX_DATA: return 4;
    default: return IsStatistics(code, market) ? 3 : -1;
    }
}

const char* CReport::ReportLetters(int code, int market)
{
    // These letter tables are indexed by KindIndex, so their order must stay that of the kinds.
    static const char* const letters[] = {"OO", "OL", "TD", "MS", "IN"};
    const int k = KindIndex(code, market);
    return k < 0 ? "" : letters[k];
}

const char* CReport::DataLetters(int code, int market)
{
    static const char* const letters[] = {"OD", "LD", "TT", "MD", "ID"};
    const int k = KindIndex(code, market);
    return k < 0 ? "" : letters[k];
}

const char* CReport::KeyExtension(int code, int market)
{
    static const char* const ext[] = {"A01", "A02", "A03", "A04", "A05"};
    const int k = KindIndex(code, market);
    return k < 0 ? "" : ext[k];
}

char CReport::LevelLetter(int level)
{
    // Only levels 0, 4 and 5 have a letter; any other level adds no letter to the file name.
    switch (level) {
    case 0: return 'D';
    case 4: return 'C';
    case 5: return 'B';
    default: return '\0';
    }
}

QString CReport::ReportFileName(int code, int market, uint32_t reportTime, int userId, int level, bool data)
{
    uint16_t year = 0;
    uint16_t d[3] = {};
    uint16_t t[4] = {};
    UtilTime::SplitHostTime(reportTime, &year, d, t);
    // The name is two two-digit date fields, the user id padded to four digits, a dot, the level
    // letter and the kind letters. User 42 at level 4 for open orders ends in "0042.COO", and its
    // data file in "0042.COD".
    char name[48];
    const char letter = LevelLetter(level);
    // The user id whole: users from 10000 up get five digits rather than sharing one name.
    std::snprintf(name, sizeof name, "%02d%02d%04d.%s%s", d[2] % 100, d[1] % 100, int(int16_t(userId)),
                  letter ? std::string(1, letter).c_str() : "", data ? DataLetters(code, market) : ReportLetters(code, market));
    return QString::fromLatin1(name);
}

QString CReport::ReportKey(int code, int market, int userId)
{
    // Market statistics and market indices are broadcast to everyone: one stored copy under
    // user 0, which is also where the reprint looks for them.
    const int k = KindIndex(code, market);
    if (k < 0)
        return QString();
    // The clamp keeps the id within the five digits of %05d. User 42's open orders are keyed
    // "TRPT00042.A01", and every user's market statistics "TRPT00000.A04".
    const int owner = (k == 3 || k == 4) ? 0 : std::clamp(userId, 0, 99999);
    char key[32];
    std::snprintf(key, sizeof key, "TRPT%05d.%s", owner, KeyExtension(code, market));
    return QString::fromLatin1(key);
}

std::vector<uint8_t> CReport::BuildReportRequest(int market, const std::string& userIdText, const std::string& memberId,
                                                 const std::string& password, const std::string& localAddress)
{
    const bool cm = market == 0;
    // The capital market's request is two bytes longer because its user id is 32 bits at offset
    // 38, where the other market's is 16. Every later field moves by those two bytes, as the
    // paired offsets below show.
    std::vector<uint8_t> m(cm ? 212 : 210, 0);
    hostmsg::SetTransactionCode(m.data(), 1900);
    hostmsg::SetMessageLength(m.data(), int16_t(m.size()));
    // Text fields are filled with spaces to their width and the value is cut to fit, so no field
    // gets a terminator.
    auto text = [&m](std::size_t at, std::size_t width, const std::string& value) {
        std::fill_n(m.begin() + std::ptrdiff_t(at), width, uint8_t(' '));
        std::copy_n(value.begin(), std::min(width, value.size()), m.begin() + std::ptrdiff_t(at));
    };
    // A user id that is not a decimal number goes as 0.
    long long id = 0;
    // Spaces anywhere are skipped, so " 1 2" reads as 12. A non-digit, or a tenth digit, turns the
    // id into 0.
    for (char c : userIdText) {
        if (c == ' ')
            continue;
        if (c < '0' || c > '9' || id > 99999999) {
            id = 0;
            break;
        }
        id = id * 10 + (c - '0');
    }
    hostmsg::ByteWriter w(m);
    if (cm)
        w.U32(38, uint32_t(id));
    else
        w.U16(38, uint16_t(id));
    // An empty password leaves its eight bytes at zero rather than spaces.
    if (!password.empty())
        text(cm ? 42 : 40, 8, password);
    text(cm ? 88 : 86, 5, memberId);
    text(cm ? 166 : 164, 14, localAddress);
    return m;
}

bool CReport::RemoveOldestFile(const QString& ext, bool anyLevel)
{
    const QString folder = GetReportFolder();
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    std::vector<QFileInfo> matching;
    // Suffixes match without regard to case. With anyLevel one leading D, C or B is also allowed,
    // so ext "MS" matches ".MS", ".DMS" and ".cms".
    for (const QFileInfo& fi : files) {
        const QString suffix = fi.suffix();
        if (suffix.compare(ext, Qt::CaseInsensitive) == 0 ||
            (anyLevel && suffix.size() == ext.size() + 1 && QStringLiteral("DCBdcb").contains(suffix.at(0)) &&
             suffix.mid(1).compare(ext, Qt::CaseInsensitive) == 0))
            matching.push_back(fi);
    }
    // At most one file is removed per call, and only when more than seven match.
    if (matching.size() <= 7)
        return false;
    // The oldest by its whole date, not by day and month alone: December's report is older than
    // January's.
    const auto oldest = std::min_element(matching.begin(), matching.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        // Equal times fall back to the file name, so ties always pick the same file.
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    return QFile::remove(oldest->absoluteFilePath());
}

void CReport::RemoveOldReportFiles(int code, int level)
{
    const int k = KindIndex(code, m_nMarket);
    // The lending market's second statistics code keeps all its files.
    if (k < 0 || code == TC_REPORT_1833)
        return;
    // Statistics and indices are pruned across all level letters, for both their report files and
    // their data files.
    if (k == 3 || k == 4) {
        RemoveOldestFile(QString::fromLatin1(ReportLetters(code, m_nMarket)), true);
        RemoveOldestFile(QString::fromLatin1(DataLetters(code, m_nMarket)), true);
        return;
    }
    const char letter = LevelLetter(level);
    // Level 0 and unknown levels keep all their files; only C and B files are pruned, each under
    // its own letter.
    if (level != 4 && level != 5)
        return;
    RemoveOldestFile(QString(QChar(letter)) + QString::fromLatin1(ReportLetters(code, m_nMarket)), false);
    RemoveOldestFile(QString(QChar(letter)) + QString::fromLatin1(DataLetters(code, m_nMarket)), false);
}

// ---------------------------------------------------------------------------------------------
// Message processing

void CReport::ProcessReportMessage(const uint8_t* message, std::size_t size)
{
    ReportMessage msg(message, size);
    // A message no longer than the host header carries no report fields and is dropped.
    if (msg.Size() <= static_cast<std::size_t>(hostmsg::kHeaderSize))
        return;
    const int code = msg.Code();
    if (!HandlesCode(code))
        return;
    // H opens a report, R carries records, D and Q mark the end of the data, and T is the trailer.
    // R, D, Q and T count only while a report file is open for the same code, so messages of
    // another report are ignored.
    switch (msg.Letter()) {
    case 'H':
        m_bDataEnd = false;
        m_bMSDRecord = false;
        m_bMSQRecord = false;
        // The counters restart for each report, because one engine handles report after report.
        m_nPart1Records = m_nPart2Records = m_nPart3Records = 0;
        m_nBlockPart = 1;
        m_bPrintedSeriesBreak = false;
        // The part marks of an earlier report must not end this report's first block.
        m_bPartMarkSeen = false;
        StartReport(code, msg);
        break;
    case 'R':
        if (m_pReportFile && code == m_State.code)
            WriteRecords(code, msg);
        break;
    case 'D':
    case 'Q':
        if (m_pReportFile && code == m_State.code) {
            m_bDataEnd = true;
            m_bPartMarkSeen = true;
            // For statistics, D and Q each set their own flag, so both ends can be recorded within
            // one report.
            if (IsStatistics(code, m_nMarket)) {
                if (msg.Letter() == 'D')
                    m_bMSDRecord = true;
                else
                    m_bMSQRecord = true;
            }
        }
        break;
    case 'T':
        if (m_pReportFile && code == m_State.code)
            FinishReport(code, msg);
        break;
    default: break;
    }
}

void CReport::StartReport(int code, ReportMessage& msg)
{
    // Files still open from an unfinished report are closed, so a new H abandons that report.
    CloseFiles();
    // A report's pages are as long as the printer's (its lines per page less ten); without a
    // printer they keep their length.
    if (kz::Printing* printing = kz::Service<kz::Printing>()) {
        // A printer page of 70 lines gives 60 report lines; a result of zero or less keeps the
        // current length.
        const int lines = printing->PageLength() - 10;
        if (lines > 0)
            m_nLinesPerPage = lines;
    }
    m_State = State();
    m_State.code = code;
    // Header fields taken from the message: time (u32 at 40), level (u16 at 44), member id and
    // name, user id (i16 at 76) and user name.
    m_State.reportTime = msg.U32(40);
    m_State.level = msg.U16(44);
    m_State.memberId = msg.Text(46, 5);
    m_State.memberName = msg.Text(51, 25);
    m_State.userId = msg.I16(76);
    m_State.userName = msg.Text(78, 26);
    m_State.dealerId = m_State.userId;
    m_State.firstRecord = true;
    // A 1-based kind id, the form CRRQData::UpdateResumeFile takes at the trailer.
    m_State.kindId = KindIndex(code, m_nMarket) + 1;

    const QString folder = GetReportFolder();
    m_State.reportKey = ReportKey(code, m_nMarket, m_State.userId);
    const QDir dir(folder);
    m_State.reportPath = dir.filePath(ReportFileName(code, m_nMarket, m_State.reportTime, m_State.userId, m_State.level, false));
    m_State.dataPath = dir.filePath(ReportFileName(code, m_nMarket, m_State.reportTime, m_State.userId, m_State.level, true));
    const int kind = KindIndex(code, m_nMarket);
    // kind cannot be -1 here, because HandlesCode admitted only codes that KindIndex maps.
    m_szLastReport[kind] = m_State.reportPath;
    // Kinds 0 to 2 restart their data and done flags. Statistics and indices instead remember the
    // path that FinishReport copies and then clears.
    if (kind <= 2)
        m_bReportData[kind] = m_bReportDone[kind] = false;
    else if (kind == 3)
        m_szMSReportPath = m_State.reportPath;
    else
        m_szIndexReportPath = m_State.reportPath;

    if (!folder.isEmpty())
        RemoveOldReportFiles(code, m_State.level);

    // If the report file fails, m_pReportFile stays null, so ProcessReportMessage ignores this
    // report's R, D, Q and T messages.
    if (folder.isEmpty() || !OpenReportFile(m_pReportFile, m_State.reportPath)) {
        kz::MessageBox(QStringLiteral("Report file could not be created !"), QStringLiteral("File Creation Error"), MB_OK);
        return;
    }
    // If only the data file fails, the report is still written; WriteLine skips a null file, so
    // only the data lines are lost.
    if (!OpenReportFile(m_pDataFile, m_State.dataPath)) {
        kz::MessageBox(QStringLiteral("Data file could not be created !"), QStringLiteral("File Creation Error"), MB_OK);
        return;
    }
    // Open orders, order log and trades also get a second data file with the data file's base name
    // and the extension NOD, NLD or NTT; if it cannot be opened, a warning is shown and the report
    // goes on.
    const char* alt = code == TC_REPORT_OPEN_ORDERS_DATA ? "NOD"
                      : code == TC_REPORT_ORDER_LOG_DATA ? "NLD"
                      : code == TC_REPORT_TRADES_DATA   ? "NTT"
                                                        : nullptr;
    if (alt) {
        const QFileInfo data(m_State.dataPath);
        const QString altPath = data.dir().filePath(data.completeBaseName() + QLatin1Char('.') + QLatin1String(alt));
        if (!OpenReportFile(m_pAltDataFile, altPath))
            kz::MessageBox(QStringLiteral("Data file could not be created !"), QStringLiteral("File Creation Error"), MB_OK);
    }
}

void CReport::WriteRecords(int code, ReportMessage& msg)
{
    if (code == TC_REPORT_INDEX_DATA) {
        // The headings go out only while the line counter is still below 2.
        if (m_State.lineNo < 2) {
            WriteExchangeHeading();
            WritePageHeader(code);
        }
        WriteIndexRecords(msg);
    } else if (code == TC_REPORT_OPEN_ORDERS_DATA) {
        PrepareOrderRecords(code, msg);
        WriteOpenOrders(code, msg);
    } else if (code == TC_REPORT_ORDER_LOG_DATA) {
        PrepareOrderRecords(code, msg);
        WriteOrderLogRecords(code, msg);
    } else if (IsStatistics(code, m_nMarket)) {
        if (m_State.lineNo <= 1) {
            WriteExchangeHeading();
            WritePageHeader(code);
        }
        // The page test is made once a message: its rows go on the page together.
        if (m_State.lineNo > m_nLinesPerPage)
            PageBreak(code);
        WriteMarketStatsRecords(code, msg);
    } else if (code == TC_REPORT_TRADES_DATA) {
        PrepareTradeRecords(code, msg);
        WriteTradeRecords(code, msg);
    }
    // Only kinds 0 to 2 mark that data was seen; FinishReport reads this to report their status.
    const int kind = KindIndex(code, m_nMarket);
    if (kind >= 0 && kind <= 2)
        m_bReportData[kind] = true;
    m_State.recordsSeen = true;
    m_State.firstRecord = false;
}

void CReport::FinishReport(int code, ReportMessage& /*msg*/)
{
    const int kind = KindIndex(code, m_nMarket);
    // A trailer with no R message before it still yields a page header and a no-records line, and
    // status (1, 1) is reported.
    if (!m_State.recordsSeen) {
        WritePageHeader(code);
        WriteNoRecordsLine(code);
        if (m_ReportStatus)
            m_ReportStatus(1, 1);
    } else {
        if (kind >= 0 && kind <= 2 && m_bReportData[kind]) {
            // The status callback gets the 1-based kind and 0 for a per-user kind that had
            // records.
            if (m_ReportStatus)
                m_ReportStatus(kind + 1, 0);
            m_bReportDone[kind] = true;
        }
        // Totals close the open-orders and trades reports and a trailer closes statistics; the
        // order log and indices end with the end line alone.
        if (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_TRADES_DATA)
            WriteEndTotals(code);
        else if (IsStatistics(code, m_nMarket))
            WriteMarketStatsTrailer();
        WriteEndOfReportLine(code);
    }
    // The files are closed before printing and copying, so every buffered line is on disk when the
    // files are read back.
    CloseFiles();

    // The print choice is settled at the trailer of every report; the broadcast reports are
    // then laid out on the printer and, when that worked, printed raw.
    SettlePrintChoice(int(m_nPrintClass));
    const QString folder = GetReportFolder();
    QString copyFrom = m_State.reportPath;
    // For statistics and indices the print class is reset, the data file is printed when the
    // choice allows, and the copy comes from the remembered path, which is then cleared.
    if (kind == 3 || kind == 4) {
        m_nPrintClass = 0;
        if (m_bPrintChoice) {
            // Statistics print in mode 0 and indices in mode 1; pending reports are printed only
            // after this layout succeeds.
            if (PrintMarketReport(code, m_State.dataPath, kind == 3 ? 0 : 1))
                PrintPendingReports(int(m_nPrintClass));
            else if (kind == 3)
                kz::MessageBox(QStringLiteral("MS Report cant be printed"), QStringLiteral("Report Printing Error"),
                               MB_OK | MB_ICONERROR);
            else
                kz::MessageBox(QStringLiteral("Index Report cant be printed"), QStringLiteral("Report Error"),
                               MB_OK | MB_ICONERROR);
        }
        QString& path = kind == 3 ? m_szMSReportPath : m_szIndexReportPath;
        copyFrom = path;
        path.clear();
    }
    // The finished report is copied under its key in the report folder, for example
    // "TRPT00042.A01", replacing the earlier copy.
    if (!CopyReportFile(QDir(folder).filePath(m_State.reportKey), copyFrom))
        kz::MessageBox(QStringLiteral("File Creation Error : ") + m_State.reportKey, QStringLiteral("File Error"),
                       MB_OK | MB_ICONERROR);
    // The report's time is stored in its user's resume file under the 1-based kind.
    CRRQData::UpdateResumeFile(folder, m_State.userId, m_State.kindId, m_State.reportTime);
}

// ---------------------------------------------------------------------------------------------
// Files

bool CReport::OpenReportFile(std::FILE*& file, const QString& path)
{
    // The slot's old handle is closed first, so reopening a slot does not leave the previous file
    // open.
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    // The parent folder is created as needed; an empty path fails at once.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // "wb" truncates an existing file of the same name, and binary mode leaves line ends entirely
    // to WriteLine.
    file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
        // errno is saved before the message box can change it. EBUSY and ETXTBSY read as file in
        // use; any other cause shows its number.
        const int cause = errno;
        kz::MessageBox(cause == EBUSY || cause == ETXTBSY ? QStringLiteral("File Creation Error : File in use!")
                                                          : QStringLiteral("File Creation Error : ") + QString::number(cause),
                       QStringLiteral("File Error"), MB_OK);
    }
    return file != nullptr;
}

void CReport::CloseFiles()
{
    if (m_pReportFile)
        std::fclose(m_pReportFile);
    if (m_pDataFile)
        std::fclose(m_pDataFile);
    if (m_pAltDataFile)
        std::fclose(m_pAltDataFile);
    // Nulling the pointers makes a second call do nothing and shows the message handlers that no
    // report is open.
    m_pReportFile = nullptr;
    m_pDataFile = nullptr;
    m_pAltDataFile = nullptr;
}

bool CReport::CopyReportFile(const QString& destination, const QString& source)
{
    if (destination.isEmpty() || source.isEmpty() || !QFile::exists(source))
        return false;
    // The copy goes to destination + ".new" and is then renamed over the destination, so the key
    // file holds either the old or the new copy. Any leftover temporary file is removed first,
    // because QFile::copy does not overwrite an existing file.
    const QString temp = destination + QStringLiteral(".new");
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

void CReport::WriteLine(std::FILE* file, const std::string& text)
{
    if (!file)
        return;
    // Text-mode files of the reports: every line end is stored as CR LF.
    std::string out;
    out.reserve(text.size() + 4);
    // "A\nB" is written as A, CR, LF, B.
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    std::fwrite(out.data(), 1, out.size(), file);
}

// A form feed alone, which WriteLine leaves unchanged since it holds no line end.
void CReport::WriteFormFeed() { WriteLine(m_pReportFile, "\f"); }

// ---------------------------------------------------------------------------------------------
// The market index report

void CReport::WriteIndexRecords(ReportMessage& msg)
{
    constexpr std::size_t first = 42;
    // The record count is the u16 at offset 40. BoundedCount checks it against records of
    // kIndexRecordSize bytes starting at offset 42.
    const int count = msg.BoundedCount(msg.U16(40), first, kIndexRecordSize);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i) * kIndexRecordSize;
        const std::string name = msg.Text(at, 24);
        std::string values[8];
        // Eight 32-bit values follow the 24-byte name, four bytes apart.
        const std::size_t offsets[8] = {24, 28, 32, 36, 40, 44, 48, 52};
        for (int f = 0; f < 8; ++f) {
            const int32_t v = msg.I32(at + offsets[f]);
            // The sixth value is a percentage: -125 gives "   -1.25%". The others go through
            // FormatPrice.
            values[f] = f == 5 ? Printf("%8.2f", v / 100.0) + "%" : FormatPrice(v);
        }
        // Data line: each text cut by the next comma; always 116 characters and the line end.
        ReportLine data(116);
        data.Place(0, name);
        // Commas sit every ten columns from 26. Each field after a comma is 9 wide except the
        // last, which is 19, so the line ends at 97 + 19 = 116.
        const int commas[8] = {26, 36, 46, 56, 66, 76, 86, 96};
        for (int f = 0; f < 8; ++f) {
            data.Place(commas[f], ",");
            data.Field(commas[f] + 1, f == 7 ? 19 : 9, values[f]);
        }
        WriteLine(m_pDataFile, data.Text() + "\n");

        // Report line: the values right-aligned in their fields; not counted for the page.
        ReportLine line(kWideWidth);
        line.Place(0, name);
        // Report columns start one past each comma column, from 27 to 97, each 9 wide.
        const int starts[8] = {27, 37, 47, 57, 67, 77, 87, 97};
        for (int f = 0; f < 8; ++f)
            line.RightAlign(starts[f], 9, values[f]);
        WriteReportLine(line.Text() + "\n");
    }
}
