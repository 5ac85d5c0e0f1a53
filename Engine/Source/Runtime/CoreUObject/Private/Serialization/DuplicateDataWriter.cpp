/*
 * Writes the state of a source object tree into a byte buffer for duplication and creates the copy
 * objects as it goes. Each object reference makes FindOrCreateCopy look up or build the copy of
 * the referenced object under the copy of its outer, and record the source-to-copy pair in the
 * shared annotation. The stream itself stores only source addresses, which FDuplicateDataReader
 * later swaps for those copies. Every recorded source is also queued in UnserializedObjects. The
 * constructor records the root pair first, and that pair anchors the outer chains of every later
 * copy.
 */
#include "UObject/DuplicateDataWriter.h"

#include "Containers/String.h"
#include "UObject/AssetPtr.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/StringAssetReference.h"

#include <cstring>

FDuplicateDataWriter::FDuplicateDataWriter(FDuplicatedObjectAnnotation& InDuplicatedObjects, TArray<uint8>& InObjectData,
                                           UObject* SourceObject, UObject* DestObject, uint32 InKeepFlagsMask,
                                           uint32 InExtraFlags, FSubobjectInstanceGraph* InInstanceGraph,
                                           uint32 InPortFlags)
    : DuplicatedObjectAnnotation(&InDuplicatedObjects)
    , ObjectData(&InObjectData)
    , Offset(0)
    , KeepFlagsMask(InKeepFlagsMask)
    , ExtraFlags(InExtraFlags)
    , InstanceGraph(InInstanceGraph)
{
    SetIsSaving(true);
    SetIsPersistent(true);
    SetPortFlags(GetPortFlags() | InPortFlags | PORT_Duplicate);
    RecordCopy(SourceObject, DestObject);
}

UObject* FDuplicateDataWriter::RecordCopy(UObject* Source, UObject* Copy)
{
    // A template copy, judged by RF_TemplateFlags, gets no post-load flags; every other non-null
    // copy is marked to need post-load and subobject post-load.
    if (Copy != nullptr && !Copy->IsTemplate(RF_TemplateFlags))
    {
        Copy->SetFlags(EObjectFlags(RF_NeedPostLoad | RF_NeedSubobjectPostLoad));
    }
    // An existing pair is kept, so the first copy recorded for a source wins; the source is still
    // queued again below.
    if (DuplicatedObjectAnnotation->GetAnnotation(Source).Copy == nullptr)
    {
        DuplicatedObjectAnnotation->AddAnnotation(Source, FDuplicatedObject(Copy));
    }
    UnserializedObjects.Add(Source);
    return Copy;
}

UObject* FDuplicateDataWriter::FindOrCreateCopy(UObject* Source, bool bCreateIfMissing)
{
    // A reference to a null or pending-kill object gets no copy, so the reader finds no annotation
    // and keeps pointing at the source.
    if (Source == nullptr || Source->HasAnyFlags(RF_PendingKill))
    {
        return nullptr;
    }
    if (UObject* Recorded = DuplicatedObjectAnnotation->GetAnnotation(Source).Copy)
    {
        return Recorded;
    }
    if (!bCreateIfMissing)
    {
        return nullptr;
    }
    // Only objects whose outer chain reaches a copied object are copied themselves.
    UObject* CopyOuter = FindOrCreateCopy(Source->GetOuter(), true);
    if (CopyOuter == nullptr)
    {
        return nullptr;
    }
    UClass* SourceClass = Source->GetClass();
    // The copy keeps the source's name, takes only the source flags allowed by KeepFlagsMask plus
    // ExtraFlags, and uses the archetype looked up from the source's class, outer, name and flags.
    UObject* Copy = ConstructObject(SourceClass, CopyOuter, Source->GetFName(),
                                    (KeepFlagsMask & uint32(Source->GetFlags())) | ExtraFlags,
                                    LookUpArchetype(SourceClass, Source->GetOuter(), Source->GetFName(),
                                                    uint32(Source->GetFlags())),
                                    true, InstanceGraph);
    return RecordCopy(Source, Copy);
}

FArchive& FDuplicateDataWriter::SerializeObject(UObject*& Value)
{
    // Makes the copy of every object inside the tree on its first reference; the stored form
    // is the source's address.
    FindOrCreateCopy(Value, true);
    UPTRINT Address = reinterpret_cast<UPTRINT>(Value);
    Serialize(&Address, int64(sizeof(Address)));
    return *this;
}

FArchive& FDuplicateDataWriter::SerializeName(FName& Value)
{
    int32 Index = Value.GetComparisonIndex();
    // The comparison index is written twice to fill the three-word layout; the reader ignores the
    // middle word.
    int32 Repeated = Index;
    int32 Number = Value.GetNumber();
    Serialize(&Index, sizeof(Index));
    Serialize(&Repeated, sizeof(Repeated));
    Serialize(&Number, sizeof(Number));
    return *this;
}

FArchive& FDuplicateDataWriter::SerializeAssetPtr(FAssetPtr& Value)
{
    FStringAssetReference Reference = Value.GetUniqueID();
    return SerializeStringAssetReference(Reference);
}

FArchive& FDuplicateDataWriter::SerializeLazyObjectPtr(FLazyObjectPtr& Value)
{
    // Get resolves through the identifier when the weak part is stale.
    UObject* Target = Value.Get();
    // bCreateIfMissing is false: a lazy pointer never creates a copy and only follows one that an
    // object reference has already made. If there is a copy, its own persistent GUID is stored;
    // otherwise the source's GUID is kept.
    UObject* Copy = FindOrCreateCopy(Target, false);
    FGuid Guid = Copy != nullptr ? FPersistentObjectGuid::ObtainForObject(Copy).Guid : Value.GetUniqueID().Guid;
    *this << Guid;
    return *this;
}

void FDuplicateDataWriter::Serialize(void* Data, int64 Num)
{
    if (Num <= 0)
    {
        return;
    }
    const int64 End = Offset + Num;
    if (End > ObjectData->Num())
    {
        // The buffer grows only by the bytes past its end, so a write after a Seek back overwrites
        // in place. For example, with 10 bytes, Offset 8 and Num 4, 2 bytes are added.
        ObjectData->AddUninitialized(int32(End - ObjectData->Num()));
    }
    std::memcpy(ObjectData->GetData() + Offset, Data, size_t(Num));
    Offset = End;
}

void FDuplicateDataWriter::Seek(int64 Position)
{
    Offset = Position;
}

int64 FDuplicateDataWriter::GetPosition()
{
    return Offset;
}

int64 FDuplicateDataWriter::GetTotalSize()
{
    return ObjectData->Num();
}

FString FDuplicateDataWriter::GetDebugName() const
{
    return FString(TEXT("FDuplicateDataWriter"));
}
