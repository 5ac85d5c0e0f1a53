/*
 * Holds the base package map, which carries objects and names through network archives, and the
 * per-class tables that number each class's replicated fields. A class's table is built on first
 * request and chains to its superclass's table, so field indices continue from the parent's and
 * lookups fall back up the chain. The base map's object methods return false or null and its
 * notifications do nothing, while TransferName does real work. The bit reader and writer route
 * objects and names through their package map, which must be set.
 */
#include "UObject/CoreNet.h"

#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_INTRINSIC_CLASS(UPackageMap, UObject, )

// ---- network field tables ----

const FNetFieldEntry* FClassNetFieldTable::FindEntry(const UField* Field) const
{
    // The walk goes from this table up through SuperCache, so a field declared on a parent is
    // found in the parent's table with the parent's index; null means no table in the chain lists
    // it.
    for (const FClassNetFieldTable* Table = this; Table != nullptr; Table = Table->SuperCache)
    {
        if (FNetFieldEntry* const* Entry = Table->EntryByField.Find(Field))
        {
            return *Entry;
        }
    }
    return nullptr;
}

FClassNetFieldTable* FNetFieldTableRegistry::GetTable(UClass* Class)
{
    VT_CHECKF(Class != nullptr, TEXT("A network field table needs a class"));
    if (FClassNetFieldTable** Existing = Tables.Find(TWeakObjectPtr<UClass>(Class)))
    {
        return *Existing;
    }

    // Tables are heap objects owned by the registry until ClearTables; the weak key does not keep
    // the class alive.
    FClassNetFieldTable* Table = new FClassNetFieldTable();
    Table->OwnerClass = Class;
    Tables.Add(TWeakObjectPtr<UClass>(Class), Table);

    if (UClass* SuperClass = Class->GetSuperClass())
    {
        // Recursion builds any missing ancestor table first; with a super table whose GetMaxIndex
        // is 3 and two own net fields, FirstOwnIndex is 3 and the own fields get indices 3 and 4.
        Table->SuperCache = GetTable(SuperClass);
        Table->FirstOwnIndex = Table->SuperCache->GetMaxIndex();
    }

    const int32 Count = Class->NetFields.Num();
    Table->Entries.Empty(Count);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        FNetFieldEntry Entry;
        Entry.Field = Class->NetFields[Index];
        Entry.FieldNetIndex = Table->FirstOwnIndex + Index;
        Table->Entries.Add(Entry);
    }
    // Entries is complete and never grows again, so addresses into it stay valid.
    for (FNetFieldEntry& Entry : Table->Entries)
    {
        Table->EntryByField.Add(Entry.Field, &Entry);
    }
    return Table;
}

void FNetFieldTableRegistry::ClearTables()
{
    for (auto& Pair : Tables)
    {
        // Any table pointer a caller kept from GetTable must not be used after this.
        delete Pair.Value;
    }
    Tables.Empty();
}

// ---- package map base ----

bool UPackageMap::WriteObject(FArchive&, UObject*, FNetworkGUID, FString ObjectName)
{
    ObjectName.Empty();
    return false;
}

bool UPackageMap::SerializeObject(FArchive&, UClass*, UObject*&, FNetworkGUID*)
{
    return false;
}

bool UPackageMap::TransferName(FArchive& Ar, FName& Name)
{
    if (Ar.IsLoading())
    {
        uint8 bHardcoded = 0;
        // The first bit says whether the name follows as an index into the hard-coded range or as
        // text plus number.
        Ar.SerializeBits(&bHardcoded, 1);
        if (bHardcoded)
        {
            uint32 Index = 0;
            // The saving branch passes the same bound, so both sides agree on how the index is
            // encoded.
            Ar.SerializeInt(Index, uint32(NetworkedHardcodedNames));
            const FName Hardcoded{EName(int32(Index))};
            // The hard-coded range has unused indices; a name must never point at a missing entry.
            if (Hardcoded.GetEntry() == nullptr)
            {
                Ar.SetError();
                Name = FName();
            }
            else
            {
                Name = Hardcoded;
            }
        }
        else
        {
            FString Text;
            int32 Number = 0;
            Ar << Text << Number;
            // A failed read leaves the name as None instead of building one from partial data.
            if (Ar.HasError())
            {
                Name = FName();
            }
            else
            {
                // The text is the plain text: a trailing "_N" in it is not a number.
                Name = Number == 0 ? FName(ENameWholeText::Tag, *Text) : FName(*Text, Number);
            }
        }
    }
    else if (Ar.IsSaving())
    {
        // A hard-coded name with a number goes as text, so the number is not lost.
        uint8 bHardcoded = (Name.GetComparisonIndex() < NetworkedHardcodedNames && Name.GetNumber() == 0) ? 1 : 0;
        // The flag bit goes before the payload, in the order the loading branch reads it.
        Ar.SerializeBits(&bHardcoded, 1);
        if (bHardcoded)
        {
            uint32 Index = uint32(Name.GetComparisonIndex());
            Ar.SerializeInt(Index, uint32(NetworkedHardcodedNames));
        }
        else
        {
            FString Text;
            // The entry gives the text without the number, which travels separately as an int32,
            // after the text as the reader expects.
            Name.GetEntry()->AppendToString(Text);
            int32 Number = Name.GetNumber();
            Ar << Text << Number;
        }
    }
    // The result is true in every case, including a read error; errors surface only through the
    // archive.
    return true;
}

UObject* UPackageMap::GetContextObject()
{
    return nullptr;
}

bool UPackageMap::ExportObject(FArchive&, UObject*, FNetworkGUID)
{
    return false;
}

void UPackageMap::NotifyPacketAcked(int32)
{
}

void UPackageMap::NotifyPacketLost(int32)
{
}

void UPackageMap::NotifyBunchCommitted(int32)
{
}

void UPackageMap::ListContents(FOutputDevice&, bool, int32)
{
}

void UPackageMap::ResetUnresolvedTracking()
{
}

bool UPackageMap::IsTrackingUnresolved()
{
    return false;
}

void UPackageMap::SetTrackUnresolved(bool)
{
}

UObject* UPackageMap::GetObjectFromNetGUID(FNetworkGUID)
{
    return nullptr;
}

bool UPackageMap::IsNetGUIDBroken(FNetworkGUID, bool)
{
    return false;
}

const TArray<FNetworkGUID>* UPackageMap::GetTrackedUnresolvedGUIDs() const
{
    return nullptr;
}

// ---- bit archives ----

namespace
{
    UPackageMap* RequirePackageMap(UPackageMap* PackageMap, const TCHAR* What)
    {
        // Without a package map, objects and names cannot be carried, so the call stops with a
        // fatal error naming what was being serialized.
        if (PackageMap == nullptr)
        {
            VT_FATAL_ERROR(TEXT("A network bit archive without a package map was given %s"), What);
        }
        return PackageMap;
    }
}

FArchive& FPackageMapBitReader::SerializeObject(UObject*& Value)
{
    RequirePackageMap(PackageMap, TEXT("an object reference"))->SerializeObject(*this, UObject::StaticClass(), Value, nullptr);
    return *this;
}

FArchive& FPackageMapBitReader::SerializeName(FName& Value)
{
    // Reader and writer make the same call because TransferName picks the direction from the
    // archive itself.
    RequirePackageMap(PackageMap, TEXT("a name"))->TransferName(*this, Value);
    return *this;
}

FArchive& FPackageMapBitWriter::SerializeObject(UObject*& Value)
{
    RequirePackageMap(PackageMap, TEXT("an object reference"))->SerializeObject(*this, UObject::StaticClass(), Value, nullptr);
    return *this;
}

FArchive& FPackageMapBitWriter::SerializeName(FName& Value)
{
    RequirePackageMap(PackageMap, TEXT("a name"))->TransferName(*this, Value);
    return *this;
}
