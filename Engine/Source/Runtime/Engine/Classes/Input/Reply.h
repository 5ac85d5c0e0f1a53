// FReply: what an input handler asks the UI application to do once the event is handled:
// focus a widget, lock the mouse to a widget or release the lock, release mouse capture,
// switch to high-precision mouse movement. The value only records the requests; the
// application carries them out.
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"
#include "Widgets/SWidget.h"

// Why a widget received focus.
enum class EFocusCause : uint8
{
    Mouse = 0,
    Navigation = 1,
    SetDirectly = 2,
    Cleared = 3,
    OtherWidgetLostFocus = 4,
    WindowActivate = 5,
};

class FReply
{
public:
    static FReply Handled() { return FReply(true); }
    static FReply Unhandled() { return FReply(false); }

    bool IsEventHandled() const { return bIsHandled; }

    // Focuses the widget for this user, or for every user when bInAllUsers is set.
    FReply& SetUserFocus(TSharedPtr<SWidget> InFocusRecipient, EFocusCause InFocusCause = EFocusCause::SetDirectly,
                         bool bInAllUsers = false)
    {
        FocusRecipient = InFocusRecipient;
        FocusCause = InFocusCause;
        bSetUserFocus = true;
        bAllUsers = bInAllUsers;
        return *this;
    }
    FReply& LockMouseToWidget(TSharedPtr<SWidget> InWidget)
    {
        MouseLockWidget = InWidget;
        bShouldReleaseMouseLock = false;
        return *this;
    }
    FReply& ReleaseMouseLock()
    {
        MouseLockWidget.Reset();
        bShouldReleaseMouseLock = true;
        return *this;
    }
    // Releasing capture also ends high-precision movement, which needs the capture.
    FReply& ReleaseMouseCapture()
    {
        bReleaseMouseCapture = true;
        bUseHighPrecisionMouse = false;
        HighPrecisionMouseWidget.Reset();
        return *this;
    }
    FReply& UseHighPrecisionMouseMovement(TSharedPtr<SWidget> InWidget)
    {
        HighPrecisionMouseWidget = InWidget;
        bUseHighPrecisionMouse = true;
        bReleaseMouseCapture = false;
        return *this;
    }

    bool ShouldSetUserFocus() const { return bSetUserFocus; }
    const TSharedPtr<SWidget>& GetUserFocusRecipient() const { return FocusRecipient; }
    EFocusCause GetFocusCause() const { return FocusCause; }
    bool AffectsAllUsers() const { return bAllUsers; }
    const TSharedPtr<SWidget>& GetMouseLockWidget() const { return MouseLockWidget; }
    bool ShouldReleaseMouseLock() const { return bShouldReleaseMouseLock; }
    bool ShouldReleaseMouse() const { return bReleaseMouseCapture; }
    bool ShouldUseHighPrecisionMouse() const { return bUseHighPrecisionMouse; }
    const TSharedPtr<SWidget>& GetHighPrecisionMouseWidget() const { return HighPrecisionMouseWidget; }

private:
    explicit FReply(bool bInHandled) : bIsHandled(bInHandled) {}

    TSharedPtr<SWidget> FocusRecipient;
    TSharedPtr<SWidget> MouseLockWidget;
    TSharedPtr<SWidget> HighPrecisionMouseWidget;
    EFocusCause FocusCause = EFocusCause::SetDirectly;
    bool bIsHandled = false;
    bool bSetUserFocus = false;
    bool bAllUsers = false;
    bool bShouldReleaseMouseLock = false;
    bool bReleaseMouseCapture = false;
    bool bUseHighPrecisionMouse = false;
};
