// Paints the four pictures of the custom widget set's icon bundle into the
// folder given as the only argument (widgets/custom/Images).
// Build and run once by hand:
//   g++ -fPIC PaintDUXIcons.cpp $(pkg-config --cflags --libs Qt5Gui) -o paint-dux-icons
//   QT_QPA_PLATFORM=offscreen ./paint-dux-icons ../../widgets/custom/Images
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage Transparent(int inWidth, int inHeight)
{
    QImage image(inWidth, inHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage Letter()
{
    QImage image = Transparent(50, 70);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("serif");
    font.setPixelSize(54);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 50, 56), Qt::AlignCenter, "A");
    return image;
}

QImage Arrow()
{
    QImage image = Transparent(75, 75);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 64, 64));
    painter.drawPolygon(QPolygonF({QPointF(12, 25), QPointF(63, 25), QPointF(37.5, 55)}));
    return image;
}

QImage Padlock(bool inClosed)
{
    QImage image = Transparent(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange(255, 150, 20);
    painter.setPen(QPen(orange.darker(130), 3.5));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    const qreal left = inClosed ? 9 : 17;
    shackle.moveTo(left, 15);
    shackle.lineTo(left, 10);
    shackle.arcTo(QRectF(left, 3, 14, 14), 180, -180);
    shackle.lineTo(left + 14, inClosed ? 15 : 10);
    painter.drawPath(shackle);
    painter.setPen(QPen(orange.darker(150), 1));
    painter.setBrush(orange);
    painter.drawRoundedRect(QRectF(5.5, 14.5, 21, 15), 2.5, 2.5);
    painter.setBrush(orange.darker(180));
    painter.drawEllipse(QPointF(16, 21), 2, 2);
    painter.drawRect(QRectF(15.25, 21, 1.5, 5));
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool saved = Letter().save(folder.filePath("ColorButtonLetter.png"));
    saved = Arrow().save(folder.filePath("ColorButtonArrow.png")) && saved;
    saved = Padlock(true).save(folder.filePath("proj_lock.png")) && saved;
    saved = Padlock(false).save(folder.filePath("proj_unlock.png")) && saved;
    return saved ? 0 : 1;
}
