// The Windows native window: owns its window handle, keeps the style and region rules
// that let the UI draw its own borders and rounded corners, switches between full-screen
// and windowed modes, remembers placements and is the OLE drop target of its handle.
// Everything here runs on the game thread.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericWindow.h"
#include "Templates/SharedPointer.h"

#include "Win32User.h"
#include "Win32Gdi.h"
#include "Win32Ole.h"

class FWindowsApplication;

class FWindowsWindow : public GenericWindow, public IDropTarget, public TSharedFromThis<FWindowsWindow>
{
public:
    virtual ~FWindowsWindow() override;

    // A new window without a handle; Initialize creates the native window.
    static TSharedPtr<FWindowsWindow> Make();

    // Creates the native window for the definition. Application may be null (the drop
    // target then forwards nothing). bShowImmediately is not used on this platform.
    void Initialize(FWindowsApplication* Application, const TSharedPtr<FNativeWindowDefinition>& InDefinition,
        HINSTANCE Instance, const TSharedPtr<FWindowsWindow>& Parent, bool bShowImmediately);

    HWND GetHWnd() const { return HWnd; }

    // The window's shape as a new region (the caller deletes it).
    HRGN MakeRegion() const;
    // Stores the region size and gives the window the region built for it.
    void ApplyRegionSize(int32 Width, int32 Height);

    // Kept while the owner window hides, given back when it reappears.
    void SavePlacement();
    void RestorePlacement();

    // GenericWindow
    virtual void Reshape(int32 X, int32 Y, int32 Width, int32 Height) override;
    virtual bool GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const override;
    virtual void MoveTo(int32 X, int32 Y) override;
    virtual void RaiseToFront(bool bForce = false) override;
    virtual void ForceToForeground() override;
    virtual void DestroyNative() override;
    virtual void ShowMinimized() override;
    virtual void ShowMaximized() override;
    virtual void ShowRestored() override;
    virtual void ShowNative() override;
    virtual void HideNative() override;
    virtual void SetMode(ENativeWindowMode NewMode) override;
    virtual ENativeWindowMode GetMode() const override;
    virtual bool IsMaximizedState() const override;
    virtual bool IsMinimizedState() const override;
    virtual bool IsShown() const override;
    virtual bool GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height) override;
    virtual void TakeKeyboardFocus() override;
    virtual void SetOpacityLevel(float Opacity) override;
    virtual void EnableNative(bool bEnable) override;
    virtual bool ContainsPoint(int32 X, int32 Y) const override;
    virtual int32 GetBorderWidth() const override;
    virtual int32 GetTitleBarHeight() const override;
    virtual void* GetNativeHandle() const override;
    virtual bool IsForeground() const override;
    virtual void SetTitleText(const TCHAR* Text) override;
    virtual void GetCachedSize(float& Width, float& Height) const override;

    // IDropTarget. The reference count is bookkeeping for OLE only: the window's lifetime
    // is governed by its shared references.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override;
    virtual ULONG STDMETHODCALLTYPE AddRef() override;
    virtual ULONG STDMETHODCALLTYPE Release() override;
    virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* Effect) override;
    virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD KeyState, POINTL CursorPosition, DWORD* Effect) override;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() override;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* Effect) override;

private:
    FWindowsWindow();

    FWindowsApplication* OwningApplication = nullptr;
    HWND HWnd = nullptr;
    // -1 until a region size is known.
    int32 RegionWidth = -1;
    int32 RegionHeight = -1;
    int32 WindowMode = static_cast<int32>(ENativeWindowMode::Windowed);
    // Changed only with locked increments and decrements.
    int32 OLEReferenceCount = 0;
    // Saved when leaving windowed mode, put back on the return to it.
    WINDOWPLACEMENT PreFullscreenWindowPlacement;
    // Saved when the owner window hides.
    WINDOWPLACEMENT PreParentMinimizedWindowPlacement;
    // The size the UI last asked for.
    int32 VirtualWidth = 0;
    int32 VirtualHeight = 0;
    uint8 bIsVisible : 1;
};
