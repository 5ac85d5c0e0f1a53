/*
 * Tests FURLDefaultSettings. Init fills the string fields from the engine ini's "URL" section and
 * takes Port from there unless a -Port= switch overrides it. Reset clears the strings but keeps
 * Port. Init runs inside death-test children because it rewrites the global command line and
 * config.
 */
#include "Misc/URLDefaultSettings.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // In a child process: an in-memory engine ini with a "URL" section, then Init with the
    // given command line.
    FURLDefaultSettings InitWith(const TCHAR* CommandLine, const TCHAR* IniPort)
    {
        FCommandLine::Set(CommandLine);
        // This runs only in a child process, so replacing GConfig and the ini path does not reach
        // other tests.
        GConfig = new FConfigCacheIni(EConfigCacheKind::InMemory);
        GEngineIniPath = TEXT("UrlTestEngine.ini");
        GConfig->SetString(TEXT("URL"), TEXT("Protocol"), TEXT("vantor"), GEngineIniPath);
        GConfig->SetString(TEXT("URL"), TEXT("Name"), TEXT("Player"), GEngineIniPath);
        GConfig->SetString(TEXT("URL"), TEXT("SaveExt"), TEXT("usa"), GEngineIniPath);
        if (IniPort)
        {
            GConfig->SetString(TEXT("URL"), TEXT("Port"), IniPort, GEngineIniPath);
        }
        FURLDefaultSettings Settings;
        Settings.Init();
        return Settings;
    }
}

TEST(URLDefaultSettingsDeathTest, InitReadsTheIniAndThePortSwitch)
{
    // The threadsafe style re-runs the test binary for each child, so every child starts from
    // fresh globals rather than a fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase { const TCHAR* CommandLine; const TCHAR* IniPort; int32 Port; };
    // The cases cover four things: the ini port alone, a valid switch overriding it, an unparsable
    // switch giving 0 instead of the ini value, and no port anywhere giving 0.
    const FCase Cases[] = {
        { TEXT("Game"), TEXT("7777"), 7777 },
        { TEXT("Game -Port=7778"), TEXT("7777"), 7778 },
        { TEXT("Game -Port=abc"), TEXT("7777"), 0 },
        { TEXT("Game"), nullptr, 0 },
    };
    for (const FCase& C : Cases)
    {
        // The exit code carries the port modulo 256 (7777 gives 97, 7778 gives 98). Code 255 flags
        // a wrong string field, and no expected port maps to it.
        EXPECT_EXIT(
            {
                const FURLDefaultSettings S = InitWith(C.CommandLine, C.IniPort);
                const bool bStrings = S.Protocol.Equals(TEXT("vantor")) && S.Name.Equals(TEXT("Player")) && S.Host.IsEmpty()
                    && S.Portal.IsEmpty() && S.SaveExt.Equals(TEXT("usa"));
                std::exit(bStrings ? S.Port % 256 : 255);
            },
            testing::ExitedWithCode(C.Port % 256), "")
            << testing::PrintToString(FString(C.CommandLine));
    }
}

TEST(URLDefaultSettings, ResetKeepsThePort)
{
    FURLDefaultSettings Settings;
    Settings.Protocol = TEXT("vantor");
    Settings.Name = TEXT("Entry");
    Settings.Host = TEXT("example");
    Settings.Portal = TEXT("Start");
    Settings.SaveExt = TEXT("usa");
    Settings.Port = 7777;
    // Reset must empty every string but leave Port at 7777.
    Settings.Reset();
    EXPECT_TRUE(Settings.Protocol.IsEmpty() && Settings.Name.IsEmpty() && Settings.Host.IsEmpty() && Settings.Portal.IsEmpty()
        && Settings.SaveExt.IsEmpty());
    EXPECT_EQ(Settings.Port, 7777);
}
