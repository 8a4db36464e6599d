#pragma once
// A host message under construction for the message classes' tests, as a message class sees it
// after the network window: header fields in processor order, body big-endian. Each market's
// fixture names its own kind (Msg, ZMsg) so that the setters chain on it.
#include "platform/KzTypes.h"

#include <cstring>
#include <string>
#include <vector>

template <class Self>
struct HostMsgBuilder {
    std::vector<unsigned char> b;

    HostMsgBuilder(i16 code, size_t size) : b(size, 0)
    {
        std::memcpy(&b[8], &code, 2);
        const i16 len = static_cast<i16>(size);
        std::memcpy(&b[36], &len, 2);
        const u32 time = 10 * 3600 + 20 * 60 + 30; // 10:20:30 on the host's first day
        std::memcpy(&b[2], &time, 4);
        b[35] = 3; // stream digit
    }
    i16 Code() const
    {
        i16 c;
        std::memcpy(&c, &b[8], 2);
        return c;
    }
    Self& Err(i16 e)
    {
        std::memcpy(&b[10], &e, 2);
        return self();
    }
    Self& U16(size_t off, u16 v)
    {
        b[off] = u8(v >> 8);
        b[off + 1] = u8(v);
        return self();
    }
    Self& U32(size_t off, u32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[off + i] = u8(v >> (24 - 8 * i));
        return self();
    }
    Self& F64(size_t off, double d)
    {
        u64 v;
        std::memcpy(&v, &d, 8);
        return Raw64(off, v);
    }
    Self& Raw64(size_t off, u64 v)
    {
        for (int i = 0; i < 8; ++i)
            b[off + i] = u8(v >> (56 - 8 * i));
        return self();
    }
    Self& Text(size_t off, const std::string& s)
    {
        std::memcpy(&b[off], s.data(), s.size());
        return self();
    }
    Self& Seq(u64 v) { return Raw64(20, v); }
    Self& Byte(size_t off, u8 v)
    {
        b[off] = v;
        return self();
    }
    Self& Time(u32 t)
    {
        std::memcpy(&b[2], &t, 4);
        return self();
    }
    unsigned char* data() { return b.data(); }
    size_t size() const { return b.size(); }

private:
    Self& self() { return static_cast<Self&>(*this); }
};
