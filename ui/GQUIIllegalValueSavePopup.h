// Drives a combo box of legal values that must also be able to show a
// current value outside them (a setting read from a file that no longer
// matches the list). While no legal value is selected, the combo box shows
// the illegal value first, then a separator and the legal values; selecting
// a legal value through the controller removes the extra entries. An empty
// legal value is shown as a separator and still takes its index.
#pragma once

#include <QObject>

#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"

class QComboBox;

class GQUIIllegalValueSavePopup : public QObject {
    Q_OBJECT
public:
    // The combo box is not owned; it is filled at once with the illegal entry.
    explicit GQUIIllegalValueSavePopup(QComboBox* inComboBox);
    ~GQUIIllegalValueSavePopup() override;

    // The legal value shown as current, or -1 (also while the illegal value shows).
    int32_t GetSelectedIndex() const;
    void SetIllegalValue(const GString& inText);
    void AddValue(const GString& inText);
    void AddValues(const GTable<GString>& inTexts);
    void SetValueToolTip(int32_t inIndex, const GString& inText);
    // Removes the legal values (their tool tips stay) and shows the illegal value.
    void RemoveAllValues();
    int32_t GetValueCount() const { return fValues.GetCount(); }

public Q_SLOTS:
    // Shows legal value inIndex as current; -1 shows the illegal value.
    void SetSelectedIndex(int32_t inIndex);

private:
    void Rebuild(int32_t inIndex);

    QComboBox* fComboBox;
    GTable<GString> fValues;
    GDict<int32_t, GString> fToolTips;
    GString fIllegalText;
    bool fIllegalShown;
};
