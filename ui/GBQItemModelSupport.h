// GBQItemModelSupport: reading an index's text and finding an index by its
// text in a Qt item model.
#pragma once

#include <QModelIndex>
#include <QString>

class QAbstractItemModel;

namespace GBQItemModelSupport {

// GetIndexText with the display role.
bool GetDisplayText(const QModelIndex& inIndex, QString& outText);
// True and the text when the index is valid and its data for the role is a
// string; false otherwise, the out text unchanged.
bool GetIndexText(const QModelIndex& inIndex, int inRole, QString& outText);
// The first index from row 0, column 0, children included, whose data for the
// role equals the text exactly (case counts); invalid when there is none.
QModelIndex FindIndexByText(const QAbstractItemModel* inModel, const QString& inText, int inRole);

}  // namespace GBQItemModelSupport
