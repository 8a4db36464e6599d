// The message lines of the host's order replies and order notices, and the database step each
// reply calls for before its line is written.
#include "ordertrade/COTHostHelperZORA.h"

#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "hostcomm/TransactionCodes.h"

#include <cstdio>
#include <cstring>

namespace {

// Quantity as the order line shows it: the column format without its leading blanks, at most
// eleven characters.
std::string QuantityText(i32 quantity)
{
    // Formats the quantity in column form and cuts it to 11 characters before skipping leading
    // blanks. For example, "      1500" becomes "1500".
    char text[32] = {};
    UtilText::FormatQuantityInt(quantity, text);
    text[11] = 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    return p;
}

std::string OrderLineDate(u32 hostSeconds)
{
    char text[32] = {};
    // Host seconds are formatted by UtilTime::FormatHostDate, and the buffer is then forced to end
    // inside its 32 bytes.
    UtilTime::FormatHostDate(hostSeconds, text);
    text[sizeof text - 1] = 0;
    return text;
}

const char* Find(const OTTextMap& map, int key)
{
    // Returns null when the key is absent, so callers get no text rather than an empty string.
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.c_str();
}

// Host errors whose explanation starts a third row when row 2 already holds optional text.
bool IsLongReason(i16 error)
{
    switch (error) {
    case 16436: case 16104: case 16278: case 16000: case 16284: case 16179: case 16473: return true;
    default: return false;
    }
}

bool IsFreezeCancel(i16 error)
{
    // For these two errors, the rejection lines leave out the words "request rejected".
    return error == 16480 || error == 16481;
}

const char* SideWord(const OrderReplyFields& f)
{
    // Recall and repay take precedence over the side; sides other than 1 and 2 give an empty word.
    if (f.IsRecall())
        return "RECALL";
    if (f.IsRepay())
        return "REPAY";
    return f.side == 1 ? "BORROW" : f.side == 2 ? "LEND" : "";
}

// "User Id", at most five digits of the order's user, one blank, a tab.
void OrderUserIdTail(MessageRows& row, u32 userId)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", userId);
    row.Text("User Id").Blanks(1).Text(digits, 5).EndInBlanks(1).Tab();
}

// The refusal as the order windows show it: what the line says of it, and where that gives no
// reason, the host's own text of the error after its key name, as the shared reason puts them.
std::string RefusalText(const OrderReplyFields& f, std::string said, const OTTextMap& errors,
                        const OTTextMap& keyNames)
{
    // A dash with nothing after it gives no reason.
    while (said.size() >= 2 && said.compare(said.size() - 2, 2, " -") == 0)
        said.resize(said.size() - 2);
    // The host's text for the error, with trailing blanks removed; an unknown error gives an empty
    // string.
    std::string host = Find(errors, f.error) ? Find(errors, f.error) : "";
    while (!host.empty() && host.back() == ' ')
        host.pop_back();
    // The line's own text is kept unchanged when there is no host text, when it already gives a
    // reason after " - ", or when it already contains the host text.
    if (host.empty() || said.find(" - ") != std::string::npos || said.find(host) != std::string::npos)
        return said;
    std::string why = host;
    if (const char* key = f.keyType != 0 ? Find(keyNames, f.keyType) : nullptr)
        why = std::string(key) + ' ' + host;
    // For example, the text "request rejected" with key name "Price" and host text "out of range"
    // becomes "request rejected - Price out of range". An empty line text yields just "Price out
    // of range".
    return said.empty() ? why : said + " - " + why;
}

std::string SymbolSeries(const OrderReplyFields& f)
{
    char both[12];
    // Packs the 10 symbol bytes and 2 series bytes into the 12-byte form that FormatSymbolSeries
    // expects.
    std::memcpy(both, f.symbol, 10);
    std::memcpy(both + 10, f.series, 2);
    char out[14];
    COTHostHelperZORA::FormatSymbolSeries(both, out);
    return out;
}

} // namespace

// The symbol is copied up to its first blank or zero, followed by one blank and at most two series
// characters, then padded with blanks to 13 characters and terminated, so out needs 14 bytes. For
// example, "ABC" and "EQ" give "ABC EQ" followed by seven blanks.
void COTHostHelperZORA::FormatSymbolSeries(const char* s, char* out)
{
    std::size_t n = 0;
    while (n < 10 && s[n] != ' ' && s[n] != 0)
        ++n;
    std::memcpy(out, s, n);
    std::size_t at = n;
    out[at++] = ' ';
    std::size_t k = 0;
    while (k < 2 && s[10 + k] != ' ' && s[10 + k] != 0)
        out[at++] = s[10 + k++];
    while (at < 13)
        out[at++] = ' ';
    out[13] = 0;
}

MessageRows COTHostHelperZORA::AppendOrderDetails(const OrderReplyFields& f, OT_MESSAGE_RECORD* rec, i32 quantity,
                                                  char market, LineState& st)
{
    MessageRows row(rec, 1);
    row.Text("ORDER").Blanks(1).Format("%.0f", f.orderNumber).Blanks(4);
    // Book 4 is marked "NT" and book 3 "SL"; other books show nothing here.
    row.Text(f.book == 4 ? "NT" : f.book == 3 ? "SL" : "").Blanks(1);
    row.Text(SideWord(f)).Blanks(1);
    row.Blanks(1).Text(QuantityText(quantity)).Blanks(2);
    row.Text(SymbolSeries(f)).EndInBlanks(2);
    row.Text(OrderLineDate(f.expiry)).Blanks(2);
    if (f.book >= 1 && f.book <= 4)
        row.Text("N");
    else if (f.book == 5)
        row.Text("O");
    else if (f.book == 6)
        row.Text("D");
    else if (f.book == 7) {
        // Book 7 shows "A" followed by the auction market character, or a blank when market is
        // zero.
        const char letter[3] = {'A', market ? market : ' ', 0};
        row.Text(letter);
    }
    row.Blanks(2);
    // ATO (bit 0x80) wins over a zero price, which reads "ATA" for book 7 and "Market" otherwise.
    // Any other price prints from hundredths, so 12345 shows as "at Rs. 123.45".
    if (f.flags & 0x80)
        row.Text("ATO");
    else if (f.price == 0)
        row.Text(f.book == 7 ? "ATA" : "Market");
    else
        row.Text("at Rs.").Blanks(1).Format("%.2f", f.price / 100.0);
    row.Blanks(1);
    // DAY (0x10) wins over GTC (0x08), which wins over IOC (0x04).
    row.Text((f.flags & 0x10) ? "DAY" : (f.flags & 0x08) ? "GTC" : (f.flags & 0x04) ? "IOC" : "").Blanks(1);
    row.Blanks(1).Text(f.broker, 5).Blanks(1);

    // The rest of the line is written to row 2.
    row.Continue(2, 6);
    if (f.flags & 0x02) {
        row.Text("AON").Blanks(1);
        st.extended = true;
    }
    if (f.flags & 0x01) {
        row.Text("MF").Blanks(2).Text(QuantityText(f.minFill)).Blanks(1);
        st.extended = true;
    }
    if (f.disclosed != 0) {
        row.Text("DQ").Blanks(2).Text(QuantityText(f.disclosed)).Blanks(1);
        st.extended = true;
    }
    return row;
}

void COTHostHelperZORA::AppendBookDetails(const OrderReplyFields& f, MessageRows& row, int pass)
{
    // Pass 0 runs before the client details and pass 1 after the remarks. Thus the auction number
    // (book 7) and trigger price (book 3) come early, and book 4's counter party comes last.
    if (pass == 0) {
        if (f.book == 7)
            row.Text("Auc No.").Blanks(1).Format("%d", f.auctionNumber).Blanks(1);
        else if (f.book == 3)
            row.Text("TP").Blanks(1).Format("%.2f", f.trigger / 100.0).Blanks(1);
    } else if (f.book == 4) {
        row.Text("CP").Blanks(1).Text(f.counterParty, 5).Blanks(1);
    }
}

void COTHostHelperZORA::AppendClientDetails(const OrderReplyFields& f, MessageRows& row, LineState& st)
{
    // A PRO/CLI mark of 1 always shows "For CLI", followed by the account unless it is blank or
    // exactly "CLI". A mark of 0 shows "For CLI" only when the account's first five bytes differ
    // from the broker's.
    if (f.proCli == 1) {
        row.Text("For").Blanks(1).Text("CLI").Blanks(1);
        st.extended = true;
        const bool blank = f.account[0] == ' ' || f.account[0] == 0;
        // Four bytes are compared, so this matches only when the account's fourth byte is zero.
        const bool cliOnly = std::memcmp(f.account, "CLI", 4) == 0;
        if (!blank && !cliOnly)
            row.Text(f.account, 10).EndInBlanks(1);
    } else if (f.proCli == 0 && std::strncmp(f.account, f.broker, 5) != 0) {
        row.Text("For").Blanks(1).Text("CLI").Blanks(1);
    }
    // A participant whose first five bytes differ from the broker's is shown after "PC".
    if (std::strncmp(f.broker, f.participant, 5) != 0) {
        row.EndInBlanks(1).Blanks(4).Text("PC").Blanks(1).Text(f.participant, 12).EndInBlanks(1);
        st.extended = true;
    }
}

void COTHostHelperZORA::AppendRemarks(const OrderReplyFields& f, MessageRows& row, LineState& st)
{
    if (f.remarks[0] == ' ' || f.remarks[0] == 0)
        return;
    // At most 17 characters of the remarks are shown.
    row.Text("Re:").Text(f.remarks, 17).EndInBlanks(1);
    st.extended = true;
}

void COTHostHelperZORA::AppendSystemCancelText(const OrderReplyFields& f, MessageRows& row, LineState& st)
{
    // Runs only for bit 0x04 or error 16332. For example, volume 100 with 40 remaining prints
    // "Remaining Quantity 40 Cancelled by System.". A remainder of zero, or one not below the
    // volume, falls through to the error checks.
    if (!(f.flags & 0x04) && f.error != 16332)
        return;
    st.extended = true;
    if (f.volume > f.remaining && f.remaining != 0)
        row.Format("Remaining Quantity %ld Cancelled by System.", static_cast<long>(f.remaining)).Tab();
    else if (f.error == 16388 || f.error == 16332 || (f.code == TC_ORDER_CANCELLED && f.error == 17080))
        row.Text("Order Cancelled by System.").Tab();
}

MessageRows COTHostHelperZORA::AppendOrderLine(const OrderReplyFields& f, OT_MESSAGE_RECORD* rec, i32 quantity,
                                               char market, LineState& st)
{
    // The calls must stay in this order, because each piece appends to wherever the previous one
    // left the row.
    MessageRows row = AppendOrderDetails(f, rec, quantity, market, st);
    AppendBookDetails(f, row, 0);
    AppendClientDetails(f, row, st);
    AppendRemarks(f, row, st);
    AppendBookDetails(f, row, 1);
    AppendSystemCancelText(f, row, st);
    return row;
}

void COTHostHelperZORA::AppendRejectionReason(const OrderReplyFields& f, MessageRows& row, const OTTextMap& errors,
                                              const OTTextMap& keyNames, const LineState& st)
{
    row.Blanks(1);
    const i16 e = f.error;
    // Errors 16535 and 16536 write their own text and return before "request rejected"; the
    // handlers that add a user-id tail skip it for these too.
    if (e == 16535) {
        row.Format("Quantity %d Rejected by the system", f.remaining).Blanks(1);
        return;
    }
    if (e == 16536) {
        row.Text("System Error.Orders not completely cancelled.Please request quick cxl again").Blanks(1);
        return;
    }
    if (!IsFreezeCancel(e))
        row.Text("request rejected");
    row.Blanks(1).Text("-").Blanks(1);
    // A long reason moves to a third row only when row 2 already holds optional text
    // (st.extended). Error 17025 below always takes three rows.
    auto thirdRow = [&] {
        if (st.extended) {
            row.Record()->line_count = 3;
            row.Continue(3, 5);
        }
    };
    switch (e) {
    case 16433: row.Text("Warehousing functionality not yet implemented").Blanks(1); return;
    case 16442: thirdRow(); row.Text("Order value exceeds the order limit value").Blanks(1); return;
    case 16428: thirdRow(); row.Text("Trading Member is not allowed in this segment.").Blanks(1); return;
    case 16197: thirdRow(); row.Text("Order Entry or Modification not allowed in preopen").Blanks(1); return;
    case 16439: row.Text("DQ Orders are not allowed in preopen").Blanks(1); return;
    case 16441: row.Text("ST Orders are not allowed in preopen.").Blanks(1); return;
    case 16440:
        thirdRow();
        row.Format("Order entry is not allowed in preopen for the series - %s", f.series).Tab();
        return;
    case 16418: row.Text("Order entered has invalid data.").Blanks(1); return;
    case 16534: row.Text("No Buy back running for this security").Blanks(1); return;
    case 17184: thirdRow(); row.Text(Find(errors, 17184)).Blanks(1); return;
    case 17025:
        row.Text("Account is disabled for trading in the scrip during the Trading Window closure ");
        row.Record()->line_count = 3;
        row.Continue(3, 6);
        row.Text("period (TORB PIT Reg). Please contact the company for more details.").Blanks(1);
        return;
    case 16387:
        row.Text(Find(errors, 16387)).Blanks(1).Text(Find(keyNames, f.keyType)).Blanks(1).Text("Market").Blanks(1);
        return;
    default:
        break;
    }
    // Any other error shows its key name, when there is one, and the host's text for the error.
    if (IsLongReason(e))
        thirdRow();
    if (f.keyType != 0)
        row.Text(Find(keyNames, f.keyType));
    row.Blanks(1);
    row.Text(Find(errors, e));
}

// --- Acknowledgments --------------------------------------------------------------------------

int COTHostHelperZORA::RequestedReply(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const char* tail,
                                      bool volumeRemaining, bool blankMarket)
{
    // The fields are read before the record is filled. A null record or a short message returns 0
    // with no line.
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!FillMessageRecord(msg, rec))
        return 0;
    LineState st;
    // Cancel requests show the remaining quantity; the other requests show the full volume. The
    // auction-cancel request hides the auction market character.
    MessageRows row = AppendOrderLine(f, rec, volumeRemaining ? f.remaining : f.volume,
                                      blankMarket ? ' ' : f.auctionRole, st);
    row.Text(tail).Tab();
    return 1;
}

int COTHostHelperZORA::HandleOrderRequested2001(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "REQUESTED", false, false);
}
int COTHostHelperZORA::HandleOrderRequested2003(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "REQUESTED", false, false);
}
int COTHostHelperZORA::HandleOrderRequested2005(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "REQUESTED", false, false);
}
int COTHostHelperZORA::HandleOrderRequested2007(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "REQUESTED", false, false);
}
int COTHostHelperZORA::HandleOrderRequested2011(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "REQUESTED", false, false);
}
int COTHostHelperZORA::HandleOrderRequested2021(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "REQUESTED", false, false);
}
int COTHostHelperZORA::HandleOrderRequested2081(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "REQUESTED", false, false);
}
int COTHostHelperZORA::HandleCFORequested(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "CFO REQUESTED", false, false);
}
int COTHostHelperZORA::HandleAuctionCancelRequested(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, "Auction CancelREQUESTED", false, true);
}
int COTHostHelperZORA::HandleCancelRequested(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char*)
{
    return RequestedReply(m, r, " REQUESTED", true, false);
}

// --- Confirmation, modification, cancellations ------------------------------------------------

int COTHostHelperZORA::HandleOrderConfirmation(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    // The database step runs before the line is written, and runs whenever the fields read
    // correctly.
    StoreConfirmedOrder(msg);
    FillMessageRecord(msg, rec);
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.volume, f.auctionRole, st);
    row.Text("CONFIRMED").Blanks(1);
    OrderUserIdTail(row, f.userId);
    return 1;
}

int COTHostHelperZORA::HandleOrderModified(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreOrderModified(msg);
    FillMessageRecord(msg, rec);
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.volume, f.auctionRole, st);
    // A change mark of 'C' means the exchange made the change; any other mark is reported as the
    // trader's.
    row.Text(f.changedBy == 'C' ? "Order Modified by Exchange." : "Order Modified by Trader.").Blanks(1);
    OrderUserIdTail(row, f.userId);
    return 1;
}

int COTHostHelperZORA::HandleOrderCancelledBySystem(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreCancelledBySystem(msg);
    FillMessageRecord(msg, rec);
    LineState st;
    AppendOrderLine(f, rec, f.volume, f.auctionRole, st).Text("Order Cancelled By System.").Tab();
    return 1;
}

int COTHostHelperZORA::HandleAuctionCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreAuctionCancelled(msg);
    FillMessageRecord(msg, rec);
    LineState st;
    AppendOrderLine(f, rec, f.volume, ' ', st).Text("Auction Cancelled").Tab();
    return 1;
}

int COTHostHelperZORA::HandleOrderCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const OTTextMap& errors,
                                            const OTTextMap&, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreOrderCancelled(msg);
    char symbol[11] = {};
    std::memcpy(symbol, f.symbol, 10);
    UtilText::TrimRight(symbol);
    char series[3] = {};
    std::memcpy(series, f.series, 2);
    UtilText::TrimRight(series);
    // The outstanding-order notice gets trimmed, terminated copies of the symbol and series.
    NotifyOutstandingCancelled(f.orderNumber, symbol, series);
    FillMessageRecord(msg, rec);
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.remaining, f.auctionRole, st);
    // These are the cases where AppendSystemCancelText has already said the system cancelled the
    // order. Book 3 with bit 0x04 still gets one of the wordings below.
    const bool systemCancel = ((f.flags & 0x04) && f.book != 3) || f.error == 16332;
    if (!systemCancel) {
        if (f.changedBy == 'C')
            row.Text("Order Cancelled by Exchange.");
        else if (f.suspension == 'Y')
            row.Text("Order Cancelled due to Suspension.");
        else if (f.error == 16482 || f.error == 16483)
            row.Text(Find(errors, f.error));
        else if (f.error == 17080)
            row.Text("Order Cancelled by System - ");
        else
            row.Text("Order Cancelled By Trader.");
    }
    // Error 17080 always adds a third row, which completes "Order Cancelled by System - " when no
    // system-cancel text replaced it.
    if (f.error == 17080) {
        rec->line_count = 3;
        row.Continue(3, 6).Text("The Order could have resulted in self trade");
    }
    row.Blanks(1);
    OrderUserIdTail(row, f.userId);
    return 1;
}

// --- Rejections -------------------------------------------------------------------------------

int COTHostHelperZORA::HandleAuctionCancelPending(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*,
                                                  const OTTextMap& errors, const OTTextMap& keyNames)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreAuctionCancelRejected(msg);
    FillMessageRecord(msg, rec);
    // Error 16373 replaces the order line with a single-row "already pending" text, and that text
    // is what is reported as the refusal.
    if (f.error == 16373) {
        rec->line_count = 1;
        MessageRows row(rec, 1);
        const MessageRows::Mark said = row.Here();
        row.Text("Cancellation request for auction ").Blanks(1).Format("%d  ", f.auctionNumber).Blanks(1);
        row.Text(",already pending").Tab();
        NotifyOrderRefused(msg, row.Since(said));
        return 1;
    }
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.volume, ' ', st);
    // Only the text written after this mark is passed to RefusalText as the line's own reason.
    const MessageRows::Mark said = row.Here();
    AppendRejectionReason(f, row, errors, keyNames, st);
    NotifyOrderRefused(msg, RefusalText(f, row.Since(said), errors, keyNames));
    row.Tab();
    return 1;
}

int COTHostHelperZORA::HandleOrderErrorReply(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*,
                                             const OTTextMap& errors, const OTTextMap& keyNames)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreOrderError(msg);
    FillMessageRecord(msg, rec);
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.volume, f.auctionRole, st);
    const MessageRows::Mark said = row.Here();
    AppendRejectionReason(f, row, errors, keyNames, st);
    NotifyOrderRefused(msg, RefusalText(f, row.Since(said), errors, keyNames));
    // These two errors skip the user-id tail, matching their early return in
    // AppendRejectionReason.
    if (f.error != 16535 && f.error != 16536)
        OrderUserIdTail(row, f.userId);
    return 1;
}

int COTHostHelperZORA::HandleOrderNotice2292(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*,
                                             const OTTextMap& errors, const OTTextMap& keyNames)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    // This notice has no database step, and it is gated on filling the record rather than on f.ok.
    if (!FillMessageRecord(msg, rec))
        return 0;
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.volume, f.auctionRole, st);
    const MessageRows::Mark said = row.Here();
    AppendRejectionReason(f, row, errors, keyNames, st);
    NotifyOrderRefused(msg, RefusalText(f, row.Since(said), errors, keyNames));
    row.Tab();
    return 1;
}

int COTHostHelperZORA::HandleOrderEntryRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec,
                                                const OTTextMap& errors, const OTTextMap& keyNames, char*)
{
    OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreEntryRejected(msg);
    FillMessageRecord(msg, rec);
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.remaining, f.auctionRole, st);
    const MessageRows::Mark said = row.Here();
    switch (f.error) {
    // These errors use the shared reason, whose special texts they need. The default branch writes
    // the same leading words itself, but it moves to a third row only for long reasons and always
    // adds a blank after the host text.
    case 16433: case 16442: case 16428: case 16197: case 16439: case 16441: case 16440: case 16387:
        // The shared reason's leading blank and its "request rejected - " are this line's own.
        AppendRejectionReason(f, row, errors, keyNames, st);
        break;
    default:
        row.Blanks(1);
        if (!IsFreezeCancel(f.error))
            row.Text("request rejected");
        row.Blanks(1).Text("-").Blanks(1);
        if (st.extended && IsLongReason(f.error)) {
            rec->line_count = 3;
            row.Continue(3, 5);
        }
        if (f.keyType != 0)
            row.Text(Find(keyNames, f.keyType));
        row.Blanks(1).Text(Find(errors, f.error)).Blanks(1);
        break;
    }
    NotifyOrderRefused(msg, RefusalText(f, row.Since(said), errors, keyNames));
    row.Tab();
    return 1;
}

int COTHostHelperZORA::HandleOrderModRejected(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec,
                                              const OTTextMap& errors, const OTTextMap& keyNames, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    StoreModRejected(msg);
    FillMessageRecord(msg, rec);
    LineState st;
    MessageRows row = AppendOrderLine(f, rec, f.volume, f.auctionRole, st);
    const MessageRows::Mark said = row.Here();
    const i16 e = f.error;
    // Every error except 16530 and 16531 starts with "CFO ". For example, 16407 gives "CFO request
    // rejected - Recall order modification rejected due to insufficient positions."
    if (e != 16530 && e != 16531)
        row.Text("CFO ");
    if (IsFreezeCancel(e) || e == 16530 || e == 16531 || e == 16503)
        row.Text(Find(errors, e)).Blanks(1);
    if (!IsFreezeCancel(e))
        row.Text("request rejected");
    const char* why = e == 16407   ? "Recall order modification rejected due to insufficient positions."
                      : e == 16408 ? "Repay order modification rejected due to insufficient positions."
                      : e == 16567 ? "Price out of operating range."
                      : e == 17019 ? "Recall order modification rejected by system."
                      : e == 17020 ? "Repay order modification rejected by system."
                      : e == 17184 ? "Order Rejected as user has NO trading rights."
                                   : nullptr;
    if (why)
        row.Blanks(1).Text("-").Blanks(1).Text(why);
    NotifyOrderRefused(msg, RefusalText(f, row.Since(said), errors, keyNames));
    row.Tab();
    return 1;
}

// --- Notices ------------------------------------------------------------------------------------

int COTHostHelperZORA::HandleNTBookOrder(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!FillMessageRecord(msg, rec))
        return 0;
    // The NT-book notice always takes two fixed rows and reads no book, flag or client details.
    rec->line_count = 2;
    MessageRows row(rec, 1);
    row.Text("ORDER").Blanks(1).Format("%.0f  ", f.orderNumber).Blanks(1).Text("in NT book for").Blanks(1);
    row.Text(f.side == 1 ? "BUY" : "SELL").Blanks(1).Text(QuantityText(f.remaining)).Blanks(2);
    row.Text(SymbolSeries(f)).TrimTrailing().Text(OrderLineDate(f.expiry)).Blanks(2).Tab();
    row.Continue(2, 5).Text("at Rs.").Blanks(1).Format("%.2f", f.price / 100.0).Blanks(2).Text("DAY").Blanks(1);
    row.Text("entered by Counter Party").Blanks(1).Text(f.broker, 5).Tab();
    return 1;
}

int COTHostHelperZORA::NegotiatedAnswer(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, const char* text)
{
    // The negotiated record is filled first, then the trade line is built, and then the answer
    // text is added.
    if (!FillNegotiatedMessageRecord(msg, rec))
        return 0;
    AppendNegotiatedTradeLine(msg, rec);
    MessageRows(rec, 1).Text(text).Tab();
    return 1;
}

int COTHostHelperZORA::HandleReply2076(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    // A short message returns before the database step, so nothing is stored or reported.
    // Otherwise the refusal is reported whether or not a line was shown.
    if (!msg.Has(0, kOrderMsgSize))
        return 0;
    StoreRequestRejected(msg);
    const int shown = NegotiatedAnswer(msg, rec, "request rejected");
    NotifyOrderRefused(msg, "request rejected");
    return shown;
}

int COTHostHelperZORA::HandleOrderSentToRegularLot(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    if (!msg.Has(0, kOrderMsgSize))
        return 0;
    StoreSentToRegularLot(msg);
    return NegotiatedAnswer(msg, rec, "order sent to regular lot");
}

int COTHostHelperZORA::HandleReply2172(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    return NegotiatedAnswer(msg, rec, "request approved");
}

MessageRows COTHostHelperZORA::AppendFreezeOrderLine(const OrderReplyFields& f, OT_MESSAGE_RECORD* rec)
{
    // Fills the record's symbol, series, broker and category directly, without a layout. The
    // category is "PFZ" when the key type is 17 and "VFZ" otherwise.
    std::memset(rec->symbol, 0, sizeof rec->symbol);
    std::memcpy(rec->symbol, f.symbol, 10);
    UtilText::TrimRight(rec->symbol);
    std::memset(rec->series, 0, sizeof rec->series);
    std::memcpy(rec->series, f.series, 2);
    std::memset(rec->spare1, 0, sizeof rec->spare1);
    std::memcpy(rec->spare1, f.broker, 5);
    std::memcpy(rec->category, f.keyType == 17 ? "PFZ" : "VFZ", 4);
    rec->line_count = 2;
    MessageRows row(rec, 1);
    row.Text("ORDER").Blanks(1).Format("%.0f  ", f.orderNumber).Blanks(2).Text(f.side == 1 ? "BUY" : "SELL");
    row.Blanks(1).Format("%ld", static_cast<long>(f.remaining)).Blanks(1);
    row.Text(SymbolSeries(f)).TrimTrailing().Blanks(1).Text(OrderLineDate(f.expiry)).Blanks(2);
    // The market letter here comes from the book group, not from the book number as in
    // AppendOrderDetails.
    const int group = UtilVocab::GetBookGroupFromOne(f.book);
    row.Text(group == 1 ? "N" : group == 2 ? "O" : group == 3 ? "D" : group == 4 ? "A" : "").Blanks(2);
    // Here bit 0x40, not a zero price, selects "Market".
    if (f.flags & 0x80)
        row.Text("ATO");
    else if (f.flags & 0x40)
        row.Text("Market");
    else
        row.Text("at Rs.").Blanks(1).Format("%.2f", f.price / 100.0);
    row.Blanks(1).Tab();
    // Returns the row moved to row 2, where FreezeNotice writes the freeze wording.
    return row.Continue(2, 5);
}

int COTHostHelperZORA::FreezeNotice(const OTHostMessage& msg, const OTTextMap& keyNames, OT_MESSAGE_RECORD* rec,
                                    int code)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!f.ok)
        return 0;
    MessageRows row = AppendFreezeOrderLine(f, rec);
    // The unconfirmed order is cleared after the first row is written, for every freeze code.
    ClearUnconfirmedOrder(msg, code);
    const char* name = Find(keyNames, 17);
    // Key type 17 uses the key name stored under 17, or nothing when none is stored; every other
    // key type reads "Quantity Freeze ".
    const std::string word = f.keyType == 17 ? (name ? name : "") : "Quantity Freeze ";
    // 2170 reports the freeze as awaiting the exchange, 2171 as approved, and any other code as
    // rejected.
    if (code == TC_FREEZE_2170)
        row.Text("has caused a").Blanks(1).Text(word).Blanks(1).Text("awaiting Exchange action").Blanks(1).Tab();
    else if (code == TC_FREEZE_2171)
        row.Text(word).Blanks(1).Text("approved by Exchange").Blanks(1).Tab();
    else
        row.Text(word).Blanks(1).Text("rejected by Exchange").Blanks(1).Tab();
    return 1;
}

int COTHostHelperZORA::HandleQtyFreezeAwaiting(const OTHostMessage& m, const OTTextMap& k, OT_MESSAGE_RECORD* r, char*)
{
    return FreezeNotice(m, k, r, TC_FREEZE_2170);
}
int COTHostHelperZORA::HandleQtyFreezeApproved(const OTHostMessage& m, const OTTextMap& k, OT_MESSAGE_RECORD* r, char*)
{
    return FreezeNotice(m, k, r, TC_FREEZE_2171);
}
int COTHostHelperZORA::HandleQtyFreezeRejected(const OTHostMessage& m, const OTTextMap& k, OT_MESSAGE_RECORD* r, char*)
{
    return FreezeNotice(m, k, r, TC_FREEZE_2173);
}

int COTHostHelperZORA::HandleQuickCancelNotice(const OTHostMessage& msg, OT_MESSAGE_RECORD* rec, char*)
{
    const OrderReplyFields f = OrderReplyFields::Read(msg);
    if (!FillQuickCancelRecord(msg, rec))
        return 0;
    MessageRows row(rec, 1);
    row.Text("Quick Order Cancel for ");
    // A branch or user of zero means all of them.
    if (f.branch == 0)
        row.Text("ALL Branches ");
    else
        row.Text("Branch ").Format("%d", f.branch);
    row.Blanks(1);
    if (f.userId == 0)
        row.Text("ALL Users ");
    else
        row.Text("User ").Format("%d", static_cast<int>(f.userId));
    // Book 8 means all books, and book 1 prints "RL"; other books print their number.
    if (f.book == 8)
        row.Text("ALL Books ");
    else if (f.book == 1)
        row.Text("RL");
    else
        row.Format("Book %u", f.book);
    row.Blanks(1);
    // A blank first symbol byte means all securities.
    if (f.symbol[0] == ' ')
        row.Text(" ALL Securities ");
    else
        row.Text(SymbolSeries(f)).Text(OrderLineDate(f.expiry)).Blanks(2);
    // PRO/CLI mark 2 shows "PRO" and 1 shows "CLI", preceded by "ALL" for a blank account. Any
    // other mark covers both.
    if (f.proCli == 2) {
        row.Text("PRO ");
    } else if (f.proCli == 1) {
        if (f.account[0] == ' ')
            row.Text("ALL").Blanks(1);
        row.Text("CLI").Blanks(1);
        const bool blank = f.account[0] == ' ' || f.account[0] == 0;
        if (!blank && std::memcmp(f.account, "CLI", 4) != 0)
            row.Text(f.account, 10);
    } else {
        row.Text("ALL").Blanks(1).Text("Pro/Cli");
    }
    row.Continue(2, 5);
    // With no recall, repay or side 1 or 2, the request covers every kind of order.
    const char* side = f.IsRecall()  ? "RECALL"
                       : f.IsRepay() ? "REPAY"
                       : f.side == 1 ? "BORROW"
                       : f.side == 2 ? "LEND"
                                     : "ALL Borrow/Recall/Lend/Repay";
    row.Text(side).Blanks(1).Text("Orders Requested.");
    return 1;
}

int COTHostHelperZORA::HandleAllOrdersCancelled(const OTHostMessage& msg, OT_MESSAGE_RECORD*, char*)
{
    // This notice writes no line text, yet it returns 1.
    CancelAllOutstandingOrders(msg);
    return 1;
}
