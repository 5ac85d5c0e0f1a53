// Name-table entries in archives. Saving writes the entry's plain text in the string
// format; loading reads the length and the characters straight into an entry that the
// caller provides, with room for NAME_SIZE characters (FNameEntryLoadBuffer). The index part
// of the loaded entry is 0; only its kind and characters are filled.
#pragma once

#include "CoreTypes.h"
#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"

// A length whose characters (terminator included) exceed NAME_SIZE, or more than the
// archive holds, sets the archive's error flag and leaves an empty 8-bit entry.
FArchive& operator<<(FArchive& Ar, FNameTableEntry& Entry);

// Zeroed storage for one loaded entry: its header and NAME_SIZE characters.
struct FNameEntryLoadBuffer
{
    FNameEntryLoadBuffer() { __builtin_memset(Storage, 0, sizeof(Storage)); }
    FNameEntryLoadBuffer(const FNameEntryLoadBuffer&) = delete;
    FNameEntryLoadBuffer& operator=(const FNameEntryLoadBuffer&) = delete;

    FORCEINLINE FNameTableEntry& GetEntry() { return *reinterpret_cast<FNameTableEntry*>(Storage); }

private:
    alignas(FNameTableEntry) uint8 Storage[sizeof(FNameTableEntry) + NAME_SIZE * sizeof(TCHAR)];
};
