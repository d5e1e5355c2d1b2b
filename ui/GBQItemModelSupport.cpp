/*
 * Goes both ways between a model index and its text; a null or empty model or an invalid index
 * leads to false or an invalid index.
 */
#include "ui/GBQItemModelSupport.h"

#include <QAbstractItemModel>
#include <QVariant>

namespace GBQItemModelSupport {

bool GetDisplayText(const QModelIndex& inIndex, QString& outText)
{
    return GetIndexText(inIndex, Qt::DisplayRole, outText);
}

bool GetIndexText(const QModelIndex& inIndex, int inRole, QString& outText)
{
    if (!inIndex.isValid())
        return false;
    const QVariant value = inIndex.data(inRole);
    // Another type is refused, not converted: an integer 5 gives false, not "5".
    if (value.type() != QVariant::String)
        return false;
    outText = value.toString();
    return true;
}

QModelIndex FindIndexByText(const QAbstractItemModel* inModel, const QString& inText, int inRole)
{
    if (inModel == nullptr)
        return QModelIndex();
    const QModelIndex start = inModel->index(0, 0);
    if (!start.isValid())
        return QModelIndex();
    // The search stays in the start index's column, 0, and the limit of 1 ends it at the first
    // hit.
    const QModelIndexList hits =
        inModel->match(start, inRole, inText, 1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

}  // namespace GBQItemModelSupport
