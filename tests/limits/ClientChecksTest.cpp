// The client master's and the debarred list's rules, their upload codes and their file lines.
#include "limits/CClientChecks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The second argument of IsValidPAN decides whether PAN_EXEMPT is accepted. A nine-character PAN
// fails, and so does one with a digit in the fifth place. A name may hold an inner blank but may
// not start with one, and a hyphen makes it invalid.
TEST(ClientChecks, PANAndName)
{
    EXPECT_TRUE(CClientChecks::IsValidPAN("ABCDE1234F", true));
    EXPECT_TRUE(CClientChecks::IsValidPAN("PAN_EXEMPT", true));
    EXPECT_FALSE(CClientChecks::IsValidPAN("PAN_EXEMPT", false));
    EXPECT_FALSE(CClientChecks::IsValidPAN("ABCDE1234", true));
    EXPECT_FALSE(CClientChecks::IsValidPAN("ABCD51234F", true)) << "a digit in position 5";
    EXPECT_TRUE(CClientChecks::IsValidName("AB CD"));
    EXPECT_FALSE(CClientChecks::IsValidName(" AB"));
    EXPECT_FALSE(CClientChecks::IsValidName("A-B"));
}

TEST(ClientChecks, UploadLines)
{
    struct Case { const char* line; bool debarred; int code; };
    // Four fields with no trailing comma and lowercase text are both accepted. PAN_EXEMPT, the
    // account ACCOUNT and an account equal to the member id AB12 get a code only when the debarred
    // flag is set. A 25-letter name still passes.
    const Case cases[] = {
        {"C001,ALICE,,ABCDE1234F,", false, 0},
        {"c001,alice,P1,abcde1234f", false, 0},
        {"C001 ALICE", false, 1535},
        {"C001,ALICE,P1,ABCDE1234F,X,Y", false, 1535},
        {",ALICE,,ABCDE1234F,", false, 16450},
        {"C-1,ALICE,,ABCDE1234F,", false, 16450},
        {"C001,,,ABCDE1234F,", false, 1536},
        {"C001,ALICE,,,", false, 813},
        {"C001, ALICE,,ABCDE1234F,", false, 1536},
        {"C001,ALICE,P1234567890123,ABCDE1234F,", false, 542},
        {"C001,ALICE,,ABCDE1234,", false, 16578},
        {"C001,ALICE,,PAN_EXEMPT,", false, 0},
        {"C001,ALICE,,PAN_EXEMPT,", true, 16578},
        {"ACCOUNT,ALICE,,ABCDE1234F,", true, 16450},
        {"AB12,ALICE,,ABCDE1234F,", true, 16450},
        {"AB12,ALICE,,ABCDE1234F,", false, 0},
        {"C001,ABCDEFGHIJKLMNOPQRSTUVWXY,,ABCDE1234F,", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields;
        int commas = 0;
        // ok is handed to CheckUploadLine rather than checked here, so a line that fails to split
        // still gets a code, as the one-field and six-field cases do with 1535.
        const bool ok = CClientChecks::SplitUploadLine(c.line, fields, &commas);
        EXPECT_EQ(CClientChecks::CheckUploadLine(ok, fields, c.debarred, "AB12"), c.code) << c.line;
    }
    // The second argument is the line's comma count. With 3 commas a comma is added before the
    // code. With 4 the line already ends in one, so it is reused. Both lines therefore end in
    // ",1536".
    EXPECT_EQ(CClientChecks::RejectedLine("C001,,,X", 3, 1536), "C001,,,X,1536");
    EXPECT_EQ(CClientChecks::RejectedLine("C001,,,X,", 4, 1536), "C001,,,X,1536");
    // Only the extension changes to .out; the folder stays the same.
    EXPECT_EQ(CClientChecks::ResultFileName("/up/clients.csv"), "/up/clients.out");
}

TEST(ClientChecks, FileLinesAndSelectionBlock)
{
    ldb_client_info r{};
    std::strcpy(r.account_number, "C001");
    std::strcpy(r.client_name, "ALICE");
    std::strcpy(r.pan, "ABCDE1234F");
    const std::string save = CClientChecks::SaveLine(r);
    // The fields are padded to fixed widths: account 10, name 20, participant 12 and PAN 10, each
    // followed by a comma. That gives 10+1+20+1+12+1+10+1 = 56 characters before CR LF.
    EXPECT_EQ(save.size(), 58u) << "56 characters and CR LF";
    EXPECT_EQ(save, "C001      ,ALICE               ,            ,ABCDE1234F,\r\n");
    EXPECT_EQ(CClientChecks::BackupRecord(r).size(), 43u);

    // With an empty participant, the member id AB12 fills the participant field. The account ends
    // at byte 4 and AB12 occupies bytes 37 to 40, so the loop below requires every other byte,
    // terminators included, to be zero.
    const ldb_client_info block = CClientChecks::SelectionBlock("C001", "", "AB12");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    EXPECT_STREQ(block.account_number, "C001");
    EXPECT_STREQ(block.participant_id, "AB12");
    for (size_t i = 0; i < sizeof block; ++i)
        if ((i >= 4 && i < 37) || i >= 41)
            EXPECT_EQ(bytes[i], 0) << i;
}

} // namespace
