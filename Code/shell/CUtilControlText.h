#pragma once
// The shared services that work on a control: the decimal filter of an edit field and the
// fixed-width text lines made from a list for printing.
#include "platform/KzTypes.h"
#include <QStringList>

class QLineEdit;
class QAbstractItemModel;

class CUtilControlText {
public:
    // Corrects the field's text as the user types (digits and one point, bounded parts).
    static void CheckDecimalText(QLineEdit* edit, i16 maxIntegerDigits, i16 maxDecimalDigits);

    // Turns rows and columns of a list (its model's horizontal header holds the column texts and
    // their alignment) into text lines; 1 when lines were made, 0 for a negative first row or column.
    static int ListControlToLines(const QAbstractItemModel* list, QStringList& out, int firstRow, int firstColumn,
                                  int lastRow, int lastColumn, int withHeader, int clear, const QString& separator,
                                  int useFormat);
    // Length of the longest item text of the column over all rows; 0 for an empty list.
    static int GetColumnTextWidth(const QAbstractItemModel* list, int column);
};
