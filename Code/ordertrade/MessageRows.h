#pragma once
// The text rows of a message record as the order and trade lines fill them: rows of 150
// characters and a terminating zero, one after another, each append cut at the row's end. A
// writer stays on one row until it is moved on; the record's row count is the caller's.
#include "hostmsg/OrderTradeTypes.h"

#include <cstddef>
#include <string>

class MessageRows {
public:
    static constexpr std::size_t kRowMax = 150;
    static constexpr int kRows = 4;

    // Row `row` (1 to 4) of the record, continuing after what it holds.
    MessageRows(OT_MESSAGE_RECORD* rec, int row = 1);

    MessageRows& Text(const char* text);
    MessageRows& Text(const std::string& text) { return Text(text.c_str()); }
    // At most `n` characters of `text`, ending early at a zero byte.
    MessageRows& Text(const char* text, std::size_t n);
    MessageRows& Blanks(int n);
    MessageRows& Tab() { return Text("\t"); }
    // Trailing blanks reduced to `n`, or `n` added when the row ends in another character.
    MessageRows& EndInBlanks(int n);
    MessageRows& TrimTrailing();
    // Moves to row `row` and starts it with two tabs and `blanks` blanks.
    MessageRows& Continue(int row, int blanks);
    MessageRows& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int Row() const { return m_row; }
    char* Current() const;
    OT_MESSAGE_RECORD* Record() const { return m_rec; }

    // Where the writer stands: its row and how long that row is.
    struct Mark {
        int row = 1;
        std::size_t at = 0;
    };
    Mark Here() const;
    // What was written since `mark` as one line of text: the rows joined, tabs and runs of
    // blanks made one blank, no blank at either end.
    std::string Since(const Mark& mark) const;

private:
    OT_MESSAGE_RECORD* m_rec;
    int m_row;
};
