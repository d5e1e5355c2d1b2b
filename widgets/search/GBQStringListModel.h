#pragma once
// A string list model that reports every change through one signal, with a few
// conveniences for adding, finding and removing texts.
#include <QModelIndex>
#include <QModelIndexList>
#include <QStringListModel>
#include <QVariant>

class GBQStringListModel : public QStringListModel {
    Q_OBJECT

public:
    explicit GBQStringListModel(QObject* inParent = nullptr);
    GBQStringListModel(const QStringList& inStrings, QObject* inParent = nullptr);

    // Appends the text unless the list already holds it (case-sensitive).
    void addString(const QString& inText);
    void addStrings(const QStringList& inTexts);
    // The first row whose data for the role starts with the value, ignoring case.
    QModelIndex findString(const QVariant& inValue, int inRole = Qt::DisplayRole) const;
    bool removeString(const QVariant& inValue, int inRole = Qt::DisplayRole);
    bool removeIndex(const QModelIndex& inIndex);
    // Removes the rows of the valid indexes, the last first.
    void removeIndexes(const QModelIndexList& inIndexes);
    void sortAscending();

signals:
    void changed();

private:
    void wireChangeSignals();
};
