#pragma once
// The settings menu of the search widget: a Ctrl+click toggles the action
// under the mouse and reports it without closing the menu, so several
// settings can be changed in one go.
#include <QMenu>

class SearchWidgetMenu : public QMenu {
public:
    explicit SearchWidgetMenu(QWidget* inParent = nullptr) : QMenu(inParent) {}

protected:
    void mouseReleaseEvent(QMouseEvent* inEvent) override;
};
