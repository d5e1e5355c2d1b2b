#pragma once
// The magnifier button at the left of the search widget; a press opens its
// menu below the widget.
#include <QAbstractButton>

class QMenu;

class SearchButton : public QAbstractButton {
public:
    explicit SearchButton(QWidget* inParent = nullptr) : QAbstractButton(inParent) {}

    void setMenu(QMenu* inMenu) { fMenu = inMenu; }
    QMenu* menu() const { return fMenu; }

protected:
    void mousePressEvent(QMouseEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    QMenu* fMenu = nullptr;
};
