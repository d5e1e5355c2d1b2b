/*
 * Turns a check box into a group box by confining its drawing and clicking to a title rectangle at
 * the top left and reserving the space below for a layout. GetTitleSize is the common measure: the
 * top margin, the size hints, painting, tooltips and hit testing derive from it. The flags are
 * consulted on each hint, event and paint, so input and drawing follow SetFlags without further
 * state.
 */
#include "widgets/custom/GDUXLineGroupBox.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {
const int cContentsIndent = 8;
const int cIconGap = 4;
const int cLineRightMargin = 16;
}  // namespace

GDUXLineGroupBox::GDUXLineGroupBox(QWidget* inParent, const QString& inText, bool inTieLayout)
    : QCheckBox(inText, inParent), fFlags(0)
{
    // The margins push the layout below the title and to the right by the indent.
    setContentsMargins(cContentsIndent, GetTitleSize().height(), 0, 0);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::GroupBox));
    setBackgroundRole(QPalette::NoRole);
    if (inTieLayout)
        connect(this, &QCheckBox::stateChanged, this, &GDUXLineGroupBox::OnStateChanged);
}

GDUXLineGroupBox::~GDUXLineGroupBox() = default;

void GDUXLineGroupBox::SetFlags(int inFlags)
{
    if (inFlags == fFlags)
        return;
    if (inFlags & kHideTitle) {
        QMargins margins = contentsMargins();
        margins.setTop(0);
        setContentsMargins(margins);
    }
    fFlags = inFlags;
    if (inFlags & (kHideTitle | kIgnoreContents))
        updateGeometry();
}

// Measures text and icon, then lets the style add the check indicator and its spacing. A 60 by 14
// text with a 16 by 16 icon gives 60 + 16 + 4 = 80 by 16 before that.
QSize GDUXLineGroupBox::GetTitleSize() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QSize contents = style()->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false, text()).size();
    if (!icon().isNull()) {
        contents.setWidth(contents.width() + iconSize().width() + cIconGap);
        contents.setHeight(qMax(contents.height(), iconSize().height()));
    }
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, contents, this);
}

QRect GDUXLineGroupBox::TitleRect() const { return QRect(QPoint(0, 0), GetTitleSize()); }

// Adds the title and indent by hand because a layout's own hint leaves out its widget's contents
// margins. A 90 by 18 title over 100 by 50 contents gives 108 by 68; with the title hidden it is
// 108 by 50, with the contents ignored 90 by 18.
QSize GDUXLineGroupBox::CombinedHint(const QSize& inContents) const
{
    const QSize title = (fFlags & kHideTitle) ? QSize(0, 0) : GetTitleSize();
    const QSize contents = (fFlags & kIgnoreContents) ? QSize(0, 0) : inContents;
    return QSize(qMax(title.width(), contents.width() + cContentsIndent), contents.height() + title.height());
}

// The hint of the grouped contents: the layout's, as a plain widget would give it.
QSize GDUXLineGroupBox::sizeHint() const
{
    ensurePolished();
    return CombinedHint(layout() != nullptr ? layout()->sizeHint() : QSize(0, 0));
}

QSize GDUXLineGroupBox::minimumSizeHint() const
{
    ensurePolished();
    return CombinedHint(layout() != nullptr ? layout()->minimumSize() : QSize(0, 0));
}

void GDUXLineGroupBox::OnStateChanged(int inState)
{
    // A partially checked state counts as off. Disabling a layout stops it from arranging its
    // widgets but does not disable the widgets themselves.
    if (layout() != nullptr)
        layout()->setEnabled(inState == Qt::Checked);
}

bool GDUXLineGroupBox::event(QEvent* inEvent)
{
    switch (inEvent->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(inEvent);
        if (TitleRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), toolTip(), this);
        } else {
            QToolTip::hideText();
            // Ignoring the event lets Qt offer the tooltip to the parent widget, even though true
            // is returned.
            inEvent->ignore();
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:  // the title's mnemonic, which clicks the box
        // Returning true here ends the handling before QCheckBox can toggle an invisible title.
        if (fFlags & kHideTitle)
            return true;
        break;
    case QEvent::KeyPress:  // a press alone would leave the box held down
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(inEvent)->key();
        // Other keys still pass, so keyboard navigation keeps working.
        if ((fFlags & kHideTitle) && (key == Qt::Key_Space || key == Qt::Key_Select))
            return true;
        break;
    }
    default:
        break;
    }
    return QCheckBox::event(inEvent);
}

void GDUXLineGroupBox::paintEvent(QPaintEvent* inEvent)
{
    const QRect title = TitleRect();
    const QRect area = inEvent->rect();
    if (!area.intersects(title) || (fFlags & kHideTitle))
        return;
    QPainter painter(this);
    painter.save();
    QStyleOptionButton box;
    initStyleOption(&box);
    // initStyleOption sets the whole widget as the rectangle, which would centre the check box
    // over the contents.
    box.rect = title;
    style()->drawControl(QStyle::CE_CheckBox, &box, &painter, this);

    QStyleOptionFrame line;
    line.initFrom(this);
    line.state &= ~QStyle::State_Active;
    line.state |= QStyle::State_Sunken;
    line.lineWidth = 1;
    line.midLineWidth = 0;
    line.frameShape = QFrame::HLine;
    // The style draws an HLine at half the height of its rectangle, level with the middle of the
    // title. For a full repaint 200 pixels wide and an 80 pixel title, the line is 200 - 16 - 80 =
    // 104 long.
    line.rect = QRect(title.width(), 0, area.width() + area.left() - cLineRightMargin - title.width(),
                      area.top() + title.height());
    style()->drawControl(QStyle::CE_ShapedFrame, &line, &painter, this);
    painter.restore();
}

// Limits clicks to the title, as the area below it belongs to the grouped widgets.
bool GDUXLineGroupBox::hitButton(const QPoint& inPos) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = TitleRect();
    return style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, this).contains(inPos);
}
