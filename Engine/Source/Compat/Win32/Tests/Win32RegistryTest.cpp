/*
 * Checks the registry emulation against a private folder named by the VT_USER_ROOT variable.
 * FScopedRegistryRoot points that variable at a fresh temporary folder for one test, or at a path
 * under a plain file so that writes fail, and restores the old value afterwards. QueryString reads
 * a REG_SZ value in two calls, one for the size and one for the bytes. The tests cover
 * case-insensitive key and value names, default values, access rights, buffer sizing, deletion and
 * bad handles, and whether reads follow changes that another process makes to the registry file.
 */
#include "Win32Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Points the registry file at a fresh folder for the life of the object.
    class FScopedRegistryRoot
    {
    public:
        explicit FScopedRegistryRoot(bool bUsable = true)
        {
            if (const char* Previous = std::getenv("VT_USER_ROOT"))
            {
                bHadPrevious = true;
                PreviousValue = Previous;
            }
            // mkdtemp fills in the X's of the template in place and returns null on failure; the
            // test then falls back to /tmp itself.
            char Template[] = "/tmp/RegistryTest.XXXXXX";
            Root = mkdtemp(Template) ? Template : "/tmp";
            // A plain file where the folder should be makes every write fail.
            const std::string Folder = bUsable ? Root : Root + "/blocked/sub";
            // Creating a plain file named blocked means any attempt to make the folder blocked/sub
            // fails, because blocked cannot hold entries.
            if (!bUsable)
            {
                FILE* Blocker = std::fopen((Root + "/blocked").c_str(), "w");
                if (Blocker)
                {
                    std::fclose(Blocker);
                }
            }
            setenv("VT_USER_ROOT", Folder.c_str(), 1);
        }
        // Restores the variable exactly, unsetting it if it was absent, so later tests and the
        // process see the same setting as before.
        ~FScopedRegistryRoot()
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
        std::string Root;

    private:
        bool bHadPrevious = false;
        std::string PreviousValue;
    };

    std::u16string QueryString(HKEY Key, const char16_t* Name)
    {
        DWORD Size = 0;
        DWORD Type = 0;
        // The first call passes no buffer, so it only reports the type and the size in bytes; a
        // missing value or any type other than REG_SZ gives the marker text.
        if (RegQueryValueExW(Key, Name, nullptr, &Type, nullptr, &Size) != 0 || Type != REG_SZ)
        {
            return u"<missing>";
        }
        // Size is in bytes and each char16_t is two, so a 12-byte value gives 6 units, terminator
        // included.
        std::u16string Text(Size / 2, u'\0');
        if (RegQueryValueExW(Key, Name, nullptr, nullptr, reinterpret_cast<LPBYTE>(Text.data()), &Size) != 0)
        {
            return u"<unreadable>";
        }
        // Cuts the text at its first terminator so the result compares equal to a string without
        // one.
        return Text.substr(0, Text.find(u'\0'));
    }
}

TEST(Win32Registry, ValuesSurviveReopenAndIgnoreCase)
{
    FScopedRegistryRoot Root;
    HKEY Key = nullptr;
    DWORD Disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tarnwell\\Section", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &Key, &Disposition), 0);
    EXPECT_EQ(Disposition, REG_CREATED_NEW_KEY);
    // Names with line breaks, '=' and brackets must not disturb the file's structure.
    const std::u16string Value = u"line1\n[Other]\nkey=value";
    // The size includes the terminator: 23 characters plus one, times two bytes, gives 48.
    ASSERT_EQ(RegSetValueExW(Key, u"Odd=Name]", 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), static_cast<DWORD>((Value.size() + 1) * 2)), 0);
    const std::u16string Default = u"default";
    // A null name writes the key's default value, which is read back below under the empty name.
    ASSERT_EQ(RegSetValueExW(Key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Default.c_str()), static_cast<DWORD>((Default.size() + 1) * 2)), 0);
    // A key opened for writing only may not read.
    DWORD Size = 0;
    EXPECT_EQ(RegQueryValueExW(Key, u"Odd=Name]", nullptr, nullptr, nullptr, &Size), static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegCloseKey(Key), 0);

    // Every path part and the value name differ in case from how they were written, yet the same
    // key and value are found.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\tarnwell\\section", 0, KEY_READ, &Key), 0);
    EXPECT_EQ(QueryString(Key, u"odd=name]"), Value);
    EXPECT_EQ(QueryString(Key, u""), Default);
    EXPECT_EQ(QueryString(Key, u"Absent"), u"<missing>");

    // A buffer that is too small is refused with the size needed.
    char16_t Small[2];
    Size = sizeof(Small);
    // Small holds 4 bytes, far less than the 48 the value needs, so the call fails and writes 48
    // into Size.
    EXPECT_EQ(RegQueryValueExW(Key, u"Odd=Name]", nullptr, nullptr, reinterpret_cast<LPBYTE>(Small), &Size), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(Size, (Value.size() + 1) * 2);
    EXPECT_EQ(RegCloseKey(Key), 0);

    // Parent keys exist once a key below them does; unknown keys do not.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tarnwell", 0, KEY_READ, &Key), 0);
    RegCloseKey(Key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Elsewhere", 0, KEY_READ, &Key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Key, nullptr);
    // The roots are separate stores.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Software\\Tarnwell\\Section", 0, KEY_READ, &Key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Registry, DeleteOverwriteAndBadHandles)
{
    FScopedRegistryRoot Root;
    HKEY Key = nullptr;
    // Opened for both reading and writing, so QueryString may read from this handle.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &Key, nullptr), 0);
    const std::u16string First = u"first";
    const std::u16string Second = u"second";
    RegSetValueExW(Key, u"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(First.c_str()), static_cast<DWORD>((First.size() + 1) * 2));
    // Value names ignore case, so this write replaces the value written as V instead of adding a
    // second one.
    RegSetValueExW(Key, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(Second.c_str()), static_cast<DWORD>((Second.size() + 1) * 2));
    EXPECT_EQ(QueryString(Key, u"V"), Second);
    EXPECT_EQ(RegDeleteValueW(Key, u"V"), 0);
    EXPECT_EQ(QueryString(Key, u"v"), u"<missing>");
    // A second delete of the same name finds nothing and reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegDeleteValueW(Key, u"V"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegCloseKey(Key), 0);

    int NotAKey = 0;
    // The address of an int was never handed out as a key, so closing it is refused instead of
    // being treated as a key.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&NotAKey)), static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(nullptr), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST(Win32Registry, UnwritableFolderFailsWrites)
{
    FScopedRegistryRoot Root(false);
    HKEY Key = nullptr;
    // The registry folder cannot be created under the blocking file, so creating the key fails and
    // no handle is returned.
    EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, nullptr, 0, KEY_WRITE, nullptr, &Key, nullptr), 0);
    EXPECT_EQ(Key, nullptr);
}

// Another process may rewrite the registry file at any time: every read sees the file as it
// is, also when it was changed in place with its modification time put back, replaced, or
// removed since the last read.
TEST(Win32Registry, ReadsSeeTheFileAsItIsNow)
{
    FScopedRegistryRoot Root;
    const std::string File = Root.Root + "/Registry.txt";
    const auto SetString = [](const char16_t* Text) {
        HKEY Key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tarnwell", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &Key, nullptr), 0);
        const std::u16string Value = Text;
        ASSERT_EQ(RegSetValueExW(Key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), static_cast<DWORD>((Value.size() + 1) * 2)), 0);
        RegCloseKey(Key);
    };
    const auto Read = []() {
        HKEY Key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tarnwell", 0, KEY_READ, &Key) != 0)
        {
            return std::u16string(u"<no key>");
        }
        const std::u16string Value = QueryString(Key, u"Name");
        RegCloseKey(Key);
        return Value;
    };
    const auto ReadFileBytes = [](const std::string& Path) {
        std::string Bytes;
        if (FILE* Stream = std::fopen(Path.c_str(), "rb"))
        {
            int Character;
            while ((Character = std::fgetc(Stream)) != EOF)
            {
                Bytes += static_cast<char>(Character);
            }
            std::fclose(Stream);
        }
        return Bytes;
    };
    const auto WriteFileBytes = [](const std::string& Path, const std::string& Bytes) {
        FILE* Stream = std::fopen(Path.c_str(), "wb");
        ASSERT_NE(Stream, nullptr);
        ASSERT_EQ(std::fwrite(Bytes.data(), 1, Bytes.size(), Stream), Bytes.size());
        std::fclose(Stream);
    };
    // Both the access time and the modification time are set to an hour ago, so after each rewrite
    // below the file's time is the same as before and only its content tells that it changed.
    const timespec LongAgo[2] = { { time(nullptr) - 3600, 0 }, { time(nullptr) - 3600, 0 } };

    SetString(u"one");
    ASSERT_EQ(utimensat(AT_FDCWD, File.c_str(), LongAgo, 0), 0);
    EXPECT_EQ(Read(), u"one");
    EXPECT_EQ(Read(), u"one");

    // Rewritten in place, same size, modification time put back.
    std::string Bytes = ReadFileBytes(File);
    // The file keeps a string value as hex text of its bytes with the terminator; the replacement
    // has the same length, so the file size does not change either.
    const std::string One = "6F006E0065000000";
    const std::size_t At = Bytes.find(One);
    ASSERT_NE(At, std::string::npos);
    Bytes.replace(At, One.size(), "740077006F000000");
    WriteFileBytes(File, Bytes);
    ASSERT_EQ(utimensat(AT_FDCWD, File.c_str(), LongAgo, 0), 0);
    EXPECT_EQ(Read(), u"two");

    // Replaced by another file.
    std::string Other = Bytes;
    Other.replace(At, One.size(), "7300690078000000");
    WriteFileBytes(File + ".other", Other);
    ASSERT_EQ(utimensat(AT_FDCWD, (File + ".other").c_str(), LongAgo, 0), 0);
    // rename swaps in a different file under the same path, with the same old time, so the earlier
    // file is no longer the one at that path.
    ASSERT_EQ(std::rename((File + ".other").c_str(), File.c_str()), 0);
    EXPECT_EQ(Read(), u"six");

    // Written through the registry, then removed.
    SetString(u"seven");
    EXPECT_EQ(Read(), u"seven");
    ASSERT_EQ(unlink(File.c_str()), 0);
    // Once the file is gone, reads find no key at all instead of the last value they saw.
    EXPECT_EQ(Read(), u"<no key>");
}
