// The splash thread owns the window, the bitmap and the fonts; the game thread owns the
// thread handle and the guard window. The text slots are the only state both touch while
// the thread runs, under the text lock. Hide ends the thread through a stop flag as well as
// through the window, so a thread that has not made its window yet still ends.
#include "Windows/WindowsSplashScreen.h"
#include "Windows/BmpDecoder.h"
#include "CoreGlobals.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/FileContents.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"

#include <atomic>
#include <cstring>

VT_DEFINE_LOG_CATEGORY_STATIC(LogSplash, Log, VeryVerbose)

namespace
{
    // Slots 0 to 3 index Texts, TextPositions and SlotStyles alike; SetText and GetText ignore any
    // other index.
    constexpr int32 SlotCount = 4;
    constexpr SIZE_T SplashStackSize = 0x20000;
    const TCHAR* const SplashClassName = TEXT("SplashScreenClass");

    double DefaultClock()
    {
        return FPlatformTime::Seconds();
    }

    // A single instance lives for the whole process; see State.
    struct FSplashState
    {
        // Non-null from a successful Show until Hide, even after the thread has returned on its
        // own, so Show, Hide and IsRunning use it as the running flag.
        HANDLE Thread = nullptr;
        DWORD ThreadId = 0;
        // Atomic because the splash thread sets and clears it while Hide and GetSplashWindow read
        // it from the game thread.
        std::atomic<HWND> SplashWindow{ nullptr };
        HWND GuardWindow = nullptr;
        FString BitmapFile;
        // Checked on every pass of the message loop; Show clears it before it starts a thread.
        std::atomic<bool> bStopRequested{ false };
        // RunWindow reads this once before its loop, so a clock set later applies only to the next
        // splash.
        std::atomic<FSplashScreen::FClock> Clock{ &DefaultClock };

        // Owned by the splash thread.
        HBITMAP Bitmap = nullptr;
        HFONT SmallFont = nullptr;
        HFONT NormalFont = nullptr;
        HFONT TitleFont = nullptr;
        // Text anchors in bitmap coordinates, filled by RunWindow once the bitmap size is known.
        POINT TextPositions[SlotCount]{};

        FCriticalSection TextLock;
        FText Texts[SlotCount];
    };

    FSplashState& State()
    {
        static FSplashState Splash;
        return Splash;
    }

    // Falls back to the stock GUI font when creation fails, so callers get a stock handle rather
    // than null.
    HFONT CreateFontOfHeight(const LOGFONTW& Base, LONG Height, bool bTitle)
    {
        LOGFONTW Font = Base;
        Font.lfHeight = Height;
        if (bTitle)
        {
            Font.lfWeight = FW_BOLD;
            Font.lfQuality = ANTIALIASED_QUALITY;
            // Clearing first leaves the rest of the face name zeroed; the copy size includes the
            // terminator.
            std::memset(Font.lfFaceName, 0, sizeof(Font.lfFaceName));
            std::memcpy(Font.lfFaceName, TEXT("Verdana"), sizeof(TEXT("Verdana")));
        }
        const HFONT Created = CreateFontIndirectW(&Font);
        return Created ? Created : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }

    void CreateFonts(FSplashState& Splash)
    {
        LOGFONTW Base{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(Base), &Base);
        Splash.SmallFont = CreateFontOfHeight(Base, 10, false);
        Splash.NormalFont = CreateFontOfHeight(Base, 12, false);
        Splash.TitleFont = CreateFontOfHeight(Base, 40, true);
    }

    void DeleteFonts(FSplashState& Splash)
    {
        // Stock fonts that stood in for failed ones are left alone by DeleteObject.
        for (HFONT* Font : { &Splash.SmallFont, &Splash.NormalFont, &Splash.TitleFont })
        {
            if (*Font)
            {
                DeleteObject(*Font);
                *Font = nullptr;
            }
        }
    }

    struct FSlotStyle
    {
        COLORREF Color;
        bool bRightAligned;
    };
    // Indexed by slot; only slot 3 is right-aligned, which is why RunWindow anchors it near the
    // bitmap's right edge.
    const FSlotStyle SlotStyles[SlotCount] = {
        { RGB(200, 200, 200), false },
        { RGB(240, 240, 240), false },
        { RGB(160, 160, 160), false },
        { RGB(240, 240, 240), true },
    };

    HFONT SlotFont(const FSplashState& Splash, int32 Slot)
    {
        // Slot 2 uses the small font, slot 3 the bold title font, and slots 0 and 1 the normal
        // font.
        return Slot == 2 ? Splash.SmallFont : Slot == 3 ? Splash.TitleFont : Splash.NormalFont;
    }

    void PaintTexts(FSplashState& Splash, HDC DeviceContext)
    {
        // The black outline: the text one pixel away in each of the eight directions.
        static const POINT OutlineOffsets[8] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 } };
        // Held across the drawing, so SetText cannot swap a slot's text while that text is being
        // drawn.
        FScopeLock Lock(&Splash.TextLock);
        for (int32 Slot = 0; Slot < SlotCount; ++Slot)
        {
            if (Splash.Texts[Slot].IsEmpty())
            {
                continue;
            }
            const FString& Text = Splash.Texts[Slot].ToString();
            const POINT Anchor = Splash.TextPositions[Slot];
            SelectObject(DeviceContext, SlotFont(Splash, Slot));
            SetTextAlign(DeviceContext, SlotStyles[Slot].bRightAligned ? TA_RIGHT : TA_LEFT);
            SetBkColor(DeviceContext, RGB(0, 0, 0));
            SetBkMode(DeviceContext, TRANSPARENT);
            SetTextColor(DeviceContext, RGB(0, 0, 0));
            for (const POINT& Offset : OutlineOffsets)
            {
                TextOutW(DeviceContext, Anchor.x + Offset.x, Anchor.y + Offset.y, *Text, Text.Len());
            }
            // The colored pass comes last, so it lands on top of the eight black copies.
            SetTextColor(DeviceContext, SlotStyles[Slot].Color);
            TextOutW(DeviceContext, Anchor.x, Anchor.y, *Text, Text.Len());
        }
    }

    // Takes whatever is left in the thread's queue, so nothing meant for this splash waits
    // for a later thread that happens to get the same id.
    void DrainQueue()
    {
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }

    void RunWindow(FSplashState& Splash)
    {
        BITMAP Info{};
        GetObjectW(Splash.Bitmap, sizeof(Info), &Info);
        const int Width = Info.bmWidth;
        const int Height = Info.bmHeight;
        const int BorderWidth = GetSystemMetrics(SM_CXBORDER);
        const int BorderHeight = GetSystemMetrics(SM_CYBORDER);
        // Example: a 600 by 200 bitmap with one-pixel borders on a 1920 by 1080 screen gives a 601
        // by 201 window at (659, 439), because integer division drops the half pixel.
        const int WindowWidth = Width + BorderWidth;
        const int WindowHeight = Height + BorderHeight;
        const int X = (GetSystemMetrics(SM_CXSCREEN) - WindowWidth) / 2;
        const int Y = (GetSystemMetrics(SM_CYSCREEN) - WindowHeight) / 2;

        const HWND Window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, SplashClassName, TEXT("SplashScreen"),
            WS_POPUP | WS_BORDER, X, Y, WindowWidth, WindowHeight, nullptr, nullptr, nullptr, nullptr);
        if (!Window)
        {
            VT_LOG(LogSplash, Warning, TEXT("The splash window could not be created"));
            return;
        }
        // Published before the window is shown, so from this point Hide can post to it.
        Splash.SplashWindow.store(Window);
        // Alpha 0 keeps the window invisible until the fade below raises it.
        SetLayeredWindowAttributes(Window, 0, 0, LWA_ALPHA);

        CreateFonts(Splash);
        // Slots 0 to 2 are measured up from the bitmap's bottom edge; slot 3 sits near the top
        // right.
        Splash.TextPositions[0] = POINT{ 10, Height - 20 };
        Splash.TextPositions[1] = POINT{ 10, Height - 60 };
        Splash.TextPositions[2] = POINT{ 10, Height - 16 };
        Splash.TextPositions[3] = POINT{ Width - 12, 10 };

        ShowWindow(Window, SW_SHOW);
        UpdateWindow(Window);

        const FSplashScreen::FClock Clock = Splash.Clock.load();
        const double StartTime = Clock();
        uint8 LastAlpha = 0;
        bool bQuit = false;
        // The loop ends on WM_QUIT, which WindowProc posts when it handles WM_DESTROY, or on the
        // stop flag that Hide sets.
        while (!bQuit && !Splash.bStopRequested.load())
        {
            MSG Message;
            // PeekMessageW does not wait, so the fade keeps advancing when no messages arrive.
            if (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
            {
                bQuit = Message.message == WM_QUIT;
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
            // Once alpha reaches 255 the fade is skipped and each pass sleeps about one frame.
            if (LastAlpha < 255)
            {
                const uint8 Alpha = FSplashScreen::FadeAlpha(Clock() - StartTime);
                if (Alpha != LastAlpha)
                {
                    SetLayeredWindowAttributes(Window, 0, Alpha, LWA_ALPHA);
                    LastAlpha = Alpha;
                }
                FPlatformProcess::SleepSeconds(0.0f);
            }
            else
            {
                // Counts as the thread's idle time.
                FPlatformProcess::SleepSeconds(0.016f);
            }
        }

        // The system would destroy the window with its thread; here the thread does it.
        if (IsWindow(Window))
        {
            DestroyWindow(Window);
        }
        // Cleared before the fonts are deleted, so later reads see no window.
        Splash.SplashWindow.store(nullptr);
        DeleteFonts(Splash);
    }
}

void FSplashScreen::Show()
{
    FSplashState& Splash = State();
    // A second Show while a thread exists does nothing.
    if (Splash.Thread)
    {
        return;
    }
    if (FCommandLine::IsInitialized() && FParser::Param(FCommandLine::Get(), TEXT("NOSPLASH")))
    {
        return;
    }

    const FText GameName = FText::FromString(FString(GProcessGameName));
    // Without a game name the default bitmap is looked for; with one, Splash.bmp is looked for,
    // first in game content and then in engine content.
    const FString FileName = GameName.IsEmpty() ? TEXT("SplashDefault.bmp") : TEXT("Splash.bmp");
    FString Path;
    bool bIsGameFile = false;
    if (!FindSplashFile(FileName, Path, bIsGameFile))
    {
        VT_LOG(LogSplash, Log, TEXT("No splash bitmap %s found"), *FileName);
        return;
    }
    // When only the engine bitmap was found, the game name is drawn in the title slot on top of
    // it.
    if (!bIsGameFile)
    {
        SetText(3, *GameName.ToString());
    }

    // HWND_MESSAGE makes this a message-only window, which has no visible surface.
    Splash.GuardWindow = CreateWindowExW(0, TEXT("STATIC"), TEXT("SplashScreenGuard"), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
        nullptr, nullptr);
    if (Splash.GuardWindow)
    {
        ShowWindow(Splash.GuardWindow, SW_SHOW);
    }

    Splash.BitmapFile = Path;
    // Reset here so a stop request left over from an earlier Hide does not end the new thread at
    // once.
    Splash.bStopRequested.store(false);
    // STACK_SIZE_PARAM_IS_A_RESERVATION makes SplashStackSize the reserved stack size rather than
    // the committed size.
    Splash.Thread = CreateThread(nullptr, SplashStackSize, &FSplashScreen::ThreadMain, nullptr,
        STACK_SIZE_PARAM_IS_A_RESERVATION, &Splash.ThreadId);
    if (!Splash.Thread)
    {
        VT_LOG(LogSplash, Warning, TEXT("The splash thread could not be started"));
        if (Splash.GuardWindow)
        {
            DestroyWindow(Splash.GuardWindow);
            Splash.GuardWindow = nullptr;
        }
    }
}

void FSplashScreen::Hide()
{
    FSplashState& Splash = State();
    if (!Splash.Thread)
    {
        return;
    }
    // Setting the flag first also ends a thread that has no window yet; when a window exists, the
    // posted WM_DESTROY makes WindowProc post the quit message that ends the loop.
    Splash.bStopRequested.store(true);
    if (const HWND Window = Splash.SplashWindow.load())
    {
        PostMessageW(Window, WM_DESTROY, 0, 0);
    }
    // Waits with no time limit, so the window, fonts and bitmap are gone before the handle is
    // closed and the state is reset.
    WaitForSingleObject(Splash.Thread, INFINITE);
    CloseHandle(Splash.Thread);
    Splash.Thread = nullptr;
    Splash.ThreadId = 0;
    Splash.SplashWindow.store(nullptr);
    if (Splash.GuardWindow)
    {
        DestroyWindow(Splash.GuardWindow);
        Splash.GuardWindow = nullptr;
    }
}

void FSplashScreen::SetText(int32 Slot, const TCHAR* Text)
{
    if (Slot < 0 || Slot >= SlotCount)
    {
        return;
    }
    // Null text stores an empty slot, which PaintTexts skips. The FText is built before locking,
    // so the lock covers only the assignment. The text shows on the window's next paint, since
    // nothing here requests one.
    const FText NewText = FText::FromString(FString(Text ? Text : TEXT("")));
    FSplashState& Splash = State();
    FScopeLock Lock(&Splash.TextLock);
    Splash.Texts[Slot] = NewText;
}

bool FSplashScreen::FindSplashFile(const FString& FileName, FString& OutPath, bool& bOutIsGameFile)
{
    const FString GamePath = FPathHelpers::GameContentDir() + TEXT("Splash/") + FileName;
    // GetFileSize returns -1 for a missing file; the game's copy is preferred over the engine's.
    if (IFileManager::Get().GetFileSize(*GamePath) != -1)
    {
        OutPath = GamePath;
        bOutIsGameFile = true;
        return true;
    }
    const FString EnginePath = FPathHelpers::ConvertRelativePathToFull(FPathHelpers::EngineContentDir() + TEXT("Splash/") + FileName);
    // Set to false on both remaining paths, including when no file is found.
    bOutIsGameFile = false;
    if (IFileManager::Get().GetFileSize(*EnginePath) != -1)
    {
        OutPath = EnginePath;
        return true;
    }
    return false;
}

HBITMAP FSplashScreen::LoadBitmapFile(const TCHAR* FileName)
{
    TArray<uint8> Bytes;
    if (!LoadFileToByteArray(Bytes, FileName))
    {
        VT_LOG(LogSplash, Warning, TEXT("The splash bitmap %s could not be read"), FileName);
        return nullptr;
    }
    FBmpImage Image;
    if (!DecodeBmp(Bytes.GetData(), Bytes.Num(), Image, FileName))
    {
        return nullptr;
    }
    // 64-bit math keeps the product from wrapping; a 640 by 480 image needs 1,228,800 bytes.
    const uint64 BufferSize = 4ull * static_cast<uint64>(Image.Width) * static_cast<uint64>(Image.Height);
    // Images whose 32-bit pixel buffer would not fit in 32 bits are refused.
    if (Image.Width > 0x3FFFFFFF || BufferSize > 0xFFFFFFFFull)
    {
        return nullptr;
    }

    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = Image.Width;
    // A negative height makes the DIB top-down, matching the row order noted before the copy.
    Info.bmiHeader.biHeight = -Image.Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    const HDC Screen = GetDC(nullptr);
    void* Bits = nullptr;
    const HBITMAP Bitmap = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    ReleaseDC(nullptr, Screen);
    if (!Bitmap)
    {
        return nullptr;
    }
    // The decoded pixels must fill the DIB exactly, four bytes per pixel, before they are copied
    // in.
    if (!Bits || static_cast<uint64>(Image.Pixels.Num()) != BufferSize)
    {
        DeleteObject(Bitmap);
        return nullptr;
    }
    // Both sides are rows of 4 x width bytes, top row first.
    std::memcpy(Bits, Image.Pixels.GetData(), static_cast<SIZE_T>(BufferSize));
    return Bitmap;
}

DWORD FSplashScreen::ThreadMain(LPVOID /*Parameter*/)
{
    FSplashState& Splash = State();
    // The splash thread registers the class and unregisters it before it exits, so each Show
    // registers it again.
    WNDCLASSW WindowClass{};
    WindowClass.style = CS_HREDRAW | CS_VREDRAW;
    WindowClass.lpfnWndProc = &FSplashScreen::WindowProc;
    WindowClass.hInstance = nullptr;
    WindowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(123));
    // If the first icon lookup fails, the standard application icon is used.
    if (!WindowClass.hIcon)
    {
        WindowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    }
    WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    WindowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    WindowClass.lpszClassName = SplashClassName;
    if (!RegisterClassW(&WindowClass))
    {
        VT_LOG(LogSplash, Warning, TEXT("The splash window class could not be registered"));
        return 0;
    }

    // Loaded on the splash thread, which owns and deletes the bitmap; a failed load skips the
    // window, but the queue is still drained and the class unregistered.
    Splash.Bitmap = LoadBitmapFile(*Splash.BitmapFile);
    if (Splash.Bitmap)
    {
        RunWindow(Splash);
        DeleteObject(Splash.Bitmap);
        Splash.Bitmap = nullptr;
    }
    DrainQueue();
    UnregisterClassW(SplashClassName, nullptr);
    return 0;
}

LRESULT FSplashScreen::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message)
    {
    case WM_DESTROY:
        // Turns the WM_DESTROY that Hide posts into the WM_QUIT that ends RunWindow's loop.
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
    {
        FSplashState& Splash = State();
        PAINTSTRUCT Paint;
        const HDC DeviceContext = BeginPaint(Window, &Paint);
        if (DeviceContext)
        {
            // The bitmap is drawn at the top left first, and the texts go over it.
            DrawStateW(DeviceContext, nullptr, nullptr, reinterpret_cast<LPARAM>(Splash.Bitmap), 0, 0, 0, 0, 0, DST_BITMAP);
            PaintTexts(Splash, DeviceContext);
            EndPaint(Window, &Paint);
        }
        return 0;
    }
    default:
        return DefWindowProcW(Window, Message, WParam, LParam);
    }
}

uint8 FSplashScreen::FadeAlpha(double ElapsedSeconds)
{
    // Full opacity comes after 0.2 seconds: 0.1 seconds gives 0.5, and 0.5 times 255 is 127.5,
    // which truncates to 127. Negative elapsed time clamps to 0.
    double Fraction = ElapsedSeconds * 5.0;
    Fraction = Fraction < 0.0 ? 0.0 : Fraction > 1.0 ? 1.0 : Fraction;
    return static_cast<uint8>(Fraction * 255.0);
}

void FSplashScreen::SetClock(FClock Clock)
{
    // A null clock restores the default, so RunWindow has a clock to call.
    State().Clock.store(Clock ? Clock : &DefaultClock);
}

bool FSplashScreen::IsRunning()
{
    // Stays true after the thread has ended on its own, until Hide runs.
    return State().Thread != nullptr;
}

HWND FSplashScreen::GetSplashWindow()
{
    return State().SplashWindow.load();
}

HWND FSplashScreen::GetGuardWindow()
{
    return State().GuardWindow;
}

FString FSplashScreen::GetBitmapFile()
{
    return State().BitmapFile;
}

FText FSplashScreen::GetText(int32 Slot)
{
    if (Slot < 0 || Slot >= SlotCount)
    {
        return FText();
    }
    FSplashState& Splash = State();
    FScopeLock Lock(&Splash.TextLock);
    // Copied out while the lock is held.
    return Splash.Texts[Slot];
}
