// Basket files convert to order files beside them, order files load with every record checked,
// and the order file keeps its byte layout through every write.
#include "OfflineOrderFixture.h"
#include "support/FakeServices.h"

#include "session/CAppSession.h"

using R = OFF_LINE_ORDER_CM;

// Each basket line has eight fields and a ninth, the account, after the last comma;
// ExpandBasketLine reports one code and writes "ERR #code" to the status field, so the table pins
// which rule wins when several fail.
TEST_F(OfflineOrderFixture, BasketLinesBecomeRecordsWithTheFirstBrokenRule)
{
    struct Case {
        const char* line;
        i32 code;
    };
    // A trailing CR is dropped; eighth field 2 needs an account (30050) and 1 forbids one (30055);
    // 3 is refused (30054); a tenth field gives 30056, and too few fields or an all-blank line
    // give 30053; an empty symbol reports 30044 before the empty series check 30045.
    const Case cases[] = {
        {"1,ABC,EQ,1,100.50,10,PART01,1,", 0},
        {"1,ABC,EQ,1,100.50,10,PART01,1,\r", 0},
        {"1,ABC,EQ,1,100.50,10,PART01,2,", 30050},
        {"1,ABC,EQ,1,100.50,10,PART01,3,", 30054},
        {"1,ABC,EQ,1,100.50,10,PART01,1,AC1", 30055},
        {"1,ABC,EQ,1,100.50,10,PART01,2,AC1", 0},
        {"1,ABC,EQ,1,100.50,10,PART01,1,,", 30056},
        {"1,ABC,EQ,1,100.50,10,PART01,1", 30053},
        {"", 30053},
        {" , ,,,,,,,", 30053},
        {"1,,,1,100.50,10,PART01,1,", 30044},
        {"1,ABC,,1,100.50,10,PART01,1,", 30045},
        {",ABC,EQ,1,100.50,10,PART01,1,", 30051},
        {"1,ABC,EQ, ,100.50,10,PART01,1,", 30052},
        {"1,ABC,EQ,1,,10,PART01,1,", 30047},
        {"1,ABC,EQ,1,100.50,,PART01,1,", 30046},
        {"1,ABC,EQ,1,100.50,10,,1,", 30048},
        {"1,ABC,EQ,1,100.50,10,PART01,,", 30049},
    };
    for (const Case& c : cases) {
        i32 code = -1;
        const R r = COfflnOrdHelperZORA::ExpandBasketLine(c.line, &code);
        EXPECT_EQ(code, c.code) << c.line;
        // A clean line leaves the status field blank.
        const std::string status = c.code ? "ERR #" + std::to_string(c.code) : std::string();
        EXPECT_EQ(r.Trimmed(R::kStatus), status) << c.line;
        // Bytes 189 and 190 are CR LF even for a refused line, so every record keeps its 191-byte
        // length.
        EXPECT_EQ(std::string(r.bytes + 189, 2), "\r\n");
    }
}

TEST_F(OfflineOrderFixture, ConvertedRecordHasTheFixedLayout)
{
    // Leading blanks of each field are dropped, inner blanks kept, and the trailing CR ignored.
    const R r = Record("  1,  ABCDEFGHIJKL,EQ,1,100.50,10,PART01,2,  AC 1\r");
    // The expected record is 189 spaces with commas at the nineteen separator offsets; each value
    // is then written at the first byte after its separator.
    std::string expected(189, ' ');
    for (std::size_t at : {13, 16, 19, 30, 33, 44, 47, 59, 62, 72, 82, 92, 102, 112, 125, 128, 139, 161, 178})
        expected[at] = ',';
    auto put = [&](std::size_t at, const std::string& t) { expected.replace(at, t.size(), t); };
    put(0, "1");
    put(14, "1");
    put(17, "1");
    put(20, "ABCDEFGHIJ"); // twelve characters keep their first ten
    put(31, "EQ");
    put(45, "1");
    put(73, "100.50");
    put(93, "10");
    put(113, "PART01");
    put(126, "2");
    put(129, "AC 1");
    EXPECT_EQ(std::string(r.bytes, sizeof r.bytes), expected + "\r\n");
}

TEST_F(OfflineOrderFixture, ConversionWritesBesideTheBasketAndLeavesTheBasketAlone)
{
    // The second line has 2 in its eighth field and no account, so it converts with 30050.
    const std::string basket = "1,IDZO,SL,1,12.50,100,P1,1,\n2,IDZO,SL,1,12.50,100,P1,2,\n";
    WriteFile("basket.txt", basket);
    i32 count = -1;
    kz::MessageBoxRecorder boxes;
    ASSERT_EQ(helper->ConvertOrderFile(Path("basket.txt"), &count), 0);
    EXPECT_EQ(count, 2);
    // Conversion leaves the basket file byte for byte as it was.
    EXPECT_EQ(ReadFile("basket.txt"), basket);
    const std::string converted = ReadFile("basket_conv.txt");
    ASSERT_EQ(converted.size(), 2u * 191);
    EXPECT_EQ(converted.substr(0, 191), std::string(Record("1,IDZO,SL,1,12.50,100,P1,1,").bytes, 191));
    // 191 + 179 is the status field of the second record; the status starts at byte 179 of each
    // record.
    EXPECT_EQ(converted.substr(191 + 179, 10), "ERR #30050");
    // The refused line raises one summary message box for the whole file.
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral("Error in some of Record Fields")});
    // The current file is the converted one: a save never lands on the basket file.
    EXPECT_EQ(helper->m_strFileName, Path("basket_conv.txt"));
    // Conversion fills no records; they appear only once the converted file is loaded.
    EXPECT_TRUE(helper->Records().empty());
}

TEST_F(OfflineOrderFixture, ConvertedNamesAndMissingOrEmptyBaskets)
{
    // The last dot of the file name, not of a directory, starts the extension that _conv.txt
    // replaces; a name without one gets _conv.txt appended.
    EXPECT_EQ(COfflnOrdHelperZORA::ConvertedFileName("/a/b/day1.csv"), "/a/b/day1_conv.txt");
    EXPECT_EQ(COfflnOrdHelperZORA::ConvertedFileName("/a.b/day1"), "/a.b/day1_conv.txt");
    EXPECT_EQ(COfflnOrdHelperZORA::ConvertedFileName("basket.txt"), "basket_conv.txt");

    kz::MessageBoxRecorder boxes;
    i32 count = 7;
    // A missing basket returns 1 and shows no message box.
    EXPECT_EQ(helper->ConvertOrderFile(Path("none.txt"), &count), 1);
    EXPECT_TRUE(boxes.texts().empty());
    WriteFile("empty.txt", "");
    // An empty basket returns 0, leaves the count as the caller set it and creates no converted
    // file.
    EXPECT_EQ(helper->ConvertOrderFile(Path("empty.txt"), &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(std::ifstream(Path("empty_conv.txt")).good());
}

TEST_F(OfflineOrderFixture, LoadChecksEveryRecordAndShowsTheCode)
{
    kz::MessageBoxRecorder boxes;
    // Five lines: the good order, a price off the tick (528), a market price, an unknown symbol
    // (513) and a zero quantity (1616).
    WriteFile("day.txt", std::string("1,IDZO,SL,1,12.50,100,P1,1,\n") + "1,IDZO,SL,1,12.51,100,P1,1,\n" +
                             "1,IDZO,SL,1,mkt,100,P1,1,\n" + "1,NONE,SL,1,12.50,100,P1,1,\n" +
                             "1,IDZO,SL,1,12.50,0,P1,1,\n");
    i32 count = 0;
    ASSERT_EQ(helper->ConvertOrderFile(Path("day.txt"), &count), 0);
    std::vector<OFFLN_DISPLAY> rows;
    ASSERT_EQ(helper->LoadOfflineOrderFile(Path("day_conv.txt"), rows), 0);
    ASSERT_EQ(rows.size(), 5u);
    const char* status[] = {"", "ERR #528", "", "ERR #513", "ERR #1616"};
    for (int i = 0; i < 5; ++i) {
        // szRemarks is the status field as stored, padded with spaces to its ten bytes.
        EXPECT_EQ(std::string(rows[i].szRemarks), std::string(status[i]) + std::string(10 - std::strlen(status[i]), ' '))
            << i;
        EXPECT_EQ(rows[i].nRecordIndex, i);
    }
    // The instrument name comes from the seeded security, not from the basket line.
    EXPECT_STREQ(rows[0].szInstrument, "ZORINS");
    EXPECT_STREQ(rows[0].szSymbol, "IDZO");
    EXPECT_STREQ(rows[2].szPrice, "mkt");
    EXPECT_EQ(rows[0].nOrderKind, 1);
    ORDER_RECORD o;
    // GetOfflineOrderRecord returns 1 for an existing index and turns the mkt price into "MARKET";
    // "-1" is the expiry it writes for this record.
    ASSERT_EQ(helper->GetOfflineOrderRecord(2, &o), 1);
    EXPECT_STREQ(o.szPrice, "MARKET");
    EXPECT_STREQ(o.szExpiryDate, "-1");
    // Index 5 is past the five records and returns 0.
    EXPECT_EQ(helper->GetOfflineOrderRecord(5, &o), 0);
}

// Each case changes one field of the good record and validates it: 1 means accepted, 0 refused
// with the code in m_nHostErrorCode and in the status field.
TEST_F(OfflineOrderFixture, RecordChecksRefuseWithTheirCodes)
{
    struct Case {
        const char* name;
        R::Field field;
        const char* text;
        i32 code;
    };
    // Prices fail as letters, as nine digits that fill the field, or at 99999999; a disclosed
    // quantity of 200 exceeds the order's 100; a trigger or minimum fill is refused in the regular
    // lot.
    const Case cases[] = {
        {"valid", R::kRemarks, "note", 0},
        {"book type 2", R::kBookType, "2", 18004},
        {"book type letter", R::kBookType, "x", 18004},
        {"order kind 5", R::kOrderKind, "5", 18005},
        {"good till cancelled", R::kInstruction, "2", 18006},
        {"day with good-till", R::kGoodTill, "3", 18006},
        {"terms 3", R::kTerms, "3", 1573},
        {"min fill letters", R::kMinFill, "a", 1581},
        {"price letters", R::kPrice, "12a", 1615},
        {"price fills the field", R::kPrice, "123456789", 1615},
        {"price too high", R::kPrice, "99999999", 1615},
        {"trigger letters", R::kTrigger, "t", 18008},
        {"quantity zero", R::kQuantity, "0", 1616},
        {"disclosed letters", R::kDisclosed, "d", 18007},
        {"disclosed over quantity", R::kDisclosed, "200", 18011},
        {"trigger in regular lot", R::kTrigger, "12", 18010},
        {"min fill in regular lot", R::kMinFill, "10", 18003},
        {"quantity off lot", R::kQuantity, "105", 529},
    };
    for (const Case& c : cases) {
        // A fresh record per case keeps earlier changes from leaking in.
        R r = Record(kGoodLine);
        r.Set(c.field, c.text);
        EXPECT_EQ(helper->ValidateOfflineRecord(r), c.code == 0 ? 1 : 0) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(helper->m_nHostErrorCode, c.code) << c.name;
            EXPECT_EQ(r.Trimmed(R::kStatus), "ERR #" + std::to_string(c.code)) << c.name;
        } else {
            EXPECT_TRUE(r.IsBlank(R::kStatus));
            // An accepted record has bytes 140 to 160 set to NUL, where the converter left spaces.
            EXPECT_EQ(std::string(r.bytes + 140, 21), std::string(21, '\0'));
        }
    }
    R broken = Record(kGoodLine);
    // Byte 102 is one of the separators; a blank there gives 548, an invalid data record.
    broken.bytes[102] = ' ';
    EXPECT_EQ(helper->ValidateOfflineRecord(broken), 0);
    EXPECT_EQ(helper->m_nHostErrorCode, 548);
}

TEST_F(OfflineOrderFixture, SaveWritesExplicitLineEndsAndLoadKeepsOrderNumbers)
{
    std::vector<OFFLN_DISPLAY> rows;
    // Two converted records, each 191 bytes ending CR LF.
    WriteFile("orders.txt", std::string(Record(kGoodLine).bytes, 191) + std::string(Record(kGoodLine).bytes, 191));
    ASSERT_EQ(helper->LoadOfflineOrderFile(Path("orders.txt"), rows), 0);
    // An empty name saves to the file last loaded.
    ASSERT_EQ(helper->SaveOfflineOrderFile(""), 0);
    const std::string saved = ReadFile("orders.txt");
    // A saved record takes 192 bytes and ends CR CR LF, one byte longer than a converted record,
    // so offsets below step by 192.
    ASSERT_EQ(saved.size(), 2u * 192);
    EXPECT_EQ(saved.substr(189, 3), "\r\r\n");
    EXPECT_EQ(saved.substr(192 + 189, 3), "\r\r\n");

    // A record the host has taken keeps its number across a load and is not checked again.
    std::string sent = saved;
    // Bytes 162 to 177 of a record hold the order number.
    sent.replace(192 + 162, 16, "1234567890123456");
    WriteFile("orders.txt", sent);
    // The records are cleared so the reload starts from none.
    helper->RemoveAllOfflineOrders();
    rows.clear();
    ASSERT_EQ(helper->LoadOfflineOrderFile(Path("orders.txt"), rows), 0);
    ASSERT_EQ(helper->Records().size(), 2u);
    EXPECT_EQ(helper->Records()[1].Get(R::kOrderNumber), "1234567890123456");
    EXPECT_TRUE(helper->Records()[0].IsBlank(R::kOrderNumber));
    // For a record with an order number the row's remarks show that number instead of a status.
    EXPECT_STREQ(rows[1].szRemarks, "1234567890123456");
    ASSERT_EQ(helper->SaveOfflineOrderFile(""), 0);
    // The order number survives a second save.
    EXPECT_EQ(ReadFile("orders.txt").substr(192 + 162, 16), "1234567890123456");
}

TEST_F(OfflineOrderFixture, ClientAccountMatchesAccountAndMemberExactly)
{
    CMarketSession& session = gApp.m_MarketSession[1];
    char broker[sizeof session.m_szBrokerId];
    // The broker id is kept to put back at the end, since the session is shared.
    std::memcpy(broker, session.m_szBrokerId, sizeof broker);
    SET_TEXT(session.m_szBrokerId, "BRK01");
    LdbClientSession clients;
    // The client session answers BRK01 for market 1, the broker the clients are matched against.
    clients.brokerId = [](int market) { return std::string(market == 1 ? "BRK01" : "M0"); };
    SetLdbClientSession(clients);
    auto add = [&](const char* account, const char* broker) {
        ldb_client_info c{};
        SET_TEXT(c.account_number, account);
        SET_TEXT(c.broker_id, broker);
        SET_TEXT(c.client_name, account);
        ASSERT_EQ(db.AddClient(&c), 0);
    };
    add("123", "BRK01");
    add("77", "OTHER");
    // Option 1 makes a failed lookup ask whether to add the account.
    gApp.m_nOrderDefaultsOption[1] = 1;
    // Yes runs the program's client master (the limits library's dialog, found as a service)
    // on the lending market for the account.
    kztest::RecordedClientDialogs dialogs;
    kz::MessageBoxRecorder boxes;
    boxes.pushAnswer(IDYES);
    EXPECT_TRUE(helper->CheckClientAccount("123"));
    EXPECT_TRUE(boxes.texts().empty());
    // "12" is only a prefix of the known 123, so it is refused and the question is asked.
    EXPECT_FALSE(helper->CheckClientAccount("12"));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Account Number not present in the Client Master \n Add the Account Number in Client Master?");
    ASSERT_EQ(dialogs.masters.size(), 1u);
    EXPECT_EQ(dialogs.masters[0].market, 1);
    EXPECT_EQ(dialogs.masters[0].account, QStringLiteral("12"));
    boxes.pushAnswer(IDNO);
    // 77 exists but under broker OTHER, so it does not match.
    EXPECT_FALSE(helper->CheckClientAccount("77"));
    EXPECT_EQ(dialogs.masters.size(), 1u) << "No opens nothing";
    gApp.m_nOrderDefaultsOption[1] = 0;
    // With the option off the lookup still refuses, and the message count stays at two.
    EXPECT_FALSE(helper->CheckClientAccount("1"));
    EXPECT_EQ(boxes.texts().size(), 2u);
    // A caller that brings its own opener gets the account instead.
    std::string opened;
    // A set opener takes the place of the client master dialog and receives the account text.
    helper->SetClientMasterOpener([&](const std::string& a) { opened = a; });
    gApp.m_nOrderDefaultsOption[1] = 1;
    boxes.pushAnswer(IDYES);
    EXPECT_FALSE(helper->CheckClientAccount("12"));
    EXPECT_EQ(opened, "12");
    EXPECT_EQ(dialogs.masters.size(), 1u);
    gApp.m_nOrderDefaultsOption[1] = 0;

    // An unknown client never refuses the order.
    R r = Record("1,IDZO,SL,1,12.50,100,P1,2,12");
    // ValidateOfflineRecord accepts a record whose account is unknown to the client master.
    EXPECT_EQ(helper->ValidateOfflineRecord(r), 1);
    std::memcpy(session.m_szBrokerId, broker, sizeof broker);
    SetLdbClientSession(LdbClientSession{});
}

// With index -1 the entry page's order is stored as a new record.
TEST_F(OfflineOrderFixture, EntryPageOrdersBecomeRecords)
{
    ORDER_RECORD o = Order();
    SET_TEXT(o.szPrice, "market");
    SET_TEXT(o.szRemarks, "basket");
    // Kind 4 is stored as 3, and the row reports the stored kind; for side 9 the leading field
    // reads 1.
    o.nOrderKind = 4;
    o.nSide = 9;
    OFFLN_DISPLAY row = helper->StoreOfflineOrder(o, -1);
    ASSERT_EQ(helper->Records().size(), 1u);
    const R& r = helper->Records()[0];
    // A price of "market" is stored as MKT.
    EXPECT_EQ(r.Trimmed(R::kPrice), "MKT");
    EXPECT_TRUE(r.IsBlank(R::kDisclosed));
    EXPECT_TRUE(r.IsBlank(R::kBookType));
    EXPECT_EQ(r.Trimmed(R::kOrderKind), "3");
    EXPECT_EQ(r.Trimmed(R::kLeading), "1");
    EXPECT_EQ(std::string(r.bytes + 189, 2), "\r\n");
    EXPECT_EQ(row.nRecordIndex, 0);
    EXPECT_EQ(row.nOrderKind, 3);
    EXPECT_STREQ(row.szRemarks, "basket");
    EXPECT_STREQ(row.szAccount, "AC1");

    // Index 4 is past the one record: nothing is stored and an empty row with index 0 comes back,
    // so only index 0 exists to delete.
    const OFFLN_DISPLAY none = helper->StoreOfflineOrder(o, 4);
    EXPECT_EQ(none.nRecordIndex, 0);
    EXPECT_EQ(none.szSymbol[0], 0);
    // Deleting an index past the end returns -1.
    EXPECT_EQ(helper->DeleteOfflineOrder(1), -1);
    EXPECT_EQ(helper->DeleteOfflineOrder(0), 0);
}

TEST_F(OfflineOrderFixture, HostErrorTexts)
{
    std::string t;
    // Codes without a text (0, 515, 30045) give an empty string.
    EXPECT_EQ(helper->GetHostErrorText(t, 0), "");
    EXPECT_EQ(helper->GetHostErrorText(t, 515), "");
    EXPECT_EQ(helper->GetHostErrorText(t, 30045), "");
    EXPECT_EQ(helper->GetHostErrorText(t, 548), "Invalid data record");
    EXPECT_EQ(helper->GetHostErrorText(t, 30057), "The Account is debarred from trading.");
    helper->m_nOrderErrorId = 10016;
    // MapOrderErrorToHostCode turns order error 10016 into host code 528 and passes 1616 through
    // unchanged.
    helper->MapOrderErrorToHostCode();
    EXPECT_EQ(helper->m_nHostErrorCode, 528);
    helper->m_nOrderErrorId = 1616;
    helper->MapOrderErrorToHostCode();
    EXPECT_EQ(helper->m_nHostErrorCode, 1616);
}
