/*
 * Tests the psapi layer over Linux on the current process: module enumeration with the executable
 * first, name and information queries, refusal of foreign handles and unknown modules, process
 * enumeration, lookup of functions by name through LoadLibraryW and GetProcAddress, and
 * GetFullPathNameA normalisation. ModuleProbe gives an address that must fall inside the
 * executable's reported image.
 */
#include "Psapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // noinline keeps a real function body whose address lies in the executable.
    __attribute__((noinline)) int ModuleProbe(int Value)
    {
        return Value + 1;
    }
}

TEST(Psapi, ModulesListTheExecutableFirst)
{
    DWORD Needed = 0;
    // A null array with size 0 only reports the bytes needed for the whole list.
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), nullptr, 0, &Needed));
    ASSERT_GE(Needed, 2 * sizeof(HMODULE)) << "the executable and at least the C library";
    // Four spare slots and the sentinel 0x1 show whether a call writes past the size it was given.
    std::vector<HMODULE> Modules(Needed / sizeof(HMODULE) + 4, reinterpret_cast<HMODULE>(0x1));
    DWORD NeededAgain = 0;
    // A list that does not fit: the first entries are filled, the size of the whole is told.
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), Modules.data(), sizeof(HMODULE), &NeededAgain));
    EXPECT_EQ(NeededAgain, Needed);
    // With room for one handle only slot 0 is written; slot 1 must keep the sentinel.
    EXPECT_EQ(Modules[1], reinterpret_cast<HMODULE>(0x1));
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), Modules.data(), Needed, &NeededAgain));

    char ExecutablePath[4096] = {};
    // readlink writes no terminator, hence the zeroed buffer and the size minus one.
    ASSERT_GT(readlink("/proc/self/exe", ExecutablePath, sizeof(ExecutablePath) - 1), 0);
    char Path[4096] = {};
    EXPECT_EQ(GetModuleFileNameExA(GetCurrentProcess(), Modules[0], Path, sizeof(Path)), std::strlen(ExecutablePath));
    EXPECT_STREQ(Path, ExecutablePath);
    char Name[64] = {};
    // 18 is the length of "CompatDbgHelpTests": 6 + 7 + 5 characters.
    EXPECT_EQ(GetModuleBaseNameA(GetCurrentProcess(), Modules[0], Name, sizeof(Name)), 18u);
    EXPECT_STREQ(Name, "CompatDbgHelpTests");
    // A 7-character buffer holds 6 characters plus the terminator, so the name is cut to "Compat"
    // and 6 is returned.
    EXPECT_EQ(GetModuleBaseNameA(GetCurrentProcess(), Modules[0], Name, 7), 6u);
    EXPECT_STREQ(Name, "Compat");

    bool bFoundLibc = false;
    for (DWORD Index = 0; Index < Needed / sizeof(HMODULE); ++Index)
    {
        MODULEINFO Info = {};
        ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), Modules[Index], &Info, sizeof(Info)));
        // A module handle is the module's base address.
        EXPECT_EQ(Info.lpBaseOfDll, Modules[Index]);
        EXPECT_GT(Info.SizeOfImage, 0u);
        GetModuleBaseNameA(GetCurrentProcess(), Modules[Index], Name, sizeof(Name));
        // The prefix match accepts any name that starts with "libc.so", whatever follows.
        bFoundLibc = bFoundLibc || std::strncmp(Name, "libc.so", 7) == 0;
    }
    EXPECT_TRUE(bFoundLibc);

    MODULEINFO Info = {};
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), Modules[0], &Info, sizeof(Info)));
    const char* Probe = reinterpret_cast<const char*>(&ModuleProbe);
    const char* Base = static_cast<const char*>(Info.lpBaseOfDll);
    EXPECT_TRUE(Probe >= Base && Probe < Base + Info.SizeOfImage);
    // The entry point must also lie within the executable's image.
    EXPECT_TRUE(Info.EntryPoint >= Info.lpBaseOfDll && static_cast<const char*>(Info.EntryPoint) < Base + Info.SizeOfImage);
}

TEST(Psapi, RefusesOtherProcessesAndUnknownModules)
{
    DWORD Needed = 0;
    HMODULE Module = nullptr;
    // 0x1234 is not the current-process handle, so enumeration fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(EnumProcessModules(reinterpret_cast<HANDLE>(0x1234), &Module, sizeof(Module), &Needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    char Path[64];
    // 0x10 is no module's base, so the lookup returns 0 and ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetModuleFileNameExA(GetCurrentProcess(), reinterpret_cast<HMODULE>(0x10), Path, sizeof(Path)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    MODULEINFO Info;
    // A size one byte short of MODULEINFO is refused.
    EXPECT_FALSE(GetModuleInformation(GetCurrentProcess(), nullptr, &Info, sizeof(Info) - 1));
}

TEST(Psapi, ProcessesIncludeThisOne)
{
    std::vector<DWORD> Ids(65536);
    DWORD Returned = 0;
    ASSERT_TRUE(EnumProcesses(Ids.data(), static_cast<DWORD>(Ids.size() * sizeof(DWORD)), &Returned));
    // Returned counts bytes, so it is divided by sizeof(DWORD) to get the number of ids.
    Ids.resize(Returned / sizeof(DWORD));
    EXPECT_NE(std::find(Ids.begin(), Ids.end(), static_cast<DWORD>(getpid())), Ids.end());
    DWORD One = 0;
    // A one-slot buffer still succeeds and reports one id's worth of bytes: the list is cut, not
    // refused.
    ASSERT_TRUE(EnumProcesses(&One, sizeof(One), &Returned));
    EXPECT_EQ(Returned, sizeof(DWORD));
}

TEST(Psapi, LibraryFunctionsResolveByName)
{
    HMODULE Library = LoadLibraryW(u"PSAPI.DLL");
    ASSERT_NE(Library, nullptr);
    // The module name matches regardless of case, and the extension is optional; both names give
    // the same handle.
    EXPECT_EQ(LoadLibraryW(u"psapi"), Library);
    struct FCase
    {
        const char* Name;
        FARPROC Expected;
    };
    const FCase Cases[] = {
        {"EnumProcesses", reinterpret_cast<FARPROC>(&EnumProcesses)},
        {"EnumProcessModules", reinterpret_cast<FARPROC>(&EnumProcessModules)},
        {"GetModuleFileNameExA", reinterpret_cast<FARPROC>(&GetModuleFileNameExA)},
        {"GetModuleBaseNameA", reinterpret_cast<FARPROC>(&GetModuleBaseNameA)},
        {"GetModuleInformation", reinterpret_cast<FARPROC>(&GetModuleInformation)},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetProcAddress(Library, Case.Name), Case.Expected) << Case.Name;
    }
    // Function names must match case exactly; a miss sets ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetProcAddress(Library, "enumprocesses"), nullptr) << "function names match exactly";
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(Library));

    EXPECT_EQ(LoadLibraryW(u"PSAPI.DLLX"), nullptr);
    // Only the psapi name is known to LoadLibraryW here; dbghelp.dll is not found.
    EXPECT_EQ(LoadLibraryW(u"dbghelp.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x10), "EnumProcesses"), nullptr);

    const UINT Previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    // SetErrorMode returns the previous mode, so restoring Previous hands back the mode just set.
    EXPECT_EQ(SetErrorMode(Previous), SEM_NOOPENFILEERRORBOX);
}

TEST(Psapi, FullPathNamesAreNormalised)
{
    char WorkingDirectory[4096];
    ASSERT_NE(getcwd(WorkingDirectory, sizeof(WorkingDirectory)), nullptr);
    const std::string Cwd = WorkingDirectory;
    struct FCase
    {
        const char* In;
        std::string Expected;
        const char* FilePart;
    };
    // These cases resolve "." and ".." and collapse doubled slashes, stop ".." at the root, and
    // join relative paths to the working directory without doubling "/" when it is the root; a
    // trailing slash keeps the path and leaves no file part.
    const FCase Cases[] = {
        {"/a/b/../c/./lib.so", "/a/c/lib.so", "lib.so"},
        {"/a//b/", "/a/b/", nullptr},
        {"/../..", "/", nullptr},
        {"x/y.so", (Cwd == "/" ? "" : Cwd) + "/x/y.so", "y.so"},
    };
    for (const FCase& Case : Cases)
    {
        char Buffer[4096];
        // The sentinel 0x1 shows that the call writes FilePart, null included.
        char* FilePart = reinterpret_cast<char*>(0x1);
        EXPECT_EQ(GetFullPathNameA(Case.In, sizeof(Buffer), Buffer, &FilePart), Case.Expected.size()) << Case.In;
        EXPECT_EQ(std::string(Buffer), Case.Expected) << Case.In;
        if (Case.FilePart == nullptr)
        {
            EXPECT_EQ(FilePart, nullptr) << Case.In;
        }
        else
        {
            ASSERT_NE(FilePart, nullptr);
            EXPECT_STREQ(FilePart, Case.FilePart) << Case.In;
        }
    }
    char Small[4] = {'K', 'K', 'K', 'K'};
    // "/abc/def" is 8 characters and needs 9 with the terminator; the 4-byte buffer is too small,
    // so it stays untouched.
    EXPECT_EQ(GetFullPathNameA("/abc/def", sizeof(Small), Small, nullptr), 9u) << "the size needed, terminator included";
    EXPECT_EQ(Small[0], 'K');
    // An empty path gives 0.
    EXPECT_EQ(GetFullPathNameA("", sizeof(Small), Small, nullptr), 0u);
}
