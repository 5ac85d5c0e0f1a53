// Monitors, display devices, system metrics and parameters, the screen's pixels and the
// monitor devices of the set-up layer; the defaults of the window system's state.
#include "Win32UserInternal.h"
#include "Win32SetupApi.h"
#include "Win32RegistryMemory.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace Win32Compat;

namespace
{
    // Name reported for the single raw mouse device that ResetDefaults installs;
    // GetRawInputDeviceInfoA returns it for the first raw device handle.
    const char DefaultMouseName[] = "\\\\?\\HID#VID_046D&PID_C52B#7&1&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";

    // Builds a 128-byte block with a fixed 8-byte header, two bytes at offsets 18 and 19, and the
    // width and height split into a low byte plus a high nibble. For 1920x1080 (0x780 x 0x438)
    // that gives byte 56 = 0x80, byte 58 = 0x70, byte 59 = 0x38 and byte 61 = 0x40. Only the low
    // 12 bits of each size survive, so values above 4095 wrap.
    std::vector<BYTE> MakeEdid(int Width, int Height)
    {
        std::vector<BYTE> Edid(128, 0);
        const BYTE Header[8] = { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 };
        std::memcpy(Edid.data(), Header, 8);
        Edid[18] = 1;
        Edid[19] = 4;
        Edid[56] = static_cast<BYTE>(Width & 0xFF);
        Edid[58] = static_cast<BYTE>(((Width >> 8) & 0xF) << 4);
        Edid[59] = static_cast<BYTE>(Height & 0xFF);
        Edid[61] = static_cast<BYTE>(((Height >> 8) & 0xF) << 4);
        // The last byte is chosen so that all 128 bytes sum to zero modulo 256. If bytes 0..126
        // sum to 0x3A5, the low byte 0xA5 gives a final byte of 0x5B, and the total becomes 0x400.
        unsigned Sum = 0;
        for (int Index = 0; Index < 127; ++Index)
        {
            Sum += Edid[static_cast<std::size_t>(Index)];
        }
        Edid[127] = static_cast<BYTE>((256 - (Sum & 0xFF)) & 0xFF);
        return Edid;
    }

    // Copies at most Capacity - 1 characters and always writes the terminator, silently cutting
    // longer text; Capacity must be at least 1. A 40-character name copied into a 32-character
    // field keeps its first 31 characters.
    void CopyText(WCHAR* Target, std::size_t Capacity, const std::u16string& Text)
    {
        const std::size_t Count = std::min(Text.size(), Capacity - 1);
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            Target[Index] = Text[Index];
        }
        Target[Count] = 0;
    }

    // Distinct adapter names, in the order their first monitor appears. EnumDisplayDevicesW uses
    // the position in this list as the adapter index, so reordering Monitors renumbers the
    // adapters.
    std::vector<std::u16string> AdapterNames(const FUserState& State)
    {
        std::vector<std::u16string> Names;
        for (const FMonitorRecord& Monitor : State.Monitors)
        {
            if (std::find(Names.begin(), Names.end(), Monitor.AdapterName) == Names.end())
            {
                Names.push_back(Monitor.AdapterName);
            }
        }
        return Names;
    }

    // Index of the first monitor flagged primary, so with several primaries the earliest wins. If
    // none is flagged, the result is 0.
    int PrimaryIndex(const FUserState& State)
    {
        for (std::size_t Index = 0; Index < State.Monitors.size(); ++Index)
        {
            if (State.Monitors[Index].bPrimary)
            {
                return static_cast<int>(Index);
            }
        }
        return 0;
    }

    // Union of all monitor rectangles: monitors {0,0,1920,1080} and {-1280,0,0,1024} give
    // {-1280,0,1920,1080}. With no monitors the inverted start values remain, and every
    // containment test in GetPixel then fails.
    RECT VirtualScreen(const FUserState& State)
    {
        RECT Bounds{ INT_MAX, INT_MAX, INT_MIN, INT_MIN };
        for (const FMonitorRecord& Monitor : State.Monitors)
        {
            Bounds.left = std::min(Bounds.left, Monitor.Monitor.left);
            Bounds.top = std::min(Bounds.top, Monitor.Monitor.top);
            Bounds.right = std::max(Bounds.right, Monitor.Monitor.right);
            Bounds.bottom = std::max(Bounds.bottom, Monitor.Monitor.bottom);
        }
        return Bounds;
    }

    // The hardware part of a monitor device id: "MONITOR\VNT0001\..." gives "VNT0001".
    std::u16string HardwarePart(const std::u16string& DeviceId)
    {
        // Without any backslash the whole id is returned; with only one backslash, everything
        // after it is returned.
        const std::size_t First = DeviceId.find(u'\\');
        if (First == std::u16string::npos)
        {
            return DeviceId;
        }
        const std::size_t Second = DeviceId.find(u'\\', First + 1);
        return DeviceId.substr(First + 1, Second == std::u16string::npos ? std::u16string::npos : Second - First - 1);
    }

    // Written into every live list and checked by DeviceListOf, so that handles not made by
    // SetupDiGetClassDevsExW are refused; SetupDiDestroyDeviceInfoList zeroes it before freeing.
    constexpr std::uint32_t DeviceListTag = 0x44455649u;

    // The object behind an HDEVINFO: a tag and a snapshot of the monitor records taken when the
    // list was made, so later layout changes do not reach it. Members are addressed as DevInst -
    // 1.
    struct FDeviceList
    {
        std::uint32_t Tag = DeviceListTag;
        std::vector<FMonitorRecord> Devices;
    };

    // Returns the list only when the handle is non-null, is not INVALID_HANDLE_VALUE and carries
    // the tag. Otherwise it returns null, which the SetupDi functions turn into an error.
    FDeviceList* DeviceListOf(HDEVINFO Handle)
    {
        FDeviceList* List = static_cast<FDeviceList*>(Handle);
        return List && Handle != INVALID_HANDLE_VALUE && List->Tag == DeviceListTag ? List : nullptr;
    }

    // Heap object behind a window's HDC, created by GetDC and deleted by ReleaseDC; GetPixel reads
    // Window to turn client coordinates into screen coordinates.
    struct FDcRecord
    {
        HWND Window;
    };
    // Shared HDC for the whole screen, returned by GetDC(nullptr). It is never allocated, so
    // ReleaseDC and GetPixel recognise it by comparison and must not delete or dereference it.
    const HDC ScreenDc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0xE0000000u));
}

namespace Win32Compat
{
    // Restores one fixed configuration: no keys down or toggled, the cursor at the origin with no
    // clip, no cursor handle and a show count of 0, one raw mouse, and one primary 1920x1080
    // monitor whose work area is 40 pixels shorter, with an EDID built to match. Raw
    // registrations, raw records, sent inputs and the idle counter are not touched here.
    void FUserState::ResetDefaults()
    {
        std::memset(KeyDown, 0, sizeof(KeyDown));
        std::memset(KeyToggled, 0, sizeof(KeyToggled));
        KeyboardLayout = reinterpret_cast<HKL>(static_cast<std::uintptr_t>(0x04090409));
        LayoutKeys.clear();
        CursorPos = POINT{ 0, 0 };
        bClipped = false;
        Clip = RECT{};
        Cursor = nullptr;
        ShowCount = 0;
        RawDevices.assign(1, FRawDevice{ RIM_TYPEMOUSE, DefaultMouseName });
        Monitors.clear();
        // bHasEdid is true, so SetupDiOpenDevRegKey publishes an EDID value for this monitor.
        Monitors.push_back(FMonitorRecord{ RECT{ 0, 0, 1920, 1080 }, RECT{ 0, 0, 1920, 1040 }, true, u"\\\\.\\DISPLAY1",
            u"MONITOR\\VNT0001\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0000", MakeEdid(1920, 1080), true });
        TabletMode = 1;
        ScreenPixels.clear();
        StickyKeys = STICKYKEYS{ sizeof(STICKYKEYS), SKF_AVAILABLE | SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY | 0x1F0 };
        ToggleKeys = TOGGLEKEYS{ sizeof(TOGGLEKEYS), TKF_AVAILABLE | TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY | 0x10 };
        FilterKeys = FILTERKEYS{ sizeof(FILTERKEYS), FKF_AVAILABLE | FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY | 0x70, 1000, 500, 500, 0 };
        FailNextSetClipboard = 0;
    }

    // A handle is a base plus 16 per position, so index 2 gives 0xF0020, and MonitorIndex reverses
    // this. A handle names a position, so after SetMonitorLayout it refers to whatever monitor now
    // sits there.
    HMONITOR MonitorHandle(std::size_t Index)
    {
        return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0xF0000 + Index * 16));
    }

    // Returns -1 for values below the base, values off the 16-step grid and positions past the
    // current monitor count; 0xF0020 with three monitors gives 2. It does not take the lock
    // itself, so a caller that then indexes Monitors must hold it, as GetMonitorInfoW does.
    int MonitorIndex(HMONITOR Monitor)
    {
        FUserState& State = UserState();
        const std::uintptr_t Value = reinterpret_cast<std::uintptr_t>(Monitor);
        if (Value < 0xF0000 || (Value - 0xF0000) % 16 != 0 || (Value - 0xF0000) / 16 >= State.Monitors.size())
        {
            return -1;
        }
        return static_cast<int>((Value - 0xF0000) / 16);
    }

    // Picks the monitor with the largest overlap area first, ties going to the lower index because
    // only a strictly larger area replaces the best. A zero-size rectangle, as MonitorFromPoint
    // builds, scores 1 on the monitor that contains it. Right and bottom edges are exclusive, so
    // the point (1920, 0) belongs to a monitor that starts at x = 1920, not to one that ends
    // there.
    int NearestMonitor(const RECT& Rect, DWORD Flags)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        long long BestArea = 0;
        int Best = -1;
        for (std::size_t Index = 0; Index < State.Monitors.size(); ++Index)
        {
            const RECT& Bounds = State.Monitors[Index].Monitor;
            const long long Width = std::min(Rect.right, Bounds.right) - std::max(Rect.left, Bounds.left);
            const long long Height = std::min(Rect.bottom, Bounds.bottom) - std::max(Rect.top, Bounds.top);
            const bool bEmptyInside = Rect.left == Rect.right && Rect.top == Rect.bottom && Rect.left >= Bounds.left
                && Rect.left < Bounds.right && Rect.top >= Bounds.top && Rect.top < Bounds.bottom;
            const long long Area = bEmptyInside ? 1 : (Width > 0 && Height > 0 ? Width * Height : 0);
            if (Area > BestArea)
            {
                BestArea = Area;
                Best = static_cast<int>(Index);
            }
        }
        if (Best >= 0)
        {
            return Best;
        }
        // With no overlap, MONITOR_DEFAULTTONULL gives -1, MONITOR_DEFAULTTOPRIMARY gives the
        // primary, and every other flag value gives the nearest monitor. With an empty list, only
        // MONITOR_DEFAULTTOPRIMARY returns an index (0); the other flags give -1.
        if (Flags == MONITOR_DEFAULTTONULL)
        {
            return -1;
        }
        if (Flags == MONITOR_DEFAULTTOPRIMARY)
        {
            return PrimaryIndex(State);
        }
        long long BestDistance = LLONG_MAX;
        for (std::size_t Index = 0; Index < State.Monitors.size(); ++Index)
        {
            const RECT& Bounds = State.Monitors[Index].Monitor;
            // Gaps are measured edge to edge plus one, so a rectangle that merely touches a
            // monitor scores 1, and an axis on which the two overlap scores 0. A rectangle ending
            // at x = -10, left of a monitor starting at 0, gets Dx = 11. Squared distances are
            // compared, and ties keep the lower index.
            const long long Dx = Rect.right <= Bounds.left ? Bounds.left - Rect.right + 1 : Rect.left >= Bounds.right ? Rect.left - Bounds.right + 1 : 0;
            const long long Dy = Rect.bottom <= Bounds.top ? Bounds.top - Rect.bottom + 1 : Rect.top >= Bounds.bottom ? Rect.top - Bounds.bottom + 1 : 0;
            const long long Distance = Dx * Dx + Dy * Dy;
            if (Distance < BestDistance)
            {
                BestDistance = Distance;
                Best = static_cast<int>(Index);
            }
        }
        return Best;
    }

    // Replaces the monitor list with Count entries in the given order. A null array, or a Count of
    // zero or less, instead copies the monitors of a freshly constructed FUserState. Monitor
    // handles and adapter indices already handed out are positional, so they are read against the
    // new list.
    void SetMonitorLayout(const FMonitorSetup* Monitors, int Count)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        if (!Monitors || Count <= 0)
        {
            FUserState Defaults;
            State.Monitors = Defaults.Monitors;
            return;
        }
        State.Monitors.clear();
        for (int Index = 0; Index < Count; ++Index)
        {
            const FMonitorSetup& Setup = Monitors[Index];
            // A missing adapter name falls back to \\.\DISPLAY1, and a missing device id to an
            // empty string, so HardwarePart later yields an empty hardware part. bHasEdid follows
            // whether an EDID pointer was given, even when EdidSize is 0.
            FMonitorRecord Record{ Setup.Monitor, Setup.Work, Setup.bPrimary,
                Setup.AdapterName ? std::u16string(Setup.AdapterName) : std::u16string(u"\\\\.\\DISPLAY1"),
                Setup.DeviceId ? std::u16string(Setup.DeviceId) : std::u16string(), {}, Setup.Edid != nullptr };
            if (Setup.Edid)
            {
                // EdidSize bytes are copied, so the caller's buffer only needs to live for this
                // call.
                Record.Edid.assign(Setup.Edid, Setup.Edid + Setup.EdidSize);
            }
            State.Monitors.push_back(std::move(Record));
        }
    }

    void SetTabletMode(int Value)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        // Reported unchanged by GetSystemMetrics(SM_CONVERTIBLESLATEMODE).
        State.TabletMode = Value;
    }

    void SetScreenPixel(int X, int Y, COLORREF Color)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        // Pixels are keyed by screen coordinates, and a later call for the same point overwrites
        // the colour. GetPixel reads only those inside the virtual screen.
        State.ScreenPixels[{ X, Y }] = Color;
    }

    // Null out-pointers are skipped, so a caller may read any subset. These are the same fields
    // that SystemParametersInfoW reads and writes.
    void GetAccessibilityKeys(STICKYKEYS* StickyKeys, TOGGLEKEYS* ToggleKeys, FILTERKEYS* FilterKeys)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        if (StickyKeys) *StickyKeys = State.StickyKeys;
        if (ToggleKeys) *ToggleKeys = State.ToggleKeys;
        if (FilterKeys) *FilterKeys = State.FilterKeys;
    }

    void SetAccessibilityKeys(const STICKYKEYS* StickyKeys, const TOGGLEKEYS* ToggleKeys, const FILTERKEYS* FilterKeys)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        if (StickyKeys) State.StickyKeys = *StickyKeys;
        if (ToggleKeys) State.ToggleKeys = *ToggleKeys;
        if (FilterKeys) State.FilterKeys = *FilterKeys;
    }

    // Decodes a null-terminated UTF-8 string; a null pointer yields an empty string. The lead byte
    // fixes how many continuation bytes are wanted. The loop stops early at any byte that is not
    // 10xxxxxx, including the terminator, so a truncated sequence never reads past the end and
    // keeps only the bits gathered so far. Stray continuation bytes pass through as their byte
    // value.
    std::u16string ToUtf16(const char* Text)
    {
        std::u16string Out;
        const unsigned char* At = reinterpret_cast<const unsigned char*>(Text);
        while (At && *At)
        {
            std::uint32_t Code = *At++;
            int Extra = 0;
            if (Code >= 0xF0) { Code &= 0x07; Extra = 3; }
            else if (Code >= 0xE0) { Code &= 0x0F; Extra = 2; }
            else if (Code >= 0xC0) { Code &= 0x1F; Extra = 1; }
            for (; Extra > 0 && (*At & 0xC0) == 0x80; --Extra)
            {
                Code = (Code << 6) | (*At++ & 0x3F);
            }
            // Code points above the 16-bit range become a surrogate pair. U+1F600 minus 0x10000 is
            // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            if (Code >= 0x10000)
            {
                Code -= 0x10000;
                Out += static_cast<char16_t>(0xD800 + (Code >> 10));
                Out += static_cast<char16_t>(0xDC00 + (Code & 0x3FF));
            }
            else
            {
                Out += static_cast<char16_t>(Code);
            }
        }
        return Out;
    }

    // Encodes UTF-16 as UTF-8, using one to four bytes depending on the size of each code point.
    std::string ToUtf8(const std::u16string& Text)
    {
        std::string Out;
        for (std::size_t Index = 0; Index < Text.size(); ++Index)
        {
            std::uint32_t Code = Text[Index];
            // Only a high surrogate directly followed by a low one is combined, and the index then
            // skips the low half: 0xD83D 0xDE00 gives 0x1F600, written as F0 9F 98 80. An unpaired
            // surrogate is written as a three-byte sequence of its own value.
            if (Code >= 0xD800 && Code < 0xDC00 && Index + 1 < Text.size() && Text[Index + 1] >= 0xDC00 && Text[Index + 1] < 0xE000)
            {
                Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[++Index] - 0xDC00);
            }
            if (Code < 0x80) Out += static_cast<char>(Code);
            else if (Code < 0x800) { Out += static_cast<char>(0xC0 | (Code >> 6)); Out += static_cast<char>(0x80 | (Code & 0x3F)); }
            else if (Code < 0x10000)
            {
                Out += static_cast<char>(0xE0 | (Code >> 12));
                Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
                Out += static_cast<char>(0x80 | (Code & 0x3F));
            }
            else
            {
                Out += static_cast<char>(0xF0 | (Code >> 18));
                Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
                Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
                Out += static_cast<char>(0x80 | (Code & 0x3F));
            }
        }
        return Out;
    }
}

// A null rectangle gives a null handle whatever the flags. Otherwise NearestMonitor's index is
// turned into a handle, and -1 into null.
HMONITOR MonitorFromRect(LPCRECT Rect, DWORD Flags)
{
    if (!Rect)
    {
        return nullptr;
    }
    const int Index = NearestMonitor(*Rect, Flags);
    return Index < 0 ? nullptr : MonitorHandle(static_cast<std::size_t>(Index));
}

HMONITOR MonitorFromPoint(POINT Point, DWORD Flags)
{
    // A zero-size rectangle at the point, which NearestMonitor scores by containment.
    const RECT Rect{ Point.x, Point.y, Point.x, Point.y };
    return MonitorFromRect(&Rect, Flags);
}

HMONITOR MonitorFromWindow(HWND Window, DWORD Flags)
{
    RECT Rect{};
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        // An unknown window gives null only for MONITOR_DEFAULTTONULL; every other flag, including
        // nearest, falls back to the primary.
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            if (Flags == MONITOR_DEFAULTTONULL)
            {
                return nullptr;
            }
            return MonitorHandle(static_cast<std::size_t>(PrimaryIndex(State)));
        }
        // A minimised window is placed by its restored rectangle. The rectangle is copied out so
        // the record is not used after the lock scope ends; MonitorFromRect then takes the lock on
        // its own.
        Rect = (Record->Style & WS_MINIMIZE) ? Record->Normal : Record->Window;
    }
    return MonitorFromRect(&Rect, Flags);
}

// Accepts either the plain or the extended structure, told apart by cbSize. The extended form also
// receives the adapter name, cut to 31 characters. An unknown handle, a null Info or any other
// size sets ERROR_INVALID_PARAMETER.
BOOL GetMonitorInfoW(HMONITOR Monitor, LPMONITORINFO Info)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const int Index = MonitorIndex(Monitor);
    if (Index < 0 || !Info || (Info->cbSize != sizeof(MONITORINFO) && Info->cbSize != sizeof(MONITORINFOEXW)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FMonitorRecord& Record = State.Monitors[static_cast<std::size_t>(Index)];
    Info->rcMonitor = Record.Monitor;
    Info->rcWork = Record.Work;
    Info->dwFlags = Record.bPrimary ? MONITORINFOF_PRIMARY : 0;
    if (Info->cbSize == sizeof(MONITORINFOEXW))
    {
        CopyText(static_cast<MONITORINFOEXW*>(Info)->szDevice, 32, Record.AdapterName);
    }
    return TRUE;
}

// Works in two modes. With a null Device it enumerates adapters by the distinct names from
// AdapterNames; with an adapter name it enumerates that adapter's monitors in list order. Flags
// are ignored, and an index past the end returns FALSE without setting an error.
BOOL EnumDisplayDevicesW(LPCWSTR Device, DWORD DeviceIndex, PDISPLAY_DEVICEW DisplayDevice, DWORD /*Flags*/)
{
    if (!DisplayDevice || DisplayDevice->cb != sizeof(DISPLAY_DEVICEW))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const std::vector<std::u16string> Adapters = AdapterNames(State);
    // Everything after the leading cb field is zeroed before the index is checked, so even a
    // failing call leaves the structure cleared except for its size.
    std::memset(reinterpret_cast<BYTE*>(DisplayDevice) + sizeof(DWORD), 0, sizeof(DISPLAY_DEVICEW) - sizeof(DWORD));
    if (!Device)
    {
        if (DeviceIndex >= Adapters.size())
        {
            return FALSE;
        }
        const std::u16string& Name = Adapters[DeviceIndex];
        bool bPrimary = false;
        for (const FMonitorRecord& Monitor : State.Monitors)
        {
            // An adapter is primary if any of its monitors is.
            bPrimary = bPrimary || (Monitor.AdapterName == Name && Monitor.bPrimary);
        }
        CopyText(DisplayDevice->DeviceName, 32, Name);
        CopyText(DisplayDevice->DeviceString, 128, u"Headless Display Adapter");
        CopyText(DisplayDevice->DeviceID, 128, u"PCI\\VEN_0000&DEV_0000");
        DisplayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (bPrimary ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
        return TRUE;
    }
    const std::u16string Adapter(Device);
    DWORD Found = 0;
    for (const FMonitorRecord& Monitor : State.Monitors)
    {
        if (Monitor.AdapterName != Adapter)
        {
            continue;
        }
        if (Found == DeviceIndex)
        {
            // The monitor name is the adapter name plus \Monitor and the single digit Found % 10.
            // The third monitor of \\.\DISPLAY1 becomes \\.\DISPLAY1\Monitor2, and the eleventh
            // would reuse digit 0.
            CopyText(DisplayDevice->DeviceName, 32, Adapter + u"\\Monitor" + static_cast<char16_t>(u'0' + Found % 10));
            CopyText(DisplayDevice->DeviceString, 128, u"Generic PnP Monitor");
            CopyText(DisplayDevice->DeviceID, 128, Monitor.DeviceId);
            DisplayDevice->StateFlags = DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED;
            return TRUE;
        }
        ++Found;
    }
    return FALSE;
}

// Screen size comes from the primary monitor, virtual-screen values from the union of all
// monitors, and mouse presence from whether any raw device is configured. The other listed indices
// return fixed numbers, and any index not listed returns 0.
int GetSystemMetrics(int Index)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const FMonitorRecord& Primary = State.Monitors[static_cast<std::size_t>(PrimaryIndex(State))];
    const RECT Virtual = VirtualScreen(State);
    switch (Index)
    {
    case SM_CXSCREEN: return Primary.Monitor.right - Primary.Monitor.left;
    case SM_CYSCREEN: return Primary.Monitor.bottom - Primary.Monitor.top;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME: case SM_CYFIXEDFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_MOUSEPRESENT: return State.RawDevices.empty() ? 0 : 1;
    case SM_CMOUSEBUTTONS: return State.RawDevices.empty() ? 0 : 5;
    case SM_XVIRTUALSCREEN: return Virtual.left;
    case SM_YVIRTUALSCREEN: return Virtual.top;
    case SM_CXVIRTUALSCREEN: return Virtual.right - Virtual.left;
    case SM_CYVIRTUALSCREEN: return Virtual.bottom - Virtual.top;
    case SM_CMONITORS: return static_cast<int>(State.Monitors.size());
    case SM_SERVERR2: return 0;
    case SM_REMOTESESSION: return 0;
    case SM_CONVERTIBLESLATEMODE: return State.TabletMode;
    default: return 0;
    }
}

// Serves only the primary work area and the three accessibility structures. Every other action,
// and any failed check, sets ERROR_INVALID_PARAMETER and returns FALSE. WinIni is ignored, so a
// set changes only the in-memory state.
BOOL SystemParametersInfoW(UINT Action, UINT UiParam, PVOID Param, UINT /*WinIni*/)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    // Passes only for a non-null Param whose first UINT, the structure's size field, equals the
    // expected size, and a UiParam that is 0 or that same size. A STICKYKEYS with cbSize filled in
    // and UiParam 0 passes.
    auto SizeOk = [UiParam, Param](UINT Expected)
    {
        return Param && *static_cast<const UINT*>(Param) == Expected && (UiParam == 0 || UiParam == Expected);
    };
    switch (Action)
    {
    // The work area of the primary monitor only; other monitors are not consulted.
    case SPI_GETWORKAREA:
        if (!Param)
        {
            break;
        }
        *static_cast<RECT*>(Param) = State.Monitors[static_cast<std::size_t>(PrimaryIndex(State))].Work;
        return TRUE;
    case SPI_GETSTICKYKEYS:
        if (!SizeOk(sizeof(STICKYKEYS))) break;
        *static_cast<STICKYKEYS*>(Param) = State.StickyKeys;
        return TRUE;
    case SPI_SETSTICKYKEYS:
        if (!SizeOk(sizeof(STICKYKEYS))) break;
        State.StickyKeys = *static_cast<const STICKYKEYS*>(Param);
        return TRUE;
    case SPI_GETTOGGLEKEYS:
        if (!SizeOk(sizeof(TOGGLEKEYS))) break;
        *static_cast<TOGGLEKEYS*>(Param) = State.ToggleKeys;
        return TRUE;
    case SPI_SETTOGGLEKEYS:
        if (!SizeOk(sizeof(TOGGLEKEYS))) break;
        State.ToggleKeys = *static_cast<const TOGGLEKEYS*>(Param);
        return TRUE;
    case SPI_GETFILTERKEYS:
        if (!SizeOk(sizeof(FILTERKEYS))) break;
        *static_cast<FILTERKEYS*>(Param) = State.FilterKeys;
        return TRUE;
    case SPI_SETFILTERKEYS:
        if (!SizeOk(sizeof(FILTERKEYS))) break;
        State.FilterKeys = *static_cast<const FILTERKEYS*>(Param);
        return TRUE;
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// A null window gets the shared ScreenDc, and a handle that is not a window gets null. Any other
// window gets a fresh record, which must be passed once to ReleaseDC.
HDC GetDC(HWND Window)
{
    if (!Window)
    {
        return ScreenDc;
    }
    if (!IsWindow(Window))
    {
        return nullptr;
    }
    return new FDcRecord{ Window };
}

// The Window argument is ignored; the record is found from the HDC alone. Returns 1 for any
// non-null HDC, including ScreenDc, which is left alone.
int ReleaseDC(HWND /*Window*/, HDC DeviceContext)
{
    if (!DeviceContext)
    {
        return 0;
    }
    if (DeviceContext != ScreenDc)
    {
        delete static_cast<FDcRecord*>(DeviceContext);
    }
    return 1;
}

// For a window HDC the coordinates are client-relative and are moved to screen space first: with
// the client origin at (100, 50), GetPixel(dc, 5, 5) reads (105, 55). Points outside the virtual
// screen give CLR_INVALID, and points never set give 0.
COLORREF GetPixel(HDC DeviceContext, int X, int Y)
{
    if (!DeviceContext)
    {
        return CLR_INVALID;
    }
    if (DeviceContext != ScreenDc)
    {
        POINT Point{ X, Y };
        ClientToScreen(static_cast<FDcRecord*>(DeviceContext)->Window, &Point);
        X = Point.x;
        Y = Point.y;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const RECT Virtual = VirtualScreen(State);
    if (X < Virtual.left || X >= Virtual.right || Y < Virtual.top || Y >= Virtual.bottom)
    {
        return CLR_INVALID;
    }
    auto Found = State.ScreenPixels.find({ X, Y });
    return Found == State.ScreenPixels.end() ? 0 : Found->second;
}

// Serves only the local machine: any non-empty machine name fails. The monitor class gets a copy
// of the current monitors, and any other or null class still gets a valid, empty list. The list
// lives on the heap until SetupDiDestroyDeviceInfoList.
HDEVINFO SetupDiGetClassDevsExW(const GUID* ClassGuid, LPCWSTR /*Enumerator*/, HWND /*Parent*/, DWORD /*Flags*/, HDEVINFO /*DeviceInfoSet*/,
    LPCWSTR MachineName, PVOID /*Reserved*/)
{
    if (MachineName && *MachineName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FDeviceList* List = new FDeviceList();
    if (ClassGuid && *ClassGuid == GUID_DEVCLASS_MONITOR)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        List->Devices = State.Monitors;
    }
    return List;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData)
{
    FDeviceList* List = DeviceListOf(DeviceInfoSet);
    // cbSize may be the full structure size or 28. A bad handle reports ERROR_INVALID_HANDLE; with
    // a good handle, the other failures report ERROR_INVALID_PARAMETER.
    if (!List || !DeviceInfoData || (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA) && DeviceInfoData->cbSize != 28))
    {
        SetLastError(List ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (MemberIndex >= List->Devices.size())
    {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    DeviceInfoData->ClassGuid = GUID_DEVCLASS_MONITOR;
    // DevInst is the position plus one, so 0 never names a member; the other SetupDi functions
    // reject 0 and subtract one.
    DeviceInfoData->DevInst = MemberIndex + 1;
    if (DeviceInfoData->cbSize == sizeof(SP_DEVINFO_DATA))
    {
        // Reserved exists only in the full-size layout, so it is written only for that size.
        DeviceInfoData->Reserved = MemberIndex;
    }
    return TRUE;
}

BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, LPWSTR DeviceInstanceId,
    DWORD DeviceInstanceIdSize, LPDWORD RequiredSize)
{
    FDeviceList* List = DeviceListOf(DeviceInfoSet);
    if (!List || !DeviceInfoData || DeviceInfoData->DevInst == 0 || DeviceInfoData->DevInst > List->Devices.size())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::size_t Index = DeviceInfoData->DevInst - 1;
    // The id is built from the hardware part and one digit of the position. The default monitor at
    // position 0 gives DISPLAY\VNT0001\1&0&UID0, 24 characters, or 25 with the terminator.
    std::u16string Id = u"DISPLAY\\" + HardwarePart(List->Devices[Index].DeviceId) + u"\\1&0&UID" + static_cast<char16_t>(u'0' + Index % 10);
    // RequiredSize is filled before the buffer check, so a size query with a null buffer gets the
    // length even though it returns FALSE with ERROR_INSUFFICIENT_BUFFER.
    if (RequiredSize)
    {
        *RequiredSize = static_cast<DWORD>(Id.size() + 1);
    }
    if (!DeviceInstanceId || DeviceInstanceIdSize < Id.size() + 1)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    CopyText(DeviceInstanceId, DeviceInstanceIdSize, Id);
    return TRUE;
}

HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD /*Scope*/, DWORD /*HwProfile*/, DWORD KeyType,
    REGSAM /*Desired*/)
{
    FDeviceList* List = DeviceListOf(DeviceInfoSet);
    if (!List || !DeviceInfoData || KeyType != DIREG_DEV || DeviceInfoData->DevInst == 0 || DeviceInfoData->DevInst > List->Devices.size())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    const FMonitorRecord& Device = List->Devices[DeviceInfoData->DevInst - 1];
    const std::u16string HardwareId = u"MONITOR\\" + HardwarePart(Device.DeviceId);
    const std::u16string Name = u"Generic PnP Monitor";
    // The values point into strings local to this call and into the list's EDID bytes, so the
    // string pointers are valid only during this call.
    std::vector<FMemoryRegistryValue> Values;
    Values.push_back({ u"HardwareID", REG_SZ, reinterpret_cast<const BYTE*>(HardwareId.c_str()),
        static_cast<DWORD>((HardwareId.size() + 1) * sizeof(char16_t)) });
    Values.push_back({ u"DeviceDesc", REG_SZ, reinterpret_cast<const BYTE*>(Name.c_str()), static_cast<DWORD>((Name.size() + 1) * sizeof(char16_t)) });
    if (Device.bHasEdid)
    {
        Values.push_back({ u"EDID", REG_BINARY, Device.Edid.data(), static_cast<DWORD>(Device.Edid.size()) });
    }
    return CreateMemoryRegistryKey(Values.data(), static_cast<int>(Values.size()));
}

// Zeroes the tag, then frees the list; the handle must not be used afterwards.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet)
{
    FDeviceList* List = DeviceListOf(DeviceInfoSet);
    if (!List)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    List->Tag = 0;
    delete List;
    return TRUE;
}
