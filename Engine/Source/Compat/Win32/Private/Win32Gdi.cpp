// Regions: rectangles and rounded rectangles, owned by the caller until a window takes them.
#include "Win32UserInternal.h"

using namespace Win32Compat;

namespace
{
    // Hands out region handles from a counter that rises by 8 per region, and stores the corners
    // sorted, so (10, 10, 0, 0) gives the same bounds as (0, 0, 10, 10); a new region starts with
    // no Owner.
    HRGN NewRegion(ERegionKind Kind, int Left, int Top, int Right, int Bottom, int EllipseWidth, int EllipseHeight)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        const HRGN Region = reinterpret_cast<HRGN>(State.NextRegion);
        State.NextRegion += 8;
        const RECT Bounds{ std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom) };
        State.Regions.emplace(Region, FRegionRecord{ Kind, Bounds, EllipseWidth, EllipseHeight, nullptr });
        return Region;
    }

    // Whether the pixel (X, Y) lies inside the quarter ellipse of a corner: the ellipse of
    // RadiusX x RadiusY centred at (CenterX, CenterY), tested at the pixel's centre.
    bool InsideEllipse(double CenterX, double CenterY, double RadiusX, double RadiusY, int X, int Y)
    {
        const double Dx = (X + 0.5 - CenterX) / RadiusX;
        const double Dy = (Y + 0.5 - CenterY) / RadiusY;
        return Dx * Dx + Dy * Dy <= 1.0;
    }

    // Tests the bounds first, and for a rounded rectangle then tests the corner ellipses.
    bool Contains(const FRegionRecord& Region, int X, int Y)
    {
        RECT Bounds = Region.Bounds;
        if (Region.Kind == ERegionKind::RoundRectangle)
        {
            // A rounded rectangle covers one pixel less than its coordinates on the right and
            // at the bottom.
            Bounds.right -= 1;
            Bounds.bottom -= 1;
        }
        if (X < Bounds.left || X >= Bounds.right || Y < Bounds.top || Y >= Bounds.bottom)
        {
            return false;
        }
        if (Region.Kind != ERegionKind::RoundRectangle)
        {
            return true;
        }
        // The radii are half the ellipse size, capped at half the shrunk width or height; a zero
        // or negative ellipse size leaves square corners.
        const double RadiusX = std::min(Region.EllipseWidth, static_cast<int>(Bounds.right - Bounds.left)) / 2.0;
        const double RadiusY = std::min(Region.EllipseHeight, static_cast<int>(Bounds.bottom - Bounds.top)) / 2.0;
        if (RadiusX <= 0.0 || RadiusY <= 0.0)
        {
            return true;
        }
        const double Left = Bounds.left + RadiusX;
        const double Right = Bounds.right - RadiusX;
        const double Top = Bounds.top + RadiusY;
        const double Bottom = Bounds.bottom - RadiusY;
        const double PixelX = X + 0.5;
        const double PixelY = Y + 0.5;
        // Clamps the pixel centre into the inner rectangle inset by the radii, so it moves only
        // when the pixel lies in a corner zone. Example: shrunk bounds 0..10 with radius 2 give
        // the inner span 2..8; pixel (0, 0) has centre 0.5, is clamped to (2, 2), and gives
        // (-0.75)² + (-0.75)² = 1.125, outside; pixel (1, 1) gives 0.125, inside.
        const double CenterX = PixelX < Left ? Left : PixelX > Right ? Right : PixelX;
        const double CenterY = PixelY < Top ? Top : PixelY > Bottom ? Bottom : PixelY;
        // An axis left unclamped means the pixel lies in a straight edge strip, which is always
        // covered.
        if (CenterX == PixelX || CenterY == PixelY)
        {
            return true;
        }
        return InsideEllipse(CenterX, CenterY, RadiusX, RadiusY, X, Y);
    }
}

namespace Win32Compat
{
    // A null Info just tests whether the handle names a live region.
    bool GetRegionInfo(HRGN Region, FRegionInfo* Info)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        auto Found = State.Regions.find(Region);
        if (Found == State.Regions.end())
        {
            return false;
        }
        if (Info)
        {
            *Info = FRegionInfo{ Found->second.Kind, Found->second.Bounds, Found->second.EllipseWidth, Found->second.EllipseHeight };
        }
        return true;
    }

    bool GetWindowRegion(HWND Window, FRegionInfo* Info)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return false;
        }
        // A window without a region still succeeds, reporting kind None and an empty rectangle.
        if (!Record->Region)
        {
            if (Info)
            {
                *Info = FRegionInfo{ ERegionKind::None, RECT{}, 0, 0 };
            }
            return true;
        }
        // This takes the same lock a second time on this thread, which the recursive mutex allows.
        return GetRegionInfo(Record->Region, Info);
    }
}

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom)
{
    return NewRegion(ERegionKind::Rectangle, Left, Top, Right, Bottom, 0, 0);
}

HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int WidthEllipse, int HeightEllipse)
{
    return NewRegion(ERegionKind::RoundRectangle, Left, Top, Right, Bottom, WidthEllipse, HeightEllipse);
}

// An unknown handle gives FALSE, the same answer as a point outside.
BOOL PtInRegion(HRGN Region, int X, int Y)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    auto Found = State.Regions.find(Region);
    return Found != State.Regions.end() && Contains(Found->second, X, Y) ? TRUE : FALSE;
}

// The GDI object table is asked first, and it also answers TRUE for stock handles. Only handles it
// does not know are then looked up as regions; its own lock is released before the window system's
// lock is taken.
BOOL DeleteObject(HGDIOBJ Object)
{
    if (DeleteGdiObject(Object))
    {
        return TRUE;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    auto Found = State.Regions.find(static_cast<HRGN>(Object));
    // A region with an Owner set is refused, so a caller cannot delete a region a window holds.
    if (Found == State.Regions.end() || Found->second.Owner)
    {
        return FALSE;
    }
    State.Regions.erase(Found);
    return TRUE;
}
