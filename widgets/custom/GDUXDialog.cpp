/*
 * Clears the context-help hint after construction, whatever flags the caller passed.
 */
#include "widgets/custom/GDUXDialog.h"

GDUXDialog::GDUXDialog(QWidget* inParent, Qt::WindowFlags inFlags) : QDialog(inParent, inFlags)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

GDUXDialog::~GDUXDialog() = default;
