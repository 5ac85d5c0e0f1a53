// What machine the program runs on: the processor's identity from the CPUID instruction,
// the system's name and version from os-release and uname, the primary display adapter,
// the machine GUID, a screen pixel and the version test.
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Math/Color.h"
#include "Win32Registry.h"
#include "Win32System.h"
#include "Win32User.h"
#include "Win32Gdi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// The processor's identity, read once by a static initialiser.
struct FCpuIdInfo
{
    // Set only once CPUID leaf 0 answers. On other architectures, or when CPUID is unavailable,
    // every field keeps its default: vendor and brand stay empty and the cache line size stays 1.
    bool HasCpuId = false;
    FString Vendor;
    FString Brand;
    int32 ProcessorSignature = 0;
    int32 CacheLineSize = 1;

    FCpuIdInfo()
    {
#if defined(__x86_64__) || defined(__i386__)
        unsigned int Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
        // __get_cpuid returns zero when CPUID is unavailable, and the constructor then leaves all
        // defaults.
        if (!__get_cpuid(0, &Eax, &Ebx, &Ecx, &Edx))
        {
            return;
        }
        HasCpuId = true;
        // Leaf 0 gives the 12-character vendor text in EBX, EDX, ECX, in that order. The zeroed
        // thirteenth byte is the terminator.
        char VendorText[13] = {};
        std::memcpy(VendorText + 0, &Ebx, 4);
        std::memcpy(VendorText + 4, &Edx, 4);
        std::memcpy(VendorText + 8, &Ecx, 4);
        Vendor = FString(FAnsiToWide(VendorText).Get());

        unsigned int HighestExtended = 0;
        // Leaf 0x80000000 reports the highest extended leaf, which gates both the brand leaves and
        // the cache leaf below.
        __cpuid(0x80000000u, HighestExtended, Ebx, Ecx, Edx);
        if (HighestExtended > 0x80000003u)
        {
            char BrandText[64] = {};
            // Leaves 0x80000002 to 0x80000004 each give 16 bytes of brand text, 48 in all. The
            // rest of the buffer stays zero.
            for (unsigned int Leaf = 0; Leaf < 3; ++Leaf)
            {
                unsigned int Registers[4] = {};
                __cpuid(0x80000002u + Leaf, Registers[0], Registers[1], Registers[2], Registers[3]);
                std::memcpy(BrandText + Leaf * 16, Registers, 16);
            }
            BrandText[63] = 0;
            Brand = FString(FAnsiToWide(BrandText).Get());
        }

        __cpuid(1, Eax, Ebx, Ecx, Edx);
        ProcessorSignature = static_cast<int32>(Eax);
        // The registers are cleared first, so when leaf 0x80000006 is absent ECX reads 0 and the
        // reported cache line size is 0 rather than 1.
        Eax = Ebx = Ecx = Edx = 0;
        if (HighestExtended >= 0x80000006u)
        {
            __cpuid(0x80000006u, Eax, Ebx, Ecx, Edx);
        }
        CacheLineSize = static_cast<int32>(Ecx & 0xFF);
#endif
    }
};

namespace
{
    // A function-local static is built once, on the first call, even when threads race. Every
    // getter below reads this same record.
    const FCpuIdInfo& CpuIdInfo()
    {
        static const FCpuIdInfo Info;
        return Info;
    }

    // Built before main so that every later reader sees the same record.
    [[maybe_unused]] const FCpuIdInfo& CpuIdInfoAtStart = CpuIdInfo();

    // The value of KEY= in os-release text, without surrounding quotes.
    bool ReadOsReleaseValue(const char* Path, const char* Key, FString& OutValue)
    {
        FILE* File = std::fopen(Path, "r");
        if (File == nullptr)
        {
            return false;
        }
        const std::size_t KeyLength = std::strlen(Key);
        char Line[512];
        bool bFound = false;
        // Lines are read up to 511 characters at a time. A longer line arrives in pieces, and each
        // piece is tested on its own.
        while (!bFound && std::fgets(Line, sizeof(Line), File))
        {
            // The key must start the line and be followed directly by '='. With Key PRETTY_NAME,
            // the line PRETTY_NAME_X=1 fails the second test.
            if (std::strncmp(Line, Key, KeyLength) != 0 || Line[KeyLength] != '=')
            {
                continue;
            }
            char* Value = Line + KeyLength + 1;
            std::size_t Length = std::strcspn(Value, "\r\n");
            Value[Length] = 0;
            // Only a matching pair of quotes is stripped: "Example OS 1.0" gives Example OS 1.0,
            // while a lone opening quote is kept.
            if (Length >= 2 && (Value[0] == '"' || Value[0] == '\'') && Value[Length - 1] == Value[0])
            {
                Value[Length - 1] = 0;
                ++Value;
            }
            const FUtf8ToWide Wide(Value, static_cast<int32>(std::strlen(Value)));
            OutValue = FString(Wide.Length(), Wide.Get());
            // An empty value such as KEY="" does not count as found, so later lines may still
            // supply one.
            bFound = !OutValue.IsEmpty();
        }
        std::fclose(File);
        return bFound;
    }
}

FString FWindowsPlatformMisc::GetCPUVendor()
{
    return CpuIdInfo().Vendor;
}

FString FWindowsPlatformMisc::GetCPUBrandName()
{
    return CpuIdInfo().Brand;
}

int32 FWindowsPlatformMisc::GetCPUCacheLineSize()
{
    return CpuIdInfo().CacheLineSize;
}

int32 FWindowsPlatformMisc::BuildOSVersionTexts(FString& OutLabel, FString& OutSubLabel)
{
    // The default label stands if uname fails; then 4 is returned and the sub label stays empty.
    // Success returns 0.
    OutLabel = TEXT("Linux (unknown version)");
    OutSubLabel.Empty();
    utsname Name;
    if (uname(&Name) != 0)
    {
        return 4;
    }
    FString Label;
    // The label comes from /etc/os-release, then /usr/lib/os-release, and only if neither has a
    // non-empty PRETTY_NAME from the kernel's system name. The sub label is always the kernel
    // release.
    if (!ReadOsReleaseValue("/etc/os-release", "PRETTY_NAME", Label) && !ReadOsReleaseValue("/usr/lib/os-release", "PRETTY_NAME", Label))
    {
        Label = FString(FUtf8ToWide(Name.sysname).Get());
    }
    OutLabel = Label;
    OutSubLabel = FString(FUtf8ToWide(Name.release).Get());
    return 0;
}

void FWindowsPlatformMisc::GetOSVersionTexts(FString& OutLabel, FString& OutSubLabel)
{
    static FString Label;
    static FString SubLabel;
    static bool bBuilt = false;
    // The texts are built on the first call only; later calls copy the stored texts, and the
    // builder's return code is not kept.
    if (!bBuilt)
    {
        BuildOSVersionTexts(Label, SubLabel);
        bBuilt = true;
    }
    OutLabel = Label;
    OutSubLabel = SubLabel;
}

FString FWindowsPlatformMisc::GetWindowsMachineGuid()
{
    FString Guid;
    // Clearing on failure makes the result either the stored value or an empty string, whatever
    // the read left in Guid.
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Cryptography"), TEXT("MachineGuid"), Guid))
    {
        Guid.Empty();
    }
    return Guid;
}

bool FWindowsPlatformMisc::IsWindowsVersionAtLeast(int32 MajorVersion)
{
    OSVERSIONINFOEXW Version;
    std::memset(&Version, 0, sizeof(Version));
    Version.dwOSVersionInfoSize = sizeof(Version);
    Version.dwMajorVersion = static_cast<DWORD>(MajorVersion);
    // Only the major version is tested, with greater-or-equal: for 10 the test passes when the
    // system reports major 10 or higher.
    const ULONGLONG ConditionMask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&Version, VER_MAJORVERSION, ConditionMask) != FALSE;
}

const FString& FWindowsPlatformMisc::GetPrimaryDisplayAdapterName()
{
    static FString AdapterName;
    static bool bFound = false;
    if (!bFound)
    {
        // bFound is set before the search, so the search runs only once even when no device
        // qualifies; the generic brand then stands.
        bFound = true;
        AdapterName = GetGenericGPUBrand();
        DISPLAY_DEVICEW Device;
        std::memset(&Device, 0, sizeof(Device));
        Device.cb = sizeof(Device);
        for (DWORD Index = 0; EnumDisplayDevicesW(nullptr, Index, &Device, 0); ++Index)
        {
            // The first device that is either attached to the desktop or flagged primary wins, so
            // an attached device listed before the primary is chosen.
            if (Device.StateFlags & (DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE))
            {
                AdapterName = FString(reinterpret_cast<const TCHAR*>(Device.DeviceString));
                break;
            }
            std::memset(&Device, 0, sizeof(Device));
            Device.cb = sizeof(Device);
        }
    }
    return AdapterName;
}

FLinearColor FWindowsPlatformMisc::SampleScreenPixel(float X, float Y, float Gamma)
{
    HDC Screen = GetDC(nullptr);
    const COLORREF Pixel = GetPixel(Screen, static_cast<int>(X), static_cast<int>(Y));
    ReleaseDC(nullptr, Screen);
    // COLORREF holds red in the low byte, then green, then blue. Each is scaled to 0..1, e.g.
    // 0x0080FF00 gives R 0, G 1, B about 0.502.
    FLinearColor Color((Pixel & 0xFF) / 255.0f, ((Pixel >> 8) & 0xFF) / 255.0f, ((Pixel >> 16) & 0xFF) / 255.0f, 1.0f);
    // A gamma of 1 or below leaves the values as read. Above 1, each channel is raised to it, e.g.
    // 0.502 with gamma 2.2 becomes about 0.22.
    if (Gamma > 1.0f)
    {
        Color.R = std::pow(Color.R, Gamma);
        Color.G = std::pow(Color.G, Gamma);
        Color.B = std::pow(Color.B, Gamma);
    }
    return Color;
}
