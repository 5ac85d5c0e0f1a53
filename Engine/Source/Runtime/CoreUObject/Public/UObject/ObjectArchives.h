// Archives of the object system: the base that handles asset, lazy and string asset
// references, in-process object copies (writer and reader), memory counting and an archive
// writing into its own byte array. Also the subobject instancing entry points.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/Archive.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/NameTypes.h"

class UObject;
class UStruct;
struct FSubobjectInstanceGraph;

// Whether this process acts as a client and as a server (both by default).
extern bool GClientFlag;
extern bool GServerFlag;

// Base of every archive that walks objects.
class FArchiveUObject : public FArchive
{
public:
    FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
};

// Writes one object's serialized form into a byte array. Object pointers are stored as raw
// addresses: the bytes are only meaningful to an FObjectReader in the same process.
class FObjectWriter : public FMemoryWriter
{
public:
    FObjectWriter(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreClassRef = false,
                  bool bIgnoreArchetypeRef = false, bool bDoDelta = true);

    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;
    FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    FString GetDebugName() const override;
};

// Reads back what an FObjectWriter of the same process wrote.
class FObjectReader : public FMemoryReader
{
public:
    FObjectReader(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreClassRef = false,
                  bool bIgnoreArchetypeRef = false);

    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;
    FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    FString GetDebugName() const override;
};

// Sums the memory an object reports through CountBytes.
class FArchiveCountMem : public FArchiveUObject
{
public:
    explicit FArchiveCountMem(UObject* Object);

    void CountMemory(SIZE_T UsedBytes, SIZE_T AllocatedBytes) override;
    FString GetDebugName() const override;

    SIZE_T GetNum() const { return Num; }
    SIZE_T GetMax() const { return Max; }

    // Bytes in use and bytes allocated.
    uint32 Num;
    uint32 Max;
};

// Base for FBufferArchive: the owned array must exist before the writer binds to it.
struct FBufferArchiveStorage
{
    TArray<uint8> OwnedBytes;
};

// A writing archive over its own byte array.
class FBufferArchive : private FBufferArchiveStorage, public FMemoryWriter
{
public:
    explicit FBufferArchive(bool bIsPersistent = false, FName InArchiveName = FName());

    TArray<uint8>& GetBytes() { return OwnedBytes; }
    const TArray<uint8>& GetBytes() const { return OwnedBytes; }
    int32 Num() const { return OwnedBytes.Num(); }
    FString GetDebugName() const override;
};

// Instances the instanced references of Object against its archetype (only for classes
// with CLASS_HasInstancedReference). Without a graph a local one rooted at Object is used.
void InstanceSubobjectsOfObject(UObject* Object, FSubobjectInstanceGraph* InstanceGraph = nullptr);

// Instances every instanced reference property of Struct held in Data. DefaultData is laid
// out as DefaultStruct (null: no defaults; no DefaultStruct: no size limit).
void InstanceStructSubobjects(UStruct* Struct, void* Data, const void* DefaultData, UStruct* DefaultStruct,
                              UObject* Owner, FSubobjectInstanceGraph* InstanceGraph);
