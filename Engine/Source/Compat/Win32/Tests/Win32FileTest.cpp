// Tests of the Win32 file functions over POSIX, each in a fresh temporary folder (under
// $VT_USER_ROOT when set, else /tmp), removed afterwards.
#include <sys/stat.h>
#undef st_atime
#undef st_mtime
#undef st_ctime

#include "Win32File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
    // Copies each char into one UTF-16 unit. The non-ASCII test builds its UTF-16 name directly
    // instead.
    std::u16string Widen(const std::string& Text)
    {
        // The test paths are ASCII.
        return std::u16string(Text.begin(), Text.end());
    }

    // Removes a path depth first: a folder's entries go before the folder, since rmdir only
    // removes empty folders. Anything opendir cannot open is taken as a file, its mode is reset to
    // 0644, and it is unlinked. Failures are ignored, so a missing path does nothing.
    void RemoveTree(const std::string& Path)
    {
        if (DIR* Handle = opendir(Path.c_str()))
        {
            while (dirent* Entry = readdir(Handle))
            {
                const std::string Name = Entry->d_name;
                if (Name != "." && Name != "..")
                {
                    RemoveTree(Path + "/" + Name);
                }
            }
            closedir(Handle);
            rmdir(Path.c_str());
        }
        else
        {
            chmod(Path.c_str(), 0644);
            unlink(Path.c_str());
        }
    }

    // Fixture that gives every test its own new folder in Dir, created in SetUp and removed with
    // its contents in TearDown, so tests share no files.
    class Win32File : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const char* Root = std::getenv("VT_USER_ROOT");
            // An unset or empty VT_USER_ROOT falls back to /tmp. mkdtemp replaces the trailing six
            // X characters in place, which is why the writable data() is passed.
            std::string Template = std::string(Root && *Root ? Root : "/tmp") + "/win32file-XXXXXX";
            // A fatal failure here stops the test before its body runs.
            ASSERT_NE(mkdtemp(Template.data()), nullptr);
            Dir = Template;
        }

        void TearDown() override { RemoveTree(Dir); }

        // Full path of a name inside the test folder, in the form the Win32 functions receive.
        std::u16string Path(const char* Name) const { return Widen(Dir + "/" + Name); }

        // Writes a file with plain POSIX calls, outside the layer under test, so setup does not
        // depend on what is being tested. A failed ASSERT only returns from this helper; the
        // calling test goes on.
        void WriteRaw(const char* Name, const std::string& Contents) const
        {
            const int Fd = open((Dir + "/" + Name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(Fd, 0);
            ASSERT_EQ(write(Fd, Contents.data(), Contents.size()), static_cast<ssize_t>(Contents.size()));
            close(Fd);
        }

        // Reads a file through POSIX in 256-byte chunks until read returns 0 or fails. A file that
        // cannot be opened yields the text <missing>, which the expectation tables compare
        // against.
        std::string ReadRaw(const char* Name) const
        {
            std::string Result;
            const int Fd = open((Dir + "/" + Name).c_str(), O_RDONLY);
            if (Fd < 0)
            {
                return "<missing>";
            }
            char Buffer[256];
            ssize_t Read;
            while ((Read = read(Fd, Buffer, sizeof(Buffer))) > 0)
            {
                Result.append(Buffer, static_cast<std::size_t>(Read));
            }
            close(Fd);
            return Result;
        }

        std::string Dir;
    };

    TEST_F(Win32File, DispositionsCreateTruncateOrKeep)
    {
        struct FCase
        {
            DWORD Disposition;
            bool bFileExists;
            bool bOpens;
            DWORD Error;            // the last error after the call
            const char* Contents;   // the file afterwards
        };
        // Each row traces one call. CREATE_ALWAYS on an existing file succeeds, truncates "old" to
        // nothing and still reports ERROR_ALREADY_EXISTS. OPEN_ALWAYS on an existing file reports
        // the same error but keeps "old". A failed open must not create the file, hence <missing>.
        const FCase Cases[] = {
            { CREATE_NEW,        false, true,  ERROR_SUCCESS,        "" },
            { CREATE_NEW,        true,  false, ERROR_FILE_EXISTS,    "old" },
            { CREATE_ALWAYS,     false, true,  ERROR_SUCCESS,        "" },
            { CREATE_ALWAYS,     true,  true,  ERROR_ALREADY_EXISTS, "" },
            { OPEN_EXISTING,     false, false, ERROR_FILE_NOT_FOUND, "<missing>" },
            { OPEN_EXISTING,     true,  true,  ERROR_SUCCESS,        "old" },
            { OPEN_ALWAYS,       false, true,  ERROR_SUCCESS,        "" },
            { OPEN_ALWAYS,       true,  true,  ERROR_ALREADY_EXISTS, "old" },
            { TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>" },
            { TRUNCATE_EXISTING, true,  true,  ERROR_SUCCESS,        "" },
        };
        int Index = 0;
        for (const FCase& C : Cases)
        {
            // A new name per row (f0, f1, ...) keeps each row from seeing the files of earlier
            // rows.
            const std::string Name = "f" + std::to_string(Index++);
            if (C.bFileExists)
            {
                WriteRaw(Name.c_str(), "old");
            }
            HANDLE File = CreateFileW(Path(Name.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, C.Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_EQ(File != INVALID_HANDLE_VALUE, C.bOpens) << Name;
            // Checked after successes too. The test never resets the last error, so a successful
            // call must itself leave the error its row expects, ERROR_SUCCESS included.
            EXPECT_EQ(GetLastError(), C.Error) << Name;
            if (File != INVALID_HANDLE_VALUE)
            {
                EXPECT_TRUE(CloseHandle(File));
            }
            // Read through POSIX after the handle is closed.
            EXPECT_EQ(ReadRaw(Name.c_str()), C.Contents) << Name;
        }
    }

    TEST_F(Win32File, ReadWriteAndSeekWithHighWord)
    {
        HANDLE File = CreateFileW(Path("data").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(File, INVALID_HANDLE_VALUE);
        DWORD Done = 0;
        ASSERT_TRUE(WriteFile(File, "0123456789", 10, &Done, nullptr));
        EXPECT_EQ(Done, 10u);

        // Seek to 4 GiB + 3 through the high word: the position needs 33 bits.
        LONG High = 1;
        // High 1 and low 3 form the 64-bit offset 4294967296 + 3. The low word comes back as the
        // return value, and the high word is written back through High. The size check below shows
        // that seeking past the end does not grow the file.
        const DWORD Low = SetFilePointer(File, 3, &High, FILE_BEGIN);
        EXPECT_EQ(Low, 3u);
        EXPECT_EQ(High, 1);
        // A valid low word can equal INVALID_SET_FILE_POINTER, so success must leave ERROR_SUCCESS
        // for callers to tell the two apart.
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

        // Negative distances reach back from the end; reading at the end gives 0 bytes.
        High = -1;
        // High -1 with low -4 form the 64-bit distance -4; from the end of the 10-byte file that
        // is offset 6.
        ASSERT_EQ(SetFilePointer(File, -4, &High, FILE_END), 6u);
        char Buffer[16] = {};
        // Buffer was zeroed, so the 4 bytes read from offset 6 form a terminated string.
        ASSERT_TRUE(ReadFile(File, Buffer, sizeof(Buffer), &Done, nullptr));
        EXPECT_EQ(Done, 4u);
        EXPECT_STREQ(Buffer, "6789");
        ASSERT_TRUE(ReadFile(File, Buffer, 4, &Done, nullptr));
        EXPECT_EQ(Done, 0u);

        // A seek before the start fails and leaves the position alone.
        High = -1;
        // After reading to the end the position is 10. 10 - 100 is negative, so the call fails.
        EXPECT_EQ(SetFilePointer(File, -100, &High, FILE_CURRENT), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
        LARGE_INTEGER Zero;
        Zero.QuadPart = 0;
        LARGE_INTEGER Where;
        // A zero move from FILE_CURRENT reports the position without changing it.
        ASSERT_TRUE(SetFilePointerEx(File, Zero, &Where, FILE_CURRENT));
        EXPECT_EQ(Where.QuadPart, 10);
        LARGE_INTEGER Size;
        ASSERT_TRUE(GetFileSizeEx(File, &Size));
        // Still 10 bytes: the seek to 4 GiB + 3 wrote nothing.
        EXPECT_EQ(Size.QuadPart, 10);
        EXPECT_TRUE(CloseHandle(File));
    }

    TEST_F(Win32File, HandleAccessIsEnforced)
    {
        WriteRaw("f", "abc");
        HANDLE Reader = CreateFileW(Path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(Reader, INVALID_HANDLE_VALUE);
        // Preset to 7 to show that a refused write sets the count to 0.
        DWORD Done = 7;
        EXPECT_FALSE(WriteFile(Reader, "x", 1, &Done, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(Done, 0u);
        CloseHandle(Reader);

        char Byte;
        // A null handle is rejected with ERROR_INVALID_HANDLE.
        EXPECT_FALSE(ReadFile(nullptr, &Byte, 1, &Done, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }

    TEST_F(Win32File, ShareModesBetweenHandles)
    {
        WriteRaw("f", "keep");
        // Share mode 0: while this handle is open, every other open is refused, whatever it asks
        // for.
        HANDLE Writer = CreateFileW(Path("f").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
        EXPECT_EQ(CreateFileW(Path("f").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // A refused CREATE_ALWAYS must not have truncated the file.
        EXPECT_EQ(CreateFileW(Path("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadRaw("f"), "keep");
        // Open without FILE_SHARE_DELETE: neither delete nor rename.
        EXPECT_FALSE(DeleteFileW(Path("f").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // MoveFileW is refused as well; its error code is not checked.
        EXPECT_FALSE(MoveFileW(Path("f").c_str(), Path("g").c_str()));
        CloseHandle(Writer);

        // Readers that share reading coexist; a writer is refused while they are open.
        HANDLE ReaderA = CreateFileW(Path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE ReaderB = CreateFileW(Path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(ReaderA, INVALID_HANDLE_VALUE);
        EXPECT_NE(ReaderB, INVALID_HANDLE_VALUE);
        // This writer shares reading, but the open readers share only reading, not writing, so it
        // gets no handle.
        EXPECT_EQ(CreateFileW(Path("f").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        CloseHandle(ReaderA);
        CloseHandle(ReaderB);
        // With every handle closed, the file can be deleted.
        EXPECT_TRUE(DeleteFileW(Path("f").c_str()));
    }

    // The layer must enforce the read-only attribute itself. A process running as root can write a
    // mode 0444 file, and POSIX unlink does not look at the file's mode at all.
    TEST_F(Win32File, ReadOnlyAttributeBindsEvenRoot)
    {
        WriteRaw("f", "abc");
        ASSERT_TRUE(SetFileAttributesW(Path("f").c_str(), FILE_ATTRIBUTE_READONLY));
        // Exactly FILE_ATTRIBUTE_READONLY comes back, with no other bit added.
        EXPECT_EQ(GetFileAttributesW(Path("f").c_str()), FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(CreateFileW(Path("f").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(DeleteFileW(Path("f").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // A read-only file can still be opened for reading.
        HANDLE Reader = CreateFileW(Path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(Reader, INVALID_HANDLE_VALUE);
        CloseHandle(Reader);

        ASSERT_TRUE(SetFileAttributesW(Path("f").c_str(), FILE_ATTRIBUTE_NORMAL));
        // A writable plain file reports FILE_ATTRIBUTE_NORMAL alone.
        EXPECT_EQ(GetFileAttributesW(Path("f").c_str()), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(DeleteFileW(Path("f").c_str()));
        EXPECT_EQ(GetFileAttributesW(Path("f").c_str()), INVALID_FILE_ATTRIBUTES);
        // A missing file gives INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }

    TEST_F(Win32File, LookupsIgnoreCaseAndNewNamesKeepTheirs)
    {
        // Created through POSIX, with the stored spellings Data and Level.TXT.
        ASSERT_EQ(mkdir((Dir + "/Data").c_str(), 0755), 0);
        WriteRaw("Data/Level.TXT", "lvl");

        // Every component may differ in case, and backslashes count as separators.
        HANDLE File = CreateFileW(Widen(Dir + "\\data\\LEVEL.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(File, INVALID_HANDLE_VALUE);
        char Buffer[4] = {};
        DWORD Done = 0;
        EXPECT_TRUE(ReadFile(File, Buffer, 3, &Done, nullptr));
        EXPECT_STREQ(Buffer, "lvl");
        CloseHandle(File);

        // A new directory under a differently written parent lands in the existing parent.
        ASSERT_TRUE(CreateDirectoryW(Path("DATA/NewSub").c_str(), nullptr));
        struct stat Info;
        EXPECT_EQ(stat((Dir + "/Data/NewSub").c_str(), &Info), 0);
        // The same name in another case is an existing folder, not a new one.
        EXPECT_FALSE(CreateDirectoryW(Path("data/newsub").c_str(), nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        // A missing parent gives ERROR_PATH_NOT_FOUND; no chain of folders is created.
        EXPECT_FALSE(CreateDirectoryW(Path("missing/sub").c_str(), nullptr));
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

        // A destination that exists in another case is an existing destination.
        WriteRaw("Other.txt", "o");
        EXPECT_FALSE(MoveFileW(Path("Other.txt").c_str(), Path("data/level.txt").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        // The refused move left the destination's contents alone.
        EXPECT_EQ(ReadRaw("Data/Level.TXT"), "lvl");
        // The source is found in another case, and the new destination name keeps the case given.
        EXPECT_TRUE(MoveFileW(Path("other.TXT").c_str(), Path("Data/Moved.txt").c_str()));
        EXPECT_EQ(ReadRaw("Data/Moved.txt"), "o");
    }

    // Lookups in another case read the folder; they must see every change made to it since,
    // in a folder untouched for long (whose listing may be kept) as in one just made.
    TEST_F(Win32File, LookupsInAnotherCaseSeeFolderChanges)
    {
        // True when the name resolves, in whatever case it is written.
        const auto Found = [this](const char* Name) { return GetFileAttributesW(Path(Name).c_str()) != INVALID_FILE_ATTRIBUTES; };
        // Sets a folder's access and modification times to an hour ago. The folder then looks
        // untouched for long, and after a change its modification time no longer shows that
        // change.
        const auto Age = [this](const char* Folder) {
            const timespec LongAgo[2] = { { time(nullptr) - 3600, 0 }, { time(nullptr) - 3600, 0 } };
            ASSERT_EQ(utimensat(AT_FDCWD, (Dir + "/" + Folder).c_str(), LongAgo, 0), 0);
        };
        ASSERT_EQ(mkdir((Dir + "/Cfg").c_str(), 0755), 0);
        WriteRaw("Cfg/Base.ini", "b");
        Age("Cfg");

        // This first lookup in another case reads the folder.
        EXPECT_TRUE(Found("Cfg/BASE.INI"));
        EXPECT_FALSE(Found("Cfg/other.ini"));
        struct FMiss { const char* Name; DWORD Error; };
        // A missing folder in the middle of a path counts as a missing file. A file used as a
        // folder gives ERROR_PATH_NOT_FOUND, whether the path is written in the stored case or
        // not.
        const FMiss Misses[] = {
            { "Cfg/other.ini", ERROR_FILE_NOT_FOUND },
            { "Cfg/NoFolder/x.ini", ERROR_FILE_NOT_FOUND },
            { "Cfg/Base.ini/x.ini", ERROR_PATH_NOT_FOUND },
            { "cfg/base.ini/x.ini", ERROR_PATH_NOT_FOUND },
        };
        for (const FMiss& Miss : Misses)
        {
            WIN32_FILE_ATTRIBUTE_DATA Data;
            EXPECT_FALSE(GetFileAttributesExW(Path(Miss.Name).c_str(), GetFileExInfoStandard, &Data)) << Miss.Name;
            EXPECT_EQ(GetLastError(), Miss.Error) << Miss.Name;
        }
        // Added after the folder was read, and in a different case from the one the lookup uses.
        WriteRaw("Cfg/OTHER.ini", "o");
        EXPECT_TRUE(Found("Cfg/other.ini"));

        // A change whose modification time is put back still changes the folder.
        Age("Cfg");
        EXPECT_TRUE(Found("Cfg/base.ini"));
        // Renamed outside the layer; the following Age hides the change from the folder's
        // modification time.
        ASSERT_EQ(rename((Dir + "/Cfg/Base.ini").c_str(), (Dir + "/Cfg/Renamed.INI").c_str()), 0);
        Age("Cfg");
        EXPECT_FALSE(Found("Cfg/base.ini"));
        EXPECT_TRUE(Found("Cfg/renamed.ini"));
        // Two levels deep: first a missing folder, then the same path once the folder and file
        // exist, looked up with different cases in each component.
        EXPECT_FALSE(Found("Cfg/Sub/Deep.ini"));
        ASSERT_EQ(mkdir((Dir + "/Cfg/Sub").c_str(), 0755), 0);
        WriteRaw("Cfg/Sub/Deep.ini", "d");
        EXPECT_TRUE(Found("Cfg/sub/DEEP.ini"));
        EXPECT_TRUE(Found("Cfg/Sub/deep.ini"));

        // Another folder now at the same path is read afresh.
        RemoveTree(Dir + "/Cfg");
        ASSERT_EQ(mkdir((Dir + "/Cfg").c_str(), 0755), 0);
        WriteRaw("Cfg/Fresh.ini", "f");
        Age("Cfg");
        EXPECT_FALSE(Found("Cfg/renamed.ini"));
        EXPECT_TRUE(Found("Cfg/fresh.INI"));

        // A folder changed a moment ago: a file made right after a lookup is found.
        ASSERT_EQ(mkdir((Dir + "/New").c_str(), 0755), 0);
        EXPECT_FALSE(Found("New/late.ini"));
        WriteRaw("New/LATE.ini", "l");
        EXPECT_TRUE(Found("New/late.ini"));
    }

    // Opens, deletes and folder removals answer from what resolving the path found; in a
    // folder whose listing may be kept they must give the answers of a fresh look, also
    // once the folder changed between two calls.
    TEST_F(Win32File, OpenDeleteAndRemoveSeeFolderChanges)
    {
        const auto Age = [this](const char* Folder) {
            const timespec LongAgo[2] = { { time(nullptr) - 3600, 0 }, { time(nullptr) - 3600, 0 } };
            ASSERT_EQ(utimensat(AT_FDCWD, (Dir + "/" + Folder).c_str(), LongAgo, 0), 0);
        };
        struct FOutcome
        {
            bool bSucceeded;
            DWORD Error;
        };
        // Each helper sets ERROR_GEN_FAILURE first, so a failure that sets no error of its own
        // shows that value instead of a stale one. Open closes any handle it got and returns only
        // the outcome and the last error.
        const auto Open = [this](const char* Name, DWORD Access, DWORD Disposition) {
            SetLastError(ERROR_GEN_FAILURE);
            HANDLE File = CreateFileW(Path(Name).c_str(), Access, FILE_SHARE_READ, nullptr, Disposition, 0, nullptr);
            const FOutcome Outcome = { File != INVALID_HANDLE_VALUE, GetLastError() };
            if (File != INVALID_HANDLE_VALUE)
            {
                CloseHandle(File);
            }
            return Outcome;
        };
        const auto Delete = [this](const char* Name) {
            SetLastError(ERROR_GEN_FAILURE);
            const bool bDeleted = DeleteFileW(Path(Name).c_str()) != FALSE;
            return FOutcome{ bDeleted, GetLastError() };
        };
        const auto Remove = [this](const char* Name) {
            SetLastError(ERROR_GEN_FAILURE);
            const bool bRemoved = RemoveDirectoryW(Path(Name).c_str()) != FALSE;
            return FOutcome{ bRemoved, GetLastError() };
        };
        // The error is compared only on failure; a success may leave any value.
        const auto Expect = [](const FOutcome& Outcome, bool bSucceeded, DWORD Error, const char* What) {
            EXPECT_EQ(Outcome.bSucceeded, bSucceeded) << What;
            if (!bSucceeded)
            {
                EXPECT_EQ(Outcome.Error, Error) << What;
            }
        };

        ASSERT_EQ(mkdir((Dir + "/Cfg").c_str(), 0755), 0);
        WriteRaw("Cfg/Base.ini", "b");
        Age("Cfg");
        // Reads the folder's listing once, so that the calls below may answer from it.
        EXPECT_EQ(GetFileAttributesW(Path("Cfg/BASE.INI").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

        struct FCase
        {
            const char* Name;
            bool bOpens;
            DWORD OpenError;
            bool bDeletes;
            DWORD DeleteError;
            bool bRemoves;
            DWORD RemoveError;
        };
        // Each row gives the outcome of opening, truncating, deleting and removing one missing
        // name. Only RemoveDirectoryW answers differently for a file used as a folder, with
        // ERROR_DIRECTORY.
        const FCase Missing[] = {
            { "Cfg/other.ini", false, ERROR_FILE_NOT_FOUND, false, ERROR_FILE_NOT_FOUND, false, ERROR_FILE_NOT_FOUND },
            { "Cfg/NoFolder/x.ini", false, ERROR_FILE_NOT_FOUND, false, ERROR_FILE_NOT_FOUND, false, ERROR_FILE_NOT_FOUND },
            { "Cfg/NoFolder", false, ERROR_FILE_NOT_FOUND, false, ERROR_FILE_NOT_FOUND, false, ERROR_FILE_NOT_FOUND },
            { "Cfg/Base.ini/x.ini", false, ERROR_PATH_NOT_FOUND, false, ERROR_PATH_NOT_FOUND, false, ERROR_DIRECTORY },
        };
        for (const FCase& C : Missing)
        {
            Expect(Open(C.Name, GENERIC_READ, OPEN_EXISTING), C.bOpens, C.OpenError, C.Name);
            // TRUNCATE_EXISTING opens for writing but must not create a missing file either.
            Expect(Open(C.Name, GENERIC_WRITE, TRUNCATE_EXISTING), C.bOpens, C.OpenError, C.Name);
            Expect(Delete(C.Name), C.bDeletes, C.DeleteError, C.Name);
            Expect(Remove(C.Name), C.bRemoves, C.RemoveError, C.Name);
        }
        // A missing file in an existing folder is still created on request.
        Expect(Open("Cfg/made.ini", GENERIC_WRITE, OPEN_ALWAYS), true, ERROR_SUCCESS, "Cfg/made.ini");
        // The new file exists and is empty.
        EXPECT_EQ(ReadRaw("Cfg/made.ini"), "");

        // The folder changes (times put back): the same names are found now.
        WriteRaw("Cfg/OTHER.ini", "o");
        ASSERT_EQ(mkdir((Dir + "/Cfg/NoFolder").c_str(), 0755), 0);
        WriteRaw("Cfg/NoFolder/X.ini", "x");
        // Aged after the changes, so the folder's time gives no sign that anything changed.
        Age("Cfg");
        Expect(Open("Cfg/other.ini", GENERIC_READ, OPEN_EXISTING), true, ERROR_SUCCESS, "Cfg/other.ini");
        Expect(Open("Cfg/nofolder/x.INI", GENERIC_READ, OPEN_EXISTING), true, ERROR_SUCCESS, "Cfg/nofolder/x.INI");
        // A folder cannot be opened as a file: ERROR_ACCESS_DENIED.
        Expect(Open("Cfg/NoFolder", GENERIC_READ, OPEN_EXISTING), false, ERROR_ACCESS_DENIED, "a folder");
        // The folder still holds X.ini, so it cannot be removed until the file is deleted, here by
        // a name in another case.
        Expect(Remove("Cfg/NoFolder"), false, ERROR_DIR_NOT_EMPTY, "Cfg/NoFolder");
        Expect(Delete("Cfg/NoFolder/x.ini"), true, ERROR_SUCCESS, "Cfg/NoFolder/x.ini");
        Expect(Remove("Cfg/nofolder"), true, ERROR_SUCCESS, "Cfg/nofolder");
        Expect(Delete("Cfg/other.INI"), true, ERROR_SUCCESS, "Cfg/other.INI");
        // Checked on disk under its stored name: the delete by another case removed it.
        EXPECT_EQ(ReadRaw("Cfg/OTHER.ini"), "<missing>");

        // An existing file made read-only between two opens refuses writing and deleting.
        Expect(Open("Cfg/Base.ini", GENERIC_WRITE, OPEN_EXISTING), true, ERROR_SUCCESS, "writable");
        // Made read-only through POSIX between two opens; the folder's listing does not reflect
        // the mode change.
        ASSERT_EQ(chmod((Dir + "/Cfg/Base.ini").c_str(), 0444), 0);
        Expect(Open("Cfg/Base.ini", GENERIC_WRITE, OPEN_EXISTING), false, ERROR_ACCESS_DENIED, "read-only");
        Expect(Open("Cfg/Base.ini", GENERIC_READ, OPEN_EXISTING), true, ERROR_SUCCESS, "read-only, read");
        // CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS, read-only or not.
        Expect(Open("Cfg/Base.ini", GENERIC_READ, CREATE_NEW), false, ERROR_FILE_EXISTS, "create new");
        Expect(Delete("Cfg/Base.ini"), false, ERROR_ACCESS_DENIED, "read-only delete");
        // Writable again, so the delete below succeeds.
        ASSERT_EQ(chmod((Dir + "/Cfg/Base.ini").c_str(), 0644), 0);
        Expect(Delete("Cfg/Base.ini"), true, ERROR_SUCCESS, "delete");
        Expect(Open("Cfg/Base.ini", GENERIC_READ, OPEN_EXISTING), false, ERROR_FILE_NOT_FOUND, "deleted");
    }

    TEST_F(Win32File, DirectoriesCreateAndRemove)
    {
        ASSERT_TRUE(CreateDirectoryW(Path("d").c_str(), nullptr));
        EXPECT_EQ(GetFileAttributesW(Path("d").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
        WriteRaw("d/x", "1");
        EXPECT_FALSE(RemoveDirectoryW(Path("d").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
        // DeleteFileW refuses a folder with ERROR_ACCESS_DENIED.
        EXPECT_FALSE(DeleteFileW(Path("d").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(CreateFileW(Path("d").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        // RemoveDirectoryW on a file gives ERROR_DIRECTORY.
        EXPECT_FALSE(RemoveDirectoryW(Path("d/x").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
        EXPECT_TRUE(DeleteFileW(Path("d/x").c_str()));
        // Once empty, the folder is removed by a name in another case.
        EXPECT_TRUE(RemoveDirectoryW(Path("D").c_str()));
        EXPECT_EQ(GetFileAttributesW(Path("d").c_str()), INVALID_FILE_ATTRIBUTES);
    }

    TEST_F(Win32File, FindWildcardsAndStoredNames)
    {
        WriteRaw("Alpha.txt", "1");
        WriteRaw("beta.TXT", "22");
        WriteRaw("gamma", "333");
        ASSERT_EQ(mkdir((Dir + "/Sub").c_str(), 0755), 0);

        // Gathers every name a pattern finds into a set, so order does not matter; an empty set
        // means FindFirstFileW found nothing. The enumeration must end with ERROR_NO_MORE_FILES.
        auto Collect = [](const std::u16string& Pattern)
        {
            std::set<std::u16string> Names;
            WIN32_FIND_DATAW Data;
            HANDLE Search = FindFirstFileW(Pattern.c_str(), &Data);
            if (Search == INVALID_HANDLE_VALUE)
            {
                return Names;
            }
            do
            {
                Names.insert(Data.cFileName);
            } while (FindNextFileW(Search, &Data));
            EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
            EXPECT_TRUE(FindClose(Search));
            return Names;
        };

        // *.* also matches names without a dot (gamma, Sub), and the listing includes . and .. as
        // Win32 does.
        EXPECT_EQ(Collect(Path("*.*")), (std::set<std::u16string>{ u".", u"..", u"Alpha.txt", u"beta.TXT", u"gamma", u"Sub" }));
        // *.txt matches beta.TXT too: patterns ignore case, while names come back as stored.
        EXPECT_EQ(Collect(Path("*.txt")), (std::set<std::u16string>{ u"Alpha.txt", u"beta.TXT" }));
        // ? stands for exactly one character.
        EXPECT_EQ(Collect(Path("?eta.*")), (std::set<std::u16string>{ u"beta.TXT" }));
        // Without wildcards: the one entry, in its stored case.
        EXPECT_EQ(Collect(Path("ALPHA.TXT")), (std::set<std::u16string>{ u"Alpha.txt" }));
        EXPECT_TRUE(Collect(Path("none.*")).empty());
        // A pattern inside a missing folder finds nothing.
        EXPECT_TRUE(Collect(Path("nodir/*.*")).empty());

        WIN32_FIND_DATAW Data;
        HANDLE Search = FindFirstFileW(Path("gamma").c_str(), &Data);
        ASSERT_NE(Search, INVALID_HANDLE_VALUE);
        // The find data carries the size: gamma holds 3 bytes.
        EXPECT_EQ(Data.nFileSizeLow, 3u);
        EXPECT_EQ(Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        FindClose(Search);
        // A folder found by a name in another case reports the directory attribute.
        Search = FindFirstFileW(Path("sub").c_str(), &Data);
        ASSERT_NE(Search, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
        FindClose(Search);
        // An empty path finds nothing.
        EXPECT_EQ(FindFirstFileW(Path("").c_str(), &Data), INVALID_HANDLE_VALUE);
    }

    TEST_F(Win32File, NonAsciiNamesCrossAsUtf8)
    {
        // U+00DC, U+20AC and U+1F600 (a surrogate pair in UTF-16).
        const std::u16string Name = u"\u00DCber\u20AC\U0001F600.txt";
        // Only the ASCII folder part goes through Widen; the name is appended as UTF-16.
        const std::u16string Full = Widen(Dir + "/") + Name;
        HANDLE File = CreateFileW(Full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(File, INVALID_HANDLE_VALUE);
        CloseHandle(File);
        struct stat Info;
        // The same name, encoded in UTF-8, must exist on disk.
        EXPECT_EQ(stat((Dir + "/\xC3\x9C" "ber\xE2\x82\xAC\xF0\x9F\x98\x80.txt").c_str(), &Info), 0);
        WIN32_FIND_DATAW Data;
        HANDLE Search = FindFirstFileW(Path("*.txt").c_str(), &Data);
        ASSERT_NE(Search, INVALID_HANDLE_VALUE);
        // Converted back to UTF-16 unchanged, surrogate pair included.
        EXPECT_EQ(std::u16string(Data.cFileName), Name);
        FindClose(Search);
    }

    TEST_F(Win32File, TimesAndRuntimeStat)
    {
        WriteRaw("f", "12345");
        __utimbuf64 Times;
        Times.actime = 1000000000;
        Times.modtime = 1234567890;
        // F in upper case resolves to the stored f.
        ASSERT_EQ(_wutime64(Path("F").c_str(), &Times), 0);

        // st_mtime and st_atime here are plain members of _stat64, because the sys/stat.h macros
        // with those names are undefined at the top of the file.
        struct _stat64 Info;
        ASSERT_EQ(_wstat64(Path("f").c_str(), &Info), 0);
        EXPECT_EQ(Info.st_size, 5);
        EXPECT_EQ(Info.st_mtime, 1234567890);
        EXPECT_EQ(Info.st_atime, 1000000000);
        EXPECT_EQ(Info.st_mode & _S_IFREG, _S_IFREG);
        // A missing file gives -1.
        EXPECT_EQ(_wstat64(Path("missing").c_str(), &Info), -1);

        WIN32_FILE_ATTRIBUTE_DATA Data;
        ASSERT_TRUE(GetFileAttributesExW(Path("f").c_str(), GetFileExInfoStandard, &Data));
        // The write time survives the conversion to FILETIME and back.
        EXPECT_EQ(FileTimeToUnixSeconds(Data.ftLastWriteTime), 1234567890);
        EXPECT_EQ(Data.nFileSizeLow, 5u);

        // 1970-01-01 is 11644473600 seconds after 1601-01-01.
        const FILETIME Epoch = UnixTimeToFileTime(0, 0);
        // 11644473600 seconds times 10^7 units of 100 ns per second gives 116444736000000000.
        EXPECT_EQ((static_cast<std::uint64_t>(Epoch.dwHighDateTime) << 32) | Epoch.dwLowDateTime, 116444736000000000ull);
        const FILETIME Fraction = UnixTimeToFileTime(1, 999);
        // The second argument is nanoseconds, kept in 100 ns units: 1 s adds 10000000, and 999 ns
        // adds 9 with the rest dropped.
        EXPECT_EQ((static_cast<std::uint64_t>(Fraction.dwHighDateTime) << 32) | Fraction.dwLowDateTime, 116444736010000009ull);
    }
}

namespace
{
    // The link names a folder, yet the find data reports only FILE_ATTRIBUTE_REPARSE_POINT,
    // without the directory bit.
    TEST_F(Win32File, SymbolicLinksAreListedAsReparsePoints)
    {
        ASSERT_EQ(mkdir((Dir + "/target").c_str(), 0755), 0);
        ASSERT_EQ(symlink((Dir + "/target").c_str(), (Dir + "/link").c_str()), 0);
        WIN32_FIND_DATAW Data;
        HANDLE Search = FindFirstFileW(Path("link").c_str(), &Data);
        ASSERT_NE(Search, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Data.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
        FindClose(Search);
        // Deleting the link removes the link, not the directory it names.
        EXPECT_TRUE(DeleteFileW(Path("link").c_str()));
        // The target is still there, with exactly FILE_ATTRIBUTE_DIRECTORY.
        EXPECT_EQ(GetFileAttributesW(Path("target").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    }
}
