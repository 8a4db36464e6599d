/*
 * Tests the offline message filter: the static matcher IsMessageInFilter on hand-built entries and
 * records, the dialog's checks on save, its keystroke checks, its group layout, its account and
 * instrument lists, its symbol check, and the time-typing helper TypeTime. Record builds a
 * one-line stored message and Entry a filter entry. Each table-driven case builds its own entry
 * list or dialog, so no case sees another's state. Dialog tests run on StoredMessagesFixture: its
 * stored lines give the period that Reopen fills in, and boxes collects the texts of the message
 * boxes shown.
 */
#include "controls/InstrumentList.h"
#include "StoredMessagesFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "controls/ControlSession.h"
#include "msgwindows/COffLineFilter.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "localdb/ldb_records_clients.h"

#include <cstring>
#include <initializer_list>

namespace kztest {
namespace {

// Builds a stored message with a fixed log time and one text line. In the cases below, market 0 is
// the capital market (CM) and 1 is ZORA. Symbol, series and line copy at most size minus one
// bytes, so the zeroed last byte from value-initialisation stays as terminator.
MESSAGE_LINE_RECORD Record(int market, const char* group, const char* line, const char* symbol = "ABC",
                           const char* series = "X1")
{
    MESSAGE_LINE_RECORD r{};
    r.market = int16_t(market);
    // 1000 is one below the nStart of 1001 in the "before the period" case, so that record falls
    // just before the entry's period.
    r.log_time = 1000;
    std::strncpy(r.category, group, sizeof r.category);
    std::strncpy(r.symbol, symbol, sizeof r.symbol - 1);
    std::strncpy(r.series, series, sizeof r.series - 1);
    r.line_count = 1;
    std::strncpy(r.lines[0], line, sizeof r.lines[0] - 1);
    return r;
}

// Sets pro/cli and instrument to ALL, so only the fields a case sets itself narrow what the entry
// takes.
std::unique_ptr<COffLineFilter::Filter> Entry(const char* market, const char* category)
{
    auto f = std::make_unique<COffLineFilter::Filter>();
    std::strcpy(f->strMarket, market);
    std::strcpy(f->szCategory, category);
    std::strcpy(f->szProCli, "ALL");
    std::strcpy(f->szInstrument, "ALL");
    return f;
}

TEST(OffLineFilterMatch, EntriesLetThroughTheirKindOfMessage)
{
    struct Case {
        const char* what;
        // A maker function rather than a stored entry, because a unique_ptr can't be moved out of
        // a const array; each case makes its entry when it runs.
        std::unique_ptr<COffLineFilter::Filter> (*entry)();
        MESSAGE_LINE_RECORD record;
        bool shown;
    };
    // The cases expect the machine number to be found in the line after "M/C :" (12 matches, 13
    // doesn't), the account after "CLI ", and the participant after a blank. A market text other
    // than CM, ZORA or ALL matches nothing.
    const Case cases[] = {
        {"CM entry takes CM lines", [] { return Entry("CM", "ALL"); }, Record(0, "TRD", "x"), true},
        {"CM entry leaves ZORA lines", [] { return Entry("CM", "ALL"); }, Record(1, "TRD", "x"), false},
        {"CM machine number",
         [] {
             auto f = Entry("CM", "ALL");
             std::strcpy(f->szMachineNo, "12");
             return f;
         },
         Record(0, "ORD", "Order M/C :12 placed"), true},
        {"CM other machine",
         [] {
             auto f = Entry("CM", "ALL");
             std::strcpy(f->szMachineNo, "12");
             return f;
         },
         Record(0, "ORD", "Order M/C :13 placed"), false},
        {"ZORA rejected trades are TRJ",
         [] {
             auto f = Entry("ZORA", "TRD");
             // With category TRD and trade status 2, the entry is expected to take TRJ lines and
             // leave TAP lines.
             f->nTradeStatus = 2;
             return f;
         },
         Record(1, "TRJ", "x"), true},
        {"ZORA rejected trades leave TAP",
         [] {
             auto f = Entry("ZORA", "TRD");
             f->nTradeStatus = 2;
             return f;
         },
         Record(1, "TAP", "x"), false},
        {"ZORA client lines of the account",
         [] {
             auto f = Entry("ZORA", "CLI");
             std::strcpy(f->szAccount, "123");
             return f;
         },
         Record(1, "ORD", "Order for CLI 123 done"), true},
        {"ZORA client lines of another account",
         [] {
             auto f = Entry("ZORA", "CLI");
             std::strcpy(f->szAccount, "123");
             return f;
         },
         Record(1, "ORD", "Order for CLI 456 done"), false},
        {"ZORA client group itself", [] { return Entry("ZORA", "CLI"); }, Record(1, "CLI", "x"), true},
        {"ZORA series",
         [] {
             auto f = Entry("ZORA", "ALL");
             // Series X1 against a record of series X2, so the line is refused.
             std::strcpy(f->szSeries, "X1");
             return f;
         },
         Record(1, "ORD", "x", "ABC", "X2"), false},
        {"ZORA participant follows a blank",
         [] {
             auto f = Entry("ZORA", "ORD");
             std::strcpy(f->szParticipant, "P1");
             return f;
         },
         Record(1, "ORD", "from P1"), true},
        {"before the period",
         [] {
             auto f = Entry("CM", "ALL");
             // One past the record's log_time of 1000, so the line is before the period.
             f->nStart = 1001;
             return f;
         },
         Record(0, "ORD", "x"), false},
        {"ALL without an instrument names none",
         [] {
             auto f = Entry("ALL", "ALL");
             // An empty instrument under market ALL is still expected to match, here a ZORA OTH
             // line.
             f->szInstrument[0] = '\0';
             return f;
         },
         Record(1, "OTH", "x"), true},
        {"an unknown market text", [] { return Entry("QXE", "ALL"); }, Record(0, "ORD", "x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list per case, so one case's entry can't decide another's result.
        COffLineFilter::FilterList entries;
        entries.push_back(c.entry());
        EXPECT_EQ(COffLineFilter::IsMessageInFilter(entries, c.record) != 0, c.shown);
    }
    // An empty list means no filter, so any record passes.
    EXPECT_TRUE(COffLineFilter::IsMessageInFilter({}, Record(1, "XYZ", "x"))) << "no entry shows every line";
    // Two entries: each lets its own kind through.
    COffLineFilter::FilterList two;
    // Entries combine as "any entry matches": CM ORD and ZORA TAP pass under CM ORD and ZORA TRD,
    // while CM TRD and ZORA ORD match neither entry.
    two.push_back(Entry("CM", "ORD"));
    two.push_back(Entry("ZORA", "TRD"));
    EXPECT_TRUE(COffLineFilter::IsMessageInFilter(two, Record(0, "ORD", "x")));
    EXPECT_TRUE(COffLineFilter::IsMessageInFilter(two, Record(1, "TAP", "x")));
    EXPECT_FALSE(COffLineFilter::IsMessageInFilter(two, Record(0, "TRD", "x")));
    EXPECT_FALSE(COffLineFilter::IsMessageInFilter(two, Record(1, "ORD", "x")));
}

// The stored CM lines span 14DEC2026 09:00:00 to 15DEC2026 11:00:00; Reopen reads its period from
// them.
class OffLineFilterDialogTest : public StoredMessagesFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the store exists before lines go in.
        StoredMessagesFixture::SetUp();
        // The period the stored lines of the capital market span.
        StoreMessage(0, HostAt("14DEC2026", "09:00:00"), "ORD", "first", 1);
        StoreMessage(0, HostAt("15DEC2026", "11:00:00"), "ORD", "last", 1);
    }
};

TEST_F(OffLineFilterDialogTest, FieldsThatDoNotMakeAnEntryAreRefused)
{
    struct Case {
        const char* what;
        void (*edit)(COffLineFilter&);
        const char* status;
    };
    // Each edit makes exactly one field wrong against the period Reopen found. The status strings
    // keep their tabs and padding blanks because they are compared exactly.
    const Case cases[] = {
        {"start after end",
         [](COffLineFilter& d) {
             d.m_pStartDate->setText(QStringLiteral("15DEC2026"));
             d.m_pStartTime->setText(QStringLiteral("10:00:00"));
             d.m_pEndDate->setText(QStringLiteral("14DEC2026"));
             d.m_pEndTime->setText(QStringLiteral("10:00:00"));
         },
         "  Start Date Greater Than End Date "},
        {"bad end date", [](COffLineFilter& d) { d.m_pEndDate->setText(QStringLiteral("99ABC2026")); },
         "\t\tInvalid date\t\t\t"},
        {"bad expiry", [](COffLineFilter& d) { d.m_pExpiry->setText(QStringLiteral("XX")); },
         "\t\tInvalid Expiry date\t\t"},
        {"series without symbol", [](COffLineFilter& d) { d.m_pSeries->setText(QStringLiteral("EQ")); },
         "\t\tSeries Without Symbol   "},
        {"end after the last line", [](COffLineFilter& d) { d.m_pEndTime->setText(QStringLiteral("11:01:01")); },
         "Messages end at 15DEC2026 11:01:00"},
        {"start before the first line", [](COffLineFilter& d) { d.m_pStartTime->setText(QStringLiteral("08:58:59")); },
         "Messages start at 14DEC2026 09:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COffLineFilter dialog;
        dialog.Reopen();
        // Reopen fills the start from the first stored line and the end time as 11:01:00, one
        // minute after the last line's 11:00:00.
        EXPECT_EQ(dialog.m_pStartDate->text(), QStringLiteral("14DEC2026"));
        EXPECT_EQ(dialog.m_pEndTime->text(), QStringLiteral("11:01:00"));
        c.edit(dialog);
        dialog.OnSave();
        EXPECT_EQ(dialog.StatusText(), QString::fromLatin1(c.status));
        // A refused save adds no entry.
        EXPECT_TRUE(dialog.Entries().empty());
    }
    // The period as found makes an entry.
    COffLineFilter dialog;
    dialog.Reopen();
    // Saving the period as found is accepted: the entry starts at the first stored line and no
    // message box appears.
    dialog.OnSave();
    ASSERT_EQ(dialog.Entries().size(), 1u);
    EXPECT_EQ(dialog.Entries()[0]->nStart, HostAt("14DEC2026", "09:00:00"));
    EXPECT_TRUE(boxes.texts().empty());
}

// A blank or another character outside the printable ones, typed into the machine number, the
// account or the participant, is refused with a word; printable characters go in.
TEST_F(OffLineFilterDialogTest, ABlankTypedIntoTheMessageDetailsIsAnImproperEntry)
{
    COffLineFilter dialog;
    dialog.Reopen();
    dialog.show();
    for (QLineEdit* e : {dialog.m_pMachineNo, dialog.m_pAccount, dialog.m_pParticipant}) {
        // Names the field in the trace, so a failure shows which of the three fields broke.
        SCOPED_TRACE(e == dialog.m_pMachineNo ? "machine number" : e == dialog.m_pAccount ? "account" : "participant");
        // Disabled widgets get no key events, so each field is enabled before typing.
        e->setEnabled(true);
        e->clear();
        // Clears boxes so the count below holds only this field's boxes.
        boxes.clear();
        QTest::keyClicks(e, QStringLiteral("12"));
        QTest::keyClick(e, Qt::Key_Space);
        // é lies outside printable ASCII and is sent as a raw key press carrying that text; it is
        // expected to be refused like the blank.
        QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
        QApplication::sendEvent(e, &accented);
        QTest::keyClicks(e, QStringLiteral("3"));
        EXPECT_EQ(e->text(), QStringLiteral("123"));
        // One box for the blank and one for é; neither character reaches the text.
        EXPECT_EQ(boxes.texts(), (std::vector<QString>{QStringLiteral("Improper Entry"), QStringLiteral("Improper Entry")}));
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), QStringLiteral("12"));
        // Backspace edits normally and adds no box.
        EXPECT_EQ(boxes.texts().size(), 2u);
    }
    // Other fields take a blank without a word.
    boxes.clear();
    dialog.m_pSymbol->setEnabled(true);
    // Unlike the three fields above, the symbol takes a blank without a box.
    QTest::keyClick(dialog.m_pSymbol, Qt::Key_Space);
    EXPECT_TRUE(boxes.texts().empty());
}

// The fields sit in three captioned groups: the contract, the message details and the period.
TEST_F(OffLineFilterDialogTest, TheFieldsAreGroupedUnderTheirCaptions)
{
    // No Reopen: the groups and fields exist from construction.
    COffLineFilter dialog;
    QStringList titles;
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
        titles << box->title();
    // Sorted so the check doesn't depend on the order of the children.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Contract Descriptor"), QStringLiteral("Message Description"),
                                   QStringLiteral("Period")}));
    const struct {
        QGroupBox* group;
        std::initializer_list<QWidget*> fields;
    } groups[] = {
        {dialog.m_pContractGroup,
         {dialog.m_pMarket, dialog.m_pInstrument, dialog.m_pSymbol, dialog.m_pSeries, dialog.m_pExpiry, dialog.m_pStrike,
          dialog.m_pOptionType}},
        {dialog.m_pMessageGroup,
         {dialog.m_pCategory, dialog.m_pMachineNo, dialog.m_pProCli, dialog.m_pAccountList, dialog.m_pParticipant,
          dialog.m_pTradeStatus}},
        {dialog.m_pPeriodGroup, {dialog.m_pStartDate, dialog.m_pStartTime, dialog.m_pEndDate, dialog.m_pEndTime}},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.group->title().toStdString());
        for (QWidget* field : g.fields)
            EXPECT_TRUE(g.group->isAncestorOf(field));
    }
}

// The client master's accounts of the logged-on member are offered, "ACCOUNT" among them.
TEST_F(OffLineFilterDialogTest, TheAccountListHoldsTheMembersClients)
{
    {
        COffLineFilter dialog;
        dialog.Reopen();
        // With an empty client master, the list holds only ACCOUNT.
        EXPECT_EQ(dialog.AccountChoices(), QStringList{QStringLiteral("ACCOUNT")}) << "no client: only ACCOUNT";
    }
    LdbClientSession session;
    // Any market maps to member M1, so the clients of M1 are the logged-on member's.
    session.brokerId = [](int) { return std::string("M1"); };
    session.currentMarket = [] { return 0; };
    // Set before Reopen, because Reopen reads the accounts; reset after it, so later tests see an
    // empty session.
    SetLdbClientSession(session);
    for (const auto& [account, member] : {std::pair{"ZED9", "M1"}, {"ABC1", "M1"}, {"OTHER", "M2"}}) {
        ldb_client_info c{};
        std::strcpy(c.account_number, account);
        std::strcpy(c.broker_id, member);
        std::strcpy(c.client_name, "NAME");
        ASSERT_EQ(db.AddClient(&c), 0);
    }
    COffLineFilter dialog;
    dialog.Reopen();
    SetLdbClientSession(LdbClientSession{});
    // ABC1 and ZED9 of M1 come sorted with ACCOUNT; OTHER, of member M2, is left out.
    EXPECT_EQ(dialog.AccountChoices(), (QStringList{QStringLiteral("ABC1"), QStringLiteral("ACCOUNT"), QStringLiteral("ZED9")}));
    EXPECT_TRUE(dialog.m_pAccount->text().isEmpty()) << "nothing is chosen at the start";
    // A picked account goes into the entry.
    dialog.m_pAccountList->setCurrentIndex(0);
    dialog.m_pMarket->setCurrentText(QStringLiteral("ZORA"));
    dialog.OnSave();
    ASSERT_EQ(dialog.Entries().size(), 1u);
    EXPECT_STREQ(dialog.Entries()[0]->szAccount, "ABC1");
}

// The contract fields are the template's: "NORMAL" alone, "ALL", the equities and the lending
// market's instruments; an option instrument opens strike and option type, which go into a
// lending-market entry.
TEST_F(OffLineFilterDialogTest, TheContractFieldsFollowTheInstrument)
{
    using kz::controls::ControlSession;
    // Four instruments are given; the dialog is expected to offer three of them.
    kztest::InstrumentList instruments1(std::vector<kztest::InstrumentList::Instrument>{{QStringLiteral("EQUITY"), 1}, {QStringLiteral("BOND"), 7}, {QStringLiteral("SLBS"), 60},
               {QStringLiteral("OPTSLB"), 1001}});
    COffLineFilter dialog;
    dialog.Reopen();
    QStringList instruments;
    for (int i = 0; i < dialog.m_pInstrument->count(); ++i)
        instruments << dialog.m_pInstrument->itemText(i);
    // ALL comes first and BOND is not offered.
    EXPECT_EQ(instruments, (QStringList{"ALL", "EQUITY", "SLBS", "OPTSLB"}));
    // The market type stays at NORMAL and is never shown.
    EXPECT_EQ(dialog.m_pMarketType->currentText(), QStringLiteral("NORMAL"));
    EXPECT_TRUE(dialog.m_pMarketType->isHidden());
    EXPECT_FALSE(dialog.m_pSymbol->isEnabled()) << "no contract under ALL";
    EXPECT_FALSE(dialog.m_pStrike->isEnabled());

    // Index 3 is OPTSLB. The handler is called directly, so the fields follow the new instrument
    // within this test.
    dialog.m_pInstrument->setCurrentIndex(3);
    dialog.OnInstrumentTypeChange();
    EXPECT_TRUE(dialog.m_pSymbol->isEnabled());
    EXPECT_TRUE(dialog.m_pExpiry->isEnabled());
    EXPECT_TRUE(dialog.m_pStrike->isEnabled());
    EXPECT_TRUE(dialog.m_pOptionType->isEnabled());
    EXPECT_EQ(dialog.m_pOptionType->itemText(0), QStringLiteral("ALL"));
    dialog.m_pMarket->setCurrentText(QStringLiteral("ZORA"));
    dialog.m_pStrike->setText(QStringLiteral("1500"));
    dialog.m_pOptionType->setCurrentText(QStringLiteral("CE"));
    dialog.OnSave();
    ASSERT_EQ(dialog.Entries().size(), 1u);
    const COffLineFilter::Filter& f = *dialog.Entries()[0];
    EXPECT_STREQ(f.szInstrument, "OPTSLB");
    EXPECT_EQ(f.nStrike, 1500u);
    EXPECT_STREQ(f.szOptionType, "CE");
    // With the market type at NORMAL, the book is saved as 'N'.
    EXPECT_EQ(f.cBook, 'N');

    // "&Next" starts again from "ALL" with the contract fields closed.
    dialog.OnNext();
    EXPECT_EQ(dialog.m_pInstrument->currentText(), QStringLiteral("ALL"));
    EXPECT_FALSE(dialog.m_pStrike->isEnabled());
    EXPECT_TRUE(dialog.m_pStrike->text().isEmpty());
}

// A symbol must be one of the market's securities ("ALL": of either market), in any case.
TEST_F(OffLineFilterDialogTest, ASymbolOutsideTheMarketsListIsRefused)
{
    QComboBox cm;
    QComboBox zora;
    cm.addItems({QStringLiteral("ACME"), QStringLiteral("BOLT")});
    zora.addItem(QStringLiteral("LEND1"));
    // The dialog checks symbols against these lists: the first for CM, the second for ZORA.
    gApp.m_pSymbolList = &cm;
    gApp.m_pSymbolList2 = &zora;
    struct Case {
        const char* market;
        const char* symbol;
        bool taken;
    };
    // Matching ignores case ("acme") but takes only whole symbols ("ACM" is refused). ALL takes a
    // symbol from either list.
    const Case cases[] = {
        {"CM", "ACME", true},   {"CM", "acme", true},  {"CM", "LEND1", false}, {"ZORA", "LEND1", true},
        {"ZORA", "BOLT", false}, {"ALL", "BOLT", true}, {"ALL", "LEND1", true}, {"ALL", "NONE", false},
        {"CM", "ACM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.market) + " " + c.symbol);
        COffLineFilter dialog;
        dialog.Reopen();
        dialog.m_pMarket->setCurrentText(QString::fromLatin1(c.market));
        dialog.m_pSymbol->setText(QString::fromLatin1(c.symbol));
        dialog.OnSave();
        EXPECT_EQ(dialog.Entries().size(), c.taken ? 1u : 0u);
        if (!c.taken) {
            EXPECT_EQ(dialog.StatusText(), QStringLiteral("\t\tInvalid Symbol\t\t\t"));
            EXPECT_TRUE(dialog.m_pSymbol->text().isEmpty()) << "the refused symbol is cleared";
        }
    }
    // The combo boxes are locals, so the pointers are cleared before they go out of scope.
    gApp.m_pSymbolList = nullptr;
    gApp.m_pSymbolList2 = nullptr;
}

} // namespace
} // namespace kztest

namespace kztest {
namespace {

// Types keys one at a time at the end of the text, as a user would. After each key TypeTime may
// rewrite the text, and the caret sits after the last character.
QString TypePeriodTime(const char* keys)
{
    QString text;
    for (const char* k = keys; *k; ++k) {
        text += QLatin1Char(*k);
        int caret = int(text.size());
        COffLineFilter::TypeTime(text, caret);
    }
    return text;
}

TEST(OffLineFilterTyping, PeriodTimesAreTypedWithTheirSeparators)
{
    // Colons are added as digits come and a seventh digit is dropped. A 4 after the hour digit 2,
    // a minute tens digit of 7, a typed colon and a first hour digit of 3 are each refused.
    EXPECT_EQ(TypePeriodTime("123045"), QStringLiteral("12:30:45"));
    EXPECT_EQ(TypePeriodTime("1230459"), QStringLiteral("12:30:45"));
    EXPECT_EQ(TypePeriodTime("24"), QStringLiteral("2"));
    EXPECT_EQ(TypePeriodTime("127"), QStringLiteral("12"));
    EXPECT_EQ(TypePeriodTime("12:"), QStringLiteral("12"));
    EXPECT_EQ(TypePeriodTime("3"), QString());
}

} // namespace
} // namespace kztest
