/*
 * Turns a child frame's placement record and its title into stored bytes and back. Encoding writes
 * the record's 60 raw bytes, then the title in Latin-1 (cut to kMaxTitleLength), then a zero.
 * Decoding copies the record whole and reads the title up to its zero or to the end of the data.
 */
#include "shell/PlacementRecord.h"

#include <cstring>

namespace kz {

QByteArray EncodePlacement(const PLACEMENT_RECORD& record, const QString& title)
{
    QByteArray out(reinterpret_cast<const char*>(&record), sizeof record);
    out.append(title.left(kMaxTitleLength).toLatin1());
    out.append('\0');
    return out;
}

bool DecodePlacement(const void* data, std::size_t size, PLACEMENT_RECORD* record, QString* title)
{
    if (!data || size < sizeof(PLACEMENT_RECORD) || !record)
        return false;
    std::memcpy(record, data, sizeof(PLACEMENT_RECORD));
    if (title) {
        const char* text = static_cast<const char*>(data) + sizeof(PLACEMENT_RECORD);
        std::size_t room = size - sizeof(PLACEMENT_RECORD);
        // For example, 300 bytes leave 240 for the title, while 400 bytes are capped at 255.
        if (room > std::size_t(kMaxTitleLength))
            room = kMaxTitleLength;
        // A title without its zero stops at the end of what was read, not past it.
        const void* nul = std::memchr(text, 0, room);
        std::size_t length = nul ? std::size_t(static_cast<const char*>(nul) - text) : room;
        *title = QString::fromLatin1(text, qsizetype(length));
    }
    return true;
}

} // namespace kz
