// GQUIDotProgressor: the stages of a multi-step operation as a row of dots
// with labels; the current stage blinks, finished stages turn dark green, a
// failed stage red. Each stage may carry a caller value. When a dot grows
// wider than 96 pixels, the labels move into one shared label under the row
// and the dots show theirs as tooltips.
#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

class GQUIDotProgressItem;
class QLabel;

class GQUIDotProgressor : public QWidget {
    Q_OBJECT
public:
    enum : int { cSharedLabelWidth = 96, cMinimumGap = 6, cNarrowSpacing = 8 };

    // Colour mode.
    explicit GQUIDotProgressor(QWidget* inParent = nullptr);
    // Picture mode: a picture for each of the five states.
    GQUIDotProgressor(const QImage& inPicture0, const QImage& inPicture1, const QImage& inPicture2,
                      const QImage& inPicture3, const QImage& inPicture4, QWidget* inParent = nullptr);
    ~GQUIDotProgressor() override;

    // The number of stages after the addition, or -1 when the layout is not
    // the progressor's grid.
    int AddStage(const QChar& inSymbol, const QString& inLabel, const QVariant& inData = QVariant());
    // Moves on to a later stage (0-based): false for a stage not after the
    // current one, beyond the last, or when the current stage failed.
    bool SetStage(int inIndex);
    void SetCurrentStageState(int inState);
    // Every dot waiting, no current stage.
    void Reset();

    int GetCurrentStage() const { return fCurrentStage; }
    int GetStageCount() const { return fStages.size(); }
    GQUIDotProgressItem* GetItem(int inIndex) const;
    bool IsSharedLabelMode() const { return fSharedLabelMode; }
    QLabel* GetSharedLabel() const { return fSharedLabel; }

    // Stages count from 0 to count - 1; other indices give an invalid value
    // or an empty text.
    QVariant GetData(int inIndex, int inRole = Qt::UserRole) const;
    int FindData(const QVariant& inValue, int inRole = Qt::UserRole) const;
    QString GetLabel(int inIndex) const;

Q_SIGNALS:
    void StageChanged();

private:
    void Build();
    bool IsValidStage(int inIndex) const { return inIndex >= 0 && inIndex < fStages.size(); }

    int fCurrentStage;
    QList<QPair<GQUIDotProgressItem*, QVariant>> fStages;
    QList<QImage> fPictures;
    int fColumnWidth;
    int fDotCount;
    QLabel* fSharedLabel;
    bool fSharedLabelMode;
};
