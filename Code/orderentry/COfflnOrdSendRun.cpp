/*
 * Runs the paced send. Start checks and saves the list, asks the helper for the pause and begins
 * sending. Each Step hands the next selected record to the helper and then either waits for the
 * host, counts a refusal and rearms the timer, or finishes. OnHostReply counts the host's answer
 * for the record placed last, reports it to the row listener and rearms the single-shot timer with
 * the helper's delay. The global flag is 1 while a run sends; clearing it, by Stop or from another
 * thread, makes the next Step finish the run.
 */
#include "orderentry/COfflnOrdSendRun.h"

#include "orderentry/COfflnOrdHelperZORA.h"

#include <cstdio>

std::atomic<int> g_bOfflineOrderSending{0};

COfflnOrdSendRun::COfflnOrdSendRun(COfflnOrdHelperZORA& helper) : m_Helper(helper)
{
    m_Timer.setSingleShot(true);
    // Every Step comes from this single-shot timer, so steps never overlap and the pause between
    // orders never blocks the thread.
    QObject::connect(&m_Timer, &QTimer::timeout, [this] { Step(); });
}

COfflnOrdSendRun::~COfflnOrdSendRun()
{
    m_Timer.stop();
    // A run destroyed midway still ends the helper's sending state and clears the global flag.
    if (m_bRunning) {
        m_Helper.EndOfflineSending();
        g_bOfflineOrderSending = 0;
    }
}

void COfflnOrdSendRun::SetStatus(const std::string& status)
{
    m_strStatus = status;
    if (m_OnStatus)
        m_OnStatus(status);
}

bool COfflnOrdSendRun::Start(const std::vector<int>& selected, std::size_t listRows)
{
    if (m_bRunning)
        return false;
    // The list is saved before any other check, so even a start refused for no rows or no
    // selection has written the file.
    if (m_Helper.SaveOfflineOrderFile(std::string()) != 0) {
        SetStatus("Error: Order file not saved");
        return false;
    }
    if (listRows == 0) {
        SetStatus("Error: No orders to send");
        return false;
    }
    if (selected.empty()) {
        SetStatus("Error: Please select orders to send");
        return false;
    }
    m_SendItems = selected;
    m_nPlaced = m_nSuccessful = m_nFailed = 0;
    SetStatus("Receiving order delay time");
    // A zero from the delay request means no pause arrived, and the run does not start.
    if (m_Helper.RequestOfflineDelayTime() == 0) {
        SetStatus("Error: Cannot retrieve offline delay time");
        return false;
    }
    if (m_Helper.BeginOfflineSending() != 0) {
        SetStatus("Error: Cannot initiate offline order entry");
        return false;
    }
    m_bRunning = true;
    m_bAwaiting = false;
    g_bOfflineOrderSending = 1;
    // The first order goes at once, without waiting for the pause.
    m_Timer.start(0);
    return true;
}

void COfflnOrdSendRun::Stop()
{
    if (!m_bRunning)
        return;
    g_bOfflineOrderSending = 0;
    SetStatus("Stopping offline order processing...");
    // Nothing in flight: end now rather than after the host's pause.
    if (!m_bAwaiting) {
        m_Timer.stop();
        Step();
    }
}

void COfflnOrdSendRun::Finish(const std::string& status)
{
    m_Timer.stop();
    m_Helper.EndOfflineSending();
    g_bOfflineOrderSending = 0;
    m_bRunning = false;
    m_bAwaiting = false;
    SetStatus(status);
}

void COfflnOrdSendRun::ScheduleNextStep()
{
    m_Timer.start(static_cast<int>(m_Helper.m_nDelayMs));
}

void COfflnOrdSendRun::Step()
{
    if (!m_bRunning)
        return;
    // The flag may have been cleared by Stop or by another thread; either way the run finishes
    // here instead of placing more.
    if (g_bOfflineOrderSending == 0) {
        Finish("Offline order processing stopped.");
        return;
    }
    const int total = static_cast<int>(m_SendItems.size());
    // 4 is also the result once every selected record has been placed. For example, three records
    // take three sending steps, and a fourth step finishes with "3 Orders Placed : 2 Successful :
    // 1 Failed" when one of them failed.
    int result = 4;
    int record = -1;
    if (m_nPlaced < total) {
        record = m_SendItems[static_cast<std::size_t>(m_nPlaced)];
        ++m_nPlaced;
        result = m_Helper.SendNextOfflineOrder(record);
    }
    if (result == 4) {
        char text[128];
        std::snprintf(text, sizeof text, "%d Orders Placed : %d Successful : %d Failed", m_nPlaced, m_nSuccessful,
                      m_nFailed);
        Finish(text);
        return;
    }
    // 5 means the helper did not send the order. The record counts as failed, its error code goes
    // to its row when nonzero, and the next order follows after the pause without any host reply.
    if (result == 5) {
        ++m_nFailed;
        if (m_Helper.m_nHostErrorCode != 0 && m_OnRow)
            m_OnRow(record, std::to_string(m_Helper.m_nHostErrorCode));
        ScheduleNextStep();
        return;
    }
    // Any other result leaves the run waiting; the timer stays idle until OnHostReply restarts it.
    SetStatus("Waiting for order requested");
    m_bAwaiting = true;
}

int COfflnOrdSendRun::OnHostReply(const OTHostMessage& reply)
{
    const int result = m_Helper.ProcessOfflineReply(reply);
    // Only a 7 or 9 that arrives while the run waits on an order moves the run on; every other
    // reply is passed back untouched.
    if (!m_bRunning || !m_bAwaiting || (result != 7 && result != 9))
        return result;
    m_bAwaiting = false;
    // The reply belongs to the record placed last, because only one order is in flight at a time.
    const int record = m_SendItems[static_cast<std::size_t>(m_nPlaced - 1)];
    if (result == 7) {
        ++m_nSuccessful;
        SetStatus("Order requested received.");
        char number[400];
        // The order number is shown without a fraction, e.g. 1200034.0 as "1200034".
        std::snprintf(number, sizeof number, "%.0f", m_Helper.m_dLastOrderNumber);
        if (m_OnRow)
            m_OnRow(record, number);
    } else {
        ++m_nFailed;
        if (m_OnRow)
            m_OnRow(record, std::to_string(m_Helper.m_nHostErrorCode));
    }
    ScheduleNextStep();
    return result;
}
