#pragma once
// The signal and slot interface of a platform implementation of the search
// field. This system has no such implementation; the slots do nothing here.
#include <QString>
#include <QWidget>

class GBQSearchFieldImp : public QWidget {
    Q_OBJECT

public:
    explicit GBQSearchFieldImp(QWidget* inParent = nullptr) : QWidget(inParent) {}

signals:
    void searchTextChanged();

public slots:
    virtual void setSearchText(QString inValue) { Q_UNUSED(inValue); }
    virtual void setInactiveText(QString inValue) { Q_UNUSED(inValue); }
};
