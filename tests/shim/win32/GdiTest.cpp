// Device contexts, bitmaps and brushes of the layer: compatible depths, the
// default bitmap of a memory context, fills read back with GetDIBits in both
// row orders, refused deletions of selected objects, and the object count.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

DWORD GdiObjects()
{
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

TEST(Gdi, MemoryContextDrawsIntoTheSelectedBitmap)
{
    const DWORD before = GdiObjects();
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x5150));
    HDC windowDC = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, 3, 2);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, int(sizeof info), &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 32);

    // A memory context starts with a 1 x 1 monochrome bitmap: its compatible bitmaps are monochrome.
    HBITMAP mono = CreateCompatibleBitmap(memory, 4, 4);
    ASSERT_EQ(GetObjectW(mono, int(sizeof info), &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_TRUE(DeleteObject(mono));

    HGDIOBJ previous = SelectObject(memory, bitmap);
    ASSERT_NE(previous, nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));  // still selected
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT all = {0, 0, 3, 2}, topLeft = {-5, -5, 1, 1};
    EXPECT_EQ(FillRect(memory, &all, red), 1);
    EXPECT_EQ(FillRect(memory, &topLeft, blue), 1);  // clipped to the bitmap

    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = 3;
    header.bmiHeader.biHeight = -2;  // top-down
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(6, 0xDEADBEEF);
    ASSERT_EQ(GetDIBits(windowDC, bitmap, 0, 2, pixels.data(), &header, DIB_RGB_COLORS), 2);
    EXPECT_EQ(pixels, std::vector<DWORD>({0x0000FF, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
    header.bmiHeader.biHeight = 2;  // bottom-up: the top row comes last
    ASSERT_EQ(GetDIBits(windowDC, bitmap, 0, 2, pixels.data(), &header, DIB_RGB_COLORS), 2);
    EXPECT_EQ(pixels[3], 0x0000FFu);
    header.bmiHeader.biBitCount = 24;
    EXPECT_EQ(GetDIBits(windowDC, bitmap, 0, 2, pixels.data(), &header, DIB_RGB_COLORS), 0);

    EXPECT_EQ(SelectObject(memory, previous), reinterpret_cast<HGDIOBJ>(bitmap));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_EQ(ReleaseDC(nullptr, windowDC), 0);  // not that window's context
    EXPECT_EQ(ReleaseDC(window, windowDC), 1);
    EXPECT_EQ(GdiObjects(), before);
}

TEST(Gdi, BadHandlesFail)
{
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 5), nullptr);
    HGDIOBJ bogus = reinterpret_cast<HGDIOBJ>(uintptr_t(0x77));
    EXPECT_EQ(SelectObject(screen, bogus), nullptr);
    EXPECT_FALSE(DeleteObject(bogus));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(screen)));  // a context is not deleted so
    EXPECT_FALSE(DeleteDC(screen));                                  // nor a window's context
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr);  // bitmaps go into memory contexts only
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}  // namespace
