#pragma once
// Description of a navigational database: record types of fixed size, the key fields of each
// (built from parts of the record image) and the numbered files that initialisations empty.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kz::recordstore
{

enum class PartType : uint8_t
{
    I16,
    I32,
    I64,
    U16,
    U32,
    F64,
    Text, // compared as a C string inside the part's width
    Bytes, // compared byte by byte
};

struct KeyPart
{
    PartType type;
    uint16_t recordOffset; // where the part sits in the record image
    uint16_t keyOffset; // where it sits in a key value handed in by a caller
    uint16_t size; // bytes; fixed by the type except for Text and Bytes
};

struct KeyDef
{
    int field = 0; // field constant, n * 1000 + f
    bool unique = false;
    uint16_t keySize = 0; // size of a key value handed in by a caller
    std::vector<KeyPart> parts;
};

struct RecordDef
{
    int type = 0; // record constant, 10000 + n
    uint16_t size = 0;
    std::vector<KeyDef> keys;
};

struct Schema
{
    std::string name;
    std::vector<RecordDef> records;
    // File number -> record type, for data files. Key files need no entry: their rows live in
    // the record table, so emptying one alone has nothing to do.
    std::map<int, int> dataFiles;
    int fileCount = 0;

    const RecordDef* record(int type) const;
    // The record owning a key field, with the key's definition.
    const RecordDef* recordOfKey(int field, const KeyDef** key) const;
};

// Order-preserving encoding: memcmp of two encodings orders like the key values themselves.
std::string EncodeKeyFromRecord(const KeyDef& key, const void* record, size_t recordSize);
std::string EncodeKeyFromValue(const KeyDef& key, const void* value, size_t valueSize);
// The value's encoding appended to out.
void AppendKeyFromValue(std::string& out, const KeyDef& key, const void* value, size_t valueSize);
// Whether two records of recordSize bytes hold the same bytes in every part of the key, so that
// their encodings are equal (records that differ only past a text's end encode equal too, but
// are not told so here).
bool KeyBytesEqual(const KeyDef& key, const void* a, const void* b, size_t recordSize);

// The SQLite table that holds the records of a record type.
inline std::string TableName(int recordType)
{
    return "r" + std::to_string(recordType);
}

} // namespace kz::recordstore
