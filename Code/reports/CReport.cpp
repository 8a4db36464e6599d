#include "reports/CReport.h"

#include "core/ByteWriter.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "reports/CRRQData.h"
#include "reports/ReportMessage.h"
#include "session/CAppSession.h"
#include "settings/KzPaths.h"
#include "shell/CConfig.h"
#include "shell/ReportPrinting.h"
#include "settings/KzPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kExchangeHeading = "VELDMARK EXCHANGE LIMITED";
constexpr const char* kPageCaption = "PAGE        :";
constexpr const char* kDateCaption = "REPORT DATE :";

bool IsStatistics(int code, int market)
{
    return code == CReport::TC_MARKET_STATISTICS_REPORT ||
           code == (market == 1 ? CReport::TC_REPORT_1833 : CReport::TC_REPORT_MARKET_STATISTICS_2);
}

std::string Printf(const char* format, double value)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, value);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

std::string ReportDate(uint32_t hostTime)
{
    char date[64] = {};
    UtilTime::FormatHostDateTimeSpaced(hostTime, date, nullptr, 1);
    return date;
}

} // namespace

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

bool CReport::HandlesCode(int code) const { return code == TC_REPORT_INDEX_DATA; }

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
    std::snprintf(name, sizeof name, "%02d%02d%04d.%s%s", d[2] % 100, d[1] % 100, std::clamp(userId, 0, 9999),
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
    if (k < 0)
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
    if (msg.Size() <= static_cast<std::size_t>(kHostHeaderSize))
        return;
    const int code = msg.Code();
    if (!HandlesCode(code))
        return;
    switch (msg.Letter()) {
    case 'H':
        m_bDataEnd = false;
        m_bMSDRecord = false;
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
            if (IsStatistics(code, m_nMarket) && msg.Letter() == 'D')
                m_bMSDRecord = true;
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
    m_State = State();
    m_State.code = code;
    m_State.reportTime = msg.U32(40);
    m_State.level = msg.U16(44);
    m_State.memberId = msg.Text(46, 5);
    m_State.memberName = msg.Text(51, 25);
    m_State.userId = msg.I16(76);
    m_State.userName = msg.Text(78, 26);
    m_State.firstRecord = true;
    m_State.kindId = KindIndex(code, m_nMarket) + 1;

    const QString folder = GetReportFolder();
    m_State.reportKey = ReportKey(code, m_nMarket, m_State.userId);
    const QDir dir(folder);
    m_State.reportPath = dir.filePath(ReportFileName(code, m_nMarket, m_State.reportTime, m_State.userId, m_State.level, false));
    m_State.dataPath = dir.filePath(ReportFileName(code, m_nMarket, m_State.reportTime, m_State.userId, m_State.level, true));
    m_szLastReport[KindIndex(code, m_nMarket)] = m_State.reportPath;

    if (!folder.isEmpty())
        RemoveOldReportFiles(code, m_State.level);

    if (folder.isEmpty() || !OpenReportFile(m_pReportFile, m_State.reportPath)) {
        kz::MessageBox(QStringLiteral("Report file could not be created !"), QStringLiteral("File Creation Error"), MB_OK);
        return;
    }
    if (!OpenReportFile(m_pDataFile, m_State.dataPath))
        kz::MessageBox(QStringLiteral("Data file could not be created !"), QStringLiteral("File Creation Error"), MB_OK);
}

void CReport::WriteRecords(int code, ReportMessage& msg)
{
    if (code == TC_REPORT_INDEX_DATA) {
        if (m_State.lineNo < 2) {
            WriteExchangeHeading();
            WritePageHeader(code);
        }
        WriteIndexRecords(msg);
    }
    m_State.recordsSeen = true;
    m_State.firstRecord = false;
}

void CReport::FinishReport(int code, ReportMessage& /*msg*/)
{
    if (!m_State.recordsSeen) {
        WritePageHeader(code);
        WriteNoRecordsLine(code);
        if (m_ReportStatus)
            m_ReportStatus(1, 1);
    } else {
        WriteEndOfReportLine(code);
    }
    CloseFiles();
    const QString folder = GetReportFolder();
    if (!CopyReportFile(QDir(folder).filePath(m_State.reportKey), m_State.reportPath))
        kz::MessageBox(QStringLiteral("File Creation Error : ") + m_State.reportKey, QStringLiteral("File Error"),
                       MB_OK | MB_ICONERROR);
    CRRQData::UpdateResumeFile(folder, m_State.userId, m_State.kindId, m_State.reportTime);

    // A broadcast report is printed, when the user wants it, as soon as it is written.
    if (code == TC_REPORT_INDEX_DATA) {
        m_nPrintClass = 0;
        SettlePrintChoice(int(m_nPrintClass));
        if (m_bPrintChoice)
            PrintPendingReports(int(m_nPrintClass));
    }
}

// ---------------------------------------------------------------------------------------------
// Printing

namespace {
CReport::PrintChoicePrompt& ChoicePrompt()
{
    static CReport::PrintChoicePrompt prompt;
    return prompt;
}
} // namespace

void CReport::SetPrintChoicePrompt(PrintChoicePrompt prompt) { ChoicePrompt() = std::move(prompt); }

void CReport::SettlePrintChoice(int printClass)
{
    const bool broadcast = printClass == 0;
    int market = m_nMarket;
    QString user = QString::number(m_State.userId);
    if (broadcast) {
        user = QStringLiteral("0");
        if (gApp.GetLoggedOnMarketCount() > 0) {
            // The user signed on: this engine's market when it is logged on, else the other one.
            if (!gApp.m_MarketSession[market == 1 ? 1 : 0].m_bLoggedOn)
                market = market == 1 ? 0 : 1;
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
    if (ChoicePrompt())
        m_bPrintChoice = ChoicePrompt()(question, &save) ? 1 : 0;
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
    if (printClass == 0) {
        const int kind = KindIndex(TC_REPORT_INDEX_DATA, m_nMarket);
        if (kind < 0 || kind >= kLastReportCount || m_szLastReport[kind].isEmpty())
            return;
        if (m_bPrintChoice && !PrintReportFile(m_szLastReport[kind]))
            kz::MessageBox(QStringLiteral("Index Report cant be printed"), QStringLiteral("Report Error"), MB_OK | MB_ICONERROR);
        m_szLastReport[kind].clear();
        return;
    }
    // Interactive reports: only ask about printing when one of them waits to be printed.
    static const char* const kIncomplete[3] = {
        "\n Open Order Report Not Complete\n            -- Contact Support\n\n\n Continue Printing Anyway ?",
        "\n Order Log Report Not Complete\n            -- Contact Support\n\n\n Continue Printing Anyway ?",
        "\n Trades Done Today Report Not Complete\n                   -- Contact Support\n\n\n Continue Printing Anyway ?",
    };
    bool pending = false;
    for (int kind = 0; kind < 3; ++kind)
        pending = pending || !m_szLastReport[kind].isEmpty();
    if (!pending)
        return;
    SettlePrintChoice(printClass);
    for (int kind = 2; kind >= 0; --kind) {
        if (m_szLastReport[kind].isEmpty())
            continue;
        bool print = m_bPrintChoice != 0;
        if (print && !m_bReportComplete[kind])
            print = kz::MessageBox(QString::fromLatin1(kIncomplete[kind]), QStringLiteral("Report Status"),
                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (print)
            PrintReportFile(m_szLastReport[kind]);
        m_szLastReport[kind].clear();
    }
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
    return file != nullptr;
}

void CReport::CloseFiles()
{
    if (m_pReportFile)
        std::fclose(m_pReportFile);
    if (m_pDataFile)
        std::fclose(m_pDataFile);
    m_pReportFile = nullptr;
    m_pDataFile = nullptr;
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
    if (order || m_State.pageNo == 1) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
    WriteHeadingLines(code);
    // The lending market's pages go straight from the headings to the first line.
    if (m_nMarket == 0) {
        WriteReportLine(ReportLine(80).Text() + "\n");
        ++m_State.lineNo;
    }
}

void CReport::WriteHeadingLines(int code)
{
    auto wide = [this](const char* text) {
        ReportLine line(kWideWidth);
        line.Place(1, text);
        WriteReportLine(line.Text() + "\n");
        ++m_State.lineNo;
    };
    if (code == TC_REPORT_INDEX_DATA) {
        wide("INDEX NAME                   PREV      OPEN      HIGH      LOW       CLOSE     %CHG       PREV 52 WEEK ");
        wide("                             CLOSE     INDEX     INDEX     INDEX     INDEX               HIGH       LOW");
    }
}

void CReport::WriteNoRecordsLine(int code)
{
    const char* text = nullptr;
    switch (KindIndex(code, m_nMarket)) {
    case 0: text = "**** NO OPEN ORDER RECORDS FOR THIS REPORT ****"; break;
    case 1: text = "****** NO ORDER LOG RECORDS FOR THIS REPORT ******"; break;
    case 2: text = "****** NO TRADES DONE TODAY RECORDS FOR THIS REPORT ******"; break;
    case 3: text = "****** NO MARKET STATISTICS RECORDS FOR THIS REPORT ******"; break;
    case 4: text = "****** NO MARKET INDICES  RECORDS FOR THIS REPORT ******"; break;
    default: break;
    }
    ReportLine line(80);
    if (text)
        line.Place(20, text);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
}

void CReport::WriteEndOfReportLine(int code)
{
    const char* text = nullptr;
    switch (KindIndex(code, m_nMarket)) {
    case 0: text = "******   END OF OPEN ORDER  REPORT ******"; break;
    case 1: text = "******   END OF ORDER LOG REPORT ******"; break;
    case 2: text = "******   END OF TRADES DONE TODAY REPORT ****** "; break;
    case 3: text = "******   END OF MARKET STATISTICS REPORT ******"; break;
    case 4: text = "******   END OF MARKET INDICES  REPORT ******"; break;
    default: break;
    }
    ReportLine line(80);
    WriteReportLine(line.Text() + "\n");
    ++m_State.lineNo;
    if (!text)
        return;
    // The end line is followed by an empty line; the pair counts as one.
    line.Place(20, text);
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
