#pragma once
// Helpers of the card view tests: a host widget that forwards its mouse input
// to the painted buttons as a card would, pictures of painted items, and a
// font of a given line height.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <functional>

#include "widgets/cardview/ViewButton.h"

namespace CardTestSupport {

// Passes its mouse input on to the buttons it lists.
class ButtonHost : public QWidget {
public:
    ButtonHost()
    {
        setMouseTracking(true);
        resize(300, 100);
    }
    QList<ViewButton*> fButtons;

protected:
    void mousePressEvent(QMouseEvent* inEvent) override
    {
        for (ViewButton* button : fButtons)
            button->mousePress(inEvent);
    }
    void mouseReleaseEvent(QMouseEvent* inEvent) override
    {
        for (ViewButton* button : fButtons)
            button->mouseRelease(inEvent);
    }
    void mouseMoveEvent(QMouseEvent* inEvent) override
    {
        for (ViewButton* button : fButtons)
            button->mouseMove(inEvent);
    }
};

// A white picture of inSize with inPaint's drawing on it.
inline QImage Render(const QSize& inSize, const std::function<void(QPainter&)>& inPaint,
                     const QFont& inFont = QFont())
{
    QImage image(inSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(inFont);
    inPaint(painter);
    return image;
}

// True when some pixel of inArea is not white.
inline bool HasInk(const QImage& inImage, const QRect& inArea)
{
    const QRect area = inArea.intersected(inImage.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (inImage.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

// A font whose line height is inHeight pixels; where no pixel size of the
// default font gives it (some fonts' heights step over it), the one whose
// line height is nearest.
inline QFont FontOfHeight(int inHeight)
{
    QFont nearest;
    for (int size = 6; size < 40; ++size) {
        QFont font;
        font.setPixelSize(size);
        const int height = QFontMetrics(font).height();
        if (height == inHeight)
            return font;
        if (std::abs(height - inHeight) < std::abs(QFontMetrics(nearest).height() - inHeight))
            nearest = font;
    }
    return nearest;
}

}  // namespace CardTestSupport
