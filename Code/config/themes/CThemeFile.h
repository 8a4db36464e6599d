#pragma once
// The bytes of one theme file (".thm"), little-endian: a 12-byte head (seed, checksum, theme id,
// version, name length), the name without terminator, then the body, a run of records of a
// 10-byte head (kind, index, frame window id, data length) and their data. A frame record
// (kind -1, index -1) holds the frame's 60-byte placement, its caption and a terminating zero.
//
// Theme files lie in a folder every user of the machine writes to, so a file is read whole and
// checked whole before anything of it is used: a damaged file is refused, never half applied.
#include "platform/KzTypes.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class CThemeFile {
public:
    static constexpr int kHeadSize = 12;
    static constexpr int kRecordHeadSize = 10;
    static constexpr int kPlacementSize = 60;
    static constexpr i16 kFrameKind = -1;
    static constexpr i16 kVersion = 1;
    static constexpr int kFirstRefusedVersion = 2001;
    static constexpr int kLastWindowKind = 67;
    // Longest data a record can carry: its length field is a signed 16-bit number.
    static constexpr int kMaxRecordData = 0x7FFF;

    struct Record {
        i16 kind = 0;
        i16 index = 0;
        u32 windowId = 0;
        QByteArray data;
        bool IsFrame() const { return kind == kFrameKind && index == -1; }
    };

    // The head fields as stored.
    i16 seed = 0;
    u32 checksum = 0;
    u16 id = 0;
    i16 version = kVersion;
    QString name;
    std::vector<Record> records;

    // Appends one record's bytes to a body; false (nothing appended) when the data is too long
    // for its length field.
    static bool AppendRecord(QByteArray& body, i16 kind, i16 index, u32 windowId, const QByteArray& data);
    // The whole file: head (seed 0, `checksum`, id, version 1, name length), name and body.
    static QByteArray Compose(const QString& name, u16 id, u32 checksum, const QByteArray& body);
    // The seed plus every byte as 0-255, in wrapping 32-bit arithmetic.
    static u32 Checksum(const QByteArray& body, u32 seed);

    // Outcome of Parse.
    enum class Result { Ok, Damaged, BadVersion };
    // Reads and checks a whole file: the head and name must fit, the body must add up to the
    // stored checksum, every record must lie whole inside the body with a length of 0 or more
    // (no stray bytes after the last), and every frame record must hold a placement and a
    // zero-terminated caption. The version is checked after the checksum.
    static Result Parse(const QByteArray& bytes, CThemeFile& out);

    // Reads only the head and the name, for listing (no checksum); nullopt when they do not fit.
    struct Head {
        u16 id = 0;
        i16 version = 0;
        QString name;
    };
    static std::optional<Head> ReadHead(const QByteArray& start, qint64 fileSize);
};
