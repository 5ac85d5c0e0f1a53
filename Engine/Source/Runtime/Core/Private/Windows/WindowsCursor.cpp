/*
 * Builds a table at construction that holds one cursor handle for each EMouseCursor value, then
 * serves every request through Win32. SetType looks up the handle and passes it to SetCursor.
 * Position, visibility and clipping go straight to the matching system calls. Standard shapes come
 * from the system cursor set. The grab hands and the eye dropper are loaded from .cur files under
 * the engine content directory, and the grab hands fall back to the system hand. The table must be
 * filled before SetType runs, so the constructor ends by selecting Default.
 */
#include "Windows/WindowsCursor.h"

#include "Containers/String.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

namespace
{
    // The executable's directory joined with the file path under the engine content directory.
    HCURSOR LoadContentCursor(const TCHAR* PathFormat)
    {
        FString Path = FPlatformProcess::GetExecutableDir();
        // Either separator counts, so an executable directory of "C:/Game/Bin" becomes
        // "C:/Game/Bin/", while one already ending in a backslash is left as it is.
        if (!Path.EndsWith(TEXT("/")) && !Path.EndsWith(TEXT("\\")))
        {
            Path += TEXT("/");
        }
        Path += FString::Printf(PathFormat, *FPathHelpers::EngineContentDir());
        // Returns null when the file is missing or unreadable; each caller decides whether to fall
        // back.
        return LoadCursorFromFileW(*Path);
    }
}

FWindowsCursor::FWindowsCursor()
{
    for (int32 CursorIndex = 0; CursorIndex < EMouseCursor::TotalCursorCount; ++CursorIndex)
    {
        HCURSOR Handle = nullptr;
        switch (CursorIndex)
        {
        // None, and any value without a case, keeps a null handle, and SetCursor with null removes
        // the cursor from the screen.
        case EMouseCursor::None:
            break;
        case EMouseCursor::Default:
            Handle = LoadCursorW(nullptr, IDC_ARROW);
            break;
        case EMouseCursor::TextEditBeam:
            Handle = LoadCursorW(nullptr, IDC_IBEAM);
            break;
        case EMouseCursor::ResizeLeftRight:
            Handle = LoadCursorW(nullptr, IDC_SIZEWE);
            break;
        case EMouseCursor::ResizeUpDown:
            Handle = LoadCursorW(nullptr, IDC_SIZENS);
            break;
        case EMouseCursor::ResizeSouthEast:
            Handle = LoadCursorW(nullptr, IDC_SIZENWSE);
            break;
        case EMouseCursor::ResizeSouthWest:
            Handle = LoadCursorW(nullptr, IDC_SIZENESW);
            break;
        case EMouseCursor::CardinalCross:
            Handle = LoadCursorW(nullptr, IDC_SIZEALL);
            break;
        case EMouseCursor::Crosshairs:
            Handle = LoadCursorW(nullptr, IDC_CROSS);
            break;
        case EMouseCursor::Hand:
            Handle = LoadCursorW(nullptr, IDC_HAND);
            break;
        case EMouseCursor::GrabHand:
            Handle = LoadContentCursor(TEXT("%sEditor/Diruv/Cursor/grabhand.cur"));
            if (Handle == nullptr)
            {
                Handle = LoadCursorW(nullptr, IDC_HAND);
            }
            break;
        case EMouseCursor::GrabHandClosed:
            Handle = LoadContentCursor(TEXT("%sEditor/Diruv/Cursor/grabhand_closed.cur"));
            if (Handle == nullptr)
            {
                Handle = LoadCursorW(nullptr, IDC_HAND);
            }
            break;
        case EMouseCursor::SlashedCircle:
            Handle = LoadCursorW(nullptr, IDC_NO);
            break;
        case EMouseCursor::EyeDropper:
            // No fallback: without the file the eye dropper shows no cursor.
            Handle = LoadContentCursor(TEXT("%sEditor/Diruv/Icons/eyedropper.cur"));
            break;
        default:
            break;
        }
        CursorHandles[CursorIndex] = Handle;
    }

    SetType(EMouseCursor::Default);
}

FWindowsCursor::~FWindowsCursor()
{
}

FVector2D FWindowsCursor::GetPosition() const
{
    POINT CursorPosition = { 0, 0 };
    ::GetCursorPos(&CursorPosition);
    // These are screen coordinates; if GetCursorPos fails, the zero-initialised point yields (0,
    // 0).
    return FVector2D(float(CursorPosition.x), float(CursorPosition.y));
}

void FWindowsCursor::SetPosition(int32 X, int32 Y)
{
    ::SetCursorPos(X, Y);
}

void FWindowsCursor::SetType(EMouseCursor::Type NewCursor)
{
    // An out-of-range value is ignored, so neither CurrentType nor the shown cursor changes.
    if (NewCursor < 0 || NewCursor >= EMouseCursor::TotalCursorCount)
    {
        return;
    }
    CurrentType = NewCursor;
    ::SetCursor(CursorHandles[NewCursor]);
}

void FWindowsCursor::GetSize(int32& Width, int32& Height) const
{
    // A fixed answer, not read from the loaded cursor images.
    Width = 16;
    Height = 16;
}

void FWindowsCursor::Show(bool bShow)
{
    // ShowCursor returns the new counter, so the loops step it one call at a time: from -3,
    // showing takes three calls (-2, -1, 0); from 1, hiding takes two (0, -1).
    if (bShow)
    {
        // The display counter shows the cursor while it is 0 or more.
        while (::ShowCursor(TRUE) < 0)
        {
        }
    }
    else
    {
        while (::ShowCursor(FALSE) >= 0)
        {
        }
    }
}

void FWindowsCursor::Lock(const FPlatformRect* Bounds)
{
    // Null releases any clip rectangle, so the cursor can move over the whole screen again.
    if (Bounds == nullptr)
    {
        ::ClipCursor(nullptr);
        return;
    }
    RECT ClipRect;
    ClipRect.left = Bounds->Left;
    ClipRect.top = Bounds->Top;
    ClipRect.right = Bounds->Right;
    ClipRect.bottom = Bounds->Bottom;
    ::ClipCursor(&ClipRect);
}
