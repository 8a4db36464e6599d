#pragma once
// Records what the host-communication code writes to the application log and shows the user.
// Notices are message boxes that do not wait; the test program records every box, so the
// notices are the texts of the boxes recorded since the capture began (or was cleared).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "hostcomm/HostCommLog.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzServices.h"

#include <QString>

class LogCapture : public kz::AppLog
{
public:
    void Write(const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(text.toStdString());
    }

    std::vector<std::string> Log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    std::vector<std::string> Notices() const
    {
        const std::vector<QString> boxes = m_boxes.texts();
        std::lock_guard lock(m_mutex);
        std::vector<std::string> notices;
        for (size_t i = std::min(m_noticesFrom, boxes.size()); i < boxes.size(); ++i)
            notices.push_back(boxes[i].toStdString());
        return notices;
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
        const size_t recorded = m_boxes.texts().size();
        std::lock_guard lock(m_mutex);
        m_log.clear();
        m_noticesFrom = recorded;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    size_t m_noticesFrom = 0;
    kz::MessageBoxRecorder m_boxes;
    kz::Installed<kz::AppLog> m_logIn{this};
};
