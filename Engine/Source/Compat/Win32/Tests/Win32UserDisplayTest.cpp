/*
 * Checks the emulated display layer: screen metrics, display devices, monitor lookup, monitor
 * device records with their EDID values, accessibility settings and screen pixels. A fixture
 * resets all user state before and after each test so a layout set by one test does not leak into
 * the next. EdidSizes lists the monitor class devices and, for each, enumerates the device key's
 * values until it finds EDID and decodes the picture size from it. The tests compare the default
 * single 1920 x 1080 layout with a replaced two-monitor layout in which the second monitor is
 * primary.
 */
#include "Win32Gdi.h"
#include "Win32SetupApi.h"
#include "Win32User.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    class Win32UserDisplayTest : public testing::Test
    {
    protected:
        void SetUp() override { Win32Compat::ResetUserState(); }
        void TearDown() override { Win32Compat::ResetUserState(); }
    };

    // The EDID sizes of every present monitor device, read the way the engine reads them:
    // the device key's values enumerated until one is named exactly "EDID".
    std::vector<std::pair<int, int>> EdidSizes()
    {
        std::vector<std::pair<int, int>> Sizes;
        // DIGCF_PRESENT limits the list to present monitors; the list must be destroyed at the
        // end.
        HDEVINFO Devices = SetupDiGetClassDevsExW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr, DIGCF_PRESENT, nullptr, nullptr, nullptr);
        EXPECT_NE(Devices, INVALID_HANDLE_VALUE);
        for (DWORD Index = 0;; ++Index)
        {
            SP_DEVINFO_DATA Data{};
            Data.cbSize = sizeof(Data);
            // Enumeration stops on the first index that fails, which must fail with
            // ERROR_NO_MORE_ITEMS.
            if (!SetupDiEnumDeviceInfo(Devices, Index, &Data))
            {
                EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
                break;
            }
            HKEY Key = SetupDiOpenDevRegKey(Devices, &Data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
            EXPECT_NE(Key, INVALID_HANDLE_VALUE);
            // Stays 0,0 when the key has no EDID value, as for the first monitor in the replaced
            // layout.
            std::pair<int, int> Size{ 0, 0 };
            for (DWORD ValueIndex = 0;; ++ValueIndex)
            {
                WCHAR Name[512];
                // NameSize goes in as the buffer's capacity and comes back as the name length
                // without terminator, which is why the name is built from it.
                DWORD NameSize = 512;
                BYTE Bytes[1024];
                DWORD DataSize = sizeof(Bytes);
                DWORD Type = 0;
                const LONG Status = RegEnumValueW(Key, ValueIndex, Name, &NameSize, nullptr, &Type, Bytes, &DataSize);
                if (Status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
                {
                    break;
                }
                EXPECT_EQ(Status, static_cast<LONG>(ERROR_SUCCESS));
                if (std::u16string(Name, NameSize) == u"EDID")
                {
                    EXPECT_EQ(Type, REG_BINARY);
                    // Width is byte 56 plus the high half of byte 58 times 256, and height
                    // likewise from bytes 59 and 61; for 0x00 and 0xA0 that is 0 + 256 x 10 =
                    // 2560, and for 0xA0 and 0x50 it is 160 + 256 x 5 = 1440.
                    Size = { Bytes[56] + 256 * (Bytes[58] >> 4), Bytes[59] + 256 * (Bytes[61] >> 4) };
                    break;
                }
            }
            EXPECT_EQ(RegCloseKey(Key), static_cast<LONG>(ERROR_SUCCESS));
            Sizes.push_back(Size);
        }
        EXPECT_TRUE(SetupDiDestroyDeviceInfoList(Devices));
        return Sizes;
    }
}

TEST_F(Win32UserDisplayTest, DefaultLayoutMetricsAndDevices)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1920);
    RECT Work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0));
    // The default work area stops 40 pixels above the screen's 1080.
    EXPECT_EQ(Work.bottom, 1040);

    DISPLAY_DEVICEW Adapter{};
    Adapter.cb = sizeof(Adapter);
    ASSERT_TRUE(EnumDisplayDevicesW(nullptr, 0, &Adapter, 0));
    EXPECT_EQ(std::u16string(Adapter.DeviceName), u"\\\\.\\DISPLAY1");
    EXPECT_EQ(Adapter.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
    DISPLAY_DEVICEW Monitor{};
    Monitor.cb = sizeof(Monitor);
    // Passing the adapter's name lists the monitors on that adapter; there is one, so index 1
    // fails.
    ASSERT_TRUE(EnumDisplayDevicesW(Adapter.DeviceName, 0, &Monitor, 0));
    EXPECT_EQ(std::u16string(Monitor.DeviceID), u"MONITOR\\VNT0001\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0000");
    EXPECT_FALSE(EnumDisplayDevicesW(Adapter.DeviceName, 1, &Monitor, 0));
    EXPECT_FALSE(EnumDisplayDevicesW(nullptr, 1, &Adapter, 0));
    // A cb that is not the structure's size makes the call fail.
    Adapter.cb = 100;
    EXPECT_FALSE(EnumDisplayDevicesW(nullptr, 0, &Adapter, 0));

    EXPECT_EQ(EdidSizes(), (std::vector<std::pair<int, int>>{ { 1920, 1080 } }));
}

TEST_F(Win32UserDisplayTest, ReplacedLayoutDrivesMonitorQueries)
{
    BYTE Edid[128] = {};
    Edid[56] = 0x00;
    Edid[58] = 0xA0;   // 2560
    Edid[59] = 0xA0;
    Edid[61] = 0x50;   // 1440
    const Win32Compat::FMonitorSetup Monitors[] = {
        { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, false, u"\\\\.\\DISPLAY1", u"MONITOR\\AAA0001\\{x}\\0000", nullptr, 0 },
        { { 1920, -200, 4480, 1240 }, { 1920, -200, 4480, 1200 }, true, u"\\\\.\\DISPLAY2", u"MONITOR\\BBB0002\\{x}\\0001", Edid, 128 },
    };
    // The second entry is marked primary, so the primary screen metrics below describe it, not the
    // first monitor.
    Win32Compat::SetMonitorLayout(Monitors, 2);

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2560);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    // The virtual screen spans from the left edge 0 of the first monitor to 4480, and from -200 to
    // 1240, which is 1440 high.
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -200);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 4480);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1440);

    struct FCase
    {
        RECT Rect;
        DWORD Flags;
        int ExpectedLeft;   // rcMonitor.left of the answer, -1 for none
    };
    const FCase Cases[] = {
        { { 100, 100, 200, 200 }, MONITOR_DEFAULTTONEAREST, 0 },
        { { 1800, 0, 2400, 100 }, MONITOR_DEFAULTTONEAREST, 1920 },    // larger part on the second
        { { -500, 0, -400, 100 }, MONITOR_DEFAULTTONEAREST, 0 },
        { { -500, 0, -400, 100 }, MONITOR_DEFAULTTOPRIMARY, 1920 },
        { { -500, 0, -400, 100 }, MONITOR_DEFAULTTONULL, -1 },
    };
    for (const FCase& Case : Cases)
    {
        const HMONITOR Found = MonitorFromRect(&Case.Rect, Case.Flags);
        if (Case.ExpectedLeft < 0)
        {
            EXPECT_EQ(Found, nullptr);
            continue;
        }
        MONITORINFO Info{};
        Info.cbSize = sizeof(Info);
        ASSERT_TRUE(GetMonitorInfoW(Found, &Info));
        EXPECT_EQ(Info.rcMonitor.left, Case.ExpectedLeft) << Case.Rect.left;
        // Only the second monitor, the one at left 1920, is primary.
        EXPECT_EQ(Info.dwFlags == MONITORINFOF_PRIMARY, Case.ExpectedLeft == 1920);
    }

    // The first monitor's device key has no EDID value.
    EXPECT_EQ(EdidSizes(), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 2560, 1440 } }));

    HDEVINFO Devices = SetupDiGetClassDevsExW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr, DIGCF_PRESENT, nullptr, nullptr, nullptr);
    SP_DEVINFO_DATA Data{};
    Data.cbSize = sizeof(Data);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(Devices, 1, &Data));
    WCHAR Id[64];
    DWORD Needed = 0;
    ASSERT_TRUE(SetupDiGetDeviceInstanceIdW(Devices, &Data, Id, 64, &Needed));
    // The instance id starts with DISPLAY even though the device id given to the layout starts
    // with MONITOR.
    EXPECT_EQ(std::u16string(Id).substr(0, 16), u"DISPLAY\\BBB0002\\");
    HKEY Key = SetupDiOpenDevRegKey(Devices, &Data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    WCHAR HardwareId[64];
    DWORD Size = sizeof(HardwareId);
    ASSERT_EQ(RegQueryValueExW(Key, u"HardwareID", nullptr, nullptr, reinterpret_cast<LPBYTE>(HardwareId), &Size), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(HardwareId), u"MONITOR\\BBB0002");
    const BYTE Byte = 1;
    // The key was opened for reading only, so writing EDID must fail.
    EXPECT_NE(RegSetValueExW(Key, u"EDID", 0, REG_BINARY, &Byte, 1), static_cast<LONG>(ERROR_SUCCESS));
    RegCloseKey(Key);
    SetupDiDestroyDeviceInfoList(Devices);

    // Other device classes have no devices.
    const GUID Other{ 1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } };
    Devices = SetupDiGetClassDevsExW(&Other, nullptr, nullptr, DIGCF_PRESENT, nullptr, nullptr, nullptr);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(Devices, 0, &Data));
    SetupDiDestroyDeviceInfoList(Devices);
}

TEST_F(Win32UserDisplayTest, AccessibilityKeysNeedTheirSizes)
{
    // The first field is the structure's size in bytes; each call also passes that size and fails
    // when the two do not match.
    STICKYKEYS Sticky{ sizeof(STICKYKEYS), 0 };
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0));
    EXPECT_NE(Sticky.dwFlags & SKF_HOTKEYACTIVE, 0u);
    Sticky.dwFlags &= ~(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &Sticky, 0));
    FILTERKEYS Filter{};
    Filter.cbSize = sizeof(FILTERKEYS);
    Filter.dwFlags = FKF_FILTERKEYSON;
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &Filter, 0));
    TOGGLEKEYS Toggle{ 4, 0 };
    // cbSize is 4 rather than the 8 bytes of TOGGLEKEYS, so the query is refused.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETTOGGLEKEYS, sizeof(TOGGLEKEYS), &Toggle, 0));

    STICKYKEYS ReadSticky{};
    FILTERKEYS ReadFilter{};
    // The null middle argument leaves the toggle keys unread, while the sticky and filter keys
    // come back as they were just set.
    Win32Compat::GetAccessibilityKeys(&ReadSticky, nullptr, &ReadFilter);
    EXPECT_EQ(ReadSticky.dwFlags, Sticky.dwFlags);
    EXPECT_EQ(ReadFilter.dwFlags, FKF_FILTERKEYSON);
    // The structures must keep these exact sizes in bytes, since callers pass sizeof values that
    // the calls check.
    EXPECT_EQ(sizeof(STICKYKEYS), 8u);
    EXPECT_EQ(sizeof(TOGGLEKEYS), 8u);
    EXPECT_EQ(sizeof(FILTERKEYS), 24u);
    EXPECT_EQ(sizeof(DISPLAY_DEVICEW), 840u);
    EXPECT_EQ(sizeof(WINDOWPLACEMENT), 44u);
    EXPECT_EQ(sizeof(WINDOWINFO), 60u);

    Win32Compat::SetTabletMode(0);
    EXPECT_EQ(GetSystemMetrics(SM_CONVERTIBLESLATEMODE), 0);
}

TEST_F(Win32UserDisplayTest, ScreenPixels)
{
    Win32Compat::SetScreenPixel(10, 20, RGB(1, 2, 3));
    HDC Screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(Screen, 10, 20), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(Screen, 11, 20), RGB(0, 0, 0));
    // The default screen is 1920 wide, so x 1920 is outside it and gives CLR_INVALID, while an
    // unset pixel inside reads as black.
    EXPECT_EQ(GetPixel(Screen, 1920, 0), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(nullptr, Screen), 1);
}
