// FArchive: the one serialization stream. The same code path reads and writes a value and
// the archive says which it does (IsLoading / IsSaving).
//
// Scalars travel as their bytes in memory order; a loading archive with the byte-swapping
// flag reverses them after reading. Strings carry an int32 length that counts the
// terminator: positive for 8-bit text, negative for UTF-16, 0 for the empty string.
//
// Archives read untrusted files and packets: every length read from the data is checked
// against the archive's limits before it sizes anything, and a bad one sets the error flag
// instead of allocating or crashing.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class FName;
class UObject;
// The base of the object system's property type. The property itself is not named here:
// ICU's C interface owns a global type of that name, and Core's ICU users include this file.
class UField;
class FPackageLinker;
class FBulkData;
class FNamedVersionSet;
struct FGuid;
struct FStringAssetReference;
struct FAssetPtr;
struct FLazyObjectPtr;
struct FCompressedChunkInfo;

// Process-wide version words that every archive starts from.
extern int32 GEngineVersionWord;
extern int32 GPackageFileVersion;
extern int32 GPackageFileLicenseeVersion;

// Bit 31 of the engine version word marks the bit archives.
enum : uint32 { ENGINE_VERSION_BIT_STREAM = 0x80000000u };

// The platform a cooking archive writes for.
class ICookingTarget
{
public:
    virtual ~ICookingTarget() {}
    // Compression flags for packages stored compressed.
    virtual uint32 GetBaseCompressionMethod() const = 0;
};

class FArchive
{
public:
    FArchive();
    // Copies versions, flags, words and the size limit; the filter flag starts clear and the
    // copy owns its own custom-version set.
    FArchive(const FArchive& Other);
    FArchive& operator=(const FArchive& Other);
    virtual ~FArchive();

    // Virtual operations, in slot order.
    virtual FArchive& SerializeStringAssetReference(FStringAssetReference& Value);
    virtual FArchive& SerializeAssetPtr(FAssetPtr& Value);
    virtual FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value);
    virtual FArchive& SerializeObject(UObject*& Value);
    virtual FArchive& SerializeName(FName& Value);
    virtual void Serialize(void* Data, int64 Num);
    // (Bits + 7) / 8 bytes; when loading, the unused high bits of the last byte are cleared.
    virtual void SerializeBits(void* Data, int64 LengthBits);
    // Four bytes with the byte-order rule; bit archives write the value in as few bits as
    // Max needs.
    virtual void SerializeInt(uint32& Value, uint32 Max);
    // 1 to 5 bytes of 7 bits each, least significant group first, bit 0 = more follow.
    virtual void SerializePackedInt(uint32& Value);
    virtual void PreloadObject(UObject* Object);
    virtual void CountMemory(SIZE_T UsedBytes, SIZE_T AllocatedBytes);
    virtual FString GetDebugName() const;
    virtual FPackageLinker* GetPackageLinker() const;
    // -1 when the archive has no position / no known size.
    virtual int64 GetPosition();
    virtual int64 GetTotalSize();
    virtual bool AtEnd();
    virtual void Seek(int64 Position);
    virtual void AttachBulkStorage(UObject* Owner, FBulkData* BulkData);
    virtual void DetachBulkStorage(FBulkData* BulkData, bool bEnsureLoaded);
    virtual bool PrecacheRange(int64 Offset, int64 Size);
    virtual void DiscardCache();
    // False: the base cannot read compressed packages transparently.
    virtual bool SetCompressedChunks(const TArray<FCompressedChunkInfo>* Chunks, uint32 CompressionFlags);
    virtual void Flush();
    // True when the error flag is clear.
    virtual bool Close();
    virtual bool HasError() const;
    virtual void MarkSerializeStart(UObject* Object);
    virtual void MarkSerializeEnd(UObject* Object);
    virtual void SerializationHook();
    // Sets bOutFlag to false and answers true (the operation is complete, without error).
    virtual bool QueryCompletion(bool& bOutFlag);
    virtual bool IsFiltering() const;
    virtual void SetFiltering(bool bEnabled);
    virtual bool GetFlagAfterFilter() const;
    virtual bool QueryExtra() const;
    virtual bool QueryExtra(UObject* Object) const;

    // Back to the initial state: version words from the process-wide values, every flag,
    // word and limit cleared, custom versions marked for reset.
    void ResetState();

    // Reverses Size bytes at Data in place.
    static void ByteSwapBuffer(void* Data, int32 Size);

    // Serializes Size bytes of a scalar and applies the byte-order rule: a
    // loading archive reverses what it read; a saving archive writes a reversed copy and
    // leaves the caller's value as it was.
    FORCEINLINE void ByteOrderSerialize(void* Data, int32 Size)
    {
        if (!bIsByteSwapping)
        {
            Serialize(Data, Size);
        }
        else if (IsLoading())
        {
            Serialize(Data, Size);
            ByteSwapBuffer(Data, Size);
        }
        else if (Size > 16)
        {
            ByteSwapBuffer(Data, Size);
            Serialize(Data, Size);
            ByteSwapBuffer(Data, Size);
        }
        else
        {
            uint8 Swapped[16];
            for (int32 Index = 0; Index < Size; ++Index)
            {
                Swapped[Index] = static_cast<const uint8*>(Data)[Size - 1 - Index];
            }
            Serialize(Swapped, Size);
        }
    }

    // The version of a custom format in this archive: 0 for the unused key, -1 when absent.
    int32 FormatVersionOf(const FGuid& Key);
    // A saving archive records the registered version of the format (it must be registered).
    void DeclareFormatVersion(const FGuid& Key);
    // The archive's set becomes a copy of Versions.
    void ReplaceFormatVersions(const FNamedVersionSet& Versions);
    // The set is rebuilt on the next custom-version query.
    FORCEINLINE void MarkFormatVersionsForReset() { bCustomVersionsNeedReset = true; }
    FORCEINLINE const FNamedVersionSet& GetFormatVersions() const { return *CustomVersions; }

    // A block in the compressed-chunk format (tag, chunk size, summary, chunk table, chunks).
    // Saving compresses Length bytes from Data, or from the archive *(FArchive*)Data when
    // bSourceIsArchive. Loading decompresses into Data, which holds Length bytes; a block
    // that does not fit or does not decompress sets the error flag.
    void SerializeCompressed(void* Data, int64 Length, uint32 CompressionFlags, bool bSourceIsArchive = false);

    // State.
    FORCEINLINE bool IsLoading() const { return bIsLoading; }
    FORCEINLINE bool IsSaving() const { return bIsSaving; }
    FORCEINLINE bool IsForcingUnicode() const { return bForceUnicode; }
    FORCEINLINE bool IsPersistent() const { return bIsPersistent; }
    FORCEINLINE bool IsCriticalError() const { return bIsCriticalError; }
    FORCEINLINE bool IsByteSwapping() const { return bIsByteSwapping; }
    FORCEINLINE int32 GetEngineVersionWord() const { return EngineVersionWord; }
    FORCEINLINE int32 GetPackageFileVersion() const { return PackageFileVersion; }
    FORCEINLINE int32 GetLicenseeVersion() const { return LicenseeVersion; }
    FORCEINLINE int64 GetMaxSerializeSize() const { return MaxSerializeSize; }
    // Set by text serialization when a text that needs gathering for localization passed.
    FORCEINLINE bool RequiresLocalizationGather() const { return bRequiresLocalizationGather; }

    FORCEINLINE void SetIsLoading(bool bValue) { bIsLoading = bValue; }
    FORCEINLINE void SetIsSaving(bool bValue) { bIsSaving = bValue; }
    FORCEINLINE void SetForceUnicode(bool bValue) { bForceUnicode = bValue; }
    FORCEINLINE void SetIsPersistent(bool bValue) { bIsPersistent = bValue; }
    FORCEINLINE void SetByteSwapping(bool bValue) { bIsByteSwapping = bValue; }
    FORCEINLINE void SetRequiresLocalizationGather(bool bValue) { bRequiresLocalizationGather = bValue; }
    FORCEINLINE void SetError() { bIsError = true; }
    FORCEINLINE void SetCriticalError() { bIsError = true; bIsCriticalError = true; }
    FORCEINLINE void ClearError() { bIsError = false; bIsCriticalError = false; }
    FORCEINLINE void SetEngineVersionWord(int32 Value) { EngineVersionWord = Value; }
    FORCEINLINE void SetPackageFileVersion(int32 Value) { PackageFileVersion = Value; }
    FORCEINLINE void SetLicenseeVersion(int32 Value) { LicenseeVersion = Value; }
    // 0 or less: no limit on string lengths.
    FORCEINLINE void SetMaxSerializeSize(int64 Value) { MaxSerializeSize = Value; }

    // Object-system settings.
    FORCEINLINE bool IsIgnoringArchetypeRef() const { return bIgnoreArchetypeRef; }
    FORCEINLINE bool IsNoDelta() const { return bNoDelta; }
    FORCEINLINE bool IsIgnoringOuterRef() const { return bIgnoreOuterRef; }
    FORCEINLINE bool IsIgnoringClassRef() const { return bIgnoreClassRef; }
    // Bulk data may stay on disk until it is asked for.
    FORCEINLINE bool IsAllowingLazyLoading() const { return bAllowLazyLoading; }
    FORCEINLINE bool IsFilterEditorOnly() const { return IsFiltering(); }
    // Object references are reported to the archive instead of stored.
    FORCEINLINE bool IsObjectReferenceCollector() const { return bIsObjectReferenceCollector; }
    FORCEINLINE bool IsModifyingWeakAndStrongReferences() const { return bIsModifyingWeakAndStrongReferences; }
    FORCEINLINE bool IsCountingMemory() const { return bIsCountingMemory; }
    FORCEINLINE bool ShouldSkipBulkData() const { return bShouldSkipBulkData; }
    FORCEINLINE bool WantBinaryPropertySerialization() const { return bWantBinaryPropertySerialization; }
    FORCEINLINE bool ContainsCode() const { return bContainsCode; }
    FORCEINLINE bool IsSaveGame() const { return bIsSaveGame; }
    // Archives of game state honour the property renames of the configuration.
    FORCEINLINE bool IsGameStateArchive() const { return bIsSaveGame; }
    FORCEINLINE uint32 GetPortFlags() const { return PortFlags; }
    FORCEINLINE bool HasAnyPortFlags(uint32 Flags) const { return (PortFlags & Flags) != 0; }
    FORCEINLINE bool HasAllPortFlags(uint32 Flags) const { return (PortFlags & Flags) == Flags; }
    FORCEINLINE int32 GetSerializingDefaults() const { return SerializingDefaults; }
    FORCEINLINE bool IsSerializingDefaults() const { return SerializingDefaults > 0; }
    // The property being serialized (a property object, seen through its field base).
    FORCEINLINE UField* GetCurrentProperty() const { return CurrentProperty; }
    FORCEINLINE const ICookingTarget* GetCookingTarget() const { return CookingTarget; }
    FORCEINLINE bool IsCooking() const { return CookingTarget != nullptr; }

    FORCEINLINE void SetIgnoreArchetypeRef(bool bValue) { bIgnoreArchetypeRef = bValue; }
    FORCEINLINE void SetNoDelta(bool bValue) { bNoDelta = bValue; }
    FORCEINLINE void SetIgnoreOuterRef(bool bValue) { bIgnoreOuterRef = bValue; }
    FORCEINLINE void SetIgnoreClassRef(bool bValue) { bIgnoreClassRef = bValue; }
    FORCEINLINE void SetAllowLazyLoading(bool bValue) { bAllowLazyLoading = bValue; }
    // Through the filter accessor, so archives that override it see the change.
    FORCEINLINE void SetFilterEditorOnly(bool bValue) { SetFiltering(bValue); }
    FORCEINLINE void SetIsObjectReferenceCollector(bool bValue) { bIsObjectReferenceCollector = bValue; }
    FORCEINLINE void SetIsModifyingWeakAndStrongReferences(bool bValue) { bIsModifyingWeakAndStrongReferences = bValue; }
    FORCEINLINE void SetIsCountingMemory(bool bValue) { bIsCountingMemory = bValue; }
    FORCEINLINE void SetShouldSkipBulkData(bool bValue) { bShouldSkipBulkData = bValue; }
    FORCEINLINE void SetWantBinaryPropertySerialization(bool bValue) { bWantBinaryPropertySerialization = bValue; }
    FORCEINLINE void SetContainsCode(bool bValue = true) { bContainsCode = bValue; }
    FORCEINLINE void SetIsSaveGame(bool bValue) { bIsSaveGame = bValue; }
    FORCEINLINE void SetPortFlags(uint32 Flags) { PortFlags = Flags; }
    FORCEINLINE void StartSerializingDefaults() { ++SerializingDefaults; }
    FORCEINLINE void StopSerializingDefaults() { --SerializingDefaults; }
    FORCEINLINE void SetCurrentProperty(UField* Property) { CurrentProperty = Property; }
    FORCEINLINE void SetCookingTarget(const ICookingTarget* Target) { CookingTarget = Target; }

    // Non-virtual names of the operations above.
    FORCEINLINE void Preload(UObject* Object) { PreloadObject(Object); }
    FORCEINLINE void CountBytes(SIZE_T UsedBytes, SIZE_T AllocatedBytes) { CountMemory(UsedBytes, AllocatedBytes); }
    FORCEINLINE FPackageLinker* PackageLinker() const { return GetPackageLinker(); }

    // Bytes the archive can still deliver, or -1 when it does not know its size.
    int64 GetRemainingBytes();

    // Scalars.
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, int8& Value) { Ar.Serialize(&Value, 1); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, uint8& Value) { Ar.Serialize(&Value, 1); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, int16& Value) { Ar.ByteOrderSerialize(&Value, 2); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, uint16& Value) { Ar.ByteOrderSerialize(&Value, 2); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, int32& Value) { Ar.ByteOrderSerialize(&Value, 4); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, uint32& Value) { Ar.ByteOrderSerialize(&Value, 4); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, int64& Value) { Ar.ByteOrderSerialize(&Value, 8); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, uint64& Value) { Ar.ByteOrderSerialize(&Value, 8); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, float& Value) { Ar.ByteOrderSerialize(&Value, 4); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, double& Value) { Ar.ByteOrderSerialize(&Value, 8); return Ar; }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, FName& Value) { return Ar.SerializeName(Value); }
    friend FORCEINLINE FArchive& operator<<(FArchive& Ar, UObject*& Value) { return Ar.SerializeObject(Value); }
    friend FArchive& operator<<(FArchive& Ar, FString& Value);

protected:
    // Version words.
    int32 EngineVersionWord;
    int32 PackageFileVersion;
    int32 LicenseeVersion;

    FNamedVersionSet* CustomVersions;

    // Flag bytes, in their stored order.
    bool bIsLoading;
    bool bIsSaving;
    bool bIsObjectReferenceCollector;
    bool bIsCountingMemory;
    bool bForceUnicode;
    bool bIsPersistent;
    bool bIsError;
    bool bIsCriticalError;
    bool bIgnoreArchetypeRef;
    bool bNoDelta;
    bool bIgnoreOuterRef;
    bool bIsByteSwapping;
    bool bRequiresLocalizationGather = false;

    // Settings that the object system's archives interpret.
    bool bIgnoreClassRef;
    bool bAllowLazyLoading;
    bool bIsModifyingWeakAndStrongReferences;
    bool bShouldSkipBulkData;
    bool bWantBinaryPropertySerialization;
    bool bContainsCode;
    bool bIsSaveGame;
    bool bReservedFlag7;
    bool bReservedFlag8;
    // The filter flag: editor-only data is left out. A copy starts without it.
    bool bIsFilterEditorOnly;
    bool bFlagAfterFilter;

    // PORT_ flags of the property text and duplication code.
    uint32 PortFlags;
    // Above 0 while a class default object is serialized.
    int32 SerializingDefaults;
    int64 MaxSerializeSize;
    int32 CopiedWord;
    // Not copied by the copy constructor or assignment.
    int32 UncopiedWord;

    // The property whose value is being serialized; null outside property values.
    UField* CurrentProperty;
    // The platform being cooked for, or null.
    const ICookingTarget* CookingTarget;

    bool bCustomVersionsNeedReset;

private:
    void CopyTrivialState(const FArchive& Other);
    // Fills the set lazily after a reset: the registry when loading, empty otherwise.
    void ApplyCustomVersionsReset();
};

// Reads or writes a string in the archive string format.
void SerializeStringOnArchive(FArchive& Ar, FString& Value);

// A GUID travels as its words A, B, C, D, each with the byte-order rule.
FArchive& operator<<(FArchive& Ar, FGuid& Value);
