// The reading half of a duplication: reads what FDuplicateDataWriter wrote into the copies,
// turning each reference to a copied source into a reference to its copy.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectDuplication.h"

class FDuplicateDataReader : public FArchiveUObject
{
public:
    FDuplicateDataReader(FDuplicatedObjectAnnotation& InDuplicatedObjects, const TArray<uint8>& InObjectData,
                         uint32 InPortFlags);

    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    // Reading past the end of the buffer is fatal: writer and reader disagree.
    void Serialize(void* Data, int64 Num) override;
    void Seek(int64 Position) override;
    int64 GetPosition() override;
    int64 GetTotalSize() override;
    FString GetDebugName() const override;

private:
    FDuplicatedObjectAnnotation* DuplicatedObjectAnnotation;
    const TArray<uint8>* ObjectData;
    int32 Offset;
};
