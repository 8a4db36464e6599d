// Home, End, Page Up and Page Down of the previous trades helper.
#include "inquiries/CZORAPrevTrd.h"

#include <cstring>

void CZORAPrevTrd::ShowFirstTrades()
{
    m_nStatus = 0;
    if (NeedsHost())
    {
        RequestPage('H');
        return;
    }
    if (m_session.userType < 0 || m_session.userType > 5 || m_session.userType == 3)
        return;
    ClearModes();
    m_bHome = 1;
    // An inquiry that searched from "A" starts again at the instrument's first contract.
    const bool otherContract = m_bSearchFromA && SearchFromA();
    if (otherContract)
        m_bForward = 1;
    ReadPage(kHome);
    CommitScan(kHome);
    if (otherContract && m_nRows > 0)
        m_FirstRow = m_Page[0];
    ComputeTradeTotals();
    LoadTradeStatus();
}

void CZORAPrevTrd::ShowLastTrades()
{
    m_nStatus = 0;
    if (NeedsHost())
    {
        if (m_bAllSecurities && m_session.managerType != 0)
            m_nStatus = 61231;
        else
            RequestPage('E');
        return;
    }
    if (m_session.userType < 0 || m_session.userType > 5 || m_session.userType == 3)
        return;
    if (m_nRows < kRowsPerPage)
    {
        ComputeTradeTotals();
        LoadTradeStatus();
        return;
    }
    ClearModes();
    // An inquiry that searched from "A" goes to the instrument's last contract; its first page
    // marks where Page Up stops.
    if (m_bSearchFromA && SearchFromEnd())
    {
        ReadPage(kHome);
        CommitScan(kHome);
        if (m_nRows > 0)
            m_FirstRow = m_Page[0];
    }
    m_bEnd = 1;
    ReadPage(kEnd);
    CommitScan(kEnd);
    ComputeTradeTotals();
    LoadTradeStatus();
}

void CZORAPrevTrd::ShowNextTrades()
{
    m_nStatus = 0;
    if (NeedsHost())
    {
        RequestPage('D');
        return;
    }
    if (m_session.userType < 0 || m_session.userType > 5 || m_session.userType == 3)
        return;
    ClearModes();
    m_bDown = 1;
    const int read = m_nRows > 0 ? ReadPage(kDown) : 0;
    if (read == 0)
    {
        // The page shown stays.
        // Every contract in turn: all securities, or the contracts after the one searched from "A".
        if ((m_bAllSecurities || m_bSearchFromA) && FindOtherContract(3))
        {
            ReadPage(kLoad);
            CommitScan(kLoad);
            if (m_nRows > 0)
                m_FirstRow = m_Page[0];
            ComputeTradeTotals();
            LoadTradeStatus();
            return;
        }
        m_nStatus = 61235;
        m_bDown = 0;
        m_bEnd = 1;
        return;
    }
    CommitScan(kDown);
    ComputeTradeTotals();
    LoadTradeStatus();
}

void CZORAPrevTrd::ShowPreviousTrades()
{
    m_nStatus = 0;
    if (NeedsHost())
    {
        RequestPage('U');
        return;
    }
    if (m_session.userType < 0 || m_session.userType > 5 || m_session.userType == 3)
        return;
    const bool atFirst = m_nRows == 0 ||
                         (m_Page[0].TradeNo == m_FirstRow.TradeNo && m_Page[0].OrderNo == m_FirstRow.OrderNo);
    if (atFirst)
    {
        if (m_bAllSecurities && FindOtherContract(2))
        {
            ReadPage(kLoad);
            CommitScan(kLoad);
            if (m_nRows > 0)
                m_FirstRow = m_Page[0];
            ComputeTradeTotals();
            LoadTradeStatus();
            return;
        }
        m_bAtFirst = 1;
        m_bForward = 1;
        m_nStatus = 65088;
        return;
    }
    ClearModes();
    m_bUp = 1;
    if (ReadPage(kUpRead) < kRowsPerPage)
    {
        // Fewer than a page before this one: the previous page is the first.
        m_bUp = 0;
        m_bForward = 1;
        ReadPage(kHome);
    }
    CommitScan(kUpRead);
    ComputeTradeTotals();
    LoadTradeStatus();
}
