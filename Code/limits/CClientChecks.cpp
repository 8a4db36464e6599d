/*
 * Holds the stateless rules and formats used by the client master dialog and the client list. They
 * cover the field rules for PAN and names, cutting one upload line into fields and checking it to
 * a result code, the result line and result file name, and the fixed-width records of the saved
 * list and the backup. An upload line goes through SplitUploadLine, then CheckUploadLine, then
 * RejectedLine when the code is not zero.
 */
#include "limits/CClientChecks.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// ASCII only: accented or other Unicode letters and digits fail both tests.
bool IsLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigitChar(QChar c) { return c >= u'0' && c <= u'9'; }

std::string RightTrimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Reads at most `field` bytes, so an unterminated field stops at its end, then cuts or blank-pads
// to exactly `width`; "AB12" in a width of 10 becomes "AB12" followed by six blanks.
std::string Padded(const char* text, std::size_t field, std::size_t width)
{
    std::string s(text, strnlen(text, field));
    if (s.size() > width)
        s.resize(width);
    s.resize(width, ' ');
    return s;
}

} // namespace

bool CClientChecks::IsValidPAN(const QString& pan, bool exemptAllowed)
{
    if (pan.size() != 10)
        return false;
    if (exemptAllowed && pan == QLatin1String("PAN_EXEMPT"))
        return true;
    // Positions 0 to 4 and position 9 must be letters, positions 5 to 8 digits: "ABCDE1234F"
    // passes and "ABCDE12345" fails at position 9. Lower-case letters pass here as well.
    for (int i = 0; i < 10; ++i) {
        const bool digit = i >= 5 && i <= 8;
        if (digit ? !IsDigitChar(pan[i]) : !IsLetter(pan[i]))
            return false;
    }
    return true;
}

bool CClientChecks::IsValidName(const QString& name)
{
    // Only a leading blank fails; inner and trailing blanks pass.
    if (name.isEmpty() || name[0] == u' ')
        return false;
    for (QChar c : name)
        if (!IsLetter(c) && !IsDigitChar(c) && c != u' ')
            return false;
    return true;
}

bool CClientChecks::IsAlnum(const QString& text)
{
    for (QChar c : text)
        if (!IsLetter(c) && !IsDigitChar(c))
            return false;
    return true;
}

bool CClientChecks::SplitUploadLine(const std::string& line, std::vector<std::string>& fields, int* commas)
{
    // All four fields are reset first, so a line with one comma leaves the participant and PAN
    // empty instead of keeping the previous line's values.
    fields.assign(4, std::string());
    *commas = static_cast<int>(std::count(line.begin(), line.end(), ','));
    // Only the comma count decides success; on refusal the fields stay empty.
    if (*commas < 1 || *commas > 4)
        return false;
    std::size_t start = 0;
    // With four commas, text after the fourth is dropped; with fewer, the last field runs to the
    // line end. Only trailing blanks, tabs and CRs go, so "a1 , bob" gives "A1" and " BOB", which
    // later fails the name rule.
    for (int f = 0; f < 4; ++f) {
        const std::size_t comma = line.find(',', start);
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        for (char& c : field)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fields[static_cast<std::size_t>(f)] = RightTrimmed(field);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

int CClientChecks::CheckUploadLine(bool separatorsOk, const std::vector<std::string>& fields, bool debarred,
                                   const std::string& ownMemberId)
{
    // This order picks the code when a line breaks several rules: separators, account, empty name,
    // empty PAN, name form, debarred account rules, participant length, and PAN last.
    if (!separatorsOk)
        return kBadSeparators;
    const QString account = QString::fromStdString(fields[0]);
    QString name = QString::fromStdString(fields[1]);
    const std::string& participant = fields[2];
    const QString pan = QString::fromStdString(fields[3]);
    if (account.isEmpty() || account.size() > 10 || !IsAlnum(account))
        return kBadAccount;
    if (name.isEmpty())
        return kBadName;
    if (pan.isEmpty())
        return kNoPAN;
    // A name longer than 20 is cut rather than refused; this matches the 20 characters the dialog
    // stores.
    name = name.left(20);
    if (!IsValidName(name))
        return kBadName;
    if (debarred && (account == QLatin1String("ACCOUNT") || account.toStdString() == ownMemberId))
        return kBadAccount;
    if (participant.size() > 12)
        return kBadParticipant;
    // PAN_EXEMPT is accepted only outside the debarred list.
    if (!IsValidPAN(pan, !debarred))
        return kBadPAN;
    return 0;
}

std::string CClientChecks::RejectedLine(const std::string& line, int commas, int code)
{
    // "A1,BOB" has one comma, so with kNoPAN it becomes "A1,BOB,813"; a line with four commas gets
    // the code without an added comma.
    return line + (commas < 4 ? "," : "") + std::to_string(code);
}

QString CClientChecks::ResultFileName(const QString& input)
{
    // Only the file name is searched for the dot, so a dotted folder is kept whole:
    // "up.v1/list.csv" gives "up.v1/list.out", and "list" gives "list.out".
    const QFileInfo info(input);
    const int dot = info.fileName().lastIndexOf('.');
    const QString base = dot < 0 ? info.fileName() : info.fileName().left(dot);
    return QDir(info.path()).filePath(base + QStringLiteral(".out"));
}

std::string CClientChecks::SaveLine(const ldb_client_info& r)
{
    // Each record is 10+20+12+10 = 52 padded characters plus four commas and CR LF, 58 bytes in
    // all.
    return Padded(r.account_number, sizeof r.account_number, 10) + "," + Padded(r.client_name, sizeof r.client_name, 20)
           + "," + Padded(r.participant_id, sizeof r.participant_id, 12) + "," + Padded(r.pan, sizeof r.pan, 10) + ",\r\n";
}

std::string CClientChecks::BackupRecord(const ldb_client_info& r)
{
    // Each record is 10+20+12+1 = 43 bytes with no separator, so records sit back to back; the PAN
    // is not written.
    return Padded(r.account_number, sizeof r.account_number, 10) + Padded(r.client_name, sizeof r.client_name, 20)
           + Padded(r.participant_id, sizeof r.participant_id, 12) + " ";
}

ldb_client_info CClientChecks::SelectionBlock(const QString& account, const QString& participant, const QString& memberId)
{
    // Zero-initialised, so every byte after the copied text stays zero; the account is cut to 10
    // characters and the participant (or the member id when it is blank) to 12, copied without a
    // terminator.
    ldb_client_info block{};
    const QByteArray a = account.left(10).toLatin1();
    const QByteArray p = (participant.isEmpty() ? memberId : participant).left(12).toLatin1();
    std::memcpy(block.account_number, a.constData(), static_cast<std::size_t>(a.size()));
    std::memcpy(block.participant_id, p.constData(), static_cast<std::size_t>(p.size()));
    return block;
}
