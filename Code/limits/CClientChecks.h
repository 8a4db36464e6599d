#pragma once
// The rules of the client master and the debarred client list: what a PAN, a client name and
// an upload line must look like, the result codes an upload line gets, and the fixed-width
// lines of the saved list and of the backup file. The debarred list refuses more: no
// "PAN_EXEMPT", not the account "ACCOUNT", not the member's own id.
#include "localdb/ldb_records_clients.h"

#include <QString>

#include <string>
#include <vector>

class CClientChecks
{
public:
    // Upload result codes.
    static constexpr int kBadSeparators = 1535, kBadAccount = 16450, kBadName = 1536, kNoPAN = 813,
                         kBadParticipant = 542, kBadPAN = 16578, kAccountExists = 811;

    // Ten characters: "PAN_EXEMPT" (when allowed), or five letters, four digits and a letter.
    static bool IsValidPAN(const QString& pan, bool exemptAllowed);
    // Letters, digits and blanks, not beginning with a blank; not empty.
    static bool IsValidName(const QString& name);
    static bool IsAlnum(const QString& text);

    // One line of an upload file cut into its fields: account, name, participant id, PAN, upper
    // case, trailing blanks removed. False when the line has bad separators (no comma or more
    // than four).
    static bool SplitUploadLine(const std::string& line, std::vector<std::string>& fields, int* commas);

    // The checks of an upload line in their order; 0 when the line may be inserted (before the
    // database's checks: an existing account gives 811, an unknown participant 542).
    // `debarred`: the debarred list's extra rules; `ownMemberId`: the dialog's market's member.
    static int CheckUploadLine(bool separatorsOk, const std::vector<std::string>& fields, bool debarred,
                               const std::string& ownMemberId);

    // A rejected line as written to the result file: the line, "," when it holds fewer than four
    // commas, the code.
    static std::string RejectedLine(const std::string& line, int commas, int code);
    // The result file of an upload: the input name up to its last '.' and ".out".
    static QString ResultFileName(const QString& input);

    // The saved list: account (10), name (20), participant id (12), PAN (10), each followed by
    // a comma, and CR LF.
    static std::string SaveLine(const ldb_client_info& record);
    // The backup: account (10), name (20), participant id (12) and a blank; no line end.
    static std::string BackupRecord(const ldb_client_info& record);

    // The record the client list posts to its caller: account and participant id (the member id
    // when the client has none), every other byte zero.
    static ldb_client_info SelectionBlock(const QString& account, const QString& participant, const QString& memberId);
};
