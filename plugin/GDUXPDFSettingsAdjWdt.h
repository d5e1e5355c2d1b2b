// GDUXPDFSettingsAdjWdt: the page-adjustment panel of the export dialog:
// bleed (none, an own amount or the document's), slug area, spreads and the
// printer's marks with their weight and offset. It shows and stores the page
// adjustments of one export (GPluginSettings); it keeps nothing of its own.
// Amounts are held in points and shown in the user's unit; each takes 0 (no
// amount) to six inches (GDUXAmountSpinBox). The controls are
// made in the order of the panel's rows, which is the order Tab follows:
// the marks, weight and offset, bleed, slug area, spreads. Its slots let no
// exception into Qt's event loop (GIDDQPEdgeSupport).
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class GDUXAmountSpinBox;
class GPluginSettings;
class GString;

class GDUXPDFSettingsAdjWdt : public QWidget {
    Q_OBJECT
public:
    explicit GDUXPDFSettingsAdjWdt(QWidget* inParent = nullptr);
    ~GDUXPDFSettingsAdjWdt() override;

    void ReadSettings(const GPluginSettings& inSettings);
    // Does nothing while the panel is being filled.
    void WriteSettings(GPluginSettings& ioSettings) const;

    void SetSlugAreaVisible(bool inVisible);
    void SetPrintSpreadsVisible(bool inVisible);
    void SetBleedMarkVisible(bool inVisible);
    // The weight label and list together.
    void SetMarkWeightVisible(bool inVisible);

    // False exactly when bleed, slug area, spreads and all marks are off,
    // the offset is not above 0 and the weight is 0.25 pt.
    bool HasAdjustments() const;

    // The first enabled amount box that shows a typed text it does not take
    // (GDUXAmountSpinBox::HasRefusedText), with what the user reads of it:
    // the box by the name its label shows, the text and why; null, the
    // message untouched, when there is none.
    QWidget* FindRefusedAmount(GString& outMessage) const;

Q_SIGNALS:
    // After every change of a control (not while filling from settings).
    void DataChanged();

private Q_SLOTS:
    void OnBleedValueChecked(int inState);
    void OnUseDocSettingsChecked(int inState);
    void OnPrinterMarksChecked(int inState);
    void OnPrinterMarkItemChecked(int inState);

private:
    void BuildUI();
    void ApplyEnabling();
    // The five marks counted for "all marks" (the bleed marks only while shown).
    bool AllMarksChecked() const;
    bool NoMarkChecked() const;

    bool fLoading;
    QCheckBox* fBleed;
    GDUXAmountSpinBox* fBleedAmount;
    QCheckBox* fDocumentBleed;
    QCheckBox* fSlugArea;
    QCheckBox* fSpreads;
    QCheckBox* fAllMarks;
    QLabel* fWeightLabel;
    QComboBox* fWeight;
    QLabel* fOffsetLabel;
    GDUXAmountSpinBox* fOffset;
    QCheckBox* fColorBars;
    QCheckBox* fPageInfo;
    QCheckBox* fCrop;
    QCheckBox* fBleedMarks;
    QCheckBox* fRegistration;
};
