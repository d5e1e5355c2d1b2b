// Device contexts and bitmaps of our Windows API subset (the memory-drawing
// calls of wingdi.h), enough for code that draws into an off-screen bitmap
// and reads its pixels back.
//
// What stands in for what: the layer has no display. Every device context
// draws in 32 bits per pixel: a window's device context (GetDC, any window
// handle or null for the screen) has no pixels of its own; a memory device
// context starts with a 1 x 1 monochrome bitmap selected, as on Windows, and
// draws into the bitmap selected into it. A compatible bitmap of a window's
// device context has 32 bits per pixel; one of a memory device context takes
// the depth of the bitmap selected there. Pixels are kept as 32-bit values
// whatever the depth and read out with GetDIBits. Solid brushes are the only
// brushes. The GDI objects of the process (device contexts, bitmaps,
// brushes, not the default bitmaps of memory contexts) are counted by
// GetGuiResources(GR_GDIOBJECTS). A call that finds no memory for an object
// or its pixels fails with ERROR_NOT_ENOUGH_MEMORY and makes nothing.
#pragma once

#include "shim/wintypes.h"
#include "shim/winuser.h"

typedef struct HDC__* HDC;
typedef void* HGDIOBJ;  // any GDI object, as on Windows
typedef struct HBITMAP__* HBITMAP;
typedef struct HBRUSH__* HBRUSH;
typedef DWORD COLORREF;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#define BI_RGB 0L
#define DIB_RGB_COLORS 0
#define GR_GDIOBJECTS 0
#define GR_USEROBJECTS 1

// A window's device context; ReleaseDC gives it back (1, or 0 when the
// context is not that window's).
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
// Null for a size of 0 or less, or on an unknown context.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
// Selects a bitmap (into a memory device context only) or a brush; returns
// the object it replaced, or null on failure.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
// Fails (FALSE) for an object still selected into a device context.
BOOL WINAPI DeleteObject(HGDIOBJ ho);
// Fills the rectangle (right and bottom excluded) of the selected bitmap.
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// For a bitmap: fills a BITMAP; returns the bytes written, 0 on failure.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
// Copies lines of the bitmap as 32-bit BI_RGB pixels (blue, green, red,
// reserved); bottom-up unless biHeight is negative. Null bits fill in the
// header only. Returns the lines copied, 0 on failure.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                     UINT usage);
// The count of the process's live GDI objects (GR_GDIOBJECTS) or 0.
DWORD WINAPI GetGuiResources(HANDLE hProcess, DWORD uiFlags);
