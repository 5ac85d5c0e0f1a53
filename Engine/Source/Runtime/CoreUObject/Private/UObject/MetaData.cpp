// UMetaData: stored form, stale-entry removal on save and key redirects on load.
#include "UObject/MetaData.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Parser.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

namespace
{
// Set once LoadKeyRedirects has filled the map from config. ResetKeyRedirectsForTesting clears it
// again.
bool GKeyRedirectsLoaded = false;

// A stored element count is refused when negative or larger than the bytes left (every
// element takes at least one byte).
bool IsPlausibleCount(FArchive& Ar, int32 Count)
{
    if (Count < 0 || Ar.HasError())
    {
        return false;
    }
    const int64 TotalSize = Ar.GetTotalSize();
    // A negative total size means the size is unknown, so any non-negative count is accepted.
    // Example: in a 150-byte archive at position 90, a count of 100 is refused, since 100 > 60,
    // but a count of 60 is accepted.
    return TotalSize < 0 || int64(Count) <= TotalSize - Ar.GetPosition();
}

// The container form: count, then per element the key and the value.
bool SerializeValues(FArchive& Ar, TMap<FName, FString>& Values)
{
    // Count goes both ways: when writing it is the map size, and when reading the archive
    // overwrites it.
    int32 Count = Values.Num();
    Ar << Count;
    if (!Ar.IsLoading())
    {
        for (auto& Pair : Values)
        {
            FName Key = Pair.Key;
            Ar << Key;
            Ar << Pair.Value;
        }
        return true;
    }
    // Values is emptied before the count check. So a refused count leaves an empty map, and an
    // error partway through leaves the pairs read before the error.
    Values.Empty();
    if (!IsPlausibleCount(Ar, Count))
    {
        Ar.SetError();
        return false;
    }
    for (int32 Index = 0; Index < Count; ++Index)
    {
        FName Key;
        FString Value;
        Ar << Key;
        Ar << Value;
        if (Ar.HasError())
        {
            return false;
        }
        // If the data repeats a key, the later value replaces the earlier one.
        Values.Add(Key, std::move(Value));
    }
    return true;
}

bool SerializeObjectMap(FArchive& Ar, TMap<TWeakObjectPtr<UObject>, TMap<FName, FString>>& Map)
{
    int32 Count = Map.Num();
    Ar << Count;
    if (!Ar.IsLoading())
    {
        for (auto& Pair : Map)
        {
            TWeakObjectPtr<UObject> Object = Pair.Key;
            Ar << Object;
            SerializeValues(Ar, Pair.Value);
        }
        return true;
    }
    Map.Empty();
    if (!IsPlausibleCount(Ar, Count))
    {
        Ar.SetError();
        return false;
    }
    for (int32 Index = 0; Index < Count; ++Index)
    {
        TWeakObjectPtr<UObject> Object;
        TMap<FName, FString> Values;
        Ar << Object;
        if (!SerializeValues(Ar, Values))
        {
            // A failed inner read throws away every object read so far, so the caller sees an
            // empty map whenever this returns false.
            Map.Empty();
            return false;
        }
        Map.Add(Object, std::move(Values));
    }
    return true;
}
} // namespace

UMetaData::UMetaData(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

UMetaData::~UMetaData()
{
    ValuesByObject.Empty();
}

TMap<FName, FName>& UMetaData::GetKeyRedirectMap()
{
    static TMap<FName, FName> Map;
    return Map;
}

// Reads once per run. With no GConfig it returns without setting the flag, so a later call tries
// again.
void UMetaData::LoadKeyRedirects()
{
    if (GKeyRedirectsLoaded || GConfig == nullptr)
    {
        return;
    }
    TArray<FString> Entries;
    GConfig->GetArray(TEXT("CoreUObject.Metadata"), TEXT("MetadataRedirects"), Entries, GEngineIniPath);
    for (const FString& Entry : Entries)
    {
        FName OldKey;
        FName NewKey;
        FParser::Value(*Entry, TEXT("OldKey="), OldKey);
        FParser::Value(*Entry, TEXT("NewKey="), NewKey);
        // An entry without NewKey maps to None, and ApplyKeyRedirects skips such entries.
        GetKeyRedirectMap().Add(OldKey, NewKey);
    }
    GKeyRedirectsLoaded = true;
}

void UMetaData::ResetKeyRedirectsForTesting()
{
    GKeyRedirectsLoaded = false;
    GetKeyRedirectMap().Empty();
}

void UMetaData::ApplyKeyRedirects()
{
    const TMap<FName, FName>& Redirects = GetKeyRedirectMap();
    if (Redirects.Num() == 0)
    {
        return;
    }
    for (auto& ObjectPair : ValuesByObject)
    {
        TMap<FName, FString>& Values = ObjectPair.Value;
        // Keys are copied first because the loop below removes and adds entries in Values.
        // Redirects are therefore not chained within one pass: with A→B and B→C and only key A
        // present, A becomes B and stays B.
        TArray<FName> Keys;
        for (const auto& ValuePair : Values)
        {
            Keys.Add(ValuePair.Key);
        }
        for (const FName& Key : Keys)
        {
            const FName* NewKey = Redirects.Find(Key);
            if (NewKey == nullptr || NewKey->IsNone())
            {
                continue;
            }
            FString Value;
            Values.RemoveAndCopyValue(Key, Value);
            // If the new key is already present, the moved value overwrites it.
            Values.Add(*NewKey, std::move(Value));
        }
    }
}

void UMetaData::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);

    if (Ar.IsSaving())
    {
        // Entries whose objects no longer exist are collected first and then removed, so only live
        // objects are written.
        TArray<TWeakObjectPtr<UObject>> Stale;
        for (const auto& Pair : ValuesByObject)
        {
            if (!Pair.Key.IsValid())
            {
                Stale.Add(Pair.Key);
            }
        }
        for (const TWeakObjectPtr<UObject>& Key : Stale)
        {
            ValuesByObject.Remove(Key);
        }
        SerializeObjectMap(Ar, ValuesByObject);
        return;
    }

    if (Ar.IsLoading())
    {
        TMap<TWeakObjectPtr<UObject>, TMap<FName, FString>> Loaded;
        if (!SerializeObjectMap(Ar, Loaded))
        {
            return;
        }
        // Loaded data replaces the current map only when there is no package linker or the object
        // lacks RF_DataLoaded. Otherwise the data is still read, which keeps the archive in step,
        // and then dropped. Key redirects then apply to whichever map is kept.
        if (Ar.GetPackageLinker() == nullptr || !HasAnyFlags(RF_DataLoaded))
        {
            ValuesByObject = std::move(Loaded);
        }
        LoadKeyRedirects();
        ApplyKeyRedirects();
        return;
    }

    // Archives that neither load nor save walk the live map through the write branch, and stale
    // entries are not removed.
    SerializeObjectMap(Ar, ValuesByObject);
}

VT_IMPLEMENT_INTRINSIC_CLASS(UMetaData, UObject)
