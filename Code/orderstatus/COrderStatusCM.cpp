/*
 * The capital-market order status object names the client type and sets the modified, cancelled
 * and rejected marks from the order state and the local database. It also lists the order's trades
 * from the database. On the host path, CheckMarketLogon refuses a session that is not logged on,
 * and SendStatusRequest builds and posts the 68-byte request. CheckReply then turns a good reply
 * into the held record, and AddReplyActivities reads its entries; ActivityCount bounds both.
 */
#include "orderstatus/COrderStatusCM.h"
#include "hostcomm/TransactionCodes.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"

#include <cstdio>
#include <cstring>
#include <string>

COrderStatusCM::COrderStatusCM(int market, CKovaPlusDB* db) : COrderStatus(market, db) {}

COrderStatusCM::~COrderStatusCM() = default;

void COrderStatusCM::FormatProCli(char* text)
{
    const int16_t v = m_Record.order.client_type;
    std::strcpy(text, v == 1 ? "CLI" : v == 2 ? "PRO" : "");
}

void COrderStatusCM::FormatIndicators(char* modified, char* cancelled, char* traded, char* rejected)
{
    // Each of the four buffers must hold at least 4 bytes. The traded mark is never set here;
    // LoadTrades writes TRD.
    for (char* t : {modified, cancelled, traded, rejected})
        std::memset(t, 0, 4);
    const int16_t state = m_Record.order.state;
    if (state == 2) {
        std::strcpy(modified, "MOD");
    } else if (CKovaPlusDB* db = m_pDB) {
        ldb_order_key key{};
        key.order_no = m_Record.order.order_no;
        std::string mod, cxl, unused, rej;
        // Any state other than 2 asks the database. The third string it returns goes unused, and
        // snprintf cuts each kept string to three characters.
        db->GetOSInd(key, &mod, &cxl, &unused, &rej, static_cast<int16_t>(m_nMarket));
        std::snprintf(modified, 4, "%s", mod.c_str());
        std::snprintf(cancelled, 4, "%s", cxl.c_str());
        std::snprintf(rejected, 4, "%s", rej.c_str());
    }
    // These run after the database values, so states 5 and 6 always show CXL and REJ.
    if (state == 5)
        std::strcpy(cancelled, "CXL");
    if (state == 6)
        std::strcpy(rejected, "REJ");
}

void COrderStatusCM::LoadTrades(std::vector<ORDER_STATUS_ACTIVITY_REC>* rows, char* text)
{
    CKovaPlusDB* db = m_pDB;
    if (db && rows) {
        ldb_order_key key{};
        key.order_no = m_Record.order.order_no;
        key.marker = 2;
        ldb_order_info rec{};
        int status = 0;
        // Entries with this order number in states 11 and 12 become trade rows, and state 13 is
        // stepped over. Another order number, any other state or a nonzero status ends the walk.
        // The key moves to each found entry's trade time and number before the next lookup.
        while (status == 0) {
            status = db->GetGTOrder(key, &rec, static_cast<int16_t>(m_nMarket));
            const bool same = status == 0 && rec.order_no == m_Record.order.order_no;
            if (same && (rec.state == 11 || rec.state == 12)) {
                ORDER_STATUS_ACTIVITY_REC row{};
                row.TradeNo = static_cast<uint32_t>(rec.trade_no);
                row.TradeQty = static_cast<uint32_t>(rec.trade_qty);
                row.TradePrice = rec.trade_price;
                row.TradeTime = static_cast<uint32_t>(rec.trade_time);
                std::memcpy(row.TradeTag, rec.counter_party, 4);
                rows->push_back(row);
            } else if (!(same && rec.state == 13)) {
                break;
            }
            key.trade_time = rec.trade_time;
            key.trade_no = rec.trade_no;
        }
    }
    // TRD is written when the vector holds any row, including rows it had before the call. The
    // text is set even without a database.
    std::strcpy(text, rows && !rows->empty() ? "TRD" : "");
}

int COrderStatusCM::CheckMarketLogon(const Session& session, int* message)
{
    if (session.loggedOn)
        return 1;
    if (message)
        *message = 61261;
    return 0;
}

int COrderStatusCM::SendStatusRequest(const Session& session, double orderNo, const Poster& post)
{
    uint8_t req[kRequestSize] = {};
    req[6] = req[7] = ' ';
    hostmsg::SetTransactionCode(req, TC_ORDER_STATUS_REQUEST);
    hostmsg::SetMessageLength(req, static_cast<int16_t>(kRequestSize));
    hostmsg::ByteWriter w(req, sizeof req);
    w.U16(38, session.userType);
    std::memcpy(req + 40, session.brokerId, 5);
    // Layout: user type at 38, a 5-byte broker id at 40, the branch at 46 and the 8-byte order
    // number at 48.
    w.I16(46, session.branchId).F64(48, orderNo);
    req[66] = ' ';
    return post && post(req, sizeof req) ? 1 : 0;
}

int COrderStatusCM::CheckReply(const uint8_t* reply, std::size_t size)
{
    if (!reply || size < static_cast<std::size_t>(hostmsg::kHeaderSize) ||
        hostmsg::GetTransactionCode(reply) != TC_ORDER_STATUS_RESPONSE)
        return -1;
    // The error code is tested before the count, so an error reply gives 0 without needing to hold
    // any entries.
    if (hostmsg::GetErrorCode(reply) != 0)
        return 0;
    // The received bytes must hold the fixed part and every entry the count names.
    if (ActivityCount(reply, size) < 0)
        return -1;
    hostmsg::ByteReader r(reply, size);
    // The record is reset but keeps its user type; Market comes from the object, not from the
    // reply.
    const uint16_t userType = m_Record.UserType;
    m_Record = ORDER_STATUS_RECORD{};
    m_Record.Market = static_cast<uint16_t>(m_nMarket);
    m_Record.UserType = userType;
    ldb_order_info& o = m_Record.order;
    o.marker = 1;
    std::memcpy(o.account, reply + 78, 10);
    const uint8_t terms = reply[66];
    o.fill_condition = (terms & 0x02) ? '1' : 0;
    o.reserved174[0] = ' ';
    // Terms bit 0x02 sets AON. For validity, 0x04 wins over 0x10 and 0x10 wins over 0x08, so 0x14
    // gives IOC. A reply with none of these bits leaves 0, which FormatValidity shows as GTD.
    o.validity = (terms & 0x04) ? '1' : (terms & 0x10) ? '0' : (terms & 0x08) ? '2' : 0;
    const int32_t token = r.I32(42);
    ldb_security_info sec{};
    // If the token at 42 is not found, the security fields stay zero. Found texts are copied with
    // their last byte forced to NUL.
    if (CKovaPlusDB* db = m_pDB; db && db->GetSecInfo(token, &sec) == 0) {
        std::memcpy(o.instrument_name, sec.instrument_name, sizeof o.instrument_name);
        std::memcpy(o.symbol, sec.symbol, sizeof o.symbol);
        std::memcpy(o.series, sec.series, sizeof o.series);
        o.expiry_date = sec.expiry_date;
        o.strike_price = sec.strike_price;
        std::memcpy(o.option_type, sec.option_type, sizeof o.option_type);
        o.instrument_name[sizeof o.instrument_name - 1] = '\0';
        o.symbol[sizeof o.symbol - 1] = '\0';
        o.series[sizeof o.series - 1] = '\0';
        o.option_type[sizeof o.option_type - 1] = '\0';
    }
    o.book_type = r.I16(40);
    o.side = r.I16(76);
    o.client_type = static_cast<int16_t>(r.U16(100));
    o.disclosed_qty = r.I32(88);
    o.good_till = r.I32(58);
    o.min_fill_qty = r.I32(54);
    o.price = r.I32(46);
    o.qty_remaining = r.I32(96);
    o.trigger_price = r.I32(50);
    o.traded_qty = r.I32(62);
    o.total_qty = r.I32(92);
    // The order number is kept so that the shown reply names its order.
    o.order_no = r.F64(68);
    std::memcpy(o.settlor, reply + 102, 12);
    return 1;
}

void COrderStatusCM::AddReplyActivities(const uint8_t* reply, std::size_t size,
                                        std::vector<ORDER_STATUS_ACTIVITY_REC>* rows)
{
    const int n = ActivityCount(reply, size);
    // A null vector, or a count of zero or less (a malformed reply among them), adds nothing. Rows
    // are appended to what the vector already holds.
    if (!rows || n <= 0)
        return;
    hostmsg::ByteReader r(reply, size);
    for (int i = 0; i < n; ++i) {
        // Entry i starts at 118 + 30 * i, so the third starts at 178. Within an entry: trade
        // number at 0, quantity at 4, price at 8, an 8-byte key at 12, time at 20 and a 5-byte tag
        // at 24.
        const std::size_t at = kActivitiesAt + kActivitySize * static_cast<std::size_t>(i);
        ORDER_STATUS_ACTIVITY_REC row{};
        row.TradeNo = r.U32(at);
        row.TradeQty = r.U32(at + 4);
        row.TradePrice = r.I32(at + 8);
        std::memcpy(row.ActivityKey, reply + at + 12, 8);
        row.TradeTime = r.U32(at + 20);
        std::memcpy(row.TradeTag, reply + at + 24, 5);
        rows->push_back(row);
    }
}
