// The writing half of a duplication: serializes source objects into a byte buffer and makes
// the copy of every object inside the copied tree on its first reference.
//
// The buffer lives only for one duplication in this process. Object references are stored
// as the source's full address (pointer width, host byte order) so that no two objects can
// share a stored form; names as three 32-bit words (index, index, number).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectDuplication.h"

class UObject;
struct FSubobjectInstanceGraph;

class FDuplicateDataWriter : public FArchiveUObject
{
public:
    // Records (SourceObject, DestObject) as the first object to serialize.
    FDuplicateDataWriter(FDuplicatedObjectAnnotation& InDuplicatedObjects, TArray<uint8>& InObjectData,
                         UObject* SourceObject, UObject* DestObject, uint32 InKeepFlagsMask, uint32 InExtraFlags,
                         FSubobjectInstanceGraph* InInstanceGraph, uint32 InPortFlags);

    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    void Serialize(void* Data, int64 Num) override;
    void Seek(int64 Position) override;
    int64 GetPosition() override;
    int64 GetTotalSize() override;
    FString GetDebugName() const override;

    // Marks a non-template Copy as needing post-load, records it for Source unless Source
    // already has a copy, and queues Source for serialization. Returns Copy.
    UObject* RecordCopy(UObject* Source, UObject* Copy);
    // The copy of Source; with bCreateIfMissing a copy is made when Source's outer chain is
    // being copied. Null for null or pending-kill sources and for objects outside the tree.
    UObject* FindOrCreateCopy(UObject* Source, bool bCreateIfMissing);

    // Source objects recorded but not serialized yet (taken from the back).
    TArray<UObject*> UnserializedObjects;

private:
    FDuplicatedObjectAnnotation* DuplicatedObjectAnnotation;
    TArray<uint8>* ObjectData;
    int64 Offset;
    uint32 KeepFlagsMask;
    uint32 ExtraFlags;
    FSubobjectInstanceGraph* InstanceGraph;
};
