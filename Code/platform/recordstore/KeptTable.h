#pragma once
// The task's kept answers by look-up key (a key field and an encoded key value, a few bytes):
// an open-addressing table whose slots hold the key itself, so that a look-up reads one slot
// instead of a bucket, a node and the node's key. Under a flood every answer is looked up once
// per message, at thousands of securities, and each of those reads misses the processor's cache.
// Entries are only ever added or replaced; the table is emptied whole. Private to the task.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz::recordstore
{

template <class Value>
class KeptTable
{
public:
    // The value kept for the key, or nullptr.
    Value* Find(std::string_view key)
    {
        if (m_count == 0)
            return nullptr;
        const uint64_t hash = Hash(key);
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask)
        {
            Slot& s = m_slots[i];
            if (!s.used)
                return nullptr;
            if (s.hash == hash && s.key == key)
                return &s.value;
        }
    }

    // The value of the key, made (value-initialised) when the table has none.
    Value& Put(std::string_view key)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        const uint64_t hash = Hash(key);
        Slot& s = SlotFor(hash, key);
        if (!s.used)
        {
            s.used = true;
            s.hash = hash;
            s.key.assign(key);
            s.value = Value{};
            ++m_count;
        }
        return s.value;
    }

    size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Emptied; an empty table costs nothing to clear again.
    void Clear()
    {
        if (m_count == 0)
            return;
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_mask = 0;
        m_count = 0;
    }

private:
    struct Slot
    {
        uint64_t hash = 0;
        bool used = false;
        std::string key;
        Value value{};
    };

    static uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    // The slot holding the key or, when none does, the free slot where it goes.
    Slot& SlotFor(uint64_t hash, std::string_view key)
    {
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask)
        {
            Slot& s = m_slots[i];
            if (!s.used || (s.hash == hash && s.key == key))
                return s;
        }
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        const size_t size = old.empty() ? 64 : old.size() * 2;
        m_slots = std::vector<Slot>(size);
        m_mask = size - 1;
        for (Slot& s : old)
            if (s.used)
                SlotFor(s.hash, s.key) = std::move(s);
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};


// The rewrites a task keeps until its commit (writing behind), by record type and row: one
// look-up a rewrite in an open-addressing index, and the images' room kept from one commit to
// the next, so that a steady stream allocates nothing. Rows go to the storage in (type, row)
// order, page by page. Private to the task.
class KeptRewrites
{
public:
    struct Row
    {
        int type = 0;
        int64_t rowid = 0;
        std::string image;
        // The task's kept find of the row holds its image: the row writes that one, and takes a
        // copy of it (Detach) before the kept find goes.
        const std::string* shared = nullptr;
        const std::string& Image() const { return shared ? *shared : image; }
    };

    size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // The rows kept of one record type.
    size_t CountOf(int type) const
    {
        for (const auto& [t, n] : m_types)
            if (t == type)
                return n;
        return 0;
    }

    // The image kept for the row, made empty when none was; the row holds its own image.
    std::string& Put(int type, int64_t rowid)
    {
        Row& row = PutRow(type, rowid);
        Unshare(row);
        return row.image;
    }
    // The row is kept with the image `shared`, which a kept find of the task holds.
    void PutShared(int type, int64_t rowid, const std::string* shared)
    {
        Row& row = PutRow(type, rowid);
        if (!row.shared)
            ++m_shared;
        row.shared = shared;
    }
    // The rows of one record type (0: every row) whose image a kept find holds take a copy of
    // it: the kept finds are going.
    void Detach(int type)
    {
        for (size_t i = 0; m_shared > 0 && i < m_count; ++i)
            if (m_rows[i].shared && (type == 0 || m_rows[i].type == type))
                Unshare(m_rows[i]);
    }
    // The same for rows taken out and not yet written.
    static void Detach(int type, std::vector<Row>& rows, size_t count)
    {
        for (size_t i = 0; i < count && i < rows.size(); ++i)
            if (rows[i].shared && (type == 0 || rows[i].type == type))
            {
                rows[i].image.assign(*rows[i].shared);
                rows[i].shared = nullptr;
            }
    }

    // Takes out the rows of one record type (0: all of them) to the front of `out`, in (type,
    // row) order, and answers how many; what `out` held before is dropped, its room kept. The
    // set may be added to while they are written.
    size_t TakeOut(int type, std::vector<Row>& out)
    {
        size_t taken = 0;
        if (type == 0)
        {
            // The rows change places with `out`'s, whose images' room this set takes over.
            std::swap(m_rows, out);
            taken = m_count;
            Clear();
            m_shared = 0;
        }
        else if (CountOf(type) > 0)
        {
            // A read of one table: rare, so the others are moved up and indexed again.
            size_t kept = 0;
            for (size_t i = 0; i < m_count; ++i)
            {
                Row& row = m_rows[i];
                if (row.type == type)
                {
                    if (taken == out.size())
                        out.emplace_back();
                    if (row.shared)
                        --m_shared;
                    std::swap(out[taken++], row);
                }
                else
                {
                    if (kept != i)
                        std::swap(m_rows[kept], row);
                    ++kept;
                }
            }
            m_count = kept;
            Count(type, -std::ptrdiff_t(taken));
            std::fill(m_index.begin(), m_index.end(), 0u);
            for (size_t i = 0; i < m_count; ++i)
                m_index[Locate(m_rows[i].type, m_rows[i].rowid)] = uint32_t(i + 1);
        }
        std::sort(out.begin(), out.begin() + std::ptrdiff_t(taken), [](const Row& a, const Row& b) {
            return a.type != b.type ? a.type < b.type : a.rowid < b.rowid;
        });
        return taken;
    }

    // Forgets every row (their room stays).
    void Clear()
    {
        m_shared = 0;
        if (m_count == 0)
            return;
        m_count = 0;
        m_types.clear();
        std::fill(m_index.begin(), m_index.end(), 0u);
    }

private:
    Row& PutRow(int type, int64_t rowid)
    {
        if ((m_count + 1) * 2 > m_index.size())
            Grow();
        const size_t at = Locate(type, rowid);
        if (m_index[at])
            return m_rows[m_index[at] - 1];
        if (m_count == m_rows.size())
            m_rows.emplace_back();
        Row& row = m_rows[m_count++];
        Count(type, 1);
        row.type = type;
        row.rowid = rowid;
        row.image.clear();
        row.shared = nullptr;
        m_index[at] = uint32_t(m_count);
        return row;
    }
    void Unshare(Row& row)
    {
        if (!row.shared)
            return;
        row.image.assign(*row.shared);
        row.shared = nullptr;
        --m_shared;
    }
    void Count(int type, std::ptrdiff_t delta)
    {
        for (auto& [t, n] : m_types)
            if (t == type)
            {
                n = size_t(std::ptrdiff_t(n) + delta);
                return;
            }
        m_types.emplace_back(type, size_t(delta));
    }

    static uint64_t Hash(int type, int64_t rowid)
    {
        uint64_t h = (uint64_t(uint32_t(type)) << 40) ^ uint64_t(rowid);
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    // The index slot holding the row or, when none does, the free slot where it goes.
    size_t Locate(int type, int64_t rowid) const
    {
        const size_t mask = m_index.size() - 1;
        for (size_t i = size_t(Hash(type, rowid)) & mask;; i = (i + 1) & mask)
        {
            const uint32_t at = m_index[i];
            if (!at)
                return i;
            const Row& row = m_rows[at - 1];
            if (row.rowid == rowid && row.type == type)
                return i;
        }
    }
    void Grow()
    {
        m_index.assign(m_index.empty() ? 64 : m_index.size() * 2, 0u);
        for (size_t i = 0; i < m_count; ++i)
            m_index[Locate(m_rows[i].type, m_rows[i].rowid)] = uint32_t(i + 1);
    }

    std::vector<Row> m_rows; // the first m_count hold kept rows; the rest keep their room
    size_t m_count = 0;
    std::vector<uint32_t> m_index; // 1 + the row's place in m_rows, 0 free; at most half full
    std::vector<std::pair<int, size_t>> m_types; // the rows kept of each record type
    size_t m_shared = 0; // rows whose image a kept find holds
};

} // namespace kz::recordstore
