// The versions of the lending market's orders in the individual database, and the open
// quantities of the per-security quantity limits.
//
// An order's new state is added as the new current version (marker 1) and the previous current
// version is kept, superseded (marker 0). There is never more than one current version of an
// order: every writer that adds one supersedes the one it replaces.
//
// Open quantities are reserved once, when the request is sent (ReserveSuoqlForRequest), taken
// back there when the send fails, and released by the replies that end the order or refuse the
// request. The confirmation does not add them again.
#include "ordertrade/COTHostHelperZORA.h"

#include "localdb/UtilOrderRecord.h"
#include "core/UtilText.h"
#include "localdb/CKovaPlusDB.h"
#include "ordertrade/COrderRequestBuilder.h"
#include "session/CAppSession.h"

#include <cstring>

namespace {

constexpr int16_t kOrderDb = 1;
constexpr i32 kOrderClosedBuyPrice = static_cast<i32>(0x80000001u);

CMarketSession& OrderSession()
{
    return gApp.m_MarketSession[kOrderDb];
}

ldb_order_key OrderKey(double number)
{
    ldb_order_key key{};
    key.order_no = number;
    key.marker = 1;
    return key;
}

void SetTag(ldb_order_info& o, const char* tag)
{
    std::memset(o.row_tag, 0, sizeof o.row_tag);
    std::memcpy(o.row_tag, tag, std::strlen(tag) < 2 ? std::strlen(tag) : 2);
}

void SetOpenSortPrice(ldb_order_info& o)
{
    o.price_order_value = o.book_type == 3 ? o.trigger_price : o.price;
}

void SetOrderClosedSortPrice(ldb_order_info& o)
{
    o.price_order_value = o.side == 1 ? kOrderClosedBuyPrice : 0;
}

bool OwnOrder(const OrderReplyFields& f)
{
    return f.userId == OrderSession().m_lSignOnUserId;
}

bool SuoqlApplies(const ldb_order_info& o)
{
    return OrderSession().m_bDownloadDone && o.book_type != 7;
}

// The symbol as the quantity-limit records key it: no trailing blanks.
void SymbolKey(const ldb_order_info& o, char (&out)[12])
{
    std::memset(out, 0, sizeof out);
    std::memcpy(out, o.symbol, sizeof o.symbol - 1);
    UtilText::TrimRight(out);
}

void AddOpenQuantity(const ldb_order_info& o, i32 delta)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || delta == 0)
        return;
    char symbol[12];
    SymbolKey(o, symbol);
    db->AddOrdConOutSUOQLLDB(symbol, o.side == 1 ? delta : 0, o.side == 1 ? 0 : delta, kOrderDb);
}

// Takes `quantity` off the open quantity of the order's side; an open quantity never goes
// below 0.
void ReleaseOpenQuantity(const ldb_order_info& o, i32 quantity)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || quantity <= 0 || !SuoqlApplies(o))
        return;
    char symbol[12];
    SymbolKey(o, symbol);
    SUOQL_RECORD limits{};
    if (db->GetSUOQLInfo(symbol, &limits, kOrderDb) != 0)
        return;
    if (o.side == 1)
        limits.buy_used_limit = limits.buy_used_limit - quantity;
    else
        limits.sell_used_limit = limits.sell_used_limit - quantity;
    if (limits.buy_used_limit < 0)
        limits.buy_used_limit = 0;
    if (limits.sell_used_limit < 0)
        limits.sell_used_limit = 0;
    db->RewriteSUOQLLDB(kOrderDb, symbol, &limits);
}

bool ReadCurrent(double number, ldb_order_info* out)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    const ldb_order_key key = OrderKey(number);
    return db && db->ReadOrderTradeIndexB(&key, out, kOrderDb) == 0;
}

// Marks the current version superseded; false when there is none.
bool Supersede(ldb_order_info& current)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    const ldb_order_key key = OrderKey(current.order_no);
    current.marker = 0;
    return db->RewriteOrdTrdLDB(&key, &current, kOrderDb) == 0;
}

int Add(const ldb_order_info& o)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    return db ? db->AddOrdConOutLDB(&o, kOrderDb) : ldb::kNotFound;
}

// The contract of a stored order as the security master names it: the instrument of the
// symbol and series, the expiry the request sent (echoed at 122), and the strike and option type
// that no security of this market has (-1, "XX"). The activity log and every other reader that
// goes by the contract key find the order only when these match the security's record.
// The version's state time comes along: a confirmation's own entry date-time, a cancellation's
// from the version it closes. The online backup prints it as the latest entry date-time of the
// order and of every trade that copies it, so a version without it would read "Nil" there.
// So do the order's user and the two references the host keeps with it (the latter exactly as
// they arrived): a modification or cancellation of this version sends them back, and the host
// does not take one without them.
void SetFromOrderRecord(const OTHostMessage& msg, ldb_order_info& o)
{
    ldb_order_info built{};
    if (!UtilOrderRecord::BuildLDBOrderRecord(msg.data, &built, 0, msg.length))
        return;
    std::memcpy(o.instrument_name, built.instrument_name, sizeof o.instrument_name);
    o.expiry_date = built.expiry_date;
    o.strike_price = built.strike_price;
    std::memcpy(o.option_type, built.option_type, sizeof o.option_type);
    o.state_time = built.state_time;
    o.user_id = built.user_id;
    o.order_msg_ref = built.order_msg_ref;
    o.order_msg_value = built.order_msg_value;
}

// The record of a reply as the database keeps it.
bool Build(const OTHostMessage& msg, ldb_order_info& o, const char* tag)
{
    if (!COTHostHelperZORA::ConvertToOrderInfo(msg, &o))
        return false;
    SetFromOrderRecord(msg, o);
    SetTag(o, tag);
    return true;
}

// Supersedes the current version and adds `next` as the new one, with the first confirmation's
// entry time. Nothing is written when the order has no current version.
bool ReplaceCurrent(ldb_order_info& next)
{
    ldb_order_info current{};
    if (!ReadCurrent(next.order_no, &current))
        return false;
    if (current.entry_time != 0)
        next.entry_time = current.entry_time;
    if (!Supersede(current))
        return false;
    next.marker = 1;
    Add(next);
    return true;
}

} // namespace

int COTHostHelperZORA::StoreConfirmedOrder(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    ldb_order_info o{};
    if (!Build(msg, o, (f.flags & 0x2000) ? "OM" : "  "))
        return ldb::kNotFound;
    o.state = 1;
    o.marker = 1;
    SetOpenSortPrice(o);
    // A confirmation sent again, or one that confirms a change, must not leave a second current
    // version beside the first.
    ldb_order_info current{};
    if (ReadCurrent(o.order_no, &current)) {
        if (current.entry_time != 0)
            o.entry_time = current.entry_time;
        Supersede(current);
    }
    return Add(o);
}

void COTHostHelperZORA::StoreOrderModified(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    ldb_order_info o{};
    if (!Build(msg, o, "OM") || !OwnOrder(f))
        return;
    ldb_order_info current{};
    if (!ReadCurrent(o.order_no, &current))
        return;
    // A change the user made was reserved when it was sent; one made by another role (the
    // exchange, a manager) is counted here.
    if (SuoqlApplies(o)) {
        const i16 type = OrderSession().m_nUserType;
        const char by = f.changedBy;
        bool count = by != ' ' && by != 0;
        if ((by == 'T' && type == 0) || (by == 'M' && type == 4) || (by == 'B' && type == 5))
            count = false;
        if (type != 0 && type != 4 && type != 5)
            count = false;
        if (count)
            AddOpenQuantity(o, o.qty_remaining - current.qty_remaining);
    }
    o.state = 2;
    SetOpenSortPrice(o);
    ReplaceCurrent(o);
}

void COTHostHelperZORA::StoreModRejected(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    const bool cancelled = f.error == 16480 || f.error == 16481;
    ldb_order_info o{};
    if (!Build(msg, o, cancelled ? "OC" : "") || !OwnOrder(f))
        return;
    ldb_order_info current{};
    if (!ReadCurrent(o.order_no, &current))
        return;
    if (SuoqlApplies(o)) {
        // The reservation of the refused change goes back; an order the exchange cancelled
        // instead frees what it still held.
        i32 release = o.qty_remaining - current.qty_remaining;
        if (cancelled)
            release += current.qty_remaining;
        AddOpenQuantity(o, -release);
    }
    o.state = cancelled ? 5 : 6;
    o.marker = 0;
    SetOrderClosedSortPrice(o);
    Add(o);
}

void COTHostHelperZORA::StoreOrderCancelled(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    ldb_order_info o{};
    if (!Build(msg, o, "OC") || !OwnOrder(f))
        return;
    ReleaseOpenQuantity(o, o.qty_remaining);
    o.state = 5;
    SetOrderClosedSortPrice(o);
    // With the freeze errors the old version is superseded as well: an order has one current
    // version.
    ReplaceCurrent(o);
}

void COTHostHelperZORA::StoreCancelledBySystem(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    ldb_order_info o{};
    if (!Build(msg, o, "OC") || !OwnOrder(f))
        return;
    ldb_order_info current{};
    if (!ReadCurrent(o.order_no, &current))
        return;
    ReleaseOpenQuantity(o, current.qty_remaining);
    o.state = 5;
    SetOrderClosedSortPrice(o);
    ReplaceCurrent(o);
}

void COTHostHelperZORA::StoreEntryRejected(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    const bool cancelled = f.error == 16480 || f.error == 16481;
    ldb_order_info o{};
    if (!Build(msg, o, "") || !OwnOrder(f))
        return;
    // The refused entry's reservation goes back.
    ReleaseOpenQuantity(o, o.total_qty);
    ldb_order_info current{};
    if (!ReadCurrent(o.order_no, &current))
        return;
    o.state = cancelled ? 5 : 6;
    o.marker = 0;
    SetOrderClosedSortPrice(o);
    Add(o);
}

void COTHostHelperZORA::StoreOrderError(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    ldb_order_info o{};
    if (!Build(msg, o, ""))
        return;
    if (SuoqlApplies(o))
        AddOpenQuantity(o, -o.qty_remaining);
    o.state = 6;
    o.marker = 1;
    SetOrderClosedSortPrice(o);
    if (CKovaPlusDB* db = GetKovaPlusDB())
        db->AddOrdErrOutLDB(&o, OrderKey(o.order_no), f.error, kOrderDb);
}

void COTHostHelperZORA::StoreRequestRejected(const OTHostMessage& msg)
{
    ldb_order_info current{};
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok || !ReadCurrent(f.orderNumber, &current))
        return;
    ldb_order_info next = current;
    ReleaseOpenQuantity(current, current.qty_remaining);
    next.state = 6;
    SetOrderClosedSortPrice(next);
    ReplaceCurrent(next);
}

void COTHostHelperZORA::StoreSentToRegularLot(const OTHostMessage& msg)
{
    ldb_order_info current{};
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok || !ReadCurrent(f.orderNumber, &current))
        return;
    ldb_order_info next = current;
    next.book_type = 1;
    next.last_activity_time = static_cast<i32>(f.lastModified);
    if (!Supersede(current))
        return;
    next.entry_time = static_cast<i32>(f.entryTime);
    next.state_time = static_cast<i32>(f.entryTime);
    next.marker = 1;
    Add(next);
}

void COTHostHelperZORA::StoreAuctionCancelled(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    ldb_order_info o{};
    if (!Build(msg, o, "") || !OwnOrder(f))
        return;
    o.state = 5;
    o.marker = 1;
    SetOrderClosedSortPrice(o);
    // The old version is superseded whatever the error: a second current version would make the
    // order's key ambiguous.
    ldb_order_info change{};
    change.marker = 0;
    if (CKovaPlusDB* db = GetKovaPlusDB())
        db->AddAucCnclConfLDB(&o, &change, OrderKey(o.order_no), 0, kOrderDb);
}

void COTHostHelperZORA::StoreAuctionCancelRejected(const OTHostMessage& msg)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    const bool cancelled = f.error == 16480 || f.error == 16481;
    ldb_order_info o{};
    if (!Build(msg, o, "") || !OwnOrder(f))
        return;
    o.state = cancelled ? 5 : 6;
    o.marker = 0;
    SetOrderClosedSortPrice(o);
    ldb_order_info change{};
    change.marker = 0;
    if (cancelled) {
        change.marker = 1;
        change.state = 5;
        change.total_qty = 0;
        change.price_order_value = 0;
    }
    if (CKovaPlusDB* db = GetKovaPlusDB())
        db->AddAucCnclRejLDB(&o, &change, OrderKey(o.order_no), cancelled ? 1 : 0, kOrderDb);
}

void COTHostHelperZORA::ClearUnconfirmedOrder(const OTHostMessage& msg, int)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok || f.hostRef >= 0)
        return;
    if (CKovaPlusDB* db = GetKovaPlusDB())
        db->UpdateConfRespLDB(f.hostRef, f.orderNumber, kOrderDb);
}

void COTHostHelperZORA::CancelAllOutstandingOrders(const OTHostMessage& msg)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !msg.Has(0, 6))
        return;
    u32 logTime = 0;
    std::memcpy(&logTime, msg.data + 2, 4);
    LdbList<ldb_order_info> open;
    const ldb_order_key first = OrderKey(0);
    if (db->ReadOrderTradeIndexForRTO(&first, open, kOrderDb) != 0)
        return;
    for (const auto& listed : open) {
        ldb_order_info current{};
        if (!listed || !ReadCurrent(listed->order_no, &current))
            continue;
        ldb_order_info next = current;
        if (!Supersede(current))
            continue;
        next.state = 5;
        next.marker = 1;
        SetTag(next, "OC");
        next.last_activity_time = static_cast<i32>(logTime);
        SetOrderClosedSortPrice(next);
        Add(next);
        NotifyOutstandingCancelled(next.order_no, next.symbol, next.series);
    }
}

void COTHostHelperZORA::ReserveSuoqlForRequest(const ORDER_RECORD* rec, const ORDER_RECORD* existing, bool undo)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !rec || rec->nSuoqlApplies != 1 || rec->nOrderKind == 7)
        return;
    const i32 quantity = COrderRequestBuilder::TextToVolume(rec->szQuantity);
    i32 buy = 0;
    i32 sell = 0;
    if (rec->nMode == 3) {
        const i32 before = existing ? COrderRequestBuilder::TextToVolume(existing->szQuantity) : 0;
        if (rec->nSide == 1)
            buy = quantity - before;
        else if (rec->nSide == 2)
            sell = quantity - before;
    } else if (rec->nMode == 5) {
        (rec->nSide == 1 ? buy : sell) = quantity;
    } else {
        return;
    }
    if (undo) {
        buy = -buy;
        sell = -sell;
    }
    char symbol[12] = {};
    std::memcpy(symbol, rec->szSymbol, sizeof rec->szSymbol - 1);
    UtilText::TrimRight(symbol);
    db->AddOrdConOutSUOQLLDB(symbol, buy, sell, kOrderDb);
}
