/*
 * Takes ticker broadcasts delivered to this window as data blocks and passes each ticker record to
 * the ticker of its market. OnTickerBroadcast gets the market from the message, consumes the block
 * and runs WalkBroadcast on it. WalkBroadcast checks the market and transaction code, limits the
 * record count to what the buffer holds and reads the records with the security table read-locked
 * in batches of kBatch.
 */
#include "tickers/CTickerThrdHndlr.h"

#include "tickers/CGTicker.h"
#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzWindowMessages.h"
#include "session/CThreadWnd.h"
#include "session/CUtilBlocks.h"

#include <algorithm>

namespace {
constexpr int16_t kTickerCommonDb = -1;
}

CTickerThrdHndlr::CTickerThrdHndlr() = default;
CTickerThrdHndlr::~CTickerThrdHndlr() = default;

LRESULT CTickerThrdHndlr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every other message goes to the base window's handling.
    if (message == WM_DATA_BLOCK)
        return OnTickerBroadcast(wParam, lParam);
    return KzWindow::WindowProc(message, wParam, lParam);
}

LRESULT CTickerThrdHndlr::OnTickerBroadcast(WPARAM wParam, LPARAM lParam)
{
    // The low byte of wParam carries the market: 0 or 1, the only values WalkBroadcast accepts.
    const int market = int(wParam & 0xFF);
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [market](const unsigned char* message, size_t length) {
        WalkBroadcast(market, message, length, GetKovaPlusDB(), [market](const TICKER_RECORD& record) {
            // The record reaches the ticker of its market only while that ticker exists.
            CGTicker::WithTicker(market, [&](CGTicker& t) { t.AddTickerRecord(record, GetKovaPlusDB()); });
        });
    });
    return 1;
}

int CTickerThrdHndlr::WalkBroadcast(int market, const unsigned char* message, std::size_t length, CKovaPlusDB* db,
                                    const Sink& sink)
{
    // A null or short message, or any market other than 0 or 1, hands on nothing.
    if (!message || length < TICKER_RECORD::kFirstRecord || (market != 0 && market != 1))
        return 0;
    hostmsg::ByteReader in(message, length);
    const int16_t expected = market == 0 ? TC_BCAST_TICKER_CM : TC_BCAST_TICKER_ZORA;
    if (hostmsg::GetTransactionCode(message) != expected)
        return 0;
    const int16_t declared = in.I16(TICKER_RECORD::kCountOffset);
    const std::size_t whole = (length - TICKER_RECORD::kFirstRecord) / TICKER_RECORD::kSize;
    // The declared count is capped by the whole records that fit: a declared 10 with room for 7
    // gives 7; a count of zero or less gives none.
    const int count = declared > 0 ? int(std::min<std::size_t>(std::size_t(declared), whole)) : 0;
    bool held = false;
    int handed = 0;
    for (int i = 0; i < count; ++i) {
        bool skip = false;
        // The read lock is taken at the first record and at each batch start where it is not still
        // held; when it fails, this record is not handed on.
        if (i == 0 || (i % kBatch == 0 && !held)) {
            if (db && db->LDBRecLock(ldb::LDB_SECURITY, "r", kTickerCommonDb) == 0)
                held = true;
            else
                skip = true;
        }
        TICKER_RECORD record;
        if (!skip && TICKER_RECORD::Read(message, length, TICKER_RECORD::kFirstRecord + std::size_t(i) * TICKER_RECORD::kSize, &record)) {
            sink(record);
            ++handed;
        }
        // A batch whose lock request failed still asks for a release; its result is ignored.
        if (i % kBatch == kBatch - 1 || (i == count - 1 && held)) {
            if (db && db->LDBRecFree(ldb::LDB_SECURITY, kTickerCommonDb) == 0)
                held = false;
        }
    }
    // A lock still held because a release failed is freed once more here.
    if (held && db)
        db->LDBRecFree(ldb::LDB_SECURITY, kTickerCommonDb);
    return handed;
}
