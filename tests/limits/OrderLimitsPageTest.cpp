// The order limits page: the user list and the own limits, Set and its refusals, the market
// price protection file, queries held for send credit, and the upload.
#include "LimitsFixture.h"

#include "limits/CLimitsSheet.h"
#include "limits/COrdLim.h"
#include "limits/LimitsWire.h"

#include "session/CUtilBlocks.h"
#include "settings/KzPaths.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

using namespace limitstest;

// Shares LimitsFixture's setup and adds one builder for limits replies.
class OrderLimitsPage : public LimitsFixture
{
protected:
    // Builds a 66-byte reply of the given code. Bytes 38 to 42 hold "AB12 ", the user is a 32-bit
    // field at 44, and quantity and value are doubles at 48 and 56.
    static Bytes LimitsReply(int16_t code, uint32_t user, double quantity, double value)
    {
        Bytes m = Reply(code, 66);
        std::memcpy(m.data() + 38, "AB12 ", 5);
        hostmsg::ByteWriter(m).U32(44, user).F64(48, quantity).F64(56, value);
        return m;
    }
};

TEST_F(OrderLimitsPage, AManagerGetsTheUserListThenTheOwnLimits)
{
    COrdLim page;
    // Opening sends the user-list request (5126) at once. The limits request (5133) must wait for
    // the list.
    PumpAll();
    EXPECT_EQ(page.Status(), "Waiting for host to response..");
    ASSERT_EQ(net[1]->Requests(5126).size(), 1u);
    EXPECT_TRUE(net[1]->Requests(5133).empty());
    // The list is not in order. The box still selects 4000, the own user id in this fixture, and
    // asks for that user's limits.
    Deliver(page, UserList({4001, 4000, 12}));
    auto* box = qobject_cast<QComboBox*>(page.Item(COrdLim::IDC_USER));
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), "4000");
    const auto info = net[1]->Requests(5133);
    ASSERT_EQ(info.size(), 1u);
    // The limits request puts the user id at offset 44.
    EXPECT_EQ(hostmsg::GetU32BE(info[0].data() + 44), 4000u);

    // Values are held in units of 1e7: 1.25e8 / 1e7 is shown as "12.50".
    Deliver(page, LimitsReply(5134, 4000, 500, 1.25e8));
    EXPECT_EQ(page.Text(COrdLim::IDC_VALUE), "12.50");
    EXPECT_EQ(page.Text(COrdLim::IDC_QUANTITY), "500");
    EXPECT_TRUE(page.IsEnabled(COrdLim::IDC_SET));

    // A user list of the capital market's window is not this page's.
    Deliver(page, UserList({77}), 0);
    EXPECT_EQ(box->count(), 3);
}

TEST_F(OrderLimitsPage, SetSendsChangesAndRefusesMissingOrTooLongValues)
{
    COrdLim page;
    // The page needs a user and that user's loaded limits before Set compares anything.
    Deliver(page, UserList({15}));
    Deliver(page, LimitsReply(5134, 15, 500, 1.25e8));
    struct Case { const char* value; const char* quantity; const char* status; };
    // Each case is refused before sending: values equal to the loaded ones, a missing value, a
    // missing quantity, and a value too long for the field.
    const Case cases[] = {
        {"12.50", "500", "Values not changed"},
        {"", "500", "Value limit not entered"},
        {"12.5", "", "Quantity limit not entered"},
        {"12345678", "500", "Invalid Order value"},
    };
    for (const Case& c : cases) {
        page.SetText(COrdLim::IDC_VALUE, c.value);
        page.SetText(COrdLim::IDC_QUANTITY, c.quantity);
        page.Click(COrdLim::IDC_SET);
        EXPECT_EQ(page.Status(), c.status) << c.value << "/" << c.quantity;
    }
    PumpAll();
    // None of the refused cases may have queued a set request (5721).
    EXPECT_TRUE(net[1]->Requests(5721).empty());

    page.SetText(COrdLim::IDC_VALUE, "20");
    page.SetText(COrdLim::IDC_QUANTITY, "800");
    page.Click(COrdLim::IDC_SET);
    PumpAll();
    EXPECT_EQ(page.Status(), "Sending request..");
    const auto sets = net[1]->Requests(5721);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(hostmsg::GetU32BE(sets[0].data() + 44), 15u);
    EXPECT_EQ(F64At(sets[0], 48), 800.0);
    // The typed value 20 goes out as 20 × 1e7 = 2.0e8, and the quantity 800 goes out as is.
    EXPECT_EQ(F64At(sets[0], 56), 2.0e8);
    // A 5722 reply for the same user ends the request with the success status.
    Deliver(page, LimitsReply(5722, 15, 800, 2.0e8));
    EXPECT_EQ(page.Status(), "Update successful");
}

TEST_F(OrderLimitsPage, AnOwnSetReplyBecomesTheSessionsLimits)
{
    COrdLim page;
    Deliver(page, UserList({4000}));
    // No set request is outstanding, so this 5722 is ignored and the session limits stay zero.
    Deliver(page, LimitsReply(5722, 4000, 1, 1)); // not asked for: ignored
    EXPECT_EQ(gApp.m_MarketSession[1].m_dReply5134.dMaxQuantity, 0.0);
    page.Check(COrdLim::IDC_UNLIMITED, false);
    // The check is cleared first so that the click turns Unlimited on.
    page.Click(COrdLim::IDC_UNLIMITED);
    page.Click(COrdLim::IDC_SET);
    // The reply is for the own user, so its -1 values are copied into the session's limits.
    Deliver(page, LimitsReply(5722, 4000, -1.0, -1.0));
    EXPECT_EQ(gApp.m_MarketSession[1].m_dReply5134.dMaxQuantity, -1.0);
    EXPECT_EQ(gApp.m_MarketSession[1].m_dReply5134.dMaxValue, -1.0);
}

TEST_F(OrderLimitsPage, TheProtectionPercentIsSavedToTheUsersFileAndTheSession)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("c")));
    // The temporary directory stands in for drive C, which LogDrive names, so the file path
    // resolves under it.
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'C', dir.filePath("c")));
    SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("C"));
    gApp.m_MarketUser[1].m_lUserId = 4000;
    COrdLim page;
    const QString path = COrdLim::MPPFilePath();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // The file name is built from the logged-on user id: MPP4000.dat.
    EXPECT_TRUE(path.endsWith("MPP4000.dat"));
    page.SetText(COrdLim::IDC_MPP, "100");
    page.Click(COrdLim::IDC_SET);
    // 100 is refused because the percent must not exceed 99.99.
    EXPECT_EQ(page.Status(), "MPP Percent greater than 99.99.");
    page.SetText(COrdLim::IDC_MPP, "7.5");
    page.Click(COrdLim::IDC_SET);
    // The percent is written in "%f" form, six decimals, and also stored in the session.
    EXPECT_EQ(ReadFile(path), "7.500000");
    EXPECT_EQ(gApp.m_MarketSession[1].m_dMPPPercent, 7.5);
}

TEST_F(OrderLimitsPage, ARefusedSetKeepsTheProtectionPercentAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("c")));
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'C', dir.filePath("c")));
    SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("C"));
    gApp.m_MarketUser[1].m_lUserId = 4000;
    // The session starts at 5.0 so a rejected Set can be seen to leave it unchanged.
    gApp.m_MarketSession[1].m_dMPPPercent = 5.0;
    COrdLim page;
    Deliver(page, UserList({15}));
    Deliver(page, LimitsReply(5134, 15, 500, 1.25e8));
    const QString path = COrdLim::MPPFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    struct Case { const char* value; const char* quantity; const char* status; };
    const Case refused[] = {
        {"", "500", "Value limit not entered"},
        {"12.5", "", "Quantity limit not entered"},
        {"12345678", "500", "Invalid Order value"},
    };
    // The same valid percent is typed each time, but the limit checks refuse the Set first, so
    // neither the file nor the session may change.
    for (const Case& c : refused) {
        page.SetText(COrdLim::IDC_MPP, "7.5");
        page.SetText(COrdLim::IDC_VALUE, c.value);
        page.SetText(COrdLim::IDC_QUANTITY, c.quantity);
        page.Click(COrdLim::IDC_SET);
        EXPECT_EQ(page.Status(), c.status) << c.value << "/" << c.quantity;
        EXPECT_FALSE(QFileInfo::exists(path)) << c.status;
        EXPECT_EQ(gApp.m_MarketSession[1].m_dMPPPercent, 5.0) << c.status;
    }
    // Accepted limits with a new percentage: the percentage is kept and the change sent.
    page.SetText(COrdLim::IDC_VALUE, "20");
    page.SetText(COrdLim::IDC_QUANTITY, "800");
    page.Click(COrdLim::IDC_SET);
    PumpAll();
    EXPECT_EQ(page.Status(), "Sending request..");
    EXPECT_EQ(ReadFile(path), "7.500000");
    EXPECT_EQ(gApp.m_MarketSession[1].m_dMPPPercent, 7.5);
    // The change itself still goes out as one set request.
    EXPECT_EQ(net[1]->Requests(5721).size(), 1u);
}

// The lending market's TCP interactive window, whose send credit holds queries back.
class TcpRequestSink : public RequestSink, public ICreditedWindow
{
public:
    // Market 1 ties this window to the credit counter read with GetInvitationCredit(1).
    int GetMarket() const override { return 1; }
    // Reporting TCP makes the page hold its sends until invitation credit is available.
    bool UsesTcpTransport() const override { return true; }
};

// A query held for want of credit goes once credit is there, even when no reply and no
// invitation reaches the page.
TEST_F(OrderLimitsPage, AHeldQueryGoesWhenCreditReturnsWithoutAReply)
{
    TcpRequestSink tcp;
    // The credit is saved so that it can be restored when the test ends.
    const i16 creditBefore = gApp.m_Utility.GetInvitationCredit(1);
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &tcp);
    // With zero credit, the limits request opening the page is held instead of sent.
    gApp.m_Utility.SetInvitationCredit(1, 0);
    LogOn(1, 4000, 0);
    COrdLim page;
    PumpAll();
    EXPECT_TRUE(tcp.Requests(5133).empty());
    EXPECT_EQ(page.HeldRequests(), 1);
    gApp.m_Utility.SetInvitationCredit(1, 1);
    // The page gets neither a reply nor an invitation, so it must notice the restored credit on
    // its own while events run. The wait gives up after 60 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.HeldRequests() == 0; }, 60000));
    PumpAll();
    ASSERT_EQ(tcp.Requests(5133).size(), 1u);
    EXPECT_EQ(hostmsg::GetU32BE(tcp.Requests(5133)[0].data() + 44), 4000u);
    // The fixture's sink and the credit are restored because the page reads both through global
    // state.
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, net[1].get());
    gApp.m_Utility.SetInvitationCredit(1, creditBefore);
}

TEST_F(OrderLimitsPage, UploadMovesOnOnlyWithTheAwaitedUsersReply)
{
    // Each line is sent as one set request, and only after the previous request is answered.
    const QString path = WriteFile("o.csv", "1,AB12,15,Unlimited,Unlimited\n"
                                            "1,AB12,16,500,12.5\n"
                                            "2,AB12,17,1,1\n");
    COrdLim page;
    page.SetText(COrdLim::IDC_UPLOAD_FILE, path);
    page.Click(COrdLim::IDC_UPLOAD);
    PumpAll();
    ASSERT_EQ(net[1]->Requests(5721).size(), 1u);
    // The member field goes out as "AB12" with a trailing zero byte, not the space the replies
    // carry.
    EXPECT_EQ(Text(net[1]->Requests(5721)[0], 38, 5), std::string("AB12\0", 5));

    // None of the next three replies is the awaited 5722 for user 15, so none of them may start
    // the next record.
    Deliver(page, LimitsReply(5134, 15, 1, 1));        // a late limits reply
    Deliver(page, ErrorReply(5733, 16001, "x."));      // another window's error
    Deliver(page, LimitsReply(5722, 99, -1.0, -1.0));  // another user's
    EXPECT_EQ(net[1]->Requests(5721).size(), 1u);
    // The awaited reply marks the first record done and sends the second.
    Deliver(page, LimitsReply(5722, 15, -1.0, -1.0));
    ASSERT_EQ(net[1]->Requests(5721).size(), 2u);
    // The bulk refusal stops the upload. Two records are counted, the first a success and the
    // second a failure.
    Deliver(page, ErrorReply(5722, 16488, "Bulk Update not allowed."));
    EXPECT_EQ(page.Status(), "Upload process stopped. See file for details. (2 Records Processed: 1 Successful: 1 Failed)");
    // Each processed line gains its result, "Success" or the error code. The unprocessed third
    // line is left as it was.
    EXPECT_EQ(ReadFile(path), "1,AB12,15,Unlimited,Unlimited,Success\n1,AB12,16,500,12.5,16488\n2,AB12,17,1,1\n");
}

TEST_F(OrderLimitsPage, TheSheetHoldsItsEntryWhileOpenAndALogOffClosesIt)
{
    {
        CLimitsSheet sheet;
        // While open, the sheet holds the single-instance entry for its slot.
        const SINGLE_INSTANCE entry = gApp.GetSingleInstance(SingleInstanceSlot::LimitsSheet);
        ASSERT_NE(entry.pWnd, nullptr);
        // What the frame does at log-off: the entry emptied, its window destroyed and deleted.
        gApp.ReleaseSingleInstance(SingleInstanceSlot::LimitsSheet);
        entry.pWnd->DestroyWindow();
        delete entry.pWnd;
        // Destroying the window rejects the sheet.
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    }
    // After the scope ends, the entry stays empty.
    EXPECT_EQ(gApp.GetSingleInstance(SingleInstanceSlot::LimitsSheet).pWnd, nullptr);
    {
        CLimitsSheet sheet;
        EXPECT_NE(gApp.GetSingleInstance(SingleInstanceSlot::LimitsSheet).pWnd, nullptr);
    }
    // Destroying the sheet normally also clears its entry.
    EXPECT_EQ(gApp.GetSingleInstance(SingleInstanceSlot::LimitsSheet).pWnd, nullptr);
}

} // namespace

#include <QLineEdit>
#include <QTest>

namespace {

using namespace limitstest;

// Keyboard tests of the limits sheet, sharing LimitsFixture's setup.
class OrderLimitsKeys : public LimitsFixture
{
};

TEST_F(OrderLimitsKeys, EnterRunsTheDefaultButtonAndDoesNotCloseTheSheet)
{
    CLimitsSheet sheet;
    sheet.show();
    COrdLim& page = *sheet.Page();
    PumpAll();
    auto* mpp = qobject_cast<QLineEdit*>(page.Item(COrdLim::IDC_MPP));
    mpp->setFocus();
    // At opening the default button is Check Limits, so Enter sends one limits request (5133) and
    // the sheet stays open.
    QTest::keyClick(mpp, Qt::Key_Return);
    PumpAll();
    EXPECT_TRUE(sheet.isVisible()) << "Enter stays in the page";
    EXPECT_EQ(net[1]->Requests(5133).size(), 1u) << "Check Limits, the default button at opening";

    // Once a value has been typed, Enter runs Set.
    auto* value = qobject_cast<QLineEdit*>(page.Item(COrdLim::IDC_VALUE));
    // The value box starts disabled and is enabled here so typing reaches it.
    page.Enable(COrdLim::IDC_VALUE, true);
    value->clear();
    value->setFocus();
    QTest::keyClicks(value, "12.345");
    // Input past two decimals is refused key by key, so the final 5 never lands.
    EXPECT_EQ(value->text(), "12.34") << "two decimals at most";
    QTest::keyClick(value, Qt::Key_Return);
    // Once a value is typed, Enter runs Set, and the page's state reads 1.
    EXPECT_EQ(page.State(), 1);
    sheet.close();
}

} // namespace
