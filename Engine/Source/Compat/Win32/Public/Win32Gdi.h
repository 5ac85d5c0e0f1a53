// The GDI calls the engine makes, over the headless window system: regions (rectangles
// and rounded rectangles) and reading pixels of the screen, whose contents tests set
// (Win32UserTest.h; black by default).
#pragma once

#include "Win32User.h"

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF RGB(BYTE Red, BYTE Green, BYTE Blue)
{
    return static_cast<COLORREF>(Red) | (static_cast<COLORREF>(Green) << 8) | (static_cast<COLORREF>(Blue) << 16);
}
constexpr BYTE GetRValue(COLORREF Color) { return static_cast<BYTE>(Color & 0xFF); }
constexpr BYTE GetGValue(COLORREF Color) { return static_cast<BYTE>((Color >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF Color) { return static_cast<BYTE>((Color >> 16) & 0xFF); }

// Regions cover [left, right) x [top, bottom).
HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
// A rectangle whose corners are quarter ellipses of WidthEllipse x HeightEllipse.
HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int WidthEllipse, int HeightEllipse);
BOOL PtInRegion(HRGN Region, int X, int Y);
// Regions only; a region a window owns (SetWindowRgn) cannot be deleted.
BOOL DeleteObject(HGDIOBJ Object);

// GetDC(null) answers the screen's context; window contexts read the screen at the
// window's client origin.
HDC GetDC(HWND Window);
int ReleaseDC(HWND Window, HDC DeviceContext);
// CLR_INVALID outside the screen.
COLORREF GetPixel(HDC DeviceContext, int X, int Y);

// ---------------------------------------------------------------- objects and painting
//
// Fonts, DIB sections and stock objects live in a process-wide table of handles; device
// contexts keep the selected font and the text state. Nothing reaches a screen: every
// drawing call is recorded for the window it paints, and the test hooks of
// Win32UserTest.h read the records back.

typedef void* HFONT;
typedef void* HBITMAP;

constexpr int LF_FACESIZE = 32;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;

struct LOGFONTW
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

// Null for a null description (and while a test makes font creation fail).
HFONT CreateFontIndirectW(const LOGFONTW* Font);

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int DEFAULT_GUI_FONT = 17;
// Stock objects have fixed handles; DeleteObject leaves them alone. The default GUI font
// is "MS Shell Dlg" of height -11.
HGDIOBJ GetStockObject(int Object);

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// A font gives its LOGFONTW, a bitmap its BITMAP (height positive even for top-down rows).
// Answers the bytes written, 0 for an unknown object or a size too small.
int GetObjectW(HGDIOBJ Object, int Size, LPVOID Buffer);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// 32 bits per pixel, BI_RGB, one plane, a 40-byte header; a negative height gives top-down
// rows. *Bits receives the zeroed pixel memory (4 x width x height bytes), owned by the
// bitmap until DeleteObject. Null for anything else or a size beyond 32 bits.
HBITMAP CreateDIBSection(HDC DeviceContext, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD Offset);

// Fonts and bitmaps; answers the object selected before (the stock default GUI font for a
// fresh context), null for an unknown object.
HGDIOBJ SelectObject(HDC DeviceContext, HGDIOBJ Object);

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Each answers the previous value (contexts start with TA_LEFT, black text, a white
// background and OPAQUE).
UINT SetTextAlign(HDC DeviceContext, UINT Align);
COLORREF SetTextColor(HDC DeviceContext, COLORREF Color);
COLORREF SetBkColor(HDC DeviceContext, COLORREF Color);
int SetBkMode(HDC DeviceContext, int Mode);

// Records Count characters of Text at (X, Y) with the context's state.
BOOL TextOutW(HDC DeviceContext, int X, int Y, LPCWSTR Text, int Count);

typedef BOOL (*DRAWSTATEPROC)(HDC DeviceContext, LPARAM Data, WPARAM WData, int Width, int Height);
constexpr UINT DST_BITMAP = 0x0004;
// DST_BITMAP only: records the bitmap of Data drawn at (X, Y).
BOOL DrawStateW(HDC DeviceContext, HBRUSH Brush, DRAWSTATEPROC Callback, LPARAM Data, WPARAM WData, int X, int Y,
    int Width, int Height, UINT Flags);

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// A window needs painting from its creation and after InvalidateRect until BeginPaint
// validates it. UpdateWindow sends WM_PAINT to a visible window that needs it.
HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint);
BOOL EndPaint(HWND Window, const PAINTSTRUCT* Paint);
BOOL InvalidateRect(HWND Window, const RECT* Rect, BOOL bErase);
BOOL UpdateWindow(HWND Window);
