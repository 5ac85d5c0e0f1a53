// The registry file holds one block per key: a line "[<key path>]" followed by one line per
// value, "<name>=<type>:<data>". Key paths, names and data are written as hexadecimal (key
// paths and names as 16-bit units, data as bytes), so no text can break the line structure.
// Lines that do not parse are skipped.
#include "FileStamp.h"
#include "Win32Registry.h"
#include "Win32RegistryMemory.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    // OpenKeyFromHandle accepts a handle only when its tag holds this value. RegCloseKey clears
    // the tag before deleting the key.
    constexpr std::uint32_t LiveKeyTag = 0x5245474Bu;

    // Data holds the raw value bytes. For REG_SZ these are UTF-16 units including the terminator.
    struct FRegistryValue
    {
        std::u16string Name;
        DWORD Type = REG_NONE;
        std::string Data;
    };

    // Path is the full key path, beginning with the root name, for example
    // HKEY_CURRENT_USER\Software\Demo.
    struct FRegistryKeyRecord
    {
        std::u16string Path;
        std::vector<FRegistryValue> Values;
    };

    // An HKEY handed out by this code is a pointer to one of these objects. Access is the
    // requested mask, which HasAccess checks for each operation.
    struct FOpenKey
    {
        std::uint32_t Tag = LiveKeyTag;
        std::u16string Path;
        REGSAM Access = 0;
        // Keys held in memory answer from Values and never touch the file.
        bool bInMemory = false;
        std::vector<FRegistryValue> Values;
    };

    // Serialises each load-change-save sequence in this process and guards the two kept files.
    // Other processes are not excluded.
    std::mutex& RegistryLock()
    {
        static std::mutex Lock;
        return Lock;
    }

    // Folds only ASCII letters. Other units must match exactly.
    char16_t FoldCase(char16_t Character)
    {
        return Character >= u'A' && Character <= u'Z' ? static_cast<char16_t>(Character - u'A' + u'a') : Character;
    }

    bool EqualsIgnoringCase(const std::u16string& A, const std::u16string& B)
    {
        if (A.size() != B.size())
        {
            return false;
        }
        for (std::size_t Index = 0; Index < A.size(); ++Index)
        {
            if (FoldCase(A[Index]) != FoldCase(B[Index]))
            {
                return false;
            }
        }
        return true;
    }

    // Checks VT_USER_ROOT first, then XDG_CONFIG_HOME, then HOME plus "/.config". With no HOME it
    // uses "./.config". Variables that are set but empty are skipped.
    std::string ConfigFolder()
    {
        if (const char* UserRoot = std::getenv("VT_USER_ROOT"); UserRoot && *UserRoot)
        {
            return UserRoot;
        }
        if (const char* ConfigHome = std::getenv("XDG_CONFIG_HOME"); ConfigHome && *ConfigHome)
        {
            return ConfigHome;
        }
        const char* Home = std::getenv("HOME");
        return std::string(Home ? Home : ".") + "/.config";
    }

    // Adds a '/' only when one is missing. For example, HOME=/home/u gives
    // /home/u/.config/Registry.txt.
    std::string RegistryFilePath()
    {
        std::string Folder = ConfigFolder();
        if (!Folder.empty() && Folder.back() != '/')
        {
            Folder += '/';
        }
        return Folder + "Registry.txt";
    }

    const char HexDigits[] = "0123456789ABCDEF";

    // Accepts hexadecimal digits in either case and returns -1 for anything else, which the
    // parsers treat as a bad line.
    int HexValue(char Character)
    {
        if (Character >= '0' && Character <= '9') return Character - '0';
        if (Character >= 'A' && Character <= 'F') return Character - 'A' + 10;
        if (Character >= 'a' && Character <= 'f') return Character - 'a' + 10;
        return -1;
    }

    // Writes four digits per unit, most significant first. For example, u"A" (0x41) becomes
    // "0041".
    void AppendHexUnits(const std::u16string& Text, std::string& Out)
    {
        for (char16_t Unit : Text)
        {
            for (int Shift = 12; Shift >= 0; Shift -= 4)
            {
                Out += HexDigits[(Unit >> Shift) & 0xF];
            }
        }
    }

    // The length must be a multiple of four. "0041" gives u"A", and an empty string gives an empty
    // result that still counts as valid.
    bool ParseHexUnits(const std::string& Text, std::u16string& Out)
    {
        if (Text.size() % 4 != 0)
        {
            return false;
        }
        Out.clear();
        for (std::size_t Index = 0; Index < Text.size(); Index += 4)
        {
            unsigned Unit = 0;
            for (std::size_t Digit = 0; Digit < 4; ++Digit)
            {
                const int Value = HexValue(Text[Index + Digit]);
                if (Value < 0)
                {
                    return false;
                }
                Unit = (Unit << 4) | static_cast<unsigned>(Value);
            }
            Out += static_cast<char16_t>(Unit);
        }
        return true;
    }

    // Reads two digits per byte, high digit first. For example, "4A" gives the byte 0x4A.
    bool ParseHexBytes(const std::string& Text, std::string& Out)
    {
        if (Text.size() % 2 != 0)
        {
            return false;
        }
        Out.clear();
        for (std::size_t Index = 0; Index < Text.size(); Index += 2)
        {
            const int High = HexValue(Text[Index]);
            const int Low = HexValue(Text[Index + 1]);
            if (High < 0 || Low < 0)
            {
                return false;
            }
            Out += static_cast<char>((High << 4) | Low);
        }
        return true;
    }

    // A file read whole, kept while the file is unchanged: same device, inode, size,
    // modification and change times. A file modified less than a second before it was read
    // is not kept, so that the coarse file clock cannot hide a second change. Another
    // process may change the registry file at any time, so every use looks at the file
    // again (one stat instead of reading it).
    struct FKeptFile
    {
        bool bKept = false;
        std::string Path;
        struct stat Info = {};
        std::string Bytes;
    };

    bool DescribesSameFile(const struct stat& A, const struct stat& B)
    {
        return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size
            && Win32Compat::SameFileTime(A.st_mtim, B.st_mtim) && Win32Compat::SameFileTime(A.st_ctim, B.st_ctim);
    }

    // The whole file at Path, from Kept when it still describes the file. False when the
    // file cannot be opened.
    bool ReadFileKept(const std::string& Path, FKeptFile& Kept, std::string& OutBytes)
    {
        struct stat Info;
        // If the stat fails or the file differs from what was kept, the code falls through to a
        // full read.
        if (Kept.bKept && Kept.Path == Path && stat(Path.c_str(), &Info) == 0 && DescribesSameFile(Info, Kept.Info))
        {
            OutBytes = Kept.Bytes;
            return true;
        }
        // The kept copy is dropped before reading, so a failed open leaves nothing kept.
        Kept.bKept = false;
        int Descriptor;
        do
        {
            Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (Descriptor < 0 && errno == EINTR);
        if (Descriptor < 0)
        {
            return false;
        }
        const bool bHaveInfo = fstat(Descriptor, &Info) == 0;
        bool bRead = true;
        OutBytes.clear();
        char Buffer[4096];
        while (true)
        {
            const ssize_t Count = read(Descriptor, Buffer, sizeof(Buffer));
            if (Count < 0 && errno == EINTR)
            {
                continue;
            }
            if (Count <= 0)
            {
                bRead = Count == 0;
                break;
            }
            OutBytes.append(Buffer, static_cast<std::size_t>(Count));
        }
        close(Descriptor);
        // The read is kept only when it is complete and matches the size fstat reported. A
        // mismatch means the file changed while it was being read.
        if (bRead && bHaveInfo && static_cast<off_t>(OutBytes.size()) == Info.st_size
            && Win32Compat::ModifiedLongEnoughAgo(Info.st_mtim))
        {
            Kept.bKept = true;
            Kept.Path = Path;
            Kept.Info = Info;
            Kept.Bytes = OutBytes;
        }
        // A read that fails part-way gives what it read, as a stream read would.
        return true;
    }

    // Guarded by RegistryLock.
    FKeptFile GKeptRegistryFile;
    // machine-id has its own kept copy, so reading it does not drop the kept registry file.
    FKeptFile GKeptMachineIdFile;

    // A missing or unreadable file gives an empty store. Value lines that come before any valid
    // header are dropped. Repeated key headers become separate records, and FindKey returns the
    // first of them.
    std::vector<FRegistryKeyRecord> LoadStore()
    {
        std::vector<FRegistryKeyRecord> Store;
        std::string Bytes;
        if (!ReadFileKept(RegistryFilePath(), GKeptRegistryFile, Bytes))
        {
            return Store;
        }
        std::string Line;
        FRegistryKeyRecord* Current = nullptr;
        auto ProcessLine = [&](const std::string& Text)
        {
            // A header whose path does not parse sets Current to null. Its value lines are then
            // skipped instead of being added to the previous key.
            if (Text.size() >= 2 && Text.front() == '[' && Text.back() == ']')
            {
                FRegistryKeyRecord Record;
                Current = nullptr;
                if (ParseHexUnits(Text.substr(1, Text.size() - 2), Record.Path))
                {
                    Store.push_back(std::move(Record));
                    Current = &Store.back();
                }
                return;
            }
            const std::size_t Equals = Text.find('=');
            // The ':' is searched for only after the '=', so the name part never takes part in the
            // type split.
            const std::size_t Colon = Text.find(':', Equals == std::string::npos ? 0 : Equals);
            if (!Current || Equals == std::string::npos || Colon == std::string::npos)
            {
                return;
            }
            FRegistryValue Value;
            const std::string TypeText = Text.substr(Equals + 1, Colon - Equals - 1);
            char* End = nullptr;
            // The type is decimal and must use every character between '=' and ':'. For example,
            // "1x" or an empty type rejects the line.
            const unsigned long Type = std::strtoul(TypeText.c_str(), &End, 10);
            if (TypeText.empty() || *End != 0 || !ParseHexUnits(Text.substr(0, Equals), Value.Name)
                || !ParseHexBytes(Text.substr(Colon + 1), Value.Data))
            {
                return;
            }
            Value.Type = static_cast<DWORD>(Type);
            Current->Values.push_back(std::move(Value));
        };
        // Splits on '\n' and drops each '\r', so files with CRLF line endings parse the same way.
        for (const char Character : Bytes)
        {
            if (Character == '\n')
            {
                ProcessLine(Line);
                Line.clear();
            }
            else if (Character != '\r')
            {
                Line += Character;
            }
        }
        // Handles a last line that has no trailing newline. For a file ending in "\n" this line is
        // empty and is ignored.
        ProcessLine(Line);
        return Store;
    }

    // The store as read by the query functions: the machine's own values are added where the
    // file has none, as the system's setup would have written them. The Cryptography key's
    // "MachineGuid" comes from /etc/machine-id (32 hexadecimal digits), in the 8-4-4-4-12 form.
    std::vector<FRegistryKeyRecord> LoadStoreWithMachineValues()
    {
        std::vector<FRegistryKeyRecord> Store = LoadStore();
        const std::u16string KeyPath = u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Cryptography";
        const std::u16string ValueName = u"MachineGuid";
        FRegistryKeyRecord* Record = nullptr;
        for (FRegistryKeyRecord& Candidate : Store)
        {
            if (EqualsIgnoringCase(Candidate.Path, KeyPath))
            {
                Record = &Candidate;
            }
        }
        if (Record)
        {
            // A MachineGuid already in the file, in any case, takes priority over the value built
            // from machine-id.
            for (const FRegistryValue& Value : Record->Values)
            {
                if (EqualsIgnoringCase(Value.Name, ValueName))
                {
                    return Store;
                }
            }
        }
        std::string MachineId;
        if (!ReadFileKept("/etc/machine-id", GKeptMachineIdFile, MachineId))
        {
            return Store;
        }
        const char* Digits = MachineId.data();
        // At most 32 characters are read. Any non-hexadecimal character among them, including a
        // newline in a shorter file, means no value is added.
        const std::size_t Read = MachineId.size() < 32 ? MachineId.size() : 32;
        std::u16string Text;
        for (std::size_t Index = 0; Index < Read; ++Index)
        {
            if (!std::isxdigit(static_cast<unsigned char>(Digits[Index])))
            {
                return Store;
            }
            // Dashes go before digits 8, 12, 16 and 20, and digits are lowered. For example,
            // "0123456789ABCDEF0123456789abcdef" becomes "01234567-89ab-cdef-0123-456789abcdef".
            if (Index == 8 || Index == 12 || Index == 16 || Index == 20)
            {
                Text += u'-';
            }
            Text += static_cast<char16_t>(std::tolower(static_cast<unsigned char>(Digits[Index])));
        }
        if (Read != 32)
        {
            return Store;
        }
        if (!Record)
        {
            FRegistryKeyRecord NewRecord;
            NewRecord.Path = KeyPath;
            Store.push_back(std::move(NewRecord));
            Record = &Store.back();
        }
        FRegistryValue Value;
        Value.Name = ValueName;
        Value.Type = REG_SZ;
        // The value includes the UTF-16 terminator, as a REG_SZ written by RegSetValueExW would.
        // The value is added only to this in-memory copy. The writers load with LoadStore, so it
        // never reaches the file.
        Text += u'\0';
        Value.Data.assign(reinterpret_cast<const char*>(Text.data()), Text.size() * sizeof(char16_t));
        Record->Values.push_back(std::move(Value));
        return Store;
    }

    // Creates each prefix that ends at a '/', then the full path, and accepts folders that already
    // exist. For "/home/u/.config" it tries "/home", "/home/u" and "/home/u/.config". The final
    // stat confirms that the result is a directory.
    bool MakeFolders(const std::string& Folder)
    {
        std::string Partial;
        for (std::size_t Index = 0; Index <= Folder.size(); ++Index)
        {
            if (Index == Folder.size() || Folder[Index] == '/')
            {
                if (!Partial.empty() && mkdir(Partial.c_str(), 0755) != 0 && errno != EEXIST)
                {
                    return false;
                }
            }
            if (Index < Folder.size())
            {
                Partial += Folder[Index];
            }
        }
        struct stat Info;
        return stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
    }

    // Writes the whole store to "Registry.txt.tmp" and renames it over the file, so a reader sees
    // either the old file or the new one whole. Every failure is reported as ERROR_ACCESS_DENIED.
    LONG SaveStore(const std::vector<FRegistryKeyRecord>& Store)
    {
        std::string Text;
        for (const FRegistryKeyRecord& Record : Store)
        {
            Text += '[';
            AppendHexUnits(Record.Path, Text);
            Text += "]\n";
            for (const FRegistryValue& Value : Record.Values)
            {
                AppendHexUnits(Value.Name, Text);
                Text += '=';
                Text += std::to_string(Value.Type);
                Text += ':';
                for (char Byte : Value.Data)
                {
                    Text += HexDigits[(static_cast<unsigned char>(Byte) >> 4) & 0xF];
                    Text += HexDigits[static_cast<unsigned char>(Byte) & 0xF];
                }
                Text += '\n';
            }
        }
        if (!MakeFolders(ConfigFolder()))
        {
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        }
        const std::string Path = RegistryFilePath();
        const std::string Temporary = Path + ".tmp";
        FILE* File = std::fopen(Temporary.c_str(), "wb");
        if (!File)
        {
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        }
        const bool bWritten = std::fwrite(Text.data(), 1, Text.size(), File) == Text.size();
        const bool bClosed = std::fclose(File) == 0;
        // The next read looks at the file afresh.
        GKeptRegistryFile.bKept = false;
        if (!bWritten || !bClosed || std::rename(Temporary.c_str(), Path.c_str()) != 0)
        {
            std::remove(Temporary.c_str());
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    }

    // Only these three roots are recognised. Any other handle must be a live key from this code.
    bool RootName(HKEY Key, std::u16string& Out)
    {
        if (Key == HKEY_CLASSES_ROOT) { Out = u"HKEY_CLASSES_ROOT"; return true; }
        if (Key == HKEY_CURRENT_USER) { Out = u"HKEY_CURRENT_USER"; return true; }
        if (Key == HKEY_LOCAL_MACHINE) { Out = u"HKEY_LOCAL_MACHINE"; return true; }
        return false;
    }

    FOpenKey* OpenKeyFromHandle(HKEY Key)
    {
        FOpenKey* Open = reinterpret_cast<FOpenKey*>(Key);
        return Open && Open->Tag == LiveKeyTag ? Open : nullptr;
    }

    // The full path of SubKey below Key: components joined by '\', empty components dropped.
    bool ResolvePath(HKEY Key, LPCWSTR SubKey, std::u16string& Out)
    {
        if (!RootName(Key, Out))
        {
            const FOpenKey* Open = OpenKeyFromHandle(Key);
            // Memory keys have no path, so they cannot be the base for a subkey.
            if (!Open || Open->bInMemory)
            {
                return false;
            }
            Out = Open->Path;
        }
        std::u16string Component;
        auto Flush = [&]()
        {
            if (!Component.empty())
            {
                Out += u'\\';
                Out += Component;
                Component.clear();
            }
        };
        // Leading, trailing and doubled backslashes vanish. For example, HKEY_CURRENT_USER with
        // "\\Software\\\\Demo\\" gives HKEY_CURRENT_USER\Software\Demo. A null SubKey gives the
        // base path unchanged.
        for (LPCWSTR At = SubKey; At && *At; ++At)
        {
            if (*At == u'\\')
            {
                Flush();
            }
            else
            {
                Component += *At;
            }
        }
        Flush();
        return true;
    }

    FRegistryKeyRecord* FindKey(std::vector<FRegistryKeyRecord>& Store, const std::u16string& Path)
    {
        for (FRegistryKeyRecord& Record : Store)
        {
            if (EqualsIgnoringCase(Record.Path, Path))
            {
                return &Record;
            }
        }
        return nullptr;
    }

    // A key exists when it was created or any key below it was.
    bool KeyExists(std::vector<FRegistryKeyRecord>& Store, const std::u16string& Path)
    {
        for (FRegistryKeyRecord& Record : Store)
        {
            // The prefix must be followed by '\'. So HKEY_CURRENT_USER\A\B makes
            // HKEY_CURRENT_USER\A exist, but HKEY_CURRENT_USER\AB does not.
            if (EqualsIgnoringCase(Record.Path, Path)
                || (Record.Path.size() > Path.size() && Record.Path[Path.size()] == u'\\'
                    && EqualsIgnoringCase(Record.Path.substr(0, Path.size()), Path)))
            {
                return true;
            }
        }
        return false;
    }

    FRegistryValue* FindValue(FRegistryKeyRecord& Record, LPCWSTR Name)
    {
        // A null name means the empty name, which is stored like any other.
        const std::u16string Wanted = Name ? std::u16string(Name) : std::u16string();
        for (FRegistryValue& Value : Record.Values)
        {
            if (EqualsIgnoringCase(Value.Name, Wanted))
            {
                return &Value;
            }
        }
        return nullptr;
    }

    // Each open allocates a new key object, which lives until RegCloseKey.
    LONG HandOutKey(const std::u16string& Path, REGSAM Desired, PHKEY Result)
    {
        FOpenKey* Open = new FOpenKey();
        Open->Path = Path;
        Open->Access = Desired;
        *Result = reinterpret_cast<HKEY>(Open);
        return static_cast<LONG>(ERROR_SUCCESS);
    }

    bool HasAccess(const FOpenKey& Open, REGSAM Needed)
    {
        // Compares only the low 16 bits, which hold the key-specific rights. KEY_READ has the
        // KEY_QUERY_VALUE bit (0x1) among its low bits, so it passes a query check but fails
        // KEY_SET_VALUE (0x2).
        return (Open.Access & Needed & 0xFFFF) == (Needed & 0xFFFF);
    }
}

// The path is resolved before taking the lock because ResolvePath reads only the base handle. A
// root always opens, even when the store is empty. Other keys must exist by KeyExists.
LONG RegOpenKeyExW(HKEY Key, LPCWSTR SubKey, DWORD /*Options*/, REGSAM Desired, PHKEY Result)
{
    if (!Result)
    {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    *Result = nullptr;
    std::u16string Path;
    if (!ResolvePath(Key, SubKey, Path))
    {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    std::lock_guard<std::mutex> Guard(RegistryLock());
    std::vector<FRegistryKeyRecord> Store = LoadStoreWithMachineValues();
    std::u16string Root;
    // bIsRoot is true only when SubKey added no components. For example, HKEY_CURRENT_USER with
    // "\\" resolves to the bare root.
    const bool bIsRoot = RootName(Key, Root) && Path == Root;
    if (!bIsRoot && !KeyExists(Store, Path))
    {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    return HandOutKey(Path, Desired, Result);
}

// Loads with LoadStore, so the machine values are never written back. A record is saved only when
// no exact record exists. A key that exists only through its subkeys gains a record, but still
// reports REG_OPENED_EXISTING_KEY.
LONG RegCreateKeyExW(HKEY Key, LPCWSTR SubKey, DWORD /*Reserved*/, LPWSTR /*Class*/, DWORD /*Options*/, REGSAM Desired,
    LPSECURITY_ATTRIBUTES /*SecurityAttributes*/, PHKEY Result, LPDWORD Disposition)
{
    if (!Result)
    {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    *Result = nullptr;
    std::u16string Path;
    if (!ResolvePath(Key, SubKey, Path))
    {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    std::lock_guard<std::mutex> Guard(RegistryLock());
    std::vector<FRegistryKeyRecord> Store = LoadStore();
    const bool bExisted = KeyExists(Store, Path);
    if (!FindKey(Store, Path))
    {
        FRegistryKeyRecord Record;
        Record.Path = Path;
        Store.push_back(std::move(Record));
        const LONG Saved = SaveStore(Store);
        if (Saved != static_cast<LONG>(ERROR_SUCCESS))
        {
            return Saved;
        }
    }
    if (Disposition)
    {
        *Disposition = bExisted ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    return HandOutKey(Path, Desired, Result);
}

// With Data null, only the type and size are reported. When the buffer is too small, nothing is
// copied, ERROR_MORE_DATA is returned, and DataSize receives the needed size. For example, a
// 10-byte value asked into 8 bytes sets DataSize to 10.
LONG RegQueryValueExW(HKEY Key, LPCWSTR Name, LPDWORD /*Reserved*/, LPDWORD Type, LPBYTE Data, LPDWORD DataSize)
{
    const FOpenKey* Open = OpenKeyFromHandle(Key);
    if (!Open)
    {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    if (!HasAccess(*Open, KEY_QUERY_VALUE))
    {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    if (Data && !DataSize)
    {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> Guard(RegistryLock());
    std::vector<FRegistryKeyRecord> Store;
    FRegistryKeyRecord MemoryRecord;
    FRegistryKeyRecord* Record = nullptr;
    // A memory key answers from a copy of its own values and never reads the file.
    if (Open->bInMemory)
    {
        MemoryRecord.Values = Open->Values;
        Record = &MemoryRecord;
    }
    else
    {
        Store = LoadStoreWithMachineValues();
        Record = FindKey(Store, Open->Path);
    }
    const FRegistryValue* Value = Record ? FindValue(*Record, Name) : nullptr;
    if (!Value)
    {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    if (Type)
    {
        *Type = Value->Type;
    }
    const DWORD Size = static_cast<DWORD>(Value->Data.size());
    LONG Status = static_cast<LONG>(ERROR_SUCCESS);
    if (Data)
    {
        if (*DataSize < Size)
        {
            Status = static_cast<LONG>(ERROR_MORE_DATA);
        }
        else
        {
            std::memcpy(Data, Value->Data.data(), Size);
        }
    }
    if (DataSize)
    {
        *DataSize = Size;
    }
    return Status;
}

// Memory keys and handles without KEY_SET_VALUE are refused. A missing key record is created. A
// name that matches case-insensitively keeps its stored spelling and only has its type and data
// replaced.
LONG RegSetValueExW(HKEY Key, LPCWSTR Name, DWORD /*Reserved*/, DWORD Type, LPCBYTE Data, DWORD DataSize)
{
    const FOpenKey* Open = OpenKeyFromHandle(Key);
    if (!Open)
    {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    if (!HasAccess(*Open, KEY_SET_VALUE) || Open->bInMemory)
    {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    if (!Data && DataSize != 0)
    {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> Guard(RegistryLock());
    std::vector<FRegistryKeyRecord> Store = LoadStore();
    FRegistryKeyRecord* Record = FindKey(Store, Open->Path);
    if (!Record)
    {
        FRegistryKeyRecord NewRecord;
        NewRecord.Path = Open->Path;
        Store.push_back(std::move(NewRecord));
        Record = &Store.back();
    }
    FRegistryValue* Value = FindValue(*Record, Name);
    if (!Value)
    {
        FRegistryValue NewValue;
        NewValue.Name = Name ? std::u16string(Name) : std::u16string();
        Record->Values.push_back(std::move(NewValue));
        Value = &Record->Values.back();
    }
    Value->Type = Type;
    // With DataSize 0 the value becomes empty. Data may then be null.
    Value->Data.assign(reinterpret_cast<const char*>(Data), DataSize);
    return SaveStore(Store);
}

LONG RegDeleteValueW(HKEY Key, LPCWSTR Name)
{
    const FOpenKey* Open = OpenKeyFromHandle(Key);
    if (!Open)
    {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    if (!HasAccess(*Open, KEY_SET_VALUE) || Open->bInMemory)
    {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    std::lock_guard<std::mutex> Guard(RegistryLock());
    std::vector<FRegistryKeyRecord> Store = LoadStore();
    FRegistryKeyRecord* Record = FindKey(Store, Open->Path);
    FRegistryValue* Value = Record ? FindValue(*Record, Name) : nullptr;
    if (!Value)
    {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    // The vector index is found from how far Value lies from the first element, which works
    // because FindValue returned a pointer into this same vector.
    Record->Values.erase(Record->Values.begin() + (Value - Record->Values.data()));
    return SaveStore(Store);
}

// Clears the tag before freeing the key, so OpenKeyFromHandle refuses any later use of the handle.
LONG RegCloseKey(HKEY Key)
{
    FOpenKey* Open = OpenKeyFromHandle(Key);
    if (!Open)
    {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    Open->Tag = 0;
    delete Open;
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Values come in the order the file lists them. For a file key, a machine value is added at the
// end. NameSize counts characters: on input it includes the terminator, on output it excludes it.
// The name "Ab" needs at least 3 and reports 2.
LONG RegEnumValueW(HKEY Key, DWORD Index, LPWSTR Name, LPDWORD NameSize, LPDWORD /*Reserved*/, LPDWORD Type, LPBYTE Data,
    LPDWORD DataSize)
{
    const FOpenKey* Open = OpenKeyFromHandle(Key);
    if (!Open)
    {
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    }
    if (!HasAccess(*Open, KEY_QUERY_VALUE))
    {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    if (!Name || !NameSize || (Data && !DataSize))
    {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> Guard(RegistryLock());
    std::vector<FRegistryValue> Values;
    if (Open->bInMemory)
    {
        Values = Open->Values;
    }
    else
    {
        std::vector<FRegistryKeyRecord> Store = LoadStoreWithMachineValues();
        if (FRegistryKeyRecord* Record = FindKey(Store, Open->Path))
        {
            Values = Record->Values;
        }
    }
    if (Index >= Values.size())
    {
        return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    }
    const FRegistryValue& Value = Values[Index];
    // A name buffer that is too short returns ERROR_MORE_DATA before anything is written, and
    // NameSize keeps its input value.
    if (*NameSize < Value.Name.size() + 1)
    {
        return static_cast<LONG>(ERROR_MORE_DATA);
    }
    std::memcpy(Name, Value.Name.c_str(), (Value.Name.size() + 1) * sizeof(WCHAR));
    *NameSize = static_cast<DWORD>(Value.Name.size());
    if (Type)
    {
        *Type = Value.Type;
    }
    const DWORD Size = static_cast<DWORD>(Value.Data.size());
    LONG Status = static_cast<LONG>(ERROR_SUCCESS);
    if (Data)
    {
        if (*DataSize < Size)
        {
            Status = static_cast<LONG>(ERROR_MORE_DATA);
        }
        else
        {
            std::memcpy(Data, Value.Data.data(), Size);
        }
    }
    if (DataSize)
    {
        *DataSize = Size;
    }
    return Status;
}

namespace Win32Compat
{
    // Copies the given values into a key that exists only in memory. It is granted KEY_READ, so
    // queries and enumeration work and writes are refused. A null Values or a Count of zero or
    // less gives an empty key. The caller frees it with RegCloseKey.
    HKEY CreateMemoryRegistryKey(const FMemoryRegistryValue* Values, int Count)
    {
        FOpenKey* Open = new FOpenKey();
        Open->Access = KEY_READ;
        Open->bInMemory = true;
        for (int Index = 0; Values && Index < Count; ++Index)
        {
            FRegistryValue Value;
            Value.Name = Values[Index].Name ? std::u16string(Values[Index].Name) : std::u16string();
            Value.Type = Values[Index].Type;
            Value.Data.assign(reinterpret_cast<const char*>(Values[Index].Data), Values[Index].Size);
            Open->Values.push_back(std::move(Value));
        }
        return reinterpret_cast<HKEY>(Open);
    }
}
