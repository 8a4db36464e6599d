/*
 * Text helpers for Qt controls. CheckDecimalText passes an edit field's text and caret through the
 * shared decimal filter and writes back only what changed. ListControlToLines builds fixed-width
 * lines from a model. Each column's width is its longest cell, or its header text when a header
 * line is wanted. Cells are joined with the separator and padded by the header's alignment when
 * useFormat is set; otherwise they are centred.
 */
#include "shell/CUtilControlText.h"
#include "core/UtilText.h"

#include <QAbstractItemModel>
#include <QLineEdit>

#include <cstdlib>
#include <string>
#include <vector>

void CUtilControlText::CheckDecimalText(QLineEdit* edit, i16 maxIntegerDigits, i16 maxDecimalDigits)
{
    if (!edit)
        return;
    std::string text = edit->text().toStdString();
    const int caret = edit->cursorPosition();
    int newCaret = caret;
    const std::string before = text;
    // The caret goes in as caret and comes back as newCaret, where the filter wants it.
    UtilText::CheckDecimalTextValue(text, caret, maxIntegerDigits, maxDecimalDigits, newCaret);
    // setText moves the caret to the end, so an unchanged text is not written back.
    if (text == before)
        return;
    edit->setText(QString::fromStdString(text));
    // The caret is clamped in case the filter shortened the text past it.
    edit->setCursorPosition(std::min<int>(newCaret, static_cast<int>(text.size())));
}

namespace {

// 0 left, 1 right, 2 centred: the header item's format as the list keeps it.
int HeaderFormat(const QAbstractItemModel* list, int column)
{
    const QVariant v = list->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    if (!v.isValid())
        return 0;
    const int align = v.toInt();
    // Right is tested first, so an alignment carrying both flags counts as right.
    if (align & Qt::AlignRight)
        return 1;
    if (align & Qt::AlignHCenter)
        return 2;
    return 0;
}

QString Centred(const QString& text, int width)
{
    const int d = std::abs(width - static_cast<int>(text.size()));
    // Odd padding goes to the right: "ab" in a width of 5 gets one space before and two after.
    return QString(d / 2, QLatin1Char(' ')) + text + QString(d / 2 + d % 2, QLatin1Char(' '));
}

} // namespace

int CUtilControlText::GetColumnTextWidth(const QAbstractItemModel* list, int column)
{
    if (!list)
        return 0;
    int width = 0;
    for (int r = 0; r < list->rowCount(); ++r)
        width = std::max(width, static_cast<int>(list->data(list->index(r, column)).toString().size()));
    return width;
}

int CUtilControlText::ListControlToLines(const QAbstractItemModel* list, QStringList& out, int firstRow,
                                         int firstColumn, int lastRow, int lastColumn, int withHeader, int clear,
                                         const QString& separator, int useFormat)
{
    if (!list || firstRow < 0 || firstColumn < 0)
        return 0;
    const int n = list->columnCount();
    if (lastColumn >= n)
        lastColumn = n - 1;
    if (clear)
        out.clear();
    // Widths and formats indexed by column number, so a first column other than 0 lines up
    // with or without the header line.
    std::vector<int> width(static_cast<std::size_t>(std::max(n, 0)), 0);
    std::vector<int> format(width.size(), 0);
    // Without a header line, widths and formats are filled for every column; with one, only for
    // the chosen range.
    if (!withHeader) {
        for (int c = 0; c < n; ++c) {
            if (useFormat)
                format[c] = HeaderFormat(list, c);
            width[c] = GetColumnTextWidth(list, c);
        }
    } else {
        QString header;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const QString text = list->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (useFormat)
                format[c] = HeaderFormat(list, c);
            // A header longer than every cell widens the column.
            width[c] = std::max(GetColumnTextWidth(list, c), static_cast<int>(text.size()));
            if (c > firstColumn)
                header += separator;
            header += Centred(text, width[c]);
        }
        out.append(header);
    }
    const int rows = list->rowCount();
    if (lastRow >= rows)
        lastRow = rows - 1;
    for (int r = firstRow; r <= lastRow; ++r) {
        QString line;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const QString cell = list->data(list->index(r, c)).toString();
            const int d = std::abs(width[c] - static_cast<int>(cell.size()));
            if (c > firstColumn)
                line += separator;
            // Right-aligned cells are padded on the left. With useFormat, left cells are padded on
            // the right and centred ones centred. Without it, every format stays 0, so all cells
            // are centred.
            if (format[c] == 1)
                line += QString(d, QLatin1Char(' ')) + cell;
            else if (useFormat && format[c] != 2)
                line += cell + QString(d, QLatin1Char(' '));
            else
                line += Centred(cell, width[c]);
        }
        out.append(line);
    }
    // Also 1 when the clamped range is empty and only a header line, or no line, was made.
    return 1;
}
