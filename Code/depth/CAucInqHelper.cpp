#include "depth/CAucInqHelper.h"

QString CAucInqHelper::GetInitiatorText(unsigned initiatorType)
{
    return initiatorType == 1 ? QStringLiteral("Buy") : QStringLiteral("Sell");
}

char CAucInqHelper::GetStatusLetter(int status)
{
    static constexpr char kLetters[] = {'A', 'P', 'C', 'S', 'M', 'F', 'X'};
    return status >= 1 && status <= 7 ? kLetters[status - 1] : '\0';
}
