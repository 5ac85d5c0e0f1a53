// The device set-up calls the engine makes to find monitors and their EDID: device lists of
// a class (only the monitor class has devices: one per monitor of the display layout) and
// the hardware registry key of a device, whose values are read with RegEnumValueW or
// RegQueryValueExW and closed with RegCloseKey. The key holds "HardwareID" (REG_SZ, for
// example "MONITOR\VNT0001") and, when the monitor has one, "EDID" (REG_BINARY).
#pragma once

#include "Win32Registry.h"
#include "Win32Com.h"
#include "Win32User.h"

typedef void* HDEVINFO;
typedef const GUID* LPCGUID;


// {4D36E96E-E325-11CE-BFC1-08002BE10318}
constexpr GUID GUID_DEVCLASS_MONITOR = { 0x4D36E96E, 0xE325, 0x11CE, { 0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18 } };

constexpr DWORD DIGCF_DEFAULT         = 0x00000001;
constexpr DWORD DIGCF_PRESENT         = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES      = 0x00000004;
constexpr DWORD DIGCF_PROFILE         = 0x00000008;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

constexpr DWORD DICS_FLAG_GLOBAL         = 0x00000001;
constexpr DWORD DICS_FLAG_CONFIGSPECIFIC = 0x00000002;
constexpr DWORD DIREG_DEV = 0x00000001;
constexpr DWORD DIREG_DRV = 0x00000002;

// cbSize must be sizeof(SP_DEVINFO_DATA) (32 here; 28 on 32-bit systems, also accepted).
struct SP_DEVINFO_DATA
{
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
typedef SP_DEVINFO_DATA* PSP_DEVINFO_DATA;

// A list of the devices of ClassGuid (all present here). Enumerator, parent, machine and
// reserved must be null; INVALID_HANDLE_VALUE when a machine name is given.
HDEVINFO SetupDiGetClassDevsExW(const GUID* ClassGuid, LPCWSTR Enumerator, HWND Parent, DWORD Flags, HDEVINFO DeviceInfoSet,
    LPCWSTR MachineName, PVOID Reserved);
// FALSE with ERROR_NO_MORE_ITEMS past the last device.
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
// The device instance id ("DISPLAY\VNT0001\1&0&UID0"), *RequiredSize in characters with
// the terminator; ERROR_INSUFFICIENT_BUFFER when it does not fit.
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, LPWSTR DeviceInstanceId,
    DWORD DeviceInstanceIdSize, LPDWORD RequiredSize);
// DIREG_DEV opens the device's hardware key (read-only); INVALID_HANDLE_VALUE on failure.
HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile, DWORD KeyType,
    REGSAM Desired);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
