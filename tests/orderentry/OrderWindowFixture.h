#pragma once
// An order window over the seeded local database of the validation tests, with the lending
// market logged on and a helper that builds each request's bytes and keeps them instead of
// posting them to a connection.
#include "OrderValidationFixture.h"

#include "controls/CGEdit.h"
#include "core/ByteWriter.h"
#include "controls/CGStatic.h"
#include "localdb/ldb_records_clients.h"
#include "orderentry/COrderWindow.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/COrderRequestBuilder.h"
#include "session/CAppSession.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"
#include "support/FakeServices.h"
#include "support/RecordingWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <memory>
#include <vector>

class RequestKeepingHelper : public COTHostHelperZORA {
public:
    std::vector<std::vector<u8>> requests;
    std::vector<std::string> calls;
    int sendResult = 1;

    int SendOrderRequest(ORDER_RECORD rec, const ORDER_RECORD* existing, i32*) override
    {
        calls.push_back("order");
        u8 msg[kOrderMsgSize];
        if (COrderRequestBuilder::BuildOrderRequest(rec, existing, gApp.m_MarketSession[1], 0, msg) !=
            COrderRequestBuilder::kBuilt)
            return 0;
        if (sendResult)
            requests.emplace_back(msg, msg + sizeof msg);
        return sendResult;
    }
    int RequestOrderDetails(const char* orderNumber, i16 mode) override
    {
        calls.push_back(std::string(mode == 3 ? "details 1710 " : "details 1720 ") + orderNumber);
        return sendResult ? 'E' : 'e';
    }
    int SendSecurityInfoRequest(const char*, u16, int) override
    {
        calls.push_back("auction");
        return sendResult;
    }
    int SendQuickCancelInquiry(ORDER_RECORD) override
    {
        calls.push_back("count");
        return sendResult;
    }
    int SendQuickCancelRequest(ORDER_RECORD) override
    {
        calls.push_back("cancel all");
        return sendResult;
    }
};

class OrderWindowFixture : public OrderValidationFixture {
protected:
    void SetUp() override
    {
        OrderValidationFixture::SetUp();
        gApp.ResetForTest();
        gApp.m_nCurrentMarket = 1;
        gApp.m_fXFactor = 1.0f;
        gApp.m_MarketSession[1].m_bLoggedOn = 1;
        gApp.m_MarketSession[1].m_lUserId = 202;
        std::snprintf(gApp.m_MarketSession[1].m_szBrokerId, 6, "%s", "BRK01");
        gApp.m_nOrderDefaultsOption[1] = 0;
        g_ClientDetail[1] = CLIENT_DETAIL{};
        LdbClientSession clients;
        clients.brokerId = [](int market) { return std::string(gApp.m_MarketSession[market].m_szBrokerId); };
        clients.currentMarket = [] { return gApp.m_nCurrentMarket; };
        SetLdbClientSession(clients);
        // An issued capital small enough that an order of 600 passes the lower alert line (and
        // asks for the confirmation key) while staying below the upper one.
        security.amount = 1.0e6;
        security.expiry_date = 0; // a lending security without a settlement date, as the host sends it
        ASSERT_EQ(db.UpdtSecInLDB(security, 0), 0);
        AddInstrument(51, "EQUITY"); // the lending security of the fixture
        AddInstrument(2, "FUTSTK");  // a capital-market instrument
        ldb_client_info client{};
        SET_TEXT(client.account_number, "AC1");
        SET_TEXT(client.participant_id, "P1");
        SET_TEXT(client.broker_id, "BRK01");
        ASSERT_EQ(db.AddClient(&client), 0);
        ShellUtility().SetMarketSessionValue(1, 1);
        window = std::make_unique<COrderWindow>();
        window->SetOrderFactory([this] { return new COrderZORA(values, &helper); });
        window->CreateEndpoint(QStringLiteral("order window"));
        window->resize(900, 70);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        SetLdbClientSession(LdbClientSession{});
        ShellUtility().SetMarketSessionValue(1, 0);
        g_ClientDetail[1] = CLIENT_DETAIL{};
        gApp.ResetForTest();
        OrderValidationFixture::TearDown();
    }
    void AddInstrument(i16 id, const char* name)
    {
        ldb_instrument_info r{};
        r.instrument_id = id;
        SET_TEXT(r.instrument_name, name);
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(ldb::LDB_INSTRUMENT, 'w'), 0);
        ASSERT_EQ(t->FillNew(ldb::LDB_INSTRUMENT, &r), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        t->RecFree(ldb::LDB_INSTRUMENT);
    }
    // The initial data of a borrow entry of 600 from a market watch row of the fixture's security.
    static ORDER_INIT_DATA Entry(i16 side = 1)
    {
        ORDER_INIT_DATA r{};
        r.nSide = side;
        r.nMode = 5;
        r.nSource = 1;
        r.nMarket = 1;
        SET_TEXT(r.szBook, "RL");
        SET_TEXT(r.szInstrument, "EQUITY");
        SET_TEXT(r.szSymbol, "IDZO");
        SET_TEXT(r.szSeries, "SL");
        SET_TEXT(r.szQuantity, "600");
        SET_TEXT(r.szPrice, "ORD PRICE");
        r.nProCli = 2;
        SET_TEXT(r.szAccount, "AC1");
        return r;
    }
    // Posted notifications and kz messages, until both queues are empty.
    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            kztest::PumpAll();
        }
    }
    void Open(const ORDER_INIT_DATA& r) { window->OpenTask(0, &r, sizeof r); }
    CGEdit* Edit(int f) const { return window->Edit(f); }
    // Types into a field as a person does: focus, select all, the characters.
    void Type(int f, const QString& text)
    {
        CGEdit* e = Edit(f);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        Pump();
    }
    void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w, Qt::Key(key), mods);
        Pump();
    }
    void KeypadEnter(int f) { Key(Edit(f), Qt::Key_Enter, Qt::KeypadModifier); }
    void MainEnter(int f) { Key(Edit(f), Qt::Key_Return); }
    // A Ctrl key press on the window: the X11 key code tells the right key from the left.
    void Ctrl(bool right)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier,
                        right ? KzKeyDescription::kScanRightCtrl : KzKeyDescription::kScanLeftCtrl, 0, 0);
        QApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier,
                          right ? KzKeyDescription::kScanRightCtrl : KzKeyDescription::kScanLeftCtrl, 0, 0);
        QApplication::sendEvent(window.get(), &release);
        Pump();
    }
    QString Status(int n) const { return window->StaticText(n); }
    // A quick cancellation of IDZO SL asks for its count, and the host's count (1731: three
    // orders) leaves it waiting for the confirmation key, the count's request noted as pending.
    void CountQuickCancellation()
    {
        ORDER_INIT_DATA q{};
        q.nSide = 1;
        q.nMode = 6;
        q.nMarket = 1;
        SET_TEXT(q.szInstrument, "EQUITY");
        SET_TEXT(q.szSymbol, "IDZO");
        SET_TEXT(q.szSeries, "SL");
        Open(q);
        KeypadEnter(COrderWindow::fProCli);
        ASSERT_EQ(helper.calls, std::vector<std::string>{"count"}) << window->StaticText(COrderWindow::sErrorLine).toStdString();
        std::vector<u8> reply(260, 0);
        const i16 code = 1731; // the header's code, in processor order
        std::memcpy(reply.data() + 8, &code, sizeof code);
        hostmsg::ByteWriter(reply).I16(54, 2).I16(56, 1);
        window->HandleReply(1, reply.data(), reply.size());
        ASSERT_EQ(window->OrderState(), COrderWindow::AwaitingConfirm) << window->StaticText(COrderWindow::sStatusRight).toStdString();
        g_bQuickCancelPending = 1; // as the count's request leaves it
    }

    RequestKeepingHelper helper;
    std::unique_ptr<COrderWindow> window;
};
