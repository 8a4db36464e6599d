#pragma once
// Records what the host-communication code writes to the application log and shows the user.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "hostcomm/HostCommLog.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzServices.h"

#include <QString>

class LogCapture : public kz::AppLog, public kz::BoxPresenter
{
public:
    void Write(const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(text.toStdString());
    }
    // The notices are the boxes that do not wait; nothing is shown.
    int Present(const QString& text, const QString&, unsigned) override
    {
        std::lock_guard lock(m_mutex);
        m_notices.push_back(text.toStdString());
        return IDOK;
    }
    void Ring() override {}

    std::vector<std::string> Log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    std::vector<std::string> Notices() const
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    bool Logged(const std::string& text) const
    {
        auto log = Log();
        return std::find(log.begin(), log.end(), text) != log.end();
    }
    bool LoggedContaining(const std::string& part) const
    {
        for (const auto& line : Log())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    bool Noticed(const std::string& text) const
    {
        auto n = Notices();
        return std::find(n.begin(), n.end(), text) != n.end();
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_log.clear();
        m_notices.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<std::string> m_notices;
    kz::Installed<kz::AppLog> m_logIn{this};
    kz::Installed<kz::BoxPresenter> m_noticesIn{this};
};
