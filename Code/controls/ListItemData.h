#pragma once
// Data that a row of a list control owns (the row's item data): a record the dialog allocates
// for the row and frees when the list is emptied. Rows keep it in column 0 under kRole.
#include <QMetaType>
#include <Qt>

class QAbstractItemModel;

class ListItemData
{
public:
    virtual ~ListItemData() = default;

    static constexpr int kRole = Qt::UserRole;

    // Gives row `row` the data (the row owns it from now on); false when there is no such row.
    static bool Set(QAbstractItemModel* model, int row, ListItemData* data);
    // The row's data, or null when the row holds none.
    static ListItemData* Get(const QAbstractItemModel* model, int row);
    // Hands the row's data to the caller and leaves the row without data.
    static ListItemData* Take(QAbstractItemModel* model, int row);
};

Q_DECLARE_METATYPE(ListItemData*)
