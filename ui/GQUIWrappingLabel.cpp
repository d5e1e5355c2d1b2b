#include "ui/GQUIWrappingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <memory>
#include <vector>

namespace {

const int cPreferredCharacters = 80;

// The text's paragraphs laid out in lines no wider than inWidth, breaking at
// word boundaries where possible and inside a word where not; each layout
// placed below the one before. The height of all lines together.
qreal LayOutWrapping(const QString& inText, const QFont& inFont, qreal inWidth,
                     std::vector<std::unique_ptr<QTextLayout>>& outLayouts)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetricsF metrics(inFont);
    qreal y = 0;
    for (const QString& paragraph : inText.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, inFont);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(inWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        // An empty paragraph (an empty line of the text) still takes a line.
        if (layout->lineCount() == 0)
            y += metrics.height();
        outLayouts.push_back(std::move(layout));
    }
    return y;
}

int TextHeightAt(const QString& inText, const QFont& inFont, int inWidth)
{
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    return qCeil(LayOutWrapping(inText, inFont, qMax(1, inWidth), layouts));
}

}  // namespace

GQUIWrappingLabel::GQUIWrappingLabel(const QString& inText, QWidget* inParent) : QLabel(inText, inParent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

GQUIWrappingLabel::~GQUIWrappingLabel() = default;

QSize GQUIWrappingLabel::GetFrameExtent() const
{
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right() + 2 * margin(), margins.top() + margins.bottom() + 2 * margin());
}

int GQUIWrappingLabel::GetNaturalWidth() const
{
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // A line a fraction wider than its room would wrap.
    return qCeil(widest);
}

bool GQUIWrappingLabel::hasHeightForWidth() const
{
    return true;
}

int GQUIWrappingLabel::heightForWidth(int inWidth) const
{
    const QSize extent = GetFrameExtent();
    return TextHeightAt(text(), font(), inWidth - extent.width()) + extent.height();
}

QSize GQUIWrappingLabel::sizeHint() const
{
    const QSize extent = GetFrameExtent();
    const int preferred = qMin(GetNaturalWidth(), fontMetrics().averageCharWidth() * cPreferredCharacters);
    const int width = qMin(preferred + extent.width(), maximumWidth());
    return QSize(width, heightForWidth(width));
}

QSize GQUIWrappingLabel::minimumSizeHint() const
{
    // Any width will do, down to a character's; the height is that of the
    // text on its preferred width.
    const QSize extent = GetFrameExtent();
    const int width = qMin(GetNaturalWidth(), fontMetrics().maxWidth()) + extent.width();
    return QSize(width, sizeHint().height());
}

void GQUIWrappingLabel::paintEvent(QPaintEvent*)
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    LayOutWrapping(text(), font(), room.width(), layouts);
    QPainter painter(this);  // the pen of the label's text colour in its state
    for (const auto& layout : layouts)
        layout->draw(&painter, room.topLeft());
}
