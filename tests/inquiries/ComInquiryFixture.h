#pragma once
// The common inquiry window on a database with an equity and a lending instrument, a glue that
// records what the window hands it, and helpers that type into the window's criteria fields.
#include "LendingDealerFixture.h"
#include "OutstandingOrdersFixture.h"

#include "controls/CGEdit.h"
#include "core/WindowTypes.h"
#include "hostcomm/HostMessage.h"
#include "inquiries/CComInquiryWnd.h"
#include "inquiries/CPrimaryInquiry.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "session/SessionCoreView.h"
#include "support/RecordingWindow.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kztest {

// What the fake glue objects were asked, and how they answer.
struct GlueLog
{
    struct Made {
        int kind;
        int market;
    };
    std::vector<Made> made;
    std::vector<INQUIRY_ROW> rows;
    std::vector<std::vector<uint8_t>> replies;
    int shows = 0;
    int destroyed = 0;
    int sendResult = 1;
    int answerLocally = 0;
    int showResult = 1;
};

class FakeGlue : public CPrimaryInquiry
{
public:
    explicit FakeGlue(GlueLog& log) : m_log(log) {}
    ~FakeGlue() override { ++m_log.destroyed; }
    int SendInquiry(INQUIRY_ROW row, int* answeredLocally) override
    {
        m_log.rows.push_back(row);
        *answeredLocally = m_log.answerLocally;
        return m_log.sendResult;
    }
    void StoreReply(const uint8_t* reply, std::size_t length) override { m_log.replies.emplace_back(reply, reply + length); }
    int ShowReply() override
    {
        ++m_log.shows;
        return m_log.showResult;
    }

private:
    GlueLog& m_log;
};

} // namespace kztest

// A lending and an equity instrument, the lending market logged on, and keys typed into the
// criteria fields of an inquiry window.
class InquiryDbTest : public OutstandingOrdersTest
{
protected:
    static constexpr int16_t kEquityCode = 1;
    static constexpr int16_t kLendingCode = 60;

    void SetUp() override
    {
        OutstandingOrdersTest::SetUp();
        gApp.ResetForTest();
        gApp.m_pDB = &db;
        InstallSessionCoreView(); // the forms read the selected security through it
        ASSERT_EQ(db.UpdtInstrLDB(kEquityCode, 1, "EQUITY", "Equities", 0), 0);
        ASSERT_EQ(db.UpdtInstrLDB(kLendingCode, 1, "ZORINS", "Lending", 0), 0);
        AddBond("BOND1", 77);
        kztest::SeatLendingDealer().m_bLoggedOn = 1; // the lending market is the current one
        std::memset(g_CriteriaEnabledFlags, 0, sizeof g_CriteriaEnabledFlags);
    }

    void TearDown() override
    {
        std::memset(gApp.m_SelectedSecurity, 0, sizeof gApp.m_SelectedSecurity);
        gApp.m_bDisablePrimary = 0;
        gApp.ResetForTest();
        gApp.m_pDB = nullptr;
        OutstandingOrdersTest::TearDown();
    }

    // A lending contract as the logon stores it: no strike, option type "XX".
    void AddBond(const char* symbol, int32_t token)
    {
        ldb_security_info s{};
        s.token = token;
        std::strcpy(s.instrument_name, "ZORINS");
        std::strcpy(s.symbol, symbol);
        std::strcpy(s.series, "GS");
        std::memcpy(s.option_type, "XX", 3);
        s.expiry_date = Expiry();
        s.strike_price = -1;
        s.market[0].status = 2;
        ASSERT_EQ(db.UpdtSecInLDB(s, 0), 0);
    }

    // Control notifications travel as queued calls, window messages through the window queues.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            kztest::PumpAll();
        }
    }

    CGEdit* FieldOf(CComInquiryWnd& w, int i) const { return qobject_cast<CGEdit*>(w.GetControl(i)); }

    // Replaces a field's text the way a user does: select everything, then type.
    void TypeInto(CComInquiryWnd& w, int field, const QString& text)
    {
        CGEdit* edit = FieldOf(w, field);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        Settle();
    }

    void EnterIn(CComInquiryWnd& w, int field)
    {
        QTest::keyClick(FieldOf(w, field), Qt::Key_Return);
        Settle();
    }

    void Select(const char* letter, const char* instrument, const char* symbol, const char* series, const char* date)
    {
        unsigned char* r = gApp.m_SelectedSecurity;
        std::memset(r, 0, 52);
        std::strncpy(reinterpret_cast<char*>(r), letter, 1);
        std::strncpy(reinterpret_cast<char*>(r + 2), instrument, 6);
        std::strncpy(reinterpret_cast<char*>(r + 9), symbol, 10);
        std::strncpy(reinterpret_cast<char*>(r + 20), series, 2);
        std::strncpy(reinterpret_cast<char*>(r + 23), date, 11);
    }
};

class ComInquiryTest : public InquiryDbTest
{
protected:
    void SetUp() override
    {
        InquiryDbTest::SetUp();
        CPrimaryInquiry::ClearMakers();
        for (int kind = 0; kind < 3; ++kind)
            for (int market = 0; market < 2; ++market)
                CPrimaryInquiry::RegisterMaker(kind, market, [this, kind, market] {
                    glue.made.push_back({kind, market});
                    return std::make_unique<kztest::FakeGlue>(glue);
                });
        window = std::make_unique<CComInquiryWnd>();
        ASSERT_TRUE(window->CreateEndpoint());
        window->resize(800, 130);
        window->show();
    }

    void TearDown() override
    {
        if (window)
            window->DestroyWindow();
        window.reset();
        CPrimaryInquiry::ClearMakers();
        InquiryDbTest::TearDown();
    }

    CGEdit* Field(int i) const { return FieldOf(*window, i); }
    void Type(int field, const QString& text) { TypeInto(*window, field, text); }
    void Enter(int field) { EnterIn(*window, field); }

    void Open(int kind)
    {
        window->PostMessage(WM_OPEN_TASK, WPARAM(kind), 0);
        kztest::PumpAll();
    }

    // A lending contract typed into the form of an open window.
    void TypeBond(const char* symbol = "BOND1")
    {
        Type(CComInquiryWnd::FSymbol, QString::fromLatin1(symbol));
        Type(CComInquiryWnd::FSeries, QStringLiteral("GS"));
        Type(CComInquiryWnd::FSettlement, QString::fromLatin1(kExpiry));
    }

    // A reply of the host: code and error code in the header, the error text at 50.
    std::vector<uint8_t> Reply(int16_t code, int16_t error = 0, const char* text = "")
    {
        std::vector<uint8_t> r(200);
        hostmsg::SetTransactionCode(r.data(), code);
        hostmsg::SetErrorCode(r.data(), error);
        std::memcpy(r.data() + 50, text, std::strlen(text));
        return r;
    }

    void Deliver(const std::vector<uint8_t>& reply, int market = 1)
    {
        gApp.m_Utility.PostBlockToWindow(window.get(), WM_DATA_BLOCK, uint16_t(market), reply.data(),
                                         static_cast<i16>(reply.size()));
        kztest::PumpAll();
    }

    kztest::GlueLog glue;
    std::unique_ptr<CComInquiryWnd> window;
};
