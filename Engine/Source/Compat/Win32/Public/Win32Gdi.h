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
