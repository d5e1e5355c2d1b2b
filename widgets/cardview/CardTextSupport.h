#pragma once
// What the card's text items share: alignment codes, the drawing font, and
// the search-word marks drawn behind matching texts.
#include <QColor>
#include <QFont>
#include <QString>

namespace CardTextSupport {

// Alignment codes of the text items.
enum { kAlignCentre = 0, kAlignRight = 1, kAlignLeft = 2 };

// The drawing flags of an alignment code, word wrap included; false for a code
// that draws nothing.
bool TextFlags(int inAlignment, int& outFlags);

// inFont with the bold (75) or normal (50) weight.
QFont WithWeight(const QFont& inFont, bool inBold);

// Where inWord first occurs in inText, ignoring case: both are compared in
// capitals, where some letters grow ("ß" becomes "SS", "ﬁ" "FI"). The match
// is given as a part of inText itself, outLength characters from outStart,
// covering every letter whose capitals hold part of it. False when the word
// does not occur or is empty.
bool FindMark(const QString& inText, const QString& inWord, int& outStart, int& outLength);

// The fill of a word mark.
QColor MarkColor();

}  // namespace CardTextSupport
