#pragma once
// What the report writers share (private to the reports library): bounded formatting, the order
// record of the open orders and order log reports, and the column tables that one line writer
// walks. Each report lays out its lines as constexpr tables of columns; a writer fills a table
// with the texts of one record, an empty text leaving its column blank.
#include "reports/ReportLine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ReportMessage;

namespace kz::reportwriting {

// The mark of a star row of the market statistics report, printed under the report.
inline constexpr const char* kFootnote =
    "* Indicates that the specified price is on account of trades in segment(s) other than regular EQ/BE/AE segment.";

// Bounded printf: a text longer than the buffer is cut, never written past it.
[[gnu::format(printf, 1, 2)]] std::string Fmt(const char* format, ...);
// "%.2f"-style text of one double.
std::string Printf(const char* format, double value);
// "13 DEC 2026" of host seconds.
std::string ReportDate(uint32_t hostTime);
// Grouped quantity text of a 32-bit quantity.
std::string Quantity(int32_t quantity);
std::string CutAtBlank(const std::string& text);
// The last n characters of the text (all of it when shorter).
std::string Last(const std::string& text, std::size_t n);

// The head of a message of order or trade records: how many records it holds (cut to what the
// message holds), the branch and its name.
struct RecordBlock
{
    int count;
    int branch;
    std::string branchName;
};
RecordBlock ReadRecordBlock(const ReportMessage& msg, std::size_t first, int recordSize);

// One column of a report line: a Left text is placed from start (running on to the line's end
// when longer than width), a Right text ends in column start + width - 1 (a longer one extends
// to the left).
enum class Align : uint8_t { Left, Right };
struct Column
{
    int start;
    int width;
    Align align;
};

// Places texts[i] in columns[i], in table order (a later text overwrites what lies under it).
template <std::size_t N>
void PlaceColumns(ReportLine& line, const Column (&columns)[N], const std::string_view (&texts)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (columns[i].align == Align::Right)
            line.RightAlign(columns[i].start, columns[i].width, texts[i]);
        else
            line.Place(columns[i].start, texts[i]);
    }
}

// One field of a comma data line: at most width characters from start, and the comma that ends
// it at column comma (none: -1).
struct DataColumn
{
    int start;
    int width;
    int comma;
};

// A data line of the table's fields and commas. The second data files of the order reports
// carry a shorter order number: `shrink` columns less from the end of column `shrinkAt` on,
// every later field and comma moving left with it.
template <std::size_t N>
std::string DataLine(int width, const DataColumn (&columns)[N], const std::string_view (&texts)[N], int shrinkAt = -1,
                     int shrink = 0)
{
    ReportLine data(width);
    for (std::size_t i = 0; i < N; ++i) {
        const bool after = shrinkAt >= 0 && int(i) > shrinkAt;
        const bool from = shrinkAt >= 0 && int(i) >= shrinkAt;
        const DataColumn& c = columns[i];
        data.Field(after ? c.start - shrink : c.start, int(i) == shrinkAt ? c.width - shrink : c.width, texts[i]);
        if (c.comma >= 0)
            data.Place(from ? c.comma - shrink : c.comma, ",");
    }
    return data.Text();
}

// ---------------------------------------------------------------------------------------------
// The order record of the open orders and order log reports (146 bytes).

struct OrderRecord
{
    std::string symbol, series, account, remarks, participant, userName;
    int16_t bookType = 0;
    double orderNo = 0;
    int32_t quantity = 0, balance = 0, disclosed = 0, displayed = 0, price = 0, trigger = 0, minFill = 0;
    uint32_t goodTill = 0, entryTime = 0;
    int32_t dealerId = 0;
    int16_t buySell = 0, activity = 0, proClient = 0;
    int32_t modifiedBy = 0;
    uint8_t secondFlags = 0;
    uint8_t flags = 0;
};
OrderRecord ReadOrderRecord(const ReportMessage& msg, std::size_t at);

// The price column of an order: the price, or the order type in its place.
struct PriceColumn
{
    std::string text;  // what the column and the data lines show
    bool word = false; // ATA, ATO or MKT
    bool value = true; // whether the balance value is shown
};

// The texts of one order that its detail lines and its data lines share.
struct OrderTexts
{
    std::string orderNo, buySell, quantity, balance, flags, minFill, trigger, time, disclosed, displayed, proClient,
        validityDays;
    PriceColumn price;
};
// `priceText`, `triggerText` and `flagsText` come formatted by the report, which knows the
// market's price form.
OrderTexts MakeOrderTexts(const OrderRecord& r, const std::string& bookText, const std::string& priceText,
                          const std::string& triggerText, const std::string& flagsText);

// Detail lines 1 and 2 of an order; the two order reports place the price word and the trigger
// price one column apart.
struct OrderDetailLayout
{
    Column line1[7];
    Column line2[8];
};
inline constexpr int kQtyWidth = 9;
// `writeLine` writes the line and clears it.
void PlaceOrderDetailLines(ReportLine& line, const OrderDetailLayout& layout, const OrderRecord& r,
                           const OrderTexts& t, const std::string& memberId, const std::function<void()>& writeLine);

} // namespace kz::reportwriting
