// The pixmap renderer: a filled bitmap delivered as an opaque pixmap, GDI
// drawing through the renderer's device context, the target untouched while
// the renderer lives, and every GDI object given back.
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <windows.h>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIPixmapRenderer.h"

namespace {

DWORD GdiObjects()
{
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

TEST(PixmapRenderer, FilledBitmapBecomesAnOpaquePixmap)
{
    QWidget widget;
    QPixmap target(4, 4);
    target.fill(Qt::green);
    const DWORD before = GdiObjects();
    {
        GQUIPixmapRenderer renderer(&widget, &target, 16, 16);
        EXPECT_GT(GdiObjects(), before);
        renderer.FillColor(255, 0, 0);
        EXPECT_EQ(target.size(), QSize(4, 4));  // written only at the end
        EXPECT_EQ(target.toImage().pixel(0, 0), qRgb(0, 255, 0));
    }
    EXPECT_EQ(GdiObjects(), before);
    ASSERT_EQ(target.size(), QSize(16, 16));
    EXPECT_FALSE(target.hasAlphaChannel());
    const QImage image = target.toImage();
    for (const QPoint& at : {QPoint(0, 0), QPoint(15, 0), QPoint(7, 8), QPoint(15, 15)})
        EXPECT_EQ(image.pixel(at), qRgb(255, 0, 0)) << at.x() << "," << at.y();
}

TEST(PixmapRenderer, CallersDrawThroughTheDeviceContext)
{
    QWidget widget;
    QPixmap target;
    const DWORD before = GdiObjects();
    {
        GQUIPixmapRenderer renderer(&widget, &target, 40, 24);
        renderer.FillColor(255, 255, 255);
        // A blue box at (10, 4)-(30, 12), drawn as GDI callers do.
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 200));
        const RECT box = {10, 4, 30, 12};
        EXPECT_NE(FillRect(renderer.GetDC(), &box, brush), 0);
        EXPECT_TRUE(DeleteObject(brush));
    }
    EXPECT_EQ(GdiObjects(), before);
    const QImage image = target.toImage();
    EXPECT_EQ(image.pixel(10, 4), qRgb(0, 0, 200));
    EXPECT_EQ(image.pixel(29, 11), qRgb(0, 0, 200));
    EXPECT_EQ(image.pixel(30, 11), qRgb(255, 255, 255));  // right and bottom edges are outside
    EXPECT_EQ(image.pixel(29, 12), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(9, 4), qRgb(255, 255, 255));
    QLabel shown;
    shown.setPixmap(target);
    shown.adjustSize();
    UiTest::SavePicture(&shown, QStringLiteral("pixmap-renderer"));
}

TEST(PixmapRenderer, EmptySizeDeliversANullPixmap)
{
    QWidget widget;
    QPixmap target(8, 8);
    const DWORD before = GdiObjects();
    {
        GQUIPixmapRenderer renderer(&widget, &target, 0, 10);
        renderer.FillColor(1, 2, 3);  // nothing to draw on
    }
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(GdiObjects(), before);
}

}  // namespace
