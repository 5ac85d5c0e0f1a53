// The recorded file digests: two process-wide tables from file name to 20-byte digest, the
// whole-file table (names before the "+++" marker) and the object table (names after it).
// Keys are hashed and compared ignoring case. A value points into the list it was parsed
// from, which then lives as long as the process, or to a copy the table owns.
//
// The list embedded in the executable is the content of the linker section
// "vt_file_hashes": a build that records digests places the list there; without it the
// section bounds are null and both tables stay empty.
#include "Misc/SecureHash.h"

#include "Containers/Map.h"
#include "Containers/StringConv.h"

#include <cstring>

extern "C"
{
    extern const uint8 __start_vt_file_hashes[] __attribute__((weak));
    extern const uint8 __stop_vt_file_hashes[] __attribute__((weak));
}

namespace
{
    struct FRecordedHash
    {
        const uint8* Hash = nullptr;
        // The table made Hash and frees it when the entry is replaced.
        bool bOwned = false;
    };

    struct FFileHashTables
    {
        TMap<FString, FRecordedHash> WholeFile;
        TMap<FString, FRecordedHash> Objects;
    };

    // Never destroyed: verification jobs may still read the tables while the process exits.
    FFileHashTables& GetTables()
    {
        static FFileHashTables* Tables = new FFileHashTables;
        return *Tables;
    }

    void StoreHash(TMap<FString, FRecordedHash>& Table, const FString& Name, const uint8* Hash, bool bCopy)
    {
        FRecordedHash Entry;
        if (bCopy)
        {
            uint8* Copy = new uint8[20];
            std::memcpy(Copy, Hash, 20);
            Entry.Hash = Copy;
            Entry.bOwned = true;
        }
        else
        {
            Entry.Hash = Hash;
        }

        if (FRecordedHash* Existing = Table.Find(Name))
        {
            if (Existing->bOwned)
            {
                delete[] Existing->Hash;
            }
            *Existing = Entry;
            return;
        }
        Table.Add(Name, Entry);
    }

    // The part of Pathname after its last directory separator.
    FString CleanFilename(const TCHAR* Pathname)
    {
        const TCHAR* Start = Pathname;
        for (const TCHAR* Cursor = Pathname; *Cursor; ++Cursor)
        {
            if (*Cursor == TEXT('/') || *Cursor == TEXT('\\'))
            {
                Start = Cursor + 1;
            }
        }
        return FString(Start);
    }
}

void FSha1Hasher::LoadFileHashes(const uint8* Buffer, int32 BufferSize, bool bDuplicateKeyMemory)
{
    if (!Buffer || BufferSize <= 0)
    {
        return;
    }

    FFileHashTables& Tables = GetTables();
    TMap<FString, FRecordedHash>* Table = &Tables.WholeFile;

    int32 Offset = 0;
    while (Offset < BufferSize)
    {
        if (Buffer[Offset] == 0)
        {
            ++Offset;
            continue;
        }

        const uint8* Name = Buffer + Offset;
        const void* Terminator = std::memchr(Name, 0, size_t(BufferSize - Offset));
        if (!Terminator)
        {
            // A name that runs off the end has no digest.
            break;
        }
        const int32 NameLength = int32(static_cast<const uint8*>(Terminator) - Name);
        Offset += NameLength + 1;

        const ANSICHAR* NameText = reinterpret_cast<const ANSICHAR*>(Name);
        if (NameLength == 3 && std::memcmp(NameText, "+++", 3) == 0)
        {
            Table = &Tables.Objects;
            continue;
        }

        if (BufferSize - Offset < 20)
        {
            // A digest cut short by the end of the list is not recorded.
            break;
        }
        const FAnsiToWide WideName(NameText);
        StoreHash(*Table, FString(WideName.Get()), Buffer + Offset, bDuplicateKeyMemory);
        Offset += 20;
    }
}

bool FSha1Hasher::FindFileHash(const TCHAR* Pathname, uint8* OutHash, bool bIsFullPackageHash)
{
    if (!Pathname)
    {
        return false;
    }
    FFileHashTables& Tables = GetTables();
    const TMap<FString, FRecordedHash>& Table = bIsFullPackageHash ? Tables.WholeFile : Tables.Objects;
    if (Table.IsEmpty())
    {
        return false;
    }

    const FRecordedHash* Found = Table.Find(CleanFilename(Pathname).ToLower());
    if (!Found)
    {
        return false;
    }
    if (OutHash)
    {
        std::memcpy(OutHash, Found->Hash, 20);
    }
    return true;
}

void LoadEmbeddedFileHashes()
{
    const uint8* Start = __start_vt_file_hashes;
    const uint8* Stop = __stop_vt_file_hashes;
    if (!Start || !Stop || Stop - Start <= 1)
    {
        return;
    }
    FSha1Hasher::LoadFileHashes(Start, int32(Stop - Start), false);
}
