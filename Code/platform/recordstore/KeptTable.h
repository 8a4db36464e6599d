#pragma once
// The task's kept answers by look-up key (a key field and an encoded key value, a few bytes):
// an open-addressing table whose slots hold the key itself, so that a look-up reads one slot
// instead of a bucket, a node and the node's key. Under a flood every answer is looked up once
// per message, at thousands of securities, and each of those reads misses the processor's cache.
// Entries are only ever added or replaced; the table is emptied whole. Private to the task.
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

} // namespace kz::recordstore
