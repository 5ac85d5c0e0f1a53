// Native windows over the headless window system: creation styles and regions, mode
// switches across monitors, showing, reshaping and moving, the drop target, and the
// generic window's fatal queries.
#include "CoreTestHelpers.h"

#include "GenericPlatform/GenericWindow.h"
#include "Windows/WindowsApplication.h"
#include "Windows/WindowsWindow.h"

#include "RecordingMessageHandler.h"

#include "Win32Dialogs.h"
#include "Win32Dwm.h"
#include "Win32UserTest.h"

namespace
{
    // Plain default procedure, enough for registering the class the tests create windows from.
    LRESULT TestWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        return DefWindowProcW(Window, Message, WParam, LParam);
    }

    // Screen rectangle of the whole window, frame and caption included.
    RECT WindowRectOf(HWND Window)
    {
        RECT Rect = { 0, 0, 0, 0 };
        GetWindowRect(Window, &Rect);
        return Rect;
    }

    // Screen position of the client area's top-left corner; under a caption it lies below and
    // right of the window rectangle's corner.
    POINT ClientOriginOf(HWND Window)
    {
        POINT Origin = { 0, 0 };
        ClientToScreen(Window, &Origin);
        return Origin;
    }

    // Client width and height, returned in x and y.
    POINT ClientSizeOf(HWND Window)
    {
        RECT Rect = { 0, 0, 0, 0 };
        GetClientRect(Window, &Rect);
        return { Rect.right - Rect.left, Rect.bottom - Rect.top };
    }

    std::string Describe(const RECT& Rect)
    {
        return "(" + std::to_string(Rect.left) + ", " + std::to_string(Rect.top) + ", " + std::to_string(Rect.right) + ", "
            + std::to_string(Rect.bottom) + ")";
    }

    // Checks all four edges in one expectation and prints both rectangles when they differ.
    void ExpectRect(const RECT& Actual, LONG Left, LONG Top, LONG Right, LONG Bottom, const char* What)
    {
        EXPECT_TRUE(Actual.left == Left && Actual.top == Top && Actual.right == Right && Actual.bottom == Bottom)
            << What << " is " << Describe(Actual) << ", expected " << Describe(RECT{ Left, Top, Right, Bottom });
    }

    // Definition used as the border-less base: it accepts input, activates when first shown and
    // appears in the taskbar; tests switch further flags on case by case.
    FNativeWindowDefinition BorderlessDefinition(float X, float Y, float Width, float Height)
    {
        FNativeWindowDefinition Definition;
        Definition.XDesiredPositionOnScreen = X;
        Definition.YDesiredPositionOnScreen = Y;
        Definition.WidthDesiredOnScreen = Width;
        Definition.HeightDesiredOnScreen = Height;
        Definition.bAcceptsInput = true;
        Definition.bActivateWhenFirstShown = true;
        Definition.bAppearsInTaskbar = true;
        Definition.Title = TEXT("Window");
        return Definition;
    }

    FNativeWindowDefinition CaptionedDefinition(float X, float Y, float Width, float Height)
    {
        // Adds the OS border, regular-window flags, minimise, maximise and sizing frame to the
        // border-less base.
        FNativeWindowDefinition Definition = BorderlessDefinition(X, Y, Width, Height);
        Definition.bHasOSWindowBorder = true;
        Definition.bIsRegularWindow = true;
        Definition.bSupportsMinimize = true;
        Definition.bSupportsMaximize = true;
        Definition.bHasSizingFrame = true;
        return Definition;
    }

    // Two monitors: the 1920 x 1080 primary and a 2560 x 1440 monitor to its right.
    const Win32Compat::FMonitorSetup TwoMonitors[] = {
        { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, true, u"\\\\.\\DISPLAY1", u"MONITOR\\VNT0001\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0000", nullptr, 0 },
        { { 1920, 0, 4480, 1440 }, { 1920, 0, 4480, 1400 }, false, u"\\\\.\\DISPLAY2", u"MONITOR\\VNT0002\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001", nullptr, 0 },
    };

    // Last message box seen by RecordMessageBox; Count tells how many were shown.
    struct FMessageBoxRecord
    {
        int Count = 0;
        FString Text;
        FString Caption;
        UINT Type = 0;
    };
    FMessageBoxRecord GMessageBoxRecord;

    int RecordMessageBox(LPCWSTR Text, LPCWSTR Caption, UINT Type)
    {
        // Each call overwrites the stored text, caption and flags and always answers IDOK.
        ++GMessageBoxRecord.Count;
        GMessageBoxRecord.Text = Text;
        GMessageBoxRecord.Caption = Caption;
        GMessageBoxRecord.Type = Type;
        return IDOK;
    }
}

class WindowsWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // State is reset before registering, so each test registers VantorWindow afresh.
        Win32Compat::ResetUserState();
        WNDCLASSW Class = {};
        Class.lpfnWndProc = &TestWindowProc;
        Class.lpszClassName = TEXT("VantorWindow");
        ASSERT_NE(RegisterClassW(&Class), 0);
    }

    void TearDown() override
    {
        // Native windows go before the objects: a registered drop target points at its object.
        for (const TSharedPtr<FWindowsWindow>& Window : Windows)
        {
            // Skips windows already destroyed by the test or never created, such as one whose
            // creation failed.
            if (IsWindow(Window->GetHWnd()))
            {
                Window->DestroyNative();
            }
        }
        // The shared pointers are dropped only after every native window is gone.
        Windows.Empty();
        Win32Compat::ResetUserState();
        Win32Compat::SetMessageBoxAnswerer(nullptr);
    }

    // Copies the definition into a new shared one, initialises the window with the given parent
    // and keeps it in Windows until TearDown; the returned reference stays valid because the array
    // holds the shared pointer, not the object.
    FWindowsWindow& MakeWindow(const FNativeWindowDefinition& Definition, const TSharedPtr<FWindowsWindow>& Parent = nullptr)
    {
        TSharedPtr<FWindowsWindow> Window = FWindowsWindow::Make();
        Window->Initialize(nullptr, TSharedPtr<FNativeWindowDefinition>(new FNativeWindowDefinition(Definition)), nullptr, Parent, false);
        Windows.Add(Window);
        return *Window;
    }

    TArray<TSharedPtr<FWindowsWindow>> Windows;
};

TEST_F(WindowsWindowTest, CreationTruncatesThePositionAndChoosesStylesFromTheDefinition)
{
    struct FCase
    {
        const char* Name;
        FNativeWindowDefinition Definition;
        DWORD Style;
        DWORD ExStyle;
        bool bNonClientRenderingDisabled;
    };

    // Position and size have fractions: 10.9, 20.7, 300.9 and 200.2 must become 10, 20, 300 and
    // 200, so they are truncated, not rounded (10.9 would round to 11).
    FNativeWindowDefinition Popup = BorderlessDefinition(10.9f, 20.7f, 300.9f, 200.2f);
    Popup.bAppearsInTaskbar = false;
    Popup.bSupportsTransparency = true;
    Popup.bIsTopmostWindow = true;
    Popup.bAcceptsInput = false;
    Popup.Opacity = 0.5f;

    FNativeWindowDefinition Regular = BorderlessDefinition(10.9f, 20.7f, 300.9f, 200.2f);
    Regular.bIsRegularWindow = true;
    Regular.bSupportsMaximize = true;
    Regular.bHasSizingFrame = true;

    // The expected styles pair each flag with a bit: no taskbar gives WS_EX_TOOLWINDOW instead of
    // WS_EX_APPWINDOW, transparency gives WS_EX_LAYERED, topmost gives WS_EX_TOPMOST and no input
    // gives WS_EX_TRANSPARENT. Regular border-less windows stay WS_POPUP but gain caption, system
    // menu, maximise box and thick frame.
    const FCase Cases[] = {
        { "border-less popup", Popup, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
            WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TRANSPARENT, true },
        { "border-less regular window", Regular,
            WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX | WS_THICKFRAME,
            WS_EX_WINDOWEDGE | WS_EX_APPWINDOW, true },
        { "captioned window", CaptionedDefinition(10.9f, 20.7f, 300.9f, 200.2f),
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_APPWINDOW, false },
    };

    for (const FCase& Case : Cases)
    {
        FWindowsWindow& Window = MakeWindow(Case.Definition);
        const HWND Handle = Window.GetHWnd();
        ASSERT_NE(Handle, nullptr) << Case.Name;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(Handle, GWL_STYLE)), Case.Style) << Case.Name;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(Handle, GWL_EXSTYLE)), Case.ExStyle) << Case.Name;

        // The truncated position and size: of the client area under an OS border, else of the
        // whole window (the application, not this test's procedure, hides the border-less frame).
        const RECT Rect = WindowRectOf(Handle);
        // Under an OS border the client origin is checked, since the window rectangle starts
        // further up and left at the frame.
        const POINT Origin = Case.Definition.bHasOSWindowBorder ? ClientOriginOf(Handle) : POINT{ Rect.left, Rect.top };
        EXPECT_EQ(Origin.x, 10) << Case.Name;
        EXPECT_EQ(Origin.y, 20) << Case.Name;
        const POINT Size = Case.Definition.bHasOSWindowBorder ? ClientSizeOf(Handle) : POINT{ Rect.right - Rect.left, Rect.bottom - Rect.top };
        EXPECT_EQ(Size.x, 300) << Case.Name;
        EXPECT_EQ(Size.y, 200) << Case.Name;

        DWORD Policy = 0;
        // Starts at 1, so reading 0 proves the attribute was set rather than left untouched.
        DWORD AllowNcPaint = 1;
        const bool bPolicySet = Win32Compat::GetDwmWindowAttribute(Handle, DWMWA_NCRENDERING_POLICY, &Policy);
        // The non-client rendering policy is set only for the border-less windows, both cases
        // true, and never for the captioned one.
        EXPECT_EQ(bPolicySet, Case.bNonClientRenderingDisabled) << Case.Name;
        if (Case.bNonClientRenderingDisabled)
        {
            EXPECT_EQ(Policy, DWMNCRP_DISABLED) << Case.Name;
            ASSERT_TRUE(Win32Compat::GetDwmWindowAttribute(Handle, DWMWA_ALLOW_NCPAINT, &AllowNcPaint)) << Case.Name;
            EXPECT_EQ(AllowNcPaint, 0u) << Case.Name;
        }

        // Only regular windows are drop targets.
        Win32Compat::FDragSimulation Drag;
        Drag.Text = u"x";
        Win32Compat::FDragSimulationResult Result = {};
        // The simulated drag succeeds only on a registered drop target, which across the cases
        // matches bIsRegularWindow.
        EXPECT_EQ(Win32Compat::SimulateDrag(Handle, Drag, &Result), Case.Definition.bIsRegularWindow) << Case.Name;
    }

    // The layered popup takes the definition's opacity, 0.5 x 255 truncated.
    BYTE Alpha = 0;
    DWORD Flags = 0;
    // Windows[0] is the popup, the first window made in the loop.
    ASSERT_TRUE(GetLayeredWindowAttributes(Windows[0]->GetHWnd(), nullptr, &Alpha, &Flags));
    EXPECT_EQ(Alpha, 127);
    EXPECT_EQ(Flags, LWA_ALPHA);
}

TEST_F(WindowsWindowTest, BorderlessRegularWindowsGetTheirShapeAsRegion)
{
    FNativeWindowDefinition Rounded = BorderlessDefinition(100, 100, 800, 600);
    Rounded.bIsRegularWindow = true;
    Rounded.bSupportsMaximize = true;
    Rounded.bHasSizingFrame = true;
    Rounded.CornerRadius = 8;
    FWindowsWindow& Window = MakeWindow(Rounded);

    Win32Compat::FRegionInfo Region = {};
    ASSERT_TRUE(Win32Compat::GetWindowRegion(Window.GetHWnd(), &Region));
    EXPECT_EQ(Region.Kind, Win32Compat::ERegionKind::RoundRectangle);
    // The round region extends one past the 800 x 600 size on the right and bottom, and its
    // ellipse size equals the corner radius of 8.
    ExpectRect(Region.Bounds, 0, 0, 801, 601, "round region");
    EXPECT_EQ(Region.EllipseWidth, 8);
    EXPECT_EQ(Region.EllipseHeight, 8);
    // The rounded corner is outside; the last column is inside.
    EXPECT_FALSE(Window.ContainsPoint(0, 0));
    EXPECT_TRUE(Window.ContainsPoint(799, 300));

    // Maximised, the region drops the border that hangs off the monitor.
    Window.ShowMaximized();
    ASSERT_TRUE(Window.IsMaximizedState());
    // Maximised, the region is a rectangle inset by the border width on every side: with border b
    // it spans (b, b, 800 - b, 600 - b).
    Window.ApplyRegionSize(800, 600);
    const int32 Border = Window.GetBorderWidth();
    ASSERT_GT(Border, 0);
    ASSERT_TRUE(Win32Compat::GetWindowRegion(Window.GetHWnd(), &Region));
    EXPECT_EQ(Region.Kind, Win32Compat::ERegionKind::Rectangle);
    ExpectRect(Region.Bounds, Border, Border, 800 - Border, 600 - Border, "maximised region");
    // ContainsPoint follows the region: column Border - 1 is outside, column Border is inside.
    EXPECT_FALSE(Window.ContainsPoint(Border - 1, 300));
    EXPECT_TRUE(Window.ContainsPoint(Border, 300));

    // Square corners give the plain rectangle.
    FNativeWindowDefinition Square = Rounded;
    Square.CornerRadius = 0;
    FWindowsWindow& SquareWindow = MakeWindow(Square);
    ASSERT_TRUE(Win32Compat::GetWindowRegion(SquareWindow.GetHWnd(), &Region));
    EXPECT_EQ(Region.Kind, Win32Compat::ERegionKind::Rectangle);
    // With radius 0 the region is the exact 800 x 600 rectangle, without the extra pixel of the
    // round one.
    ExpectRect(Region.Bounds, 0, 0, 800, 600, "square region");
}

TEST_F(WindowsWindowTest, WindowedFullScreenCoversTheNearestMonitorAndWindowedRestoresThePlacement)
{
    Win32Compat::SetMonitorLayout(TwoMonitors, 2);

    for (const bool bMaximized : { false, true })
    {
        // At x = 2100 the window lies on the second monitor, which spans 1920 to 4480.
        FWindowsWindow& Window = MakeWindow(CaptionedDefinition(2100, 200, 640, 480));
        const HWND Handle = Window.GetHWnd();
        if (bMaximized)
        {
            Window.ShowMaximized();
        }
        const RECT Before = WindowRectOf(Handle);
        const LONG StyleBefore = GetWindowLongW(Handle, GWL_STYLE);

        Window.SetMode(ENativeWindowMode::WindowedFullScreen);
        EXPECT_EQ(Window.GetMode(), ENativeWindowMode::WindowedFullScreen);
        // Windowed full screen covers the whole nearest monitor, not its work area: bottom 1440
        // rather than 1400.
        ExpectRect(WindowRectOf(Handle), 1920, 0, 4480, 1440, "windowed full-screen window");
        const LONG FullStyle = GetWindowLongW(Handle, GWL_STYLE);
        EXPECT_EQ(FullStyle & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
        EXPECT_NE(FullStyle & WS_POPUP, 0);
        int32 X = 0, Y = 0, Width = 0, Height = 0;
        ASSERT_TRUE(Window.GetFullScreenInfo(X, Y, Width, Height));
        // GetFullScreenInfo reports that monitor: X 1920, width 4480 - 1920 = 2560, height 1440.
        EXPECT_EQ(X, 1920);
        EXPECT_EQ(Width, 2560);
        EXPECT_EQ(Height, 1440);

        Window.SetMode(ENativeWindowMode::Windowed);
        EXPECT_EQ(Window.GetMode(), ENativeWindowMode::Windowed);
        const RECT After = WindowRectOf(Handle);
        // Returning to windowed restores the rectangle saved on entry, and the maximised state
        // when the window was maximised.
        ExpectRect(After, Before.left, Before.top, Before.right, Before.bottom, bMaximized ? "maximised window" : "window");
        EXPECT_EQ(Window.IsMaximizedState(), bMaximized);
        const LONG StyleAfter = GetWindowLongW(Handle, GWL_STYLE);
        // Windowed full-screen shows the window on its way (SW_RESTORE); nothing else but the popup bit changes.
        EXPECT_EQ(StyleAfter & ~(WS_POPUP | WS_VISIBLE), StyleBefore & ~(WS_POPUP | WS_VISIBLE));
        EXPECT_EQ(StyleAfter & WS_POPUP, 0);
    }
}

TEST_F(WindowsWindowTest, FullScreenFillsTheMonitorOriginAndKeepsASmallerClientSize)
{
    // The default layout: one 1920 x 1080 primary monitor.
    struct FCase
    {
        float Width;
        float Height;
    };
    // Smaller than the primary monitor in both directions, and wider than it.
    const FCase Cases[] = {
        { 1280, 720 },
        { 2400, 900 },
    };
    for (const FCase& Case : Cases)
    {
        // A border-less window with a sizing frame.
        FNativeWindowDefinition Definition = BorderlessDefinition(200, 300, Case.Width, Case.Height);
        FWindowsWindow& Window = MakeWindow(Definition);
        const HWND Handle = Window.GetHWnd();
        // BorderlessDefinition has no sizing frame, so WS_THICKFRAME is added by hand;
        // SWP_FRAMECHANGED applies the new frame without moving or resizing the window.
        SetWindowLongW(Handle, GWL_STYLE, GetWindowLongW(Handle, GWL_STYLE) | static_cast<LONG>(WS_THICKFRAME));
        SetWindowPos(Handle, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        const POINT ClientBefore = ClientSizeOf(Handle);

        Window.SetMode(ENativeWindowMode::FullScreen);
        EXPECT_EQ(Window.GetMode(), ENativeWindowMode::FullScreen);
        const RECT Rect = WindowRectOf(Handle);
        EXPECT_EQ(Rect.left, 0);
        EXPECT_EQ(Rect.top, 0);
        // The window sits at the monitor origin with the earlier client size clamped to 1920 x
        // 1080: the 1280 x 720 case keeps its client size, while the 2400-wide case is cut to
        // 1920.
        EXPECT_EQ(Rect.right - Rect.left, ClientBefore.x < 1920 ? ClientBefore.x : 1920);
        EXPECT_EQ(Rect.bottom - Rect.top, ClientBefore.y < 1080 ? ClientBefore.y : 1080);
        int32 X = -1, Y = -1, Width = 0, Height = 0;
        ASSERT_TRUE(Window.GetFullScreenInfo(X, Y, Width, Height));
        EXPECT_EQ(X, 0);
        EXPECT_EQ(Y, 0);
        // GetFullScreenInfo still reports the whole monitor even when the window is smaller.
        EXPECT_EQ(Width, 1920);
        EXPECT_EQ(Height, 1080);

        // The sizing frame is not among the exchanged styles, in either direction.
        EXPECT_NE(GetWindowLongW(Handle, GWL_STYLE) & WS_THICKFRAME, 0);
        Window.SetMode(ENativeWindowMode::Windowed);
        EXPECT_NE(GetWindowLongW(Handle, GWL_STYLE) & WS_THICKFRAME, 0);
    }
}

TEST_F(WindowsWindowTest, ClientSizeOfAFullScreenWindowIsKept)
{
    // The primary monitor is the default 1920 x 1080 one.
    FWindowsWindow& Window = MakeWindow(BorderlessDefinition(300, 200, 1280, 720));
    Window.SetMode(ENativeWindowMode::FullScreen);
    // Without a frame the full-screen window rectangle equals the kept client size of 1280 x 720.
    ExpectRect(WindowRectOf(Window.GetHWnd()), 0, 0, 1280, 720, "full-screen window");
    const POINT Client = ClientSizeOf(Window.GetHWnd());
    EXPECT_EQ(Client.x, 1280);
    EXPECT_EQ(Client.y, 720);
}

TEST_F(WindowsWindowTest, SettingTheCurrentModeChangesNothing)
{
    // A border-less window would gain a caption if Windowed were applied again.
    FWindowsWindow& Window = MakeWindow(BorderlessDefinition(50, 60, 400, 300));
    const HWND Handle = Window.GetHWnd();
    const LONG Style = GetWindowLongW(Handle, GWL_STYLE);
    const RECT Rect = WindowRectOf(Handle);

    for (const int32 Mode : { 2, 3 })
    {
        // Each of the two raw mode values must leave the style, the rectangle and the reported
        // Windowed mode unchanged.
        Window.SetMode(static_cast<ENativeWindowMode>(Mode));
        EXPECT_EQ(GetWindowLongW(Handle, GWL_STYLE), Style) << Mode;
        ExpectRect(WindowRectOf(Handle), Rect.left, Rect.top, Rect.right, Rect.bottom, "window");
        EXPECT_EQ(Window.GetMode(), ENativeWindowMode::Windowed);
    }

    // Full-screen twice: the placement saved the first time survives the second call.
    Window.SetMode(ENativeWindowMode::FullScreen);
    Window.SetMode(ENativeWindowMode::FullScreen);
    Window.SetMode(ENativeWindowMode::Windowed);
    // Had the second call saved the full-screen rectangle, windowed would restore that instead of
    // the original one.
    ExpectRect(WindowRectOf(Handle), Rect.left, Rect.top, Rect.right, Rect.bottom, "window after full-screen");
}

TEST_F(WindowsWindowTest, ShowNativeReachesTheSystemOnlyOnStateChanges)
{
    FWindowsWindow& Other = MakeWindow(BorderlessDefinition(0, 0, 100, 100));
    FWindowsWindow& Window = MakeWindow(BorderlessDefinition(200, 0, 100, 100));
    const HWND Handle = Window.GetHWnd();
    EXPECT_FALSE(Window.IsShown());

    // The first show activates the window, since its definition accepts input and activates when
    // first shown.
    Window.ShowNative();
    EXPECT_TRUE(Window.IsShown());
    EXPECT_TRUE(IsWindowVisible(Handle));
    EXPECT_EQ(GetActiveWindow(), Handle);

    // Hidden behind the window's back: a second ShowNative does not call ShowWindow again.
    ShowWindow(Handle, SW_HIDE);
    Window.ShowNative();
    // ShowNative acts only on its own shown flag; it already counts as shown, so the window hidden
    // from outside stays hidden.
    EXPECT_FALSE(IsWindowVisible(Handle));

    Window.HideNative();
    EXPECT_FALSE(Window.IsShown());
    ShowWindow(Handle, SW_SHOWNA);
    // Likewise HideNative does nothing once the window counts as hidden, so the window shown from
    // outside stays visible.
    Window.HideNative();
    EXPECT_TRUE(IsWindowVisible(Handle));

    // A window that takes no input is shown without activation.
    Other.ShowNative();
    // Other is made active first so the check below proves the tooltip did not take activation.
    ASSERT_EQ(GetActiveWindow(), Other.GetHWnd());
    FNativeWindowDefinition Tooltip = BorderlessDefinition(400, 0, 100, 30);
    Tooltip.bAcceptsInput = false;
    FWindowsWindow& TooltipWindow = MakeWindow(Tooltip);
    TooltipWindow.ShowNative();
    EXPECT_TRUE(IsWindowVisible(TooltipWindow.GetHWnd()));
    EXPECT_EQ(GetActiveWindow(), Other.GetHWnd());
}

TEST_F(WindowsWindowTest, ReshapingASizeChangesOftenWindowKeepsTheNativeSizeAndShrinksTheRegion)
{
    struct FCase
    {
        const char* Name;
        int32 ExpectedMaxWidth;
        int32 ExpectedMaxHeight;
        LONG NativeWidth;
        LONG NativeHeight;
    };
    // A window whose size changes often keeps its native size when reshaped smaller, unless an
    // expected maximum is below it: 800 x 600 stays, a 500 x 400 maximum shrinks it to 500 x 400,
    // and a 1000 x 900 maximum leaves 800 x 600.
    const FCase Cases[] = {
        { "no expected maximum", -1, -1, 800, 600 },
        { "expected maximum below the current size", 500, 400, 500, 400 },
        { "expected maximum above the current size", 1000, 900, 800, 600 },
    };
    for (const FCase& Case : Cases)
    {
        FNativeWindowDefinition Definition = BorderlessDefinition(10, 10, 800, 600);
        Definition.bSizeWillChangeOften = true;
        Definition.ExpectedMaxWidth = Case.ExpectedMaxWidth;
        Definition.ExpectedMaxHeight = Case.ExpectedMaxHeight;
        FWindowsWindow& Window = MakeWindow(Definition);
        const HWND Handle = Window.GetHWnd();

        Window.Reshape(50, 60, 300, 200);
        ExpectRect(WindowRectOf(Handle), 50, 60, 50 + Case.NativeWidth, 60 + Case.NativeHeight, Case.Name);
        Win32Compat::FRegionInfo Region = {};
        ASSERT_TRUE(Win32Compat::GetWindowRegion(Handle, &Region)) << Case.Name;
        EXPECT_EQ(Region.Kind, Win32Compat::ERegionKind::Rectangle) << Case.Name;
        // Whatever the native size, the region is cut to the requested 300 x 200 and the cached
        // size reports 300 x 200.
        ExpectRect(Region.Bounds, 0, 0, 300, 200, Case.Name);
        float Width = 0, Height = 0;
        Window.GetCachedSize(Width, Height);
        EXPECT_EQ(Width, 300.0f) << Case.Name;
        EXPECT_EQ(Height, 200.0f) << Case.Name;
    }

    // Growing past the native size grows the window with the region.
    FNativeWindowDefinition Definition = BorderlessDefinition(10, 10, 800, 600);
    Definition.bSizeWillChangeOften = true;
    FWindowsWindow& Window = MakeWindow(Definition);
    Window.Reshape(10, 10, 1000, 700);
    // 1000 x 700 exceeds the native 800 x 600, so the window itself grows to the new size at (10,
    // 10).
    ExpectRect(WindowRectOf(Window.GetHWnd()), 10, 10, 1010, 710, "grown window");
    Win32Compat::FRegionInfo Region = {};
    ASSERT_TRUE(Win32Compat::GetWindowRegion(Window.GetHWnd(), &Region));
    ExpectRect(Region.Bounds, 0, 0, 1000, 700, "grown region");
}

TEST_F(WindowsWindowTest, MoveToPlacesTheClientAreaOfACaptionedWindow)
{
    FWindowsWindow& Window = MakeWindow(CaptionedDefinition(300, 300, 400, 250));
    const HWND Handle = Window.GetHWnd();
    const RECT Before = WindowRectOf(Handle);
    // The caption puts the client origin below the window top, so moving the client area and
    // moving the window give different results.
    ASSERT_GT(ClientOriginOf(Handle).y - Before.top, 0);

    Window.MoveTo(100, 150);
    const POINT Origin = ClientOriginOf(Handle);
    EXPECT_EQ(Origin.x, 100);
    EXPECT_EQ(Origin.y, 150);
    const RECT After = WindowRectOf(Handle);
    // Only the position changes; the window's outer size stays the same.
    EXPECT_EQ(After.right - After.left, Before.right - Before.left);
    EXPECT_EQ(After.bottom - After.top, Before.bottom - Before.top);
}

TEST_F(WindowsWindowTest, RestoredDimensionsAndRaising)
{
    FWindowsWindow& Window = MakeWindow(CaptionedDefinition(300, 300, 400, 250));
    const RECT Normal = WindowRectOf(Window.GetHWnd());
    Window.ShowMaximized();
    int32 X = 0, Y = 0, Width = 0, Height = 0;
    // While maximised, the restored dimensions are the normal rectangle recorded before
    // maximising.
    ASSERT_TRUE(Window.GetRestoredDimensions(X, Y, Width, Height));
    EXPECT_EQ(X, Normal.left);
    EXPECT_EQ(Y, Normal.top);
    EXPECT_EQ(Width, Normal.right - Normal.left);
    EXPECT_EQ(Height, Normal.bottom - Normal.top);

    // A minimised regular window is restored by raising it.
    Window.ShowMinimized();
    ASSERT_TRUE(Window.IsMinimizedState());
    Window.RaiseToFront();
    EXPECT_FALSE(Window.IsMinimizedState());

    // A non-regular window only changes z-order, activating only when forced.
    FWindowsWindow& Menu = MakeWindow(BorderlessDefinition(0, 0, 50, 50));
    Menu.ShowNative();
    FWindowsWindow& Top = MakeWindow(BorderlessDefinition(0, 0, 50, 50));
    Top.ShowNative();
    // A lower z-order value is nearer the front: Top, shown last, starts in front of Menu.
    ASSERT_GT(Win32Compat::GetWindowZOrder(Menu.GetHWnd()), Win32Compat::GetWindowZOrder(Top.GetHWnd()));
    Menu.RaiseToFront(false);
    EXPECT_LT(Win32Compat::GetWindowZOrder(Menu.GetHWnd()), Win32Compat::GetWindowZOrder(Top.GetHWnd()));
    // Without force the raise reorders but leaves activation with Top.
    EXPECT_EQ(GetActiveWindow(), Top.GetHWnd());
    Top.RaiseToFront(true);
    EXPECT_EQ(GetActiveWindow(), Top.GetHWnd());
    Menu.RaiseToFront(true);
    // Forcing activates the raised window, taking activation from Top.
    EXPECT_EQ(GetActiveWindow(), Menu.GetHWnd());

    // Once the native window is gone, the query fails and leaves its outputs alone.
    Window.DestroyNative();
    // Outputs are preset to -7 so the failed query can be shown to leave them untouched.
    X = Y = Width = Height = -7;
    EXPECT_FALSE(Window.GetRestoredDimensions(X, Y, Width, Height));
    EXPECT_EQ(X, -7);
    EXPECT_EQ(Height, -7);
}

TEST_F(WindowsWindowTest, CreationFailureShowsAMessageAndLeavesTheWindowWithoutHandle)
{
    // Without the class the native window cannot be created, which drives the failure path.
    ASSERT_TRUE(UnregisterClassW(TEXT("VantorWindow"), nullptr));
    GMessageBoxRecord = FMessageBoxRecord();
    Win32Compat::SetMessageBoxAnswerer(&RecordMessageBox);

    FNativeWindowDefinition Definition = BorderlessDefinition(10, 10, 640, 480);
    Definition.bIsRegularWindow = true;
    Definition.bSizeWillChangeOften = true;
    FWindowsWindow& Window = MakeWindow(Definition);

    EXPECT_EQ(Window.GetHWnd(), nullptr);
    EXPECT_EQ(GMessageBoxRecord.Count, 1);
    // A single warning box with this text and caption reports the failed creation.
    EXPECT_TEXT_EQ(GMessageBoxRecord.Text, FString(TEXT("Window Creation Failed!")));
    EXPECT_TEXT_EQ(GMessageBoxRecord.Caption, FString(TEXT("Error!")));
    EXPECT_EQ(GMessageBoxRecord.Type, MB_ICONWARNING);

    // The program goes on: the object answers with the size asked for and later calls
    // pass the null handle along.
    float Width = 0, Height = 0;
    Window.GetCachedSize(Width, Height);
    EXPECT_EQ(Width, 640.0f);
    EXPECT_EQ(Height, 480.0f);
    Window.ShowNative();
    Window.SetMode(ENativeWindowMode::WindowedFullScreen);
    Window.MoveTo(5, 5);
    // The mode is stored in the object, so it reads back as WindowedFullScreen even without a
    // native window.
    EXPECT_EQ(Window.GetMode(), ENativeWindowMode::WindowedFullScreen);
}

TEST_F(WindowsWindowTest, DropTargetInterface)
{
    FNativeWindowDefinition Definition = BorderlessDefinition(0, 0, 200, 200);
    Definition.bIsRegularWindow = true;
    FWindowsWindow& Window = MakeWindow(Definition);

    IDropTarget* Target = nullptr;
    ASSERT_EQ(Window.QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Target)), S_OK);
    // The drop-target interface is the window object itself.
    EXPECT_EQ(Target, static_cast<IDropTarget*>(&Window));
    // Registration holds one reference and the query another.
    EXPECT_EQ(Target->AddRef(), 3u);
    EXPECT_EQ(Target->Release(), 2u);
    EXPECT_EQ(Target->Release(), 1u);

    void* Unknown = nullptr;
    // The IUnknown query adds a reference, which the Release gives back, leaving the count at 1.
    EXPECT_EQ(Window.QueryInterface(IID_IUnknown, &Unknown), S_OK);
    EXPECT_EQ(Window.Release(), 1u);
    void* Other = &Window;
    // Other starts non-null so the unsupported query can be seen clearing its output.
    EXPECT_EQ(Window.QueryInterface(IID_IDataObject, &Other), E_NOINTERFACE);
    EXPECT_EQ(Other, nullptr);

    // Destroying the native window revokes the registration, which gives its reference back.
    const HWND Handle = Window.GetHWnd();
    Window.DestroyNative();
    EXPECT_FALSE(IsWindow(Handle));
    // With the registration's reference returned the count is 0, so one AddRef gives 1 and its
    // Release gives 0.
    EXPECT_EQ(Window.AddRef(), 1u);
    EXPECT_EQ(Window.Release(), 0u);
}

TEST(WindowsWindowDropTarget, DragCallbacksReachTheApplication)
{
    Win32Compat::ResetUserState();
    TSharedPtr<FWindowsApplication> Application = FWindowsApplication::Create();
    TSharedPtr<FRecordingMessageHandler> Handler(new FRecordingMessageHandler());
    Application->AttachMessageHandler(Handler);

    TSharedPtr<FNativeWindowDefinition> Definition(new FNativeWindowDefinition(BorderlessDefinition(0, 0, 300, 200)));
    Definition->bIsRegularWindow = true;
    TSharedPtr<GenericWindow> Window = Application->CreateNativeWindow();
    Application->SetUpNativeWindow(Window, Definition, nullptr, false);
    const HWND Handle = static_cast<HWND>(Window->GetNativeHandle());
    ASSERT_NE(Handle, nullptr);
    // Calls made during window setup are dropped, so only the drag callbacks are compared.
    Handler->Calls.Empty();

    // A drag that leaves without dropping, then one that drops.
    Win32Compat::FDragSimulation Drag;
    Drag.Text = u"leaving";
    Drag.bDrop = false;
    Win32Compat::FDragSimulationResult Result = {};
    ASSERT_TRUE(Win32Compat::SimulateDrag(Handle, Drag, &Result));
    Drag.Text = u"dropped";
    Drag.bDrop = true;
    ASSERT_TRUE(Win32Compat::SimulateDrag(Handle, Drag, &Result));
    // The leaving drag ends with OnDragLeaveWindow and the dropping one with OnDropOnWindow, each
    // after its enter and over calls.
    EXPECT_TEXT_EQ(Handler->Joined(), FString(TEXT("OnDragEnterText(leaving); OnDragOverWindow(); OnDragLeaveWindow(); "
                                                   "OnDragEnterText(dropped); OnDragOverWindow(); OnDropOnWindow()")));
    for (const FRecordingMessageHandler::FCall& Call : Handler->Calls)
    {
        // Every callback must name the generic window created by the application, not another
        // object.
        EXPECT_EQ(Call.Window, Window.Get()) << testing::PrintToString(Call.Text);
    }

    // Not a fixture test, so it destroys the native window before releasing the window and
    // application, then resets user state itself.
    Window->DestroyNative();
    Window.Reset();
    Application.Reset();
    Win32Compat::ResetUserState();
}

TEST(GenericWindow, BaseAnswersAreHarmlessDefaults)
{
    GenericWindow Window;
    EXPECT_EQ(Window.GetMode(), ENativeWindowMode::Windowed);
    // The base class answers true or neutral values for every state query, and ContainsPoint
    // accepts any point, even far outside.
    EXPECT_TRUE(Window.IsMaximizedState());
    EXPECT_FALSE(Window.IsMinimizedState());
    EXPECT_TRUE(Window.IsShown());
    EXPECT_TRUE(Window.ContainsPoint(-5, 100000));
    EXPECT_EQ(Window.GetBorderWidth(), 0);
    EXPECT_EQ(Window.GetTitleBarHeight(), 0);
    EXPECT_EQ(Window.GetNativeHandle(), nullptr);
    EXPECT_TRUE(Window.IsForeground());
    EXPECT_FALSE(Window.GetDefinition().IsValid());
    float Width = 3.0f, Height = 4.0f;
    // The base GetCachedSize leaves its outputs untouched, so the preset 3 and 4 remain.
    Window.GetCachedSize(Width, Height);
    EXPECT_EQ(Width, 3.0f);
    EXPECT_EQ(Height, 4.0f);
}

TEST(GenericWindowDeathTest, PlatformQueriesWithoutAPlatformAreFatal)
{
    GenericWindow Window;
    int32 X = 0, Y = 0, Width = 0, Height = 0;
    // Without a platform these queries end the process with code 3 and a message naming the source
    // file, a line and the method; the regex escapes the brackets.
    EXPECT_EXIT(Window.GetFullScreenInfo(X, Y, Width, Height), testing::ExitedWithCode(3),
        "\\[File:Runtime/Core/Private/GenericPlatform/GenericWindow\\] \\[Line: 26\\] \n"
        "GetFullScreenInfo is not expected to be called on this platform");
    EXPECT_EXIT(Window.GetRestoredDimensions(X, Y, Width, Height), testing::ExitedWithCode(3),
        "\\[File:Runtime/Core/Private/GenericPlatform/GenericWindow\\] \\[Line: 107\\] \n"
        "GetRestoredDimensions is not expected to be called on this platform");
}
