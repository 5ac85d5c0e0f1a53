/*
 * These tests check that the platform information functions on a Linux host report what the kernel
 * reports: the processor vendor and cache line size from /proc/cpuinfo, the core count from sysfs
 * topology, the OS texts from uname, and the machine GUID from /etc/machine-id. Other tests read
 * back screen pixels that are set through the Win32Compat user state. They also cover the version
 * test and the display adapter name.
 */
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Math/Color.h"
#include "Win32System.h"
#include "Win32User.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <unistd.h>
#include <utility>
#include <fstream>
#include <string>
#include <sys/utsname.h>

namespace
{
    // The first value of a "key : value" line of /proc/cpuinfo; empty when absent.
    std::string CpuInfoValue(const char* Key)
    {
        std::ifstream File("/proc/cpuinfo");
        std::string Line;
        while (std::getline(File, Line))
        {
            // Only the key's length is compared, so any line starting with the key matches, and
            // the first such line wins.
            if (Line.compare(0, std::strlen(Key), Key) == 0)
            {
                const std::size_t Colon = Line.find(':');
                if (Colon != std::string::npos)
                {
                    // Spaces and tabs after the colon are skipped, so "key\t: value" yields
                    // "value"; a colon with nothing after it yields an empty string.
                    std::size_t Start = Line.find_first_not_of(" \t", Colon + 1);
                    return Start == std::string::npos ? std::string() : Line.substr(Start);
                }
            }
        }
        return std::string();
    }

    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 0);
        // Length() gives the byte count of the conversion, so the copy does not rely on a
        // terminator.
        return std::string(Utf8.Get(), static_cast<std::size_t>(Utf8.Length()));
    }
}

TEST(SystemInfo, ProcessorIdentityMatchesTheKernel)
{
#if defined(__x86_64__) || defined(__i386__)
    const std::string Vendor = CpuInfoValue("vendor_id");
    ASSERT_FALSE(Vendor.empty());
    EXPECT_EQ(ToUtf8(FWindowsPlatformMisc::GetCPUVendor()), Vendor);
    const FString Brand = FWindowsPlatformMisc::GetCPUBrandName();
    EXPECT_FALSE(Brand.IsEmpty());
    // The brand leaves are plain printable text; a hypervisor may show the kernel another
    // model name, so only the form is checked.
    for (int32 Index = 0; Index < Brand.Len(); ++Index)
    {
        EXPECT_TRUE(Brand[Index] >= 0x20 && Brand[Index] < 0x7F) << ToUtf8(Brand);
    }
    const int32 LineSize = FWindowsPlatformMisc::GetCPUCacheLineSize();
    // Only 32, 64 and 128 byte lines are accepted, since the kernel exposes no cache line size
    // here to compare against.
    EXPECT_TRUE(LineSize == 32 || LineSize == 64 || LineSize == 128) << LineSize;
#else
    // On builds that are not x86, the vendor must be empty and the line size must be 1.
    EXPECT_TRUE(FWindowsPlatformMisc::GetCPUVendor().IsEmpty());
    EXPECT_EQ(FWindowsPlatformMisc::GetCPUCacheLineSize(), 1);
#endif
}

// The core count is the number of distinct (package, core) pairs of the online processors
// as the kernel's topology files give them.
TEST(SystemInfo, CoreCountMatchesTheKernelTopology)
{
    const long Logical = sysconf(_SC_NPROCESSORS_ONLN);
    std::set<std::pair<long, long>> Cores;
    bool bHaveTopology = true;
    // The loop stops at the first processor whose topology files cannot be read; the expected
    // value then falls back to the logical count.
    for (long Cpu = 0; Cpu < Logical && bHaveTopology; ++Cpu)
    {
        const std::string Folder = "/sys/devices/system/cpu/cpu" + std::to_string(Cpu) + "/topology/";
        std::ifstream PackageFile(Folder + "physical_package_id");
        std::ifstream CoreFile(Folder + "core_id");
        long Package = 0;
        long Core = 0;
        bHaveTopology = static_cast<bool>(PackageFile >> Package) && static_cast<bool>(CoreFile >> Core);
        Cores.insert(std::make_pair(Package, Core));
    }
    // For example, four logical processors in one package, two per core, give the pairs (0,0) and
    // (0,1), so the expected count is 2.
    const int32 Expected = bHaveTopology && !Cores.empty() ? static_cast<int32>(Cores.size()) : static_cast<int32>(Logical);
    EXPECT_EQ(FWindowsPlatformMisc::NumberOfCores(), Expected);
    EXPECT_GE(FWindowsPlatformMisc::NumberOfCores(), 1);
}

TEST(SystemInfo, OsVersionTextsDescribeTheRunningSystem)
{
    FString Label;
    FString SubLabel;
    // Success is a return of 0, and the sublabel must equal the kernel release string exactly.
    EXPECT_EQ(FWindowsPlatformMisc::BuildOSVersionTexts(Label, SubLabel), 0);
    utsname Name;
    ASSERT_EQ(uname(&Name), 0);
    EXPECT_EQ(ToUtf8(SubLabel), std::string(Name.release));
    EXPECT_FALSE(Label.IsEmpty());
    EXPECT_FALSE(Label.StartsWith(TEXT("\"")));

    FString CachedLabel;
    FString CachedSubLabel;
    // The getter must return the same texts as the builder, compared case-sensitively.
    FWindowsPlatformMisc::GetOSVersionTexts(CachedLabel, CachedSubLabel);
    EXPECT_TRUE(CachedLabel.Equals(Label, ESearchCase::CaseSensitive));
    EXPECT_TRUE(CachedSubLabel.Equals(SubLabel, ESearchCase::CaseSensitive));
}

TEST(SystemInfo, VersionTestsTakeTheModernBranch)
{
    // The reported major version passes 5 and 6 but fails 7.
    EXPECT_TRUE(FWindowsPlatformMisc::IsWindowsVersionAtLeast(5));
    EXPECT_TRUE(FWindowsPlatformMisc::IsWindowsVersionAtLeast(6));
    EXPECT_FALSE(FWindowsPlatformMisc::IsWindowsVersionAtLeast(7));
}

TEST(SystemInfo, MachineGuidComesFromTheMachineId)
{
    std::ifstream File("/etc/machine-id");
    std::string MachineId;
    // The test is skipped unless the first token has exactly 32 characters.
    if (!(File >> MachineId) || MachineId.size() != 32)
    {
        GTEST_SKIP() << "no /etc/machine-id on this machine";
    }
    // The 32 characters are grouped 8-4-4-4-12 and joined with hyphens, giving 36 characters.
    const std::string Expected = MachineId.substr(0, 8) + "-" + MachineId.substr(8, 4) + "-" + MachineId.substr(12, 4) + "-"
        + MachineId.substr(16, 4) + "-" + MachineId.substr(20);
    EXPECT_EQ(ToUtf8(FWindowsPlatformMisc::GetWindowsMachineGuid()), Expected);
}

TEST(SystemInfo, ScreenPixelWithGamma)
{
    // The emulated user state is reset before and after, so pixels set here do not reach other
    // tests.
    Win32Compat::ResetUserState();
    Win32Compat::SetScreenPixel(3, 4, 0x000080FFu);   // R 255, G 128, B 0
    // The fractional coordinates (3.7, 4.2) land on pixel (3, 4), so the position is truncated.
    const FLinearColor Plain = FWindowsPlatformMisc::SampleScreenPixel(3.7f, 4.2f, 1.0f);
    EXPECT_FLOAT_EQ(Plain.R, 1.0f);
    EXPECT_FLOAT_EQ(Plain.G, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(Plain.B, 0.0f);
    EXPECT_FLOAT_EQ(Plain.A, 1.0f);
    const FLinearColor Gamma = FWindowsPlatformMisc::SampleScreenPixel(3.0f, 4.0f, 2.2f);
    // With gamma 2.2, green (128/255 ≈ 0.502) becomes 0.502^2.2 ≈ 0.2195, while red stays at 1
    // because 1^2.2 = 1.
    EXPECT_NEAR(Gamma.G, 0.2195f, 0.001f);
    EXPECT_FLOAT_EQ(Gamma.R, 1.0f);
    Win32Compat::ResetUserState();
}

TEST(SystemInfo, PrimaryDisplayAdapterHasAName)
{
    // Only a non-empty name is required.
    EXPECT_FALSE(FWindowsPlatformMisc::GetPrimaryDisplayAdapterName().IsEmpty());
}
