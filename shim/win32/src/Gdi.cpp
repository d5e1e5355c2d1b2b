// The layer's device contexts, bitmaps and brushes (see shim/wingdi.h): one
// table of the process's GDI objects, each a handle of its own. A call that
// finds no memory for an object or its pixels fails with
// ERROR_NOT_ENOUGH_MEMORY and leaves the table as it was (CallBoundary.h).
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "CallBoundary.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/wingdi.h"

namespace {

// Tells which fields of an Object carry meaning, and each entry point checks it before touching
// them. The two device context kinds differ in what they accept: a MemoryDC has a bitmap to draw
// on, while a WindowDC takes a brush but has no pixels behind it.
enum class Kind { WindowDC, MemoryDC, Bitmap, Brush };

// One record for all kinds of object, so that a single map and a single handle space serve them.
// Handles in the fields are links to other entries of the same table, not owning pointers.
// SelectedIn must match the number of Bitmap and Brush slots that name the object, since
// DeleteObject relies on it to keep those links from dangling.
struct Object {
    explicit Object(Kind inType) : Type(inType) {}

    Kind Type;
    HWND Window = nullptr;         // a window's device context: its window
    HGDIOBJ Bitmap = nullptr;      // a memory device context: the selected bitmap
    HGDIOBJ Brush = nullptr;       // a device context: the selected brush
    int Width = 0, Height = 0;     // a bitmap
    WORD BitsPerPixel = 32;        // a bitmap
    std::vector<DWORD> Pixels;     // a bitmap: 0x00RRGGBB, rows top-down
    COLORREF Color = 0;            // a brush
    int SelectedIn = 0;            // device contexts holding the object
    HGDIOBJ Stock = nullptr;       // a memory device context: its own 1 x 1 bitmap
    bool IsStock = false;          // a bitmap: the default of a memory context
};

// Everything the entry points share. Lock is not recursive and the helpers below don't take it:
// each entry point locks once and then works through the helpers, so one must not call another
// while it holds the lock.
struct Table {
    std::mutex Lock;
    std::map<HGDIOBJ, Object> Objects;
    // Only ever grows, by 4 for each object (0x20010, 0x20014, ...), so the handle of a deleted
    // object is not soon given to a new one and a stale handle fails its lookup.
    uintptr_t NextHandle = 0x20010;
};

// The static's initialisation is thread-safe in C++11 and later. Because the table is never
// destroyed, code that runs during process exit can still use it.
Table& GetTable()
{
    static Table* sTable = new Table;  // lives to the end of the process
    return *sTable;
}

// The number is taken before the insertion, so if emplace throws, that number is skipped and no
// entry is left behind.
HGDIOBJ Add(Table& ioTable, Object inObject)
{
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(ioTable.NextHandle);
    ioTable.NextHandle += 4;
    ioTable.Objects.emplace(handle, std::move(inObject));
    return handle;
}

// The pointer stays valid while other objects are added or removed, as std::map doesn't move its
// nodes, but only until this entry is erased. It must be used under the table's lock.
Object* Find(Table& ioTable, const void* inHandle)
{
    auto found = ioTable.Objects.find(static_cast<HGDIOBJ>(const_cast<void*>(inHandle)));
    if (found == ioTable.Objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &found->second;
}

// Gives null both for an unknown handle and for one of a bitmap or brush. Only the unknown one
// sets the last error, in Find.
Object* FindDC(Table& ioTable, HDC inDC)
{
    Object* dc = Find(ioTable, inDC);
    return dc != nullptr && (dc->Type == Kind::WindowDC || dc->Type == Kind::MemoryDC) ? dc : nullptr;
}

// Pixels take one DWORD each whatever inBitsPerPixel says; the depth is only recorded for
// reporting and for making compatible bitmaps. Callers must pass positive sizes, as a negative one
// would turn into a huge size_t.
Object MakeBitmap(int inWidth, int inHeight, WORD inBitsPerPixel)
{
    Object bitmap(Kind::Bitmap);
    bitmap.Width = inWidth;
    bitmap.Height = inHeight;
    bitmap.BitsPerPixel = inBitsPerPixel;
    // A new compatible bitmap is black (monochrome: also black, the first colour).
    bitmap.Pixels.assign(size_t(inWidth) * size_t(inHeight), 0);
    return bitmap;
}

// Swaps a selected object for another, keeping the selection counts.
HGDIOBJ Replace(Table& ioTable, HGDIOBJ& ioSlot, HGDIOBJ inObject)
{
    // The old object's count falls before the new one's rises, so selecting the object already in
    // the slot leaves its count unchanged. An empty slot, as in a new context, has nothing to
    // release. inObject must be in the table, since its lookup is not checked.
    HGDIOBJ previous = ioSlot;
    if (Object* old = previous != nullptr ? Find(ioTable, previous) : nullptr)
        --old->SelectedIn;
    ioSlot = inObject;
    ++Find(ioTable, inObject)->SelectedIn;
    return previous;
}

// Drops a device context's selections and the context.
void RemoveDC(Table& ioTable, HDC inDC, Object& ioDC)
{
    // A slot may be empty: a window's context has no bitmap, and no context has a brush until one
    // is selected.
    for (HGDIOBJ selected : {ioDC.Bitmap, ioDC.Brush}) {
        if (Object* object = selected != nullptr ? Find(ioTable, selected) : nullptr)
            --object->SelectedIn;
    }
    // Destroys ioDC itself, so callers must read what they need from the context beforehand.
    ioTable.Objects.erase(reinterpret_cast<HGDIOBJ>(inDC));
}

}  // namespace

HDC WINAPI GetDC(HWND hWnd)
{
    return Win32Shim::WithoutExceptions<HDC>(nullptr, [&]() -> HDC {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object dc(Kind::WindowDC);
        dc.Window = hWnd;
        return reinterpret_cast<HDC>(Add(table, dc));
    });
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC)
{
    return Win32Shim::WithoutExceptions<int>(0, [&]() -> int {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* dc = FindDC(table, hDC);
        // The context must have come from GetDC for this same window; a memory context is left to
        // DeleteDC.
        if (dc == nullptr || dc->Type != Kind::WindowDC || dc->Window != hWnd)
            return 0;
        RemoveDC(table, hDC, *dc);
        return 1;
    });
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    return Win32Shim::WithoutExceptions<HDC>(nullptr, [&]() -> HDC {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        if (hdc != nullptr && FindDC(table, hdc) == nullptr)
            return nullptr;
        // Each memory context gets its own 1 x 1 bitmap of one bit per pixel, so its Bitmap slot
        // is never empty and the code that draws or reads the depth needs no null check.
        Object stockBitmap = MakeBitmap(1, 1, 1);
        stockBitmap.IsStock = true;
        Object dc(Kind::MemoryDC);
        HGDIOBJ stock = Add(table, std::move(stockBitmap));
        dc.Stock = stock;
        HGDIOBJ handle = nullptr;
        try {
            // Stores a copy of dc, so the selection below has to go through the table's entry and
            // not the local object.
            handle = Add(table, dc);
        } catch (...) {
            table.Objects.erase(stock);  // no context without its default bitmap
            throw;
        }
        // Comes last because it can't run out of memory: both entries exist, and only a slot and a
        // count change.
        Replace(table, table.Objects.at(handle).Bitmap, stock);
        return reinterpret_cast<HDC>(handle);
    });
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* dc = FindDC(table, hdc);
        if (dc == nullptr || dc->Type != Kind::MemoryDC)
            return FALSE;
        // Read before RemoveDC, which destroys the context. RemoveDC also gives up the context's
        // hold on its bitmap, so a default bitmap still selected here has a count of 0 by the time
        // it is checked.
        HGDIOBJ stock = dc->Stock;
        RemoveDC(table, hdc, *dc);
        // The context's default bitmap goes with it unless another context holds it.
        if (table.Objects.at(stock).SelectedIn == 0)
            table.Objects.erase(stock);
        return TRUE;
    });
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    return Win32Shim::WithoutExceptions<HBITMAP>(nullptr, [&]() -> HBITMAP {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* dc = FindDC(table, hdc);
        if (dc == nullptr || cx <= 0 || cy <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The depth follows the bitmap selected in a memory context. A context fresh from
        // CreateCompatibleDC holds its one-bit default, so it yields a one-bit bitmap; a window's
        // context yields 32 bits.
        WORD bits = 32;
        if (dc->Type == Kind::MemoryDC)
            bits = Find(table, dc->Bitmap)->BitsPerPixel;
        return reinterpret_cast<HBITMAP>(Add(table, MakeBitmap(cx, cy, bits)));
    });
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    return Win32Shim::WithoutExceptions<HBRUSH>(nullptr, [&]() -> HBRUSH {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object brush(Kind::Brush);
        // Keeps the three colour bytes and drops the top one.
        brush.Color = color & 0x00FFFFFF;
        return reinterpret_cast<HBRUSH>(Add(table, brush));
    });
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    return Win32Shim::WithoutExceptions<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* dc = FindDC(table, hdc);
        Object* object = dc != nullptr ? Find(table, h) : nullptr;
        if (object == nullptr)
            return nullptr;
        // Brushes may be selected in several contexts at once, of either kind, so they skip the
        // limits on bitmaps below.
        if (object->Type == Kind::Brush)
            return Replace(table, dc->Brush, h);
        // A bitmap goes into one memory context at a time.
        if (object->Type != Kind::Bitmap || dc->Type != Kind::MemoryDC || (object->SelectedIn > 0 && dc->Bitmap != h)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return Replace(table, dc->Bitmap, h);
    });
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* object = Find(table, ho);
        // Contexts are refused here and go through ReleaseDC or DeleteDC, which release their
        // selections. A selected object is refused too, so a context's slots always name living
        // entries.
        if (object == nullptr || object->Type == Kind::WindowDC || object->Type == Kind::MemoryDC ||
            object->SelectedIn > 0)
            return FALSE;
        if (!object->IsStock)  // deleting a stock object does nothing, as on Windows
            table.Objects.erase(ho);
        return TRUE;
    });
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    return Win32Shim::WithoutExceptions<int>(0, [&]() -> int {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* dc = FindDC(table, hDC);
        Object* brush = dc != nullptr ? Find(table, hbr) : nullptr;
        if (brush == nullptr || brush->Type != Kind::Brush || lprc == nullptr)
            return 0;
        if (dc->Type != Kind::MemoryDC)
            return 1;  // a window's context has nothing to draw on here
        // The lookup can't fail: a memory context always has a bitmap selected, and a selected
        // bitmap can't be deleted.
        Object& bitmap = *Find(table, dc->Bitmap);
        // A COLORREF has red in its lowest byte, the pixels have blue there. Colour 0x00332211 has
        // red 0x11, green 0x22 and blue 0x33, and is stored as 0x00112233.
        const DWORD pixel = DWORD(GetRValue(brush->Color)) << 16 | DWORD(GetGValue(brush->Color)) << 8 |
                            GetBValue(brush->Color);
        // Clipping to the bitmap keeps the writes below within Pixels. The right and bottom edges
        // are exclusive, and an empty, inverted or wholly outside rectangle runs no loop but still
        // counts as success.
        const int left = std::max<int>(lprc->left, 0), right = std::min<int>(lprc->right, bitmap.Width);
        const int top = std::max<int>(lprc->top, 0), bottom = std::min<int>(lprc->bottom, bitmap.Height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                bitmap.Pixels[size_t(y) * size_t(bitmap.Width) + size_t(x)] = pixel;
        return 1;
    });
}

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv)
{
    return Win32Shim::WithoutExceptions<int>(0, [&]() -> int {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* object = Find(table, h);
        if (object == nullptr || object->Type != Kind::Bitmap)
            return 0;
        // A null buffer asks only for the size needed.
        if (pv == nullptr)
            return int(sizeof(BITMAP));
        if (c < int(sizeof(BITMAP)))
            return 0;
        BITMAP info{};
        info.bmWidth = object->Width;
        info.bmHeight = object->Height;
        info.bmPlanes = 1;
        info.bmBitsPixel = object->BitsPerPixel;
        // Rounds a row up to whole 16-bit words. A one-bit bitmap 17 pixels wide gives (17 + 15) /
        // 16 = 2 words, so 4 bytes; a 32-bit one 3 pixels wide gives 111 / 16 = 6 words, so 12
        // bytes.
        info.bmWidthBytes = ((object->Width * object->BitsPerPixel + 15) / 16) * 2;
        std::memcpy(pv, &info, sizeof info);
        return int(sizeof info);
    });
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                     UINT usage)
{
    return Win32Shim::WithoutExceptions<int>(0, [&]() -> int {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        Object* bitmap = FindDC(table, hdc) != nullptr ? Find(table, hbm) : nullptr;
        if (bitmap == nullptr || bitmap->Type != Kind::Bitmap || lpbmi == nullptr || usage != DIB_RGB_COLORS) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        BITMAPINFOHEADER& header = lpbmi->bmiHeader;
        // Without a buffer the call only describes the bitmap in the header, whatever the header
        // held before.
        if (lpvBits == nullptr) {
            header.biWidth = bitmap->Width;
            header.biHeight = bitmap->Height;
            header.biPlanes = 1;
            header.biBitCount = bitmap->BitsPerPixel;
            header.biCompression = BI_RGB;
            header.biSizeImage = DWORD(bitmap->Width) * DWORD(bitmap->Height) * 4;
            return bitmap->Height;
        }
        // Rows are copied as they are stored, with no conversion or scaling, so the caller's
        // format must be 32-bit, uncompressed and of the bitmap's exact width, which is also the
        // distance between rows in the buffer.
        if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biWidth != bitmap->Width) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const bool topDown = header.biHeight < 0;
        // Limits the count to the lines left from start: with a height of 10, start 8 and 5 lines
        // asked for, 2 are copied. A start at or past the height gives 0 instead of letting the
        // unsigned subtraction wrap.
        const UINT lines = std::min<UINT>(cLines, start < UINT(bitmap->Height) ? UINT(bitmap->Height) - start : 0);
        DWORD* out = static_cast<DWORD*>(lpvBits);
        for (UINT i = 0; i < lines; ++i) {
            // Scan line start + i counts from the top or, bottom-up, from the bottom.
            const UINT scan = start + i;
            const UINT row = topDown ? scan : UINT(bitmap->Height) - 1 - scan;
            std::memcpy(out + size_t(i) * size_t(bitmap->Width), &bitmap->Pixels[size_t(row) * size_t(bitmap->Width)],
                        size_t(bitmap->Width) * sizeof(DWORD));
        }
        return int(lines);
    });
}

DWORD WINAPI GetGuiResources(HANDLE hProcess, DWORD uiFlags)
{
    return Win32Shim::WithoutExceptions<DWORD>(0, [&]() -> DWORD {
        Table& table = GetTable();
        std::lock_guard<std::mutex> guard(table.Lock);
        // Only the calling process's count of GDI objects is known here; any other process or kind
        // of resource gives 0. A new memory context adds one to the count, as its default bitmap
        // is left out.
        if (hProcess != GetCurrentProcess() || uiFlags != GR_GDIOBJECTS)
            return 0;
        // Stock objects are not the process's own.
        return DWORD(std::count_if(table.Objects.begin(), table.Objects.end(),
                                   [](const auto& inEntry) { return !inEntry.second.IsStock; }));
    });
}
