/*
 * Serves a fixed model of one row and one column whose single cell has no parent and no children.
 */
#include "widgets/custom/GDUXStructureLoadingModel.h"

GDUXStructureLoadingModel::GDUXStructureLoadingModel(const QString& inHeader, QObject* inParent)
    : QAbstractItemModel(inParent), fHeader(inHeader)
{
}

GDUXStructureLoadingModel::~GDUXStructureLoadingModel() = default;

QModelIndex GDUXStructureLoadingModel::index(int inRow, int inColumn, const QModelIndex& inParent) const
{
    // Only row 0, column 0 under the invalid root index exists; hasIndex checks this against
    // rowCount and columnCount.
    if (inRow != 0 || inColumn != 0 || inParent.isValid() || !hasIndex(inRow, inColumn, inParent))
        return QModelIndex();
    return createIndex(0, 0);
}

QModelIndex GDUXStructureLoadingModel::parent(const QModelIndex&) const { return QModelIndex(); }

// Zero rows below a valid index make the cell a leaf; otherwise a tree view could go on expanding
// it.
int GDUXStructureLoadingModel::rowCount(const QModelIndex& inParent) const { return inParent.isValid() ? 0 : 1; }

int GDUXStructureLoadingModel::columnCount(const QModelIndex&) const { return 1; }

QVariant GDUXStructureLoadingModel::data(const QModelIndex& inIndex, int inRole) const
{
    // Other roles get an invalid QVariant, which leaves the view its defaults.
    if (inIndex.row() == 0 && inIndex.column() == 0 && inIndex.isValid() && inRole == Qt::DisplayRole)
        return tr("Loading. Please wait...");
    return QVariant();
}

QVariant GDUXStructureLoadingModel::headerData(int inSection, Qt::Orientation inOrientation, int inRole) const
{
    if (inSection == 0 && inOrientation == Qt::Horizontal && inRole == Qt::DisplayRole)
        return fHeader;
    return QVariant();
}
