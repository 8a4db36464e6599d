/*
 * Decides which tokens the lending-market ticker takes: any token above the signed 32-bit range,
 * or one UtilVocab::IsUpperRangeToken accepts.
 */
#include "tickers/CZORATicker.h"

#include "localdb/UtilVocab.h"

CZORATicker::CZORATicker() : CGTicker(kWindowType) {}

bool CZORATicker::TakesToken(uint32_t token) const
{
    // The unsigned test comes first, so a token that would turn negative in the cast is accepted
    // before the cast is made.
    return token > 0x7FFFFFFFu || UtilVocab::IsUpperRangeToken(static_cast<int32_t>(token));
}
