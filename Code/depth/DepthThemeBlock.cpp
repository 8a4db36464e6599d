/*
 * Packs and unpacks a depth window's theme block. The 16 flag bytes are copied as they lie in
 * memory, then the three texts follow as Latin-1, each ended by a zero byte.
 */
#include "depth/DepthThemeBlock.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace depth {

u16 WriteThemeBlock(void** block, const uint32_t (&flags)[4], const QString& buy, const QString& sell,
                    const QString& caption)
{
    const QByteArray texts = buy.toLatin1() + '\0' + sell.toLatin1() + '\0' + caption.toLatin1() + '\0';
    const std::size_t size = sizeof flags + std::size_t(texts.size());
    // The size must fit the u16 return value; on failure 0 is returned and *block is left
    // unchanged.
    if (size > 0xFFFF)
        return 0;
    auto* out = static_cast<char*>(std::malloc(size));
    if (!out)
        return 0;
    std::memcpy(out, flags, sizeof flags);
    std::memcpy(out + sizeof flags, texts.constData(), std::size_t(texts.size()));
    *block = out;
    return static_cast<u16>(size);
}

int ReadThemeBlock(const char* block, std::size_t length, uint32_t (&flags)[4], QString* const (&texts)[3])
{
    if (!block || length < sizeof flags)
        return 0;
    std::memcpy(flags, block, sizeof flags);
    std::size_t at = sizeof flags;
    int read = 0;
    for (QString* t : texts) {
        if (at >= length)
            break;
        const void* end = std::memchr(block + at, '\0', length - at);
        // When no zero byte follows, the text takes the rest of the block.
        const std::size_t n = end ? std::size_t(static_cast<const char*>(end) - (block + at)) : length - at;
        *t = QString::fromLatin1(block + at, qsizetype(n));
        // This steps past the ending zero. For a text without one, at ends beyond length, so the
        // loop stops before the next text.
        at += n + 1;
        ++read;
    }
    return read;
}

} // namespace depth
