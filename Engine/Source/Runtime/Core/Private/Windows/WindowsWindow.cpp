// Native windows over the Win32 window system.
//
// A border-less window keeps caption and frame styles so that the system still offers
// snapping, the system menu and minimise/maximise animations; the application answers the
// non-client messages itself, so they are never drawn, and the region cuts the window to
// the shape the UI draws (rounded corners, or the client area alone when maximised).
#include "Windows/WindowsWindow.h"

#include "Windows/WindowsApplication.h"

#include "Win32Dialogs.h"
#include "Win32Dwm.h"

namespace
{
    // Styles that SetMode exchanges; every other bit (WS_THICKFRAME among them) stays.
    constexpr LONG WindowedModeStyles = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

    // Turns the mode into the int kept in WindowMode: the raw values 0 and 1 pass through
    // unchanged and any other value becomes the Windowed value, so SetMode compares and stores
    // only these results.
    int32 NormalizeMode(ENativeWindowMode Mode)
    {
        const int32 Value = static_cast<int32>(Mode);
        return (Value == 0 || Value == 1) ? Value : static_cast<int32>(ENativeWindowMode::Windowed);
    }
}

FWindowsWindow::FWindowsWindow()
    : bIsVisible(false)
{
    // Both saved placements start zeroed with their length field set, because GetWindowPlacement
    // and SetWindowPlacement require that field to equal the structure size.
    FMemory::Memzero(&PreFullscreenWindowPlacement, sizeof(PreFullscreenWindowPlacement));
    PreFullscreenWindowPlacement.length = sizeof(WINDOWPLACEMENT);
    FMemory::Memzero(&PreParentMinimizedWindowPlacement, sizeof(PreParentMinimizedWindowPlacement));
    PreParentMinimizedWindowPlacement.length = sizeof(WINDOWPLACEMENT);
}

FWindowsWindow::~FWindowsWindow() = default;

// The object comes back without a native window; Initialize creates it.
TSharedPtr<FWindowsWindow> FWindowsWindow::Make()
{
    return TSharedPtr<FWindowsWindow>(new FWindowsWindow());
}

// Creates the native window from the definition, then sets opacity, frame styles, region and
// drag-and-drop on it. The show flag is ignored; showing is left to ShowNative.
void FWindowsWindow::Initialize(FWindowsApplication* Application, const TSharedPtr<FNativeWindowDefinition>& InDefinition,
    HINSTANCE Instance, const TSharedPtr<FWindowsWindow>& Parent, bool /*bShowImmediately*/)
{
    Definition = InDefinition;
    OwningApplication = Application;
    // Minus one in either size means no region size has been set; MakeRegion then covers the whole
    // window rectangle.
    RegionWidth = -1;
    RegionHeight = -1;

    int32 WindowX = static_cast<int32>(Definition->XDesiredPositionOnScreen);
    int32 WindowY = static_cast<int32>(Definition->YDesiredPositionOnScreen);
    const int32 ClientWidth = static_cast<int32>(Definition->WidthDesiredOnScreen);
    const int32 ClientHeight = static_cast<int32>(Definition->HeightDesiredOnScreen);
    int32 WindowWidth = ClientWidth;
    int32 WindowHeight = ClientHeight;

    DWORD WindowStyle = 0;
    DWORD WindowExStyle = 0;
    if (Definition->bHasOSWindowBorder)
    {
        WindowExStyle = WS_EX_APPWINDOW;
        WindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

        // The definition places the client area; the outer rectangle grows around it.
        RECT BorderRect = { 0, 0, ClientWidth, ClientHeight };
        // The frame is added around the client rectangle. For example, if the frame adds 8 pixels
        // at the sides and bottom and 31 at the top, {0,0,800,600} becomes {-8,-31,808,608}, so
        // the window moves to X-8, Y-31 and is 816 by 639, leaving the client area where the
        // definition placed it.
        AdjustWindowRectEx(&BorderRect, WindowStyle, FALSE, WindowExStyle);
        WindowX += BorderRect.left;
        WindowY += BorderRect.top;
        WindowWidth = BorderRect.right - BorderRect.left;
        WindowHeight = BorderRect.bottom - BorderRect.top;
    }
    else
    {
        WindowStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        WindowExStyle = WS_EX_WINDOWEDGE;
        // WS_EX_APPWINDOW puts the window on the taskbar and WS_EX_TOOLWINDOW keeps it off.
        WindowExStyle |= Definition->bAppearsInTaskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
        if (Definition->bSupportsTransparency)
        {
            // The layered style lets SetOpacityLevel below take effect.
            WindowExStyle |= WS_EX_LAYERED;
        }
        if (Definition->bIsTopmostWindow)
        {
            WindowExStyle |= WS_EX_TOPMOST;
        }
        if (!Definition->bAcceptsInput)
        {
            // Together with the layered style, this lets mouse input pass through to the windows
            // beneath.
            WindowExStyle |= WS_EX_TRANSPARENT;
        }
    }

    const TCHAR* Title = Definition->Title.Len() > 0 ? *Definition->Title : TEXT("");
    // For a popup window the parent handle sets the owner, so the window stays above its parent in
    // z-order.
    HWnd = CreateWindowExW(WindowExStyle, TEXT("VantorWindow"), Title, WindowStyle, WindowX, WindowY, WindowWidth, WindowHeight,
        Parent.IsValid() ? Parent->GetHWnd() : nullptr, nullptr, Instance, nullptr);

    // Reshape compares its size against these, so for a bordered window the first call sees a
    // change, because it grows the size by the frame.
    VirtualWidth = ClientWidth;
    VirtualHeight = ClientHeight;
    // Also on failure, so the object's sizes match what the UI asked for.
    Reshape(WindowX, WindowY, ClientWidth, ClientHeight);

    if (HWnd == nullptr)
    {
        MessageBoxW(nullptr, TEXT("Window Creation Failed!"), TEXT("Error!"), MB_ICONWARNING);
        return;
    }

    if (Definition->bSupportsTransparency)
    {
        SetOpacityLevel(Definition->Opacity);
    }

    if (!Definition->bHasOSWindowBorder)
    {
        // Turning off DWM non-client rendering and non-client painting keeps the system from
        // drawing a frame or caption on the border-less window.
        const DWORD RenderingPolicy = DWMNCRP_DISABLED;
        DwmSetWindowAttribute(HWnd, DWMWA_NCRENDERING_POLICY, &RenderingPolicy, sizeof(RenderingPolicy));
        const BOOL bAllowNcPaint = FALSE;
        DwmSetWindowAttribute(HWnd, DWMWA_ALLOW_NCPAINT, &bAllowNcPaint, sizeof(bAllowNcPaint));

        if (Definition->bIsRegularWindow)
        {
            // Never drawn: the application answers the non-client messages of border-less windows.
            WindowStyle |= WS_CAPTION | WS_SYSMENU;
            if (Definition->bSupportsMaximize)
            {
                WindowStyle |= WS_MAXIMIZEBOX;
            }
            if (Definition->bSupportsMinimize)
            {
                WindowStyle |= WS_MINIMIZEBOX;
            }
            if (Definition->bHasSizingFrame)
            {
                WindowStyle |= WS_THICKFRAME;
            }
            SetWindowLongW(HWnd, GWL_STYLE, static_cast<LONG>(WindowStyle));
            // A style set through SetWindowLongW takes effect only after SetWindowPos with
            // SWP_FRAMECHANGED; the other flags keep position, size and z-order as they are.
            SetWindowPos(HWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
            ApplyRegionSize(ClientWidth, ClientHeight);
        }
    }

    if (Definition->bIsRegularWindow)
    {
        // Registers this object as the window's OLE drop target. The system takes a reference
        // through AddRef, and DestroyNative checks that count before revoking.
        RegisterDragDrop(HWnd, this);
    }
}

// Returns a new region in window coordinates that the caller owns: ApplyRegionSize hands it to the
// window, and ContainsPoint deletes it.
HRGN FWindowsWindow::MakeRegion() const
{
    if (RegionWidth == -1 || RegionHeight == -1)
    {
        RECT WindowRect;
        GetWindowRect(HWnd, &WindowRect);
        return CreateRectRgn(0, 0, WindowRect.right - WindowRect.left, WindowRect.bottom - WindowRect.top);
    }
    if (IsMaximizedState())
    {
        // The system hangs the border of a maximised window off the monitor's edges.
        const int32 Border = GetBorderWidth();
        // For example, a maximised window of 1936 by 1096 with an 8-pixel border gets
        // {8,8,1928,1088}, a 1920 by 1080 region.
        return CreateRectRgn(Border, Border, RegionWidth - Border, RegionHeight - Border);
    }
    // Without a definition the corners stay square.
    const int32 CornerRadius = Definition.IsValid() ? Definition->CornerRadius : 0;
    if (CornerRadius > 0)
    {
        // The round-rectangle region excludes its right and bottom edges.
        return CreateRoundRectRgn(0, 0, RegionWidth + 1, RegionHeight + 1, CornerRadius, CornerRadius);
    }
    return CreateRectRgn(0, 0, RegionWidth, RegionHeight);
}

// The stored size is reused by every later MakeRegion call. Passing FALSE means the window is not
// redrawn at once.
void FWindowsWindow::ApplyRegionSize(int32 Width, int32 Height)
{
    RegionWidth = Width;
    RegionHeight = Height;
    // The window owns the region from here on.
    SetWindowRgn(HWnd, MakeRegion(), FALSE);
}

void FWindowsWindow::SavePlacement()
{
    // This pair shares one stored placement, separate from the one SetMode keeps, so the two saves
    // never overwrite each other.
    GetWindowPlacement(HWnd, &PreParentMinimizedWindowPlacement);
}

void FWindowsWindow::RestorePlacement()
{
    SetWindowPlacement(HWnd, &PreParentMinimizedWindowPlacement);
}

// Takes a client size. A bordered window grows it by the frame of its current styles, while X and
// Y go to SetWindowPos unchanged. For example, with a current window of 1000 by 800 and an
// expected maximum width of 1200, an often-resized window asked for 600 by 400 stays 1000 by 800
// while its region becomes 600 by 400. Asked for 1100 by 900, it grows to that size.
void FWindowsWindow::Reshape(int32 X, int32 Y, int32 Width, int32 Height)
{
    WINDOWINFO WindowInfo;
    FMemory::Memzero(&WindowInfo, sizeof(WindowInfo));
    WindowInfo.cbSize = sizeof(WINDOWINFO);
    // Styles are read from the live window, so the frame size follows the style changes SetMode
    // makes.
    GetWindowInfo(HWnd, &WindowInfo);

    if (Definition->bHasOSWindowBorder)
    {
        RECT BorderRect = { 0, 0, Width, Height };
        AdjustWindowRectEx(&BorderRect, WindowInfo.dwStyle, FALSE, WindowInfo.dwExStyle);
        Width = BorderRect.right - BorderRect.left;
        Height = BorderRect.bottom - BorderRect.top;
    }

    // Compared before the expected-maximum clamp, so the region changes only when the size the UI
    // asked for changes.
    const bool bSizeChanged = Width != VirtualWidth || Height != VirtualHeight;
    VirtualWidth = Width;
    VirtualHeight = Height;

    if (Definition->bSizeWillChangeOften)
    {
        // The native window keeps its expected maximum size; resizes only move the region.
        const int32 CurrentWidth = WindowInfo.rcWindow.right - WindowInfo.rcWindow.left;
        const int32 CurrentHeight = WindowInfo.rcWindow.bottom - WindowInfo.rcWindow.top;
        int32 ExpectedWidth = Definition->ExpectedMaxWidth != -1 ? Definition->ExpectedMaxWidth : CurrentWidth;
        int32 ExpectedHeight = Definition->ExpectedMaxHeight != -1 ? Definition->ExpectedMaxHeight : CurrentHeight;
        ExpectedWidth = ExpectedWidth < CurrentWidth ? ExpectedWidth : CurrentWidth;
        ExpectedHeight = ExpectedHeight < CurrentHeight ? ExpectedHeight : CurrentHeight;
        Width = Width > ExpectedWidth ? Width : ExpectedWidth;
        Height = Height > ExpectedHeight ? Height : ExpectedHeight;
    }

    UINT Flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // In full-screen the window receives no WM_WINDOWPOSCHANGING, so no handler can alter the
    // rectangle. SetMode stores the new mode after calling Reshape, so this applies only to calls
    // made once full-screen is already in effect.
    if (WindowMode == static_cast<int32>(ENativeWindowMode::FullScreen))
    {
        Flags |= SWP_NOSENDCHANGING;
    }
    SetWindowPos(HWnd, nullptr, X, Y, Width, Height, Flags);

    // Other windows keep whatever region they already have.
    if (Definition->bSizeWillChangeOften && bSizeChanged)
    {
        ApplyRegionSize(VirtualWidth, VirtualHeight);
    }
}

bool FWindowsWindow::GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const
{
    const bool bTrueFullscreen = WindowMode == static_cast<int32>(ENativeWindowMode::FullScreen);
    // The monitor is chosen as SetMode chooses it. rcMonitor covers the whole monitor, taskbar
    // included.
    HMONITOR Monitor = MonitorFromWindow(HWnd, bTrueFullscreen ? MONITOR_DEFAULTTOPRIMARY : MONITOR_DEFAULTTONEAREST);
    MONITORINFO MonitorInfo;
    FMemory::Memzero(&MonitorInfo, sizeof(MonitorInfo));
    MonitorInfo.cbSize = sizeof(MONITORINFO);
    GetMonitorInfoW(Monitor, &MonitorInfo);

    X = MonitorInfo.rcMonitor.left;
    Y = MonitorInfo.rcMonitor.top;
    Width = MonitorInfo.rcMonitor.right - MonitorInfo.rcMonitor.left;
    Height = MonitorInfo.rcMonitor.bottom - MonitorInfo.rcMonitor.top;
    return true;
}

// X and Y place the client area's top-left corner on screen. For example, with the window at
// (100,100) and the client origin at (108,131), MoveTo(200,200) moves the window to (192,169) and
// keeps its size.
void FWindowsWindow::MoveTo(int32 X, int32 Y)
{
    // Left empty when there is no live window (creation failed): the null handle is passed on.
    RECT WindowRect = { 0, 0, 0, 0 };
    GetWindowRect(HWnd, &WindowRect);
    POINT ClientOrigin = { 0, 0 };
    ClientToScreen(HWnd, &ClientOrigin);

    // The offset of the client area inside the window stays as it is.
    const int32 WindowX = WindowRect.left + X - ClientOrigin.x;
    const int32 WindowY = WindowRect.top + Y - ClientOrigin.y;
    MoveWindow(HWnd, WindowX, WindowY, WindowRect.right - WindowRect.left, WindowRect.bottom - WindowRect.top, TRUE);
}

void FWindowsWindow::RaiseToFront(bool bForce)
{
    // A regular window is restored if it is minimised and activated otherwise. Any other window is
    // only reordered, and it is activated only when bForce is set.
    if (Definition->bIsRegularWindow)
    {
        if (IsIconic(HWnd))
        {
            ShowWindow(HWnd, SW_RESTORE);
        }
        else
        {
            SetActiveWindow(HWnd);
        }
    }
    else
    {
        HWND InsertAfter = Definition->bIsTopmostWindow ? HWND_TOPMOST : HWND_TOP;
        UINT Flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER;
        if (!bForce)
        {
            Flags |= SWP_NOACTIVATE;
        }
        SetWindowPos(HWnd, InsertAfter, 0, 0, 0, 0, Flags);
    }
}

void FWindowsWindow::ForceToForeground()
{
    // The system may refuse this when the calling process is not allowed to set the foreground
    // window.
    SetForegroundWindow(HWnd);
}

void FWindowsWindow::DestroyNative()
{
    // The drop target is revoked only while OLE still holds a reference, which is the case after
    // RegisterDragDrop accepted a regular window.
    if (OLEReferenceCount > 0)
    {
        RevokeDragDrop(HWnd);
    }
    DestroyWindow(HWnd);
}

void FWindowsWindow::ShowMinimized()
{
    ShowWindow(HWnd, SW_MINIMIZE);
}

void FWindowsWindow::ShowMaximized()
{
    ShowWindow(HWnd, SW_SHOWMAXIMIZED);
}

void FWindowsWindow::ShowRestored()
{
    ShowWindow(HWnd, SW_RESTORE);
}

void FWindowsWindow::ShowNative()
{
    // bIsVisible changes only through ShowNative and HideNative, so repeated calls do nothing.
    // SW_SHOWNA shows the window without activating it.
    if (!bIsVisible)
    {
        bIsVisible = true;
        const bool bActivate = Definition->bAcceptsInput && Definition->bActivateWhenFirstShown;
        ShowWindow(HWnd, bActivate ? SW_SHOW : SW_SHOWNA);
    }
}

void FWindowsWindow::HideNative()
{
    if (bIsVisible)
    {
        bIsVisible = false;
        ShowWindow(HWnd, SW_HIDE);
    }
}

// Windowed mode puts the caption styles back and restores the placement saved on leaving it. The
// other modes save that placement, swap the caption styles for WS_POPUP and size the window to a
// monitor.
void FWindowsWindow::SetMode(ENativeWindowMode NewMode)
{
    const int32 NewModeValue = NormalizeMode(NewMode);
    if (NewModeValue == WindowMode)
    {
        return;
    }

    LONG WindowStyle = GetWindowLongW(HWnd, GWL_STYLE);
    if (NewModeValue == static_cast<int32>(ENativeWindowMode::Windowed))
    {
        // Clearing and then setting the caption styles leaves them set; the net change is that
        // WS_POPUP is removed.
        WindowStyle &= ~(WS_POPUP | WindowedModeStyles);
        WindowStyle |= WindowedModeStyles;
        SetWindowLongW(HWnd, GWL_STYLE, WindowStyle);
        SetWindowPos(HWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPlacement(HWnd, &PreFullscreenWindowPlacement);
    }
    else
    {
        const bool bTrueFullscreen = NewModeValue == static_cast<int32>(ENativeWindowMode::FullScreen);
        PreFullscreenWindowPlacement.length = sizeof(WINDOWPLACEMENT);
        // Saved before the styles change, so the placement restored later is the windowed one.
        GetWindowPlacement(HWnd, &PreFullscreenWindowPlacement);

        WindowStyle &= ~WindowedModeStyles;
        WindowStyle |= WS_POPUP;
        SetWindowLongW(HWnd, GWL_STYLE, WindowStyle);
        SetWindowPos(HWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        if (!bTrueFullscreen)
        {
            // Outside true full-screen, a maximised or minimised window is returned to its normal
            // state before it is sized to the monitor.
            ShowWindow(HWnd, SW_RESTORE);
        }

        RECT ClientRect;
        GetClientRect(HWnd, &ClientRect);
        HMONITOR Monitor = MonitorFromWindow(HWnd, bTrueFullscreen ? MONITOR_DEFAULTTOPRIMARY : MONITOR_DEFAULTTONEAREST);
        MONITORINFO MonitorInfo;
        FMemory::Memzero(&MonitorInfo, sizeof(MonitorInfo));
        MonitorInfo.cbSize = sizeof(MONITORINFO);
        GetMonitorInfoW(Monitor, &MonitorInfo);

        const int32 MonitorWidth = MonitorInfo.rcMonitor.right - MonitorInfo.rcMonitor.left;
        const int32 MonitorHeight = MonitorInfo.rcMonitor.bottom - MonitorInfo.rcMonitor.top;
        int32 TargetWidth = MonitorWidth;
        int32 TargetHeight = MonitorHeight;
        if (bTrueFullscreen)
        {
            // Full-screen keeps the client size where the display mode is larger.
            const int32 ClientWidth = ClientRect.right - ClientRect.left;
            const int32 ClientHeight = ClientRect.bottom - ClientRect.top;
            // For example, a 1280 by 720 client area on a 1920 by 1080 monitor stays 1280 by 720
            // at the monitor's corner, while a 2560 by 1440 client area is cut to 1920 by 1080.
            TargetWidth = ClientWidth < MonitorWidth ? ClientWidth : MonitorWidth;
            TargetHeight = ClientHeight < MonitorHeight ? ClientHeight : MonitorHeight;
        }
        Reshape(MonitorInfo.rcMonitor.left, MonitorInfo.rcMonitor.top, TargetWidth, TargetHeight);
    }

    // Stored last, so the Reshape call above still saw the previous mode.
    WindowMode = NewModeValue;
}

ENativeWindowMode FWindowsWindow::GetMode() const
{
    return static_cast<ENativeWindowMode>(WindowMode);
}

bool FWindowsWindow::IsMaximizedState() const
{
    return IsZoomed(HWnd) != FALSE;
}

bool FWindowsWindow::IsMinimizedState() const
{
    return IsIconic(HWnd) != FALSE;
}

bool FWindowsWindow::IsShown() const
{
    return bIsVisible;
}

bool FWindowsWindow::GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height)
{
    WINDOWPLACEMENT Placement;
    FMemory::Memzero(&Placement, sizeof(Placement));
    Placement.length = sizeof(WINDOWPLACEMENT);
    // rcNormalPosition holds the restored rectangle even while the window is minimised or
    // maximised. It is in workspace coordinates, which can differ from screen coordinates by the
    // taskbar's offset.
    if (!GetWindowPlacement(HWnd, &Placement))
    {
        return false;
    }
    X = Placement.rcNormalPosition.left;
    Y = Placement.rcNormalPosition.top;
    Width = Placement.rcNormalPosition.right - Placement.rcNormalPosition.left;
    Height = Placement.rcNormalPosition.bottom - Placement.rcNormalPosition.top;
    return true;
}

void FWindowsWindow::TakeKeyboardFocus()
{
    if (GetFocus() != HWnd)
    {
        SetFocus(HWnd);
    }
}

void FWindowsWindow::SetOpacityLevel(float Opacity)
{
    // Truncates, so an opacity of 0.5 gives 127 and 1.0 gives 255. This takes effect only on a
    // layered window.
    SetLayeredWindowAttributes(HWnd, 0, static_cast<BYTE>(static_cast<int32>(Opacity * 255.0f)), LWA_ALPHA);
}

void FWindowsWindow::EnableNative(bool bEnable)
{
    EnableWindow(HWnd, bEnable ? TRUE : FALSE);
}

// Takes window-relative coordinates, because the regions start at 0,0. The region is rebuilt from
// the current sizes on each call and deleted afterwards.
bool FWindowsWindow::ContainsPoint(int32 X, int32 Y) const
{
    HRGN Region = MakeRegion();
    const bool bContains = PtInRegion(Region, X, Y) != FALSE;
    DeleteObject(Region);
    return bContains;
}

int32 FWindowsWindow::GetBorderWidth() const
{
    WINDOWINFO WindowInfo;
    FMemory::Memzero(&WindowInfo, sizeof(WindowInfo));
    WindowInfo.cbSize = sizeof(WINDOWINFO);
    GetWindowInfo(HWnd, &WindowInfo);
    return static_cast<int32>(WindowInfo.cxWindowBorders);
}

int32 FWindowsWindow::GetTitleBarHeight() const
{
    return GetSystemMetrics(SM_CYCAPTION);
}

void* FWindowsWindow::GetNativeHandle() const
{
    return HWnd;
}

bool FWindowsWindow::IsForeground() const
{
    return GetForegroundWindow() == HWnd;
}

void FWindowsWindow::SetTitleText(const TCHAR* Text)
{
    SetWindowTextW(HWnd, Text);
}

// An often-resized window reports its virtual size, since the native window can be larger than
// that. Other windows report the live client rectangle. With neither, the outputs are left
// unchanged.
void FWindowsWindow::GetCachedSize(float& Width, float& Height) const
{
    if (Definition.IsValid() && Definition->bSizeWillChangeOften)
    {
        Width = static_cast<float>(VirtualWidth);
        Height = static_cast<float>(VirtualHeight);
    }
    else if (HWnd != nullptr)
    {
        RECT ClientRect;
        GetClientRect(HWnd, &ClientRect);
        Width = static_cast<float>(ClientRect.right - ClientRect.left);
        Height = static_cast<float>(ClientRect.bottom - ClientRect.top);
    }
}

// Answers only IDropTarget and IUnknown, both with the same pointer, and adds a reference as COM
// requires.
HRESULT STDMETHODCALLTYPE FWindowsWindow::QueryInterface(REFIID Riid, void** Object)
{
    if (IsEqualIID(Riid, IID_IDropTarget) || IsEqualIID(Riid, IID_IUnknown))
    {
        AddRef();
        *Object = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FWindowsWindow::AddRef()
{
    return static_cast<ULONG>(__atomic_add_fetch(&OLEReferenceCount, 1, __ATOMIC_SEQ_CST));
}

ULONG STDMETHODCALLTYPE FWindowsWindow::Release()
{
    // The count is only tracked: Release never deletes the object, whose lifetime is held by the
    // shared pointer from Make.
    return static_cast<ULONG>(__atomic_sub_fetch(&OLEReferenceCount, 1, __ATOMIC_SEQ_CST));
}

HRESULT STDMETHODCALLTYPE FWindowsWindow::DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* Effect)
{
    // Each drag callback forwards to the owning application with this window's handle. Without an
    // application it returns S_OK and leaves Effect as it was.
    return OwningApplication != nullptr ? OwningApplication->OnOLEDragEnter(HWnd, DataObject, KeyState, CursorPosition, Effect) : S_OK;
}

HRESULT STDMETHODCALLTYPE FWindowsWindow::DragOver(DWORD KeyState, POINTL CursorPosition, DWORD* Effect)
{
    return OwningApplication != nullptr ? OwningApplication->OnOLEDragOver(HWnd, KeyState, CursorPosition, Effect) : S_OK;
}

HRESULT STDMETHODCALLTYPE FWindowsWindow::DragLeave()
{
    return OwningApplication != nullptr ? OwningApplication->OnOLEDragOut(HWnd) : S_OK;
}

HRESULT STDMETHODCALLTYPE FWindowsWindow::Drop(IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* Effect)
{
    return OwningApplication != nullptr ? OwningApplication->OnOLEDrop(HWnd, DataObject, KeyState, CursorPosition, Effect) : S_OK;
}
