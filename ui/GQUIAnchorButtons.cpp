/*
 * Builds the anchor buttons from one table and translates between a button, its index and its
 * position. The index is the table's row number, and every function relies on it: creation fills
 * the array in that order, the layout derives the cell from it, and the lookups return it. A
 * caller creates the buttons first, adds them to a layout, and then asks for the sender's or the
 * checked button's index.
 */
#include "ui/GQUIAnchorButtons.h"

#include <QGridLayout>
#include <QIcon>
#include <QToolButton>

#include "ui/GQUISupport.h"

namespace {

struct AnchorButtonInfo {
    const char* Picture;
    const char* CheckedPicture;
    GPositionSupport::Position Position;
};

// The order is fixed by the layout: left to right, then top to bottom. Entry 6, for example, lands
// in row 2, column 0, so it must hold the bottom left anchor, which cBottomLeftButton also counts
// on.
const AnchorButtonInfo cAnchorButtons[GQUIAnchorButtons::cButtonCount] = {
    {"DrawmendUI_AncTopLef.png", "DrawmendUI_AncTopLef_On.png", GPositionSupport::cMinXMaxY},
    {"DrawmendUI_AncTop.png", "DrawmendUI_AncTop_On.png", GPositionSupport::cMidXMaxY},
    {"DrawmendUI_AncTopRig.png", "DrawmendUI_AncTopRig_On.png", GPositionSupport::cMaxXMaxY},
    {"DrawmendUI_AncLef.png", "DrawmendUI_AncLef_On.png", GPositionSupport::cMinXMidY},
    {"DrawmendUI_AncCen.png", "DrawmendUI_AncCen_On.png", GPositionSupport::cCenter},
    {"DrawmendUI_AncRig.png", "DrawmendUI_AncRig_On.png", GPositionSupport::cMaxXMidY},
    {"DrawmendUI_AncBotLef.png", "DrawmendUI_AncBotLef_On.png", GPositionSupport::cMinXMinY},
    {"DrawmendUI_AncBot.png", "DrawmendUI_AncBot_On.png", GPositionSupport::cMidXMinY},
    {"DrawmendUI_AncBotRig.png", "DrawmendUI_AncBotRig_On.png", GPositionSupport::cMaxXMinY},
};

}  // namespace

// The index must be 0 to 8. It is not checked here, so a caller has to sort out cNoButton, which
// is 9, beforehand.
GPositionSupport::Position GQUIAnchorButtons::GetPosition(int inIndex)
{
    return cAnchorButtons[inIndex].Position;
}

int GQUIAnchorButtons::GetIndex(int32_t inPosition)
{
    for (int i = 0; i < cButtonCount; ++i) {
        if (cAnchorButtons[i].Position == inPosition)
            return i;
    }
    return cNoButton;
}

QToolButton* GQUIAnchorButtons::CreatePictureButton(const QString& inPicture, const QString& inCheckedPicture,
                                                    bool inSetIconSize)
{
    auto* button = new QToolButton;
    button->setCheckable(true);
    button->setContentsMargins(0, 0, 0, 0);
    button->setStyleSheet(QStringLiteral("QToolButton { border:0;padding:0;spacing:0;margin:0; }"));
    QIcon icon = GQUISupport::LoadIcon(inPicture);
    // The second picture goes into the same icon for the On state, so the button swaps pictures by
    // itself when it is checked.
    icon.addFile(GQUISupport::ResolveArtworkPath(inCheckedPicture), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    // The list is empty when no picture could be loaded; the button then keeps its default sizes.
    if (!sizes.isEmpty()) {
        if (inSetIconSize)
            button->setIconSize(sizes.first());
        button->setMaximumSize(sizes.first());
    }
    return button;
}

void GQUIAnchorButtons::CreateButtons(QToolButton* outButtons[cButtonCount], bool inSetIconSize)
{
    for (int i = 0; i < cButtonCount; ++i)
        outButtons[i] = CreatePictureButton(QString::fromLatin1(cAnchorButtons[i].Picture),
                                            QString::fromLatin1(cAnchorButtons[i].CheckedPicture), inSetIconSize);
}

void GQUIAnchorButtons::AddToLayout(QToolButton* const inButtons[cButtonCount], QGridLayout* ioLayout)
{
    // Button 5 goes to row 5 / 3 = 1 and column 5 % 3 = 2, the right end of the middle row.
    for (int i = 0; i < cButtonCount; ++i)
        ioLayout->addWidget(inButtons[i], i / 3, i % 3);
}

int GQUIAnchorButtons::IndexOf(QToolButton* const inButtons[cButtonCount], const QObject* inSender)
{
    for (int i = 0; i < cButtonCount; ++i) {
        // Only the addresses are compared, so the sender can be an object of any class.
        if (inButtons[i] == inSender)
            return i;
    }
    return cNoButton;
}

// Nothing here makes the buttons exclusive; if several are checked, the lowest index wins.
int GQUIAnchorButtons::GetCheckedIndex(QToolButton* const inButtons[cButtonCount])
{
    for (int i = 0; i < cButtonCount; ++i) {
        if (inButtons[i]->isChecked())
            return i;
    }
    return cNoButton;
}
