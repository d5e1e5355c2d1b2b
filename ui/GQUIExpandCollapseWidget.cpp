/*
 * Provides a pane that folds its content away and a frame that paints its own title bar. In the
 * pane, Build lays out button, header, lines and content once; after that the button alone holds
 * the open state, and the content's visibility is set to match on each change, followed by
 * StateChanged. The frame works separately: HeaderSize measures the title bar, and the margins,
 * the size hint and the painting all build on that measure.
 */
#include "ui/GQUIExpandCollapseWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>

#include "ui/GQUICollapsibleFrame.h"

namespace {

const int cSunkenHorizontalLine = 0x34;  // QFrame::HLine | QFrame::Sunken

QFrame* MakeLine()
{
    QFrame* line = new QFrame;
    line->setFrameStyle(cSunkenHorizontalLine);
    return line;
}

}  // namespace

// An empty title creates no label at all, so SetTitle and SetTitleBold have nothing to act on
// later.
GQUIExpandCollapseWidget::GQUIExpandCollapseWidget(QWidget* inContent, bool inIndentContent, int inSeparatorKind,
                                                   bool inExpanded, const QString& inTitle, QWidget* inParent)
    : QWidget(inParent), fContent(inContent), fHeader(inTitle.isEmpty() ? nullptr : new QLabel(inTitle)),
      fButton(nullptr)
{
    Build(inIndentContent, inSeparatorKind, inExpanded);
}

GQUIExpandCollapseWidget::GQUIExpandCollapseWidget(QWidget* inContent, bool inIndentContent, int inSeparatorKind,
                                                   bool inExpanded, QWidget* inHeader, QWidget* inParent)
    : QWidget(inParent), fContent(inContent), fHeader(inHeader), fButton(nullptr)
{
    Build(inIndentContent, inSeparatorKind, inExpanded);
}

GQUIExpandCollapseWidget::~GQUIExpandCollapseWidget() = default;

void GQUIExpandCollapseWidget::Build(bool inIndentContent, int inSeparatorKind, bool inExpanded)
{
    fButton = new GQUIExpandCollapseButton(inExpanded);
    QHBoxLayout* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    if (fHeader != nullptr)
        headerRow->addWidget(fHeader);
    // The stretch factor of 1 lets the line fill the rest of the row beside the header.
    if (inSeparatorKind == 2)
        headerRow->addWidget(MakeLine(), 1);

    // Created on the pane itself, so widgets added below become its children; the pane thereby
    // takes ownership of the content and header it was given.
    QGridLayout* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The row of button and header. Kind 1 puts its line in row 0 and moves the header to row 1
    // and the content to row 2; otherwise these are rows 0 and 1, with the line of kind 3 in row
    // 2.
    int r0 = 0;
    if (inSeparatorKind == 1) {
        grid->addWidget(MakeLine(), 0, 0, 1, 2);
        r0 = 1;
    }
    grid->addWidget(fButton, r0, 0);
    grid->addLayout(headerRow, r0, 1);
    if (fContent != nullptr) {
        if (inIndentContent)
            grid->addWidget(fContent, r0 + 1, 1);
        else
            grid->addWidget(fContent, r0 + 1, 0, 1, 2);
        // Comes after addWidget, which gives the content its parent: showing a widget that has
        // none would open it as a window.
        fContent->setVisible(inExpanded);
    }
    if (inSeparatorKind == 3)
        grid->addWidget(MakeLine(), r0 + 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(fButton, &QToolButton::clicked, this, &GQUIExpandCollapseWidget::ExpandCollapseButtonClicked);
}

void GQUIExpandCollapseWidget::SetExpanded(bool inExpanded)
{
    fButton->SetExpanded(inExpanded);
    if (fContent != nullptr)
        fContent->setVisible(inExpanded);
    // Emitted even when the pane was already in the requested state, so a handler that calls
    // SetExpanded again would recurse.
    emit StateChanged();
}

void GQUIExpandCollapseWidget::Toggle()
{
    ExpandCollapseButtonClicked();
}

bool GQUIExpandCollapseWidget::IsExpanded() const
{
    return fButton->IsExpanded();
}

void GQUIExpandCollapseWidget::ExpandCollapseButtonClicked()
{
    // Reads the state before Toggle flips it, hence the negation: an open button hides the content
    // and then closes. With the two steps swapped, the negation would have to go. StateChanged
    // comes last, so its receivers see the new state.
    if (fContent != nullptr)
        fContent->setVisible(!fButton->IsExpanded());
    fButton->Toggle();
    emit StateChanged();
}

void GQUIExpandCollapseWidget::SetTitle(const QString& inTitle)
{
    // The test is on the header's type, so a QLabel passed in as the header widget is changed too;
    // any other header, or none, is left alone.
    if (QLabel* label = qobject_cast<QLabel*>(fHeader))
        label->setText(inTitle);
}

void GQUIExpandCollapseWidget::SetTitleBold(bool inBold)
{
    if (QLabel* label = qobject_cast<QLabel*>(fHeader)) {
        QFont font = label->font();
        font.setBold(inBold);
        label->setFont(font);
    }
}

GQUIFlatGroupBox::GQUIFlatGroupBox(const QString& inTitle, QWidget* inParent) : QFrame(inParent), fTitle(inTitle)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    const int lw = lineWidth();
    // The top margin reserves room for the title bar, so child layouts and the frame rectangle
    // start below it and paintEvent has to reach back up by the header's height.
    setContentsMargins(lw, lw + HeaderSize().height(), lw, lw);
}

GQUIFlatGroupBox::~GQUIFlatGroupBox() = default;

void GQUIFlatGroupBox::SetTitle(const QString& inTitle)
{
    if (inTitle == fTitle)
        return;
    fTitle = inTitle;
    update();
    // The size hint depends on the title's width, so the parent layout has to ask for it again;
    // update alone would only repaint.
    updateGeometry();
}

QSize GQUIFlatGroupBox::HeaderSize() const
{
    QFontMetrics metrics(font());
    QSize size(metrics.horizontalAdvance(fTitle) + metrics.horizontalAdvance(QLatin1Char(' ')), metrics.height());
    QStyleOptionHeader option;
    option.initFrom(this);
    option.text = fTitle;
    option.position = QStyleOptionHeader::OnlyOneSection;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, size, this);
}

QSize GQUIFlatGroupBox::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    const QSize header = HeaderSize();
    const int lw = lineWidth();
    return QSize(qMax(base.width(), header.width()) + 2 * lw, 2 * lw + base.height() + header.height());
}

void GQUIFlatGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect fr = frameRect();
    const int lw = lineWidth();
    const int hh = HeaderSize().height();
    const int g = lw / 2;

    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = lw;
    frame.midLineWidth = midLineWidth();
    // Drawn alike in active and inactive windows.
    frame.state &= ~QStyle::State_Active;
    // initFrom knows nothing of the frame's shadow, so it is carried over to the style's flags
    // here.
    if (frameShadow() == QFrame::Sunken)
        frame.state |= QStyle::State_Sunken;
    else if (frameShadow() == QFrame::Raised)
        frame.state |= QStyle::State_Raised;
    frame.frameShape = frameShape();
    // Extends the frame upwards over the title bar. With line width 1 (g = 0), a header 20 high
    // and a frame rectangle of 200 x 80 at (0, 20), this gives 200 x 101 at (0, -1), and the
    // header below gets 198 x 20 at (1, 0), inside the side lines.
    frame.rect = QRect(fr.left() - g, fr.top() - g - 1 - hh, fr.width() + lw - 1, fr.height() + hh + lw);
    style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);

    QStyleOptionHeader header;
    header.initFrom(this);
    header.text = fTitle;
    header.position = QStyleOptionHeader::OnlyOneSection;
    header.rect = QRect(fr.left() + g + 1, fr.top() + g - hh, fr.width() - lw - 1, hh);
    style()->drawControl(QStyle::CE_Header, &header, &painter, this);
}
