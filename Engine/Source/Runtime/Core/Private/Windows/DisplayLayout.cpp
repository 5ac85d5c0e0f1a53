// The display layout of the machine: screen sizes, work area and virtual desktop from the
// system metrics, and the monitors with their native sizes read from the EDID in each
// monitor device's hardware registry key.
#include "GenericPlatform/GenericApplication.h"

#include "Containers/String.h"
#include "Win32Registry.h"
#include "Win32SetupApi.h"
#include "Win32User.h"

namespace
{
    // The hardware part of a device instance id ("DISPLAY\VNT0001\1&0&UID0" gives "VNT0001").
    FString HardwarePartOfInstanceId(const FString& InstanceId)
    {
        // Returns an empty string when there is no backslash, and everything after the first
        // backslash when there is no second one.
        const int32 FirstSlash = InstanceId.Find(TEXT("\\"));
        if (FirstSlash == INDEX_NONE)
        {
            return FString();
        }
        const FString Rest = InstanceId.Mid(FirstSlash + 1);
        const int32 SecondSlash = Rest.Find(TEXT("\\"));
        return SecondSlash == INDEX_NONE ? Rest : Rest.Left(SecondSlash);
    }
}

void FDisplayLayout::Query(FDisplayLayout& OutLayout)
{
    OutLayout.PrimaryDisplayWidth = GetSystemMetrics(SM_CXSCREEN);
    OutLayout.PrimaryDisplayHeight = GetSystemMetrics(SM_CYSCREEN);

    RECT WorkAreaRect = { 0, 0, 0, 0 };
    // If the work-area query fails, the rectangle stays all zeros rather than holding undefined
    // values.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &WorkAreaRect, 0))
    {
        WorkAreaRect = { 0, 0, 0, 0 };
    }
    OutLayout.PrimaryDisplayWorkAreaRect = FPlatformRect(WorkAreaRect.left, WorkAreaRect.top, WorkAreaRect.right, WorkAreaRect.bottom);

    OutLayout.VirtualDisplayRect.Left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    OutLayout.VirtualDisplayRect.Top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // Right and Bottom are the origin plus the size, because the virtual desktop's origin can be
    // negative when a monitor lies left of or above the primary one.
    OutLayout.VirtualDisplayRect.Right = OutLayout.VirtualDisplayRect.Left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    OutLayout.VirtualDisplayRect.Bottom = OutLayout.VirtualDisplayRect.Top + GetSystemMetrics(SM_CYVIRTUALSCREEN);

    QueryMonitors(OutLayout.MonitorInfo);
}

void FDisplayLayout::QueryMonitors(TArray<FMonitorInfo>& OutMonitors)
{
    // Clears any earlier results and reserves room for two monitors.
    OutMonitors.Empty(2);

    DISPLAY_DEVICEW DisplayDevice;
    DisplayDevice.cb = sizeof(DisplayDevice);
    // The outer loop walks display adapters. Passing an adapter's DeviceName to the inner call
    // lists the monitors attached to that adapter.
    for (DWORD DeviceIndex = 0; EnumDisplayDevicesW(nullptr, DeviceIndex, &DisplayDevice, 0); ++DeviceIndex)
    {
        if ((DisplayDevice.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0)
        {
            continue;
        }

        DISPLAY_DEVICEW Monitor;
        Monitor.cb = sizeof(Monitor);
        for (DWORD MonitorIndex = 0; EnumDisplayDevicesW(DisplayDevice.DeviceName, MonitorIndex, &Monitor, 0); ++MonitorIndex)
        {
            if ((Monitor.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0 || (Monitor.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) != 0)
            {
                continue;
            }

            FMonitorInfo Info;
            Info.ID = FString(Monitor.DeviceID);
            // "MONITOR\<hardware id>\{...}": the hardware id starts at index 8.
            int32 NameEnd = Info.ID.Len();
            // Scans from index 9 for the backslash that ends the hardware id. For example,
            // "MONITOR\VNT0001\{...}" gives NameEnd 15 and Name "VNT0001".
            for (int32 Index = 9; Index < Info.ID.Len(); ++Index)
            {
                if (Info.ID[Index] == TEXT('\\'))
                {
                    NameEnd = Index;
                    break;
                }
            }
            Info.Name = Info.ID.Len() > 8 ? Info.ID.Mid(8, NameEnd - 8) : FString();

            // A monitor whose EDID size cannot be read is left out of the list entirely.
            if (!QueryMonitorSize(Info.Name, Info.NativeWidth, Info.NativeHeight))
            {
                continue;
            }
            // The primary flag comes from the adapter, so every monitor on the primary adapter is
            // marked primary.
            Info.bIsPrimary = (DisplayDevice.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
            OutMonitors.Add(Info);
        }
    }
}

bool FDisplayLayout::QueryMonitorSize(const FString& MonitorName, int32& OutWidth, int32& OutHeight)
{
    // Lists only monitor-class devices that are currently present.
    HDEVINFO DeviceInfoSet = SetupDiGetClassDevsExW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr, DIGCF_PRESENT, nullptr, nullptr, nullptr);
    if (DeviceInfoSet == nullptr || DeviceInfoSet == INVALID_HANDLE_VALUE)
    {
        return false;
    }

    bool bFound = false;
    // Stops at the first matching device whose EDID yields a size, or when enumeration reports no
    // more items. Any other enumeration error skips that index.
    for (DWORD MemberIndex = 0; !bFound; ++MemberIndex)
    {
        SP_DEVINFO_DATA DeviceInfoData;
        DeviceInfoData.cbSize = sizeof(DeviceInfoData);
        if (!SetupDiEnumDeviceInfo(DeviceInfoSet, MemberIndex, &DeviceInfoData))
        {
            if (GetLastError() == ERROR_NO_MORE_ITEMS)
            {
                break;
            }
            continue;
        }

        // The device of this monitor is the one whose instance id names the same hardware.
        WCHAR InstanceId[256];
        DWORD RequiredSize = 0;
        // An instance id longer than the 256-character buffer makes the call fail, and that device
        // is skipped.
        if (!SetupDiGetDeviceInstanceIdW(DeviceInfoSet, &DeviceInfoData, InstanceId, 256, &RequiredSize)
            || !HardwarePartOfInstanceId(FString(InstanceId)).Equals(MonitorName, ESearchCase::IgnoreCase))
        {
            continue;
        }

        HKEY DeviceKey = SetupDiOpenDevRegKey(DeviceInfoSet, &DeviceInfoData, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (DeviceKey == nullptr || reinterpret_cast<HANDLE>(DeviceKey) == INVALID_HANDLE_VALUE)
        {
            continue;
        }
        bFound = ReadEdidSize(DeviceKey, OutWidth, OutHeight);
        // The key is closed whether or not the size was read. The device list is destroyed on
        // every path after it was created.
        RegCloseKey(DeviceKey);
    }

    SetupDiDestroyDeviceInfoList(DeviceInfoSet);
    return bFound;
}

bool FDisplayLayout::ReadEdidSize(void* DeviceKey, int32& OutWidth, int32& OutHeight)
{
    HKEY Key = static_cast<HKEY>(DeviceKey);
    constexpr DWORD NameCapacity = 512;
    constexpr DWORD DataCapacity = 1024;
    WCHAR ValueName[NameCapacity];
    BYTE Data[DataCapacity];

    // Enumerates values until it finds one named exactly "EDID". Running out of values means no
    // size is returned.
    for (DWORD ValueIndex = 0;; ++ValueIndex)
    {
        // Both sizes are reset on each pass because RegEnumValueW overwrites them with the lengths
        // it returned.
        DWORD NameSize = NameCapacity;
        DWORD DataSize = DataCapacity;
        DWORD Type = 0;
        const LONG Result = RegEnumValueW(Key, ValueIndex, ValueName, &NameSize, nullptr, &Type, Data, &DataSize);
        if (Result == LONG(ERROR_NO_MORE_ITEMS))
        {
            return false;
        }
        if (Result != LONG(ERROR_SUCCESS))
        {
            // A failure such as a value larger than the 1024-byte buffer skips that value and
            // moves on to the next index.
            continue;
        }
        if (FString(ValueName).Equals(FString(TEXT("EDID")), ESearchCase::CaseSensitive))
        {
            // The first detailed timing descriptor starts at byte 54: horizontal active
            // pixels at 56 (low) and 58 (high nibble), vertical at 59 and 61.
            if (DataSize < 62)
            {
                return false;
            }
            // Each 12-bit size joins a low byte with a high nibble. Data[56] 0x80 and Data[58]
            // 0x70 give 128 + 7 * 256 = 1920; Data[59] 0x38 and Data[61] 0x40 give 56 + 1024 =
            // 1080.
            OutWidth = int32(Data[56]) + (int32(Data[58] >> 4) << 8);
            OutHeight = int32(Data[59]) + (int32(Data[61] >> 4) << 8);
            return true;
        }
    }
}
