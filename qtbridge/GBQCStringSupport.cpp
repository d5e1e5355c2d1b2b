/*
 * Normalises line ends and wraps long lines in one pass over the text, editing it in place.
 */
#include "qtbridge/GBQCStringSupport.h"

namespace {

const int cMaxToolTipLine = 80;

bool BreaksAfter(QChar inChar)
{
    return inChar.isPunct() || inChar == u'\\' || inChar == u'/';
}

}  // namespace

namespace GBQCStringSupport {

QString FormatToolTip(const QString& inText)
{
    QString text = inText.trimmed();
    int sinceBreak = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            // Removing the CR moves the LF to position i, where the next test finds it.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                text.remove(i, 1);
            else
                text[i] = u'\n';
        }
        if (text[i] == u'\n') {
            sinceBreak = 0;
            continue;
        }
        // The 81st character of a line is the first that may break it.
        if (++sinceBreak <= cMaxToolTipLine)
            continue;
        if (text[i].isSpace()) {
            text[i] = u'\n';
            sinceBreak = 0;
        } else if (BreaksAfter(text[i])) {
            // The index moves onto the inserted line feed, so the loop goes on behind it.
            text.insert(++i, u'\n');
            sinceBreak = 0;
        }
    }
    return text;
}

}  // namespace GBQCStringSupport
