/*
 * Completes an ORDER_INIT_DATA and posts it to the task window that handles its mode.
 * InitiateOrder works on its own copy of the record: it may take the security from the visible
 * security list, maps a one-letter book to its two-letter code, and then either writes placeholder
 * texts or completes the record from the user's order-entry defaults with CompleteInitData.
 * Instrument codes pick the market: -1 and 0..50 give market 0, 51 and up market 1. Modes 1–2 go
 * to the trade window, 3–6 to the order window and 13 to the order status window; source 2 with
 * mode 10 goes to the offline order sheet, and other modes stop.
 */
#include "orderentry/COTInitiator.h"

#include "orderentry/COfflnOrd.h"
#include "securities/CSecurityList.h"
#include "core/UtilTime.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CUtilSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// A bounded copy: the text is cut to the field, which always ends with its zero.
template <std::size_t N>
void Put(char (&field)[N], const char* text, std::size_t capacity = N)
{
    // The field is zeroed first, then at most N-1 bytes are copied, reading no more than
    // `capacity` bytes of the source; "ORD PRICE" into a field of 6 gives "ORD P" and a zero.
    std::memset(field, 0, N);
    if (!text)
        return;
    const std::size_t n = strnlen(text, capacity);
    std::memcpy(field, text, n < N - 1 ? n : N - 1);
}

template <std::size_t N>
bool IsZeroNumber(const char (&text)[N])
{
    // strnlen keeps the read inside the array when there is no terminator; strtod gives 0 for text
    // without a leading number, so empty text and placeholders such as "ORD PRICE" also count as
    // zero.
    return std::strtod(std::string(text, strnlen(text, N)).c_str(), nullptr) == 0.0;
}

template <std::size_t N>
std::string Text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

} // namespace

COTInitiator& COTInitiator::Instance()
{
    // A function-local static: one instance, built on the first call.
    static COTInitiator initiator;
    return initiator;
}

void COTInitiator::MapBookLetter(ORDER_INIT_DATA& r)
{
    const std::string book = Text(r.szBook);
    // Any other text, empty or already two letters included, becomes "RL"; the letters are
    // compared without case.
    const char* mapped = "RL";
    if (strcasecmp(book.c_str(), "O") == 0)
        mapped = "OL";
    else if (strcasecmp(book.c_str(), "D") == 0)
        mapped = "RD";
    else if (strcasecmp(book.c_str(), "A") == 0)
        mapped = "AU";
    Put(r.szBook, mapped);
}

int COTInitiator::GetInstrumentCode(const ORDER_INIT_DATA& r)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return -1;
    // -1 when there is no database or the lookup returns nonzero; otherwise the instrument's id,
    // which callers use as the instrument code.
    ldb_instrument_info info{};
    const std::string name = Text(r.szInstrument);
    if (db->GetInstrumentInfo(name.c_str(), &info) != 0)
        return -1;
    return info.instrument_id;
}

void COTInitiator::SetPlaceholders(ORDER_INIT_DATA& r)
{
    const int market = gApp.m_nCurrentMarket;
    // Only markets 0 and 1 get placeholders; any other current market leaves the record unchanged.
    if (market != 0 && market != 1)
        return;
    r.nMarket = static_cast<i16>(market);
    if (r.nMode == 6)
        Put(r.szInstrument, "INSTR");
    else
        Put(r.szInstrument, market == 1 ? "ZORINS" : "EQUITY");
    Put(r.szSymbol, "SYMBOL");
    Put(r.szSeries, "SE");
    Put(r.szExpiryDate, market == 1 ? "DDMMMYYYY" : "");
    Put(r.szStrikePrice, "");
    Put(r.szOptionType, "");
    Put(r.szPrice, "ORD PRICE");
    Put(r.szQuantity, "ORD QTY");
    // 51 picks market 1's defaults and 50 market 0's in CompleteInitData.
    CompleteInitData(r, market == 1 ? 51 : 50);
}

void COTInitiator::CompleteInitData(ORDER_INIT_DATA& r, int code)
{
    // Code -1, as from an unknown instrument, gives market 0.
    const int m = code >= 51 ? 1 : 0;
    const ldb_ord_ent_def& defaults = gApp.m_OrderEntryDefaults[m];
    const CLIENT_DETAIL& detail = g_ClientDetail[m];
    // Mode 7 keeps a zero price; any other mode gets the price placeholder.
    if (r.nMode != 7 && IsZeroNumber(r.szPrice))
        Put(r.szPrice, "ORD PRICE");

    ldb_security_key key{};
    Put(key.instrument_name, r.szInstrument, sizeof r.szInstrument);
    Put(key.symbol, r.szSymbol, sizeof r.szSymbol);
    // Empty series and option type become "XX" only in the lookup key; the record keeps them
    // empty.
    Put(key.series, r.szSeries[0] ? r.szSeries : "XX", sizeof r.szSeries);
    const std::string expiry = Text(r.szExpiryDate);
    // Empty expiry and an empty or "-1" strike become -1; a strike is otherwise scaled by 100 and
    // rounded, so "1234.5" gives 123450.
    key.expiry_date = expiry.empty() ? -1 : static_cast<i32>(UtilTime::ParseHostDateText(expiry.c_str()));
    const std::string strike = Text(r.szStrikePrice);
    key.strike_price = strike.empty() || strike == "-1"
                           ? -1
                           : static_cast<i32>(std::strtod(strike.c_str(), nullptr) * 100.0 + 0.5);
    Put(key.option_type, r.szOptionType[0] ? r.szOptionType : "XX", sizeof r.szOptionType);

    // Market 1 only sets "RL" for market type 1; market 0 maps types 1..4 to RL, OL, RD and AU,
    // and other types leave the book.
    if (m == 1) {
        if (defaults.market_type == 1)
            Put(r.szBook, "RL");
    } else {
        static const char* kBooks[4] = {"RL", "OL", "RD", "AU"};
        if (defaults.market_type >= 1 && defaults.market_type <= 4)
            Put(r.szBook, kBooks[defaults.market_type - 1]);
    }
    // The defaults' remarks and account are longer than the record's fields: cut, never spilled.
    Put(r.szRemarks, defaults.remarks, sizeof defaults.remarks);
    // Account order: the client detail when its nField1 is 1, then pro_cli 1 with the broker id,
    // then pro_cli 2 or 3 with the defaults' account; other values leave pro/cli and account as
    // they were.
    if (detail.nField1 == 1) {
        r.nProCli = static_cast<i16>(detail.nField3);
        Put(r.szAccount, detail.szField2, sizeof detail.szField2);
    } else if (defaults.pro_cli == 1) {
        r.nProCli = 1;
        Put(r.szAccount, gApp.m_MarketSession[m].m_szBrokerId, sizeof gApp.m_MarketSession[m].m_szBrokerId);
    } else if (defaults.pro_cli == 2 || defaults.pro_cli == 3) {
        r.nProCli = defaults.pro_cli;
        Put(r.szAccount, defaults.account, sizeof defaults.account);
    }

    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_security_info security{};
    // The "SYMBOL" placeholder means no security was given.
    const bool symbolGiven = Text(r.szSymbol) != "SYMBOL";
    if (m == 1) {
        if (symbolGiven) {
            // The market lot is wanted when qty_source is 0, or 1 with a zero quantity; source 4
            // never takes it.
            const bool lotWanted = defaults.qty_source == 0 || (defaults.qty_source == 1 && IsZeroNumber(r.szQuantity));
            if (lotWanted && r.nSource != 4) {
                long lot = 0;
                if (db && db->IsValidSecurity(key, &security) == 0)
                    lot = security.value2 != 0 ? security.value2 : security.regular_lot;
                else
                    lot = 0; // no market lot: the host's system information gives none
                char text[16];
                std::snprintf(text, sizeof text, "%ld", lot);
                // A lot of 0 leaves the quantity as it was.
                if (lot > 0)
                    Put(r.szQuantity, text);
            }
        } else if (IsZeroNumber(r.szQuantity)) {
            Put(r.szQuantity, "ORD QTY");
        }
    } else if (r.nSource != 4 && db && db->IsValidSecurity(key, &security) == 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(security.regular_lot));
        Put(r.szQuantity, text);
    }
}

void COTInitiator::TakeSecurityListRow(ORDER_INIT_DATA& r)
{
    CSecurityList* list = CSecurityList::Instance();
    // No list, or a hidden one, leaves the record unchanged.
    if (!list || !list->isVisible())
        return;
    // Placeholders come first, so without a selected row the record keeps them.
    SetPlaceholders(r);
    CSecurityList::RowData data;
    QStringList texts;
    // A row with fewer than five texts also stops here, after the placeholders.
    if (!list->FirstSelectedRow(data, texts) || texts.size() < 5)
        return;
    // Each text is converted to Latin-1 and cut to its field by Put.
    const auto put = [](auto& field, const QString& text) { Put(field, text.toLatin1().constData()); };
    put(r.szBook, texts[0]);
    put(r.szInstrument, texts[1]);
    put(r.szSymbol, texts[2]);
    put(r.szSeries, texts[3].isEmpty() ? QStringLiteral("XX") : texts[3]);
    // An empty series becomes "XX" and an empty expiry "-1".
    put(r.szExpiryDate, texts[4].isEmpty() ? QStringLiteral("-1") : texts[4]);
    Put(r.szStrikePrice, "-1");
    Put(r.szOptionType, "XX");
    Put(r.szPrice, "ORD PRICE");
    // The host's system information gives no market lot: the quantity stays.
}

void COTInitiator::InitiateOrder(ORDER_INIT_DATA r)
{
    // The code stays -1 for sources 14 and 16, so the logon check below skips them.
    int code = -1;
    if (r.nSource != 4)
        TakeSecurityListRow(r);
    MapBookLetter(r);
    if (r.nSource == 14 || r.nSource == 16) {
        // Sources 14 and 16 set the first order window free and skip the instrument lookup and
        // completion.
        gApp.SetTaskFree(WindowType::OrderWindow, 0, true);
    } else {
        code = GetInstrumentCode(r);
        // An unknown instrument on a new request (no order or trade number) gets placeholders;
        // anything else is completed, with the market reset only for new requests, so -1 on an
        // existing order completes with market 0.
        if (code == -1 && r.dOrderNumber == 0 && r.lTradeNumber == 0) {
            SetPlaceholders(r);
        } else {
            if (r.dOrderNumber == 0 && r.lTradeNumber == 0)
                r.nMarket = code >= 51 ? 1 : 0;
            CompleteInitData(r, code);
        }
    }
    // A market not logged on gets placeholders, overwriting what the completion wrote; code -1 is
    // not checked here.
    if ((code >= 0 && code <= 50 && !gApp.m_MarketSession[0].m_bLoggedOn) ||
        (code >= 51 && !gApp.m_MarketSession[1].m_bLoggedOn))
        SetPlaceholders(r);

    // This pair goes to the offline order sheet before any window checks.
    if (r.nSource == 2 && r.nMode == 10) {
        COfflnOrd::PostInitData(r);
        return;
    }
    int kind = -1;
    switch (r.nMode) {
    case 1:
    case 2: kind = WindowType::TradeWindow; break;
    case 3:
    case 4:
    case 5:
    case 6: kind = WindowType::OrderWindow; break;
    case 13: kind = WindowType::OrderStatusWin; break;
    default: return;
    }
    // An open offline order drops the request while it is sending and is closed otherwise.
    if (COfflnOrd::Current()) {
        if (COfflnOrd::IsSending())
            return;
        COfflnOrd::CloseCurrent();
    }
    // Busy means at least one task of the type exists and the first is not free.
    auto firstIsBusy = [](int type) {
        return gApp.GetTaskCount(type) > 0 && !gApp.GetTaskInfo(type, 0).bFree;
    };
    // An order request waits on a busy trade window and a trade request on a busy order window;
    // both return silently.
    if (kind == WindowType::OrderWindow && firstIsBusy(WindowType::TradeWindow))
        return;
    if (kind == WindowType::TradeWindow && firstIsBusy(WindowType::OrderWindow))
        return;
    KzWindow* target = gApp.OpenTask(kind, 1);
    // The status window is not retried; an order or trade window is set free and opened once more.
    if (!target) {
        if (kind == WindowType::OrderStatusWin)
            return;
        // A busy order or trade window is taken over by the new request.
        gApp.SetTaskFree(kind, 0, true);
        target = gApp.OpenTask(kind, 1);
    }
    if (!target)
        return;
    // The record's bytes are posted to the window with its size as an i16.
    gApp.m_Utility.PostBlockToWindow(target, static_cast<u16>(WM_OPEN_TASK), 0, &r,
                                     static_cast<i16>(sizeof r));
}
