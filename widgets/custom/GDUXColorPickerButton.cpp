/*
 * Keeps one current colour and shows it as a bar painted into the letter picture on the main
 * button. The colour changes through a menu entry, the colour dialog or SetColor, and each path
 * ends in UpdateColorIcon. The two user paths then emit ColorSelectionChanged, after the colour
 * and icon are already up to date.
 */
#include "widgets/custom/GDUXColorPickerButton.h"

#include <QAction>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "widgets/custom/GDUXIconBundle.h"

namespace {
const double cBarTop = 0.8;
const double cBarHeight = 1 - cBarTop;  // 0.19999999999999996: 13 pixels of 70
const int cArrowWidth = 13;
const int cSwatchSide = 20;

QPixmap LetterPicture()
{
    // Registration comes before the first use of the resource path; the constructor's arrow icon
    // relies on it too, as fLetter is initialised before the constructor body runs.
    GDUXIconBundle::Register();
    return QPixmap(":/DUXIcons/Images/ColorButtonLetter.png");
}
}  // namespace

GDUXColorPickerButton::GDUXColorPickerButton(QWidget* inParent)
    : QWidget(inParent),
      fArrowButton(new QToolButton(this)),
      fMainButton(new QToolButton(this)),
      fMenu(new QMenu),
      fLetter(LetterPicture()),
      fColor(Qt::black)
{
    QIcon arrow;
    arrow.addFile(":/DUXIcons/Images/ColorButtonArrow.png", QSize(), QIcon::Active, QIcon::On);
    fArrowButton->setIcon(arrow);
    fArrowButton->setMenu(fMenu.data());
    fArrowButton->setPopupMode(QToolButton::InstantPopup);
    fArrowButton->setFixedWidth(cArrowWidth);

    AddColorAction(Qt::black, tr("Black"));
    AddColorAction(Qt::darkRed, tr("Dark Red"));
    AddColorAction(Qt::darkGreen, tr("Dark Green"));
    AddColorAction(Qt::darkBlue, tr("Dark Blue"));
    AddColorAction(Qt::red, tr("Red"));
    AddColorAction(Qt::blue, tr("Blue"));
    AddColorAction(Qt::yellow, tr("Yellow"));
    AddColorAction(Qt::gray, tr("Gray"));
    AddColorAction(Qt::white, tr("White"));
    fMenu->addSeparator();
    QAction* choose = fMenu->addAction(tr("Choose.."));
    connect(choose, &QAction::triggered, this, &GDUXColorPickerButton::DoShowColorDialog);
    connect(fMainButton, &QToolButton::clicked, this, &GDUXColorPickerButton::DoShowColorDialog);

    auto* layout = new QHBoxLayout(this);
    // Holds the widget at its size hint, so a surrounding layout cannot stretch it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(fMainButton);
    layout->addWidget(fArrowButton);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    UpdateColorIcon();
}

// Defined here, where QMenu is a complete type, because the scoped pointer deletes the menu.
GDUXColorPickerButton::~GDUXColorPickerButton() = default;

void GDUXColorPickerButton::SetColor(const QColor& inColor)
{
    fColor = inColor;
    UpdateColorIcon();
}

// Appends to the end of the menu, so a colour added after construction lands below "Choose..".
void GDUXColorPickerButton::AddColorAction(const QColor& inColor, const QString& inName)
{
    QPixmap swatch(cSwatchSide, cSwatchSide);
    swatch.fill(inColor);
    {
        QPainter painter(&swatch);
        painter.setPen(Qt::lightGray);
        // An outline reaches one pixel past the given width and height, so side - 1 puts it on the
        // swatch's outermost pixels. It keeps the white swatch visible on a light menu.
        painter.drawRect(0, 0, cSwatchSide - 1, cSwatchSide - 1);
    }
    QAction* action = fMenu->addAction(QIcon(swatch), " " + inName);
    action->setData(inColor);
    connect(action, &QAction::triggered, this, &GDUXColorPickerButton::OnColorActionTriggered);
}

void GDUXColorPickerButton::UpdateColorIcon()
{
    if (!fLetter.isNull()) {
        QPainter painter(&fLetter);
        const int top = static_cast<int>(fLetter.height() * cBarTop);
        const int height = static_cast<int>(fLetter.height() * cBarHeight);
        painter.setPen(fColor);
        painter.setBrush(fColor);
        // Paints over the previous bar in place and leaves the letter above it untouched. For a
        // picture 70 pixels high the bar starts at row 56 with height 13, and the outline adds the
        // last row, 69.
        painter.drawRect(QRect(0, top, fLetter.width(), height));
    }
    fMainButton->setIcon(QIcon(fLetter.scaled(fMainButton->iconSize(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void GDUXColorPickerButton::OnColorActionTriggered()
{
    // The colour travels in the action's data, and sender() is set only during a signal: a direct
    // call finds no action and changes nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr)
        return;
    fColor = action->data().value<QColor>();
    UpdateColorIcon();
    emit ColorSelectionChanged();
}

void GDUXColorPickerButton::DoShowColorDialog()
{
    const QColor chosen = QColorDialog::getColor(fColor, this, QString(), QColorDialog::ColorDialogOptions());
    // Cancelling the dialog yields an invalid colour; the current one then stays and no signal is
    // emitted.
    if (!chosen.isValid())
        return;
    fColor = chosen;
    UpdateColorIcon();
    emit ColorSelectionChanged();
}
