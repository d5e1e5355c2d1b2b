/*
 * Keeps the open or closed state in one place, the button: a click or a setter ends in the frame's
 * SetExpanded, which stores the state there and derives content, header and title visibility from
 * it, then lays out the window and gives back height that closing freed. Setters that change what
 * is shown call SetExpanded again with the current state to reapply those rules. Only a click
 * emits StateChanged; the group listens to it to redraw its separators and passes it on. Code that
 * opens a pane in a group therefore goes through the group's SetItemExpanded, which redraws them
 * itself.
 */
#include "ui/GQUICollapsibleFrame.h"

#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>

#include "ui/GQUILineEdit.h"
#include "ui/GQUISupport.h"

GQUIExpandCollapseButton::GQUIExpandCollapseButton(bool inExpanded, QWidget* inParent)
    : QToolButton(inParent), fExpanded(inExpanded)
{
    setStyleSheet(QStringLiteral("QToolButton { border: none }"));
}

GQUIExpandCollapseButton::~GQUIExpandCollapseButton() = default;

void GQUIExpandCollapseButton::SetExpanded(bool inExpanded)
{
    fExpanded = inExpanded;
    update();
}

void GQUIExpandCollapseButton::Toggle()
{
    SetExpanded(!fExpanded);
}

// Works from the option's rectangle, centred vertically but fixed 4 pixels from the left. With a
// rectangle at (0, 0) of height 20, x0 is 4 and m is 10: the bar runs from x 6 to 10, the upright
// from y 8 to 12, and the box starts at (4, 6) with side 8, so both strokes cross at its centre
// (8, 10).
void GQUIExpandCollapseButton::DrawSign(const QStyleOption& inOption, QPainter* inPainter) const
{
    const QRect r = inOption.rect;
    const int x0 = r.x() + 4;
    const int m = r.y() + r.height() / 2;
    inPainter->drawLine(x0 + 2, m, x0 + 6, m);
    if (!fExpanded)
        inPainter->drawLine(x0 + 4, m - 2, x0 + 4, m + 2);
    // The strokes use the pen the painter came with; only the box is dark, and the caller gets its
    // pen back.
    QPen pen = inPainter->pen();
    inPainter->setPen(inOption.palette.color(QPalette::Dark));
    inPainter->drawRect(x0, m - 4, 8, 8);
    inPainter->setPen(pen);
}

void GQUIExpandCollapseButton::paintEvent(QPaintEvent* inEvent)
{
    // The base class paints first, so the sign lies on top of the button's background.
    QToolButton::paintEvent(inEvent);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    QPainter painter(this);
    DrawSign(option, &painter);
}

GQUICollapsibleFrame::GQUICollapsibleFrame(QWidget* inParent, const QString& inExpandedTitle,
                                           const QString& inCollapsedTitle, bool inExpanded, int inPaneID)
    : QWidget(inParent),
      fExpandedTitle(inExpandedTitle),
      fCollapsedTitle(inCollapsedTitle),
      fTitle(new QLabel(inExpanded ? inExpandedTitle : inCollapsedTitle)),
      fContent(nullptr),
      fHeader(nullptr),
      fButton(new GQUIExpandCollapseButton(inExpanded)),
      fLayout(new QGridLayout(this)),
      fDisplayFlags(0),
      fPaneID(inPaneID),
      fWindowHeightBeforeOpening(-1)
{
    // Title and button are created without a parent; adding them to the layout, which is installed
    // on this frame, makes them its children. The stretches hand spare height to the content row
    // and spare width to the header column.
    fLayout->addWidget(fButton, 0, 0);
    fLayout->addWidget(fTitle, 0, 1);
    fLayout->setRowStretch(1, 1);
    fLayout->setColumnStretch(2, 1);
    fLayout->setContentsMargins(5, 5, 5, 5);
    connect(fButton, &QToolButton::clicked, this, &GQUICollapsibleFrame::DisclosableButtonClicked);
}

GQUICollapsibleFrame::~GQUICollapsibleFrame() = default;

void GQUICollapsibleFrame::SetHeaderWidget(QWidget* inHeader)
{
    if (inHeader == nullptr)
        return;
    if (fHeader != nullptr)
        fLayout->removeWidget(fHeader);
    fHeader = inHeader;
    fLayout->addWidget(fHeader, 0, 2);
    // Applies the flags and the current state to the new widget, which may arrive with any
    // visibility. The replaced widget stays a child of the frame and keeps its own visibility.
    SetExpanded(IsExpanded());
}

void GQUICollapsibleFrame::SetContentWidget(QWidget* inContent)
{
    if (inContent == nullptr)
        return;
    if (fContent != nullptr)
        fLayout->removeWidget(fContent);
    fContent = inContent;
    fLayout->addWidget(fContent, 1, 0, 1, 3);
    SetExpanded(IsExpanded());
}

void GQUICollapsibleFrame::SetDisplayFlags(int inFlags)
{
    fDisplayFlags = inFlags;
    SetExpanded(IsExpanded());
}

bool GQUICollapsibleFrame::IsExpanded() const
{
    return fButton->IsExpanded();
}

// The steps depend on their order: the room and the window height must be read before any
// visibility changes, and the room is given back only after the new layout is in place. Emits
// nothing.
void GQUICollapsibleFrame::SetExpanded(bool inExpanded)
{
    // The room the content takes on the screen now: a window does not shrink
    // by itself when the pane closes.
    const bool contentShown = fContent != nullptr && fContent->isVisible();
    // A layout without one uniform spacing reports -1, which must not reduce the room.
    const int room = contentShown ? fContent->height() + qMax(0, fLayout->verticalSpacing()) : 0;
    if (inExpanded && !contentShown && isVisible())
        fWindowHeightBeforeOpening = window()->height();
    fButton->SetExpanded(inExpanded);
    // With cContentNeverShown the state and the title still change, only the content stays hidden.
    if (fContent != nullptr)
        fContent->setVisible(inExpanded && (fDisplayFlags & cContentNeverShown) == 0);
    if (fHeader != nullptr) {
        // Tested first, so it wins when both header flags are set (value 3).
        if (fDisplayFlags & cHeaderAlwaysShown)
            fHeader->setVisible(true);
        else if (fDisplayFlags & cHeaderHidden)
            fHeader->setVisible(false);
        else
            fHeader->setVisible(inExpanded);
    }
    fTitle->setText(inExpanded ? fExpandedTitle : fCollapsedTitle);
    updateGeometry();
    // The window takes its new size before this returns, also where the
    // pane lies in a scrolling body, whose window Qt lays out only later.
    if (isVisible())
        GQUISupport::LayOutNow(this);
    // A positive room implies that the content exists. The test is on isHidden, so a refresh that
    // leaves the pane open gives nothing back.
    if (room > 0 && fContent->isHidden())
        GiveRoomBack(room);
}

void GQUICollapsibleFrame::GiveRoomBack(int inRoom)
{
    QWidget* window = this->window();
    if (window == this)
        return;
    // The window's minimum follows the closed pane first. The window then
    // shrinks by the room, never below that minimum, nor below its height
    // before the pane opened (what it had to spare then it keeps).
    if (QLayout* layout = window->layout())
        layout->activate();
    // Example: a window 400 high grew to 520 when the pane opened, and the room is 156. 520 - 156
    // is 364, above a minimum of 300, but the remembered 400 wins and the window goes back to 400.
    // A remembered -1 never wins.
    int height = qMax(window->minimumSizeHint().height(), window->height() - inRoom);
    height = qMax(height, fWindowHeightBeforeOpening);
    // The remembered height serves one closing only; the next opening on the screen records a new
    // one.
    fWindowHeightBeforeOpening = -1;
    if (height < window->height())
        window->resize(window->width(), height);
}

void GQUICollapsibleFrame::DisclosableButtonClicked()
{
    // The button does not flip itself on a click; SetExpanded stores the new state in it, so
    // listeners of StateChanged already find the frame changed.
    bool state = !fButton->IsExpanded();
    SetExpanded(state);
    emit StateChanged(fPaneID, state);
}

GQUICollapsibleGroup::GQUICollapsibleGroup(QWidget* inParent) : QWidget(inParent), fLayout(new QVBoxLayout(this))
{
    fLayout->setContentsMargins(0, 0, 0, 0);
    fLayout->setSpacing(0);
}

GQUICollapsibleGroup::~GQUICollapsibleGroup() = default;

// The frame must not be null and its id should be new to the group: a repeated id replaces the map
// entry, while the earlier frame and separator stay in the layout untracked. Each separator sits
// directly above its frame.
void GQUICollapsibleGroup::AddFrame(GQUICollapsibleFrame* inFrame)
{
    GQUILineWidget* separator = new GQUILineWidget(this);
    separator->SetLineWidth(2);
    separator->SetColor(128, 128, 128);
    Item item;
    item.Frame = inFrame;
    item.Separator = separator;
    fItems[inFrame->GetPaneID()] = item;
    fLayout->addWidget(separator);
    fLayout->addWidget(inFrame);
    connect(inFrame, &GQUICollapsibleFrame::StateChanged, this, &GQUICollapsibleGroup::ItemExpandStateChanged);
    UpdateSeparators();
}

GQUICollapsibleFrame* GQUICollapsibleGroup::GetFrame(int inPaneID) const
{
    // An unknown id yields a default Item, hence null.
    return fItems.value(inPaneID).Frame;
}

GQUILineWidget* GQUICollapsibleGroup::GetSeparator(int inPaneID) const
{
    return fItems.value(inPaneID).Separator;
}

void GQUICollapsibleGroup::SetItemExpanded(int inPaneID, bool inState)
{
    auto found = fItems.find(inPaneID);
    if (found != fItems.end())
        found->Frame->SetExpanded(inState);
    UpdateSeparators();
}

void GQUICollapsibleGroup::ItemExpandStateChanged(int inPaneID, bool inState)
{
    UpdateSeparators();
    emit ItemStateChanged(inPaneID, inState);
}

// Walks the frames in ascending id order, while the layout keeps the order of adding; ids must
// rise in that order for "previous" to mean the pane above. For closed, closed, open, closed only
// the second pane gets a line.
void GQUICollapsibleGroup::UpdateSeparators()
{
    bool previousClosed = false;
    for (auto it = fItems.begin(); it != fItems.end(); ++it) {
        if (it->Frame->isHidden()) {
            it->Separator->hide();
            // Leaves previousClosed alone, so two closed panes with a hidden one between them
            // still get a line.
            continue;
        }
        bool closed = !it->Frame->IsExpanded();
        it->Separator->setVisible(previousClosed && closed);
        previousClosed = closed;
    }
    updateGeometry();
}
