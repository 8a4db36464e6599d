/*
 * Keeps one record per registered market-by-order window and decodes each capital market reply or
 * depth broadcast once. It writes the result into every record and posts each live window its own
 * copy. A window registers through WM_MBO_REGISTER with its handle and criteria, and a second
 * registration from the same handle overwrites its record. Data blocks arrive as WM_DATA_BLOCK and
 * go through Process, which handles error, auction-status and security-open messages;
 * PostToWindows then sends each record as a global memory block in WM_MBO_DATA. m_nCode and
 * m_cTradingStatus carry the latest message's code and status letter from Process and Unpack into
 * PostToWindows.
 */
#include "depth/CMBOThrdHndlr.h"

#include "depth/MBOMessage.h"
#include "core/HostBytes.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CThreadWnd.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilSession.h"

#include <cstring>


CMBOThrdHndlr::CMBOThrdHndlr() = default;
CMBOThrdHndlr::~CMBOThrdHndlr() = default;

LRESULT CMBOThrdHndlr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK)
        return OnDataBlock(wParam, lParam);
    if (message == WM_MBO_REGISTER) {
        MBO_REGISTRATION reg;
        bool have = false;
        // A registration block shorter than MBO_REGISTRATION is ignored, and the message returns
        // 0.
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t length) {
            if (length >= sizeof reg) {
                std::memcpy(static_cast<void*>(&reg), data, sizeof reg);
                have = true;
            }
        });
        return have ? Register(reg) : 0;
    }
    return KzWindow::WindowProc(message, wParam, lParam);
}

int CMBOThrdHndlr::Register(const MBO_REGISTRATION& r)
{
    MBO_THRDHNDLR_MEMBDATA* entry = nullptr;
    // Records are matched by window handle; a closed window's record stays in the list and is
    // skipped when posting.
    for (auto& e : m_arrMembData)
        if (e->hWnd == r.hWnd)
            entry = e.get();
    if (!entry) {
        m_arrMembData.push_back(std::make_unique<MBO_THRDHNDLR_MEMBDATA>());
        entry = m_arrMembData.back().get();
    }
    entry->bFromHost = r.bFromHost;
    entry->nRegAuctionNo = r.nAuctionNo;
    entry->nRegBookType = r.nBookType;
    entry->nRegToken = r.nToken;
    entry->hWnd = r.hWnd;
    return 1;
}

LRESULT CMBOThrdHndlr::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    // The market number is the low byte of wParam.
    const int market = int(wParam & 0xFF);
    int posted = 0;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* message, std::size_t length) {
        posted = Process(message, length, market);
    });
    // Returns 1 when at least one window was posted to.
    return posted > 0 ? 1 : 0;
}

int CMBOThrdHndlr::Process(const uint8_t* message, std::size_t length, int market)
{
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return 0;
    // A host error is shown in a message box whatever the market, and nothing is posted.
    if (hostmsg::GetErrorCode(message) != 0) {
        QString text;
        CUtilSession::GetReplyErrorTextString(reinterpret_cast<const char*>(message), length, text, i16(market), 1);
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Only the capital market's layouts are known here, as in the window.
    if (market != 0)
        return 0;
    // Nothing is decoded when no registered window is still alive.
    bool anyWindow = false;
    for (const auto& e : m_arrMembData)
        anyWindow = anyWindow || kz::IsWindow(e->hWnd);
    if (!anyWindow)
        return 0;
    m_nCode = static_cast<uint16_t>(hostmsg::GetTransactionCode(message));
    switch (int16_t(m_nCode)) {
    case TC_MBO_INQUIRY_RESPONSE:
    case TC_BCAST_MBO_MBP_UPDATE:
    case TC_BCAST_MBO_MBP_UPDATE_2:
        if (!Unpack(message, length))
            return 0;
        break;
    case TC_BCAST_AUCTION_STATUS: {
        // The length check covers every byte read below. The status byte goes to each record whose
        // registered auction number matches, whatever its token.
        if (length < 53)
            return 0;
        const uint16_t auction = hostmsg::LoadBE<uint16_t>(message + 50);
        for (auto& e : m_arrMembData)
            if (e->nRegAuctionNo == auction)
                e->Header.cAuctionStatus = static_cast<char>(message[52]);
        break;
    }
    case depth::kSecurityOpenCM:
    case depth::kSecurityOpenZORA: {
        // Every record's nToken is overwritten with the opened token. Only records registered for
        // that token, with a header book type from 1 to 4, get status 2 and the letter 'O'.
        if (length < 54)
            return 0;
        const uint32_t token = hostmsg::LoadBE<uint32_t>(message + 50);
        for (auto& e : m_arrMembData) {
            e->nToken = token;
            if (e->nRegToken == token && e->Header.nBookType >= 1 && e->Header.nBookType <= 4) {
                e->Header.nTradingStatus = 2;
                e->cTradingStatus = 'O';
            }
        }
        break;
    }
    // Trading-status codes and unknown codes change no record, but the records are still posted
    // carrying the new code.
    case depth::kTradingStatusCM:
    case depth::kTradingStatusZORA:
    default: break;
    }
    return PostToWindows();
}

bool CMBOThrdHndlr::Unpack(const uint8_t* message, std::size_t length)
{
    mbomsg::MBODecoded d;
    // Fails, and nothing is posted, when decoding fails, no database is open or the security is
    // unknown.
    if (!mbomsg::DecodeMBOMessage(message, length, &d))
        return false;
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info sec{};
    if (!db || db->GetSecurityData(int32_t(d.token), &sec) != 0)
        return false;
    MBO_HEADER& header = d.header;
    // Name and symbol copy one byte less than their buffers, so the last byte of each keeps its
    // decoded value; the series copies the source's full size.
    std::memcpy(header.szInstrument, sec.instrument_name, sizeof header.szInstrument - 1);
    std::memcpy(header.szSymbol, sec.symbol, sizeof header.szSymbol - 1);
    std::memcpy(header.szSeries, sec.series, sizeof sec.series);
    const int book = d.bookType;
    // Book types 1–4 share market slot 0, while 5, 6 and 7 use slots 1, 2 and 3; for example, book
    // 6 reads sec.market[2].status. Any other book gets status 0.
    const int slot = book >= 1 && book <= 4 ? 0 : book == 5 ? 1 : book == 6 ? 2 : book == 7 ? 3 : -1;
    header.nTradingStatus = slot >= 0 ? uint16_t(sec.market[slot].status) : 0;
    // The previous letter is passed as the second argument, alongside the new status.
    m_cTradingStatus = mbomsg::TradingStatusLetter(header.nTradingStatus, m_cTradingStatus);
    // Every entry gets the same data; each window decides whether it is its own.
    for (auto& e : m_arrMembData) {
        e->nToken = d.token;
        e->nBookType = static_cast<uint16_t>(d.bookType);
        e->nAuctionNo = d.auctionNo;
        e->cTradingStatus = m_cTradingStatus;
        e->Header = header;
        std::copy(std::begin(d.rows), std::end(d.rows), std::begin(e->OrderRows));
        std::copy(std::begin(d.rows), std::end(d.rows), std::begin(e->DisplayRows));
    }
    return true;
}

int CMBOThrdHndlr::PostToWindows()
{
    int posted = 0;
    // Each live record is stamped with the current code and copied into a fresh global block. If
    // the post fails the block is freed here; if it succeeds the block is left to the receiving
    // window.
    for (auto& e : m_arrMembData) {
        if (!kz::IsWindow(e->hWnd))
            continue;
        e->nCode = m_nCode;
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(sizeof(MBO_THRDHNDLR_MEMBDATA)));
        if (!block)
            continue;
        std::memcpy(kz::GlobalLock(block), static_cast<const void*>(e.get()), sizeof(MBO_THRDHNDLR_MEMBDATA));
        kz::GlobalUnlock(block);
        // The block's size travels in the high part of wParam, shifted left by 16.
        if (kz::PostMessage(e->hWnd, WM_MBO_DATA, WPARAM(sizeof(MBO_THRDHNDLR_MEMBDATA)) << 16, reinterpret_cast<LPARAM>(block)))
            ++posted;
        else
            kz::GlobalFree(block);
    }
    return posted;
}

void InstallMBOThreadHandler()
{
    // Both messages carry memory blocks, so both are registered as block messages before any
    // window posts them.
    kz::RegisterBlockMessage(WM_MBO_REGISTER);
    kz::RegisterBlockMessage(WM_MBO_DATA);
}
