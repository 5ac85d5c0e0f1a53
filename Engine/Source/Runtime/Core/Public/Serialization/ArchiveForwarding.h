// Archives that wrap another archive (not owned). The wrapper starts as a copy of the inner
// archive's state and passes the stream operations through, so a caller can change how
// some values travel (names as text, for instance) while the bytes go where they went.
#pragma once

#include "CoreTypes.h"
#include "Serialization/Archive.h"

class FForwardingArchive : public FArchive
{
public:
    explicit FForwardingArchive(FArchive& InInner);

    FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;
    void Serialize(void* Data, int64 Num) override;
    void SerializeBits(void* Data, int64 LengthBits) override;
    void SerializeInt(uint32& Value, uint32 Max) override;
    void PreloadObject(UObject* Object) override;
    void CountMemory(SIZE_T UsedBytes, SIZE_T AllocatedBytes) override;
    FString GetDebugName() const override;
    FPackageLinker* GetPackageLinker() const override;
    int64 GetPosition() override;
    int64 GetTotalSize() override;
    bool AtEnd() override;
    void Seek(int64 Position) override;
    void AttachBulkStorage(UObject* Owner, FBulkData* BulkData) override;
    void DetachBulkStorage(FBulkData* BulkData, bool bEnsureLoaded) override;
    bool PrecacheRange(int64 Offset, int64 Size) override;
    bool SetCompressedChunks(const TArray<FCompressedChunkInfo>* Chunks, uint32 CompressionFlags) override;
    void Flush() override;
    bool Close() override;
    bool HasError() const override;
    void MarkSerializeStart(UObject* Object) override;
    void MarkSerializeEnd(UObject* Object) override;
    bool QueryCompletion(bool& bOutFlag) override;

    FORCEINLINE FArchive& GetInner() const { return Inner; }

protected:
    FArchive& Inner;
};

// Names travel as their text (FName::ToString) in the string format, never as indices.
class FNameAsTextArchive : public FForwardingArchive
{
public:
    explicit FNameAsTextArchive(FArchive& InInner) : FForwardingArchive(InInner) {}

    FArchive& SerializeName(FName& Value) override;
};
