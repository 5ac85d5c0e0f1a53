// The receiver of every event of the platform application's native windows.
//
// The UI application implements IApplicationMessageHandler. The defaults here are those
// of the handler a platform application holds until one is attached: every operation does
// nothing or answers false, zero or an empty value, except OnWindowReshapeBegin and
// OnWindowAction, which answer true. Bool answers report whether the event was handled or
// is allowed.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"

class GenericWindow;

namespace EMouseButtonIndex
{
    enum Type : int32
    {
        Left = 0,
        Middle = 1,
        Right = 2,
        Thumb1 = 3,
        Thumb2 = 4,

        Invalid,
    };
}

namespace EActivationKind
{
    enum Type : int32
    {
        Activate = 0,
        ActivateByMouse = 1,
        Deactivate = 2,
    };
}

namespace EWindowActionKind
{
    enum Type : int32
    {
        ClickedNonClientArea = 1,
        Maximize = 2,
        Restore = 3,
    };
}

// Parts of a window the handler names for hit testing.
namespace ENativeWindowZone
{
    enum Type : int32
    {
        NotInWindow = 0,
        TopLeftBorder = 1,
        TopBorder = 2,
        TopRightBorder = 3,
        LeftBorder = 4,
        ClientArea = 5,
        RightBorder = 6,
        BottomLeftBorder = 7,
        BottomBorder = 8,
        BottomRightBorder = 9,
        TitleBar = 10,
        MinimizeButton = 11,
        MaximizeButton = 12,
        CloseButton = 13,
        SystemMenu = 14,
    };
}

// Touch gestures of platforms with touch input.
namespace EGestureEvent
{
    enum Type : int32
    {
        None = 0,
        Scroll = 1,
        Magnify = 2,
        Swipe = 3,
        Rotate = 4,
    };
}

// Optional limits of a window's size; an unset limit leaves the system's value.
struct FNativeWindowSizeLimits
{
    FNativeWindowSizeLimits& SetMinWidth(float Value) { bHasMinWidth = true; MinWidth = Value; return *this; }
    FNativeWindowSizeLimits& SetMinHeight(float Value) { bHasMinHeight = true; MinHeight = Value; return *this; }
    FNativeWindowSizeLimits& SetMaxWidth(float Value) { bHasMaxWidth = true; MaxWidth = Value; return *this; }
    FNativeWindowSizeLimits& SetMaxHeight(float Value) { bHasMaxHeight = true; MaxHeight = Value; return *this; }

    bool bHasMinWidth = false;
    float MinWidth = 0.0f;
    bool bHasMinHeight = false;
    float MinHeight = 0.0f;
    bool bHasMaxWidth = false;
    float MaxWidth = 0.0f;
    bool bHasMaxHeight = false;
    float MaxHeight = 0.0f;
};

class IApplicationMessageHandler
{
public:
    virtual ~IApplicationMessageHandler() = default;

    // False drops the window's input messages and makes its hit test answer the client area.
    virtual bool CanReceiveInput(const TSharedPtr<GenericWindow>& Window) const { return false; }

    // Character: one UTF-16 code unit.
    virtual bool OnCharacter(TCHAR Character, bool bIsRepeat) { return false; }
    // KeyCode: the virtual-key code (left and right modifiers told apart); CharacterCode: the
    // character the key types unshifted, 0 for none.
    virtual bool OnKeyPressed(int32 KeyCode, uint32 CharacterCode, bool bIsRepeat) { return false; }
    virtual bool OnKeyReleased(int32 KeyCode, uint32 CharacterCode, bool bIsRepeat) { return false; }

    virtual bool OnMouseButtonPressed(const TSharedPtr<GenericWindow>& Window, EMouseButtonIndex::Type Button) { return false; }
    virtual bool OnMouseButtonReleased(EMouseButtonIndex::Type Button) { return false; }
    virtual bool OnMouseDoubleClicked(const TSharedPtr<GenericWindow>& Window, EMouseButtonIndex::Type Button) { return false; }
    // Delta in wheel notches, positive away from the user.
    virtual bool OnWheelScrolled(float Delta) { return false; }
    // The handler reads the cursor position itself.
    virtual bool OnCursorMoved() { return false; }
    virtual bool OnRawCursorDelta(int32 X, int32 Y) { return false; }
    virtual bool OnCursorQuery() { return false; }

    // ControlId names the control (stick axis, trigger, button); ControllerId is 0..3.
    virtual bool OnGamepadAxis(int32 ControlId, int32 ControllerId, float Value) { return false; }
    virtual bool OnGamepadButtonDown(int32 ControlId, int32 ControllerId, bool bIsRepeat) { return false; }
    virtual bool OnGamepadButtonUp(int32 ControlId, int32 ControllerId, bool bIsRepeat) { return false; }

    virtual void OnTouchGestureBegin() {}
    virtual bool OnTouchGesture(EGestureEvent::Type GestureType, const FVector2D& Delta, float Value) { return false; }
    virtual void OnTouchGestureEnd() {}
    virtual bool OnTouchBegan(const TSharedPtr<GenericWindow>& Window, const FVector2D& Location, int32 TouchIndex, int32 ControllerId) { return false; }
    virtual bool OnTouchMovedTo(const FVector2D& Location, int32 TouchIndex, int32 ControllerId) { return false; }
    virtual bool OnTouchFinished(const FVector2D& Location, int32 TouchIndex, int32 ControllerId) { return false; }
    virtual bool OnDeviceMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity, const FVector& Acceleration, int32 ControllerId) { return false; }

    virtual bool OnWindowResized(const TSharedPtr<GenericWindow>& Window, int32 Width, int32 Height, bool bWasMinimized) { return false; }
    virtual void OnWindowPaint(const TSharedPtr<GenericWindow>& Window) {}
    virtual FNativeWindowSizeLimits GetWindowSizeLimits(const TSharedPtr<GenericWindow>& Window) const { return FNativeWindowSizeLimits(); }
    virtual void OnWindowResizing(const TSharedPtr<GenericWindow>& Window) {}
    virtual bool OnWindowReshapeBegin(const TSharedPtr<GenericWindow>& Window) { return true; }
    virtual void OnWindowReshapeEnd(const TSharedPtr<GenericWindow>& Window) {}
    // X, Y: the new screen position.
    virtual void OnWindowMoved(const TSharedPtr<GenericWindow>& Window, int32 X, int32 Y) {}
    virtual bool OnWindowActivation(const TSharedPtr<GenericWindow>& Window, EActivationKind::Type ActivationKind) { return false; }
    virtual bool OnApplicationActivation(bool bIsActive) { return false; }
    virtual void OnTabletModeChanged(bool bInTabletMode) {}
    // X, Y: window-local pixels.
    virtual ENativeWindowZone::Type GetWindowZoneAt(const TSharedPtr<GenericWindow>& Window, int32 X, int32 Y) { return ENativeWindowZone::NotInWindow; }
    virtual void OnWindowCloseRequest(const TSharedPtr<GenericWindow>& Window) {}

    // Drag and drop answers are OLE drop effects (DROPEFFECT_*).
    virtual uint32 OnDragEnterText(const TSharedPtr<GenericWindow>& Window, const FString& Text) { return 0; }
    virtual uint32 OnDragEnterFiles(const TSharedPtr<GenericWindow>& Window, const TArray<FString>& Files) { return 0; }
    virtual uint32 OnDragOverWindow(const TSharedPtr<GenericWindow>& Window) { return 0; }
    virtual void OnDragLeaveWindow(const TSharedPtr<GenericWindow>& Window) {}
    virtual uint32 OnDropOnWindow(const TSharedPtr<GenericWindow>& Window) { return 0; }

    // False forbids the action.
    virtual bool OnWindowAction(const TSharedPtr<GenericWindow>& Window, EWindowActionKind::Type ActionKind) { return true; }
};

// The handler a platform application holds until the UI application attaches its own.
class FDefaultApplicationMessageHandler : public IApplicationMessageHandler
{
};
