/*
 * Names, reads and writes the file holding a market watch's rows: pane, row, market type, token
 * and, for a spread, a second token. ParseText reads the tab-separated text layout, tagged with a
 * version line or untagged, and ParseEarlier reads fixed-size binary records; both refuse the
 * whole file on a bad line or record, naming it in the fault, and both check each row's ranges
 * with CheckRow. Format writes the tagged layout, which ParseText reads back.
 */
#include "marketwatch/CMwWatchFile.h"


#include <QList>
#include <limits>

namespace {

// Market 1 is named ZORA; every other value falls to CM.
QString MarketName(int market) { return market == 1 ? QStringLiteral("ZORA") : QStringLiteral("CM"); }

// A decimal integer as the row writer writes it: optional '-', then at most ten digits.
bool ReadInt(const QByteArray& field, long long& out)
{
    // Eleven characters keep the value below 10^11, so the sum never overflows; an empty field, a
    // lone '-', a '+', spaces or any other character are refused.
    if (field.isEmpty() || field.size() > 11)
        return false;
    int i = 0;
    bool negative = false;
    if (field[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= field.size())
        return false;
    long long v = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return true;
}

// Ranges a stored row must keep: panes 1 to 5, rows below 500, market types 1 to 4 (5 a
// spread, in the current layout only), tokens above 0.
QString CheckRow(const CMwWatchFile::Row& r, bool spreadAllowed)
{
    // Returns the first range a row breaks as text, or an empty string when it keeps all of them.
    if (r.pane < 1 || r.pane > 5)
        return QStringLiteral("pane %1").arg(r.pane);
    if (r.row < 0 || r.row >= 500)
        return QStringLiteral("row %1").arg(r.row);
    if (r.marketType < 1 || r.marketType > (spreadAllowed ? 5 : 4))
        return QStringLiteral("market type %1").arg(r.marketType);
    // The upper bound lets the token pass back to i32 unchanged.
    if (r.token < 1 || r.token > u32(std::numeric_limits<i32>::max()))
        return QStringLiteral("token %1").arg(r.token);
    return QString();
}

CMwWatchFile::Parsed Refuse(QString fault)
{
    CMwWatchFile::Parsed p;
    p.fault = std::move(fault);
    return p;
}

} // namespace

QString CMwWatchFile::CurrentFileName(long long userId, int market)
{
    // Example: user 42 in market 1 gives "MW-42ZORA.dat"; EarlierFileName gives "MW42ZORA.dat".
    return QStringLiteral("MW-%1%2.dat").arg(userId).arg(MarketName(market));
}

QString CMwWatchFile::EarlierFileName(long long userId, int market)
{
    return QStringLiteral("MW%1%2.dat").arg(userId).arg(MarketName(market));
}

CMwWatchFile::Parsed CMwWatchFile::ParseText(const QByteArray& bytes)
{
    // Size and NUL are checked before any splitting, so a huge or binary file is refused whole.
    if (bytes.size() > kMaxTextBytes)
        return Refuse(QStringLiteral("%1 bytes").arg(bytes.size()));
    if (bytes.contains('\0'))
        return Refuse(QStringLiteral("a NUL byte"));
    QList<QByteArray> lines = bytes.split('\n');
    // Lines ending "\r\n" read as those ending "\n".
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);

    Parsed p;
    int first = 0;
    // The tagged first line; any other first line makes the whole file the untagged layout,
    // read from its start (a first line that is no row then yields none).
    const QList<QByteArray> head = lines.isEmpty() ? QList<QByteArray>() : lines[0].split('\t');
    long long version = 0;
    // A tag line needs kTag, a tab and a version no lower than kVersion, with at most one trailing
    // tab; a later version is read as this layout and recorded as kVersion.
    if (head.size() >= 2 && head[0] == kTag && ReadInt(head[1].trimmed(), version) && version >= kVersion &&
        (head.size() == 2 || (head.size() == 3 && head[2].isEmpty()))) {
        p.version = kVersion;
        first = 1;
    }
    // The tagged layout carries the second token as a sixth field; the untagged has five.
    const int fields = p.version == kVersion ? 6 : 5;
    for (int n = first; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        // Blank lines are skipped, the empty piece after a final "\n" among them.
        if (line.trimmed().isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        long long v[6] = {};
        // Field 0 must be a number but is not used; Format writes -1 there.
        bool numbers = parts.size() == fields;
        for (int k = 0; numbers && k < fields; ++k)
            numbers = ReadInt(parts[k], v[k]);
        if (!numbers) {
            // The untagged layout's first line may be a header of another version.
            if (p.version == 0 && n == 0)
                continue;
            return Refuse(QStringLiteral("line %1 is not a row").arg(n + 1));
        }
        Row r;
        r.pane = int(v[1]);
        r.row = int(v[2]);
        r.marketType = int(v[3]);
        // Checked before narrowing to u32, so a negative or too large token cannot wrap into
        // range.
        if (v[4] < 1 || v[4] > std::numeric_limits<i32>::max())
            return Refuse(QStringLiteral("line %1: token %2").arg(n + 1).arg(v[4]));
        r.token = u32(v[4]);
        if (fields == 6) {
            if (v[5] < 0 || v[5] > std::numeric_limits<i32>::max())
                return Refuse(QStringLiteral("line %1: second token %2").arg(n + 1).arg(v[5]));
            // The second token is checked even where it is dropped: it is kept for market type 5
            // only, 0 otherwise.
            r.secondToken = r.marketType == 5 ? u32(v[5]) : 0;
        }
        // A spread is allowed only in the tagged layout.
        const QString bad = CheckRow(r, fields == 6);
        if (!bad.isEmpty())
            return Refuse(QStringLiteral("line %1: %2").arg(n + 1).arg(bad));
        // Checked before each push, so at most kMaxRows rows come back.
        if (int(p.rows.size()) >= kMaxRows)
            return Refuse(QStringLiteral("more than %1 rows").arg(kMaxRows));
        p.rows.push_back(r);
    }
    p.ok = true;
    return p;
}

CMwWatchFile::Parsed CMwWatchFile::ParseEarlier(const QByteArray& bytes)
{
    // An empty file is zero records and parses with no rows.
    if (bytes.size() % kEarlierRecordSize != 0)
        return Refuse(QStringLiteral("%1 bytes are no whole number of records").arg(bytes.size()));
    const qsizetype count = bytes.size() / kEarlierRecordSize;
    if (count > kMaxRows)
        return Refuse(QStringLiteral("more than %1 rows").arg(kMaxRows));
    Parsed p;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned char* rec = data + i * kEarlierRecordSize;
        // The little-endian 32-bit word at byte offset at of the record.
        const auto le = [rec](int at) {
            return u32(rec[at]) | (u32(rec[at + 1]) << 8) | (u32(rec[at + 2]) << 16) | (u32(rec[at + 3]) << 24);
        };
        Row r;
        // Only the low 16 bits are kept, read as signed, so 0xFFFF becomes -1 and fails CheckRow.
        r.pane = i16(le(4) & 0xFFFF);
        r.row = i16(le(8) & 0xFFFF);
        r.marketType = i16(le(12) & 0xFFFF);
        // The token keeps all 32 bits; CheckRow refuses one above the i32 maximum.
        r.token = le(16);
        // The binary layout has no spread.
        const QString bad = CheckRow(r, false);
        if (!bad.isEmpty())
            return Refuse(QStringLiteral("record %1: %2").arg(i + 1).arg(bad));
        p.rows.push_back(r);
    }
    p.ok = true;
    return p;
}

QByteArray CMwWatchFile::Format(const std::vector<Row>& rows)
{
    QByteArray out = QByteArray(kTag) + '\t' + QByteArray::number(kVersion) + '\n';
    for (const Row& r : rows) {
        // Rows without a token or market type are left out, since ParseText would refuse them.
        if (r.token < 1 || r.marketType < 1)
            continue;
        // Example: pane 1, row 0, market type 1, token 22 is written "-1\t1\t0\t1\t22\t0\n".
        out += QByteArray::number(-1) + '\t' + QByteArray::number(r.pane) + '\t' + QByteArray::number(r.row) + '\t' +
               QByteArray::number(r.marketType) + '\t' + QByteArray::number(qint64(r.token)) + '\t' +
               QByteArray::number(qint64(r.marketType == 5 ? r.secondToken : 0)) + '\n';
    }
    return out;
}
