#pragma once
// What the files of the outstanding orders window share (private to its library): a fixed text
// field filled from a text, and the width of a grid column when it is shown.
#include "inquiries/COSOrdersReport.h"
#include "session/CAppSession.h"

#include <cstddef>
#include <cstring>

namespace kz::osorderswindow {

template <std::size_t N>
void PutText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// Widths of the buy and sell grids' columns when shown (times the horizontal scale factor but
// for the order number's).
inline int ShownWidth(int column)
{
    static constexpr int kWidth[COSOrdersReport::kColumns] = {20, 40, 50, 50, 120, 50, 60, 25};
    return column == 4 ? kWidth[column] : int(kWidth[column] * gApp.m_fXFactor);
}

} // namespace kz::osorderswindow
