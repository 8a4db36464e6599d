#pragma once
// Stand-ins for the window services a test needs, each installed for the life of the object:
//
//   kztest::RecordedOrders orders;        // the orders a window starts land in orders.started
//   kztest::AnsweredFileDialogs files{"/tmp/x.csv"};
#include "core/ORDER_INIT_DATA.h"
#include "shell/WindowServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kztest {

class RecordedOrders final : public kz::OrderStarter {
public:
    void StartOrder(const ORDER_INIT_DATA& record) override { started.push_back(record); }
    std::vector<ORDER_INIT_DATA> started;

private:
    kz::Installed<kz::OrderStarter> m_Installed{this};
};

// Answers every file dialog with one path (empty: the user cancels) and keeps what was asked.
class AnsweredFileDialogs final : public kz::FileDialogs {
public:
    explicit AnsweredFileDialogs(QString answer = {}) : answer(std::move(answer)) {}
    QString ChooseSaveFile(QWidget*, const QString& caption, const QString& suggested, const QString& filter) override
    {
        asked.push_back({caption, suggested, filter, true});
        return answer;
    }
    QString ChooseOpenFile(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        asked.push_back({caption, folder, filter, false});
        return answer;
    }
    struct Question {
        QString caption, suggested, filter;
        bool save;
    };
    QString answer;
    std::vector<Question> asked;

private:
    kz::Installed<kz::FileDialogs> m_Installed{this};
};

// A printer that keeps every job instead of printing it.
class RecordedPrinting final : public kz::Printing {
public:
    bool Available() override { return available; }
    bool PrintLines(const QStringList& lines, bool) override
    {
        printed.push_back(lines);
        return available;
    }
    bool PreviewLines(const QStringList& lines, bool) override
    {
        previewed.push_back(lines);
        return available;
    }
    bool PrintRaw(const std::string& title, const std::string& text, int copies) override
    {
        raw.push_back({title, text, copies});
        return available;
    }
    int PageLength() override { return pageLength; }
    int AskPrintChoice(const QString& question, bool* save) override
    {
        questions << question;
        if (save)
            *save = false;
        return printChoice;
    }
    struct RawJob {
        std::string title, text;
        int copies;
    };
    bool available = true;
    int pageLength = 60;
    int printChoice = 1;
    std::vector<QStringList> printed, previewed;
    std::vector<RawJob> raw;
    QStringList questions;

private:
    kz::Installed<kz::Printing> m_Installed{this};
};

// Keeps the requests a window posts for the exchange; `accept` false makes every post fail.
class RecordedHostRequests final : public kz::HostRequests {
public:
    bool Post(int market, const u8* message, std::size_t length) override
    {
        posted.push_back({market, std::vector<u8>(message, message + length)});
        return accept;
    }
    struct Request {
        int market;
        std::vector<u8> bytes;
    };
    bool accept = true;
    std::vector<Request> posted;

private:
    kz::Installed<kz::HostRequests> m_Installed{this};
};

// Hands every request to a test's own function (market, bytes, length) -> posted.
class HostRequestsThrough final : public kz::HostRequests {
public:
    using Post_ = std::function<bool(int market, const u8* message, std::size_t length)>;
    explicit HostRequestsThrough(Post_ post) : m_Post(std::move(post)) {}
    bool Post(int market, const u8* message, std::size_t length) override { return m_Post && m_Post(market, message, length); }

private:
    Post_ m_Post;
    kz::Installed<kz::HostRequests> m_Installed{this};
};

class RecordedClientDialogs final : public kz::ClientDialogs {
public:
    void OpenClientList(QWidget*, int callerWindowType, HWND caller, int market) override { lists.push_back({callerWindowType, caller, market}); }
    void OpenClientMaster(QWidget*, int market, const QString& account) override { masters.push_back({market, account}); }
    struct List {
        int callerWindowType;
        HWND caller;
        int market;
    };
    struct Master {
        int market;
        QString account;
    };
    std::vector<List> lists;
    std::vector<Master> masters;

private:
    kz::Installed<kz::ClientDialogs> m_Installed{this};
};

} // namespace kztest
