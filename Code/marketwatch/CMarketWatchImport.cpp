// CMarketWatch: the Import command. Securities of a comma-separated file go into the rows from
// the current row down through the same add as typed ones; securities that are not known
// leave an empty row and a record in the import error log.
#include "marketwatch/CMarketWatch.h"

#include "marketwatch/CMwImportFile.h"
#include "marketwatch/CMwPriceRules.h"
#include "shell/WindowServices.h"
#include "controls/CGridCtrl.h"
#include "core/UtilTime.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/UtilFolders.h"
#include "settings/KzPaths.h"

#include <QFile>
#include <cstring>

using namespace mw;

namespace {

// Caption of every error box Stop shows during an import.
constexpr const char* kImportCaption = "Import";
constexpr const char* kNotExistText = "\nSecurity does not exist.(Check if insufficient data to Import )\n";

// Shows the text as an error box with the Import caption; each caller returns 0 right after
// calling it.
void Stop(const char* text)
{
    kz::MessageBox(QString::fromLatin1(text), QString::fromLatin1(kImportCaption), MB_OK | MB_ICONERROR);
}

// Copies a field into a key field; false when it does not fit (the key is never overrun).
bool Fit(char* dst, std::size_t width, const QString& text)
{
    const QByteArray b = text.toLatin1();
    // One byte is kept for the terminating zero. With an 11-byte field, a 10-character text fits;
    // an 11-character text returns false and leaves dst untouched.
    if (std::size_t(b.size()) > width - 1)
        return false;
    // The whole field is zeroed first, so a short text is followed only by zero bytes.
    std::memset(dst, 0, width);
    std::memcpy(dst, b.constData(), std::size_t(b.size()));
    return true;
}

} // namespace

// Builds the error log path in the current market's settings folder. An empty folder gives an
// empty path, which OnImport rejects before asking for a file.
QString CMarketWatch::ImportLogPath()
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString data;
    folders.GetPath(data, gApp.m_nCurrentMarket, 0);
    return data.isEmpty() ? QString() : kz::Paths::join(data, QStringLiteral("ImportError.log"));
}

int CMarketWatch::OnImport()
{
    // Each import first truncates the log, so the log holds only this run's errors. The file is
    // closed again because LogImportError reopens it for every record it writes.
    QFile log(ImportLogPath());
    if (log.fileName().isEmpty() || !log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Stop("Error Opening Log File.");
        return 0;
    }
    log.close();
    // A cancelled chooser gives an empty path, which ImportFile answers with 0.
    return ImportFile(kz::ChooseOpenFile(this, QString(), QStringLiteral("MWDataExport.csv"),
                                         QStringLiteral("Comma Separated Value Files (*.csv)")));
}

int CMarketWatch::ImportFile(const QString& path)
{
    if (path.isEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Stop("Error Opening File. Cannot Import");
        return 0;
    }
    // At most kMaxBytes of the file are read. The parse yields headings, one field list per record
    // and a bad flag indexed like the records.
    const CMwImportFile::Parsed parsed = CMwImportFile::Parse(file.read(CMwImportFile::kMaxBytes));
    file.close();
    // Fewer than three recognised import headings rejects the whole file before any row changes.
    if (CMwImportFile::CountImportHeaders(parsed.headings) < 3) {
        Stop("Insufficient fields. Cannot Import Market Watch");
        return 0;
    }
    // The import goes ahead only if at least one record is not flagged bad; an empty flag list
    // also stops here.
    bool any = false;
    for (bool bad : parsed.bad)
        any = any || !bad;
    if (!any) {
        Stop("Import File does not contain any records.");
        return 0;
    }
    return ApplyImport(parsed);
}

int CMarketWatch::ApplyImport(const CMwImportFile::Parsed& parsed)
{
    // An open row edit is ended before any row is written.
    if (m_pGrid->IsEditingRow())
        m_pGrid->EndRowEdit(0);
    // Rows are filled from the current row downward; a negative current row makes filling start at
    // row 0.
    int row = std::max(m_pGrid->GetCurrentRow(), 0);
    int added = 0;
    for (std::size_t n = 0; n < parsed.records.size(); ++n) {
        const QStringList& fields = parsed.records[n];
        // The key is zeroed so every text field the record does not set stays empty and
        // terminated.
        MWSECURITYKEY key;
        std::memset(&key, 0, sizeof key);
        key.settlementDate = 0;
        key.strikePrice = 0;
        // A type of -1 is passed to AddSecurity when the record has no Mkt field.
        int type = -1;
        bool fits = true;
        // Headings and fields are paired by index, and anything beyond the shorter list is
        // ignored. An empty Mkt, Instrument or Symbol ends reading of this record, so later fields
        // stay zeroed.
        for (int h = 0; h < parsed.headings.size() && h < fields.size(); ++h) {
            const QString& heading = parsed.headings[h];
            const QString& f = fields[h];
            if (heading == QLatin1String("Mkt")) {
                if (f.isEmpty())
                    break;
                type = CMwPriceRules::MarketTypeFromLetter(f.at(0));
            } else if (heading == QLatin1String("Instrument")) {
                if (f.isEmpty())
                    break;
                fits = fits && Fit(key.instrument, sizeof key.instrument, f);
            } else if (heading == QLatin1String("Symbol")) {
                if (f.isEmpty())
                    break;
                fits = fits && Fit(key.symbol, sizeof key.symbol, f);
            } else if (heading == QLatin1String("Series")) {
                // An empty Series is stored as XX instead of being left empty.
                fits = fits && Fit(key.series, sizeof key.series, f.isEmpty() ? QStringLiteral("XX") : f);
            } else if (heading == QLatin1String("Settlement Date")) {
                const QByteArray date = f.trimmed().toUpper().toLatin1();
                // An empty date, or a parse result that is not positive, leaves the settlement
                // date at 0.
                const long long seconds = date.isEmpty() ? 0 : UtilTime::ParseHostDateText(date.constData());
                key.settlementDate = seconds > 0 ? i32(seconds) : 0;
            }
        }
        const bool bad = parsed.bad[n];
        m_bDuplicateShown = 0;
        // A field longer than the key holds names no security.
        const int result = fits ? AddSecurity(key, row, type, 1, 0, 1, 0) : -1;
        // A result of -2 ends the whole import; rows already added stay, and the count so far is
        // returned.
        if (result == -2)
            break;
        // The position is read before the row is cleared. Both SaveRows and the step to the next
        // row use it.
        const int position = PositionOfRow(row);
        // A failed add or a record the parser flagged bad leaves the row emptied and saved. Only
        // failed adds of records not flagged bad reach the error log.
        if (result == -1 || bad) {
            ClearRow(row);
            SaveRows(position, position, m_nPane, 0, 0, 0, 0, gApp.m_nCurrentMarket);
            if (!bad)
                LogImportError(-1, key);
        } else {
            ++added;
        }
        // Nothing past position 499 is filled; the loop stops after the record at 499 or any later
        // position.
        if (position > 498)
            break;
        // The next row is found by position; a negative answer means no row follows, and the
        // import ends.
        row = RowAtPosition(position + 1);
        if (row < 0)
            break;
        // The current row moves along, so it always marks the row the next record fills.
        m_pGrid->SetCurrentRow(row, 1);
    }
    return added;
}

// Appends one record per call: instrument, symbol, series, date and option type as fixed-width,
// zero-padded fields, then the strike as four raw bytes. Each field is followed by a comma and a
// zero byte.
void CMarketWatch::LogImportError(int result, const MWSECURITYKEY& key)
{
    QFile log(ImportLogPath());
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Stop("Error Opening Log File. Cannot Log errors");
        return;
    }
    QByteArray r;
    const QByteArray sep("," "\0", 2);
    const auto fixed = [&](const char* text, std::size_t textWidth, int width) {
        // Text is taken up to its first zero or the field's size, cut to width and padded with
        // zeros. Symbol ABC at width 11 gives ABC, eight zero bytes, then the separator.
        QByteArray f(text, int(strnlen(text, textWidth)));
        f = f.left(width);
        f.append(QByteArray(width - f.size(), '\0'));
        r += f;
        r += sep;
    };
    fixed(key.instrument, sizeof key.instrument, 7);
    fixed(key.symbol, sizeof key.symbol, 11);
    fixed(key.series, sizeof key.series, 3);
    char date[16] = {};
    // A settlement date of 0 is logged as NULL.
    if (key.settlementDate > 0)
        UtilTime::FormatHostDate(u32(key.settlementDate), date);
    else
        std::memcpy(date, "NULL", 4);
    fixed(date, sizeof date, 10);
    fixed(key.optionType, sizeof key.optionType, 3);
    const i32 strike = key.strikePrice;
    // The strike is written in the machine's own byte order.
    r.append(reinterpret_cast<const char*>(&strike), 4);
    r += sep;
    // Only result -1 adds the explanation line, and ApplyImport always passes -1.
    if (result == -1)
        r += kNotExistText;
    log.write(r);
}
