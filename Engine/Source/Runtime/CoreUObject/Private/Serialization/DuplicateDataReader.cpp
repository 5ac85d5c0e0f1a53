/*
 * Reads back the byte stream that FDuplicateDataWriter produced and turns it into the fields of
 * the copied objects. Raw bytes come from the shared buffer at a running offset. Object references
 * arrive as source addresses and are swapped for the copy recorded in the duplication annotation.
 * Names arrive as three 32-bit words, and asset and lazy pointers arrive through their
 * identifiers. This reader only looks the annotation up, so every copy must already be recorded
 * there, as the writer does while it writes.
 */
#include "UObject/DuplicateDataReader.h"

#include "Containers/String.h"
#include "Misc/FatalError.h"
#include "UObject/AssetPtr.h"
#include "UObject/Class.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Linker.h"
#include "UObject/Object.h"
#include "UObject/PropertyBase.h"
#include "UObject/StringAssetReference.h"

#include <cstring>

FDuplicateDataReader::FDuplicateDataReader(FDuplicatedObjectAnnotation& InDuplicatedObjects,
                                           const TArray<uint8>& InObjectData, uint32 InPortFlags)
    : DuplicatedObjectAnnotation(&InDuplicatedObjects)
    , ObjectData(&InObjectData)
    , Offset(0)
{
    SetIsLoading(true);
    SetIsPersistent(true);
    // PORT_Duplicate is always added to the caller's flags; UClass::Serialize checks it to skip
    // linking while duplicating.
    SetPortFlags(GetPortFlags() | InPortFlags | PORT_Duplicate);
}

FArchive& FDuplicateDataReader::SerializeObject(UObject*& Value)
{
    UPTRINT Address = 0;
    // The writer stores each reference as the pointer-sized source address, so a zero address
    // stands for null.
    Serialize(&Address, int64(sizeof(Address)));
    UObject* Source = reinterpret_cast<UObject*>(Address);
    if (Source == nullptr)
    {
        Value = nullptr;
        return *this;
    }
    // A reference that leaves the copied tree keeps its target. The source address is only
    // used as a key here, never followed.
    UObject* Copy = DuplicatedObjectAnnotation->GetAnnotation(Source).Copy;
    Value = Copy != nullptr ? Copy : Source;
    return *this;
}

FArchive& FDuplicateDataReader::SerializeName(FName& Value)
{
    int32 Index = 0;
    int32 Repeated = 0;
    int32 Number = 0;
    // The same three words in the writer's order: the comparison index, a repeat of it that is
    // read and ignored, and the number.
    Serialize(&Index, sizeof(Index));
    Serialize(&Repeated, sizeof(Repeated));
    Serialize(&Number, sizeof(Number));
    // The words come from a name of this process, so the index is valid.
    if (Number == 0)
    {
        // A zero number rebuilds the name from the index alone; any other number is combined with
        // the plain string of the table entry at that index.
        Value = FName(static_cast<EName>(Index));
    }
    else
    {
        const FNameTableEntry* Entry = FNameTable::Get().GetEntry(Index);
        Value = FName(*Entry->GetPlainString(), Number);
    }
    return *this;
}

FArchive& FDuplicateDataReader::SerializeAssetPtr(FAssetPtr& Value)
{
    FStringAssetReference Reference;
    // Only the string reference is stored, and assigning it clears the weak part, so the pointer
    // holds no resolved object until its Get looks the target up.
    SerializeStringAssetReference(Reference);
    Value = Reference;
    return *this;
}

FArchive& FDuplicateDataReader::SerializeLazyObjectPtr(FLazyObjectPtr& Value)
{
    FGuid Guid;
    *this << Guid;
    FPersistentObjectGuid ObjectID(Guid);
    // Only play-in-editor copies remap the identifier; other duplicates keep the GUID the writer
    // stored.
    if (HasAnyPortFlags(PORT_PlayInEditorCopy))
    {
        ObjectID = ObjectID.RemapForPlaySession();
    }
    Value.SetUniqueID(ObjectID);
    return *this;
}

void FDuplicateDataReader::Serialize(void* Data, int64 Num)
{
    if (Num <= 0)
    {
        return;
    }
    // Checked before copying so that no byte past the buffer is read. For example, with 10 bytes
    // and Offset 8, 2 remain, so a 4-byte read is fatal.
    if (Num > int64(ObjectData->Num()) - Offset)
    {
        VT_FATAL_ERROR(TEXT("FDuplicateDataReader Overread. SerializedObject = %s SerializedProperty = %s"),
                       *GetFullNameSafe(GSerializedObject), *GetFullNameSafe(GetCurrentProperty()));
    }
    std::memcpy(Data, ObjectData->GetData() + Offset, size_t(Num));
    Offset += int32(Num);
}

void FDuplicateDataReader::Seek(int64 Position)
{
    Offset = int32(Position);
}

int64 FDuplicateDataReader::GetPosition()
{
    return Offset;
}

int64 FDuplicateDataReader::GetTotalSize()
{
    // This is the whole buffer, not the bytes still unread.
    return ObjectData->Num();
}

FString FDuplicateDataReader::GetDebugName() const
{
    return FString(TEXT("FDuplicateDataReader"));
}
