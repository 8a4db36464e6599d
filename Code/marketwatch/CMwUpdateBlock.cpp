/*
 * Packs one decoded host message and the handler's results for it into a flat byte block, and
 * reads such a block back. The layout is an MWUPDATEHEADER, then the raw result structs, then the
 * raw records of the one kind the code names. Make copies Pack's bytes into a global memory block;
 * Read checks the magic, the record size and every count against the byte size before it copies
 * anything.
 */
#include "marketwatch/CMwUpdateBlock.h"

#include "platform/KzGlobalMem.h"

#include <cstring>

using namespace mw;

namespace {

template <class T>
void Append(std::vector<unsigned char>& out, const std::vector<T>& items)
{
    // The items go through the block as their memory image, byte for byte.
    const auto* p = reinterpret_cast<const unsigned char*>(items.data());
    out.insert(out.end(), p, p + items.size() * sizeof(T));
}

template <class T>
bool Take(const unsigned char* data, std::size_t size, std::size_t& at, std::size_t count, std::vector<T>& out)
{
    // Dividing the bytes left instead of multiplying count keeps a huge count from overflowing; at
    // never passes size, because Read starts it after a header it has checked fits.
    if (count > (size - at) / sizeof(T))
        return false;
    out.resize(count);
    if (count)
        std::memcpy(out.data(), data + at, count * sizeof(T));
    at += count * sizeof(T);
    return true;
}

// The size of one record of each code; 0 for any other code.
std::size_t RecordSizeOf(i16 code)
{
    switch (code) {
    case TC_BCAST_MW_UPDATE:
    case TC_BCAST_MW_UPDATE_2: return sizeof(MWWATCHRECORD);
    case TC_BCAST_ONLY_MBP:
    case TC_BCAST_ONLY_MBP_2: return sizeof(MWBESTPRICE);
    case TC_MW_SNAPSHOT_RESPONSE: return sizeof(MWSNAPSHOT);
    default: return 0;
    }
}

} // namespace

std::vector<unsigned char> CMwUpdateBlock::Pack(const Content& content)
{
    MWUPDATEHEADER head;
    head.magic = kUpdateMagic;
    head.code = content.code;
    head.market = content.market;
    head.results = std::uint32_t(content.results.size());
    head.recordSize = std::uint32_t(RecordSizeOf(content.code));
    // Read takes all these records as the one kind the code names.
    head.records = std::uint32_t(content.watch.size() + content.best.size() + content.snapshots.size());
    std::vector<unsigned char> out(sizeof head);
    std::memcpy(out.data(), &head, sizeof head);
    Append(out, content.results);
    Append(out, content.watch);
    Append(out, content.best);
    Append(out, content.snapshots);
    return out;
}

HGLOBAL CMwUpdateBlock::Make(const Content& content)
{
    const std::vector<unsigned char> bytes = Pack(content);
    // If the lock fails the block is freed; on success it is returned unlocked and not freed here.
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(bytes.size()));
    if (!block)
        return nullptr;
    void* p = kz::GlobalLock(block);
    if (!p) {
        kz::GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    kz::GlobalUnlock(block);
    return block;
}

bool CMwUpdateBlock::Read(const unsigned char* data, std::size_t size, Content& out)
{
    if (!data || size < sizeof(MWUPDATEHEADER))
        return false;
    MWUPDATEHEADER head;
    std::memcpy(&head, data, sizeof head);
    // A record size that differs from this build's struct for the code refuses the block, so
    // records of another layout are never copied.
    if (head.magic != kUpdateMagic || head.recordSize != RecordSizeOf(head.code))
        return false;
    Content c;
    c.code = head.code;
    c.market = head.market;
    std::size_t at = sizeof head;
    if (!Take(data, size, at, head.results, c.results))
        return false;
    bool ok = true;
    switch (head.code) {
    case TC_BCAST_MW_UPDATE:
    case TC_BCAST_MW_UPDATE_2: ok = Take(data, size, at, head.records, c.watch); break;
    case TC_BCAST_ONLY_MBP:
    case TC_BCAST_ONLY_MBP_2: ok = Take(data, size, at, head.records, c.best); break;
    case TC_MW_SNAPSHOT_RESPONSE: ok = Take(data, size, at, head.records, c.snapshots); break;
    // A code without records of its own makes a whole block only when it claims none.
    default: ok = head.records == 0; break;
    }
    if (!ok)
        return false;
    // Everything is read into a local first, so out changes only when the whole block is good.
    out = std::move(c);
    return true;
}
