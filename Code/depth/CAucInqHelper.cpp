#include "depth/CAucInqHelper.h"

#include "depth/MBOMessage.h"

QString CAucInqHelper::GetInitiatorText(unsigned initiatorType)
{
    return initiatorType == 1 ? QStringLiteral("Buy") : QStringLiteral("Sell");
}

char CAucInqHelper::GetStatusLetter(int status)
{
    // The market-by-order window's letters; an unknown status leaves the cell empty.
    return status >= 1 && status <= 7 ? mbomsg::AuctionStatusLetter(status) : '\0';
}
