#include "widgets/cardview/CardTextSupport.h"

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

int CardTextSupport::FindMark(const QString& inText, const QString& inWord)
{
    if (inWord.isEmpty())
        return -1;
    return inText.toUpper().indexOf(inWord.toUpper());
}

QColor CardTextSupport::MarkColor()
{
    return QColor(150, 150, 150);
}
