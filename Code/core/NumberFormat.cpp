/*
 * Builds a printf conversion for a double from an optional width and precision.
 */
#include "core/NumberFormat.h"

std::string MakeDoubleFormat(int width, int precision)
{
    std::string format = "%";
    if (width != -1)
        format += std::to_string(width);
    if (precision != -1)
        format += "." + std::to_string(precision);
    format += 'f';
    return format;
}
