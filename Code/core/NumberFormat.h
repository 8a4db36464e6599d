#pragma once
// The printf format of one amount: the windows divide an amount in hundredths by 100.0 and
// format the result with the text made here.
#include <string>

// -1 in either argument leaves that part out; any other value (0 and other negative values
// included) is written as a signed decimal number: (-1, 2) gives "%.2f", (7, 2) "%7.2f".
std::string MakeDoubleFormat(int width, int precision);
