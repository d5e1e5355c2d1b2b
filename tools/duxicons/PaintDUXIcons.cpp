// Paints the four pictures of the custom widget set's icon bundle into the
// folder given as the last argument (widgets/custom/Images); with --check
// writes nothing and exits 1 when a picture there differs from the painting.
// The build makes it as paint_dux_icons; regenerate, in the font set the
// build makes for the letter (DejaVu Serif, whatever serif font the machine
// prefers), with
//   export QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE=build/test-fonts/icons/fonts.conf
//   build/tools/duxicons/paint_dux_icons widgets/custom/Images
#include <QDir>
#include <QDebug>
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

// Whether the picture saved at inPath has the painting's pixels.
bool SameAsSaved(const QImage& inPainted, const QString& inPath)
{
    const QImage saved(inPath);
    return !saved.isNull() && saved.convertToFormat(inPainted.format()) == inPainted;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool check = argc == 3 && QByteArray(argv[1]) == "--check";
    if (argc != 2 && !check)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[argc - 1]));
    const std::pair<const char*, QImage> pictures[] = {
        {"ColorButtonLetter.png", Letter()},
        {"ColorButtonArrow.png", Arrow()},
        {"proj_lock.png", Padlock(true)},
        {"proj_unlock.png", Padlock(false)},
    };
    bool done = true;
    for (const auto& [name, image] : pictures) {
        const QString path = folder.filePath(name);
        const bool ok = check ? SameAsSaved(image, path) : image.save(path);
        if (!ok)
            qInfo().noquote() << (check ? "out of date:" : "not written:") << path;
        done = done && ok;
    }
    return done ? 0 : 1;
}
