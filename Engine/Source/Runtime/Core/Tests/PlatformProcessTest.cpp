/*
 * Exercises process and platform services: starting child programs with their output captured
 * through a pipe, to check argument splitting, inherited descriptors, working folder, start
 * failure and priority. It also covers recognising running programs, the folder getters, and the
 * directory rules run over made-up executable locations and a temporary folder tree. Stored values
 * and the machine identifier are kept under the folder named by VT_USER_ROOT, alongside small
 * services such as percent-encoding and the chunk installer. RunAndCapture reads the child's
 * output to its end before it waits for the child, and FScopedUserRootFolder points VT_USER_ROOT
 * at a test folder for one scope and then restores the old value.
 */
#include "CoreTestHelpers.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "GenericPlatform/GenericPlatformChunkInstall.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformUrl.h"

// The directory rules are tested over a made-up executable location; the public getters
// feed them the real one, which a test cannot move.
#include "../Private/HAL/PlatformDirectoryRules.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Cuts each character to its low byte, so only ASCII text comes through as written; used for
    // failure messages.
    std::string ToAsciiText(const FString& Text)
    {
        std::string Out;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            Out += static_cast<char>(Text[Index]);
        }
        return Out;
    }

    std::string MakeTempFolder()
    {
        // If mkdtemp fails, the caller gets /tmp itself rather than a fresh folder.
        char Template[] = "/tmp/ProcessTest.XXXXXX";
        return mkdtemp(Template) ? std::string(Template) : std::string("/tmp");
    }

    void MakeFolders(const std::string& Path)
    {
        // Creates each prefix that ends before a '/' and ignores errors such as an existing
        // folder. For "/a/b" the loop walks "/a/b/": the leading '/' is skipped because Partial is
        // still empty, then mkdir runs for "/a" and "/a/b".
        std::string Partial;
        for (char Character : Path + "/")
        {
            if (Character == '/' && !Partial.empty())
            {
                mkdir(Partial.c_str(), 0755);
            }
            Partial += Character;
        }
    }

    class FScopedUserRootFolder
    {
    public:
        explicit FScopedUserRootFolder(const std::string& Folder)
        {
            // Remembers whether the variable was set, so the destructor can restore it or unset
            // it.
            if (const char* Previous = std::getenv("VT_USER_ROOT"))
            {
                bHadPrevious = true;
                PreviousValue = Previous;
            }
            setenv("VT_USER_ROOT", Folder.c_str(), 1);
        }
        ~FScopedUserRootFolder()
        {
            if (bHadPrevious)
            {
                setenv("VT_USER_ROOT", PreviousValue.c_str(), 1);
            }
            else
            {
                unsetenv("VT_USER_ROOT");
            }
        }

    private:
        bool bHadPrevious = false;
        std::string PreviousValue;
    };

    // Runs the program with its output in a pipe; returns everything it wrote once it closed
    // its end, and waits (without sleeping) until it has ended.
    std::string RunAndCapture(const TCHAR* Program, const TCHAR* Parms)
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
        {
            return "<no pipe>";
        }
        uint32 ProcessId = 1;
        // The pipe's write end becomes the child's output.
        FProcHandle Handle = FPlatformProcess::CreateProc(Program, Parms, false, false, false, &ProcessId, 0, nullptr, Pipe[1]);
        // The parent's copy of the write end is closed at once; otherwise the read below would
        // never see end-of-file, because the pipe would stay open after the child exits.
        close(Pipe[1]);
        std::string Output;
        if (!Handle.IsValid())
        {
            close(Pipe[0]);
            return "<not started>";
        }
        char Buffer[256];
        ssize_t Count;
        // All output is drained before waiting, so a child with more output than the pipe holds is
        // not left blocked on its write.
        while ((Count = read(Pipe[0], Buffer, sizeof(Buffer))) > 0)
        {
            Output.append(Buffer, static_cast<std::size_t>(Count));
        }
        close(Pipe[0]);
        // Busy-waits, yielding the processor, until the child has ended, then releases the handle.
        while (FPlatformProcess::IsProcRunning(Handle))
        {
            sched_yield();
        }
        FPlatformProcess::CloseProc(Handle);
        return Output;
    }
}

// printf repeats its format for every argument, so each argument the child received shows up in
// its own brackets.
TEST(PlatformProcess, ArgumentsReachTheChildUnchangedAndUnshelled)
{
    struct FCase { const TCHAR* Parms; const char* Expected; };
    // Quotes group words and are removed. A quote escaped with a backslash, or doubled inside
    // quotes, stays as text. Two backslashes mid-word stay two, while four before a closing quote
    // become two.
    const FCase Cases[] = {
        { TEXT("\"[%s]\" plain \"two words\""), "[plain][two words]" },
        { TEXT("\"[%s]\" say\\\"hi\\\" \"in \"\"quotes\"\"\""), "[say\"hi\"][in \"quotes\"]" },
        { TEXT("\"[%s]\" a\\\\b \"c\\\\\\\\\" "), "[a\\\\b][c\\\\]" },
        // Shell syntax is plain text: nothing is run, expanded or redirected.
        { TEXT("\"[%s]\" \"$(echo no);\" `id` >file *"), "[$(echo no);][`id`][>file][*]" },
        // Trailing blanks make no empty argument: printf then fills "%s" once with nothing.
        { TEXT("\"[%s]\"   \t  "), "[]" },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RunAndCapture(TEXT("/usr/bin/printf"), C.Parms), C.Expected) << ToAsciiText(C.Parms);
    }
}

TEST(PlatformProcess, ChildInheritsNoOtherDescriptorsAndStartsInTheWorkingDirectory)
{
    // The descriptor at 200 is opened by the parent and must not show up among the child's open
    // descriptors.
    const int Leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(Leaked, 0);
    ASSERT_EQ(dup2(Leaked, 200), 200);
    close(Leaked);
    const std::string Descriptors = RunAndCapture(TEXT("/bin/ls"), TEXT("/proc/self/fd"));
    close(200);
    EXPECT_EQ(Descriptors.find("200"), std::string::npos) << Descriptors;
    // Descriptor 1, the child's output, is still listed.
    EXPECT_NE(Descriptors.find("1\n"), std::string::npos) << Descriptors;

    const std::string Folder = MakeTempFolder();
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const FString WorkingDir = FString(FUtf8ToWide(Folder.c_str()).Get());
    // Empty arguments, with the temporary folder as working folder; pwd prints that folder and a
    // newline.
    FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/pwd"), TEXT(""), false, false, false, nullptr, 0, *WorkingDir, Pipe[1]);
    close(Pipe[1]);
    ASSERT_TRUE(Handle.IsValid());
    char Buffer[512] = {};
    std::string Output;
    ssize_t Count;
    while ((Count = read(Pipe[0], Buffer, sizeof(Buffer))) > 0)
    {
        Output.append(Buffer, static_cast<std::size_t>(Count));
    }
    close(Pipe[0]);
    EXPECT_EQ(Output, Folder + "\n");
    while (FPlatformProcess::IsProcRunning(Handle))
    {
        sched_yield();
    }
    FPlatformProcess::CloseProc(Handle);
}

TEST(PlatformProcess, RunningStateFailuresAndPriority)
{
    FProcHandle Empty;
    // A default-constructed handle is never running.
    EXPECT_FALSE(FPlatformProcess::IsProcRunning(Empty));

    uint32 ProcessId = 77;
    // A program that cannot be started yields an invalid handle and resets ProcessId from 77 to 0.
    FProcHandle Missing = FPlatformProcess::CreateProc(TEXT("/nonexistent/program"), TEXT("a"), false, false, false, &ProcessId, 0, nullptr, -1);
    EXPECT_FALSE(Missing.IsValid());
    EXPECT_EQ(ProcessId, 0u);

    // Lowered priorities need no privilege: below normal and idle.
    struct FCase { int32 Modifier; int Nice; };
    // Modifier -1 should give nice value 5 and -5 nice value 19; only lowering is tried, since
    // raising priority needs privilege.
    for (const FCase& C : { FCase{ -1, 5 }, FCase{ -5, 19 } })
    {
        FProcHandle Sleeper = FPlatformProcess::CreateProc(TEXT("/bin/sleep"), TEXT("30"), false, false, false, &ProcessId, C.Modifier, nullptr, -1);
        ASSERT_TRUE(Sleeper.IsValid());
        ASSERT_NE(ProcessId, 0u);
        EXPECT_TRUE(FPlatformProcess::IsProcRunning(Sleeper));
        // errno is cleared because getpriority can return -1 as a real value.
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, ProcessId), C.Nice) << C.Modifier;
        // The child is killed outright, then polled until it has ended.
        kill(static_cast<pid_t>(ProcessId), SIGKILL);
        while (FPlatformProcess::IsProcRunning(Sleeper))
        {
            sched_yield();
        }
        // Once seen ended it stays ended.
        EXPECT_FALSE(FPlatformProcess::IsProcRunning(Sleeper));
        FPlatformProcess::CloseProc(Sleeper);
        // CloseProc leaves the handle invalid.
        EXPECT_FALSE(Sleeper.IsValid());
    }
}

TEST(PlatformProcess, IsApplicationRunningMatchesTheExecutableName)
{
    const FString Self = FPlatformProcess::ExecutableName(false);
    ASSERT_FALSE(Self.IsEmpty());
    EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(*Self));
    // A trailing .exe is accepted in either case.
    EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(*(Self + TEXT(".exe"))));
    EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(*(Self + TEXT(".EXE"))));
    // The name itself is compared with letter case.
    EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(*Self.ToUpper()));
    EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(TEXT("NoSuchProgramHere")));
}

TEST(PlatformProcess, NamesAndUserFolders)
{
    // Called with true, it gives the test program's name as built.
    EXPECT_EQ(ToAsciiText(FPlatformProcess::ExecutableName(true)), "CoreTests");
    EXPECT_TRUE(FString(FPlatformProcess::GetExecutableDir()).EndsWith(TEXT("/")));
    EXPECT_TRUE(FPlatformProcess::GetUserLocalAppDataDir().EndsWith(TEXT("/")));
    EXPECT_TRUE(FPlatformProcess::GetSharedAppDataDir().EndsWith(TEXT("/Tarnwell/")));
    EXPECT_EQ(FString(FPlatformProcess::GetBinariesSubdirectory()), FString(TEXT("Win32")));
    EXPECT_TRUE(FPlatformProcess::ModulesDirectory().EndsWith(TEXT("Binaries/Win32")));
    // Any library name gives no handle and an API version of -1.
    EXPECT_EQ(FPlatformProcess::GetDllHandle(TEXT("anything.so")), nullptr);
    EXPECT_EQ(FPlatformProcess::ReadBinaryApiVersion(TEXT("anything.so")), -1);

    const FString Filtered = FPlatformProcess::GetLoginName(true);
    // The filtered login name equals the raw one passed through FilterLoginName, which drops
    // spaces and hyphens, as the fixed case shows.
    EXPECT_EQ(Filtered, PlatformDirectoryRules::FilterLoginName(FPlatformProcess::GetLoginName(false)));
    EXPECT_EQ(PlatformDirectoryRules::FilterLoginName(TEXT("Jo Smith-2")), FString(TEXT("JoSmith2")));
}

TEST(PlatformDirectoryRules, ExecutableDirFromModulePath)
{
    struct FCase { const TCHAR* In; const TCHAR* Expected; };
    // Backslashes become '/', ".." is folded into its parent, and the file name is cut off,
    // leaving a trailing '/'; a bare file name gives an empty folder.
    const FCase Cases[] = {
        { TEXT("C:\\Games\\Bin\\App.exe"), TEXT("C:/Games/Bin/") },
        { TEXT("/g/QVX/Binaries/Win32/QVX"), TEXT("/g/QVX/Binaries/Win32/") },
        { TEXT("/g/x/../Bin/App"), TEXT("/g/Bin/") },
        { TEXT("App.exe"), TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(PlatformDirectoryRules::ExecutableDirFromModulePath(C.In), FString(C.Expected)) << ToAsciiText(C.In);
    }
}

TEST(PlatformDirectoryRules, EngineRootAndGameFromAFakeTree)
{
    const std::string Root = MakeTempFolder();
    const FString RootText = FString(FUtf8ToWide(Root.c_str()).Get()) + TEXT("/");
    const FString ExeDir = RootText + TEXT("MyGame/Binaries/Win32/");
    // The executable folder sits three levels below the temporary root, in MyGame/Binaries/Win32.
    MakeFolders(Root + "/MyGame/Binaries/Win32");

    // No engine anywhere: the candidate still stands.
    EXPECT_EQ(PlatformDirectoryRules::EngineDirectoryFor(ExeDir, RootText + TEXT("Installed/Engine/")), FString(TEXT("../../../Engine/")));
    // Only the installed engine has binaries.
    MakeFolders(Root + "/Installed/Engine/Binaries");
    EXPECT_EQ(PlatformDirectoryRules::EngineDirectoryFor(ExeDir, RootText + TEXT("Installed/Engine/")), RootText + TEXT("Installed/Engine/"));
    MakeFolders(Root + "/Engine/Binaries");
    // With Engine/Binaries beside the game as well, the relative sibling engine wins over the
    // installed one.
    const FString EngineDir = PlatformDirectoryRules::EngineDirectoryFor(ExeDir, RootText + TEXT("Installed/Engine/"));
    EXPECT_EQ(EngineDir, FString(TEXT("../../../Engine/")));

    // Gives back the temporary root with its trailing '/'; the game folder then comes relative to
    // the executable folder, three levels up.
    const FString RootDir = PlatformDirectoryRules::RootDirectoryFor(EngineDir, ExeDir, TEXT("MyGame"));
    EXPECT_EQ(RootDir, RootText);
    EXPECT_EQ(PlatformDirectoryRules::GameDirectoryFor(ExeDir, RootDir, TEXT("MyGame")), FString(TEXT("../../../MyGame/")));

    // Without "/Engine" in the engine directory the root comes from the executable's path.
    struct FCase { const TCHAR* Exe; const TCHAR* Expected; };
    // The game name is passed in lowercase; the second case keeps its ".." parts, and the third
    // comes back without a trailing '/'.
    const FCase Cases[] = {
        { TEXT("/g/MyGame/Binaries/Win32/"), TEXT("/g/") },
        { TEXT("/g/x/../Binaries/Win32/"), TEXT("/g/x/../../") },
        { TEXT("/g/elsewhere/"), TEXT("/g/elsewhere") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(PlatformDirectoryRules::RootDirectoryFor(TEXT("/opt/Eng/"), C.Exe, TEXT("mygame")), FString(C.Expected)) << ToAsciiText(C.Exe);
    }
}

TEST(PlatformDirectoryRules, PrependSearchDirectory)
{
    struct FCase { const TCHAR* Directory; const TCHAR* OldPath; const TCHAR* Expected; };
    // The folder loses its trailing '/' and its backslashes. An entry already in the path is
    // removed even when its case differs ("/x" for "/X"), empty entries stay, and an empty old
    // path gives the folder alone.
    const FCase Cases[] = {
        { TEXT("/X/"), TEXT("/x:/Y"), TEXT("/X:/Y") },
        { TEXT("/X"), TEXT("/Y::/X"), TEXT("/X:/Y:") },
        { TEXT("/X/"), TEXT(""), TEXT("/X") },
        { TEXT("\\opt\\lib\\"), TEXT("/usr/bin"), TEXT("/opt/lib:/usr/bin") },
    };
    for (const FCase& C : Cases)
    {
        const FString Once = PlatformDirectoryRules::PrependSearchDirectory(C.Directory, C.OldPath);
        EXPECT_EQ(Once, FString(C.Expected)) << ToAsciiText(C.Directory) << " " << ToAsciiText(C.OldPath);
        // A second call leaves the directory once, at the front.
        EXPECT_EQ(PlatformDirectoryRules::PrependSearchDirectory(C.Directory, Once), Once);
    }
}

TEST(GenericPlatformMisc, StoredValuesAndMachineGuid)
{
    const std::string Folder = MakeTempFolder();
    // The machine identifier is computed once per process and other tests may have asked for
    // it already, so its first computation is checked in a freshly started child process.
    const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style starts the child by running the test program again, so the child has
    // not yet computed the identifier; the old style is restored afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // gtest checks only the child's exit code here, so every condition is folded into bHolds and
    // reported as exit code 0 or 1.
    EXPECT_EXIT(
        {
            bool bHolds = true;
            {
                // A file where the folder should be: nothing can be stored.
                FScopedUserRootFolder Blocked(Folder + "/blocked/sub");
                FILE* Blocker = std::fopen((Folder + "/blocked").c_str(), "w");
                bHolds = bHolds && Blocker != nullptr;
                if (Blocker != nullptr)
                {
                    std::fclose(Blocker);
                }
                bHolds = bHolds && !FPlatformMisc::SetStoredValue(TEXT("S"), TEXT("T"), TEXT("K"), TEXT("V"));
                bHolds = bHolds && !FPlatformMisc::GetMachineGuid().IsValid();
            }
            FScopedUserRootFolder ChildRoot(Folder);
            // The next call tries again and keeps what it stored.
            const FGuid Machine = FPlatformMisc::GetMachineGuid();
            FString Stored;
            bHolds = bHolds && Machine.IsValid()
                && FPlatformMisc::ReadStoredValue(TEXT("Tarnwell Games"), TEXT("Vantor Engine/Identifiers"), TEXT("MachineId"), Stored)
                && Stored == Machine.ToString(EGuidFormats::Digits)
                && FPlatformMisc::GetMachineGuid() == Machine;
            std::exit(bHolds ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, SavedStyle);
    // From here the parent stores under the same folder the child used.
    FScopedUserRootFolder UserRoot(Folder);

    // No account id has been stored yet, so the getter returns empty.
    EXPECT_TRUE(FPlatformMisc::GetStoredAccountId().IsEmpty());
    ASSERT_TRUE(FPlatformMisc::SetStoredValue(TEXT("Tarnwell Games"), TEXT("Vantor Engine/Identifiers"), TEXT("AccountId"), TEXT("acc-1")));
    EXPECT_EQ(FPlatformMisc::GetStoredAccountId(), FString(TEXT("acc-1")));

    // '/' in the store id or the section nests keys: both spellings name one key.
    ASSERT_TRUE(FPlatformMisc::SetStoredValue(TEXT("A/B"), TEXT("C"), TEXT("Key"), TEXT("Value")));
    FString Read;
    EXPECT_TRUE(FPlatformMisc::ReadStoredValue(TEXT("A"), TEXT("B/C"), TEXT("Key"), Read));
    EXPECT_EQ(Read, FString(TEXT("Value")));
    // A key that was never written is reported missing.
    EXPECT_FALSE(FPlatformMisc::ReadStoredValue(TEXT("A/B"), TEXT("C"), TEXT("Other"), Read));
}

TEST(GenericPlatformMisc, SmallServices)
{
    // Unreserved characters stay. Others become %XX with uppercase hex over their UTF-8 bytes, so
    // the two-byte u with diaeresis becomes %C3%BC.
    EXPECT_EQ(FPlatformUrl::PercentEncode(FString(TEXT("a b/\u00FC"))), FString(TEXT("a%20b%2F%C3%BC")));
    EXPECT_EQ(FPlatformUrl::PercentEncode(FString(TEXT("-_.~Az09"))), FString(TEXT("-_.~Az09")));

    struct FCase { int32 Code; const TCHAR* Name; };
    // Codes 1 to 5 have names; 0 and values above, such as 6, give Unknown.
    const FCase Cases[] = { { 0, TEXT("Unknown") }, { 1, TEXT("Debug") }, { 2, TEXT("DebugGame") }, { 3, TEXT("Development") },
        { 4, TEXT("Shipping") }, { 5, TEXT("Test") }, { 6, TEXT("Unknown") } };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FString(BuildConfigurationName(C.Code)), FString(C.Name)) << C.Code;
    }

    // The same installer object comes back on each call. It reports every chunk as local and
    // complete: 100 percent, and 0 for the unsupported ETA.
    IPlatformChunkInstall* Installer = FPlatformMisc::GetChunkInstaller();
    ASSERT_NE(Installer, nullptr);
    EXPECT_EQ(Installer, FPlatformMisc::GetChunkInstaller());
    EXPECT_EQ(Installer->GetChunkLocation(12), EChunkLocation::LocalFast);
    EXPECT_TRUE(Installer->GetProgressReportingTypeSupported(EChunkProgressReportingType::PercentageComplete));
    EXPECT_FALSE(Installer->GetProgressReportingTypeSupported(EChunkProgressReportingType::ETA));
    EXPECT_EQ(Installer->GetChunkProgress(3, EChunkProgressReportingType::PercentageComplete), 100.0f);
    EXPECT_EQ(Installer->GetChunkProgress(3, EChunkProgressReportingType::ETA), 0.0f);

    // The address text is lowercase with an even length, and the device id made from it is 32
    // characters long.
    const FString Mac = FPlatformMisc::GetMacAddressText();
    EXPECT_EQ(Mac.Len() % 2, 0);
    EXPECT_EQ(Mac, Mac.ToLower());
    EXPECT_EQ(FPlatformMisc::GetDeviceIdFromMac().Len(), 32);
}
