/*
 * Keeps, per contract token, a list of activities ordered by order number and then by key padded
 * to eight characters, and answers each log request with one page of at most four of them.
 * AddActivity appends under the mutex and re-sorts the list. OnRequest reads the token and a
 * starting position from the request and finds the page by binary search on that same ordering. It
 * then writes each record at a fixed stride after the reply head. A count set by LieAboutCountOnce
 * replaces the record count of the next reply only.
 */
#include "ActivityLogService.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace testhost {

namespace {
// Shorter requests get no reply at all; the last byte read is the direction letter at 84.
constexpr size_t kLogRequestSize = 86;
// Records follow a 40-byte head; each is 60 bytes, and the key written at +52 fills it to the end.
constexpr size_t kLogRecordsAt = 40;
constexpr size_t kLogRecordSize = 60;
constexpr int kLogPageRows = 4;

// Cuts or pads a key to exactly eight characters so it compares like the raw 8-byte key of a
// request, e.g. "AB" becomes "AB" followed by six spaces.
std::string LogPaddedKey(const std::string& key)
{
    std::string k = key.substr(0, 8);
    k.resize(8, ' ');
    return k;
}

// The single ordering used both to sort the lists and to search them, so the padding must match in
// both places.
std::pair<double, std::string> LogPosition(const ActivityLogService::Activity& a) { return {a.orderNo, LogPaddedKey(a.key)}; }
} // namespace

void ActivityLogService::Install(TestHost& host)
{
    host.SetHandler(kActivityLog, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void ActivityLogService::AddActivity(uint32_t token, const Activity& activity)
{
    std::lock_guard lock(m_mutex);
    auto& list = m_activities[token];
    list.push_back(activity);
    // Re-sorting after each insert keeps the list ordered for the upper_bound and lower_bound
    // calls in OnRequest; std::sort is not stable, so rows with equal positions may swap.
    std::sort(list.begin(), list.end(), [](const Activity& a, const Activity& b) { return LogPosition(a) < LogPosition(b); });
}

void ActivityLogService::LieAboutCountOnce(int16_t count)
{
    std::lock_guard lock(m_mutex);
    m_lie = true;
    m_lieCount = count;
}

std::vector<Bytes> ActivityLogService::OnRequest(const ReceivedRequest& request)
{
    if (request.message.size() < kLogRequestSize)
        return {};
    hostmsg::ByteReader r(request.message.data(), request.message.size());
    const uint32_t token = r.U32(38);
    const double fromNo = r.F64(68);
    // The key is taken raw, spaces included, to match the padded keys it is compared with.
    const std::string fromKey(reinterpret_cast<const char*>(request.message.data() + 76), 8);
    const char direction = static_cast<char>(request.message[84]);
    std::lock_guard lock(m_mutex);
    auto it = m_activities.find(token);
    // An unknown token gets a 178-byte error reply carrying its text from byte 50.
    if (it == m_activities.end()) {
        Bytes e = TestHost::MakeMessage(kActivityLogReply, 178, kInvalidContract);
        const char text[] = "Invalid contract. No such security";
        std::memcpy(e.data() + 50, text, sizeof text - 1);
        return {e};
    }
    const std::vector<Activity>& rows = it->second;
    const auto from = std::make_pair(fromNo, fromKey);
    size_t first = 0;
    size_t end = rows.size();
    // 'D' starts at the first row strictly after the given position and runs toward the end of the
    // list.
    if (direction == 'D') {
        first = size_t(std::upper_bound(rows.begin(), rows.end(), from,
                                        [](const auto& kv, const Activity& a) { return kv < LogPosition(a); }) -
                       rows.begin());
    } else if (direction == 'U') {
        // 'U' ends just before the first row at or after the position and starts up to four rows
        // earlier, e.g. end 6 gives rows 2 to 5 and end 3 gives rows 0 to 2.
        end = size_t(std::lower_bound(rows.begin(), rows.end(), from,
                                      [](const Activity& a, const auto& kv) { return LogPosition(a) < kv; }) -
                     rows.begin());
        first = end >= kLogPageRows ? end - kLogPageRows : 0;
    } else if (direction == 'E') {
        // 'E' shows the last four rows; any other letter starts from row 0.
        first = rows.size() > kLogPageRows ? rows.size() - kLogPageRows : 0;
    }
    // With 10 rows and first at 3, n is min(7, 4) = 4.
    const int n = int(std::min<size_t>(end > first ? end - first : 0, kLogPageRows));
    Bytes m = TestHost::MakeMessage(kActivityLogReply, int(kLogRecordsAt + kLogRecordSize * size_t(n)));
    hostmsg::ByteWriter w(m.data(), m.size());
    for (int i = 0; i < n; ++i) {
        const Activity& a = rows[first + size_t(i)];
        const size_t at = kLogRecordsAt + kLogRecordSize * size_t(i);
        // Prices and trigger prices of buys go out negated; sells go out as stored.
        const bool buy = a.buySell == 1;
        w.U32(at, a.userId).F64(at + 6, a.orderNo).I16(at + 14, a.buySell).U32(at + 16, a.qty);
        w.I32(at + 20, buy ? -a.price : a.price).U8(at + 24, a.terms).U32(at + 26, a.gtdDate);
        w.I32(at + 30, a.disclosedQty).I32(at + 34, a.minFillQty).I32(at + 38, buy ? -a.triggerPrice : a.triggerPrice);
        w.U32(at + 42, a.tradeNo).U32(at + 48, a.time);
        // The activity code is cut or padded to two characters.
        std::string act = a.activity.substr(0, 2);
        act.resize(2, ' ');
        std::memcpy(m.data() + at + 46, act.data(), 2);
        const std::string key = LogPaddedKey(a.key);
        std::memcpy(m.data() + at + 52, key.data(), 8);
    }
    int16_t count = int16_t(n);
    // The override is cleared once used, so only one reply carries it.
    if (m_lie) {
        count = m_lieCount;
        m_lie = false;
    }
    w.I16(38, count);
    return {m};
}

} // namespace testhost
