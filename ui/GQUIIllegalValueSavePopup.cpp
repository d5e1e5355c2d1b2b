/*
 * Rebuilds the whole combo box from the stored legal values, tool tips and illegal text whenever
 * one of them or the selection changes. Most callers pass GetSelectedIndex to Rebuild, so the
 * current choice survives the refill. Legal indices and combo box positions differ by
 * cIllegalItems while the illegal entry shows, and fIllegalShown records which case holds.
 */
#include "ui/GQUIIllegalValueSavePopup.h"

#include <QComboBox>

#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GBQCStringSupport.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUISupport.h"

namespace {

// Items ahead of the legal values while the illegal value shows: the
// illegal entry and its separator.
const int32_t cIllegalItems = 2;

}  // namespace

GQUIIllegalValueSavePopup::GQUIIllegalValueSavePopup(QComboBox* inComboBox)
    : QObject(nullptr), fComboBox(inComboBox), fToolTips(7), fIllegalText(" "), fIllegalShown(false)
{
    GQUISupport::SetUniformPopupItemSizes(fComboBox);
    Rebuild(-1);
}

GQUIIllegalValueSavePopup::~GQUIIllegalValueSavePopup() = default;

int32_t GQUIIllegalValueSavePopup::GetSelectedIndex() const
{
    // With the illegal entry showing, position 3 is legal value 1, while position 0 gives -2 and
    // is reported as -1.
    int32_t index = fComboBox->currentIndex();
    if (fIllegalShown)
        index -= cIllegalItems;
    return index < 0 || index >= fValues.GetCount() ? -1 : index;
}

void GQUIIllegalValueSavePopup::SetSelectedIndex(int32_t inIndex)
{
    Rebuild(inIndex);
}

void GQUIIllegalValueSavePopup::SetIllegalValue(const GString& inText)
{
    fIllegalText = inText;
    // If the user has meanwhile picked a legal value in the box, this rebuild keeps that value and
    // drops the illegal entry.
    if (fIllegalShown)
        Rebuild(GetSelectedIndex());
}

void GQUIIllegalValueSavePopup::AddValue(const GString& inText)
{
    fValues.Append(inText);
    Rebuild(GetSelectedIndex());
}

void GQUIIllegalValueSavePopup::AddValues(const GTable<GString>& inTexts)
{
    fValues.Append(inTexts);
    Rebuild(GetSelectedIndex());
}

void GQUIIllegalValueSavePopup::SetValueToolTip(int32_t inIndex, const GString& inText)
{
    // Keyed by index, not by text, so the tip goes to whichever value holds that index at a
    // rebuild.
    fToolTips.Set(inIndex, inText);
    Rebuild(GetSelectedIndex());
}

void GQUIIllegalValueSavePopup::RemoveAllValues()
{
    fValues.RemoveAll();
    Rebuild(-1);
}

void GQUIIllegalValueSavePopup::Rebuild(int32_t inIndex)
{
    // Clearing and refilling would otherwise emit index changes that no user made.
    GBQCSignalBlocker blocker(fComboBox);
    fComboBox->clear();
    fIllegalShown = inIndex == -1;
    if (fIllegalShown) {
        fComboBox->addItem(GQStringSupport::ToQString(fIllegalText));
        if (fValues.GetCount() > 0)
            fComboBox->insertSeparator(1);
    }
    for (int32_t i = 0; i < fValues.GetCount(); ++i) {
        // The separator takes one position, which keeps positions and legal indices aligned.
        if (fValues[i].IsEmpty()) {
            fComboBox->insertSeparator(fComboBox->count());
            continue;
        }
        fComboBox->addItem(GQStringSupport::ToQString(fValues[i]));
        const GString* toolTip = fToolTips.Find(i);
        if (toolTip != nullptr && !toolTip->IsEmpty())
            fComboBox->setItemData(fComboBox->count() - 1,
                                   GBQCStringSupport::FormatToolTip(GQStringSupport::ToQString(*toolTip)),
                                   Qt::ToolTipRole);
    }
    if (fIllegalShown)
        fComboBox->setCurrentIndex(0);
    else
        fComboBox->setCurrentIndex(inIndex);
}
