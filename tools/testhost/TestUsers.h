#pragma once
// The users the test host knows, shared by its conversations (logon, password change, resets,
// unlock, log-off). Thread-safe: the host answers from its own thread while tests read and set.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace testhost {

struct TestUser
{
    int market = 0;              // 0 capital market, 1 lending market
    int32_t userId = 0;
    std::string memberId;        // up to 5 characters
    std::string password;        // up to 8 characters
    std::string name;            // trader name, up to 26 characters
    int16_t userType = 0;        // 0 dealer, 1/2 manager types, 3 restricted, 4 branch manager, 6 admin
    int16_t branchId = 1;
    bool mustChangePassword = false;  // the next sign-on must carry a new password
    bool signedOn = false;
    bool locked = false;             // too many wrong passwords, until an unlock
    int wrongPasswords = 0;
    // The user's order limits as the host answers the order limits request: quantity, and
    // value in hundredths of the currency unit.
    double quantityLimit = 100000.0;
    double valueLimit = 1000000000.0;
};

class TestUsers
{
public:
    void Add(const TestUser& user)
    {
        std::lock_guard lock(m_mutex);
        m_users[{user.market, user.userId}] = user;
    }
    std::optional<TestUser> Find(int market, int32_t userId) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_users.find({market, userId});
        if (it == m_users.end())
            return std::nullopt;
        return it->second;
    }
    // Changes a user in place; false when the user is unknown.
    template <typename F>
    bool Update(int market, int32_t userId, F&& change)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_users.find({market, userId});
        if (it == m_users.end())
            return false;
        change(it->second);
        return true;
    }
    template <typename F>
    void ForEach(int market, F&& visit) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, user] : m_users)
            if (key.first == market)
                visit(user);
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<int, int32_t>, TestUser> m_users;
};

} // namespace testhost
