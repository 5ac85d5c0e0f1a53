// Bulk data: a payload kept apart from an object's property stream. The record in the stream
// says where the payload lies: right behind the record (inline) or in the bulk data area at the
// end of the package file. A payload read through a package loader may stay on disk until the
// first lock, copy or load asks for it.
//
// A payload that cannot be read (no loader, file gone, damaged bytes) is never handed out: the
// lock or copy that asked for it fails and the data stays unloaded, so a later call can retry.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class FArchive;
class UObject;

enum EBulkDataFlags : uint32
{
    // The payload is stored in the end-of-file bulk data area, not inline.
    BulkFlag_PayloadAtEnd = 0x01,
    // The payload is stored zlib-compressed (the bit's value is the compression method).
    BulkFlag_Compressed = 0x02,
    // Serialize element by element; cleared before every save.
    BulkFlag_PerElement = 0x04,
    // The first unlock frees the buffer; GetCopy hands it over.
    BulkFlag_FreeAfterUse = 0x08,
    // No payload is serialized at all.
    BulkFlag_NoPayload = 0x20,
    // The payload stays inline when saving even through a package saver.
    BulkFlag_ForceInline = 0x40,
};

enum EBulkDataLockFlags : uint32
{
    BulkLock_ReadOnly = 0x1,
    BulkLock_ReadWrite = 0x2,
};

enum EBulkDataLockMode : uint32
{
    BulkLockMode_Unlocked = 0,
    BulkLockMode_ReadOnly = 1,
    BulkLockMode_ReadWrite = 2,
};

// What bulk data needs to know about the loader of a package.
struct FBulkDataLinkerView
{
    // Added to a stored payload offset.
    int64 BulkDataOffset = 0;
    // The package file the payload can be read from again.
    FString Filename;
    // The loader's file reader, or null once it has let go of the file.
    FArchive* Reader = nullptr;
    // Payloads of compressed packages are read from the file, not through the reader.
    bool bPackageStoredCompressed = false;
};

// The bridge to the package loader, which installs it. Without one, no owner has a loader.
class IBulkDataLinkerAccess
{
public:
    virtual ~IBulkDataLinkerAccess() {}
    // The loader that read Owner, as an object, or null.
    virtual UObject* GetOwnerLinker(UObject* Owner) = 0;
    // Describes a live loader; false when it cannot be used.
    virtual bool DescribeLinker(UObject* Linker, FBulkDataLinkerView& OutView) = 0;
};

// Installs the loader bridge (null removes it); returns the previous one.
IBulkDataLinkerAccess* SetBulkDataLinkerAccess(IBulkDataLinkerAccess* Access);

class FBulkData
{
public:
    FBulkData();
    // A fresh copy of Other's elements; flags, offsets and file name start at their defaults.
    FBulkData(const FBulkData& Other);
    // Copies Other's elements; flags, offsets and file name stay this one's.
    FBulkData& operator=(const FBulkData& Other);
    virtual ~FBulkData();

    // Memory the owner supplies for the payload; null lets the bulk data allocate.
    virtual void* GetResourceMemory(UObject* Owner, int32 Index);
    virtual int32 ElementBytes() const = 0;
    virtual void TransferElement(FArchive& Ar, void* Data, int32 ElementIndex) = 0;
    virtual bool RequiresPerElementSerialization(FArchive& Ar);

    // Reads or writes the record and, unless it stays on disk, the payload. A damaged record
    // sets the archive's error flag and leaves the data empty.
    void Serialize(FArchive& Ar, UObject* Owner, int32 Index);

    // Loads the payload when needed and locks it (BulkLock_ReadWrite wins over
    // BulkLock_ReadOnly; neither is fatal). Null, and still unlocked, when the payload
    // cannot be read.
    void* Lock(uint32 LockFlags);
    const void* LockReadOnly();
    void Unlock();

    // True when the buffer is present afterwards.
    bool EnsureLoaded();

    // Copies the payload to *Dest, allocating it with FMemory::Malloc when null (the caller
    // frees it). With bDiscardInternalCopy, reloadable or single-use data gives up its buffer.
    // False, and *Dest untouched when it was null, when the payload cannot be read.
    bool GetCopy(void** Dest, bool bDiscardInternalCopy);

    bool IsReloadable() const;
    void ResizeElements(int32 ElementCount);
    void RemoveData();
    void StoreCompressed(int32 CompressionMethod);

    FORCEINLINE int64 GetDataSize() const { return int64(ElementTotal) * ElementBytes(); }
    FORCEINLINE int32 GetElementCount() const { return ElementTotal; }
    FORCEINLINE int64 GetOffsetInFile() const { return OffsetInFile; }
    FORCEINLINE int32 GetSizeOnDisk() const { return SizeOnDisk; }
    FORCEINLINE uint32 GetCompressionFlags() const { return (Flags & BulkFlag_Compressed) ? 1u : 0u; }
    FORCEINLINE bool IsStoredCompressed() const { return (Flags & BulkFlag_Compressed) != 0; }
    FORCEINLINE uint32 GetFlags() const { return Flags; }
    FORCEINLINE void SetFlags(uint32 NewFlags) { Flags |= NewFlags; }
    FORCEINLINE void ClearFlags(uint32 OldFlags) { Flags &= ~OldFlags; }
    FORCEINLINE uint32 GetLockMode() const { return LockMode; }
    FORCEINLINE bool IsLoaded() const { return Buffer != nullptr; }
    FORCEINLINE const FString& GetFilename() const { return Filename; }

protected:
    // Element bytes to or from Ar in the stored form (block, compressed, element-wise).
    void SerializePayload(FArchive& Ar, void* Data);
    // Reads the payload into Dest through the live loader or the package file; false (logged)
    // when neither can supply it.
    bool LoadPayload(void* Dest);

private:
    // Reallocates the buffer to the current data size.
    void ReallocateBuffer();
    void FreeBuffer();
    // Checks a record read from Ar; false (logged, Ar in error) when it cannot be honoured.
    bool ValidateLoadedRecord(FArchive& Ar);

    uint32 Flags = 0;
    int32 ElementTotal = 0;
    int64 OffsetInFile = -1;
    int32 SizeOnDisk = -1;
    void* Buffer = nullptr;
    uint32 LockMode = BulkLockMode_Unlocked;
    bool OwnsBuffer = true;
    FString Filename;
    FWeakObjectPtr Linker;
};

class FBulkDataBytes : public FBulkData
{
public:
    int32 ElementBytes() const override { return 1; }
    void TransferElement(FArchive& Ar, void* Data, int32 ElementIndex) override;
};

class FBulkDataWords : public FBulkData
{
public:
    int32 ElementBytes() const override { return 2; }
    void TransferElement(FArchive& Ar, void* Data, int32 ElementIndex) override;
};

class FBulkDataDwords : public FBulkData
{
public:
    int32 ElementBytes() const override { return 4; }
    void TransferElement(FArchive& Ar, void* Data, int32 ElementIndex) override;
};

// One byte payload per data format name; the map owns its entries.
class FBulkDataFormatMap
{
public:
    FBulkDataFormatMap() = default;
    FBulkDataFormatMap(const FBulkDataFormatMap&) = delete;
    FBulkDataFormatMap& operator=(const FBulkDataFormatMap&) = delete;
    ~FBulkDataFormatMap();

    // The existing entry, or a new empty one added under Format.
    FBulkDataBytes* GetFormat(FName Format);
    // Loading reads every stored entry; saving writes the non-empty entries named in
    // FormatsToSave. A negative stored count sets the archive's error flag.
    void Serialize(FArchive& Ar, UObject* Owner, const TArray<FName>& FormatsToSave);

    FORCEINLINE int32 Num() const { return Formats.Num(); }

private:
    TMap<FName, FBulkDataBytes*> Formats;
};
