// GQUIModalScope: tells the host that a modal window of the library runs for
// the lifetime of the scope (GQUILayer::NotifyModalOpened at construction,
// NotifyModalClosed at destruction), so the closed call also comes when an
// exception leaves the modal loop and the host never stays modal.
#pragma once

#include <QWidget>

class GQUIModalScope {
public:
    explicit GQUIModalScope(WId inWindow);
    ~GQUIModalScope();
    GQUIModalScope(const GQUIModalScope&) = delete;
    GQUIModalScope& operator=(const GQUIModalScope&) = delete;

private:
    WId fWindow;
};
