/*
 * Wraps an inner archive and passes each operation straight through to it, so a derived archive
 * overrides only the calls it changes. The wrapper keeps its own error state next to the inner
 * one, and HasError and Close combine both. FNameAsTextArchive stores names as their plain string
 * form rather than through the inner archive's name handling.
 */
#include "Serialization/ArchiveForwarding.h"

#include "UObject/NameTypes.h"

// The base part is built from the inner archive, while every later call goes to Inner through the
// overrides below.
FForwardingArchive::FForwardingArchive(FArchive& InInner)
    : FArchive(InInner)
    , Inner(InInner)
{
}

FArchive& FForwardingArchive::SerializeStringAssetReference(FStringAssetReference& Value)
{
    // These return the wrapper rather than Inner, so chained << calls keep going through this
    // archive's overrides.
    Inner.SerializeStringAssetReference(Value);
    return *this;
}

FArchive& FForwardingArchive::SerializeObject(UObject*& Value)
{
    Inner.SerializeObject(Value);
    return *this;
}

FArchive& FForwardingArchive::SerializeName(FName& Value)
{
    Inner.SerializeName(Value);
    return *this;
}

void FForwardingArchive::Serialize(void* Data, int64 Num) { Inner.Serialize(Data, Num); }
void FForwardingArchive::SerializeBits(void* Data, int64 LengthBits) { Inner.SerializeBits(Data, LengthBits); }
void FForwardingArchive::SerializeInt(uint32& Value, uint32 Max) { Inner.SerializeInt(Value, Max); }
void FForwardingArchive::PreloadObject(UObject* Object) { Inner.PreloadObject(Object); }
void FForwardingArchive::CountMemory(SIZE_T UsedBytes, SIZE_T AllocatedBytes) { Inner.CountMemory(UsedBytes, AllocatedBytes); }
FString FForwardingArchive::GetDebugName() const { return Inner.GetDebugName(); }
FPackageLinker* FForwardingArchive::GetPackageLinker() const { return Inner.GetPackageLinker(); }
int64 FForwardingArchive::GetPosition() { return Inner.GetPosition(); }
int64 FForwardingArchive::GetTotalSize() { return Inner.GetTotalSize(); }
bool FForwardingArchive::AtEnd() { return Inner.AtEnd(); }
void FForwardingArchive::Seek(int64 Position) { Inner.Seek(Position); }
void FForwardingArchive::AttachBulkStorage(UObject* Owner, FBulkData* BulkData) { Inner.AttachBulkStorage(Owner, BulkData); }
void FForwardingArchive::DetachBulkStorage(FBulkData* BulkData, bool bEnsureLoaded) { Inner.DetachBulkStorage(BulkData, bEnsureLoaded); }
bool FForwardingArchive::PrecacheRange(int64 Offset, int64 Size) { return Inner.PrecacheRange(Offset, Size); }

bool FForwardingArchive::SetCompressedChunks(const TArray<FCompressedChunkInfo>* Chunks, uint32 CompressionFlags)
{
    return Inner.SetCompressedChunks(Chunks, CompressionFlags);
}

void FForwardingArchive::Flush() { Inner.Flush(); }
// Failures found by this archive itself (a bad string length, say) count as well.
bool FForwardingArchive::Close() { return Inner.Close() && !FArchive::HasError(); }
// Reports an error when either the inner archive or this wrapper has one, so callers see failures
// from both.
bool FForwardingArchive::HasError() const { return Inner.HasError() || FArchive::HasError(); }
void FForwardingArchive::MarkSerializeStart(UObject* Object) { Inner.MarkSerializeStart(Object); }
void FForwardingArchive::MarkSerializeEnd(UObject* Object) { Inner.MarkSerializeEnd(Object); }
bool FForwardingArchive::QueryCompletion(bool& bOutFlag) { return Inner.QueryCompletion(bOutFlag); }

FArchive& FNameAsTextArchive::SerializeName(FName& Value)
{
    // On load the name is only created once the string read succeeded, so a failed read leaves
    // Value unchanged. ENameFindMode::Add creates the name when it is not yet known.
    if (IsLoading())
    {
        FString Text;
        SerializeStringOnArchive(*this, Text);
        if (!HasError())
        {
            Value = FName(*Text, ENameFindMode::Add);
        }
    }
    else
    {
        FString Text = Value.ToString();
        // The text goes through this archive itself, so saving and loading use the same string
        // format.
        SerializeStringOnArchive(*this, Text);
    }
    return *this;
}
