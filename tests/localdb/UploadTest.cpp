// The master-file upload: splitting the three master files' lines, the header and delete-flag
// checks, the upload log, and the records that reach the common database.
#include "localdb/CUploadLDB.h"
#include "localdb/LdbWriteGroup.h"
#include "LdbFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

namespace kzt_upload_test {

namespace
{
// A record line with `count` fields, each ended by '|'; fields not given are empty.
std::string Line(const std::map<int, std::string>& fields, int count)
{
    // Field k takes its text from `fields` or stays empty, and every field is closed by '|', so
    // the line holds exactly `count` separators; for example Line({{1, "A"}}, 3) gives "|A||".
    std::string s;
    for (int k = 0; k < count; ++k)
    {
        auto it = fields.find(k);
        s += (it == fields.end() ? std::string() : it->second) + "|";
    }
    return s;
}

// A security-file record of 54 fields. Field 0 is the token, 1 the symbol, 50 the time and 51 the
// delete flag, which defaults to "N"; later tests pass "Y" to delete a stored security. Field 21,
// "ACME LTD", is read back as "ACMELTD".
std::string CMLine(int token, const std::string& symbol, const std::string& del = "N", const std::string& time = "100")
{
    return Line({{0, std::to_string(token)}, {1, symbol}, {2, "EQ"}, {3, "0"}, {19, "50"}, {21, "ACME LTD"},
                 {50, time}, {51, del}, {53, "INE000A01010"}},
                54);
}

// A lending-file record of 48 fields, with the time at 43 and the delete flag at 44. The "0" after
// the last '|' is what the parse test reads as field 49.
std::string ZoraLine(int token, const std::string& symbol, const std::string& del = "N", const std::string& time = "100")
{
    return Line({{0, std::to_string(token)}, {1, symbol}, {2, "SL"}, {3, "0"}, {43, time}, {44, del}, {47, "1"}}, 48) + "0";
}

class UploadTest : public LdbTest
{
protected:
    // Every upload file and the upload log live in `drive`, a folder under the fixture's own
    // folder, so each test starts with none of them.
    void SetUp() override
    {
        LdbTest::SetUp();
        drive = folder + "/drive";
        std::filesystem::create_directories(drive);
    }

    // Overwrites the file. Each line ends in "\r\n", and binary mode keeps those bytes as written.
    void Write(const std::string& name, const std::vector<std::string>& lines)
    {
        std::ofstream out(drive + "/" + name, std::ios::binary);
        for (const auto& l : lines)
            out << l << "\r\n";
    }

    // The upload log as it is now on disk, read whole in binary mode; a log that is not there
    // reads as empty.
    std::string LogText()
    {
        std::ifstream in(drive + "/KZORldbUpdate.out", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The lookup key is 20 bytes: the market number 1 in its first 4 bytes, in native byte order,
    // then at most 16 bytes of the id, then zeros. strnlen keeps the copy inside the key. Like the
    // store's other lookups, it answers 0 when the participant is found.
    int16_t Participant(const char* id, ldb_participant_info* out)
    {
        unsigned char key[20] = {};
        const int32_t market = 1;
        std::memcpy(key, &market, 4);
        std::memcpy(key + 4, id, strnlen(id, 16));
        return db.GetParticpantInfo(key, out);
    }

    // Every stored security by token, as the common database's file holds them, and the number
    // of rows (more rows than tokens: a security stored twice).
    std::map<int32_t, std::string> StoredSecurities(size_t* rows)
    {
        // Reads the common database's file through SQLite alone, bypassing the store, so the map
        // and the row count show exactly what was committed to the file.
        std::map<int32_t, std::string> out;
        *rows = 0;
        sqlite3* file = nullptr;
        EXPECT_EQ(sqlite3_open((folder + "/ComKovaZoraDB/ComKovaZoraDB.db").c_str(), &file), SQLITE_OK);
        sqlite3_stmt* all = nullptr;
        const std::string sql = "SELECT img FROM " + kz::recordstore::TableName(ldb::LDB_SECURITY);
        EXPECT_EQ(sqlite3_prepare_v2(file, sql.c_str(), -1, &all, nullptr), SQLITE_OK);
        while (all && sqlite3_step(all) == SQLITE_ROW)
        {
            ldb_security_info r{};
            // At most sizeof r bytes are copied, so a longer blob cannot overrun the record. A
            // shorter one leaves the rest of r zero.
            std::memcpy(&r, sqlite3_column_blob(all, 0), std::min<size_t>(sizeof r, size_t(sqlite3_column_bytes(all, 0))));
            // Keyed by token, so a security stored twice keeps one entry here while `rows` counts
            // both.
            out[r.token] = std::string(reinterpret_cast<const char*>(&r), sizeof r);
            ++*rows;
        }
        sqlite3_finalize(all);
        sqlite3_close(file);
        return out;
    }

    std::string drive;
};
} // namespace

// A line parses (result 1) only when it has a '|'. The id is cut to 12 characters and the time to
// 10, and trailing blanks are dropped ("P2   " gives "P2").
TEST(UploadParse, ParticipantFieldsTable)
{
    struct Case
    {
        const char* line;
        int result;
        const char* id;
        const char* name;
        const char* status;
        const char* del;
        const char* time;
    } cases[] = {
        {"P1|Alpha Traders|A|N|1234567890123", 1, "P1", "Alpha Traders", "A", "N", "1234567890"},
        {"P2   |Beta|S||99", 1, "P2", "Beta", "S", "|", "99"},           // empty delete flag reads '|'
        {"ABCDEFGHIJKLM|N|A|Y|5", 1, "ABCDEFGHIJKL", "N", "A", "Y", "5"}, // id cut to 12
        {"|Nameless|A|N|1", 1, "", "Nameless", "A", "N", "1"},
        {"P3|Short", 1, "P3", "", "", "", ""}, // fields the line does not reach stay blank
        {"no separator here", 0, "", "", "", "", ""},
        {"", 0, "", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        ParticipantEntry e;
        EXPECT_EQ(CUploadLDB::ParseParticipantLine(c.line, e), c.result);
        EXPECT_EQ(e.participant_id, c.id);
        EXPECT_EQ(e.participant_name, c.name);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.delete_flag, c.del);
        EXPECT_EQ(e.last_update_time, c.time);
    }
}

// F(n) counts fields from 1, so F(1) is field 0 of the line.
TEST(UploadParse, SecurityFieldsAndPriceRange)
{
    ZoraSecurityEntry z;
    const std::string range17(17, '9');
    ASSERT_EQ(CUploadLDB::ParseZORASecurityLine(
                  Line({{0, "27001"}, {1, "A VERY LONG SYMBOL NAME..."}, {2, "SL "}, {6, range17}, {46, "INE1 "}}, 48) + "1X",
                  z),
              1);
    EXPECT_EQ(z.F(1), "27001");
    EXPECT_EQ(z.F(2), "A VERY LON"); // cut to 10
    EXPECT_EQ(z.F(3), "SL");         // trailing blank removed
    // The lending file keeps a price range of up to 17 characters. An 18-character one below is
    // replaced by "--" plus 15 blanks, keeping the width at 17.
    EXPECT_EQ(z.F(7), range17);      // 17 characters kept
    EXPECT_EQ(z.F(47), "INE1");
    EXPECT_EQ(z.F(49), "1"); // repay flag: the first character after the 48th '|'

    // The same entry is parsed again. F(49) coming back empty shows that the earlier "1" does not
    // carry over into a new parse.
    ASSERT_EQ(CUploadLDB::ParseZORASecurityLine(Line({{0, "5"}, {6, std::string(18, '9')}}, 48), z), 1);
    EXPECT_EQ(z.F(7), "--" + std::string(15, ' '));
    EXPECT_EQ(z.F(49), ""); // nothing after the 48th '|'

    CMSecurityEntry c;
    // The security file allows 19 characters for the price range. Twenty are replaced by "--" plus
    // 17 blanks, and field 16 is left empty even when the line has text there.
    ASSERT_EQ(CUploadLDB::ParseCMSecurityLine(Line({{6, std::string(19, '1')}}, 54), c), 1);
    EXPECT_EQ(c.F(7), std::string(19, '1'));
    ASSERT_EQ(CUploadLDB::ParseCMSecurityLine(Line({{6, std::string(20, '1')}, {16, "ignored"}}, 54), c), 1);
    EXPECT_EQ(c.F(7), "--" + std::string(17, ' '));
    EXPECT_EQ(c.F(17), "");

    // A line starting with '|' has token 0; a short line leaves the rest blank; an empty
    // one-character field reads as the separator.
    ASSERT_EQ(CUploadLDB::ParseCMSecurityLine("|SYM|EQ|0|1.5|1||", c), 1);
    EXPECT_EQ(c.F(1), "");
    EXPECT_EQ(c.F(2), "SYM");
    EXPECT_EQ(c.F(6), "1");
    EXPECT_EQ(c.F(7), "");
    EXPECT_EQ(c.F(8), "");
    EXPECT_EQ(c.F(52), "");
    ASSERT_EQ(CUploadLDB::ParseCMSecurityLine(Line({{51, ""}}, 52), c), 1);
    EXPECT_EQ(c.F(52), "|");
    // A header line has no '|', so it is refused as a record.
    EXPECT_EQ(CUploadLDB::ParseCMSecurityLine("KOVACM header", c), 0);
}

TEST_F(UploadTest, ParticipantsAddedThenUpdatedThroughPaddedIds)
{
    // The header, the empty line and "not a record" are passed over, and the file still uploads
    // with result 1.
    Write("participant_zor.txt", {"KOVAZOR 2026", "P100|Alpha Traders|A|N|100", "", "not a record", "P200|Beta|S|N|100"});
    {
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadParticipant(), 1);
    }
    ldb_participant_info p{};
    EXPECT_EQ(Participant("P100", &p), 0);
    EXPECT_EQ(Participant("P200", &p), 0);
    EXPECT_EQ(p.status, 'S');
    std::string log = LogText();
    EXPECT_NE(log.find("ZORA Participant Updation Started at "), std::string::npos);
    EXPECT_NE(log.find("P100 Added to LDB.\n"), std::string::npos);
    EXPECT_NE(log.find("ZORA Participant Updation completed successfully at "), std::string::npos);
    EXPECT_NE(log.find(std::string(61, '*')), std::string::npos);

    // The same participant with its id padded: found and updated, never added twice.
    Write("participant_zor.txt", {"KOVAZOR", "P100        |Alpha Renamed|S|N|200"});
    {
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadParticipant(), 1);
    }
    // A successful update shows no box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Participant("P100", &p), 0);
    EXPECT_EQ(p.status, 'S');
    log = LogText();
    EXPECT_NE(log.find("P100 Updated in LDB.\n"), std::string::npos);
    EXPECT_EQ(log.find("Added"), std::string::npos); // the log holds this run's lines only

    // Leading blanks are part of the id: only the padding after it goes.
    Write("participant_zor.txt", {"KOVAZOR", "  P100      |Beta|A|N|300"});
    {
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadParticipant(), 1);
    }
    // Looked up with its two leading blanks, because only trailing padding is removed from an id.
    EXPECT_EQ(Participant("  P100", &p), 0);
    EXPECT_EQ(p.status, 'A');
}

TEST_F(UploadTest, InvalidDeleteFlagStopsTheFileOnly)
{
    // The participant file stops at "X": P1 before it is stored and P3 after it is not. The
    // security file stops the same way at "Q".
    Write("participant_zor.txt", {"KOVAZOR", "P1|One|A|N|1", "42|Two|A|X|1", "P3|Three|A|N|1"});
    Write("security.txt", {"KOVACM", CMLine(11, "ACME"), CMLine(12, "BAD", "Q"), CMLine(13, "LATER")});
    Write("security_zor.txt", {"KOVAZOR", ZoraLine(27001, "LEND", "Q")}); // the lending file ignores it
    CUploadLDB up(drive, &db);
    EXPECT_EQ(up.UploadParticipant(), 0);
    EXPECT_EQ(up.UploadCMSecurity(), 0);
    // The lending file does not check the flag in this way, so its "Q" record is stored and the
    // upload answers 1.
    EXPECT_EQ(up.UploadZORASecurity(), 1);
    ldb_participant_info p{};
    EXPECT_EQ(Participant("P1", &p), 0);
    EXPECT_NE(Participant("P3", &p), 0);
    ldb_security_info s{};
    EXPECT_EQ(db.GetSecurityInfo(11, &s), 0);
    EXPECT_NE(db.GetSecurityInfo(13, &s), 0);
    EXPECT_EQ(db.GetSecurityInfo(27001, &s), 0);
    // One box for each refused file, in the order of the calls, each ending in a blank.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Invalid Character in Delete flag in Participant file ",
                                                "Invalid Character in Delete flag in Security file "}));
}

TEST_F(UploadTest, InvalidDeleteFlagLogLines)
{
    // An empty delete flag reads as '|', as the parse test shows, and is refused like any other
    // bad character. Only the participant log line names the record's id.
    Write("participant_zor.txt", {"KOVAZOR", "42|Two|A||1"});
    Write("security.txt", {"KOVACM", CMLine(12, "BAD", "")});
    {
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadParticipant(), 0);
        EXPECT_EQ(up.UploadCMSecurity(), 0);
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("\n Invalid character in Delete flag field for ID 42"), std::string::npos);
    EXPECT_NE(log.find("\n Invalid character in Delete flag field. Program Aborted\n"), std::string::npos);
}

TEST_F(UploadTest, HeaderAndOpenFailures)
{
    struct Case
    {
        std::vector<std::string> lines; // empty: file absent; {"<none>"}: empty file
        int result;
        std::string box;
    } cases[] = {
        {{"KOVAZORA extra text", ZoraLine(27002, "OK")}, 1, ""},
        {{"kovazor", ZoraLine(27003, "LOW")}, 0, "Invalid or corrupt security_zor.txt File"},
        {{"KOVA"}, 0, "Invalid or corrupt security_zor.txt File"},
        {{"<none>"}, 0, "Invalid or corrupt security_zor.txt File"},
        {{}, 0, "Unable to Open security_zor.txt File"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        // Removed first, so the absent-file case never sees a file left by the case before it.
        std::filesystem::remove(drive + "/security_zor.txt");
        if (c.lines.size() == 1 && c.lines[0] == "<none>")
            std::ofstream(drive + "/security_zor.txt");
        else if (!c.lines.empty())
            Write("security_zor.txt", c.lines);
        // Cleared so that each case is checked against its own boxes only.
        boxes.clear();
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadZORASecurity(), c.result);
        if (c.box.empty())
            EXPECT_TRUE(boxes.empty());
        else
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    }
    // 27002 came from the accepted header. 27003, under the lowercase header, never reached the
    // store.
    ldb_security_info s{};
    EXPECT_EQ(db.GetSecurityInfo(27002, &s), 0);
    EXPECT_NE(db.GetSecurityInfo(27003, &s), 0);

    // This test never writes a participant file, so the open fails. The box and the log both name
    // the full path.
    boxes.clear();
    {
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadParticipant(), 0);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"Unable to open file " + drive + "/participant_zor.txt"});
    const std::string log = LogText();
    EXPECT_NE(log.find("\nCould not open file " + drive + "/participant_zor.txt\nProgram Aborted "), std::string::npos);
}

TEST_F(UploadTest, EachFileKindRefusesAnEmptyFileAndAnotherKindsHeader)
{
    struct Case
    {
        const char* file;
        int (CUploadLDB::*upload)();
        std::string header; // empty: the file is empty
        std::string box;
        std::string logLine; // "@" stands for the file's path
    } cases[] = {
        {"participant_zor.txt", &CUploadLDB::UploadParticipant, "", "Invalid or corrupt file @",
         "\n Invalid or corrupt file @"},
        {"participant_zor.txt", &CUploadLDB::UploadParticipant, "KOVACM", "Invalid or corrupt file @",
         "\nFile @ is not for KOVAZORAProgram Aborted "},
        {"security_zor.txt", &CUploadLDB::UploadZORASecurity, "", "Invalid or corrupt security_zor.txt File",
         "\n Invalid or corrupt security_zor.txt File @"},
        {"security_zor.txt", &CUploadLDB::UploadZORASecurity, "KOVACM", "Invalid or corrupt security_zor.txt File",
         "\n@ file is not for KOVAZORA \nProgram Aborted "},
        {"security.txt", &CUploadLDB::UploadCMSecurity, "", "Invalid or corrupt security.txt File",
         "\n Invalid or corrupt security.txt File @"},
        {"security.txt", &CUploadLDB::UploadCMSecurity, "KOVAZOR", "Invalid or corrupt security.txt File",
         "\n@ file is not for KOVAZORA \nProgram Aborted "},
    };
    // Replaces only the first '@', which is all any case holds.
    const auto withPath = [](std::string text, const std::string& path) {
        const size_t at = text.find('@');
        return at == std::string::npos ? text : text.replace(at, 1, path);
    };
    for (const Case& c : cases)
    {
        const std::string path = drive + "/" + c.file;
        SCOPED_TRACE(std::string(c.file) + " header '" + c.header + "'");
        std::filesystem::remove(path);
        if (c.header.empty())
            std::ofstream(path, std::ios::binary);
        else
            Write(c.file, {c.header, CMLine(601, "NEVER"), ZoraLine(27601, "NEVER")});
        boxes.clear();
        {
            CUploadLDB up(drive, &db);
            EXPECT_EQ((up.*c.upload)(), 0);
        }
        EXPECT_EQ(boxes, std::vector<std::string>{withPath(c.box, path)});
        const std::string log = LogText();
        EXPECT_NE(log.find(withPath(c.logLine, path)), std::string::npos) << log;
        // "Updation Started" is written only when the records begin to be read, so its absence
        // shows the refusal came before any record.
        EXPECT_EQ(log.find("Updation Started"), std::string::npos) << "no record is read after a refusal";
        std::filesystem::remove(path);
    }
    ldb_security_info s{};
    EXPECT_NE(db.GetSecurityInfo(601, &s), 0);
    EXPECT_NE(db.GetSecurityInfo(27601, &s), 0);
}

TEST_F(UploadTest, CMSecuritiesAddUpdateDeleteAndNoDrive)
{
    Write("security.txt", {"KOVACM", CMLine(501, "ACME"), CMLine(502, "BETA")});
    {
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadCMSecurity(), 1);
    }
    // 501 with "Y" is deleted, 502 is renamed, and 503 with "Y" was never stored, so it stays
    // absent.
    Write("security.txt", {"KOVACM", CMLine(501, "ACME", "Y", "200"), CMLine(502, "BETANEW", "N", "200"),
                           CMLine(503, "GONE", "Y")});
    {
        CUploadLDB up(drive, &db);
        EXPECT_EQ(up.UploadCMSecurity(), 1);
    }
    ldb_security_info s{};
    EXPECT_NE(db.GetSecurityInfo(501, &s), 0);
    ASSERT_EQ(db.GetSecurityInfo(502, &s), 0);
    EXPECT_STREQ(s.symbol, "BETANEW");
    EXPECT_STREQ(s.company_name, "ACMELTD");
    EXPECT_NE(db.GetSecurityInfo(503, &s), 0);
    const std::string log = LogText();
    EXPECT_NE(log.find("\nSecurity Updation Started at on "), std::string::npos);
    EXPECT_NE(log.find("ACME EQ Deleted from LDB.\n"), std::string::npos);
    EXPECT_NE(log.find("BETANEW EQ Updated in LDB.\n"), std::string::npos);
    EXPECT_NE(log.find("CM Security Updation completed successfully at "), std::string::npos);

    // No drive: no log, every file missing; the run says so and goes on.
    boxes.clear();
    // With no drive, the log cannot be opened and the file cannot be found, and the call still
    // returns with a box for each, in that order.
    CUploadLDB none("", &db);
    EXPECT_FALSE(none.LogOpen());
    EXPECT_EQ(none.UploadCMSecurity(), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Could not open Out File ", "Unable to Open security.txt File"}));
}

TEST_F(UploadTest, AFailedWriteStopsTheFileWhileAVanishedRecordDoesNot)
{
    // The second line's add fails in the store: the file stops there, the third line is not
    // stored, and the run reports it.
    Write("security.txt", {"KOVACM", CMLine(701, "ONE"), CMLine(702, "TWO"), CMLine(703, "THREE")});
    {
        CUploadLDB up(drive, &db);
        // The store's failing write is switched on only around this upload. It is switched off
        // again before the upload object ends, so nothing after this call is affected.
        kz::recordstore::Task::FailWriteAfter(2);
        EXPECT_EQ(up.UploadCMSecurity(), 0);
        kz::recordstore::Task::FailWriteAfter(0);
    }
    ldb_security_info s{};
    // The first record stays stored. The failed second one and the third, never reached, are both
    // absent.
    EXPECT_EQ(db.GetSecurityInfo(701, &s), 0);
    EXPECT_NE(db.GetSecurityInfo(702, &s), 0);
    EXPECT_NE(db.GetSecurityInfo(703, &s), 0);
    EXPECT_NE(LogText().find("Error in Updating the  Database of Security.Program Aborted."), std::string::npos);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Error in Updating the Database");
}

TEST_F(UploadTest, TheLastLogStaysWholeUntilTheNewRunEnds)
{
    {
        std::ofstream old(drive + "/KZORldbUpdate.out", std::ios::binary);
        old << "LAST RUN";
    }
    Write("security.txt", {"KOVACM", CMLine(801, "ACME")});
    {
        CUploadLDB up(drive, &db);
        // The upload has returned, yet the log on disk is still the old one. The new run's text
        // goes to a side file named with kNewLogSuffix.
        EXPECT_EQ(up.UploadCMSecurity(), 1);
        // Half-way (or killed here): the previous log is untouched.
        EXPECT_EQ(LogText(), "LAST RUN");
    }
    // Once the upload object is gone, its log has replaced the old one whole and the side file is
    // removed.
    const std::string log = LogText();
    EXPECT_EQ(log.find("LAST RUN"), std::string::npos);
    EXPECT_NE(log.find("ACME EQ Added to LDB.\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(drive + "/KZORldbUpdate.out" + CUploadLDB::kNewLogSuffix));
}

// The records of a file are committed in groups: an upload killed half-way keeps the groups it
// committed and loses only the one it was writing; the next upload then completes the file with
// no security stored twice, as if the first had never run.
TEST_F(UploadTest, AnUploadKilledHalfWayIsCompletedByTheNextWithoutDuplicates)
{
    constexpr int kLines = 1500;
    // Each call of the progress hook counts 250 lines, so the fifth call, at 1250, kills the
    // child.
    constexpr int kKilledAfter = 1250; // lines read, inside the third group of 500
    std::vector<std::string> lines{"KOVACM"};
    for (int token = 1; token <= kLines; ++token)
        lines.push_back(CMLine(token, "SEC" + std::to_string(token)));
    Write("security.txt", lines);
    {
        CUploadLDB clean(drive, &db);
        ASSERT_EQ(clean.UploadCMSecurity(), 1);
    }
    size_t rows = 0;
    const std::map<int32_t, std::string> cleanResult = StoredSecurities(&rows);
    ASSERT_EQ(cleanResult.size(), size_t(kLines));

    // The common database is closed before its folder is deleted, so the child's upload starts
    // from an empty database.
    db.CloseThreadDatabases();
    std::filesystem::remove_all(folder + "/ComKovaZoraDB");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and exit handlers, so the child runs no test teardown. Code 2 means
    // its open failed and code 3 means the upload ended without the kill.
    if (child == 0)
    {
        if (OpenCommon() != 0)
            _exit(2);
        CUploadLDB up(drive, &db);
        int read = 0;
        // SIGKILL cannot be caught, so the child ends at once with its open write group
        // uncommitted, the way a killed process would.
        up.SetProgressHook([&read] {
            if ((read += 250) >= kKilledAfter)
                raise(SIGKILL); // inside the third group, no destructor runs
        });
        up.UploadCMSecurity();
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that exited instead of being killed fails here and shows its exit code.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the upload ended with " << WEXITSTATUS(status);

    // A group also commits after a short time, so under load its boundaries fall anywhere: all
    // that is sure is that no more than one group's worth was still uncommitted at the kill.
    const std::map<int32_t, std::string> killed = StoredSecurities(&rows);
    EXPECT_GE(killed.size(), size_t(kKilledAfter - LdbWriteGroup::kMessages));
    EXPECT_LT(killed.size(), size_t(kKilledAfter));
    // Rows equal to tokens means the killed run stored no security twice.
    EXPECT_EQ(rows, killed.size());

    ASSERT_EQ(OpenCommon(), 0);
    {
        CUploadLDB again(drive, &db);
        EXPECT_EQ(again.UploadCMSecurity(), 1);
    }
    const std::map<int32_t, std::string> completed = StoredSecurities(&rows);
    // The full number of rows and byte-for-byte the same records as the clean run: the second
    // upload filled in what was lost and duplicated nothing.
    EXPECT_EQ(rows, size_t(kLines));
    EXPECT_TRUE(completed == cleanResult);
    // The second run added only what the first lost.
    const std::string log = LogText();
    // SEC1 was committed before the kill, so the second run updates it rather than adding it.
    // SEC1500, in the lost part of the file, is added.
    EXPECT_EQ(log.find("SEC1 EQ Added"), std::string::npos);
    EXPECT_NE(log.find("SEC" + std::to_string(kLines) + " EQ Added to LDB.\n"), std::string::npos);
}

} // namespace kzt_upload_test
