/*
 * Checks that the staged BaseEngine.ini gives a net driver settings that work together. A child
 * process reads that file, checks the IP driver's connection class entry and copies six NetDriver
 * keys into an in-memory GConfig under a test ini name. It then loads them into a UNetTestDriver
 * through LoadConfig and exits 0 only if the keep-alive sits well inside the time-outs. Any
 * missing entry makes the child print a message and exit 1.
 */
#include "Net/NetTestSupport.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "Misc/ConfigHierarchy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
    // The staged engine ini beside the test program's build tree.
    FString StagedBaseEngineIni()
    {
        // Reading the /proc/self/exe link gives the running program's path on Linux. Five
        // parent_path steps go from <build>/Engine/Source/Runtime/Engine/EngineTests up to
        // <build>, and the result is <build>/Stage/Engine/Config/BaseEngine.ini.
        const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe");
        // <build>/Engine/Source/Runtime/Engine/EngineTests
        const std::filesystem::path Ini =
            Exe.parent_path().parent_path().parent_path().parent_path().parent_path() / "Stage/Engine/Config/BaseEngine.ini";
        // std::filesystem gives UTF-8 text, which is widened here for FString.
        return FString(FUtf8ToWide(Ini.string().c_str()).Get());
    }
}

// Passes only if, for example, a keep-alive of 0.2 s comes with both connect time-outs above 2 s,
// a positive RelevantTimeout and a MaxClientRate of at least 1800.
TEST(NetConfigDeathTest, TheEngineIniGivesTheDriverWorkingValues)
{
    // With the threadsafe style, the child runs the test program again from the start instead of
    // only forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // All the work happens in the child, so starting the object system and replacing GConfig and
    // GEngineIniPath do not touch other tests. The empty pattern accepts any stderr text, so only
    // the exit code decides the result.
    EXPECT_EXIT(
        {
            StartObjectSystemForEngineTests();
            FConfigFile Base;
            Base.ReadFile(StagedBaseEngineIni());
            FString ConnectionClass;
            if (!Base.GetString(TEXT("/Script/OnlineSubsystemUtils.IpNetDriver"), TEXT("NetConnectionClassName"), ConnectionClass) ||
                ConnectionClass != TEXT("/Script/OnlineSubsystemUtils.IpConnection"))
            {
                // Exit 1 fails the exit-code check, and the message shows which step failed.
                std::fprintf(stderr, "no connection class path\n");
                std::exit(1);
            }
            GConfig = new FConfigCacheIni(EConfigCacheKind::InMemory);
            GEngineIniPath = TEXT("NetTestEngine.ini");
            const TCHAR* Section = TEXT("/Script/Engine.NetDriver");
            for (const TCHAR* Key : {TEXT("KeepAliveTime"), TEXT("InitialConnectTimeout"), TEXT("ConnectionTimeout"),
                                     TEXT("RelevantTimeout"), TEXT("SpawnPrioritySeconds"), TEXT("MaxClientRate")})
            {
                FString Value;
                // Each key must be present in the staged file; a missing one ends the child with
                // code 1.
                if (!Base.GetString(Section, Key, Value))
                {
                    std::fprintf(stderr, "missing %s\n", Utf8(Key).c_str());
                    std::exit(1);
                }
                // Copying into the in-memory cache under GEngineIniPath is what LoadConfig on the
                // driver reads afterwards.
                GConfig->SetString(Section, Key, *Value, GEngineIniPath);
            }
            UNetTestDriver* Driver = NewObject<UNetTestDriver>(GetTransientPackageObject());
            Driver->LoadConfig(UNetDriver::StaticClass());
            // A keep-alive well inside every time-out, or connections drop or chatter.
            const bool bWorking = Driver->KeepAliveTime > 0.f && Driver->KeepAliveTime < 1.f &&
                                  Driver->InitialConnectTimeout > 10.f * Driver->KeepAliveTime &&
                                  Driver->ConnectionTimeout > 10.f * Driver->KeepAliveTime &&
                                  Driver->RelevantTimeout > 0.f && Driver->MaxClientRate >= 1800;
            std::exit(bWorking ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
