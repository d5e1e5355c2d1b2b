// GQUIWizard: the base of the library's multi-page assistants. A QWizard
// with the rules of the library's dialogs (default parent inside the host,
// application-modal, no context-help button, the host's notifications
// around the modal loop) and the library's side picture.
#pragma once

#include <QWizard>

#include "core/GString.h"

class GQUIWizard : public QWizard {
    Q_OBJECT
public:
    enum : int { cWatermarkHeight = 310 };
    static const char* const cWatermarkFile;  // "GQUIWizardWin620x440.bmp"

    explicit GQUIWizard(const GString& inTitle, QWidget* inParent = nullptr);
    ~GQUIWizard() override;

    // Runs between the host's modal-opened and modal-closed notifications;
    // the closed one also when an exception leaves the loop.
    int exec() override;
};
