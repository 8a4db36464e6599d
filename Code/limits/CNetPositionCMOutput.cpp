// The net position's text file, its save folder and its printed report.
#include "limits/CNetPositionCM.h"

#include "limits/CNetPositionPage.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

// Values in the file are in lakhs, as they are on the page.
constexpr double kNetPosFileLakh = 100000.0;
// Every line of the file ends in CR LF, written as such: the file is written in binary.
constexpr const char* kNetPosEol = "\r\n";

// The format attribute lets the compiler check the arguments against the format. The text is
// appended as Latin-1.
void NetPosAppend(QByteArray& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetPosAppend(QByteArray& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    out += QString::vasprintf(format, args).toLatin1();
    va_end(args);
}

const char* const kNetPosDetailHeading[13] = {"ProCli",    " ClientNo ", "  Symbol  ", "Series",   "Settlement Date",
                                        " BuyValue", " BuyQty",    "BuyAvPrc",   "SellAvPrc", " SellQty",
                                        "SellValue", " NetQty",    "\tNetValue"};
const char* const kNetPosDetailRule[13] = {"---------", "----------", "----------", "------",  "---------------",
                                     "---------", "-------",    "--------",   "---------", "--------",
                                     "---------", "-------",    "---------"};
const char* const kNetPosSummaryHeading[7] = {"  Symbol  ", "Series", " BuyValue", " BuyQty", " SellQty", "SellValue", " NetValue"};
const char* const kNetPosSummaryRule[7] = {"----------", "------", "---------", "-------", "--------", "---------", "---------"};

// Each heading and rule cell is padded to its column width, and the cells are joined with '|'.
void NetPosDetailLine(QByteArray& out, const char* const (&t)[13])
{
    NetPosAppend(out, "%-9s|%-10s|%-10s|%-6s|%-10s|%9s|%7s|%8s|%8s|%7s|%9s|%7s|%9s%s", t[0], t[1], t[2], t[3], t[4], t[5],
           t[6], t[7], t[8], t[9], t[10], t[11], t[12], kNetPosEol);
}

void NetPosSummaryLine(QByteArray& out, const char* const (&t)[7])
{
    NetPosAppend(out, "%-10s|%-6s|%9s|%7s|%7s|%9s|%9s%s", t[0], t[1], t[2], t[3], t[4], t[5], t[6], kNetPosEol);
}

QByteArray NetPosStamp()
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = UtilTime::ExchangeNowParts();
    // Exchange time, written as weekday, day, month, four-digit year and time of day. The modulo
    // keeps each table index in range.
    return QString::asprintf("%s %2d %s %04d %02d:%02d:%02d", days[tm.tm_wday % 7], tm.tm_mday, months[tm.tm_mon % 12],
                             tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec)
        .toLatin1();
}

// Takes the field up to its first NUL or its full size, whichever comes first.
std::string NetPosField(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

} // namespace

QString CNetPositionCM::SettlementText(int32_t hostSeconds)
{
    // The same text as the database gives the computed entries, so a group's date and an
    // entry's date agree.
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Host seconds are shifted to wall-clock seconds and read as UTC, giving day, upper-case month
    // and year, for example "05MAR2021" in form.
    const std::time_t t = static_cast<std::time_t>(hostSeconds) + UtilTime::kHostEpochWallSeconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return QString::asprintf("%02d%s%04d", tm.tm_mday, months[tm.tm_mon % 12], tm.tm_year + 1900);
}

// An empty stored value keeps the folder set by the constructor.
int CNetPositionCM::LoadSaveFolder()
{
    QString folder;
    CAppRegistry registry(gApp);
    registry.ReadSettingValue(QString::fromLatin1(kz::reg::kNetPosZORA), folder, kMarket);
    if (!folder.isEmpty())
        m_strSaveFolder = folder;
    return 1;
}

int CNetPositionCM::StoreSaveFolder()
{
    CAppRegistry registry(gApp);
    registry.WriteSettingValue(QString::fromLatin1(kz::reg::kNetPosZORA), m_strSaveFolder, kMarket);
    return 1;
}

void CNetPositionCM::Save()
{
    if (m_pPage->List()->count() == 0) {
        m_pPage->Enable(CNetPosPageCM::IDC_STATUS, true);
        SetStatusText(QStringLiteral("No Data Available for Saving....."));
        return;
    }
    SaveAs();
}

// A name without a suffix gets ".txt". The folder is remembered only after a successful save, and
// Exit stores it.
void CNetPositionCM::SaveAs()
{
    const QString folder = m_strSaveFolder + QLatin1Char('/');
    QString path = kz::ChooseSaveFile(m_pPage, QString(), folder,
                                      QStringLiteral("Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) (*)"));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    if (path.isEmpty() || !SaveToFile(path)) {
        SetStatusText(QStringLiteral("File not saved "));
        return;
    }
    m_strSaveFolder = QFileInfo(path).absolutePath();
    SetStatusText(QStringLiteral(" Net Position  details saved in file successfully "));
}

// The file holds a title line with the exchange time, then a detail table of the current entries,
// then the summaries. For All there are three summaries (client, pro, all), with m_nClientType set
// to each in turn and put back to All afterwards. Any other type writes one summary. The buffer is
// written in one go, and the result is 1 only when every byte was written and closing reported no
// error.
int CNetPositionCM::SaveToFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    QByteArray out;
    out += kNetPosEol;
    out += "                         NET POSITION BACKUP  ";
    out += "                   ";
    out += NetPosStamp();
    out += kNetPosEol;
    out += kNetPosEol;

    NetPosDetailLine(out, kNetPosDetailRule);
    NetPosDetailLine(out, kNetPosDetailHeading);
    NetPosDetailLine(out, kNetPosDetailRule);
    for (const auto& e : m_Entries) {
        const char* kind = e->kind == 1 ? "CLI" : e->kind == 2 ? "PRO" : "";
        NetPosAppend(out, "%-9s|%-10s|%-10s|%-6s|%-15s|%9.2f|%7.0f|%8.2f|%9.2f|%8.0f|%9.2f|%7.0f|%9.2f%s", kind, e->account,
               e->symbol, e->series, e->settlement, e->buyValue / kNetPosFileLakh, e->buyQty, e->avgBuy, e->avgSell, e->sellQty,
               e->sellValue / kNetPosFileLakh, e->netQty, e->netValue / kNetPosFileLakh, kNetPosEol);
    }
    NetPosDetailLine(out, kNetPosDetailRule);
    out += kNetPosEol;

    if (m_nClientType == All) {
        for (int type : {Client, Pro, All}) {
            m_nClientType = type;
            WriteSummary(out, type);
            out += kNetPosEol;
        }
        m_nClientType = All;
    } else {
        WriteSummary(out, m_nClientType);
    }
    const bool written = file.write(out) == out.size();
    file.close();
    return written && file.error() == QFileDevice::NoError ? 1 : 0;
}

// Reads every order record from an all-zero start key and keeps the trades of the requested type.
// Consecutive records with the same symbol, series and settlement date form one group, and each
// group writes one line. The same security appearing again later starts a new line.
void CNetPositionCM::WriteSummary(QByteArray& out, int type)
{
    out += type == Client ? "CLIENT GRAND TOTAL" : type == Pro ? "PRO GRAND TOTAL" : "GRAND TOTAL";
    out += kNetPosEol;
    NetPosSummaryLine(out, kNetPosSummaryRule);
    NetPosSummaryLine(out, kNetPosSummaryHeading);
    NetPosSummaryLine(out, kNetPosSummaryRule);
    const auto noRecords = [&] {
        if (type == All)
            return;
        out += "           There Are No ";
        out += type == Client ? "CLI" : "";
        out += " Records To Be Displayed ";
        out += kNetPosEol;
    };

    std::vector<ldb_order_info> records;
    const unsigned char start[44] = {};
    const int16_t result = gApp.m_pDB ? gApp.m_pDB->GetNetPosDetails(start, records, kMarket) : 8;
    // For All, noRecords writes nothing, so only the rules remain.
    if (result == 8 || records.empty()) {
        SetStatusText(QStringLiteral("Note: No Order/Trade information available, Database is empty."));
        noRecords();
        NetPosSummaryLine(out, kNetPosSummaryRule);
        return;
    }

    bool anyRow = false;
    bool anyCounted = false;
    bool open = false;
    std::string symbol, series;
    QString date;
    double buyValue = 0, sellValue = 0, buyQty = 0, sellQty = 0;
    const auto writeGroup = [&] {
        NetPosAppend(out, "%-10s|%-6s|%9.2f|%7.0f|%8.0f|%9.2f|%9.2f%s", symbol.c_str(), series.c_str(), buyValue / kNetPosFileLakh,
               buyQty, sellQty, sellValue / kNetPosFileLakh, (sellValue - buyValue) / kNetPosFileLakh, kNetPosEol);
        anyRow = true;
    };
    // An empty account or "Account" in any case matches every client account.
    const bool anyAccount = !m_szAccount[0] || strcasecmp(m_szAccount, "Account") == 0;
    for (const ldb_order_info& r : records) {
        if (type == Client) {
            if (r.client_type != 1)
                continue;
            if (!anyAccount && NetPosField(r.account, sizeof r.account) != m_szAccount)
                continue;
        } else if (type == Pro && r.client_type != 2) {
            continue;
        }
        // Only records with marker 2, state 11 or 12, and a book type other than 7 are summed.
        if (r.marker != 2 || (r.state != 11 && r.state != 12) || r.book_type == 7)
            continue;
        anyCounted = true;
        const std::string s = NetPosField(r.symbol, sizeof r.symbol);
        const std::string z = NetPosField(r.series, sizeof r.series);
        const QString d = SettlementText(r.expiry_date);
        if (!open || s != symbol || z != series || d != date) {
            if (open)
                writeGroup();
            open = true;
            symbol = s;
            series = z;
            date = d;
            buyValue = sellValue = buyQty = sellQty = 0;
        }
        const double q = r.trade_qty;
        const double p = r.trade_price;
        if (r.side == 1) {
            // The price is in paise, so 10550 × 10 / 100 adds 1055.00 rupees.
            buyValue += p * q / 100.0;
            buyQty += q;
        } else if (r.side == 2) {
            sellValue += p * q / 100.0;
            sellQty += q;
        }
    }
    if (open)
        writeGroup();
    // The no-records line is written only for client and pro summaries, and only when no group was
    // written.
    if (!anyRow)
        noRecords();
    if (!anyCounted)
        SetStatusText(QStringLiteral("No original or modified trades."));
    NetPosSummaryLine(out, kNetPosSummaryRule);
}

void CNetPositionCM::Print() { PrintReport(); }

// Builds the report from the page as it stands: a title with host time and date, the column
// headings, every list row's text, and the totals taken from the page fields, each cut to 7
// characters. Every line is cut to 299 characters.
QStringList CNetPositionCM::ReportLines() const
{
    char time[16] = {};
    char date[16] = {};
    UtilTime::FormatHostTime(0, time);
    UtilTime::FormatHostDate(0, date);
    const QString b23(23, QLatin1Char(' '));
    QStringList lines;
    lines << QStringLiteral("       ") + QString::fromLatin1(time) + b23 + QStringLiteral("Today's Net Position") + b23
                 + QString::fromLatin1(date);
    lines << QStringLiteral("END OF REPORT") << QString();
    const auto joined = [](std::initializer_list<const char*> parts) {
        QString line;
        for (const char* part : parts)
            line += QLatin1String(part);
        return line;
    };
    lines << joined({"PRO/CLI ", "Client No. ", "Symbol   ", "  Ser  ", "Settlement  ", " Buy    ", "Buy      ", "Buy    ",
                     "Sell     ", "Sell   ", "Sell     ", "Net    ", "Net    ", "Net   "});
    lines << joined({"                                    Date", "       Value ", "  Qty      ", "Avg    ", "Avg       ",
                     "Qty   ", "Value    ", "Qty   ", "Value   ", "MtoM    "});
    lines << joined({"                                             (in lacs)         ", "Price  ", "Price          ",
                     "(in lacs)     ", "(in lacs)", "(in lacs)    "});
    lines << QString();
    for (int i = 0; i < m_pPage->List()->count(); ++i)
        lines << m_pPage->List()->item(i)->text();
    lines << QString();
    lines << joined({"GRAND  ", "Buy value     ", "Buy Qty   ", "Sell Qty     ", "Sell Value   ", "Net Value    ",
                     "Net Value MtoM"});
    lines << joined({"TOTAL  ", "(in lacs)     ", "                       (in lacs)   ", "(in lacs)     ", "(in lacs)   "});
    lines << QString();
    const auto field = [&](int id) { return m_pPage->Text(id).left(7); };
    const QString gap(5, QLatin1Char(' '));
    lines << QStringLiteral("       ") + field(CNetPosPageCM::IDC_BUY_VALUE) + gap + field(CNetPosPageCM::IDC_BUY_QTY) + gap
                 + field(CNetPosPageCM::IDC_SELL_QTY) + gap + field(CNetPosPageCM::IDC_SELL_VALUE) + gap
                 + field(CNetPosPageCM::IDC_NET_VALUE) + QString(8, QLatin1Char(' ')) + field(CNetPosPageCM::IDC_MTOM);
    for (QString& line : lines)
        line.truncate(299);
    return lines;
}

void CNetPositionCM::PrintReport()
{
    if (m_pPage->List()->count() == 0) {
        SetStatusText(QStringLiteral("No Data avilable for Printing"));
        return;
    }
    // The print view refuses a report while it is printing one.
    reportprint::Print(ReportLines(), true);
}
