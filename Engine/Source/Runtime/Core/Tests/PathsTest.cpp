/*
 * Google Test cases check FPathHelpers: pure string operations on paths, then paths tied to the
 * engine root, sandbox folders, temporary file names and file checks. The remaining cases cover
 * user folders chosen from the command line, the stored project file path and the default
 * localization lists. Command-line answers and user folders are fixed once per process. The death
 * tests therefore use the "threadsafe" style, which re-runs the test binary for each EXPECT_EXIT,
 * and call ExitWithCheck so that every scenario starts in a child with no stored command line. The
 * file and user-folder cases need the VT_USER_ROOT environment variable.
 */
#include "Misc/Paths.h"
#include "Misc/AppInfo.h"
#include "Misc/EngineVersion.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/FileContents.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
    // Formats the text with gtest's printer so it can be streamed after a failed expectation,
    // naming the input that failed.
    std::string Utf8(const FString& Text)
    {
        return testing::PrintToString(Text);
    }

    // Runs Check in a fresh child process with the given command line stored and exits with
    // 0 when it holds: the installation answers and user folders are decided once per run.
    template <typename FCheck>
    void ExitWithCheck(const TCHAR* CommandLine, FCheck&& Check)
    {
        // Must happen before any path query in the child, because the first query fixes the
        // answers for the rest of the process.
        FCommandLine::Set(CommandLine);
        // Maps the check onto an exit code: EXPECT_EXIT only passes on 0, so a false check shows
        // up as exit code 1.
        std::exit(Check() ? 0 : 1);
    }
}

TEST(Paths, Combine)
{
    struct FCase { const TCHAR* A; const TCHAR* B; const TCHAR* Expected; };
    // Rows show the joining rules. An existing trailing separator of either kind is reused. An
    // empty B still gets a '/' added ("a" + "" is "a/"). An empty A returns B unchanged. A leading
    // '/' on B is kept, giving "a//b".
    const FCase Cases[] = {
        { TEXT("a/"), TEXT("b"), TEXT("a/b") },
        { TEXT("a\\"), TEXT("b"), TEXT("a\\b") },
        { TEXT("a"), TEXT("b"), TEXT("a/b") },
        { TEXT("a"), TEXT(""), TEXT("a/") },
        { TEXT(""), TEXT("b"), TEXT("b") },
        { TEXT("a/"), TEXT("/b"), TEXT("a//b") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(FPathHelpers::Combine(C.A, C.B), C.Expected) << Utf8(C.A) << " + " << Utf8(C.B);
    }
    // The variadic form joins left to right, so the trailing '/' of "b/" is not doubled.
    EXPECT_TEXT_EQ(FPathHelpers::Combine(TEXT("a"), TEXT("b/"), TEXT("c"), TEXT("d.txt")), TEXT("a/b/c/d.txt"));
}

TEST(Paths, CollapseRelativeDirectories)
{
    struct FCase { const TCHAR* In; bool bResult; const TCHAR* Expected; };
    // True rows drop "./" segments and "name/.." pairs, for example "a/b/../../c" to "c". Names
    // that only contain dots ("x.", "..a", "...") are ordinary segments, and a trailing "/." or a
    // lone "." is kept. False rows would climb above the first segment or the drive, and the path
    // is left exactly as given.
    const FCase Cases[] = {
        { TEXT("a/./b/../c"), true, TEXT("a/c") },
        { TEXT("a/b/../../c"), true, TEXT("c") },
        { TEXT("b/../c"), true, TEXT("c") },
        { TEXT("a//../b"), true, TEXT("b") },
        { TEXT("a/b/.."), true, TEXT("a") },
        { TEXT("a/b/../"), true, TEXT("a/") },
        { TEXT("/a/../b"), true, TEXT("/b") },
        { TEXT("C:/a/../b"), true, TEXT("C:/b") },
        { TEXT("./a"), true, TEXT("a") },
        { TEXT("a/./"), true, TEXT("a/") },
        { TEXT("x./y"), true, TEXT("x./y") },
        { TEXT("a/b./c/../d"), true, TEXT("a/b./d") },
        { TEXT("..a/b"), true, TEXT("..a/b") },
        { TEXT("a//b"), true, TEXT("a//b") },
        { TEXT(""), true, TEXT("") },
        { TEXT("/"), true, TEXT("/") },
        { TEXT("/Game/Config/Base.ini"), true, TEXT("/Game/Config/Base.ini") },
        { TEXT("a/b/"), true, TEXT("a/b/") },
        { TEXT("a/."), true, TEXT("a/.") },
        { TEXT("."), true, TEXT(".") },
        { TEXT("a/.../b/.x"), true, TEXT("a/.../b/.x") },
        { TEXT("../a"), false, TEXT("../a") },
        { TEXT("/../a"), false, TEXT("/../a") },
        { TEXT("a/../../b"), false, TEXT("a/../../b") },
        { TEXT("C:/.."), false, TEXT("C:/..") },
        { TEXT("C:/a/../.."), false, TEXT("C:/a/../..") },
    };
    for (const FCase& C : Cases)
    {
        FString Path = C.In;
        // The result and the rewritten string are checked separately, so a false return is also
        // shown to leave the input untouched.
        EXPECT_EQ(FPathHelpers::CollapseRelativeDirectories(Path), C.bResult) << Utf8(C.In);
        EXPECT_TEXT_EQ(Path, C.Expected) << Utf8(C.In);
    }

    // The folder split ends at a 0 character.
    FString WithZero(7, TEXT("a/b\0c/d"));
    EXPECT_TRUE(FPathHelpers::CollapseRelativeDirectories(WithZero));
    EXPECT_TEXT_EQ(WithZero, TEXT("a/b"));
}

TEST(Paths, ConvertRelativePathToFull)
{
    // The one-argument form with an absolute input only swaps backslashes for '/' and collapses
    // "x\..".
    EXPECT_TEXT_EQ(FPathHelpers::ConvertRelativePathToFull(TEXT("C:\\Games\\x\\..\\y.txt")), TEXT("C:/Games/y.txt"));
    // The two-argument form joins the relative part to the base before collapsing, so "sub/.."
    // cancels out.
    EXPECT_TEXT_EQ(FPathHelpers::ConvertRelativePathToFull(TEXT("/base/dir"), TEXT("sub/../f")), TEXT("/base/dir/f"));
    // An absolute second argument replaces the base completely.
    EXPECT_TEXT_EQ(FPathHelpers::ConvertRelativePathToFull(TEXT("/base/"), TEXT("/abs/f")), TEXT("/abs/f"));
    // A path that cannot be collapsed comes back with '/' only.
    EXPECT_TEXT_EQ(FPathHelpers::ConvertRelativePathToFull(TEXT("/base"), TEXT("..\\..\\..\\f")), TEXT("/base/../../../f"));
    const FString Executable = FPlatformProcess::GetExecutableDir();
    // A relative one-argument path is resolved against the executable's folder. The expectation
    // relies on GetExecutableDir ending in a separator.
    EXPECT_TEXT_EQ(FPathHelpers::ConvertRelativePathToFull(TEXT("f.txt")), Executable + TEXT("f.txt"));
}

TEST(Paths, IsRelativeAndIsDrive)
{
    struct FRelativeCase { const TCHAR* Path; bool bRelative; };
    // "1:x" counts as relative while "C:" and "ROOT:/x" do not, so a name before ':' only makes a
    // path absolute in the forms listed here. A single or doubled leading separator of either kind
    // is absolute.
    const FRelativeCase RelativeCases[] = {
        { TEXT("a/b"), true }, { TEXT("../a"), true }, { TEXT(""), true }, { TEXT("1:x"), true },
        { TEXT("/a"), false }, { TEXT("\\a"), false }, { TEXT("//server"), false }, { TEXT("\\\\server"), false },
        { TEXT("C:"), false }, { TEXT("c:/x"), false }, { TEXT("ROOT:/x"), false },
    };
    for (const FRelativeCase& C : RelativeCases)
    {
        EXPECT_EQ(FPathHelpers::IsRelative(C.Path), C.bRelative) << Utf8(C.Path);
    }

    struct FDriveCase { const TCHAR* Path; bool bDrive; };
    // True rows include the empty string, bare separators, a bare "\\server", and paths that
    // collapse back to a drive ("C:/a/../"). "C:/" and "\\server\share" are false.
    const FDriveCase DriveCases[] = {
        { TEXT("C:"), true }, { TEXT("\\"), true }, { TEXT("/"), true }, { TEXT("\\\\"), true }, { TEXT(""), true },
        { TEXT("\\\\server"), true }, { TEXT("C:/a/../"), true }, { TEXT("C:\\a\\..\\.."), true },
        { TEXT("C:/Windows"), false }, { TEXT("C:/"), false }, { TEXT("\\\\server\\share"), false }, { TEXT("a/b"), false },
    };
    for (const FDriveCase& C : DriveCases)
    {
        EXPECT_EQ(FPathHelpers::IsDrive(C.Path), C.bDrive) << Utf8(C.Path);
    }
}

TEST(Paths, FileNameParts)
{
    struct FCase { const TCHAR* Path; const TCHAR* Clean; const TCHAR* Base; const TCHAR* BaseKeepingPath; const TCHAR* Extension; const TCHAR* Folder; };
    // A trailing '/' makes the last folder the clean name and leaves the folder path without that
    // slash. Only the last segment can hold an extension, so "a.b/c" has none. Only the last dot
    // splits it off, so "archive.tar.gz" has base "archive.tar".
    const FCase Cases[] = {
        { TEXT("a/b/"), TEXT("b"), TEXT("b"), TEXT("a/b/"), TEXT(""), TEXT("a/b") },
        { TEXT("name"), TEXT("name"), TEXT("name"), TEXT("name"), TEXT(""), TEXT("") },
        { TEXT("a.b/c"), TEXT("c"), TEXT("c"), TEXT("a.b/c"), TEXT(""), TEXT("a.b") },
        { TEXT("x/archive.tar.gz"), TEXT("archive.tar.gz"), TEXT("archive.tar"), TEXT("x/archive.tar"), TEXT("gz"), TEXT("x") },
        { TEXT("C:\\d\\f.txt"), TEXT("f.txt"), TEXT("f"), TEXT("C:\\d\\f"), TEXT("txt"), TEXT("C:\\d") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(FPathHelpers::GetCleanFilename(C.Path), C.Clean) << Utf8(C.Path);
        EXPECT_TEXT_EQ(FPathHelpers::GetBaseFilename(C.Path, true), C.Base) << Utf8(C.Path);
        EXPECT_TEXT_EQ(FPathHelpers::GetBaseFilename(C.Path, false), C.BaseKeepingPath) << Utf8(C.Path);
        EXPECT_TEXT_EQ(FPathHelpers::GetExtension(C.Path, false), C.Extension) << Utf8(C.Path);
        EXPECT_TEXT_EQ(FPathHelpers::GetPath(C.Path), C.Folder) << Utf8(C.Path);
    }
    // With true the extension keeps its dot.
    EXPECT_TEXT_EQ(FPathHelpers::GetExtension(TEXT("archive.tar.gz"), true), TEXT(".gz"));
}

TEST(Paths, NormalizeAndRemoveDuplicateSlashes)
{
    struct FCase { const TCHAR* In; const TCHAR* Expected; };
    // One trailing separator is removed and backslashes become '/'. "C:/" and "a//" come back
    // unchanged.
    const FCase Normalize[] = {
        { TEXT("C:/"), TEXT("C:/") }, { TEXT("a//"), TEXT("a//") }, { TEXT("a/b/"), TEXT("a/b") },
        { TEXT("a\\b\\"), TEXT("a/b") }, { TEXT("a/b"), TEXT("a/b") },
    };
    for (const FCase& C : Normalize)
    {
        FString Path = C.In;
        FPathHelpers::NormalizeDirectoryName(Path);
        EXPECT_TEXT_EQ(Path, C.Expected) << Utf8(C.In);
    }
    FString Slashes = TEXT("a///b//c/d////");
    // Every run of '/' shrinks to one, including the trailing run ("////" to "/").
    FPathHelpers::RemoveDuplicateSlashes(Slashes);
    EXPECT_TEXT_EQ(Slashes, TEXT("a/b/c/d/"));
}

TEST(Paths, MakePathRelativeTo)
{
    struct FCase { const TCHAR* Path; const TCHAR* RelativeTo; bool bResult; const TCHAR* Expected; };
    // A RelativeTo without a trailing '/' has its last segment treated as a file name, so the
    // first two rows agree. Segments compare without case while the result keeps the path's own
    // case. Different drives cannot be related, so the call returns false and leaves Path as it
    // was.
    const FCase Cases[] = {
        { TEXT("/r/QVX/Content/x.pak"), TEXT("/r/QVX/Binaries/Linux/"), true, TEXT("../../Content/x.pak") },
        { TEXT("/r/QVX/Content/x.pak"), TEXT("/r/QVX/Binaries/Linux/Game.exe"), true, TEXT("../../Content/x.pak") },
        { TEXT("/R/qvx/a"), TEXT("/r/QVX/"), true, TEXT("a") },
        { TEXT("C:/G/a"), TEXT("c:/G/b/"), true, TEXT("../a") },
        { TEXT("D:/G/a"), TEXT("C:/G/b/"), false, TEXT("D:/G/a") },
    };
    for (const FCase& C : Cases)
    {
        FString Path = C.Path;
        EXPECT_EQ(FPathHelpers::MakePathRelativeTo(Path, C.RelativeTo), C.bResult) << Utf8(C.Path);
        EXPECT_TEXT_EQ(Path, C.Expected) << Utf8(C.Path);
    }
}

TEST(Paths, StandardFilenameAndRootRelativePath)
{
    const FString Root = FPathHelpers::RootDir();
    // The later concatenations rely on this trailing '/'.
    ASSERT_TRUE(Root.EndsWith(TEXT("/")));
    const FString& Relative = FPathHelpers::RelativePathToRoot();
    EXPECT_TRUE(Relative.EndsWith(TEXT("/"))) << Utf8(Relative);
    // RelativePathToRoot is the root as seen from the executable's folder, so resolving it gives
    // the root back.
    EXPECT_TEXT_EQ(FPathHelpers::ConvertRelativePathToFull(Relative), Root);

    // A file under the root becomes relative to the executable's folder.
    FString UnderRoot = Root + TEXT("QVX\\Content//x.pak");
    // The mixed and doubled separators come out as single '/' under the relative root, so
    // "QVX\Content//x.pak" becomes "QVX/Content/x.pak".
    FPathHelpers::MakeStandardFilename(UnderRoot);
    EXPECT_TEXT_EQ(UnderRoot, FPathHelpers::RelativePathToRoot() + TEXT("QVX/Content/x.pak"));

    // Network paths and rooted paths outside the root keep their form.
    const TCHAR* Kept[] = { TEXT("\\\\server\\share\\f"), TEXT("/nowhere-else/f\\g") };
    // Even the backslash in "f\g" survives, so paths outside the root are not normalized at all.
    for (const TCHAR* Path : Kept)
    {
        FString Standard = Path;
        FPathHelpers::MakeStandardFilename(Standard);
        EXPECT_TEXT_EQ(Standard, Path);
    }
}

TEST(PathsDeathTest, SandboxPath)
{
    const FString Root = FPathHelpers::RootDir();
    // The result is SandboxesDir, then '/', the sandbox name, and the path's part below the root.
    const FString Sandbox = FPathHelpers::ConvertToSandboxPath(Root + TEXT("QVX/Content/x.pak"), TEXT("Mine"));
    FString Expected = FPathHelpers::SandboxesDir() + TEXT("/Mine/QVX/Content/x.pak");
    EXPECT_TEXT_EQ(Sandbox, Expected);
    EXPECT_FALSE(FPathHelpers::SandboxesDir().EndsWith(TEXT("/")));

    // A path outside the root ends the process with code 3. The message is a regex, which is why
    // the dots are escaped.
    EXPECT_EXIT(FPathHelpers::ConvertToSandboxPath(TEXT("/elsewhere/x.pak"), TEXT("Mine")), testing::ExitedWithCode(3),
        "/elsewhere/x\\.pak does not start with .* so this is not a valid sandbox path\\.");
}

TEST(Paths, FileExistsAndTempFilename)
{
    const char* UserRoot = std::getenv("VT_USER_ROOT");
    // Checked first so a missing variable fails here instead of deep inside the path calls.
    ASSERT_TRUE(UserRoot && *UserRoot) << "the tests need VT_USER_ROOT";
    const FString Folder = FString(UserRoot) + TEXT("/PathsTest");
    // True creates any missing parent folders as well.
    IFileManager::Get().MakeDirectory(*Folder, true);

    const FString Temp = FPathHelpers::CreateTempFilename(Folder, TEXT("Pre"), TEXT(".tmp"));
    EXPECT_TRUE(Temp.StartsWith(Folder + TEXT("/Pre"), ESearchCase::CaseSensitive)) << Utf8(Temp);
    EXPECT_TRUE(Temp.EndsWith(TEXT(".tmp"), ESearchCase::CaseSensitive)) << Utf8(Temp);
    // Mid(3) skips the "Pre" prefix, leaving the generated part, which must be 32 characters of
    // 0-9 or A-F.
    const FString Digits = FPathHelpers::GetBaseFilename(Temp).Mid(3);
    ASSERT_EQ(Digits.Len(), 32);
    for (int32 Index = 0; Index < Digits.Len(); ++Index)
    {
        const TCHAR C = Digits[Index];
        EXPECT_TRUE((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F')) << Utf8(Digits);
    }
    // CreateTempFilename only picks a name and writes nothing to disk.
    EXPECT_FALSE(FPathHelpers::FileExists(Temp)) << "nothing is created";

    ASSERT_TRUE(FFileContents::SaveString(TEXT("x"), *Temp));
    EXPECT_TRUE(FPathHelpers::FileExists(Temp));
    // FileExists answers for files only, so an existing folder gives false.
    EXPECT_FALSE(FPathHelpers::FileExists(Folder)) << "a folder is not a file";
    // Removes the file so later runs start with an empty folder.
    IFileManager::Get().Delete(*Temp);
}

TEST(PathsDeathTest, UserFoldersFollowTheInstallationSwitches)
{
    // Each EXPECT_EXIT below re-runs the binary, so every scenario sees its own command line and
    // uncached folders.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Uses the same VT_USER_ROOT as the file test, with a '/' added so folder names can be
    // appended.
    const FString UserRoot = FString(std::getenv("VT_USER_ROOT")) + TEXT("/");

    // Installed (the default): every user folder lies under the user settings folder.
    EXPECT_EXIT(ExitWithCheck(TEXT("Game"), [&]
        {
            // With no switches the run counts as installed, so game folders sit under a per-game
            // folder and engine folders under a per-version and a shared engine folder.
            return FPathHelpers::ShouldSaveToUserDir()
                && FPathHelpers::GameUserDir().Equals(UserRoot + TEXT("QVX/"))
                && FPathHelpers::GameSavedDir().Equals(UserRoot + TEXT("QVX/Saved/"))
                && FPathHelpers::GeneratedConfigDir().Equals(UserRoot + TEXT("QVX/Saved/Config/"))
                && FPathHelpers::ScreenShotDir().Equals(UserRoot + TEXT("QVX/Saved/Screenshots/VidadovEdOzizuv/"))
                && FPathHelpers::EngineUserDir().Equals(UserRoot + TEXT("VantorEngine/4.7/"))
                && FPathHelpers::EngineVersionAgnosticUserDir().Equals(UserRoot + TEXT("VantorEngine/Common/"))
                && FPathHelpers::EngineSavedDir().Equals(UserRoot + TEXT("VantorEngine/4.7/Saved/"));
        }), testing::ExitedWithCode(0), "");

    // Not installed, but the engine is: the game's folders stay with the game, the engine's
    // go to the user settings folder; "UserDir=" names a folder below the game.
    EXPECT_EXIT(ExitWithCheck(TEXT("Game -NotInstalled -UserDir=Profiles/One"), [&]
        {
            // "-UserDir=" is relative to GameDir and gains a trailing '/'. Saved and log folders
            // then hang below it.
            return !FAppInfo::IsInstalled() && FAppInfo::IsEngineInstalled() && !FPathHelpers::ShouldSaveToUserDir()
                && FPathHelpers::GameUserDir().Equals(FPathHelpers::GameDir() + TEXT("Profiles/One/"))
                && FPathHelpers::GameLogDir().Equals(FPathHelpers::GameDir() + TEXT("Profiles/One/Saved/Logs/"))
                && FPathHelpers::EngineUserDir().Equals(UserRoot + TEXT("VantorEngine/4.7/"));
        }), testing::ExitedWithCode(0), "");

    // Neither installed: everything stays in the tree.
    EXPECT_EXIT(ExitWithCheck(TEXT("Game -NotInstalled -EngineNotInstalled"), [&]
        {
            // With both switches the user folders are the game and engine folders themselves.
            return !FAppInfo::IsEngineInstalled()
                && FPathHelpers::GameUserDir().Equals(FPathHelpers::GameDir())
                && FPathHelpers::EngineUserDir().Equals(FPathHelpers::EngineDir())
                && FPathHelpers::EngineSavedDir().Equals(FPathHelpers::EngineDir() + TEXT("Saved/"));
        }), testing::ExitedWithCode(0), "");

    // "SaveToUserDir" brings a run that is not installed back to the user settings folder.
    EXPECT_EXIT(ExitWithCheck(TEXT("Game -NotInstalled -SaveToUserDir -UserDir=Ignored"), [&]
        {
            // SaveToUserDir wins over -NotInstalled, and the -UserDir value plays no part.
            return FPathHelpers::ShouldSaveToUserDir() && FPathHelpers::GameUserDir().Equals(UserRoot + TEXT("QVX/"));
        }), testing::ExitedWithCode(0), "");
}

TEST(PathsDeathTest, UserFoldersNeedTheCommandLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a stored command line, a user-folder query exits with code 3 and a message naming
    // the command line.
    EXPECT_EXIT(FPathHelpers::GameSavedDir(), testing::ExitedWithCode(3), "command line");
}

TEST(Paths, ProjectFilePath)
{
    // Assumes no earlier test in this process set a project path.
    EXPECT_FALSE(FPathHelpers::IsProjectFilePathSet());
    FPathHelpers::SetProjectFilePath(TEXT("C:\\Games\\QVX\\QVX.vproject"));
    EXPECT_TRUE(FPathHelpers::IsProjectFilePathSet());
    // The stored path has its backslashes turned into '/'.
    EXPECT_TEXT_EQ(FPathHelpers::GetProjectFilePath(), TEXT("C:/Games/QVX/QVX.vproject"));
    // An empty string clears the setting.
    FPathHelpers::SetProjectFilePath(FString());
    EXPECT_FALSE(FPathHelpers::IsProjectFilePathSet());
}

TEST(PathsDeathTest, LocalizationPathsKeepTheirDefaultUntilTheConfigurationIsReady)
{
    // A fresh process, in which no configuration cache exists yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithCheck(TEXT("Game"), []
        {
            // Asked twice: the default is there once.
            FPathHelpers::EngineLocalizationPaths();
            // The earlier call must not have added a second copy of the default.
            const TArray<FString>& Engine = FPathHelpers::EngineLocalizationPaths();
            const TArray<FString>& ToolTips = FPathHelpers::ToolTipLocalizationPaths();
            // Each engine list holds one path relative to the executable, while the game list
            // starts empty.
            return Engine.Num() == 1 && Engine[0].Equals(TEXT("../../../Engine/Content/Localization/Engine"))
                && ToolTips.Num() == 1 && ToolTips[0].Equals(TEXT("../../../Engine/Content/Localization/ToolTips"))
                && FPathHelpers::GameLocalizationPaths().Num() == 0;
        }), testing::ExitedWithCode(0), "");
}
