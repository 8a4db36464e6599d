/*
 * Keeps a row's ListItemData pointer in its column 0 under kRole. Set, Get and Take accept only
 * rows inside the model; Take also clears the role, so the model no longer hands the pointer out.
 */
#include "controls/ListItemData.h"

#include <QAbstractItemModel>

bool ListItemData::Set(QAbstractItemModel* model, int row, ListItemData* data)
{
    if (!model || row < 0 || row >= model->rowCount())
        return false;
    return model->setData(model->index(row, 0), QVariant::fromValue(data), kRole);
}

ListItemData* ListItemData::Get(const QAbstractItemModel* model, int row)
{
    if (!model || row < 0 || row >= model->rowCount())
        return nullptr;
    const QVariant v = model->data(model->index(row, 0), kRole);
    // Only a value stored exactly as ListItemData* counts; any other value under the role gives
    // null.
    return v.canConvert<ListItemData*>() && v.metaType() == QMetaType::fromType<ListItemData*>()
               ? v.value<ListItemData*>()
               : nullptr;
}

ListItemData* ListItemData::Take(QAbstractItemModel* model, int row)
{
    ListItemData* data = Get(model, row);
    if (data)
        model->setData(model->index(row, 0), QVariant(), kRole);
    return data;
}
