#pragma once
// AES block cipher (FIPS-197) for 128-, 192- and 256-bit keys, one 16-byte block at a time.
// Stateless: the caller keeps the round-key schedule.
#include <cstdint>

// Room a schedule needs for the longest key (14 rounds).
constexpr int kAesMaxScheduleWords = 60;

// Fill the encryption schedule; returns the rounds (10, 12, 14) or 0 for another key length.
int AesSetEncryptKey(uint32_t* schedule, const unsigned char* key, int keyBits);
// Fill the schedule of the equivalent inverse cipher; returns the rounds as above.
int AesSetDecryptKey(uint32_t* schedule, const unsigned char* key, int keyBits);
// Input and output are separate 16-byte buffers.
void AesEncryptBlock(const uint32_t* schedule, int rounds, const unsigned char* in, unsigned char* out);
void AesDecryptBlock(const uint32_t* schedule, int rounds, const unsigned char* in, unsigned char* out);
