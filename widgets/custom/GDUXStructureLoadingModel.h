// GDUXStructureLoadingModel: a placeholder model of one cell saying
// "Loading. Please wait..." while a view's real model is being built.
#pragma once

#include <QAbstractItemModel>

class GDUXStructureLoadingModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GDUXStructureLoadingModel(const QString& inHeader, QObject* inParent = nullptr);
    ~GDUXStructureLoadingModel() override;

    QModelIndex index(int inRow, int inColumn, const QModelIndex& inParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& inIndex) const override;
    int rowCount(const QModelIndex& inParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& inParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& inIndex, int inRole = Qt::DisplayRole) const override;
    QVariant headerData(int inSection, Qt::Orientation inOrientation, int inRole = Qt::DisplayRole) const override;

private:
    QString fHeader;
};
