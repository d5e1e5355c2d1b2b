/*
 * Swaps the one widget shown in a margin-free layout, starting from an empty placeholder pane.
 */
#include "ui/GQUIPaneHolder.h"

#include <QVBoxLayout>

GQUIPaneHolder::GQUIPaneHolder(QWidget* inParent) : QWidget(inParent), fPane(new QWidget(this)), fLayout(new QVBoxLayout)
{
    fLayout->setContentsMargins(0, 0, 0, 0);
    fLayout->addWidget(fPane);
    setLayout(fLayout);
}

GQUIPaneHolder::~GQUIPaneHolder() = default;

void GQUIPaneHolder::SetPane(QWidget* inPane, bool inDeleteOld)
{
    if (inPane == fPane)
        return;
    // A held pane deleted elsewhere has nulled the pointer and left the layout, so takeAt(0) then
    // gives null, which delete accepts.
    if (fPane != nullptr)
        fPane->hide();
    // Only the layout's item goes; its widget is the old pane.
    delete fLayout->takeAt(0);
    if (inPane != nullptr)
        fLayout->addWidget(inPane);
    updateGeometry();
    if (inDeleteOld && fPane != nullptr)
        delete fPane;
    fPane = inPane;
}
