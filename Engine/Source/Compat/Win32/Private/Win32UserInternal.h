// Shared state of the headless window system. One process-wide recursive lock guards it;
// window procedures are always called with the lock released.
#pragma once

#include "Win32User.h"
#include "Win32Gdi.h"
#include "Win32Ole.h"
#include "Win32UserTest.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Win32Compat
{
    struct FWindowClass
    {
        std::u16string Name;
        UINT Style = 0;
        WNDPROC Proc = nullptr;
        HINSTANCE Instance = nullptr;
        HICON Icon = nullptr;
        HCURSOR Cursor = nullptr;
    };

    struct FWindowRecord
    {
        HWND Handle = nullptr;
        std::shared_ptr<FWindowClass> Class;
        WNDPROC Proc = nullptr;
        DWORD Style = 0;
        DWORD ExStyle = 0;
        HWND Owner = nullptr;
        DWORD ThreadId = 0;
        RECT Window{};
        RECT Client{};             // screen coordinates
        RECT Normal{};             // the restored rectangle
        bool bRestoreToMaximized = false;
        std::u16string Text;
        LONG_PTR UserData = 0;
        COLORREF LayeredKey = 0;
        BYTE LayeredAlpha = 255;
        DWORD LayeredFlags = 0;
        bool bLayeredSet = false;
        HRGN Region = nullptr;
        IDropTarget* DropTarget = nullptr;
        std::map<DWORD, DWORD> DwmAttributes;
        std::map<UINT, int> DefWindowProcCounts;
        int SystemMenuRequests = 0;
        bool bDestroying = false;
    };

    struct FSentMessage
    {
        HWND Window;
        UINT Message;
        WPARAM WParam;
        LPARAM LParam;
        LRESULT Result = 0;
        bool bDone = false;
    };

    struct FMessageQueue
    {
        std::deque<MSG> Posted;
        std::deque<FSentMessage*> Sent;
        bool bQuit = false;
        int QuitCode = 0;
    };

    struct FMonitorRecord
    {
        RECT Monitor;
        RECT Work;
        bool bPrimary;
        std::u16string AdapterName;
        std::u16string DeviceId;
        std::vector<BYTE> Edid;
        bool bHasEdid;
    };

    struct FRegionRecord
    {
        ERegionKind Kind;
        RECT Bounds;
        int EllipseWidth;
        int EllipseHeight;
        HWND Owner;
    };

    struct FUserState
    {
        std::recursive_mutex Lock;
        std::condition_variable_any QueueChanged;

        std::vector<std::shared_ptr<FWindowClass>> Classes;
        std::unordered_map<HWND, std::unique_ptr<FWindowRecord>> Windows;
        std::vector<HWND> ZOrder;  // top first
        std::uintptr_t NextHandle = 0x10010;
        std::unordered_map<DWORD, FMessageQueue> Queues;

        HWND Active = nullptr;
        HWND Focus = nullptr;
        HWND Capture = nullptr;

        std::map<UINT, int> DefWindowProcCounts;
        std::vector<std::u16string> RegisteredMessages;

        // keyboard
        BYTE KeyDown[256] = {};
        BYTE KeyToggled[256] = {};
        HKL KeyboardLayout = nullptr;
        std::vector<FLayoutKey> LayoutKeys;

        // mouse
        POINT CursorPos{};
        bool bClipped = false;
        RECT Clip{};
        HCURSOR Cursor = nullptr;
        int ShowCount = 0;
        std::uintptr_t NextFileCursor = 0xC1000000;

        // raw input
        struct FRawRegistration
        {
            USHORT Page;
            USHORT Usage;
            DWORD Flags;
            HWND Target;
        };
        std::vector<FRawRegistration> RawRegistrations;
        std::unordered_map<HRAWINPUT, RAWINPUT> RawRecords;
        std::uintptr_t NextRawHandle = 0xA0000000;
        struct FRawDevice
        {
            DWORD Type;
            std::string Name;
        };
        std::vector<FRawDevice> RawDevices;

        // display
        std::vector<FMonitorRecord> Monitors;
        int TabletMode = 1;
        std::map<std::pair<int, int>, COLORREF> ScreenPixels;
        STICKYKEYS StickyKeys{};
        TOGGLEKEYS ToggleKeys{};
        FILTERKEYS FilterKeys{};

        // regions
        std::unordered_map<HRGN, FRegionRecord> Regions;
        std::uintptr_t NextRegion = 0xB0000000;

        // sent input
        std::deque<INPUT> SentInputs;
        int IdleTimerResets = 0;

        // clipboard
        bool bClipboardOpen = false;
        DWORD ClipboardThread = 0;
        HWND ClipboardWindow = nullptr;
        std::map<UINT, HGLOBAL> ClipboardData;
        DWORD FailNextSetClipboard = 0;

        FUserState();
        void ResetDefaults();
    };

    FUserState& UserState();
    FWindowRecord* FindWindowRecord(HWND Window);
    FMessageQueue& QueueOf(DWORD ThreadId);

    // Calls the window's procedure with the lock released; 0 when the window is gone.
    LRESULT CallWindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    // Delivers the messages other threads sent to the calling thread.
    void DeliverSentMessages();

    // Window frame of the styles (per side), and the caption height.
    void FrameInsets(DWORD Style, DWORD ExStyle, RECT& Insets);

    // Monitor helpers.
    HMONITOR MonitorHandle(std::size_t Index);
    int MonitorIndex(HMONITOR Monitor);
    int NearestMonitor(const RECT& Rect, DWORD Flags);

    // Activates Window (null deactivates) with the messages of an activation of kind
    // WA_ACTIVE or WA_CLICKACTIVE.
    void ActivateWindow(HWND Window, WORD Kind);

    // Layout characters: the character of VirtualKey with and without shift (0 for none).
    WCHAR LayoutCharacter(int VirtualKey, bool bShifted);
    void SetKeyDownState(int VirtualKey, bool bDown);

    // Clipboard and global memory reset.
    void ResetClipboard();
    void ResetDropTargets();

    std::u16string ToUtf16(const char* Text);
    std::string ToUtf8(const std::u16string& Text);
}

namespace Win32Compat
{
    // The system's own window classes ("STATIC"), always registered; null for other names.
    std::shared_ptr<FWindowClass> SystemWindowClass(LPCWSTR Name);
    // Painting state and GDI objects (Win32GdiPaint.cpp).
    void RecordLayeredAlpha(HWND Window, BYTE Alpha);
    void MarkMessageOnlyWindow(HWND Window);
    bool DeleteGdiObject(HGDIOBJ Object);
    void ResetPaintState();
}
