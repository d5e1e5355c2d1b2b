/*
 * Styles a tool button through its font, palette and style sheet; there is no click handler, since
 * the popup mode leaves opening the menu to QToolButton.
 */
#include "ui/GQUIActionsMenu.h"

#include <QApplication>

#include "qtbridge/GQStringSupport.h"

const char* const GQUIActionsMenu::cStyleSheet =
    "QToolButton { border: none } QToolButton::menu-indicator { height:10;width:10;subcontrol-position: right "
    "center; }";

GQUIActionsMenu::GQUIActionsMenu(QWidget* inParent) : QToolButton(inParent)
{
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours = QApplication::palette(this);
    // Only the text colour differs from the application's palette, in all colour groups, so a
    // disabled button has it too.
    colours.setColor(QPalette::All, QPalette::ButtonText, QColor(123, 90, 255));
    setPalette(colours);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(GQStringSupport::StringIDToQString(cActionsString));
    setIconSize(QSize(cIconSize, cIconSize));
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QString::fromLatin1(cStyleSheet));
}

GQUIActionsMenu::~GQUIActionsMenu() = default;

QSize GQUIActionsMenu::minimumSizeHint() const
{
    // A hint of 80 x 20 becomes 90 x 20.
    return sizeHint() + QSize(10, 0);
}
