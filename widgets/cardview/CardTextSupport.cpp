#include "widgets/cardview/CardTextSupport.h"

#include <QVector>

#include <algorithm>

bool CardTextSupport::TextFlags(int inAlignment, int& outFlags)
{
    switch (inAlignment) {
    case kAlignCentre:
        outFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
        return true;
    case kAlignRight:
        outFlags = Qt::AlignRight | Qt::TextWordWrap;
        return true;
    case kAlignLeft:
        outFlags = Qt::AlignLeft | Qt::TextWordWrap;
        return true;
    default:
        return false;
    }
}

QFont CardTextSupport::WithWeight(const QFont& inFont, bool inBold)
{
    QFont font(inFont);
    font.setWeight(inBold ? QFont::Bold : QFont::Normal);
    return font;
}

bool CardTextSupport::FindMark(const QString& inText, const QString& inWord, int& outStart, int& outLength)
{
    if (inWord.isEmpty())
        return false;
    // The text goes into capitals letter by letter (a letter outside the
    // basic plane is a pair of code units), remembering where each letter
    // stands in the text and where its capitals begin.
    QString capitals;
    QVector<int> letters;
    QVector<int> letterCapitals;
    for (int i = 0; i < inText.size();) {
        const int units =
            inText[i].isHighSurrogate() && i + 1 < inText.size() && inText[i + 1].isLowSurrogate() ? 2 : 1;
        letters.append(i);
        letterCapitals.append(capitals.size());
        capitals += inText.mid(i, units).toUpper();
        i += units;
    }
    const QString word = inWord.toUpper();
    const int found = capitals.indexOf(word);
    if (found < 0)
        return false;
    // The letters whose capitals hold the first and the last capital found.
    const auto letterOf = [&letterCapitals](int inCapital) {
        return int(std::upper_bound(letterCapitals.begin(), letterCapitals.end(), inCapital) - letterCapitals.begin()) -
               1;
    };
    const int first = letterOf(found);
    const int last = letterOf(found + word.size() - 1);
    outStart = letters[first];
    outLength = (last + 1 < letters.size() ? letters[last + 1] : inText.size()) - outStart;
    return true;
}

QColor CardTextSupport::MarkColor()
{
    return QColor(150, 150, 150);
}
