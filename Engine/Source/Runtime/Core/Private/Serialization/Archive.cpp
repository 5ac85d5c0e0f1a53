// The archive base: state, copying, the string and packed-integer formats, custom-version
// look-ups and the compressed-chunk format.
#include "Serialization/Archive.h"

#include "Containers/StringConv.h"
#include "HAL/Memory.h"
#include "Logging/LogMacros.h"
#include "Misc/Compression.h"
#include "Misc/FatalError.h"
#include "Misc/Guid.h"
#include "Serialization/CustomVersion.h"

#include <new>

VT_DEFINE_LOG_CATEGORY_STATIC(LogSerialization, Log, VeryVerbose)

int32 GEngineVersionWord = 3077;
// ResetState copies these globals into every archive it resets, so changing them affects only
// archives reset afterwards.
int32 GPackageFileVersion = 434;
int32 GPackageFileLicenseeVersion = 0;

namespace
{
    // Strings are read in pieces of this many characters when the archive cannot say how
    // many bytes it holds, so a forged length allocates no more than the data delivers.
    constexpr int32 StringReadPieceChars = 65536;

    // Written first in every compressed block. A loader that finds it byte-reversed treats the
    // whole header and table as written in the opposite byte order. A chunk-size field equal to
    // this tag is read as the default chunk size.
    constexpr int64 CompressedBlockTag = 0x9E2A83C1;
    // Saving splits data into chunks of this size: 300000 bytes become chunks of 131072, 131072
    // and 37856 bytes.
    constexpr int64 CompressedChunkSize = 131072;

    FORCEINLINE int64 ByteSwap64(int64 Value)
    {
        // Uses the GCC and Clang builtin to reverse all eight bytes.
        return int64(__builtin_bswap64(uint64(Value)));
    }

    // One table entry as stored: two int64 values, 16 bytes, which is the 16 the loader multiplies
    // the chunk count by.
    struct FCompressedBlockSizes
    {
        int64 CompressedSize;
        int64 UncompressedSize;
    };
}

// Each archive owns its custom-version set and deletes it when destroyed. ResetState leaves the
// set to be filled on first use by ApplyCustomVersionsReset.
FArchive::FArchive()
    : CustomVersions(new FNamedVersionSet())
{
    ResetState();
}

// The copy gets its own set holding a copy of the other's entries, so the two destructors never
// delete the same set.
FArchive::FArchive(const FArchive& Other)
    : CustomVersions(new FNamedVersionSet())
{
    ResetState();
    CopyTrivialState(Other);
    *CustomVersions = *Other.CustomVersions;
}

// Copies the flags and the version entries but keeps this archive's own set object, and leaves
// UncopiedWord and the pending-reset flag as they were.
FArchive& FArchive::operator=(const FArchive& Other)
{
    if (this != &Other)
    {
        CopyTrivialState(Other);
        if (CustomVersions != Other.CustomVersions)
        {
            *CustomVersions = *Other.CustomVersions;
        }
    }
    return *this;
}

FArchive::~FArchive()
{
    delete CustomVersions;
}

// Copies every flag and setting except the custom-version set, UncopiedWord and the pending-reset
// flag, which the callers handle themselves.
void FArchive::CopyTrivialState(const FArchive& Other)
{
    EngineVersionWord = Other.EngineVersionWord;
    PackageFileVersion = Other.PackageFileVersion;
    LicenseeVersion = Other.LicenseeVersion;
    bIsLoading = Other.bIsLoading;
    bIsSaving = Other.bIsSaving;
    bIsObjectReferenceCollector = Other.bIsObjectReferenceCollector;
    bIsCountingMemory = Other.bIsCountingMemory;
    bForceUnicode = Other.bForceUnicode;
    bIsPersistent = Other.bIsPersistent;
    bIsError = Other.bIsError;
    bIsCriticalError = Other.bIsCriticalError;
    bIgnoreArchetypeRef = Other.bIgnoreArchetypeRef;
    bNoDelta = Other.bNoDelta;
    bIgnoreOuterRef = Other.bIgnoreOuterRef;
    bIsByteSwapping = Other.bIsByteSwapping;
    bRequiresLocalizationGather = Other.bRequiresLocalizationGather;
    bIgnoreClassRef = Other.bIgnoreClassRef;
    bAllowLazyLoading = Other.bAllowLazyLoading;
    bIsModifyingWeakAndStrongReferences = Other.bIsModifyingWeakAndStrongReferences;
    bShouldSkipBulkData = Other.bShouldSkipBulkData;
    bWantBinaryPropertySerialization = Other.bWantBinaryPropertySerialization;
    bContainsCode = Other.bContainsCode;
    bIsSaveGame = Other.bIsSaveGame;
    bReservedFlag7 = Other.bReservedFlag7;
    bReservedFlag8 = Other.bReservedFlag8;
    bFlagAfterFilter = Other.bFlagAfterFilter;
    PortFlags = Other.PortFlags;
    SerializingDefaults = Other.SerializingDefaults;
    MaxSerializeSize = Other.MaxSerializeSize;
    CopiedWord = Other.CopiedWord;
    CurrentProperty = Other.CurrentProperty;
    CookingTarget = Other.CookingTarget;
    // A copy never inherits filtering.
    bIsFilterEditorOnly = false;
}

// Takes version numbers from the globals, clears every flag and pointer, and marks the custom
// versions for a lazy reset instead of rebuilding them here.
void FArchive::ResetState()
{
    EngineVersionWord = GEngineVersionWord;
    PackageFileVersion = GPackageFileVersion;
    LicenseeVersion = GPackageFileLicenseeVersion;
    bIsLoading = bIsSaving = bIsObjectReferenceCollector = bIsCountingMemory = false;
    bForceUnicode = bIsPersistent = bIsError = bIsCriticalError = false;
    bIgnoreArchetypeRef = bNoDelta = bIgnoreOuterRef = bIsByteSwapping = false;
    bRequiresLocalizationGather = false;
    bIgnoreClassRef = bAllowLazyLoading = bIsModifyingWeakAndStrongReferences = false;
    bShouldSkipBulkData = bWantBinaryPropertySerialization = bContainsCode = bIsSaveGame = false;
    bReservedFlag7 = bReservedFlag8 = bIsFilterEditorOnly = bFlagAfterFilter = false;
    PortFlags = 0;
    SerializingDefaults = 0;
    CurrentProperty = nullptr;
    CookingTarget = nullptr;
    MaxSerializeSize = 0;
    CopiedWord = 0;
    UncopiedWord = 0;
    bCustomVersionsNeedReset = true;
}

// The base archive cannot handle these reference types; each of these three methods ends in a
// fatal error.
FArchive& FArchive::SerializeStringAssetReference(FStringAssetReference&)
{
    VT_FATAL_ERROR(TEXT("FArchive does not support FAssetPtr serialization. Use FArchiveUObject instead."));
}

FArchive& FArchive::SerializeAssetPtr(FAssetPtr&)
{
    VT_FATAL_ERROR(TEXT("FArchive does not support FAssetPtr serialization. Use FArchiveUObject instead."));
}

FArchive& FArchive::SerializeLazyObjectPtr(FLazyObjectPtr&)
{
    VT_FATAL_ERROR(TEXT("FArchive does not support FLazyObjectPtr serialization. Use FArchiveUObject instead."));
}

// A base archive moves no bytes: Serialize does nothing, so every reader and writer in this file
// relies on a derived archive overriding it.
FArchive& FArchive::SerializeObject(UObject*&) { return *this; }
FArchive& FArchive::SerializeName(FName&) { return *this; }
void FArchive::Serialize(void*, int64) {}

void FArchive::SerializeBits(void* Data, int64 LengthBits)
{
    // Rounds the bit count up to whole bytes. On load, bits past LengthBits in the last byte are
    // cleared: for 10 bits, 2 bytes are read and the mask 0x03 keeps only the low two bits of the
    // second.
    Serialize(Data, (LengthBits + 7) / 8);
    if (IsLoading() && (LengthBits & 7) != 0)
    {
        static_cast<uint8*>(Data)[LengthBits / 8] &= uint8((1u << (LengthBits & 7)) - 1);
    }
}

void FArchive::SerializeInt(uint32& Value, uint32)
{
    // The second argument is not used; all four bytes go through ByteOrderSerialize.
    ByteOrderSerialize(&Value, sizeof(Value));
}

// Each byte carries 7 value bits in its upper bits, and its low bit says another byte follows.
// Example: 300 is written as 0x59 (44 << 1 | 1) and then 0x04 (2 << 1); loading adds 44 + (2 << 7)
// = 300.
void FArchive::SerializePackedInt(uint32& Value)
{
    // Five groups of 7 bits cover 32 bits.
    constexpr int32 MaxPackedBytes = 5;
    if (IsLoading())
    {
        uint32 Result = 0;
        for (int32 Index = 0; Index < MaxPackedBytes; ++Index)
        {
            uint8 Byte = 0;
            Serialize(&Byte, 1);
            // A read error stops the loop and leaves the partial value, without a further warning.
            if (HasError())
            {
                break;
            }
            Result += uint32(Byte >> 1) << (7 * Index);
            if ((Byte & 1) == 0)
            {
                Value = Result;
                return;
            }
        }
        // Five bytes that all ask for another byte mark the archive as failed.
        if (!HasError())
        {
            VT_LOG(LogSerialization, Warning, TEXT("%s: packed integer runs past %d bytes"), *GetDebugName(), MaxPackedBytes);
            SetError();
        }
        Value = Result;
        return;
    }

    uint8 Bytes[MaxPackedBytes];
    int32 Count = 0;
    uint32 Remaining = Value;
    // The largest 32-bit value needs five bytes, which is the size of the array.
    while (Remaining >= 128)
    {
        Bytes[Count++] = uint8(((Remaining & 0x7F) << 1) | 1);
        Remaining >>= 7;
    }
    Bytes[Count++] = uint8(Remaining << 1);
    Serialize(Bytes, Count);
}

void FArchive::PreloadObject(UObject*) {}
void FArchive::CountMemory(SIZE_T, SIZE_T) {}
FString FArchive::GetDebugName() const { return FString(TEXT("FArchive")); }
FPackageLinker* FArchive::GetPackageLinker() const { return nullptr; }
// -1 means unknown. AtEnd, GetRemainingBytes and the string and compressed readers skip their size
// checks when the size is unknown.
int64 FArchive::GetPosition() { return -1; }
int64 FArchive::GetTotalSize() { return -1; }

bool FArchive::AtEnd()
{
    const int64 Position = GetPosition();
    // An unknown position never counts as the end.
    return Position != -1 && Position >= GetTotalSize();
}

void FArchive::Seek(int64) {}
void FArchive::AttachBulkStorage(UObject*, FBulkData*) {}
void FArchive::DetachBulkStorage(FBulkData*, bool) {}
bool FArchive::PrecacheRange(int64, int64) { return true; }
void FArchive::DiscardCache() {}
bool FArchive::SetCompressedChunks(const TArray<FCompressedChunkInfo>*, uint32) { return false; }
void FArchive::Flush() {}
// Reports success unless the error flag is set.
bool FArchive::Close() { return !bIsError; }
bool FArchive::HasError() const { return bIsError; }
void FArchive::MarkSerializeStart(UObject*) {}
void FArchive::MarkSerializeEnd(UObject*) {}
void FArchive::SerializationHook() {}

bool FArchive::QueryCompletion(bool& bOutFlag)
{
    bOutFlag = false;
    return true;
}

bool FArchive::IsFiltering() const { return bIsFilterEditorOnly; }
void FArchive::SetFiltering(bool bEnabled) { bIsFilterEditorOnly = bEnabled; }
bool FArchive::GetFlagAfterFilter() const { return bFlagAfterFilter; }
bool FArchive::QueryExtra() const { return false; }
bool FArchive::QueryExtra(UObject*) const { return false; }

void FArchive::ByteSwapBuffer(void* Data, int32 Size)
{
    uint8* Bytes = static_cast<uint8*>(Data);
    // Reverses the bytes in place, e.g. 01 02 03 04 becomes 04 03 02 01; sizes of 0 or 1 are left
    // alone.
    for (int32 Low = 0, High = Size - 1; Low < High; ++Low, --High)
    {
        const uint8 Byte = Bytes[Low];
        Bytes[Low] = Bytes[High];
        Bytes[High] = Byte;
    }
}

int64 FArchive::GetRemainingBytes()
{
    const int64 Total = GetTotalSize();
    const int64 Position = GetPosition();
    if (Total < 0 || Position < 0)
    {
        return -1;
    }
    // Gives -1 when either value is unknown; a position past the end gives 0 rather than a
    // negative count.
    return Total > Position ? Total - Position : 0;
}

// Custom versions.

void FArchive::ApplyCustomVersionsReset()
{
    // Runs once after each ResetState. A loading archive starts from every registered version; a
    // saving one starts empty and collects the versions declared through DeclareFormatVersion.
    if (!bCustomVersionsNeedReset)
    {
        return;
    }
    bCustomVersionsNeedReset = false;
    if (IsLoading())
    {
        *CustomVersions = FNamedVersionRegistry::GetAll();
    }
    else
    {
        CustomVersions->Empty();
    }
}

int32 FArchive::FormatVersionOf(const FGuid& Key)
{
    ApplyCustomVersionsReset();
    // The unused key always reads as 0, and a key missing from the set reads as -1.
    if (Key == UnusedCustomVersionKey)
    {
        return 0;
    }
    const FNamedVersion* Entry = CustomVersions->GetVersion(Key);
    return Entry ? Entry->Version : -1;
}

void FArchive::DeclareFormatVersion(const FGuid& Key)
{
    // Only saving archives record versions here; a loading archive gets its set from the registry
    // or from ReplaceFormatVersions.
    if (IsLoading())
    {
        return;
    }
    const FNamedVersion* Registered = FNamedVersionRegistry::Find(Key);
    // Declaring a key that was never registered fails the check.
    VT_CHECKF(Registered != nullptr, TEXT("Custom version %08X-%08X-%08X-%08X is not registered"), Key.A, Key.B, Key.C, Key.D);
    ApplyCustomVersionsReset();
    const int32 Version = Registered->Version;
    const FString FriendlyName = Registered->FriendlyName;
    CustomVersions->SetVersion(Key, Version, FriendlyName);
}

void FArchive::ReplaceFormatVersions(const FNamedVersionSet& Versions)
{
    if (CustomVersions != &Versions)
    {
        *CustomVersions = Versions;
    }
    // Clearing the pending reset stops the lazy reset from overwriting these versions on the next
    // look-up.
    bCustomVersionsNeedReset = false;
}

FArchive& operator<<(FArchive& Ar, FGuid& Value)
{
    // A GUID is stored as its four words in the order A, B, C, D.
    return Ar << Value.A << Value.B << Value.C << Value.D;
}

// Strings.

FArchive& operator<<(FArchive& Ar, FString& Value)
{
    SerializeStringOnArchive(Ar, Value);
    return Ar;
}

namespace
{
    void FailStringLoad(FArchive& Ar, int32 SaveNum, const TCHAR* Reason)
    {
        VT_LOG(LogSerialization, Warning, TEXT("%s: bad string length %d (%s)"), *Ar.GetDebugName(), SaveNum, Reason);
        // A bad length is a critical error, stronger than the plain error set for damaged
        // compressed data.
        Ar.SetCriticalError();
    }

    // Reads Count UTF-16 units into Value's storage (which must hold them), in pieces when
    // the archive's size is unknown. False when the archive fails on the way.
    bool LoadStringUnits(FArchive& Ar, FString& Value, int32 Count, bool bUnicode, bool bSizeKnown)
    {
        TArray<TCHAR>& Chars = Value.GetCharArray();
        // Reserves the whole count when the archive's size is known; otherwise it reserves at most
        // one piece and the array grows only as pieces arrive. Example: 200000 units of unknown
        // size are read as 65536, 65536, 65536 and 3392.
        Chars.Empty(bSizeKnown ? Count : (Count < StringReadPieceChars ? Count : StringReadPieceChars));

        ANSICHAR InlineBytes[128];
        ANSICHAR* Bytes = InlineBytes;
        // Up to 128 narrow bytes use the stack buffer; longer text gets a heap buffer the size of
        // one piece.
        if (!bUnicode && Count > int32(sizeof(InlineBytes)))
        {
            const int32 PieceBytes = bSizeKnown ? Count : (Count < StringReadPieceChars ? Count : StringReadPieceChars);
            Bytes = static_cast<ANSICHAR*>(FMemory::Malloc(SIZE_T(PieceBytes)));
        }

        bool bOk = true;
        int32 Done = 0;
        while (Done < Count)
        {
            int32 Piece = Count - Done;
            if (!bSizeKnown && Piece > StringReadPieceChars)
            {
                Piece = StringReadPieceChars;
            }
            Chars.AddUninitialized(Piece);
            TCHAR* Dest = Chars.GetData() + Done;
            if (bUnicode)
            {
                Ar.Serialize(Dest, int64(Piece) * int64(sizeof(TCHAR)));
                // UTF-16 units are swapped one by one when the archive swaps byte order.
                if (Ar.IsByteSwapping())
                {
                    for (int32 Index = 0; Index < Piece; ++Index)
                    {
                        Dest[Index] = TCHAR(__builtin_bswap16(uint16(Dest[Index])));
                    }
                }
            }
            else
            {
                Ar.Serialize(Bytes, Piece);
                for (int32 Index = 0; Index < Piece; ++Index)
                {
                    const uint8 Byte = uint8(Bytes[Index]);
                    // Bytes of 128 and above become '?'.
                    Dest[Index] = Byte < 128 ? TCHAR(Byte) : TCHAR('?');
                }
            }
            // Stops at the first failed piece; the caller discards what was read so far.
            if (Ar.HasError())
            {
                bOk = false;
                break;
            }
            Done += Piece;
        }

        if (Bytes != InlineBytes)
        {
            FMemory::Free(Bytes);
        }
        return bOk;
    }
}

// The stored length is a signed character count that includes the terminator: positive for 8-bit
// text, negative for UTF-16 and zero for an empty string. Saving "abc" writes 4 and then 4 bytes.
// Loading checks the count against the archive's limit and its remaining bytes before anything is
// allocated.
void SerializeStringOnArchive(FArchive& Ar, FString& Value)
{
    if (Ar.IsLoading())
    {
        int32 SaveNum = 0;
        Ar << SaveNum;
        if (Ar.HasError())
        {
            return;
        }
        // The most negative int32 has no positive counterpart, so it cannot be negated into a
        // count.
        if (SaveNum == int32(0x80000000))
        {
            FailStringLoad(Ar, SaveNum, TEXT("not representable"));
            return;
        }
        const bool bUnicode = SaveNum < 0;
        const int32 Count = bUnicode ? -SaveNum : SaveNum;
        const int64 MaxSize = Ar.GetMaxSerializeSize();
        // The limit is compared with the character count, not the byte count.
        if (MaxSize > 0 && Count > MaxSize)
        {
            FailStringLoad(Ar, SaveNum, TEXT("above the archive's limit"));
            return;
        }
        const int64 Remaining = Ar.GetRemainingBytes();
        const int64 NeededBytes = int64(Count) * (bUnicode ? int64(sizeof(TCHAR)) : 1);
        if (Remaining >= 0 && NeededBytes > Remaining)
        {
            FailStringLoad(Ar, SaveNum, TEXT("past the end of the archive"));
            return;
        }
        if (Count == 0)
        {
            Value.Empty();
            return;
        }

        // Loading into a temporary leaves Value untouched when the read fails.
        FString Loaded;
        if (!LoadStringUnits(Ar, Loaded, Count, bUnicode, Remaining >= 0))
        {
            // The archive already carries the error; the string stays as it was.
            return;
        }
        TArray<TCHAR>& Chars = Loaded.GetCharArray();
        // The last unit is forced to zero, so a stored string without a terminator still ends
        // inside its buffer.
        Chars[Count - 1] = 0;
        if (bUnicode)
        {
            bool bHadInvalidUnit = false;
            for (int32 Index = 0; Index < Count; ++Index)
            {
                // A 0xFFFF unit is treated as invalid: it becomes a zero and the string is cut
                // there.
                if (Chars[Index] == TCHAR(0xFFFF))
                {
                    Chars[Index] = 0;
                    bHadInvalidUnit = true;
                }
            }
            if (bHadInvalidUnit)
            {
                Loaded.CutAtFirstZero();
            }
        }
        else
        {
            // 8-bit text ends at its first zero byte.
            Loaded.CutAtFirstZero();
        }
        if (Loaded.Len() == 0)
        {
            // Text that was all zeros ends with no storage, just as a zero count does.
            Loaded.Empty();
        }
        Value = static_cast<FString&&>(Loaded);
        return;
    }

    const TArray<TCHAR>& Chars = Value.GetCharArray();
    const int32 Length = Value.Len();
    // UTF-16 is chosen when forced or when any character is 128 or above; otherwise the text is
    // narrowed to 8 bits.
    bool bUnicode = Ar.IsForcingUnicode();
    for (int32 Index = 0; Index < Length && !bUnicode; ++Index)
    {
        bUnicode = Chars[Index] >= 128;
    }
    // The count includes the terminator, so the write below also writes the zero after the last
    // character.
    const int32 Num = Length > 0 ? Length + 1 : 0;
    int32 SaveNum = bUnicode ? -Num : Num;
    Ar << SaveNum;
    // Reports the string's used and reserved bytes to archives that count memory.
    Ar.CountMemory(SIZE_T(Chars.Num()) * sizeof(TCHAR), SIZE_T(Chars.Max()) * sizeof(TCHAR));
    if (Num == 0)
    {
        return;
    }
    if (bUnicode)
    {
        Ar.Serialize(const_cast<TCHAR*>(*Value), int64(Num) * int64(sizeof(TCHAR)));
    }
    else
    {
        FWideToAnsi Narrow(*Value, Length);
        Ar.Serialize(const_cast<ANSICHAR*>(Narrow.Get()), Num);
    }
}

// Compressed chunks.

namespace
{
    void FailCompressedLoad(FArchive& Ar, const TCHAR* Reason)
    {
        VT_LOG(LogSerialization, Warning, TEXT("%s: damaged compressed block (%s)"), *Ar.GetDebugName(), Reason);
        Ar.SetError();
    }

    // Writes the tag, the chunk size and a zeroed table of NumChunks + 1 entries, then each
    // compressed chunk. Afterwards it seeks back and rewrites the table: first the summary (total
    // compressed, total uncompressed), then one entry per chunk. It therefore needs an archive
    // whose GetPosition and Seek work. With bSourceIsArchive, Data is an FArchive read one chunk
    // at a time instead of a memory block.
    void SaveCompressed(FArchive& Ar, void* Data, int64 Length, uint32 CompressionFlags, bool bSourceIsArchive)
    {
        int64 Tag = CompressedBlockTag;
        int64 ChunkSize = CompressedChunkSize;
        Ar << Tag << ChunkSize;

        // Rounds up: 300000 bytes give 3 chunks and a 4-entry table of 64 bytes, while zero bytes
        // give only the summary entry.
        const int64 NumChunks = (Length + ChunkSize - 1) / ChunkSize;
        const int64 TablePosition = Ar.GetPosition();
        TArray<FCompressedBlockSizes> Table;
        Table.AddZeroed(int32(NumChunks + 1));
        for (FCompressedBlockSizes& Entry : Table)
        {
            Ar << Entry.CompressedSize << Entry.UncompressedSize;
        }

        // Twice the chunk size is the most the compressor may write for one chunk.
        const int32 OutCapacity = int32(2 * ChunkSize);
        uint8* Compressed = static_cast<uint8*>(FMemory::Malloc(SIZE_T(OutCapacity)));
        uint8* ReadBuffer = bSourceIsArchive ? static_cast<uint8*>(FMemory::Malloc(SIZE_T(ChunkSize))) : nullptr;
        FArchive* Source = bSourceIsArchive ? static_cast<FArchive*>(Data) : nullptr;
        const uint8* Memory = static_cast<const uint8*>(Data);

        int64 Remaining = Length;
        int64 TotalCompressed = 0;
        for (int64 Chunk = 0; Chunk < NumChunks; ++Chunk)
        {
            const int32 RawSize = int32(Remaining < ChunkSize ? Remaining : ChunkSize);
            const uint8* Raw = Memory;
            if (Source)
            {
                Source->Serialize(ReadBuffer, RawSize);
                Raw = ReadBuffer;
            }
            int32 CompressedSize = OutCapacity;
            if (!FCompression::CompressMemory(CompressionFlags, Compressed, CompressedSize, Raw, RawSize))
            {
                VT_LOG(LogSerialization, Warning, TEXT("%s: cannot compress with flags 0x%x"), *Ar.GetDebugName(), CompressionFlags);
                Ar.SetError();
                // On failure the table is still rewritten, holding only the chunks finished so
                // far.
                break;
            }
            Ar.Serialize(Compressed, CompressedSize);
            TotalCompressed += CompressedSize;
            Table[int32(Chunk + 1)] = { CompressedSize, RawSize };
            if (!Source)
            {
                Memory += RawSize;
            }
            Remaining -= RawSize;
        }
        FMemory::Free(Compressed);
        FMemory::Free(ReadBuffer);

        Table[0] = { TotalCompressed, Length };
        const int64 EndPosition = Ar.GetPosition();
        Ar.Seek(TablePosition);
        for (FCompressedBlockSizes& Entry : Table)
        {
            Ar << Entry.CompressedSize << Entry.UncompressedSize;
        }
        Ar.Seek(EndPosition);
    }

    // Reads the header and summary in either byte order and derives the chunk count from the
    // destination length rather than from the data. It checks every size against the archive and
    // the destination before allocating or decompressing. Each chunk is decompressed straight into
    // Dest; any failure logs a warning and sets the archive's error flag.
    void LoadCompressed(FArchive& Ar, uint8* Dest, int64 Length, uint32 CompressionFlags)
    {
        int64 Tag = 0;
        int64 ChunkSize = 0;
        FCompressedBlockSizes Summary = { 0, 0 };
        Ar << Tag << ChunkSize << Summary.CompressedSize << Summary.UncompressedSize;
        if (Ar.HasError())
        {
            return FailCompressedLoad(Ar, TEXT("truncated header"));
        }

        bool bSwapped = false;
        if (Tag != CompressedBlockTag)
        {
            if (ByteSwap64(Tag) != CompressedBlockTag)
            {
                return FailCompressedLoad(Ar, TEXT("bad tag"));
            }
            bSwapped = true;
            ChunkSize = ByteSwap64(ChunkSize);
            Summary.CompressedSize = ByteSwap64(Summary.CompressedSize);
            Summary.UncompressedSize = ByteSwap64(Summary.UncompressedSize);
        }
        // A chunk-size field holding the tag value stands for the default chunk size.
        if (ChunkSize == CompressedBlockTag)
        {
            ChunkSize = CompressedChunkSize;
        }
        if (ChunkSize <= 0 || Summary.CompressedSize < 0 || Length < 0)
        {
            return FailCompressedLoad(Ar, TEXT("bad sizes"));
        }
        // The block must decode to exactly the destination's length.
        if (Summary.UncompressedSize != Length)
        {
            VT_LOG(LogSerialization, Warning, TEXT("%s: compressed block holds %lld bytes, the destination %lld"),
                *Ar.GetDebugName(), (long long)Summary.UncompressedSize, (long long)Length);
            Ar.SetError();
            return;
        }

        // The chunk count is bounded by the caller's buffer; the table by the archive.
        const int64 NumChunks = Length / ChunkSize + (Length % ChunkSize != 0 ? 1 : 0);
        const int64 Remaining = Ar.GetRemainingBytes();
        // The table must fit in an int32 byte count. When the archive's size is known, the table
        // plus the summary's compressed total must also fit in what is left. Example: 300000 bytes
        // in 131072-byte chunks need 3 entries, 48 bytes of table.
        if (NumChunks > 0x7FFFFFFF / 16
            || (Remaining >= 0 && (NumChunks * 16 > Remaining || Summary.CompressedSize > Remaining - NumChunks * 16)))
        {
            return FailCompressedLoad(Ar, TEXT("larger than the archive"));
        }

        TArray<FCompressedBlockSizes> Table;
        Table.AddUninitialized(int32(NumChunks));
        int64 LargestCompressed = 0;
        int64 SumCompressed = 0;
        int64 SumUncompressed = 0;
        for (FCompressedBlockSizes& Entry : Table)
        {
            Ar << Entry.CompressedSize << Entry.UncompressedSize;
            if (bSwapped)
            {
                Entry.CompressedSize = ByteSwap64(Entry.CompressedSize);
                Entry.UncompressedSize = ByteSwap64(Entry.UncompressedSize);
            }
            if (Ar.HasError())
            {
                return FailCompressedLoad(Ar, TEXT("truncated chunk table"));
            }
            // A chunk never exceeds the chunk size, the destination left, or what the
            // method can produce from its uncompressed bytes.
            if (Entry.UncompressedSize < 0 || Entry.UncompressedSize > ChunkSize
                || Entry.UncompressedSize > Length - SumUncompressed || Entry.UncompressedSize > 0x7FFFFFFF
                || Entry.CompressedSize < 0
                || Entry.CompressedSize > FCompression::CompressedSizeBound(CompressionFlags, Entry.UncompressedSize)
                || Entry.CompressedSize > 0x7FFFFFFF)
            {
                return FailCompressedLoad(Ar, TEXT("chunk sizes out of range"));
            }
            SumUncompressed += Entry.UncompressedSize;
            SumCompressed += Entry.CompressedSize;
            if (Entry.CompressedSize > LargestCompressed)
            {
                LargestCompressed = Entry.CompressedSize;
            }
        }
        // Both sums must match the summary, so the table cannot promise more data than the header
        // declared.
        if (SumUncompressed != Length || SumCompressed != Summary.CompressedSize)
        {
            return FailCompressedLoad(Ar, TEXT("chunk table does not match the summary"));
        }

        // One buffer sized for the largest chunk is reused for every chunk, and at least one byte
        // is allocated.
        uint8* Compressed = static_cast<uint8*>(FMemory::Malloc(SIZE_T(LargestCompressed > 0 ? LargestCompressed : 1)));
        for (const FCompressedBlockSizes& Entry : Table)
        {
            Ar.Serialize(Compressed, Entry.CompressedSize);
            if (Ar.HasError())
            {
                FailCompressedLoad(Ar, TEXT("truncated chunk"));
                break;
            }
            // Each chunk decompresses directly into its place in Dest, which then advances by that
            // chunk's uncompressed size.
            if (!FCompression::UncompressMemory(CompressionFlags, Dest, int32(Entry.UncompressedSize), Compressed, int32(Entry.CompressedSize)))
            {
                FailCompressedLoad(Ar, TEXT("chunk does not decompress"));
                break;
            }
            Dest += Entry.UncompressedSize;
        }
        FMemory::Free(Compressed);
    }
}

// An archive that is neither loading nor saving does nothing.
void FArchive::SerializeCompressed(void* Data, int64 Length, uint32 CompressionFlags, bool bSourceIsArchive)
{
    if (IsLoading())
    {
        LoadCompressed(*this, static_cast<uint8*>(Data), Length, CompressionFlags);
    }
    else if (IsSaving())
    {
        SaveCompressed(*this, Data, Length, CompressionFlags, bSourceIsArchive);
    }
}
