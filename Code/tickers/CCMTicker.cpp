/*
 * Takes trades whose token fits in int32 and lies outside the upper token range.
 */
#include "tickers/CCMTicker.h"

#include "localdb/UtilVocab.h"

CCMTicker::CCMTicker() : CGTicker(kWindowType) {}

bool CCMTicker::TakesToken(uint32_t token) const
{
    return token <= 0x7FFFFFFFu && !UtilVocab::IsUpperRangeToken(static_cast<int32_t>(token));
}
