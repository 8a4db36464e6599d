#pragma once
// One paced send run of the offline order list: the selected orders go to the host one at a
// time; the next goes only after the host answered the previous one (or the helper refused it)
// and after the pause the host prescribes. The pause is a timer, never a wait of the thread, so
// the thread that owns the interactive windows keeps serving them during a run.
//
// The counts tell what the host did: an order is successful when the host accepted it, not when
// it was handed over.
#include "hostmsg/OrderTradeTypes.h"

#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class COfflnOrdHelperZORA;

// 1 from the start of a send run until it ends or stops; read by log-off and the order initiator
// in other threads.
extern std::atomic<int> g_bOfflineOrderSending;

class COfflnOrdSendRun {
public:
    // Told after every change of the status line (the list page shows it).
    using StatusListener = std::function<void(const std::string& status)>;
    // Told when a row's order number or error code is known: (record index, text for the row).
    using RowListener = std::function<void(int record, const std::string& text)>;

    explicit COfflnOrdSendRun(COfflnOrdHelperZORA& helper);
    ~COfflnOrdSendRun();
    COfflnOrdSendRun(const COfflnOrdSendRun&) = delete;
    COfflnOrdSendRun& operator=(const COfflnOrdSendRun&) = delete;

    // Saves the list, asks for the pause and starts sending the records `selected` (record
    // indices, in list order). True when the run started; the status line says why not.
    bool Start(const std::vector<int>& selected, std::size_t listRows);
    // The run ends at its next step.
    void Stop();
    // A host message routed to the list page; the helper's result.
    int OnHostReply(const OTHostMessage& reply);

    bool IsRunning() const { return m_bRunning; }
    const std::string& Status() const { return m_strStatus; }
    int Placed() const { return m_nPlaced; }
    int Successful() const { return m_nSuccessful; }
    int Failed() const { return m_nFailed; }
    int Percent() const { return m_SendItems.empty() ? 0 : m_nPlaced * 100 / static_cast<int>(m_SendItems.size()); }

    void SetStatusListener(StatusListener l) { m_OnStatus = std::move(l); }
    void SetRowListener(RowListener l) { m_OnRow = std::move(l); }

private:
    void Step();
    void ScheduleNextStep();
    void Finish(const std::string& status);
    void SetStatus(const std::string& status);

    COfflnOrdHelperZORA& m_Helper;
    QTimer m_Timer;
    std::vector<int> m_SendItems;
    int m_nPlaced = 0;
    int m_nSuccessful = 0;
    int m_nFailed = 0;
    bool m_bRunning = false;
    bool m_bAwaiting = false;
    std::string m_strStatus;
    StatusListener m_OnStatus;
    RowListener m_OnRow;
};
