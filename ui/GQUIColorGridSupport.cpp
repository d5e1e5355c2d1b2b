/*
 * Helpers that let a colour grid update its controls without the update coming back as a user's
 * edit.
 */
#include "ui/GQUIColorGridSupport.h"

#include <QGridLayout>
#include <QLineEdit>

#include "qtbridge/GBQCSignalBlocker.h"

bool GQUIColorGridSupport::IsEntryEmpty(const QDoubleSpinBox* inEntry)
{
    // Reads the inner line edit because the spin box's value survives clearing the text.
    return inEntry->findChild<QLineEdit*>()->text().isEmpty();
}

// For channel 1, source 2 skips the slider and source 3 skips the entry, so the control in use is
// not rewritten under the user's hand. A source that matches neither, such as -1, refreshes both.
void GQUIColorGridSupport::RefreshChannel(int inSource, int inChannel, QObject* inSlider,
                                          const std::function<void()>& inRefreshSlider, QDoubleSpinBox* inEntry,
                                          double inEntryValue)
{
    if (inSource != 2 * inChannel) {
        GBQCSignalBlocker blocker(inSlider);
        inRefreshSlider();
    }
    if (inSource != 2 * inChannel + 1) {
        GBQCSignalBlocker blocker(inEntry);
        inEntry->setValue(inEntryValue);
    }
}

void GQUIColorGridSupport::AddRow(QGridLayout* ioLayout, int inRow, QWidget* inName, QWidget* inSlider,
                                  QWidget* inEntry, QWidget* inUnit)
{
    ioLayout->addWidget(inName, inRow, 0);
    ioLayout->addWidget(inSlider, inRow, 1);
    ioLayout->addWidget(inEntry, inRow, 2);
    if (inUnit != nullptr)
        ioLayout->addWidget(inUnit, inRow, 3);
}
