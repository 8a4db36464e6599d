// A later logon's local-database update, into a database that already holds what the host
// sends: the conversation stores only what the host changed, so the readers that keep security
// fields see a change only then; each security takes its instrument's name as stored when its
// delivery arrives; and the symbol lists that the logon's check filled are refilled at its end
// whenever the security table changed since, from any thread.
#include "LogonConversationFixture.h"

#include "LogonMessages.h"
#include "LogonService.h"
#include "localdb/LdbSecurityChanges.h"
#include "shell/SessionUi.h"

#include <QComboBox>
#include <QPersistentModelIndex>

#include <functional>
#include <map>
#include <set>
#include <thread>

namespace kzt_logon_stored_update_test {

namespace {

using namespace logonconv;
using testhost::LogonService;
namespace hostlogon = testhost::logon;

constexpr uint32_t kTime = 700000000;

class StoredUpdate : public ConvTest
{
protected:
    std::unique_ptr<CLogonHelper> cm = CreateLogonHelper(0);
    std::vector<hostlogon::HostSecurity> securities = LogonService::MakeSecurities(0, 60, kTime);
    std::vector<hostlogon::HostParticipant> participants = LogonService::MakeParticipants(10, kTime);

    // The update as the host sends it: its start, the participants, the securities and their
    // status lists (made of `statuses`, the securities themselves when empty), carried out as the
    // logon window does, the end of what has arrived told at the end.
    void Deliver(std::vector<hostlogon::HostSecurity> statuses = {})
    {
        std::vector<Bytes> stream{hostlogon::BuildControl(hostlogon::kUpdateStart)};
        for (const auto& p : participants)
            stream.push_back(hostlogon::BuildParticipant(p));
        for (const auto& s : securities)
            stream.push_back(hostlogon::BuildSecurity(0, s));
        if (statuses.empty())
            for (const auto& s : securities)
                if (!s.deleted)
                    statuses.push_back(s);
        for (Bytes& list : hostlogon::BuildStatusLists(0, statuses))
            stream.push_back(std::move(list));
        for (Bytes& m : stream)
            ASSERT_NE(cm->ProcessReply(m.data(), m.size()), 0) << hostmsg::GetTransactionCode(m.data());
        cm->EndOfDelivery();
    }

    std::map<int32_t, ldb_security_info> Stored()
    {
        std::map<int32_t, ldb_security_info> out;
        std::set<int32_t> tokens;
        for (const auto& s : securities)
            tokens.insert(s.token);
        for (int32_t t : tokens)
            if (const auto r = Security(t))
                out[t] = *r;
        return out;
    }

    std::optional<ldb_participant_info> Participant(const std::string& id)
    {
        unsigned char key[20] = {};
        std::memcpy(key + 4, id.data(), std::min<std::size_t>(id.size(), 16));
        ldb_participant_info out{};
        if (db.GetParticpantInfo(key, &out) != 0)
            return std::nullopt;
        return out;
    }
};

bool Same(const ldb_security_info& a, const ldb_security_info& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// Each case brings the whole update again with one change of the host's (the cases one after
// the other; from the deletion on, every update repeats it). The user chose the tickers of two
// securities after the first logon.
TEST_F(StoredUpdate, ALaterLogonStoresOnlyWhatTheHostChanged)
{
    Deliver();
    for (int i : {3, 10}) {
        ldb_security_info r = *Security(securities[size_t(i)].token);
        r.ticker_selection = 4;
        ASSERT_EQ(db.UpdtSecInLDB(r, 0), 0);
    }
    const int32_t added = securities.back().token + 1;
    using Statuses = std::vector<hostlogon::HostSecurity>;
    struct Case
    {
        const char* what;
        std::function<void(Statuses& statuses)> change;
        int32_t token; // the one security changed; 0 none
        bool securityChange;
        std::function<void()> check;
    } cases[] = {
        {"nothing", [](Statuses&) {}, 0, false, [] {}},
        {"a board lot", [this](Statuses&) { securities[10].boardLot = 7; }, 11, true,
         [this] {
             EXPECT_EQ(Security(11)->regular_lot, 7);
             EXPECT_EQ(Security(11)->ticker_selection, 4) << "the user's ticker choice";
         }},
        {"a new security",
         [this, added](Statuses&) {
             hostlogon::HostSecurity s = securities.back();
             s.token = added;
             s.symbol = "NEWCO";
             securities.push_back(s);
         },
         added, true,
         [this, added] {
             ASSERT_TRUE(Security(added));
             EXPECT_STREQ(Security(added)->symbol, "NEWCO");
             EXPECT_EQ(Security(added)->ticker_selection, 15);
         }},
        {"a participant's status", [this](Statuses&) { participants[2].status = 'S'; }, 0, false,
         [this] { EXPECT_EQ(Participant(participants[2].id)->status, 'S'); }},
        {"a deleted security", [this](Statuses&) { securities[30].deleted = true; }, 31, true,
         [this] { EXPECT_FALSE(Security(31)); }},
        {"a status in the status list alone",
         [this](Statuses& statuses) {
             for (const auto& s : securities)
                 if (!s.deleted)
                     statuses.push_back(s);
             statuses[20].status[1] = 3;
         },
         21, true, [this] { EXPECT_EQ(Security(21)->market[1].status, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Stored();
        Statuses statuses;
        c.change(statuses);
        const std::uint64_t changes = ldb::SecurityChanges();
        Deliver(statuses);
        EXPECT_EQ(ldb::SecurityChanges() != changes, c.securityChange);
        c.check();
        for (const auto& [token, record] : Stored())
            if (token != c.token)
                EXPECT_TRUE(before.count(token) && Same(record, before.at(token))) << token;
    }
}

// The instrument's name comes from the instrument record as it stands when the security's
// delivery arrives: renamed, added or taken out between two deliveries, the next one's securities
// show it.
TEST_F(StoredUpdate, EachDeliveryTakesTheInstrumentNamesAsTheyAreStored)
{
    securities.resize(6);
    for (size_t i = 0; i < securities.size(); ++i)
        securities[i].instrumentType = uint16_t(i % 3); // instruments 1, 2 and 3
    ASSERT_EQ(db.UpdtInstrLDB(1, 10, "EQUITY", "EQUITIES", 0), 0);
    ASSERT_EQ(db.UpdtInstrLDB(2, 10, "BOND", "BONDS", 0), 0);
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& s : securities)
            out.emplace_back(Security(s.token)->instrument_name);
        return out;
    };
    Deliver();
    EXPECT_EQ(names(), (std::vector<std::string>{"EQUITY", "BOND", "", "EQUITY", "BOND", ""}));

    ASSERT_EQ(db.UpdtInstrLDB(1, 11, "EQNEW", "EQUITIES", 0), 0);
    ASSERT_EQ(db.UpdtInstrLDB(3, 11, "RIGHTS", "RIGHTS ISSUES", 0), 0);
    ASSERT_EQ(db.UpdtInstrLDB(2, 11, "BOND", "BONDS", 1), 0);
    Deliver();
    EXPECT_EQ(names(), (std::vector<std::string>{"EQNEW", "", "RIGHTS", "EQNEW", "", "RIGHTS"}));
}

// The logon's check fills the symbol lists; its end refills them unless the security table is as
// the check read it. Each case is a logon: the check, the update, then the end.
TEST_F(StoredUpdate, TheSymbolListsAtTheLogonsEndHoldWhatTheTableHolds)
{
    gApp.m_ThreadDBOpen[0] = 1;
    Deliver();
    const auto items = [](QComboBox* list) {
        std::vector<std::string> out;
        for (int i = 0; list && i < list->count(); ++i)
            out.push_back(list->itemText(i).toStdString());
        return out;
    };
    const auto symbols = [&] {
        std::set<std::string> out;
        for (const auto& s : securities)
            if (!s.deleted)
                out.insert(s.symbol);
        return std::vector<std::string>(out.begin(), out.end());
    };
    // Another thread's connection stores a security of its own.
    const auto storedElsewhere = [&](int32_t token, const char* symbol) {
        const ldb_security_info model = *Security(1);
        std::thread([&] {
            ASSERT_EQ(dbs.OpenCommon(), 0);
            ldb_security_info r = model;
            r.token = token;
            std::memset(r.symbol, 0, sizeof r.symbol);
            std::strncpy(r.symbol, symbol, sizeof r.symbol - 1);
            EXPECT_EQ(db.UpdtSecInLDB(r, 0), 0);
            db.CloseThreadDatabases();
        }).join();
    };
    struct Case
    {
        const char* what;
        std::function<void()> during; // between the check and the end
        std::vector<std::string> extra; // symbols beyond the host's
        bool refilled;
    } cases[] = {
        {"an update that brings what is stored", [&] { Deliver(); }, {}, false},
        {"an update that renames a security",
         [&] {
             securities[5].symbol = "RENAMED";
             Deliver();
         },
         {}, true},
        {"a security stored by another thread", [&] { storedElsewhere(9001, "ELSEWHERE"); }, {"ELSEWHERE"}, true},
        {"an update that deletes a security",
         [&] {
             securities[6].deleted = true;
             Deliver();
         },
         {"ELSEWHERE"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sessionui::CheckSecurityTable(), 1);
        QComboBox* list = gApp.m_pSymbolList;
        ASSERT_NE(list, nullptr);
        const QPersistentModelIndex firstItem(list->model()->index(0, 0));
        c.during();
        EXPECT_EQ(sessionui::RefreshSymbolLists(), 1);
        EXPECT_EQ(gApp.m_pSymbolList, list);
        std::vector<std::string> expected = symbols();
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(items(list), expected);
        EXPECT_EQ(!firstItem.isValid(), c.refilled) << "the lists were filled again";
    }
    gApp.m_ThreadDBOpen[0] = 0;
}

} // namespace kzt_logon_stored_update_test
