// The platform application: the object through which the UI application receives the
// events of native windows and asks for windows, the cursor, modifier keys and the display
// layout. Every operation of this base has a harmless default; platforms override them.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "GenericPlatform/ICursor.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"

class GenericWindow;
class IForceFeedbackSystem;
class ITextEntrySystem;
struct FNativeWindowDefinition;

// Which modifier keys are held.
class FModifierKeyState
{
public:
    FModifierKeyState() = default;
    FModifierKeyState(bool bInIsLeftShiftDown, bool bInIsRightShiftDown, bool bInIsLeftControlDown,
        bool bInIsRightControlDown, bool bInIsLeftAltDown, bool bInIsRightAltDown,
        bool bInIsLeftCommandDown, bool bInIsRightCommandDown, bool bInAreCapsLocked)
        : bIsLeftShiftDown(bInIsLeftShiftDown)
        , bIsRightShiftDown(bInIsRightShiftDown)
        , bIsLeftControlDown(bInIsLeftControlDown)
        , bIsRightControlDown(bInIsRightControlDown)
        , bIsLeftAltDown(bInIsLeftAltDown)
        , bIsRightAltDown(bInIsRightAltDown)
        , bIsLeftCommandDown(bInIsLeftCommandDown)
        , bIsRightCommandDown(bInIsRightCommandDown)
        , bAreCapsLocked(bInAreCapsLocked)
    {
    }

    bool IsShiftDown() const { return bIsLeftShiftDown || bIsRightShiftDown; }
    bool IsLeftShiftDown() const { return bIsLeftShiftDown; }
    bool IsRightShiftDown() const { return bIsRightShiftDown; }
    bool IsControlDown() const { return bIsLeftControlDown || bIsRightControlDown; }
    bool IsLeftControlDown() const { return bIsLeftControlDown; }
    bool IsRightControlDown() const { return bIsRightControlDown; }
    bool IsAltDown() const { return bIsLeftAltDown || bIsRightAltDown; }
    bool IsLeftAltDown() const { return bIsLeftAltDown; }
    bool IsRightAltDown() const { return bIsRightAltDown; }
    bool IsCommandDown() const { return bIsLeftCommandDown || bIsRightCommandDown; }
    bool IsLeftCommandDown() const { return bIsLeftCommandDown; }
    bool IsRightCommandDown() const { return bIsRightCommandDown; }
    bool AreCapsLocked() const { return bAreCapsLocked; }

private:
    bool bIsLeftShiftDown = false;
    bool bIsRightShiftDown = false;
    bool bIsLeftControlDown = false;
    bool bIsRightControlDown = false;
    bool bIsLeftAltDown = false;
    bool bIsRightAltDown = false;
    bool bIsLeftCommandDown = false;
    bool bIsRightCommandDown = false;
    bool bAreCapsLocked = false;
};

struct FMonitorInfo
{
    FString Name;
    FString ID;
    int32 NativeWidth = 0;
    int32 NativeHeight = 0;
    bool bIsPrimary = false;
};

// The screens of the machine.
struct FDisplayLayout
{
    int32 PrimaryDisplayWidth = 0;
    int32 PrimaryDisplayHeight = 0;
    TArray<FMonitorInfo> MonitorInfo;
    FPlatformRect PrimaryDisplayWorkAreaRect;
    FPlatformRect VirtualDisplayRect;
    // Further values that the Windows platform leaves at 0.
    int32 ReservedValues[4] = { 0, 0, 0, 0 };

    // Fills OutLayout from the system (screen sizes, work area, virtual desktop, monitors).
    static void Query(FDisplayLayout& OutLayout);
    // The monitors attached to the desktop whose native size is known.
    static void QueryMonitors(TArray<FMonitorInfo>& OutMonitors);
    // The native size of the monitor named MonitorName (the hardware part of its device id),
    // read from its device's EDID; false leaves the outputs alone.
    static bool QueryMonitorSize(const FString& MonitorName, int32& OutWidth, int32& OutHeight);
    // The preferred mode of the "EDID" value of an open device key (a registry key handle).
    static bool ReadEdidSize(void* DeviceKey, int32& OutWidth, int32& OutHeight);
};

typedef FMulticastDelegate<void(const FDisplayLayout&)> FOnDisplayLayoutChanged;

class GenericApplication
{
public:
    explicit GenericApplication(const TSharedPtr<ICursor>& InCursor);
    virtual ~GenericApplication();

    GenericApplication(const GenericApplication&) = delete;
    GenericApplication& operator=(const GenericApplication&) = delete;

    virtual void AttachMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler);
    virtual void PollGameDevices(float DeltaSeconds) {}
    virtual void PumpPendingMessages(float DeltaSeconds) {}
    // Turns messages held back while pumping outside the main loop into handler calls.
    virtual void FlushDeferredEvents(float DeltaSeconds) {}
    virtual void TickApplication(float DeltaSeconds) {}
    virtual TSharedPtr<GenericWindow> CreateNativeWindow();
    virtual void SetUpNativeWindow(const TSharedPtr<GenericWindow>& Window, const TSharedPtr<FNativeWindowDefinition>& Definition,
        const TSharedPtr<GenericWindow>& Parent, bool bShowImmediately) {}
    // A null window releases the capture.
    virtual void SetMouseCapture(const TSharedPtr<GenericWindow>& Window) {}
    // The native handle of the window holding the capture, or null.
    virtual void* GetMouseCapture() const { return nullptr; }
    virtual FModifierKeyState QueryModifierKeys() const { return FModifierKeyState(); }
    virtual void SetRawMouseMode(bool bEnable, const TSharedPtr<GenericWindow>& Window) {}
    virtual bool IsRawMouseMode() const { return false; }
    virtual bool IsTrackpadInUse() const { return false; }
    virtual bool HasMouse() const { return true; }
    // The work area of the monitor nearest to Rect.
    virtual FPlatformRect GetWorkAreaNear(const FPlatformRect& Rect) const { return FPlatformRect(); }
    virtual bool FitPopupWindow(const FPlatformRect& Anchor, const FVector2D& ProposedPlacement, const FVector2D& PopupSize, FVector2D& OutPlacement) const { return false; }
    virtual FDisplayLayout GetStartupDisplayLayout() const;
    // 1 when window titles are centred by the system, 0 when left-aligned.
    virtual int32 GetTitleAlignment() const { return 0; }
    virtual void ShutDownApplication() {}
    virtual IForceFeedbackSystem* GetForceFeedbackInterface() { return nullptr; }
    virtual const IForceFeedbackSystem* GetForceFeedbackInterface() const { return nullptr; }
    virtual IForceFeedbackSystem* GetForceFeedbackSystem() { return nullptr; }
    // Null when the platform has no input method support.
    virtual ITextEntrySystem* GetTextInputSystem() { return nullptr; }
    // Four operations whose purposes the platforms here do not use.
    virtual void ReservedOperationA(int32 Value) {}
    virtual bool ReservedOperationB() const { return false; }
    virtual void ReservedOperationC() {}
    virtual bool ReservedOperationD(int32 Value) { return true; }

    const TSharedPtr<ICursor>& GetCursor() const { return Cursor; }
    const TSharedPtr<IApplicationMessageHandler>& GetMessageHandler() const { return MessageHandler; }

    // Raised with the new layout when the display configuration changes.
    FOnDisplayLayoutChanged& OnDisplayLayoutChanged() { return DisplayLayoutChangedEvent; }

protected:
    TSharedPtr<ICursor> Cursor;
    TSharedPtr<IApplicationMessageHandler> MessageHandler;
    FOnDisplayLayoutChanged DisplayLayoutChangedEvent;
};
