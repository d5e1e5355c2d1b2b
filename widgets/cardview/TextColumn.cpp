/*
 * Draws rows of elided text and moves rows from one column to another. Linking points the partner
 * at this column's row list, so both work on the same rows and the same stored display texts.
 * Painting records the elided text of each row it reaches, and the tool tip compares it with the
 * full text to tell whether the row was cut. One row height at the top stays free, which is why
 * drawing, tool tips and capacity all count one row more.
 */
#include "widgets/cardview/TextColumn.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include "widgets/cardview/CardTextSupport.h"

TextColumn::TextColumn(QWidget* inHost) : ViewWidgetBase(inHost)
{
    setSize(150, 65);
}

TextColumn::~TextColumn()
{
    // A linked partner must not keep showing rows that die with this column.
    if (fPartner != nullptr) {
        if (fPartner->fShownRows == &fOwnRows)
            fPartner->fShownRows = &fPartner->fOwnRows;
        fPartner->fPartner = nullptr;
    }
}

void TextColumn::addRow(const QString& inText, int inId)
{
    fOwnRows.append(Row{inText, inText, inId});
}

void TextColumn::setWidth(float inWidth)
{
    ViewWidgetBase::setWidth(inWidth);
    // A linked column does not pass its width back; otherwise the two would call each other
    // without end.
    if (!fLinked && fPartner != nullptr)
        fPartner->setWidth(inWidth);
}

bool TextColumn::isVisible() const
{
    if (fPartner == nullptr || fVisible)
        return fVisible;
    // The partner's own flag: asking its isVisible could ask this column back.
    return fPartner->fVisible &&
           (fPartner->fShownRows->size() + 1) * fRowHeight < int(fPartner->fHeight);
}

void TextColumn::linkTo(ViewWidgetBase* inItem)
{
    auto* other = qobject_cast<TextColumn*>(inItem);
    if (other == nullptr || other == this)
        return;
    fPartner = other;
    other->fPartner = this;
    other->fLinked = true;
    other->fShownRows = &fOwnRows;
    other->fMarkWords = fMarkWords;
    fLinked = false;
    fShownRows = &fOwnRows;
}

bool TextColumn::contentFlag() const
{
    return fShownRows->isEmpty();
}

bool TextColumn::setHighlight(QStringList* inWords, const QList<int>* inIds)
{
    fMarkWords = inWords;
    if (inIds != nullptr)
        fMarkIds = *inIds;
    return true;
}

bool TextColumn::isHighlightId(int inId) const
{
    // An empty id list sets no restriction, so the marks apply to every row.
    return fMarkIds.isEmpty() || fMarkIds.contains(inId);
}

int TextColumn::capacity() const
{
    // Height 65 with rows of 14 gives 4 - 1 = 3 rows, the one taken off being the free strip at
    // the top.
    return fRowHeight > 0 ? int(fHeight / fRowHeight) - 1 : 0;
}

void TextColumn::takeFront(TextColumn* ioSource)
{
    // takeFirst needs a non-empty list, which the calling loops check before each call.
    fOwnRows.append(ioSource->fOwnRows.takeFirst());
}

bool TextColumn::takeAllIfRoom(TextColumn* ioSource)
{
    if (ioSource == nullptr || ioSource == this)
        return false;
    // All or nothing: when the rows of both columns together exceed the capacity, none is moved.
    if (capacity() < ioSource->fShownRows->size() + fShownRows->size())
        return false;
    return takeAll(ioSource);
}

bool TextColumn::takeWhatFits(TextColumn* ioSource)
{
    if (ioSource == nullptr || ioSource == this)
        return false;
    const int room = capacity();
    if (fShownRows->size() >= room)
        return false;
    while (!ioSource->fOwnRows.isEmpty() && fShownRows->size() < room)
        takeFront(ioSource);
    // True says that there was room, even if the source had no rows to give.
    return true;
}

bool TextColumn::takeAll(TextColumn* ioSource)
{
    if (ioSource == nullptr || ioSource == this)
        return false;
    while (!ioSource->fOwnRows.isEmpty())
        takeFront(ioSource);
    return true;
}

void TextColumn::toolTip(int x, int y)
{
    if (!contains(x, y) || fRowHeight <= 0)
        return;
    // A point in the free strip at the top gives -1 and is dropped by the range check.
    const int row = int((y - fY) / fRowHeight) - 1;
    if (row < 0 || row >= fShownRows->size())
        return;
    const Row& shown = fShownRows->at(row);
    emit toolTipStr(shown.displayText == shown.fullText ? QString() : shown.fullText);
}

void TextColumn::paint(QPainter* inPainter)
{
    if (inPainter == nullptr || !fVisible)
        return;
    if (fLinked && fPartner != nullptr && fPartner->fVisible)
        return;
    const QRect r = itemRect();
    inPainter->setFont(CardTextSupport::WithWeight(inPainter->font(), fBold));
    const QFontMetrics metrics = inPainter->fontMetrics();
    const int h = metrics.height();
    int flags = 0;
    const bool drawsText = CardTextSupport::TextFlags(fAlignment, flags);

    for (int i = 0; i < fShownRows->size() && h > 0; ++i) {
        if ((i + 1) * h >= r.height())
            break;
        const int top = r.y() + (i + 1) * h;
        Row& row = (*fShownRows)[i];
        // Stored even when the alignment code draws nothing, because toolTip reads it.
        row.displayText = metrics.elidedText(row.fullText, Qt::ElideRight, int(fWidth));
        if (!drawsText)
            continue;
        if (fMarkWords != nullptr && isHighlightId(row.id)) {
            for (const QString& word : *fMarkWords) {
                int at = 0;
                int length = 0;
                // The search runs on the elided text, so a word lost to the cut gets no mark.
                if (!CardTextSupport::FindMark(row.displayText, word, at, length))
                    continue;
                const int prefix = metrics.horizontalAdvance(row.displayText.left(at));
                const int match = metrics.horizontalAdvance(row.displayText.mid(at, length));
                // Filled before the text is drawn, so the letters stay on top of the box.
                inPainter->fillRect(QRect(r.x() + prefix - 1, top + 2, match + 1, h - 3),
                                    CardTextSupport::MarkColor());
            }
        }
        inPainter->drawText(QRect(r.x(), top, int(fWidth), h), flags, row.displayText);
    }
}
