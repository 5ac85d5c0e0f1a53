/*
 * Checks the built-in engine version and its text forms, how two versions are ranked and judged
 * compatible, the shape of the build date string, and how command-line switches drive the
 * installation and threading queries. The version tests compare formatted text, SelectNewest
 * results and the component it reports through its optional out-parameter. The switch tests run
 * each command line in a death-test child that sets the global command line, evaluates a check and
 * exits with 0 or 1, so the parent's command line is never changed.
 */
#include "Misc/EngineVersion.h"
#include "Misc/AppInfo.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(EngineVersion, ToString)
{
    // The full form is major.minor.patch, a dash and the changelist, followed by the branch text.
    EXPECT_TEXT_EQ(GCurrentEngineVersion.ToString(), TEXT("4.7.3-2479750+++depot+VT4-Releases+4.7"));
    // A part names the last component kept, and every partial form drops the branch: Major gives
    // "4", Minor gives "4.7" and Changelist gives "4.7.3-2479750".
    EXPECT_TEXT_EQ(GCurrentEngineVersion.ToString(EEngineVersionPart::Major), TEXT("4"));
    EXPECT_TEXT_EQ(GCurrentEngineVersion.ToString(EEngineVersionPart::Minor), TEXT("4.7"));
    EXPECT_TEXT_EQ(GCurrentEngineVersion.ToString(EEngineVersionPart::Changelist), TEXT("4.7.3-2479750"));

    // The licensee bit never shows; an empty branch adds nothing.
    const FEngineVersion Licensee(1, 2, 3, FEngineVersion::LicenseeBit | 42, FString());
    EXPECT_TEXT_EQ(Licensee.ToString(), TEXT("1.2.3-42"));
    // ChangelistNumber masks the licensee flag off too, so LicenseeBit | 42 reads back as 42.
    EXPECT_EQ(Licensee.ChangelistNumber(), 42u);
    EXPECT_TRUE(Licensee.HasChangelist());
    // With the flag alone, the changelist below it is 0, and that counts as having no changelist.
    EXPECT_FALSE(FEngineVersion(1, 2, 3, FEngineVersion::LicenseeBit, FString()).HasChangelist());

    const FEngineVersion Default;
    // Even an all-zero version prints its changelist field.
    EXPECT_TEXT_EQ(Default.ToString(), TEXT("0.0.0-0"));
}

TEST(EngineVersion, SelectNewest)
{
    using E = EEngineVersionPart::Type;
    // Part is the component at which the comparison is expected to decide, and Expected says which
    // side is newer.
    struct FCase { FEngineVersion First; FEngineVersion Second; ENewerVersion Expected; E Part; };
    // Components rank from major down, so a higher major wins despite a lower changelist (5.0.0-1
    // over 4.9.9-9), and 4.8.0-1 beats 4.7.0-9 at Minor.
    const FCase Cases[] = {
        { {5, 0, 0, 1, TEXT("")}, {4, 9, 9, 9, TEXT("")}, ENewerVersion::First, EEngineVersionPart::Major },
        { {4, 7, 0, 9, TEXT("")}, {4, 8, 0, 1, TEXT("")}, ENewerVersion::Second, EEngineVersionPart::Minor },
        { {4, 7, 4, 1, TEXT("")}, {4, 7, 3, 9, TEXT("")}, ENewerVersion::First, EEngineVersionPart::Patch },
        { {4, 7, 3, 100, TEXT("")}, {4, 7, 3, 101, TEXT("")}, ENewerVersion::Second, EEngineVersionPart::Changelist },
        // Changelists of a licensee and an engine build are not compared.
        { {4, 7, 3, 100, TEXT("")}, {4, 7, 3, FEngineVersion::LicenseeBit | 100, TEXT("")}, ENewerVersion::Same, EEngineVersionPart::Branch },
        { {4, 7, 3, 100, TEXT("")}, {4, 7, 3, FEngineVersion::LicenseeBit | 900, TEXT("")}, ENewerVersion::Same, EEngineVersionPart::Branch },
        { {4, 7, 3, 100, TEXT("a")}, {4, 7, 3, 100, TEXT("b")}, ENewerVersion::Same, EEngineVersionPart::Branch },
    };
    for (const FCase& C : Cases)
    {
        // Branch stands for "not written".
        E Part = EEngineVersionPart::Branch;
        EXPECT_EQ(FEngineVersion::SelectNewest(C.First, C.Second, &Part), C.Expected) << testing::PrintToString(C.First.ToString());
        // For Same results the part must still read Branch, and branch text alone ("a" against
        // "b") never makes one side newer.
        EXPECT_EQ(Part, C.Part) << testing::PrintToString(C.First.ToString()) << " vs " << testing::PrintToString(C.Second.ToString());
        // Without the out-parameter, the answer must be the same.
        EXPECT_EQ(FEngineVersion::SelectNewest(C.First, C.Second), C.Expected);
    }
}

TEST(EngineVersion, IsCompatible)
{
    struct FCase { FEngineVersion Other; bool bCompatible; };
    // Against 4.7.3-2479750, any patch or changelist within 4.7 is compatible, while 4.8 and 5.0
    // with a changelist are not; 9.0.0 passes because its changelist is 0.
    const FCase Cases[] = {
        { {4, 7, 2, 2000000, TEXT("")}, true },
        { {4, 7, 3, 2479000, TEXT("")}, true },
        { {4, 7, 3, 2479750, TEXT("")}, true },
        { {4, 7, 4, 2500000, TEXT("")}, true },
        { {4, 7, 3, 2500000, TEXT("")}, true },
        { {9, 0, 0, 0, TEXT("")}, true },
        { {4, 8, 0, 2500000, TEXT("")}, false },
        { {5, 0, 0, 2500000, TEXT("")}, false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(GCurrentEngineVersion.IsCompatible(C.Other), C.bCompatible) << testing::PrintToString(C.Other.ToString());
    }
    // A version without a changelist accepts everything.
    EXPECT_TRUE(FEngineVersion(4, 0, 0, 0, FString()).IsCompatible(FEngineVersion(9, 9, 9, 5, FString())));
}

TEST(AppInfo, BuildDateHasTheCompilerDateForm)
{
    // Expects the layout of the standard __DATE__ macro, "Mmm dd yyyy": 11 characters, a month
    // abbreviation first, spaces at indexes 3 and 6, and the year from index 7.
    const FString Date = FAppInfo::GetBuildDate();
    ASSERT_EQ(Date.Len(), 11) << testing::PrintToString(Date);
    const TCHAR* Months[] = { TEXT("Jan"), TEXT("Feb"), TEXT("Mar"), TEXT("Apr"), TEXT("May"), TEXT("Jun"),
        TEXT("Jul"), TEXT("Aug"), TEXT("Sep"), TEXT("Oct"), TEXT("Nov"), TEXT("Dec") };
    bool bMonth = false;
    for (const TCHAR* Month : Months)
    {
        bMonth |= Date.StartsWith(Month, ESearchCase::CaseSensitive);
    }
    EXPECT_TRUE(bMonth) << testing::PrintToString(Date);
    EXPECT_EQ(Date[3], TCHAR(' '));
    EXPECT_EQ(Date[6], TCHAR(' '));
    EXPECT_GE(FCharStringOps::Atoi(*Date.Mid(7)), 2015);
}

namespace
{
    // Runs only inside the death-test child: it replaces the global command line, then exits with
    // 0 when Check holds and 1 otherwise, which is all the parent can observe.
    template <typename FCheck>
    void ExitWithCheck(const TCHAR* CommandLine, FCheck&& Check)
    {
        FCommandLine::Set(CommandLine);
        std::exit(Check() ? 0 : 1);
    }
}

TEST(AppInfoDeathTest, InstallationAndThreadingSwitches)
{
    // The threadsafe style starts each child by re-running the test binary rather than forking, so
    // every child begins from a fresh process state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase { const TCHAR* CommandLine; bool bInstalled; bool bEngineInstalled; };
    // -EngineNotInstalled alone changes nothing; the engine counts as not installed only when
    // -NotInstalled is also given, and "-notinstalled" in lower case still matches.
    const FCase Cases[] = {
        { TEXT("Game"), true, true },
        { TEXT("Game -EngineNotInstalled"), true, true },
        { TEXT("Game -NotInstalled"), false, true },
        { TEXT("Game -notinstalled -EngineNotInstalled"), false, false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EXIT(ExitWithCheck(C.CommandLine, [&]
            {
                return FAppInfo::IsInstalled() == C.bInstalled && FAppInfo::IsEngineInstalled() == C.bEngineInstalled;
            }), testing::ExitedWithCode(0), "") << testing::PrintToString(FString(C.CommandLine));
    }
    // Either switch, spelled here in upper or lower case, turns worker threads off.
    EXPECT_EXIT(ExitWithCheck(TEXT("Game -ONETHREAD"), [] { return !ShouldUseWorkerThreads(); }), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitWithCheck(TEXT("Game -nothreading"), [] { return !ShouldUseWorkerThreads(); }), testing::ExitedWithCode(0), "");
}
