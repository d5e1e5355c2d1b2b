// Texts shown in menus as they were typed. A menu takes "&" as the mark of
// the letter after it (shown underlined, the item's key) and shows "&&" as
// one "&"; a history entry such as "R&D" must show as typed, so its menu
// text has every "&" doubled, and the entry is read back from the menu text.
#pragma once

#include <QString>

class QMenu;

namespace GBQMenuTextSupport {

// The menu text that shows the plain text as it is.
QString ToMenuText(const QString& inPlain);
// The plain text a menu text made by ToMenuText shows.
QString FromMenuText(const QString& inMenuText);
// Widens the menu so that its texts show whole: Qt's menu style measures a
// text with more than one "&&" as if each "&" were drawn and shortens it in
// the middle ("A & B ... E") to the width the menu took for the text drawn.
void WidenForMenuTexts(QMenu* ioMenu);

}  // namespace GBQMenuTextSupport
