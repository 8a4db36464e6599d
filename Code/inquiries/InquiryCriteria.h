#pragma once
// The criteria of one contract as the inquiry windows read them from their form. Texts are
// NUL-terminated; every array has room for its terminator.
#include <cstdint>

struct INQUIRY_CRITERIA
{
    uint32_t token;
    char marketType[2];
    char instrument[7];
    char symbol[11];
    char series[3];
    char settlementDate[12];
    char strike[11];
    char optionType[3];
    char reserved[3];
    char bookType[14];
    char auctionNo[5];
    char interest[7];
    char dividend[12];
};
