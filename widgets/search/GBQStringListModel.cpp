/*
 * Extends a string list model so that inserts, removals, moves, resets and changes of layout,
 * header or data all come out as the one signal changed. An operation that raises several of the
 * model's signals is reported once for each. Adding skips texts already held, and removal by value
 * first looks up an index and then removes its row.
 */
#include "widgets/search/GBQStringListModel.h"

#include <algorithm>

GBQStringListModel::GBQStringListModel(QObject* inParent) : QStringListModel(inParent)
{
    wireChangeSignals();
}

GBQStringListModel::GBQStringListModel(const QStringList& inStrings, QObject* inParent)
    : QStringListModel(inStrings, inParent)
{
    wireChangeSignals();
}

void GBQStringListModel::wireChangeSignals()
{
    connect(this, &QAbstractItemModel::columnsInserted, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::columnsMoved, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::columnsRemoved, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::dataChanged, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::headerDataChanged, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::layoutChanged, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::modelReset, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::rowsInserted, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::rowsMoved, this, &GBQStringListModel::changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &GBQStringListModel::changed);
}

void GBQStringListModel::addString(const QString& inText)
{
    // setStringList resets the whole model, so a real addition is reported as a reset, while a
    // duplicate returns before any signal.
    QStringList strings = stringList();
    if (strings.contains(inText, Qt::CaseSensitive))
        return;
    strings.append(inText);
    setStringList(strings);
}

void GBQStringListModel::addStrings(const QStringList& inTexts)
{
    // Each text goes through addString, so one repeated within inTexts is added once, and each
    // addition is reported separately.
    for (const QString& text : inTexts)
        addString(text);
}

QModelIndex GBQStringListModel::findString(const QVariant& inValue, int inRole) const
{
    const QModelIndexList hits = match(index(0, 0), inRole, inValue, 1,
                                       Qt::MatchStartsWith | Qt::MatchWrap);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

bool GBQStringListModel::removeString(const QVariant& inValue, int inRole)
{
    return removeIndex(findString(inValue, inRole));
}

bool GBQStringListModel::removeIndex(const QModelIndex& inIndex)
{
    // A failed search arrives here as an invalid index, so removeString then returns false and
    // changes nothing.
    if (!inIndex.isValid())
        return false;
    return removeRows(inIndex.row(), 1);
}

void GBQStringListModel::removeIndexes(const QModelIndexList& inIndexes)
{
    QModelIndexList sorted = inIndexes;
    std::sort(sorted.begin(), sorted.end());
    // An index listed twice names one row: removing it twice would take a
    // second, unlisted row.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Going from the bottom up leaves the rows still to be removed in place: removing row 1 before
    // row 3 would move the latter to row 2.
    for (int i = sorted.size() - 1; i >= 0; --i) {
        if (sorted.at(i).isValid())
            removeRows(sorted.at(i).row(), 1);
    }
}

void GBQStringListModel::sortAscending()
{
    sort(0, Qt::AscendingOrder);
}
