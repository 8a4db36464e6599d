// Home, End, Page Up and Page Down of the previous trades helper.
#include "inquiries/CZORAPrevTrd.h"

#include <cstring>

bool CZORAPrevTrd::StartPaging(char hostPage)
{
    m_nStatus = 0;
    if (NeedsHost())
    {
        RequestPage(hostPage);
        return false;
    }
    // The other user types have no trades of their own to page through.
    return m_session.userType >= 0 && m_session.userType <= 5 && m_session.userType != 3;
}

void CZORAPrevTrd::LoadOtherContractPage()
{
    ReadPage(kLoad);
    CommitScan(kLoad);
    if (m_nRows > 0)
        m_FirstRow = m_Page[0];
    FinishPage();
}

void CZORAPrevTrd::FinishPage()
{
    ComputeTradeTotals();
    LoadTradeStatus();
}

void CZORAPrevTrd::ShowFirstTrades()
{
    if (!StartPaging('H'))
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
    FinishPage();
}

void CZORAPrevTrd::ShowLastTrades()
{
    if (NeedsHost() && m_bAllSecurities && m_session.managerType != 0)
    {
        m_nStatus = 61231; // data not available
        return;
    }
    if (!StartPaging('E'))
        return;
    if (m_nRows < kRowsPerPage)
    {
        FinishPage();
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
    FinishPage();
}

void CZORAPrevTrd::ShowNextTrades()
{
    if (!StartPaging('D'))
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
            LoadOtherContractPage();
            return;
        }
        m_nStatus = 61235;
        m_bDown = 0;
        m_bEnd = 1;
        return;
    }
    CommitScan(kDown);
    FinishPage();
}

void CZORAPrevTrd::ShowPreviousTrades()
{
    if (!StartPaging('U'))
        return;
    const bool atFirst = m_nRows == 0 ||
                         (m_Page[0].TradeNo == m_FirstRow.TradeNo && m_Page[0].OrderNo == m_FirstRow.OrderNo);
    if (atFirst)
    {
        if (m_bAllSecurities && FindOtherContract(2))
        {
            LoadOtherContractPage();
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
    FinishPage();
}
