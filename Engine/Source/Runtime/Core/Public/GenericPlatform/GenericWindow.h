// The platform-independent native window: every operation has a harmless default, except
// the two queries that a platform must answer itself.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericWindowDefinition.h"
#include "Templates/SharedPointer.h"

enum class ENativeWindowMode : int32
{
    FullScreen = 0,
    WindowedFullScreen = 1,
    Windowed = 2,
};

class GenericWindow
{
public:
    GenericWindow() = default;
    GenericWindow(const GenericWindow&) = delete;
    GenericWindow& operator=(const GenericWindow&) = delete;

    // Releases the definition; a native window is destroyed only by DestroyNative.
    virtual ~GenericWindow();

    // Moves and sizes the client area (screen pixels).
    virtual void Reshape(int32 X, int32 Y, int32 Width, int32 Height);
    // The rectangle of the monitor the window fills in full-screen mode.
    virtual bool GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const;
    // Puts the client area's top-left corner at (X, Y).
    virtual void MoveTo(int32 X, int32 Y);
    virtual void RaiseToFront(bool bForce = false);
    virtual void ForceToForeground();
    virtual void DestroyNative();
    virtual void ShowMinimized();
    virtual void ShowMaximized();
    virtual void ShowRestored();
    virtual void ShowNative();
    virtual void HideNative();
    virtual void SetMode(ENativeWindowMode NewMode);
    virtual ENativeWindowMode GetMode() const;
    virtual bool IsMaximizedState() const;
    virtual bool IsMinimizedState() const;
    virtual bool IsShown() const;
    // The position and size the window returns to when restored.
    virtual bool GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height);
    virtual void TakeKeyboardFocus();
    // 0 (invisible) to 1 (opaque).
    virtual void SetOpacityLevel(float Opacity);
    virtual void EnableNative(bool bEnable);
    // Whether the window's shape contains the point (window coordinates).
    virtual bool ContainsPoint(int32 X, int32 Y) const;
    virtual int32 GetBorderWidth() const;
    virtual int32 GetTitleBarHeight() const;
    virtual void* GetNativeHandle() const;
    virtual bool IsForeground() const;
    virtual void SetTitleText(const TCHAR* Text);
    virtual const TSharedPtr<FNativeWindowDefinition>& GetDefinition() const;
    // The client size the window has, or for a size-changes-often window the size last asked for.
    virtual void GetCachedSize(float& Width, float& Height) const;

protected:
    // Empty in a bare generic window.
    TSharedPtr<FNativeWindowDefinition> Definition;
};
