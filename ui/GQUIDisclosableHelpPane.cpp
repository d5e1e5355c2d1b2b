/*
 * Shows and hides a help text area and lets a chosen window's height follow it. The button's slot
 * and SetDisclosed both change fDisclosed and leave the rest to ApplyState, which updates the text
 * area, the button's text and the window and then emits ShowHelpPressed. The text area is
 * registered with GQUIHelpHandler under the pane's parent, and the destructor unregisters it
 * through that parent.
 */
#include "ui/GQUIDisclosableHelpPane.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUIHelpHandler.h"

GQUIDisclosableHelpPane::GQUIDisclosableHelpPane(QWidget* inParent, QLayout* inExtraHeaderLayout)
    : QWidget(inParent), fDisclosed(false), fToggleButton(nullptr), fTextArea(nullptr), fHeaderLayout(nullptr),
      fWindowToResize(nullptr)
{
    fToggleButton = new QPushButton(GQStringSupport::StringIDToQString(cShowHelpString));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(fToggleButton);
    fHeaderLayout = new QHBoxLayout;
    fHeaderLayout->addLayout(buttonRow);
    fHeaderLayout->addStretch(0);
    if (inExtraHeaderLayout != nullptr)
        fHeaderLayout->addLayout(inExtraHeaderLayout);
    fTextArea = new QTextEdit;
    fTextArea->setReadOnly(true);
    fTextArea->resize(fTextArea->width(), cHelpHeight);
    fTextArea->setFixedHeight(cHelpHeight);
    fTextArea->hide();
    GQUIHelpHandler::RegisterHelpPane(parentWidget(), fTextArea);
    auto* layout = new QVBoxLayout;
    layout->addLayout(fHeaderLayout);
    layout->addStretch(0);
    layout->addWidget(fTextArea, 1);
    setLayout(layout);
    // Gives the button its first text. No resize target is set yet, so no window changes size
    // here.
    ApplyState();
    connect(fToggleButton, &QPushButton::clicked, this,
            GQUIEdgeSupport::Guarded(this, &GQUIDisclosableHelpPane::ToggleDisclosed));
}

GQUIDisclosableHelpPane::~GQUIDisclosableHelpPane()
{
    // The parent is looked up again, so the pane must still have the one it was registered under.
    GQUIHelpHandler::UnregisterHelpPane(parentWidget());
}

void GQUIDisclosableHelpPane::SetDisclosed(bool inDisclosed)
{
    // ApplyState changes the window by a step relative to its present size, so without this test a
    // repeated call would grow or shrink it twice.
    if (inDisclosed == fDisclosed)
        return;
    fDisclosed = inDisclosed;
    ApplyState();
}

void GQUIDisclosableHelpPane::ToggleDisclosed()
{
    fDisclosed = !fDisclosed;
    ApplyState();
}

void GQUIDisclosableHelpPane::AddHeaderLayout(QLayout* inLayout)
{
    fHeaderLayout->addLayout(inLayout);
    updateGeometry();
}

void GQUIDisclosableHelpPane::ApplyState()
{
    // The window's sizes are read before the text area changes: showing it
    // lets the window's layout grow the window and its minimum at once, and
    // the pane's step added to those would count the text area twice.
    const QSize size = fWindowToResize != nullptr ? fWindowToResize->size() : QSize();
    const QSize minimum = fWindowToResize != nullptr ? fWindowToResize->minimumSize() : QSize();
    fTextArea->setVisible(fDisclosed);
    // The two texts have consecutive IDs: 11010050 while closed, 11010051 while disclosed.
    fToggleButton->setText(
        GQStringSupport::StringIDToQString(cShowHelpString + (fDisclosed ? 1 : 0)));
    if (fWindowToResize != nullptr) {
        if (fDisclosed) {
            fWindowToResize->resize(size.width(), size.height() + cResizeStep);
            fWindowToResize->setMinimumSize(minimum.width(), minimum.height() + cResizeStep);
        } else {
            // The minimum is lowered before the resize, because a window can't go below it: one at
            // height 266 with minimum 266 would stay there instead of shrinking to 200.
            fWindowToResize->setMinimumSize(minimum.width(), minimum.height() - cResizeStep);
            fWindowToResize->resize(size.width(), size.height() - cResizeStep);
        }
    }
    updateGeometry();
    emit ShowHelpPressed();
}
