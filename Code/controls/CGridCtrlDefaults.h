#pragma once
// Sizes a new grid's rows and columns take, and the grid's reading of numbers from cell texts,
// shared by the grid's source files.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace kz::controls::grid {

inline constexpr int kDefaultRowHeight = 16;
inline constexpr int kDefaultColWidth = 72;
inline constexpr std::uint16_t kDefaultMargins = 0x0202;

// Decimal reading as the C library does it: leading blanks, a sign, digits; 0 for no number.
inline long long ReadLong(const QString& t)
{
    const QByteArray b = t.toLatin1();
    return std::strtoll(b.constData(), nullptr, 10);
}

} // namespace kz::controls::grid
