// GQUIAnchorButtons: the 3 x 3 grid of checkable anchor buttons shared by the
// position grids. Button i stands in column i % 3 (left, middle, right) and
// row i / 3 (top, middle, bottom); each shows its anchor picture of the
// artwork folder and, while checked, the matching "_On" picture.
#pragma once

#include <cstdint>

#include "geometry/GPositionSupport.h"

class QGridLayout;
class QObject;
class QString;
class QToolButton;

namespace GQUIAnchorButtons {

enum : int { cButtonCount = 9, cBottomLeftButton = 6, cNoButton = 9 };

// The framework position of button i (y grows upwards: the top row is max y).
GPositionSupport::Position GetPosition(int inIndex);
// The button of a position; cNoButton for a value outside 0..8.
int GetIndex(int32_t inPosition);

// A parentless checkable tool button without margins or frame, showing the
// picture and, while checked, the checked picture, at most as large as the
// picture. With inSetIconSize the icon size is set to the picture's too.
QToolButton* CreatePictureButton(const QString& inPicture, const QString& inCheckedPicture, bool inSetIconSize);
// The nine anchor buttons in index order.
void CreateButtons(QToolButton* outButtons[cButtonCount], bool inSetIconSize);
// Button i at row i / 3, column i % 3 of the layout.
void AddToLayout(QToolButton* const inButtons[cButtonCount], QGridLayout* ioLayout);
// The index of the sender among the buttons; cNoButton for another sender.
int IndexOf(QToolButton* const inButtons[cButtonCount], const QObject* inSender);
// The first checked button; cNoButton when none is checked.
int GetCheckedIndex(QToolButton* const inButtons[cButtonCount]);

}  // namespace GQUIAnchorButtons
