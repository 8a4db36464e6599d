#include "reports/CReport.h"

#include "core/ByteWriter.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "reports/CRRQData.h"
#include "reports/ReportMessage.h"
#include "reports/ReportWriting.h"
#include "session/CAppSession.h"
#include "settings/KzPaths.h"
#include "shell/CConfig.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

using namespace kz::reportwriting;

namespace {

constexpr const char* kExchangeHeading = "VELDMARK EXCHANGE LIMITED";
constexpr const char* kPageCaption = "PAGE        :";
constexpr const char* kDateCaption = "REPORT DATE :";

bool IsStatistics(int code, int market)
{
    return code == TC_MARKET_STATISTICS_REPORT ||
           code == (market == 1 ? TC_REPORT_1833 : TC_REPORT_MARKET_STATISTICS_2);
}

} // namespace

namespace kz::reportwriting {

std::string Printf(const char* format, double value)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, value);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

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
    char date[64] = {};
    UtilTime::FormatHostDateTimeSpaced(hostTime, date, nullptr, 1);
    return date;
}

} // namespace kz::reportwriting

CReport::CReport(int market) : m_nMarket(market == 1 ? 1 : 0) {}

CReport::~CReport() { CloseFiles(); }

void CReport::SetDrives(const QString& reportDrive, const QString& logDrive)
{
    m_strReportDrive = reportDrive.trimmed();
    m_strLogDrive = logDrive.trimmed();
}

namespace {
QString DriveLetter(const QString& reportDrive, const QString& logDrive)
{
    const QString d = reportDrive.isEmpty() ? logDrive : reportDrive;
    return d.isEmpty() ? QString() : d.left(1).toUpper();
}
} // namespace

QString CReport::GetReportFolderText() const
{
    const QString drive = DriveLetter(m_strReportDrive, m_strLogDrive);
    return drive + QStringLiteral(":\\KovaZoraData-DSK") +
           (m_nMarket == 0 ? QStringLiteral("\\CMReports") : QStringLiteral("\\ZoraReports")) + QStringLiteral("\\");
}

QString CReport::GetReportFolder() const
{
    const QString root = kz::Paths::driveRoot(DriveLetter(m_strReportDrive, m_strLogDrive));
    if (root.isEmpty())
        return QString();
    return kz::Paths::join(kz::Paths::join(root, QString::fromLatin1(kz::Paths::kDataFolder)),
                           m_nMarket == 0 ? QStringLiteral("CMReports") : QStringLiteral("ZoraReports"));
}

bool CReport::HandlesCode(int code) const
{
    return code == TC_REPORT_INDEX_DATA || code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA ||
           code == TC_REPORT_TRADES_DATA || IsStatistics(code, m_nMarket);
}

std::string CReport::FormatPrice(int64_t hundredths) const
{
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
        if (market == 0)
            title = "MARKET STATISTICS REPORT";
        break;
    default: return std::string();
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%-*s", 31, title);
    return buf;
}

int CReport::KindIndex(int code, int market)
{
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
    const int owner = (k == 3 || k == 4) ? 0 : std::clamp(userId, 0, 99999);
    char key[32];
    std::snprintf(key, sizeof key, "TRPT%05d.%s", owner, KeyExtension(code, market));
    return QString::fromLatin1(key);
}

std::vector<uint8_t> CReport::BuildReportRequest(int market, const std::string& userIdText, const std::string& memberId,
                                                 const std::string& password, const std::string& localAddress)
{
    const bool cm = market == 0;
    std::vector<uint8_t> m(cm ? 212 : 210, 0);
    hostmsg::SetTransactionCode(m.data(), 1900);
    hostmsg::SetMessageLength(m.data(), int16_t(m.size()));
    auto text = [&m](std::size_t at, std::size_t width, const std::string& value) {
        std::fill_n(m.begin() + std::ptrdiff_t(at), width, uint8_t(' '));
        std::copy_n(value.begin(), std::min(width, value.size()), m.begin() + std::ptrdiff_t(at));
    };
    // A user id that is not a decimal number goes as 0.
    long long id = 0;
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
    for (const QFileInfo& fi : files) {
        const QString suffix = fi.suffix();
        if (suffix.compare(ext, Qt::CaseInsensitive) == 0 ||
            (anyLevel && suffix.size() == ext.size() + 1 && QStringLiteral("DCBdcb").contains(suffix.at(0)) &&
             suffix.mid(1).compare(ext, Qt::CaseInsensitive) == 0))
            matching.push_back(fi);
    }
    if (matching.size() <= 7)
        return false;
    // The oldest by its whole date, not by day and month alone: December's report is older than
    // January's.
    const auto oldest = std::min_element(matching.begin(), matching.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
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
    if (k == 3 || k == 4) {
        RemoveOldestFile(QString::fromLatin1(ReportLetters(code, m_nMarket)), true);
        RemoveOldestFile(QString::fromLatin1(DataLetters(code, m_nMarket)), true);
        return;
    }
    const char letter = LevelLetter(level);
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
    if (msg.Size() <= static_cast<std::size_t>(hostmsg::kHeaderSize))
        return;
    const int code = msg.Code();
    if (!HandlesCode(code))
        return;
    switch (msg.Letter()) {
    case 'H':
        m_bDataEnd = false;
        m_bMSDRecord = false;
        m_bMSQRecord = false;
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
    CloseFiles();
    // A report's pages are as long as the printer's (its lines per page less ten); without a
    // printer they keep their length.
    if (kz::Printing* printing = kz::Service<kz::Printing>()) {
        const int lines = printing->PageLength() - 10;
        if (lines > 0)
            m_nLinesPerPage = lines;
    }
    m_State = State();
    m_State.code = code;
    m_State.reportTime = msg.U32(40);
    m_State.level = msg.U16(44);
    m_State.memberId = msg.Text(46, 5);
    m_State.memberName = msg.Text(51, 25);
    m_State.userId = msg.I16(76);
    m_State.userName = msg.Text(78, 26);
    m_State.dealerId = m_State.userId;
    m_State.firstRecord = true;
    m_State.kindId = KindIndex(code, m_nMarket) + 1;

    const QString folder = GetReportFolder();
    m_State.reportKey = ReportKey(code, m_nMarket, m_State.userId);
    const QDir dir(folder);
    m_State.reportPath = dir.filePath(ReportFileName(code, m_nMarket, m_State.reportTime, m_State.userId, m_State.level, false));
    m_State.dataPath = dir.filePath(ReportFileName(code, m_nMarket, m_State.reportTime, m_State.userId, m_State.level, true));
    const int kind = KindIndex(code, m_nMarket);
    m_szLastReport[kind] = m_State.reportPath;
    if (kind <= 2)
        m_bReportData[kind] = m_bReportDone[kind] = false;
    else if (kind == 3)
        m_szMSReportPath = m_State.reportPath;
    else
        m_szIndexReportPath = m_State.reportPath;

    if (!folder.isEmpty())
        RemoveOldReportFiles(code, m_State.level);

    if (folder.isEmpty() || !OpenReportFile(m_pReportFile, m_State.reportPath)) {
        kz::MessageBox(QStringLiteral("Report file could not be created !"), QStringLiteral("File Creation Error"), MB_OK);
        return;
    }
    if (!OpenReportFile(m_pDataFile, m_State.dataPath)) {
        kz::MessageBox(QStringLiteral("Data file could not be created !"), QStringLiteral("File Creation Error"), MB_OK);
        return;
    }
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
    const int kind = KindIndex(code, m_nMarket);
    if (kind >= 0 && kind <= 2)
        m_bReportData[kind] = true;
    m_State.recordsSeen = true;
    m_State.firstRecord = false;
}

void CReport::FinishReport(int code, ReportMessage& /*msg*/)
{
    const int kind = KindIndex(code, m_nMarket);
    if (!m_State.recordsSeen) {
        WritePageHeader(code);
        WriteNoRecordsLine(code);
        if (m_ReportStatus)
            m_ReportStatus(1, 1);
    } else {
        if (kind >= 0 && kind <= 2 && m_bReportData[kind]) {
            if (m_ReportStatus)
                m_ReportStatus(kind + 1, 0);
            m_bReportDone[kind] = true;
        }
        if (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_TRADES_DATA)
            WriteEndTotals(code);
        else if (IsStatistics(code, m_nMarket))
            WriteMarketStatsTrailer();
        WriteEndOfReportLine(code);
    }
    CloseFiles();

    // The print choice is settled at the trailer of every report; the broadcast reports are
    // then laid out on the printer and, when that worked, printed raw.
    SettlePrintChoice(int(m_nPrintClass));
    const QString folder = GetReportFolder();
    QString copyFrom = m_State.reportPath;
    if (kind == 3 || kind == 4) {
        m_nPrintClass = 0;
        if (m_bPrintChoice) {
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
    if (!CopyReportFile(QDir(folder).filePath(m_State.reportKey), copyFrom))
        kz::MessageBox(QStringLiteral("File Creation Error : ") + m_State.reportKey, QStringLiteral("File Error"),
                       MB_OK | MB_ICONERROR);
    CRRQData::UpdateResumeFile(folder, m_State.userId, m_State.kindId, m_State.reportTime);
}

// ---------------------------------------------------------------------------------------------
// Printing

void CReport::SettlePrintChoice(int printClass)
{
    const bool broadcast = printClass == 0;
    int market = m_nMarket;
    QString user = QString::number(m_State.userId);
    if (broadcast) {
        user = QStringLiteral("0");
        if (gApp.GetLoggedOnMarketCount() > 0) {
            // The user signed on to the market logged on last decides.
            market = gApp.m_nCurrentMarket == 1 ? 1 : 0;
            user = QString::number(gApp.m_MarketSession[market].m_lSignOnUserId);
        }
    }
    const QString question = broadcast ? QStringLiteral("Do you want to print Broadcast Reports ?")
                                       : QStringLiteral("Do you want to print Interactive Reports ?");
    CConfig& config = CConfig::Profile(market);
    if (config.LoadUserSettings(user, u16(market))) {
        m_bPrintChoice = uint32_t(broadcast ? config.UserSettings().BstRptPrint : config.UserSettings().IntRptPrint) ? 1 : 0;
        return;
    }
    bool save = false;
    if (kz::Printing* printing = kz::Service<kz::Printing>())
        m_bPrintChoice = printing->AskPrintChoice(question, &save) ? 1 : 0;
    else
        m_bPrintChoice = kz::MessageBox(question, QStringLiteral("Report Printing Option"), MB_YESNO | MB_ICONQUESTION) == IDYES
                             ? 1 : 0;
    m_bSaveChoice = save ? 1 : 0;
    (broadcast ? config.UserSettings().BstRptPrint : config.UserSettings().IntRptPrint) = int(m_bPrintChoice);
    if (m_bSaveChoice)
        config.StoreUserSettings(user, u16(market));
}

void CReport::PrintPendingReports(int printClass)
{
    SettlePrintChoice(printClass);
    if (printClass == 0) {
        // The market statistics, and on the capital market the market index; the lending
        // market's index report is printed by its page print alone.
        if (!m_szLastReport[3].isEmpty()) {
            PrintReport(m_szMSReportPath, 3);
            m_szLastReport[3].clear();
        }
        if (m_nMarket == 0 && !m_szLastReport[4].isEmpty()) {
            PrintReport(m_szIndexReportPath, 4);
            m_szLastReport[4].clear();
        }
        return;
    }
    static const char* const kIncomplete[3] = {
        "\n Open Order Report Not Complete\n            -- Contact Support\n\n\n Continue Printing Anyway ?",
        "\n Order Log Report Not Complete\n            -- Contact Support\n\n\n Continue Printing Anyway ?",
        "\n Trades Done Today Report Not Complete\n                   -- Contact Support\n\n\n Continue Printing Anyway ?",
    };
    for (int kind = 2; kind >= 0; --kind) {
        // A report without records, or whose trailer has not come, waits for a later call.
        if (m_szLastReport[kind].isEmpty() || !m_bReportData[kind] || !m_bReportDone[kind])
            continue;
        if (m_bReportComplete[kind] ||
            kz::MessageBox(QString::fromLatin1(kIncomplete[kind]), QStringLiteral("Report Status"),
                           MB_YESNO | MB_ICONQUESTION) == IDYES)
            PrintReport(m_szLastReport[kind], kind);
        m_szLastReport[kind].clear();
        m_bReportData[kind] = false;
    }
}

QString CReport::SpoolPath(const QString& reportPath, int kind)
{
    const QFileInfo info(reportPath);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    return info.dir().filePath(base + QStringLiteral(".pr") + QString::number(kind + 1));
}

void CReport::PrintReport(const QString& path, int kind)
{
    static const char* const kTitles[5] = {"OPEN ORDERS REPORT", "ORDER LOG REPORT", "TRADES DONE TODAY REPORT",
                                           "MARKET STATISTICS REPORT", "MARKET INDEX REPORT"};
    if (path.isEmpty() || kind < 0 || kind > 4)
        return;
    const QFileInfo info(path);
    if (m_nMarket == 1 && kind <= 2) {
        // The lending market keeps a copy under "Trpt" and the report's user id part.
        const QString name = info.fileName();
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString user = (dot < 0 ? name : name.left(dot)).mid(4);
        CopyReportFile(info.dir().filePath(QStringLiteral("Trpt") + user + QLatin1Char('.') +
                                           QString::fromLatin1(KeyExtension(kind == 0   ? TC_REPORT_OPEN_ORDERS_DATA
                                                                            : kind == 1 ? TC_REPORT_ORDER_LOG_DATA
                                                                                        : TC_REPORT_TRADES_DATA,
                                                                            m_nMarket))),
                       path);
    }
    const QString spool = SpoolPath(path, kind);
    CopyReportFile(spool, path);
    if (!m_bPrintChoice)
        return;
    QFile file(spool);
    if (!file.open(QIODevice::ReadOnly)) {
        kz::MessageBox(QStringLiteral("File Open Error for Reading: ") + QString::number(int(file.error())),
                       QStringLiteral("File Error"), MB_OK);
        return;
    }
    constexpr qint64 kMaxReportBytes = 64 * 1024 * 1024;
    if (file.size() > kMaxReportBytes)
        return;
    // The report file already ends its lines with CR LF: its bytes go to the printer unchanged.
    const QByteArray bytes = file.readAll();
    const std::string text(bytes.constData(), std::size_t(bytes.size()));
    if (kz::Printing* printing = kz::Service<kz::Printing>())
        printing->PrintRaw(kTitles[kind], text, 1);
}

bool CReport::ReadReportLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Report files are small text files; a size bound keeps a stray file from filling memory.
    constexpr qint64 kMaxReportBytes = 64 * 1024 * 1024;
    if (file.size() > kMaxReportBytes)
        return false;
    const QByteArray bytes = file.readAll();
    lines.clear();
    QByteArray line;
    for (char c : bytes) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines << QString::fromLatin1(line);
            line.clear();
        } else if (c == '\f') {
            // The print view lays out its own pages by the printer's page length: the report
            // file's page breaks are dropped rather than printed as a glyph.
            if (!line.isEmpty())
                lines << QString::fromLatin1(line);
            line.clear();
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines << QString::fromLatin1(line);
    return true;
}

bool CReport::PrintReportFile(const QString& path)
{
    QStringList lines;
    if (!ReadReportLines(path, lines) || lines.isEmpty())
        return false;
    return reportprint::Print(lines, false);
}

bool CReport::ReprintStoredCopy(int code, int userId, int copies)
{
    const QString folder = GetReportFolder();
    const QString key = ReportKey(code, m_nMarket, userId);
    if (folder.isEmpty() || key.isEmpty() || copies < 1)
        return false;
    const QString path = QDir(folder).filePath(key);
    QStringList lines;
    if (!ReadReportLines(path, lines) || lines.isEmpty()) {
        kz::MessageBox(QStringLiteral("File Open Error for Reading: ") + QDir::toNativeSeparators(path),
                       QStringLiteral("Report Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    for (int i = 0; i < copies; ++i)
        if (!reportprint::Print(lines, false))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

bool CReport::OpenReportFile(std::FILE*& file, const QString& path)
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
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
    m_pReportFile = nullptr;
    m_pDataFile = nullptr;
    m_pAltDataFile = nullptr;
}

bool CReport::CopyReportFile(const QString& destination, const QString& source)
{
    if (destination.isEmpty() || source.isEmpty() || !QFile::exists(source))
        return false;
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
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    std::fwrite(out.data(), 1, out.size(), file);
}

void CReport::WriteFormFeed() { WriteLine(m_pReportFile, "\f"); }

// ---------------------------------------------------------------------------------------------
// Shared lines

void CReport::WriteExchangeHeading()
{
    ReportLine line(80);
    line.Place(20, kExchangeHeading);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
}

void CReport::WritePageHeader(int code)
{
    const bool ms = IsStatistics(code, m_nMarket);
    const bool ix = code == TC_REPORT_INDEX_DATA;
    const bool order = code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA || code == TC_REPORT_TRADES_DATA;
    ++m_State.pageNo;
    m_State.lineNo = 1;
    ReportLine line(80);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    // The title line is followed by an empty line; the pair counts as one.
    line.Place(30, GetReportTitle(code, m_nMarket));
    WriteReportLine(line.Text() + "\n\n");
    ++m_State.lineNo;
    const std::string page = std::to_string(m_State.pageNo);
    const std::string date = ReportDate(m_State.reportTime);
    if (ms || ix) {
        ReportLine p(80);
        p.Place(50, kPageCaption);
        p.Place(64, page);
        WriteReportLine(p.Text().substr(0, 64 + page.size()) + "\n");
        ++m_State.lineNo;
        ReportLine d(80);
        d.Place(50, kDateCaption);
        d.Place(64, date);
        WriteReportLine(d.Text() + "\n");
        ++m_State.lineNo;
    }
    if (m_bDataEnd) {
        m_bDataEnd = false;
        const ReportLine blank(80);
        WriteReportLine(blank.Text() + "\n");
        ReportLine caption(80);
        if (m_bMSDRecord)
            caption.Place(1, " ");
        WriteReportLine(caption.Text() + "\n");
        WriteReportLine(blank.Text() + "\n");
        m_State.lineNo += 3;
    }
    if (ms) {
        // The market line counts twice.
        ReportLine market(80);
        market.Place(1, std::string("MARKET :") + GetBookTypeText(m_State.bookType == 0 ? 1 : m_State.bookType).substr(0, 7));
        WriteReportLine(market.Text() + "\n");
        m_State.lineNo += 2;
    }
    if (order) {
        ReportLine id(80);
        id.Place(0, "TM ID  :");
        id.Place(12, m_State.memberId);
        id.Place(50, kPageCaption);
        id.Place(64, page + ".");
        WriteReportLine(id.Text() + "\n");
        ReportLine name(80);
        name.Place(0, "TM NAME:");
        name.Place(12, m_State.memberName);
        name.Place(50, kDateCaption);
        name.Place(64, date);
        WriteReportLine(name.Text() + "\n");
        ReportLine user(80);
        user.Place(0, "USER ID:");
        user.Place(12, Fmt("%-*.0d", 4, m_State.userId));
        user.Place(17, m_State.level == 4 ? "(CORPORATE MANAGER)" : m_State.level == 5 ? "(BRANCH MANAGER)" : "DEALER");
        WriteReportLine(user.Text() + "\n");
        m_State.lineNo += 3;
    }
    if (order || m_State.pageNo == 1) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
    WriteHeadingLines(code);
    // The lending market's pages go straight from the headings to what follows them.
    if (m_nMarket == 0) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
    if (order)
        WriteBranchDealerHeading();
}

void CReport::WriteHeadingLines(int code)
{
    auto wide = [this](const char* text) {
        ReportLine line(kWideWidth);
        line.Place(1, text);
        WriteReportLine(line.Text() + "\n");
        ++m_State.lineNo;
    };
    auto narrow = [this](const char* text) {
        ReportLine line(80);
        line.Place(0, text);
        WriteReportLine(line.Text() + "\n");
        ++m_State.lineNo;
    };
    if (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA) {
        narrow("ORDER NO          B/S         QTY    BAL QTY         PRICE      BAL VALUE");
        narrow("PARTCPT    PRO/CLI      A/C No    TIME      LB TERM  MF QTY ORD DUR TRIG PRICE");
        narrow(code == TC_REPORT_OPEN_ORDERS_DATA
                   ? "DISCL QTY  DISPL QTY          REMARKS    "
                   : "DISCL QTY  DISPL QTY      REMARKS                    ACTIVITY    CXL/MOD DEALER");
    } else if (code == TC_REPORT_TRADES_DATA) {
        narrow("B/S     ORD NO      TRD NO   TRD QTY     PRICE      TRD VALUE  TIME   A/C NO ");
        narrow("PC CODE     ACTIVITY   ");
    }
    if (IsStatistics(code, m_nMarket)) {
        if (m_nMarket == 0) {
            wide("SYMBOL    SER   PREV      OPEN      HIGH      LOW       CLOSE   EX       QTY    VALUE         PREV 52 WEEK ");
            wide("                CLOSE     PRICE     PRICE     PRICE     PRICE   IND    TRADED (In Lacs)      HIGH       LOW");
        } else {
            wide(" SYMBOL    SER   SETTLEMENT   PREV      OPEN      HIGH      LOW      CLOSE   EX       QTY    VALUE");
            wide("                 DATE        CLOSE     PRICE     PRICE     PRICE     PRICE   IND    TRADED (In Lacs)");
            wide("                                                                                    LIFETIME");
            if (code == TC_REPORT_1833) {
                wide("                                                                                  HIGH   LOW");
                WriteReportLine(ReportLine(80).Text() + "\n");
                ++m_State.lineNo;
            }
        }
    }
    if (code == TC_REPORT_INDEX_DATA) {
        wide("INDEX NAME                   PREV      OPEN      HIGH      LOW       CLOSE     %CHG       PREV 52 WEEK ");
        wide("                             CLOSE     INDEX     INDEX     INDEX     INDEX               HIGH       LOW");
    }
}

namespace {

// The no-records and end lines of each report kind (KindIndex).
struct KindLines
{
    const char* noRecords;
    const char* end;
};
constexpr KindLines kKindLines[] = {
    {"**** NO OPEN ORDER RECORDS FOR THIS REPORT ****", "******   END OF OPEN ORDER  REPORT ******"},
    {"****** NO ORDER LOG RECORDS FOR THIS REPORT ******", "******   END OF ORDER LOG REPORT ******"},
    {"****** NO TRADES DONE TODAY RECORDS FOR THIS REPORT ******", "******   END OF TRADES DONE TODAY REPORT ****** "},
    {"****** NO MARKET STATISTICS RECORDS FOR THIS REPORT ******", "******   END OF MARKET STATISTICS REPORT ******"},
    {"****** NO MARKET INDICES  RECORDS FOR THIS REPORT ******", "******   END OF MARKET INDICES  REPORT ******"},
};

const KindLines* LinesOfKind(int kind)
{
    return kind >= 0 && kind < int(std::size(kKindLines)) ? &kKindLines[kind] : nullptr;
}

} // namespace

void CReport::WriteNoRecordsLine(int code)
{
    const KindLines* lines = LinesOfKind(KindIndex(code, m_nMarket));
    ReportLine line(80);
    if (lines)
        line.Place(20, lines->noRecords);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
}

void CReport::WriteEndOfReportLine(int code)
{
    const KindLines* lines = LinesOfKind(KindIndex(code, m_nMarket));
    ReportLine line(80);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    if (!lines)
        return;
    // The end line is followed by an empty line; the pair counts as one.
    line.Place(20, lines->end);
    WriteReportLine(line.Text() + "\n\n");
    ++m_State.lineNo;
}

// ---------------------------------------------------------------------------------------------
// The market index report

void CReport::WriteIndexRecords(ReportMessage& msg)
{
    constexpr std::size_t first = 42;
    const int count = msg.BoundedCount(msg.U16(40), first, kIndexRecordSize);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = first + static_cast<std::size_t>(i) * kIndexRecordSize;
        const std::string name = msg.Text(at, 24);
        std::string values[8];
        const std::size_t offsets[8] = {24, 28, 32, 36, 40, 44, 48, 52};
        for (int f = 0; f < 8; ++f) {
            const int32_t v = msg.I32(at + offsets[f]);
            values[f] = f == 5 ? Printf("%8.2f", v / 100.0) + "%" : FormatPrice(v);
        }
        // Data line: each text cut by the next comma; always 116 characters and the line end.
        ReportLine data(116);
        data.Place(0, name);
        const int commas[8] = {26, 36, 46, 56, 66, 76, 86, 96};
        for (int f = 0; f < 8; ++f) {
            data.Place(commas[f], ",");
            data.Field(commas[f] + 1, f == 7 ? 19 : 9, values[f]);
        }
        WriteLine(m_pDataFile, data.Text() + "\n");

        // Report line: the values right-aligned in their fields; not counted for the page.
        ReportLine line(kWideWidth);
        line.Place(0, name);
        const int starts[8] = {27, 37, 47, 57, 67, 77, 87, 97};
        for (int f = 0; f < 8; ++f)
            line.RightAlign(starts[f], 9, values[f]);
        WriteReportLine(line.Text() + "\n");
    }
}

// ---------------------------------------------------------------------------------------------
// What the order and trade reports share: the order record and its texts, the grouping lines
// (branch and dealer, security, book) and the totals.

namespace kz::reportwriting {

std::string Quantity(int32_t quantity)
{
    char buf[64] = {};
    UtilText::FormatQuantityInt(quantity, buf);
    return buf;
}

std::string CutAtBlank(const std::string& text) { return text.substr(0, text.find(' ')); }

std::string Last(const std::string& text, std::size_t n) { return text.size() > n ? text.substr(text.size() - n) : text; }

RecordBlock ReadRecordBlock(const ReportMessage& msg, std::size_t first, int recordSize)
{
    return {msg.BoundedCount(msg.I16(68), first, recordSize), msg.I16(40), msg.Text(42, 25)};
}

namespace {

// The order record's fields, by their offset in the record.
constexpr ReportField<OrderRecord> kOrderFields[] = {
    {&OrderRecord::symbol, 0, 10},
    {&OrderRecord::series, 10, 2},
    {&OrderRecord::bookType, 12},
    {&OrderRecord::orderNo, 14},
    {&OrderRecord::quantity, 22},
    {&OrderRecord::balance, 26},
    {&OrderRecord::disclosed, 30},
    {&OrderRecord::displayed, 34},
    {&OrderRecord::price, 38},
    {&OrderRecord::trigger, 42},
    {&OrderRecord::minFill, 46},
    {&OrderRecord::goodTill, 50},
    {&OrderRecord::account, 54, 10},
    {&OrderRecord::remarks, 64, 21},
    {&OrderRecord::participant, 85, 12},
    {&OrderRecord::entryTime, 98},
    {&OrderRecord::userName, 102, 26},
    {&OrderRecord::dealerId, 128},
    {&OrderRecord::buySell, 132},
    {&OrderRecord::activity, 134},
    {&OrderRecord::proClient, 136},
    {&OrderRecord::modifiedBy, 138},
    {&OrderRecord::secondFlags, 142},
    // The flags word is sent low byte first; only its low byte carries report flags.
    {&OrderRecord::flags, 144},
};

} // namespace

OrderRecord ReadOrderRecord(const ReportMessage& msg, std::size_t at) { return ReadReportRecord(msg, at, kOrderFields); }

namespace {

PriceColumn OrderPrice(const std::string& priceText, const std::string& bookText, uint8_t flags)
{
    PriceColumn p;
    const bool zero = priceText == "0.00";
    const bool auction = bookText == "AUCTION MARKET";
    if (zero && auction)
        p.text = "ATA";
    else if (flags & 0x80)
        p.text = "ATO";
    else if (flags & 0x40)
        p.text = "MKT";
    else
        p.text = priceText;
    p.word = p.text != priceText || (zero && auction);
    p.value = !((flags & 0x80) || (zero && ((flags & 0x40) || auction)));
    return p;
}

std::string Duration(const OrderRecord& r)
{
    if (r.flags & 0x08)
        return "GTC";
    if (r.flags & 0x10)
        return "DAY";
    if (r.flags & 0x04)
        return "IOC";
    return r.goodTill != 0 ? ReportDate(r.goodTill) : std::string();
}

int ValidityDays(const OrderRecord& r)
{
    if (r.goodTill == 0)
        return 0;
    return static_cast<int32_t>(r.goodTill - r.entryTime) / 86400;
}

std::string HostTimeText(uint32_t hostTime)
{
    char time[64] = {};
    UtilTime::FormatHostDateTimeSpaced(hostTime, nullptr, time, 1);
    return time;
}

} // namespace

OrderTexts MakeOrderTexts(const OrderRecord& r, const std::string& bookText, const std::string& priceText,
                          const std::string& triggerText, const std::string& flagsText)
{
    OrderTexts t;
    t.orderNo = Fmt("%*.*f", 16, 0, r.orderNo);
    t.buySell = r.buySell == 1 ? "B" : "S";
    t.quantity = Quantity(r.quantity);
    t.balance = Quantity(r.balance);
    t.price = OrderPrice(priceText, bookText, r.flags);
    t.flags = flagsText;
    t.minFill = r.minFill != 0 ? Quantity(r.minFill) : std::string();
    t.trigger = triggerText;
    t.time = HostTimeText(r.entryTime);
    t.disclosed = r.disclosed != 0 ? Quantity(r.disclosed) : std::string();
    t.displayed = r.displayed != 0 ? Quantity(r.displayed) : std::string();
    t.proClient = r.proClient == 1 ? "CLI" : r.proClient == 2 ? "PRO" : "";
    t.validityDays = Fmt("%d", ValidityDays(r));
    return t;
}

void PlaceOrderDetailLines(ReportLine& line, const OrderDetailLayout& layout, const OrderRecord& r,
                           const OrderTexts& t, const std::string& memberId, const std::function<void()>& writeLine)
{
    const std::string value = t.price.value ? Fmt("%10.2f", double(r.balance) * double(r.price) / 100.0) : "";
    PlaceColumns(line, layout.line1,
                 {t.orderNo, t.buySell, t.quantity, t.balance, t.price.word ? t.price.text : "",
                  t.price.word ? "" : t.price.text, value});
    writeLine();

    // The member's own participant and account are left out.
    const std::string member = CutAtBlank(memberId);
    PlaceColumns(line, layout.line2,
                 {CutAtBlank(r.participant) != member ? r.participant : "", t.proClient,
                  CutAtBlank(r.account) != member ? r.account : "", t.time, t.flags, t.minFill, Duration(r), t.trigger});
    writeLine();
}

} // namespace kz::reportwriting

std::string CReport::GetBookTypeText(int bookType) const
{
    switch (bookType) {
    case 1: return "NORMAL MARKET";
    case 2: return "ODDLOT MARKET";
    case 3: return m_nMarket == 1 ? "SPOT MARKET" : "RETDEBT MARKET";
    case 4: return "AUCTION MARKET";
    default: return std::string();
    }
}

std::string CReport::FormatOrderFlags(uint16_t flags)
{
    std::string text;
    auto add = [&text](const char* t) {
        if (!text.empty())
            text += ",";
        text += t;
    };
    if (flags & 0x02)
        add("AON");
    if (flags & 0x20)
        add("SL");
    if (flags & 0x01)
        add("MF");
    return text.substr(0, 13);
}

std::string CReport::FormatTotalQuantity(double quantity) const
{
    char buf[400] = {};
    if (m_nMarket == 1)
        UtilText::FormatQuantity(quantity, buf);
    else
        return Fmt("%9.0f", quantity);
    return buf;
}

void CReport::PageBreak(int code)
{
    WriteFormFeed();
    WritePageHeader(code);
}

bool CReport::RoomCheck(int code, int n)
{
    if (m_State.lineNo + n <= m_nLinesPerPage)
        return false;
    PageBreak(code);
    return true;
}

void CReport::WriteBranchDealerHeading()
{
    ReportLine branch(80);
    branch.Place(0, "BRANCH ID:");
    branch.Place(12, Fmt("%-*.0d", 3, m_State.branchId));
    WriteReportLine(branch.Text() + "\n");
    ReportLine dealer(80);
    dealer.Place(0, "DEALER ID:");
    dealer.Place(12, Fmt("%-*.0d", 5, m_State.dealerId));
    WriteReportLine(dealer.Text() + "\n");
    WriteReportLine(ReportLine(80).Text() + "\n");
    m_State.lineNo += 3;
}

void CReport::WriteSecurityHeading(int code, const std::string& symbol, const std::string& series)
{
    ReportLine line(80);
    if (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_ORDER_LOG_DATA || code == TC_REPORT_TRADES_DATA) {
        const std::size_t blank = symbol.find(' ');
        line.Place(0, symbol.substr(0, 10));
        line.Place(static_cast<int>(std::min<std::size_t>(blank, 10)) + 1, series);
    }
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
}

void CReport::WriteTotalsLine(int kind, int code, double quantity, double value)
{
    const bool known = kind >= 0 && kind <= 11 && kind != 8 && kind != 9;
    const bool written = known && (code == TC_REPORT_OPEN_ORDERS_DATA || code == TC_REPORT_TRADES_DATA);
    const bool buy = kind % 2 == 0;
    ReportLine line(80);
    if (written) {
        if (buy && kind <= 6) {
            WriteReportLine(ReportLine(80).Text() + "\n");
            ++m_State.lineNo;
        }
        switch (kind / 2) {
        case 0: {
            line.Place(0, m_State.symbol);
            const std::size_t blank = m_State.symbol.find(' ');
            line.Place(static_cast<int>(std::min<std::size_t>(blank, 10)) + 1, m_State.series);
            break;
        }
        case 1: line.Place(0, m_State.account.substr(0, 10)); break;
        case 2: line.Place(0, Fmt("%*.0d", 5, m_State.dealerId)); break;
        case 3: line.Place(0, m_State.branchName.substr(0, 25)); break;
        default:
            line.Place(0, buy ? "TOTAL                      BUY  QTY:" : "TOTAL                      SELL QTY:");
            break;
        }
        if (kind <= 7)
            line.Place(27, buy ? "BUY  QTY:" : "SELL QTY:");
        line.Place(40, FormatTotalQuantity(quantity));
        line.Place(51, buy ? "BUY  VALUE:" : "SELL VALUE:");
        line.Place(68, Fmt("%10.2f", value));
    }
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    if (written && !buy) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
}

void CReport::WriteGrossTotalLine(double bought, double sold)
{
    WriteReportLine(ReportLine(80).Text() + "\n");
    ReportLine line(80);
    line.Place(0, "GROSS TOTAL VALUE (Total Bought + Total Sold ):");
    line.Place(60, Fmt("%9.2f", bought + sold));
    WriteReportLine(line.Text() + "\n");
    WriteReportLine(ReportLine(80).Text() + "\n");
    m_State.lineNo += 3;
}

void CReport::WriteEndTotals(int code)
{
    auto totals = [this, code](int kind, bool clearValue) {
        // A full page goes on after a form feed, without a page header.
        if (m_State.lineNo > m_nLinesPerPage) {
            WriteFormFeed();
            m_State.lineNo = 1;
        }
        WriteTotalsLine(kind, code, m_State.totals[kind][0], m_State.totals[kind][1]);
        m_State.totals[kind][0] = 0;
        if (clearValue)
            m_State.totals[kind][1] = 0;
    };
    if (m_State.level == 4) {
        for (int kind : {0, 1, 6, 7})
            totals(kind, true);
        totals(10, false);
        totals(11, false);
    } else if (m_State.level == 5) {
        for (int kind : {2, 3, 0, 1, 4, 5, 6, 7})
            totals(kind, true);
    }
    if (code == TC_REPORT_TRADES_DATA) {
        if (m_State.lineNo > m_nLinesPerPage) {
            WriteFormFeed();
            m_State.lineNo = 1;
        }
        WriteGrossTotalLine(m_State.totals[10][1], m_State.totals[11][1]);
        for (int kind : {10, 11})
            m_State.totals[kind][0] = m_State.totals[kind][1] = 0;
    }
}

void CReport::PrepareOrderRecords(int code, ReportMessage& msg)
{
    if (m_State.branchId == 0)
        m_State.branchId = msg.I16(40);
    // The first record's dealer opens the first dealer group (taken only from a record the
    // message really holds).
    if (m_State.firstRecord && msg.BoundedCount(msg.I16(68), kOrderRecordsAt, kOrderRecordSize) > 0)
        m_State.dealerId = msg.I32(kOrderRecordsAt + 128);
    if (m_State.lineNo < 2) {
        WriteReportLine("\n");
        ++m_State.lineNo;
        WriteExchangeHeading();
        WritePageHeader(code);
    }
    if (m_State.lineNo > m_nLinesPerPage)
        PageBreak(code);
}

void CReport::EmitLine(ReportLine& line)
{
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    line.Reset(80);
}

void CReport::WriteBlankLine()
{
    WriteReportLine(ReportLine(80).Text() + "\n");
    ++m_State.lineNo;
}

bool CReport::HasTotals(int kind) const { return m_State.totals[kind][0] != 0 || m_State.totals[kind + 1][0] != 0; }

void CReport::FlushTotals(int code, int kind)
{
    for (int k : {kind, kind + 1}) {
        WriteTotalsLine(k, code, m_State.totals[k][0], m_State.totals[k][1]);
        m_State.totals[k][0] = m_State.totals[k][1] = 0;
    }
}

void CReport::AddToTotals(bool buy, double quantity, double value)
{
    static constexpr int kCorporate[] = {0, 6, 10};
    static constexpr int kBranch[] = {0, 2, 4, 6, 10};
    const std::span<const int> kinds = m_State.level == 4   ? std::span<const int>(kCorporate)
                                       : m_State.level == 5 ? std::span<const int>(kBranch)
                                                            : std::span<const int>();
    for (int kind : kinds) {
        m_State.totals[kind + (buy ? 0 : 1)][0] += quantity;
        m_State.totals[kind + (buy ? 0 : 1)][1] += value;
    }
}

void CReport::RememberGroupKeys(const RecordBlock& block, int32_t dealerId, const std::string& account,
                                const std::string& symbol, const std::string& series, int bookType)
{
    m_State.branchId = block.branch;
    m_State.branchName = block.branchName;
    m_State.dealerId = dealerId;
    m_State.account = account;
    m_State.symbol = symbol;
    m_State.series = series;
    m_State.bookType = bookType;
}

void CReport::SecurityBreak(int code, const std::string& symbol, const std::string& series, bool groupTotals,
                            bool securityTotalsWritten, bool& changed)
{
    State& st = m_State;
    if (st.symbol.empty() && st.series.empty()) {
        st.symbol = symbol;
        st.series = series;
        WriteSecurityHeading(code, symbol, series);
        return;
    }
    if (symbol == st.symbol && series == st.series)
        return;
    changed = true;
    // A dealer's report accumulates no group totals, so it gets no security totals lines (they
    // could only ever show zeros): a blank line sets the new security apart.
    const bool manager = st.level == 4 || st.level == 5;
    if (groupTotals && st.level == 5 && HasTotals(2))
        FlushTotals(code, 2);
    if (groupTotals && manager) {
        if (!securityTotalsWritten)
            FlushTotals(code, 0);
    } else {
        WriteBlankLine();
    }
    RoomCheck(code, 6);
    WriteSecurityHeading(code, symbol, series);
}

void CReport::BookBreak(int code, int bookType, bool& securityChanged, bool blankAfterEveryHeading)
{
    State& st = m_State;
    ReportLine line(80);
    const std::string bookText = GetBookTypeText(bookType);
    if (st.bookType == 0) {
        st.bookType = bookType;
        line.Place(0, bookText);
        EmitLine(line);
        EmitLine(line);
    } else if (bookType != st.bookType || securityChanged) {
        if (bookType != st.bookType)
            EmitLine(line);
        RoomCheck(code, 6);
        securityChanged = false;
        line.Place(0, bookText);
        EmitLine(line);
        if (blankAfterEveryHeading)
            EmitLine(line);
    }
}

// ---------------------------------------------------------------------------------------------
// The page print of the broadcast reports

namespace {

// A field's run of trailing blanks cut back to one, looking at its first nine characters only.
std::string TrimField9(std::string text)
{
    for (int i = 9; i >= 3; --i) {
        if (int(text.size()) < i || text[std::size_t(i - 1)] != ' ' || text[std::size_t(i - 2)] != ' ')
            break;
        text.resize(std::size_t(i - 1));
    }
    return text;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A data line's fields: a run of commas counts as one separator.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool inField = false;
    for (char c : line) {
        if (c == ',') {
            if (inField)
                fields.push_back(field);
            field.clear();
            inField = false;
        } else {
            field.push_back(c);
            inField = true;
        }
    }
    if (inField)
        fields.push_back(field);
    return fields;
}

} // namespace

bool CReport::SetupPrintGeometry(int adjust)
{
    // The default printer itself: a queue or file name here would send the pages elsewhere.
    kz::ReportPrinter::Geometry g;
    if (!m_Print.printer || !m_Print.printer->OpenDevice(&g))
        return false;
    m_Print.x = g.leftMargin;
    m_Print.lineHeight = g.lineHeight;
    m_Print.linesPerPage = g.linesPerPage + adjust;
    // The print font: fixed pitch, an eighth of an inch high on the device.
    m_Print.fontHeight = std::max(0, g.dotsPerInch / 8);
    if (m_Print.linesPerPage > 0)
        m_nLinesPerPage = m_Print.linesPerPage;
    return true;
}

void CReport::PrintTextLine(const std::string& text)
{
    if (m_Print.printer)
        m_Print.printer->DrawText(m_Print.x, m_Print.line * m_Print.lineHeight,
                             QString::fromLatin1(text.data(), qsizetype(std::min<std::size_t>(text.size(), kWideWidth))),
                             m_Print.fontHeight);
    ++m_Print.line;
}

void CReport::NewPrintPage()
{
    m_Print.printer->EndPage();
    m_Print.printer->StartPage();
    m_Print.line = 1;
}

void CReport::PrintExchangeHeading()
{
    ReportLine line(kWideWidth);
    line.Place(25, kExchangeHeading);
    PrintTextLine(line.Text());
}

void CReport::PrintDateLines(int code)
{
    ++m_Print.page;
    PrintBlankLine();
    ReportLine title(kWideWidth);
    title.Place(35, GetReportTitle(code, m_nMarket));
    PrintTextLine(title.Text());
    // The page number line ends right after the number.
    const std::string page = std::to_string(m_Print.page);
    ReportLine pageLine(kWideWidth);
    pageLine.Place(78, kPageCaption);
    pageLine.Place(94, page);
    PrintTextLine(pageLine.Text().substr(0, 94 + page.size()));
    ReportLine date(kWideWidth);
    date.Place(78, kDateCaption);
    date.Place(94, ReportDate(m_State.reportTime));
    PrintTextLine(date.Text());
}

void CReport::PrintStatisticsPageHeader(int code)
{
    PrintDateLines(code);
    if (m_Print.partBreak) {
        // The caption line of a new part: string 61803 is a blank.
        PrintBlankLine();
        ReportLine caption(kWideWidth);
        if (m_Print.records == m_nPart1Records)
            caption.Place(1, " ");
        PrintTextLine(caption.Text());
        PrintBlankLine();
    }
    if (m_Print.page <= 1)
        PrintBlankLine();
    PrintHeadingLine("MARKET :" + m_szBookName);
    PrintBlankLine();
    PrintHeadingLine("SYMBOL    SER   PREV      OPEN      HIGH      LOW       CLOSE   EX       QTY    VALUE         PREV 52 WEEK ");
    PrintHeadingLine("                CLOSE     PRICE     PRICE     PRICE     PRICE   IND    TRADED (In Lacs)      HIGH       LOW");
    PrintBlankLine();
}

void CReport::PrintHeadingLine(const std::string& text)
{
    ReportLine line(kWideWidth);
    line.Place(1, text);
    PrintTextLine(line.Text());
}

void CReport::PrintIndexPageHeader(int code)
{
    PrintDateLines(code);
    if (m_Print.page <= 1)
        PrintBlankLine();
    PrintHeadingLine("INDEX NAME                  PREV       OPEN      HIGH      LOW      CLOSE      %CHG       PREV 52 WEEK ");
    PrintHeadingLine("                            CLOSE      INDEX     INDEX     INDEX    INDEX                HIGH       LOW");
    PrintBlankLine();
}

void CReport::PrintStatisticsLine(const std::string& text, int code)
{
    std::vector<std::string> f = SplitFields(text);
    // The lending market's line carries the settlement date after the series; the printed
    // columns are the capital market's, so the date is left out.
    if (m_nMarket == 1 && f.size() >= 4)
        f.erase(f.begin() + 3);
    if (f.empty())
        return;
    f.resize(std::max<std::size_t>(f.size(), 13));
    f[12] = TrimRight(f[12]);
    const std::string book = f[0].substr(0, 7);
    if ((book != m_szBookName && !m_Print.firstRecord) || m_Print.partBreak) {
        PrintBookTotals(m_szBookName);
        NewPrintPage();
        m_szBookName = book;
        PrintStatisticsPageHeader(code);
    }
    ReportLine line(kWideWidth);
    const std::string series = f[2];
    const bool securities = series.size() >= 2 && series.compare(0, 2, "  ") != 0;
    if (securities && !m_bPrintedSeriesBreak) {
        PrintTextLine(line.Text());
        m_bPrintedSeriesBreak = true;
    }
    const auto placeTrimmed = [&line](int at, const std::string& field) {
        const std::string t = TrimField9(field);
        line.RightAlign(at, 9, t);
        return t;
    };
    line.Place(1, f[1]);
    line.Place(12, series);
    placeTrimmed(27, f[3]);
    placeTrimmed(37, f[4]);
    const std::string high = placeTrimmed(47, f[5]);
    const std::string low = placeTrimmed(57, f[6]);
    placeTrimmed(67, f[7]);
    line.Place(78, f[8]);
    line.RightAlign(82, 19, f[9]);
    line.RightAlign(104, 6, f[10]);
    placeTrimmed(113, f[11]);
    placeTrimmed(123, f[12]);
    std::string quantity = f[9];
    quantity.erase(0, quantity.find_first_not_of(' ') == std::string::npos ? quantity.size() : quantity.find_first_not_of(' '));
    quantity = TrimRight(quantity);
    if (securities && high == "0.00 " && low == "0.00 " && !quantity.empty() && quantity != "0")
        line.Place(0, "*");
    PrintTextLine(line.Text());
    m_Print.firstRecord = false;
    ++m_Print.records;
    m_Print.partBreak = m_Print.records == m_nPart1Records || m_Print.records == m_nPart1Records + m_nPart2Records;
}

void CReport::PrintIndexLine(const std::string& text)
{
    std::vector<std::string> f = SplitFields(text);
    if (!f.empty())
        f.back() = TrimRight(f.back());
    ReportLine line(kWideWidth);
    static const int kAt[] = {1, 28, 38, 48, 58, 68, 78, 88, 98};
    for (std::size_t i = 0; i < f.size() && i < std::size(kAt); ++i) {
        if (i == 0)
            line.Place(kAt[i], f[i]);
        else if (i == 6)
            line.RightAlign(kAt[i], 9, f[i]);
        else
            line.RightAlign(kAt[i], 9, TrimField9(f[i]));
    }
    PrintTextLine(line.Text());
}

void CReport::PrintBookTotals(const std::string& bookName)
{
    PrintBlankLine();
    const int book = bookName == "NORMAL " ? 1 : bookName == "ODDLOT " ? 2 : bookName == "AUCTION" ? 4 : 3;
    const int part = m_Print.records <= m_nPart1Records                   ? 0
                     : m_Print.records <= m_nPart1Records + m_nPart2Records ? 1
                                                                              : 2;
    const BookTotals& entry = m_BookTotals[book + 5 * part];
    PrintTextLine(entry.quantity);
    PrintTextLine(entry.value);
}

void CReport::PrintFootnote(int code)
{
    ++m_Print.line;
    if (m_Print.line >= m_Print.linesPerPage) {
        NewPrintPage();
        PrintStatisticsPageHeader(code);
    }
    PrintTextLine(kFootnote);
}

void CReport::PrintStatisticsEndLine()
{
    PrintBlankLine();
    ReportLine line(kWideWidth);
    line.Place(20, "******   END OF MARKET STATISTICS REPORT ******");
    PrintTextLine(line.Text());
}

void CReport::PrintIndexEndLine()
{
    PrintBlankLine();
    ReportLine line(kWideWidth);
    line.Place(20, "******   END OF MARKET INDICES  REPORT ******");
    PrintTextLine(line.Text());
}

int CReport::PrintMarketReport(int code, const QString& dataPath, int mode)
{
    m_Print = PrintJob{};
    m_Print.printer = kz::Service<kz::ReportPrinter>();
    const bool device = SetupPrintGeometry(-7);
    m_Print.line = 1;

    QFile data(dataPath);
    if (dataPath.isEmpty() || !data.open(QIODevice::ReadOnly)) {
        kz::MessageBox(QStringLiteral("File for MS Report cannot be opened for Printing"),
                       QStringLiteral("Report Printing Error"), MB_OK);
        m_Print.printer = nullptr;
        return 0;
    }
    if (!device || !m_Print.printer->StartDoc(QString())) {
        data.close();
        kz::MessageBox(QStringLiteral("Problem in starting the doc for MS Report"), QStringLiteral("Report Printing Error"),
                       MB_OK);
        m_Print.printer = nullptr;
        return 0;
    }
    m_Print.firstRecord = true;
    m_Print.partBreak = false;
    m_Print.printer->StartPage();
    PrintExchangeHeading();
    const auto heading = [this, code, mode] {
        if (mode == 0)
            PrintStatisticsPageHeader(code);
        else
            PrintIndexPageHeader(code);
    };
    heading();
    bool first = true;
    constexpr qint64 kMaxLine = 400;
    while (!data.atEnd()) {
        QByteArray bytes = data.readLine(kMaxLine);
        // A line longer than any data line is cut; the rest of it is passed over.
        if (!bytes.endsWith('\n'))
            while (!data.atEnd() && !data.readLine(kMaxLine).endsWith('\n')) {
            }
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const std::string line = TrimRight(bytes.toStdString());
        // Empty lines between records are skipped, as white space after a line end.
        if (line.empty())
            continue;
        if (!first && m_Print.line >= m_Print.linesPerPage) {
            NewPrintPage();
            heading();
        }
        first = false;
        if (mode == 0)
            PrintStatisticsLine(line, code);
        else
            PrintIndexLine(line);
    }
    data.close();
    if (mode == 0) {
        m_Print.line += 3;
        PrintBookTotals(m_szBookName);
        m_Print.line += 3;
        PrintTextLine(m_BookTotals[5].quantity);
        PrintTextLine(m_BookTotals[5].value);
        if (m_State.footnote)
            PrintFootnote(code);
        PrintStatisticsEndLine();
    } else {
        PrintIndexEndLine();
    }
    m_Print.printer->EndPage();
    m_Print.printer->EndDoc();
    m_Print.printer = nullptr;
    return 1;
}
