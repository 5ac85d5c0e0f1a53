// The start-up splash: a borderless picture window in the middle of the screen that fades
// in over a fifth of a second, with up to four lines of text drawn over the picture. The
// window lives on a thread of its own (started directly with a 128 KiB stack, never
// through the thread factory, so "nothreading" does not touch it) and keeps painting
// while the game thread loads. The game thread only calls Show, SetText and Hide.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Win32Gdi.h"

class FSplashScreen
{
public:
    // Chooses the bitmap, creates the guard window and starts the splash thread; nothing
    // when the splash runs already or "NOSPLASH" is on the command line.
    static void Show();
    // Ends the splash thread and waits for it; nothing when no splash runs.
    static void Hide();
    // Sets the text of slot 0..3 (other slots are ignored); seen at the next repaint.
    static void SetText(int32 Slot, const TCHAR* Text);

    // The game's "Splash/<FileName>" under its content folder, else the engine's as a full
    // path. False when neither exists.
    static bool FindSplashFile(const FString& FileName, FString& OutPath, bool& bOutIsGameFile);
    // Decodes the bitmap file into a 32-bit top-down DIB section; null on any failure.
    static HBITMAP LoadBitmapFile(const TCHAR* FileName);

    static DWORD ThreadMain(LPVOID Parameter);
    static LRESULT WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

    // The window's alpha ElapsedSeconds after the fade began: 0 to 255 over 0.2 s.
    static uint8 FadeAlpha(double ElapsedSeconds);

    // The clock of the fade, in seconds; null restores FPlatformTime::Seconds. Set it only
    // while no splash runs.
    typedef double (*FClock)();
    static void SetClock(FClock Clock);

    // What runs now: the thread, the splash window (null until the thread made it), the
    // guard window, the bitmap file chosen by the last Show, and a slot's text.
    static bool IsRunning();
    static HWND GetSplashWindow();
    static HWND GetGuardWindow();
    static FString GetBitmapFile();
    static FText GetText(int32 Slot);
};
