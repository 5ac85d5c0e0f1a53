/*
 * A window that does nothing natively. Every mutator is empty, and the queries give fixed answers:
 * windowed, maximized, shown, in the foreground, containing every point, with no border or title
 * bar and a null native handle. The two queries for full-screen and restored dimensions stop the
 * program with a fatal error instead.
 */
#include "GenericPlatform/GenericWindow.h"

#include "Misc/FatalError.h"

GenericWindow::~GenericWindow() = default;

void GenericWindow::Reshape(int32, int32, int32, int32) {}

bool GenericWindow::GetFullScreenInfo(int32&, int32&, int32&, int32&) const
{
    // Reaching this is treated as fatal, so callers on this platform must not ask for full-screen
    // dimensions.
    LowLevelFatalError("Runtime/Core/Private/GenericPlatform/GenericWindow", 26,
        TEXT("GetFullScreenInfo is not expected to be called on this platform"));
}

void GenericWindow::MoveTo(int32, int32) {}
void GenericWindow::RaiseToFront(bool) {}
void GenericWindow::ForceToForeground() {}
void GenericWindow::DestroyNative() {}
void GenericWindow::ShowMinimized() {}
void GenericWindow::ShowMaximized() {}
void GenericWindow::ShowRestored() {}
void GenericWindow::ShowNative() {}
void GenericWindow::HideNative() {}
void GenericWindow::SetMode(ENativeWindowMode) {}

ENativeWindowMode GenericWindow::GetMode() const
{
    return ENativeWindowMode::Windowed;
}

bool GenericWindow::IsMaximizedState() const
{
    return true;
}

bool GenericWindow::IsMinimizedState() const
{
    return false;
}

bool GenericWindow::IsShown() const
{
    return true;
}

bool GenericWindow::GetRestoredDimensions(int32&, int32&, int32&, int32&)
{
    // As with GetFullScreenInfo, reaching this is fatal rather than reporting failure.
    LowLevelFatalError("Runtime/Core/Private/GenericPlatform/GenericWindow", 107,
        TEXT("GetRestoredDimensions is not expected to be called on this platform"));
}

void GenericWindow::TakeKeyboardFocus() {}
void GenericWindow::SetOpacityLevel(float) {}
void GenericWindow::EnableNative(bool) {}

// Every point counts as inside, so any hit test against this window succeeds.
bool GenericWindow::ContainsPoint(int32, int32) const
{
    return true;
}

int32 GenericWindow::GetBorderWidth() const
{
    return 0;
}

int32 GenericWindow::GetTitleBarHeight() const
{
    return 0;
}

void* GenericWindow::GetNativeHandle() const
{
    // Callers must handle a null handle, since no native window exists.
    return nullptr;
}

bool GenericWindow::IsForeground() const
{
    return true;
}

void GenericWindow::SetTitleText(const TCHAR*) {}

const TSharedPtr<FNativeWindowDefinition>& GenericWindow::GetDefinition() const
{
    // Returns the stored definition as it is; it is not assigned in this file.
    return Definition;
}

// The outputs are left untouched, so callers must set them first.
void GenericWindow::GetCachedSize(float&, float&) const {}
