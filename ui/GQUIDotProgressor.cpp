/*
 * Lines up stages as dots in row 0 of a grid, with a shared label in row 1 for when a stage's own
 * label is too wide to stand under its dot. Build must run before AddStage, which finds the grid
 * through layout(). fCurrentStage starts at -1 and moves only forward through SetStage until Reset
 * puts it back. A current stage that SetCurrentStageState has marked as failed blocks SetStage.
 */
#include "ui/GQUIDotProgressor.h"

#include <QGridLayout>
#include <QLabel>

#include "ui/GQUIDotProgressItem.h"

GQUIDotProgressor::GQUIDotProgressor(QWidget* inParent)
    : QWidget(inParent), fCurrentStage(-1), fColumnWidth(0), fDotCount(0), fSharedLabel(nullptr),
      fSharedLabelMode(false)
{
    Build();
}

GQUIDotProgressor::GQUIDotProgressor(const QImage& inPicture0, const QImage& inPicture1, const QImage& inPicture2,
                                     const QImage& inPicture3, const QImage& inPicture4, QWidget* inParent)
    : QWidget(inParent), fCurrentStage(-1), fColumnWidth(0), fDotCount(0), fSharedLabel(nullptr),
      fSharedLabelMode(false)
{
    fPictures << inPicture0 << inPicture1 << inPicture2 << inPicture3 << inPicture4;
    Build();
}

GQUIDotProgressor::~GQUIDotProgressor() = default;

void GQUIDotProgressor::Build()
{
    fSharedLabel = new QLabel;
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // The column span of -1 reaches to the grid's last column, so the label stays centred under
    // the row as stages are added.
    grid->addWidget(fSharedLabel, 1, 0, 1, -1, Qt::AlignHCenter);
    fSharedLabel->hide();
    setLayout(grid);
}

int GQUIDotProgressor::AddStage(const QChar& inSymbol, const QString& inLabel, const QVariant& inData)
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid == nullptr)
        return -1;
    auto* dot = fPictures.isEmpty() ? new GQUIDotProgressItem(inSymbol, inLabel)
                                    : new GQUIDotProgressItem(fPictures, inLabel);
    grid->addWidget(dot, 0, fDotCount, 1, 1);
    ++fDotCount;
    // Measured while the new dot still shows its label, so the label's width counts. Shared mode
    // is not left again: the earlier dots lose their labels here, and the new one, not yet in
    // fStages, just below.
    if (dot->sizeHint().width() > cSharedLabelWidth) {
        fSharedLabel->show();
        fSharedLabelMode = true;
        for (const auto& stage : fStages)
            stage.first->SetShowLabel(false);
    }
    dot->SetShowLabel(!fSharedLabelMode);
    // The width only grows, so the columns keep it even after the labels that caused it are
    // hidden.
    fColumnWidth = qMax(fColumnWidth, dot->sizeHint().width());
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnMinimumWidth(column, fColumnWidth);
    fStages.append(qMakePair(dot, inData));
    updateGeometry();
    // The grid also holds the shared label, so this is the number of stages: 1 after the first.
    const int result = grid->count() - 1;
    if (fSharedLabelMode)
        return result;
    bool narrow = false;
    for (int i = 1; i < fStages.size(); ++i) {
        // The space between neighbours is half the slack of each column: a column width of 100
        // with items 90 and 80 wide gives 5 + 10 = 15. Each pair is checked again, since the new
        // stage may have widened the columns.
        const int gap = (fColumnWidth - fStages.at(i).first->sizeHint().width()) / 2 +
                        (fColumnWidth - fStages.at(i - 1).first->sizeHint().width()) / 2;
        narrow = narrow || gap < cMinimumGap;
    }
    grid->setHorizontalSpacing(narrow ? cNarrowSpacing : 0);
    return result;
}

bool GQUIDotProgressor::SetStage(int inIndex)
{
    if (inIndex <= fCurrentStage || inIndex >= fStages.size())
        return false;
    // A failed stage stops the move before anything has changed, while a warning stays as it is.
    // Stages jumped over aren't touched: going from 0 to 2 leaves 1 waiting.
    if (IsValidStage(fCurrentStage)) {
        GQUIDotProgressItem* current = fStages.at(fCurrentStage).first;
        if (current->GetState() == GQUIDotProgressItem::cCurrent)
            current->SetState(GQUIDotProgressItem::cDone);
        else if (current->GetState() == GQUIDotProgressItem::cFailed)
            return false;
    }
    fCurrentStage = inIndex;
    GQUIDotProgressItem* next = fStages.at(inIndex).first;
    fSharedLabel->setText(next->GetLabel());
    next->SetState(GQUIDotProgressItem::cCurrent);
    emit StageChanged();
    return true;
}

void GQUIDotProgressor::SetCurrentStageState(int inState)
{
    if (!IsValidStage(fCurrentStage))
        return;
    GQUIDotProgressItem* current = fStages.at(fCurrentStage).first;
    fSharedLabel->setText(current->GetLabel());
    // No StageChanged follows, as the index stays the same. Passing cCurrent to a dot that already
    // blinks stops its blinking.
    current->SetState(inState);
}

void GQUIDotProgressor::Reset()
{
    for (const auto& stage : fStages)
        stage.first->SetState(GQUIDotProgressItem::cWaiting);
    fCurrentStage = -1;
    emit StageChanged();
}

GQUIDotProgressItem* GQUIDotProgressor::GetItem(int inIndex) const
{
    return IsValidStage(inIndex) ? fStages.at(inIndex).first : nullptr;
}

QVariant GQUIDotProgressor::GetData(int inIndex, int inRole) const
{
    // Data is kept for Qt::UserRole alone; another role gives an invalid QVariant, just as a bad
    // index does.
    if (inRole != Qt::UserRole || !IsValidStage(inIndex))
        return QVariant();
    return fStages.at(inIndex).second;
}

int GQUIDotProgressor::FindData(const QVariant& inValue, int inRole) const
{
    if (inRole != Qt::UserRole)
        return -1;
    // Among equal values the first stage wins.
    for (int i = 0; i < fStages.size(); ++i)
        if (fStages.at(i).second == inValue)
            return i;
    return -1;
}

QString GQUIDotProgressor::GetLabel(int inIndex) const
{
    return IsValidStage(inIndex) ? fStages.at(inIndex).first->GetLabel() : QString();
}
