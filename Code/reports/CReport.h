#pragma once
// A market's report engine: turns the header, record, part-mark and trailer messages of one
// report into a fixed-column report file (CR LF line ends, form feeds between pages), a comma
// data file of fixed-length lines, a stored copy under the report key and the report's time in
// the resume file.
//
// Received bytes are untrusted: every field is read through bounds-checked readers, record
// counts are cut to what the message holds, and the message itself is never changed, so a
// message may be handed in more than once.
#include "hostcomm/TransactionCodes.h"
#include "reports/ReportLine.h"
#include "reports/ReportPrinter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kz::reportwriting {
struct OrderRecord;
struct OrderTexts;
struct TradeRecord;
struct TradeTexts;
struct RecordBlock;
} // namespace kz::reportwriting

class CReport
{
public:
    static constexpr int kIndexRecordSize = 60;
    static constexpr int kOrderRecordSize = 146;
    static constexpr int kOrderRecordsAt = 70;
    static constexpr int kWideWidth = 134;
    static constexpr int kLastReportCount = 7;

    explicit CReport(int market);
    virtual ~CReport();
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    int GetMarket() const { return m_nMarket; }

    // The drive letters of the connection profile: the report drive, else the log drive.
    void SetDrives(const QString& reportDrive, const QString& logDrive);
    // The folder as the user reads it ("D:\KovaZoraData-DSK\CMReports\"), and the local folder
    // that stands for it.
    QString GetReportFolderText() const;
    QString GetReportFolder() const;

    // One report message (a copy of the routed host message); numbers are big-endian.
    void ProcessReportMessage(const uint8_t* message, std::size_t size);

    // Whether this engine writes reports of the code (others are ignored whole, so that no
    // report file claims a report that was never written).
    virtual bool HandlesCode(int code) const;
    // The engine's market statistics code besides 1062.
    virtual int SecondStatisticsCode() const = 0;

    // "%.2f" of hundredths, "***" past the market's price limit.
    std::string FormatPrice(int64_t hundredths) const;
    virtual int64_t PriceLimit() const = 0;

    static std::string GetReportTitle(int code, int market);
    static const char* ReportLetters(int code, int market);
    static const char* DataLetters(int code, int market);
    static const char* KeyExtension(int code, int market);
    static int KindIndex(int code, int market);
    static char LevelLetter(int level);
    // File names below the report folder.
    static QString ReportFileName(int code, int market, uint32_t reportTime, int userId, int level, bool data);
    static QString ReportKey(int code, int market, int userId);

    // The report request 1900 of a market (212 bytes on the capital market, 210 on the lending
    // market): header in processor order, user id big-endian, texts blank-filled without
    // terminator. The caller wipes it once sent: it holds the password.
    static std::vector<uint8_t> BuildReportRequest(int market, const std::string& userIdText, const std::string& memberId,
                                                   const std::string& password, const std::string& localAddress);

    // Removes, when more than 7 files of the extension lie in the report folder, the oldest one
    // by modification time. anyLevel: also names whose extension is a level letter followed by
    // ext (the broadcast reports are named with their level letter).
    bool RemoveOldestFile(const QString& ext, bool anyLevel);
    void RemoveOldReportFiles(int code, int level);

    // Page length of the report file (60 without a printer). Each report takes it from the
    // default printer (kz::Printing) when it begins: the printer's lines per page less ten.
    int m_nLinesPerPage = 60;
    // The report file of each kind begun last, until it has been offered for printing.
    QString m_szLastReport[kLastReportCount];
    // The last market statistics and market index report files, until copied to their keys.
    QString m_szMSReportPath;
    QString m_szIndexReportPath;
    // Per interactive kind (0 open orders, 1 order log, 2 trades): records arrived since the
    // header, and the trailer was handled. Only a report with both is printed.
    bool m_bReportData[3] = {};
    bool m_bReportDone[3] = {};

    // The engine's report time, user and state after the last message (for the window).
    uint32_t ReportTime() const { return m_State.reportTime; }
    int ReportUserId() const { return m_State.userId; }
    bool ReportOpen() const { return m_pReportFile != nullptr; }
    // Status posts to the download status dialog: (kind, 0) a finished report with records,
    // (1, 1) a report without records.
    std::function<void(int, int)> m_ReportStatus;

    // When the user's settings hold no saved answer, the print choice is asked through the
    // printing service (kz::Printing::AskPrintChoice); without one, a Yes/No box asks and
    // nothing is saved.
    // Settles the choice of a class (0 broadcast, 1 interactive) from the user's settings, or
    // asks and, when told to, saves the answer.
    void SettlePrintChoice(int printClass);
    // Settles the class's choice and prints its finished reports not printed yet.
    virtual void PrintPendingReports(int printClass);
    // The raw print of a report file (kind 0 to 4): a spool copy beside it (base name, ".pr",
    // kind + 1), on the lending market also the "Trpt" copy of an interactive report, and, when
    // printing is chosen, the spool's bytes to the printer as they stand.
    void PrintReport(const QString& path, int kind);
    static QString SpoolPath(const QString& reportPath, int kind);
    // Prints a written report file through the print view, one text line per line and a new
    // page at each form feed. False when it cannot be read or nothing was printed.
    static bool PrintReportFile(const QString& path);

    // The laid-out page print of a market statistics (mode 0) or market index (mode 1) report
    // from its data file, on the default printer's drawing surface. 1 printed, 0 not.
    int PrintMarketReport(int code, const QString& dataPath, int mode);
    // Makes the printer device and takes its geometry: x, line height and lines per page plus
    // the adjustment; the report files' page length follows. False without a printer.
    bool SetupPrintGeometry(int adjust);
    // Prints the stored copy of a report kind again (TRPT<user>.A0x in the report folder).
    bool ReprintStoredCopy(int code, int userId, int copies);
    // Lines of a report file as the print view takes them.
    static bool ReadReportLines(const QString& path, QStringList& lines);

    uint32_t m_bPrintChoice = 1;
    uint32_t m_bSaveChoice = 0;
    uint32_t m_nPrintClass = 0;
    // Whether the interactive reports of the download were received whole (kinds 0 to 2).
    bool m_bReportComplete[3] = {true, true, true};

protected:
    struct State
    {
        int code = 0;
        int pageNo = 0;
        int lineNo = 0;
        bool recordsSeen = false;
        bool firstRecord = false;
        uint32_t reportTime = 0;
        std::string memberId;
        std::string memberName;
        int userId = 0;
        std::string userName;
        int level = 0;
        int bookType = 0;
        // Grouping keys of the order reports: the current branch, dealer (kept in 32 bits, so
        // that large dealer ids do not open a new group at every record), account and security.
        int branchId = 0;
        std::string branchName;
        int32_t dealerId = 0;
        std::string account;
        std::string symbol;
        std::string series;
        bool securityChanged = false;
        // Totals accumulators {quantity, value} by totals kind (0 to 7, 10 and 11).
        double totals[12][2] = {};
        // Market statistics: the current book's {value, quantity} and the report's
        // {quantity, value}, values in hundredths of a lakh; whether a priced row was written;
        // whether a row carried the star mark.
        double msTotal[2] = {};
        double msGrandTotal[2] = {};
        bool securitiesStarted = false;
        bool footnote = false;
        QString reportPath;
        QString dataPath;
        QString reportKey;
        int kindId = 0;
    };

    void StartReport(int code, class ReportMessage& msg);
    void WriteRecords(int code, ReportMessage& msg);
    void FinishReport(int code, ReportMessage& msg);

    // Lines of every report kind.
    void WriteLine(std::FILE* file, const std::string& text);
    void WriteReportLine(const std::string& text) { WriteLine(m_pReportFile, text); }
    void WriteFormFeed();
    void WriteExchangeHeading();
    void WritePageHeader(int code);
    void WriteNoRecordsLine(int code);
    void WriteEndOfReportLine(int code);
    virtual void WriteHeadingLines(int code);

    // The market index report.
    void WriteIndexRecords(ReportMessage& msg);

    // The open orders report (CReportOpenOrders.cpp) and the order log report
    // (CReportOrderLog.cpp).
    void PrepareOrderRecords(int code, ReportMessage& msg);
    void WriteOpenOrders(int code, ReportMessage& msg);
    // Totals and headings that open a new branch, dealer or account group before an open order;
    // true when the security totals were written with them.
    bool OpenOrderGroupBreak(int code, int branch, int32_t dealerId, const std::string& account);
    void WriteOpenOrderDataLines(int branch, const std::string& bookText, const kz::reportwriting::OrderRecord& r,
                                 const kz::reportwriting::OrderTexts& t);
    void WriteOrderLogRecords(int code, ReportMessage& msg);
    void WriteOrderLogDataLines(int branch, const std::string& bookText, const kz::reportwriting::OrderRecord& r,
                                const kz::reportwriting::OrderTexts& t, const std::string& activity);
    // The market statistics report (CReportMarketStats.cpp).
    static constexpr int kStatisticsRecordSize = 62;
    void WriteMarketStatsRecords(int code, ReportMessage& msg);
    void WriteMarketStatsTotals(int kind, double quantity, double value);
    void WriteMarketStatsTrailer();
    // Ends the block of a book when a new book or a part mark comes.
    void MarketStatsBlockBreak(int code, int book);
    void CountMarketStatsRow();
    // The trades done today report (CReportTrades.cpp).
    static constexpr int kTradeRecordSize = 80;
    void PrepareTradeRecords(int code, ReportMessage& msg);
    void WriteTradeRecords(int code, ReportMessage& msg);
    bool TradeGroupBreak(int code, int branch, int32_t dealerId, const std::string& account);
    // The trade line and, when it has one, the second line.
    void WriteTradeLines(const kz::reportwriting::TradeRecord& r, const kz::reportwriting::TradeTexts& t, ReportLine& line);
    void WriteTradeDataLines(int branch, const kz::reportwriting::TradeRecord& r, const kz::reportwriting::TradeTexts& t);

    // What the order and trade reports share (CReport.cpp).
    // Writes the line, counts it and clears it.
    void EmitLine(ReportLine& line);
    void WriteBlankLine();
    bool HasTotals(int kind) const;
    // Writes and clears the buy and sell totals of a kind.
    void FlushTotals(int code, int kind);
    // Adds an order or trade to the totals its report level keeps (none in a dealer's report).
    void AddToTotals(bool buy, double quantity, double value);
    // The branch, dealer, account, security and book of the record just written: the keys that
    // the next record's groups are compared with.
    void RememberGroupKeys(const kz::reportwriting::RecordBlock& block, int32_t dealerId, const std::string& account,
                           const std::string& symbol, const std::string& series, int bookType);
    // The security heading of a new security, after its group totals when `groupTotals`;
    // `changed` is set when the security changed.
    void SecurityBreak(int code, const std::string& symbol, const std::string& series, bool groupTotals,
                       bool securityTotalsWritten, bool& changed);
    // The book heading of a new book, or of the book again after a security change.
    void BookBreak(int code, int bookType, bool& securityChanged, bool blankAfterEveryHeading);
    void WriteBranchDealerHeading();
    void WriteSecurityHeading(int code, const std::string& symbol, const std::string& series);
    void WriteTotalsLine(int kind, int code, double quantity, double value);
    void WriteEndTotals(int code);
    void WriteGrossTotalLine(double bought, double sold);
    // Breaks the page (form feed and page header) when fewer than n lines are left; true when it did.
    bool RoomCheck(int code, int n);
    void PageBreak(int code);
    std::string GetBookTypeText(int bookType) const;
    static std::string FormatOrderFlags(uint16_t flags);
    // Quantity text of the totals lines: the lending market has a quantity limit, the capital
    // market none that a report reaches.
    std::string FormatTotalQuantity(double quantity) const;

    // The page print's steps.
    void PrintTextLine(const std::string& text);
    void PrintBlankLine() { PrintTextLine(std::string()); }
    // A column heading line of the page print, from column 1.
    void PrintHeadingLine(const std::string& text);
    void PrintExchangeHeading();
    void PrintDateLines(int code);
    void PrintStatisticsPageHeader(int code);
    void PrintIndexPageHeader(int code);
    void PrintStatisticsLine(const std::string& line, int code);
    void PrintIndexLine(const std::string& line);
    void PrintStatisticsEndLine();
    void PrintIndexEndLine();
    void PrintFootnote(int code);
    void PrintBookTotals(const std::string& bookName);
    void NewPrintPage();

    bool OpenReportFile(std::FILE*& file, const QString& path);
    void CloseFiles();
    bool CopyReportFile(const QString& destination, const QString& source);

    int m_nMarket;
    QString m_strReportDrive;
    QString m_strLogDrive;
    State m_State;
    std::FILE* m_pReportFile = nullptr;
    std::FILE* m_pDataFile = nullptr;
    // The second data file of the order and trade reports (same name, extension NOD, NLD, NTT).
    std::FILE* m_pAltDataFile = nullptr;
    bool m_bDataEnd = false;
    bool m_bMSDRecord = false;
    bool m_bMSQRecord = false;
    // Records of the three parts of the market statistics report (before 'D', after 'D', after 'Q').
    int m_nPart1Records = 0, m_nPart2Records = 0, m_nPart3Records = 0;
    // The part of the market statistics block being written (1 to 3).
    int m_nBlockPart = 1;
    // The totals lines of each book and part of the last market statistics report, as written
    // into the report file: entry book (part 1), book + 5 (part 2), book + 10 (part 3); entry 5
    // the grand totals. The page print prints them again.
    struct BookTotals
    {
        int book = 0;
        std::string quantity, value;
    };
    BookTotals m_BookTotals[15];

    // The page print of a market report: the printer (kz::ReportPrinter) while a print runs, its
    // geometry and how far the print has got. Each print starts from a new one.
    struct PrintJob
    {
        kz::ReportPrinter* printer = nullptr;
        int fontHeight = 0;
        int linesPerPage = 0;
        int x = 0;
        int lineHeight = 0;
        int line = 0;
        int page = 0;
        int records = 0;
        bool firstRecord = false;
        bool partBreak = false;
    } m_Print;
    bool m_bPrintedSeriesBreak = false;
    std::string m_szBookName = "NORMAL ";
    // A 'D' or 'Q' part mark arrived since the last block heading.
    bool m_bPartMarkSeen = false;
};
