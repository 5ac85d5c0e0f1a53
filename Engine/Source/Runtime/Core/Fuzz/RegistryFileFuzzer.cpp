// Reads registry values out of an arbitrary registry file. Each input becomes the file (with
// a header line that opens the key the engine's stored values live under, when byte 0 is
// odd); then every value of that key is enumerated and queried with buffers of every
// interesting size, the engine reads a stored value, and one value is written and read back.
// Sizes reported must match what a query delivers, a short buffer must be refused, and a
// written value must read back unchanged whatever the file held before.
#include "Containers/String.h"
#include "Windows/WindowsPlatformMisc.h"
#include "Win32Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    std::string GFolder;

    void RemoveFolder()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(GFolder, Ignored);
    }

    std::string GRegistryFile;
    const char16_t* const FuzzKey = u"Software\\Fz\\Sect";

    [[noreturn]] void Fail(const char* What)
    {
        std::fprintf(stderr, "registry fault: %s\n", What);
        std::abort();
    }

    std::string HexUnits(const std::u16string& Text)
    {
        static const char Digits[] = "0123456789ABCDEF";
        std::string Out;
        for (char16_t Unit : Text)
        {
            for (int Shift = 12; Shift >= 0; Shift -= 4)
            {
                Out += Digits[(Unit >> Shift) & 0xF];
            }
        }
        return Out;
    }

    void QueryValue(HKEY Key, const char16_t* Name)
    {
        DWORD Type = 0;
        DWORD Size = 0;
        if (RegQueryValueExW(Key, Name, nullptr, &Type, nullptr, &Size) != LONG(ERROR_SUCCESS))
        {
            return;
        }
        std::vector<BYTE> Buffer(Size + 1, 0xCD);
        DWORD Got = Size;
        if (RegQueryValueExW(Key, Name, nullptr, nullptr, Buffer.data(), &Got) != LONG(ERROR_SUCCESS) || Got != Size)
        {
            Fail("a buffer of the reported size was refused or filled differently");
        }
        if (Buffer[Size] != 0xCD)
        {
            Fail("a query wrote past the reported size");
        }
        if (Size > 0)
        {
            DWORD Short = Size - 1;
            if (RegQueryValueExW(Key, Name, nullptr, nullptr, Buffer.data(), &Short) != LONG(ERROR_MORE_DATA) || Short != Size)
            {
                Fail("a short buffer was not refused with the needed size");
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // In memory where the machine has it: every input writes files (and syncs them).
    char Folder[] = "/dev/shm/RegistryFileFuzzer.XXXXXX";
    char DiskFolder[] = "/tmp/RegistryFileFuzzer.XXXXXX";
    const char* Root = mkdtemp(Folder);
    if (Root == nullptr)
    {
        Root = mkdtemp(DiskFolder);
    }
    if (Root == nullptr)
    {
        std::perror("mkdtemp");
        std::exit(1);
    }
    GFolder = Root;
    std::atexit(&RemoveFolder);
    setenv("VT_USER_ROOT", Root, 1);
    GRegistryFile = std::string(Root) + "/Registry.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Every registry call reads the whole file again: keep inputs small enough to run fast.
    if (Size < 1 || Size > 4096)
    {
        return 0;
    }
    {
        FILE* File = std::fopen(GRegistryFile.c_str(), "wb");
        if (File == nullptr)
        {
            Fail("cannot write the registry file");
        }
        if (Data[0] & 1)
        {
            const std::string Header = "[" + HexUnits(std::u16string(u"HKEY_CURRENT_USER\\") + FuzzKey) + "]\n";
            std::fwrite(Header.data(), 1, Header.size(), File);
        }
        std::fwrite(Data + 1, 1, Size - 1, File);
        std::fclose(File);
    }

    HKEY Key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, FuzzKey, 0, KEY_READ, &Key) == LONG(ERROR_SUCCESS))
    {
        for (DWORD Index = 0; Index < 16; ++Index)
        {
            char16_t Name[300];
            DWORD NameSize = 300;
            DWORD Type = 0;
            DWORD DataSize = 0;
            const LONG Result = RegEnumValueW(Key, Index, Name, &NameSize, nullptr, &Type, nullptr, &DataSize);
            if (Result == LONG(ERROR_NO_MORE_ITEMS))
            {
                break;
            }
            if (Result != LONG(ERROR_SUCCESS))
            {
                continue;
            }
            if (NameSize >= 300 || Name[NameSize] != 0)
            {
                Fail("an enumerated name is not terminated where its size says");
            }
            QueryValue(Key, Name);
        }
        QueryValue(Key, nullptr);
        QueryValue(Key, u"Key");
        RegCloseKey(Key);
    }

    FString Stored;
    FWindowsPlatformMisc::ReadStoredValue(TEXT("Fz"), TEXT("Sect"), TEXT("Key"), Stored);

    // A value written into whatever the file holds reads back unchanged.
    const FString Written = FString::Printf(TEXT("v%u"), unsigned(Size));
    if (FWindowsPlatformMisc::SetStoredValue(TEXT("Fz"), TEXT("Sect"), TEXT("Written"), Written))
    {
        FString Read;
        if (!FWindowsPlatformMisc::ReadStoredValue(TEXT("Fz"), TEXT("Sect"), TEXT("Written"), Read)
            || !Read.Equals(Written, ESearchCase::CaseSensitive))
        {
            Fail("a written value did not read back");
        }
    }
    return 0;
}
