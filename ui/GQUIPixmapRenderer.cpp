#include "ui/GQUIPixmapRenderer.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {

HWND WindowOf(QWidget* inWidget)
{
    // winId() makes the native window when the widget has none yet.
    return reinterpret_cast<HWND>(inWidget->winId());
}

// The bitmap's pixels as an opaque pixmap (the reserved byte of each pixel
// is ignored): read as top-down 32-bit rows, whose byte order (blue, green,
// red, reserved) is that of QImage::Format_RGB32.
QPixmap PixmapWithoutAlpha(HBITMAP inBitmap)
{
    BITMAP info{};
    if (inBitmap == nullptr || GetObjectW(inBitmap, int(sizeof info), &info) == 0 || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return QPixmap();
    QImage image(info.bmWidth, info.bmHeight, QImage::Format_RGB32);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    const int lines = GetDIBits(screen, inBitmap, 0, UINT(info.bmHeight), image.bits(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != info.bmHeight)
        return QPixmap();
    // Format_RGB32 wants 0xFF in the reserved byte.
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return QPixmap::fromImage(image);
}

}  // namespace

GQUIPixmapRenderer::GQUIPixmapRenderer(QWidget* inWidget, QPixmap* inTarget, int inWidth, int inHeight)
    : fWidget(inWidget), fTarget(inTarget), fWidth(inWidth), fHeight(inHeight)
{
    fWindowDC = ::GetDC(WindowOf(fWidget));
    fMemoryDC = CreateCompatibleDC(fWindowDC);
    fBitmap = CreateCompatibleBitmap(fWindowDC, fWidth, fHeight);
    fPreviousObject = SelectObject(fMemoryDC, fBitmap);
}

GQUIPixmapRenderer::~GQUIPixmapRenderer()
{
    *fTarget = PixmapWithoutAlpha(fBitmap);
    SelectObject(fMemoryDC, fPreviousObject);
    DeleteObject(fBitmap);
    DeleteDC(fMemoryDC);
    ReleaseDC(WindowOf(fWidget), fWindowDC);
}

void GQUIPixmapRenderer::FillColor(unsigned char inRed, unsigned char inGreen, unsigned char inBlue)
{
    const RECT all = {0, 0, fWidth, fHeight};
    HBRUSH brush = CreateSolidBrush(RGB(inRed, inGreen, inBlue));
    FillRect(fMemoryDC, &all, brush);
    DeleteObject(brush);
}
