// GQUIPaneHolder: a container that shows one exchangeable pane at a time.
// A pane exchanged out is hidden and stays the caller's unless the holder is
// told to delete it; a hidden pane set again is shown by the caller. The
// holder forgets a pane that someone else deletes while it is held.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/GNonCopyable.h"

class QVBoxLayout;

class GQUIPaneHolder : public QWidget, public GNonCopyable {
public:
    explicit GQUIPaneHolder(QWidget* inParent = nullptr);
    ~GQUIPaneHolder() override;

    QWidget* GetPane() const { return fPane; }
    // Nothing happens for the pane already held.
    void SetPane(QWidget* inPane, bool inDeleteOld);

private:
    QPointer<QWidget> fPane;
    QVBoxLayout* fLayout;
};
