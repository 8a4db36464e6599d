// Printing a finished report: the print choice, the spool and the stored copies, and the page
// print of the broadcast market statistics and index reports.
#include "reports/CReport.h"

#include "platform/KzMessageBox.h"
#include "reports/CReportShared.h"
#include "reports/ReportWriting.h"
#include "session/CAppSession.h"
#include "shell/CConfig.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <vector>

using namespace kz::reportwriting;

// ---------------------------------------------------------------------------------------------
// Printing

void CReport::SettlePrintChoice(int printClass)
{
    const bool broadcast = printClass == 0;
    // Class 0 is the broadcast reports, which are settled under user "0" unless some market is
    // logged on; then that market's sign-on user decides. Any other class uses this report's own
    // market and user id.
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
    // Stored settings take precedence. When the profile loads for this user and market, the flag
    // for this print class is taken from it and nobody is asked. Any nonzero value counts as yes.
    if (config.LoadUserSettings(user, u16(market))) {
        m_bPrintChoice = uint32_t(broadcast ? config.UserSettings().BstRptPrint : config.UserSettings().IntRptPrint) ? 1 : 0;
        return;
    }
    // Otherwise the user is asked. The printing service is used when one is registered, and it may
    // also report that the answer should be kept. Without the service a plain yes/no box asks, and
    // save stays false.
    bool save = false;
    if (kz::Printing* printing = kz::Service<kz::Printing>())
        m_bPrintChoice = printing->AskPrintChoice(question, &save) ? 1 : 0;
    else
        m_bPrintChoice = kz::MessageBox(question, QStringLiteral("Report Printing Option"), MB_YESNO | MB_ICONQUESTION) == IDYES
                             ? 1 : 0;
    m_bSaveChoice = save ? 1 : 0;
    (broadcast ? config.UserSettings().BstRptPrint : config.UserSettings().IntRptPrint) = int(m_bPrintChoice);
    // The answer is always put into the loaded settings for this class, but it is stored only when
    // the user chose to save it.
    if (m_bSaveChoice)
        config.StoreUserSettings(user, u16(market));
}

void CReport::PrintPendingReports(int printClass)
{
    // The choice is settled first because PrintReport reads m_bPrintChoice. PrintReport still
    // makes its file copies when the answer is no.
    SettlePrintChoice(printClass);
    // Slots 3 and 4 hold the broadcast reports, and a non-empty path marks one as waiting.
    // Clearing the path after printing keeps the next call from printing it again.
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
    // Kinds run from trades (2) down to open orders (0), and the messages above are indexed by the
    // same kind.
    for (int kind = 2; kind >= 0; --kind) {
        // A report without records, or whose trailer has not come, waits for a later call.
        if (m_szLastReport[kind].isEmpty() || !m_bReportData[kind] || !m_bReportDone[kind])
            continue;
        // A complete report prints at once, and an incomplete one prints only on a yes. Either way
        // its path and data flag are cleared, so a declined report is dropped rather than offered
        // again.
        if (m_bReportComplete[kind] ||
            kz::MessageBox(QString::fromLatin1(kIncomplete[kind]), QStringLiteral("Report Status"),
                           MB_YESNO | MB_ICONQUESTION) == IDYES)
            PrintReport(m_szLastReport[kind], kind);
        m_szLastReport[kind].clear();
        m_bReportData[kind] = false;
    }
}

// The spool name is the file name up to its first dot plus ".pr" and kind + 1, kept in the same
// folder. For example, "/r/RPT42.X01" with kind 0 gives "/r/RPT42.pr1".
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
    // Kinds 0 to 4 index kTitles. An empty path or any other kind does nothing at all, not even
    // the copies.
    if (path.isEmpty() || kind < 0 || kind > 4)
        return;
    const QFileInfo info(path);
    if (m_nMarket == 1 && kind <= 2) {
        // The lending market keeps a copy under "Trpt" and the report's user id part.
        const QString name = info.fileName();
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        // The user id part is the base name from its fifth character on. For example, base
        // "ABCD00123" gives "00123", and the copy is named "Trpt00123." plus the key extension of
        // this kind's data on this market.
        const QString user = (dot < 0 ? name : name.left(dot)).mid(4);
        CopyReportFile(info.dir().filePath(QStringLiteral("Trpt") + user + QLatin1Char('.') +
                                           QString::fromLatin1(KeyExtension(kind == 0   ? TC_REPORT_OPEN_ORDERS_DATA
                                                                            : kind == 1 ? TC_REPORT_ORDER_LOG_DATA
                                                                                        : TC_REPORT_TRADES_DATA,
                                                                            m_nMarket))),
                       path);
    }
    // The spool copy is made before the print choice is checked, so it exists even when nothing is
    // printed.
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
    // A spool file over 64 MiB is left unprinted without any message.
    if (file.size() > kMaxReportBytes)
        return;
    // The report file already ends its lines with CR LF: its bytes go to the printer unchanged.
    const QByteArray bytes = file.readAll();
    const std::string text(bytes.constData(), std::size_t(bytes.size()));
    // Without a printing service nothing is sent. With one, the whole file goes as a single copy
    // under the kind's title.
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
    // The caller's list is cleared only after the file has opened and passed the size bound. A
    // failed read leaves the list as it was.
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
    // An empty report counts as a failure just like an unreadable one.
    if (!ReadReportLines(path, lines) || lines.isEmpty())
        return false;
    return reportprint::Print(lines, false);
}

bool CReport::ReprintStoredCopy(int code, int userId, int copies)
{
    const QString folder = GetReportFolder();
    const QString key = ReportKey(code, m_nMarket, userId);
    // A missing folder or key, or fewer than one copy, fails without a message. Only an unreadable
    // or empty stored file shows the error box.
    if (folder.isEmpty() || key.isEmpty() || copies < 1)
        return false;
    const QString path = QDir(folder).filePath(key);
    QStringList lines;
    if (!ReadReportLines(path, lines) || lines.isEmpty()) {
        kz::MessageBox(QStringLiteral("File Open Error for Reading: ") + QDir::toNativeSeparators(path),
                       QStringLiteral("Report Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    // Copies print one job each and stop at the first failure, so earlier copies are already out
    // when false is returned.
    for (int i = 0; i < copies; ++i)
        if (!reportprint::Print(lines, false))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The page print of the broadcast reports

namespace {

// A field's run of trailing blanks cut back to one, looking at its first nine characters only.
std::string TrimField9(std::string text)
{
    // Only a field at least nine characters long is trimmed. Each pass cuts one blank while the
    // last two kept characters are both blanks. For example, "12.50" plus four blanks goes to 8,
    // 7, then 6 characters and stops at "12.50 " because character 5 is '0'. A shorter field comes
    // back unchanged.
    for (int i = 9; i >= 3; --i) {
        if (int(text.size()) < i || text[std::size_t(i - 1)] != ' ' || text[std::size_t(i - 2)] != ' ')
            break;
        text.resize(std::size_t(i - 1));
    }
    return text;
}

std::string TrimRight(std::string text)
{
    // CR is stripped along with blanks because lines read from the data files may still carry it.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A data line's fields: a run of commas counts as one separator.
std::vector<std::string> SplitFields(const std::string& line)
{
    // Leading, trailing and doubled commas make no empty fields, so "A,,B," gives {"A","B"}. An
    // empty column therefore shifts every later field one place left.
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
    // No printer service, or a device that will not open, fails before any of the job's geometry
    // is touched.
    if (!m_Print.printer || !m_Print.printer->OpenDevice(&g))
        return false;
    m_Print.x = g.leftMargin;
    m_Print.lineHeight = g.lineHeight;
    // `adjust` is added to the device's line count; PrintMarketReport passes -7. m_nLinesPerPage
    // takes the result only when it stays positive.
    m_Print.linesPerPage = g.linesPerPage + adjust;
    // The print font: fixed pitch, an eighth of an inch high on the device.
    m_Print.fontHeight = std::max(0, g.dotsPerInch / 8);
    if (m_Print.linesPerPage > 0)
        m_nLinesPerPage = m_Print.linesPerPage;
    return true;
}

void CReport::PrintTextLine(const std::string& text)
{
    // The line's y is its line number times the line height, and its text is cut to kWideWidth
    // characters. The line counter advances even without a printer, so page breaks keep counting.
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
    // Numbering restarts at 1, the same value PrintMarketReport starts the first page with.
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
    // Each call begins a new page number, so every page header must go through here exactly once.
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
    // For page 12 the line is cut at 96 characters, right after "12".
    PrintTextLine(pageLine.Text().substr(0, 94 + page.size()));
    ReportLine date(kWideWidth);
    date.Place(78, kDateCaption);
    date.Place(94, ReportDate(m_State.reportTime));
    PrintTextLine(date.Text());
}

void CReport::PrintStatisticsPageHeader(int code)
{
    // The header prints the current m_szBookName, so callers set the new book before calling it.
    PrintDateLines(code);
    if (m_Print.partBreak) {
        // The caption line of a new part: string 61803 is a blank.
        PrintBlankLine();
        ReportLine caption(kWideWidth);
        // After the last record of part 1 the caption holds a single blank; after part 2 it stays
        // empty.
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
    // The fields are: book (its first 7 characters), symbol, series, five prices, ex indicator,
    // quantity, value, then 52-week high and low.
    std::vector<std::string> f = SplitFields(text);
    // The lending market's line carries the settlement date after the series; the printed
    // columns are the capital market's, so the date is left out.
    if (m_nMarket == 1 && f.size() >= 4)
        f.erase(f.begin() + 3);
    if (f.empty())
        return;
    // A short line is padded to 13 fields, so missing columns print blank instead of being read
    // past the end.
    f.resize(std::max<std::size_t>(f.size(), 13));
    f[12] = TrimRight(f[12]);
    const std::string book = f[0].substr(0, 7);
    // A change of book, or the end of a part, prints the old book's totals, starts a page and
    // prints the new header. The book name is replaced first because the header shows it.
    if ((book != m_szBookName && !m_Print.firstRecord) || m_Print.partBreak) {
        PrintBookTotals(m_szBookName);
        NewPrintPage();
        m_szBookName = book;
        PrintStatisticsPageHeader(code);
    }
    ReportLine line(kWideWidth);
    const std::string series = f[2];
    // A series that does not begin with two blanks marks a security line. An empty line is printed
    // before the first one, and only once while m_bPrintedSeriesBreak stays false.
    const bool securities = series.size() >= 2 && series.compare(0, 2, "  ") != 0;
    if (securities && !m_bPrintedSeriesBreak) {
        PrintTextLine(line.Text());
        m_bPrintedSeriesBreak = true;
    }
    // The trimmed text is returned so that high and low can be tested below in the form they were
    // printed.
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
    // A star in column 0 marks a security that traded a quantity while its high and low are both
    // zero. A nine-character "0.00" field trims to "0.00 ", and a quantity of "0" or all blanks
    // counts as no trade.
    if (securities && high == "0.00 " && low == "0.00 " && !quantity.empty() && quantity != "0")
        line.Place(0, "*");
    PrintTextLine(line.Text());
    m_Print.firstRecord = false;
    ++m_Print.records;
    // The flag is raised by the record that ends a part. With parts of 40 and 25 it is true after
    // records 40 and 65, so the next line starts a new page with the part caption.
    m_Print.partBreak = m_Print.records == m_nPart1Records || m_Print.records == m_nPart1Records + m_nPart2Records;
}

void CReport::PrintIndexLine(const std::string& text)
{
    std::vector<std::string> f = SplitFields(text);
    if (!f.empty())
        f.back() = TrimRight(f.back());
    ReportLine line(kWideWidth);
    static const int kAt[] = {1, 28, 38, 48, 58, 68, 78, 88, 98};
    // The name is placed at column 1 and the others are right-aligned in nine characters. Field 6
    // is placed untrimmed, and fields after the ninth are not printed.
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
    // Names other than the three matched ones take book 3. The part comes from the records printed
    // so far, and the entry is book + 5 × part. For example, with parts of 40 and 25, ODDLOT after
    // 50 records gives part 1 and entry 7.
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
    // The counter steps past one line, leaving a gap, before checking whether the footnote needs a
    // new page.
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
    // The job state is rebuilt on every call. The geometry is set up before the data file is
    // checked, but a device failure is reported only after the file has opened.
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
    // StartDoc is not tried when the device setup failed. Every failure path clears the printer
    // pointer and returns 0.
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
        // Lines are read 400 bytes at a time. When a read ends without LF, the rest of that line
        // is read and thrown away.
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
        // The first line follows the header just printed, so only later lines can start a page.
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
    // For statistics the counter jumps three lines before the last book's totals and three more
    // before the totals in entry 5. The footnote is printed only when the state asks for it.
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
