// The Windows platform application.
//
// Window messages arrive on the game thread in WindowsWndProc. Most become
// FDeferredWindowsMessage records that are turned into message-handler calls at once or,
// while messages are pumped outside the main loop, kept until FlushDeferredEvents; a few
// are answered inside the window procedure because Windows needs the answer there. OLE
// drag and drop arrives through the windows' drop targets and is queued the same way when
// it comes from another thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericApplication.h"
#include "GenericPlatform/IForceFeedbackSystem.h"
#include "Templates/SharedPointer.h"
#include "Win32Ole.h"
#include "Win32User.h"
#include "Win32Taskbar.h"

class FWindowsWindow;
class FWindowsTextInputMethodSystem;
class FXInputGamepads;
class IInputDevice;
class IConsoleVariable;

// One window message kept for later processing. The window is held weakly: a record
// never keeps its window alive.
struct FDeferredWindowsMessage
{
    FDeferredWindowsMessage(const TSharedPtr<FWindowsWindow>& InNativeWindow, HWND InHWnd, uint32 InMessage,
        WPARAM InWParam, LPARAM InLParam, int32 InX = 0, int32 InY = 0, int32 InRawInputFlags = 0);

    TWeakPtr<FWindowsWindow> NativeWindow;
    HWND hWND;
    uint32 Message;
    WPARAM wParam;
    LPARAM lParam;
    // Raw mouse delta of a WM_INPUT record.
    int32 X;
    int32 Y;
    // 1 when the raw mouse report was absolute.
    int32 RawInputFlags;
};

namespace EDragDropDataKind
{
    enum Type : int32
    {
        None = 0,
        Text = 1,
        Files = 2,
    };
}

// What a dragged data object carries.
struct FDragDropOLEData
{
    FString OperationText;
    TArray<FString> OperationFilenames;
    int32 Type = EDragDropDataKind::None;
};

namespace EDragDropOperationKind
{
    enum Type : int32
    {
        DragEnter = 0,
        DragOver = 1,
        DragLeave = 2,
        Drop = 3,
    };
}

struct FDeferredDragDropOperation
{
    int32 OperationType = EDragDropOperationKind::DragEnter;
    HWND hWnd = nullptr;
    // Only for drag enter and drop.
    FDragDropOLEData OLEData;
    // OLE key-state mask.
    int32 KeyState = 0;
    // Screen pixels.
    int32 CursorX = 0;
    int32 CursorY = 0;
};

// Holds the taskbar list interface; its owner releases the interface when the last
// reference goes.
struct FTaskbarList
{
    ITaskbarList3* TaskbarList = nullptr;
};

// True for the keyboard, mouse and raw-input messages that a window that cannot receive
// input must not see.
bool IsInputMessage(uint32 Message);

// The window procedure of every window of class "VantorWindow".
LRESULT WindowsWndProc(HWND hWnd, uint32 Message, WPARAM wParam, LPARAM lParam);

class FWindowsApplication : public GenericApplication, public IForceFeedbackSystem
{
public:
    // Loads the application icon and makes the process-wide application.
    static TSharedPtr<FWindowsApplication> Create();
    // The process-wide application, null before Create and after its destruction.
    static FWindowsApplication* Get() { return WindowsApplication; }

    FWindowsApplication(HINSTANCE InstanceHandle, HICON IconHandle);
    virtual ~FWindowsApplication() override;

    // GenericApplication
    virtual void AttachMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler) override;
    virtual void PollGameDevices(float DeltaSeconds) override;
    virtual void PumpPendingMessages(float DeltaSeconds) override;
    virtual void FlushDeferredEvents(float DeltaSeconds) override;
    virtual void TickApplication(float DeltaSeconds) override;
    virtual TSharedPtr<GenericWindow> CreateNativeWindow() override;
    virtual void SetUpNativeWindow(const TSharedPtr<GenericWindow>& Window, const TSharedPtr<FNativeWindowDefinition>& Definition,
        const TSharedPtr<GenericWindow>& Parent, bool bShowImmediately) override;
    virtual void SetMouseCapture(const TSharedPtr<GenericWindow>& Window) override;
    virtual void* GetMouseCapture() const override;
    virtual FModifierKeyState QueryModifierKeys() const override;
    virtual void SetRawMouseMode(bool bEnable, const TSharedPtr<GenericWindow>& Window) override;
    virtual bool IsRawMouseMode() const override { return bUsingRawMouse; }
    virtual bool IsTrackpadInUse() const override { return false; }
    virtual bool HasMouse() const override { return bIsMouseAttached; }
    virtual FPlatformRect GetWorkAreaNear(const FPlatformRect& Rect) const override;
    virtual bool FitPopupWindow(const FPlatformRect& Anchor, const FVector2D& ProposedPlacement, const FVector2D& PopupSize, FVector2D& OutPlacement) const override;
    virtual FDisplayLayout GetStartupDisplayLayout() const override { return StartupDisplayLayout; }
    virtual int32 GetTitleAlignment() const override;
    virtual void ShutDownApplication() override;
    virtual IForceFeedbackSystem* GetForceFeedbackInterface() override { return this; }
    virtual const IForceFeedbackSystem* GetForceFeedbackInterface() const override { return this; }
    virtual IForceFeedbackSystem* GetForceFeedbackSystem() override { return this; }
    virtual ITextEntrySystem* GetTextInputSystem() override;
    // Appends Device to the external input devices unless it is null.
    virtual void AddExternalInputDevice(const TSharedPtr<IInputDevice>& Device);

    // IForceFeedbackSystem
    // Forwards to every external input device (not to the XInput controllers).
    virtual void SetFeedbackChannelValue(int32 ControllerId, int32 ChannelType, float Value) override;
    // To the XInput controller, then to every external input device.
    virtual void SetFeedbackChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) override;
    virtual void SetFeedbackChannelValuesAlternate(int32 ControllerId, const FForceFeedbackValues& Values) override {}

    // The window procedure's work for one message of this application.
    LRESULT ProcessMessage(HWND hWnd, uint32 Message, WPARAM wParam, LPARAM lParam);

    // Called by the windows' OLE drop targets.
    HRESULT OnOLEDragEnter(HWND hWnd, IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect);
    HRESULT OnOLEDragOver(HWND hWnd, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect);
    HRESULT OnOLEDragOut(HWND hWnd);
    HRESULT OnOLEDrop(HWND hWnd, IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect);

    // Allow false keeps the hotkeys and confirmations of the accessibility features that
    // are off from starting while the application runs; true gives back the kept state.
    void SetAccessibilityShortcutKeys(bool bAllowKeys);
    // Gives back the accessibility state kept at start-up and empties its configuration
    // section.
    void RestoreAccessibilityKeys();

    // Reads the raw input devices: a mouse is attached when one that is not the
    // remote-desktop mouse is present.
    void QueryConnectedMice();

    // The data a dragged object offers: Unicode text, else ANSI text, else file names.
    static FDragDropOLEData ReadDragDropData(IDataObject* DataObject);

    const TArray<TSharedPtr<FWindowsWindow>>& GetNativeWindows() const { return Windows; }
    int32 GetNumDeferredMessages() const { return DeferredMessages.Num(); }
    bool IsInModalSizeLoop() const { return bInModalSizeLoop; }
    const TSharedPtr<FTaskbarList>& GetTaskbarList() const { return TaskbarList; }

    // The external devices and whether the "InputDevice" features have been asked for them
    // (once, at the first PollGameDevices).
    TArray<TSharedPtr<IInputDevice>> ExternalInputDevices;
    bool bHasLoadedInputPlugins = false;
    // The XInput poller.
    TSharedPtr<FXInputGamepads> XInputGamepads;

private:
    void DeferMessage(const TSharedPtr<FWindowsWindow>& NativeWindow, HWND InHWnd, uint32 Message, WPARAM wParam, LPARAM lParam,
        int32 MouseX = 0, int32 MouseY = 0, int32 RawInputFlags = 0);
    void ProcessDeferredMessage(const FDeferredWindowsMessage& DeferredMessage);
    void ProcessKeyMessage(const TSharedPtr<FWindowsWindow>& Window, const FDeferredWindowsMessage& DeferredMessage);
    // Answers the handler's drop effect (DROPEFFECT_NONE when there is nothing to ask).
    uint32 ProcessDeferredDragDropOperation(const FDeferredDragDropOperation& Operation);
    // Dispatches at once on the game thread (writing the effect), otherwise queues the
    // operation for the next flush.
    HRESULT DispatchOrDeferDragDrop(const FDeferredDragDropOperation& Operation, DWORD* CursorEffect);
    TSharedPtr<FWindowsWindow> FindWindowByHWND(HWND hWnd) const;
    bool RegisterWindowClass(HINSTANCE InstanceHandle, HICON IconHandle);
    void ReadAccessibilityState();
    void ReplaceTaskbarList();

    static FWindowsApplication* WindowsApplication;

    HINSTANCE InstanceHandle = nullptr;
    bool bUsingRawMouse = false;
    bool bIsMouseAttached = false;
    TArray<FDeferredWindowsMessage> DeferredMessages;
    TArray<FDeferredDragDropOperation> DeferredDragDropOperations;
    TArray<TSharedPtr<FWindowsWindow>> Windows;
    // Virtual-key codes of the held left/right shift, control and alt keys.
    TArray<int32> PressedModifierKeys;
    IConsoleVariable* DeferMessageProcessingVariable = nullptr;
    bool bInModalSizeLoop = false;
    FDisplayLayout StartupDisplayLayout;
    TSharedPtr<FWindowsTextInputMethodSystem> TextInputMethodSystem;
    TSharedPtr<FTaskbarList> TaskbarList;
    // The id of the registered "TaskbarButtonCreated" message, 0 until a window is created.
    uint32 TaskbarButtonCreatedMessage = 0;

    STICKYKEYS StartupStickyKeys;
    TOGGLEKEYS StartupToggleKeys;
    FILTERKEYS StartupFilterKeys;
};
