// The mouse cursor of the platform application: its shape, position, visibility and clip.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector2D.h"

// A rectangle in screen pixels; Right and Bottom are exclusive.
struct FPlatformRect
{
    int32 Left = 0;
    int32 Top = 0;
    int32 Right = 0;
    int32 Bottom = 0;

    FPlatformRect() = default;
    FPlatformRect(int32 InLeft, int32 InTop, int32 InRight, int32 InBottom)
        : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom)
    {
    }

    bool operator==(const FPlatformRect& Other) const
    {
        return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom;
    }
};

namespace EMouseCursor
{
    enum Type : int32
    {
        None = 0,
        Default = 1,
        TextEditBeam = 2,
        ResizeLeftRight = 3,
        ResizeUpDown = 4,
        ResizeSouthEast = 5,
        ResizeSouthWest = 6,
        CardinalCross = 7,
        Crosshairs = 8,
        Hand = 9,
        GrabHand = 10,
        GrabHandClosed = 11,
        SlashedCircle = 12,
        EyeDropper = 13,

        TotalCursorCount = 14,
    };
}

class ICursor
{
public:
    // Screen position of the hot spot.
    virtual FVector2D GetPosition() const = 0;
    virtual void SetPosition(int32 X, int32 Y) = 0;
    // None hides the cursor.
    virtual void SetType(EMouseCursor::Type NewCursor) = 0;
    virtual EMouseCursor::Type GetType() const = 0;
    virtual void GetSize(int32& Width, int32& Height) const = 0;
    virtual void Show(bool bShow) = 0;
    // Keeps the cursor inside Bounds (screen pixels); null releases it.
    virtual void Lock(const FPlatformRect* Bounds) = 0;
    virtual ~ICursor() = default;
};
