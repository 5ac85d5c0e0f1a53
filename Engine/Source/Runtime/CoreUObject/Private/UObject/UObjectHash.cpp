/*
 * Keeps global indexes of live named objects (by name, by name and outer, by outer, by class, and
 * classes by their super class) and answers finds and collections from them. AddToHashes and
 * RemoveFromHashes compute their keys from the object's current name and outer, so removal must
 * happen before either changes; SetNameAndOuter keeps that order. The name hashes hold (key,
 * object) pairs that may repeat a key, and lookups walk one hash chain, checking the key because
 * several keys can share a bucket. The object iterators walk GObjectTable slots directly rather
 * than these indexes.
 */
#include "UObject/UObjectHash.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Misc/FatalError.h"

namespace
{
// One (key, object) pair of a name hash; pairs with equal or colliding keys share a chain.
struct FHashPair
{
    int32 Key;
    UObjectBase* Object;
};

// Uses the int32 key itself as the hash, so a pair's bucket is its key masked by the set's hash
// size, and different keys can land in one chain.
struct FHashPairKeyFuncs
{
    typedef int32 KeyType;
    static FORCEINLINE const int32& GetSetKey(const FHashPair& Pair) { return Pair.Key; }
    static FORCEINLINE bool Matches(int32 A, int32 B) { return A == B; }
    static FORCEINLINE uint32 GetKeyHash(int32 Key) { return uint32(Key); }
};

// A set whose element is unlinked during the one walk of its chain that finds it: every
// object leaves these indexes when it is destroyed, and RemoveById would walk the chain a
// second time to find the link. What is removed, and the chains left behind, are the same.
template <typename ElementType, typename KeyFuncs = DefaultKeyFuncs<ElementType>>
class TUnlinkingSet : public TSet<ElementType, KeyFuncs>
{
public:
    // Removes the first element of Key's chain that Predicate accepts; false when none does.
    template <typename PredicateType>
    bool RemoveFirstInChain(const typename KeyFuncs::KeyType& Key, PredicateType Predicate)
    {
        // A set with no buckets allocated has no chains to walk, and masking with HashSize - 1
        // would be meaningless.
        if (this->HashSize == 0)
        {
            return false;
        }
        // Link always points at the slot that holds the current index (first the bucket, then the
        // previous element's HashNextId), so the match can be unlinked by rewriting that slot. The
        // mask assumes a power-of-two hash size; -1 ends a chain.
        for (int32* Link = &this->GetBuckets()[KeyFuncs::GetKeyHash(Key) & uint32(this->HashSize - 1)]; *Link != -1;)
        {
            const int32 Index = *Link;
            auto& Element = this->Elements[Index];
            if (Predicate(static_cast<const ElementType&>(Element.Value)))
            {
                *Link = Element.HashNextId;
                this->Elements.RemoveAt(Index, 1);
                return true;
            }
            Link = &Element.HashNextId;
        }
        return false;
    }

    // Removes the element equal to Value; false when there is none.
    bool RemoveValue(const ElementType& Value)
    {
        // The value is its own key here, so this fits sets using DefaultKeyFuncs, where KeyType is
        // the element type.
        return RemoveFirstInChain(Value, [&Value](const ElementType& Candidate) { return Candidate == Value; });
    }
};

typedef TUnlinkingSet<FHashPair, FHashPairKeyFuncs> FNameHash;
typedef TUnlinkingSet<UObjectBase*> FObjectSet;
typedef TUnlinkingSet<UClass*> FClassSet;

// Sets of objects by key (outer or class). Objects are mostly hashed in runs that share an
// outer or a class (the members of one structure, the objects of one package), so the set
// used last is kept at hand: a run then looks the map up once. Only FindOrAdd and Remove
// change the map, and both keep the remembered set valid.
template <typename KeyType, typename ValueType>
class TObjectSetMap
{
public:
    // Does not touch the remembered set; a missing key yields null, never an empty set.
    FORCEINLINE TUnlinkingSet<ValueType>* Find(KeyType Key) { return Sets.Find(Key); }

    FORCEINLINE TUnlinkingSet<ValueType>& FindOrAdd(KeyType Key)
    {
        // LastSet starts null, so the first call always looks the map up, whatever LastKey holds.
        if (LastSet == nullptr || LastKey != Key)
        {
            // Adding a key may move every set; the one returned is where they now stand.
            LastSet = &Sets.FindOrAdd(Key);
            LastKey = Key;
        }
        return *LastSet;
    }

    void Remove(KeyType Key)
    {
        // Removing a key may move the other sets in the map, so the remembered pointer is dropped
        // before the removal rather than kept.
        LastSet = nullptr;
        Sets.Remove(Key);
    }

private:
    TMap<KeyType, TUnlinkingSet<ValueType>> Sets;
    KeyType LastKey = nullptr;
    TUnlinkingSet<ValueType>* LastSet = nullptr;
};

// HashByName is keyed by GetObjectNameHashKey and HashByOuterAndName by GetObjectOuterHashKey.
// ObjectsByOuter and ObjectsByClass map a key to the set of objects with that outer or class, and
// ChildClasses maps a super class to its direct subclasses.
struct FObjectHashIndexes
{
    FNameHash HashByName;
    FNameHash HashByOuterAndName;
    TObjectSetMap<UObjectBase*, UObjectBase*> ObjectsByOuter;
    TObjectSetMap<UClass*, UObjectBase*> ObjectsByClass;
    TObjectSetMap<UClass*, UClass*> ChildClasses;
};

FObjectHashIndexes& GetHashIndexes()
{
    // Built on first call, so the indexes exist before the first object is hashed.
    static FObjectHashIndexes Indexes;
    return Indexes;
}

void RemovePair(FNameHash& Hash, int32 Key, UObjectBase* Object)
{
    // Several pairs can share a key, so the object must match as well; the first pair with both is
    // unlinked.
    Hash.RemoveFirstInChain(Key, [Key, Object](const FHashPair& Pair) { return Pair.Key == Key && Pair.Object == Object; });
}

template <typename KeyType, typename ValueType>
void RemoveFromSetMap(TObjectSetMap<KeyType, ValueType>& Map, KeyType Key, ValueType Value)
{
    TUnlinkingSet<ValueType>* Set = Map.Find(Key);
    if (Set)
    {
        Set->RemoveValue(Value);
        // An emptied set is dropped, so Find returns null for a key with no objects, which the
        // lookups treat as nothing to walk.
        if (Set->Num() == 0)
        {
            Map.Remove(Key);
        }
    }
}

// A class object: its class is the class of classes or derives from it.
FORCEINLINE UClass* AsClassWithSuper(UObjectBase* Object)
{
    UClass* ObjectClass = Object->GetClass();
    if (ObjectClass != nullptr && ObjectClass->HasAnyCastFlag(CASTCLASS_UClass))
    {
        UClass* AsClass = static_cast<UClass*>(static_cast<UObject*>(Object));
        // A class with no super class, such as a root class, is left out, so ChildClasses only
        // ever links a class under an existing parent.
        if (AsClass->GetSuperClass() != nullptr)
        {
            return AsClass;
        }
    }
    return nullptr;
}

FORCEINLINE bool PassesClassTest(const UObjectBase* Object, const UClass* Class, bool bExactClass)
{
    // A null class accepts every object; otherwise bExactClass demands the same class and false
    // accepts any subclass.
    if (Class == nullptr)
    {
        return true;
    }
    const UClass* ObjectClass = Object->GetClass();
    return bExactClass ? ObjectClass == Class : (ObjectClass != nullptr && ObjectClass->IsChildOf(Class));
}

// Unreachable objects are always excluded, and objects still loading asynchronously are excluded
// unless the caller is inside asynchronous loading. Example: RF_NoFlags outside async loading
// becomes RF_Unreachable | RF_AsyncLoading.
FORCEINLINE EObjectFlags DefaultExclusion(EObjectFlags Flags)
{
    Flags |= RF_Unreachable;
    if (!GIsAsyncLoading)
    {
        Flags |= RF_AsyncLoading;
    }
    return Flags;
}

FORCEINLINE bool IsChildOfChecked(const UObjectBase* Object, const UClass* Class)
{
    if (Class == nullptr)
    {
        VT_FATAL_ERROR(TEXT("IsA(NULL) cannot yield meaningful results"));
    }
    const UClass* ObjectClass = Object->GetClass();
    return ObjectClass != nullptr && ObjectClass->IsChildOf(Class);
}
}

int32 GetObjectNameHashKey(FName Name)
{
    // Example: comparison index 5 and number 3 give 5 ^ 3 = 6, which the mask keeps as 6.
    return (Name.GetComparisonIndex() ^ Name.GetNumber()) & 0xFFFFF;
}

int32 GetObjectOuterHashKey(FName Name, const UObjectBase* Outer)
{
    // The whole address is shifted (no 32-bit truncation); the mask keeps 20 bits.
    const uint64 OuterBits = uint64(UPTRINT(Outer)) >> 4;
    // Example: name bits 6 and an outer at 0x1000 give 0x1000 >> 4 = 0x100, and 6 ^ 0x100 = 0x106
    // after the mask.
    return int32((uint64(uint32(Name.GetComparisonIndex() ^ Name.GetNumber())) ^ OuterBits) & 0xFFFFF);
}

void AddToHashes(UObjectBase* Object)
{
    const FName Name = Object->GetFName();
    // Objects named None enter no index; RemoveFromHashes skips the same ones, so the two sides
    // always agree.
    if (Name.IsNone())
    {
        return;
    }
    FObjectHashIndexes& Indexes = GetHashIndexes();
    UObjectBase* Outer = Object->GetOuter();
    Indexes.HashByName.EmplaceWithoutMatching(FHashPair{GetObjectNameHashKey(Name), Object});
    Indexes.HashByOuterAndName.EmplaceWithoutMatching(FHashPair{GetObjectOuterHashKey(Name, Outer), Object});
    // An object with a null outer is still grouped, under the null key.
    Indexes.ObjectsByOuter.FindOrAdd(Outer).Add(Object);
    Indexes.ObjectsByClass.FindOrAdd(Object->GetClass()).Add(Object);
    if (UClass* AsClass = AsClassWithSuper(Object))
    {
        Indexes.ChildClasses.FindOrAdd(AsClass->GetSuperClass()).Add(AsClass);
    }
}

void RemoveFromHashes(UObjectBase* Object)
{
    const FName Name = Object->GetFName();
    if (Name.IsNone())
    {
        return;
    }
    FObjectHashIndexes& Indexes = GetHashIndexes();
    UObjectBase* Outer = Object->GetOuter();
    RemovePair(Indexes.HashByName, GetObjectNameHashKey(Name), Object);
    RemovePair(Indexes.HashByOuterAndName, GetObjectOuterHashKey(Name, Outer), Object);
    RemoveFromSetMap(Indexes.ObjectsByOuter, Outer, Object);
    RemoveFromSetMap(Indexes.ObjectsByClass, Object->GetClass(), Object);
    if (UClass* AsClass = AsClassWithSuper(Object))
    {
        RemoveFromSetMap(Indexes.ChildClasses, AsClass->GetSuperClass(), AsClass);
    }
}

void SetNameAndOuter(UObjectBase* Object, FName NewName, UObject* NewOuter)
{
    // The old entries are removed under the old name and outer before either is overwritten, since
    // the keys are derived from them; a null NewOuter keeps the current outer.
    if (!Object->Name.IsNone())
    {
        RemoveFromHashes(Object);
    }
    Object->Name = NewName;
    if (NewOuter != nullptr)
    {
        Object->Outer = NewOuter;
    }
    AddToHashes(Object);
}

UObject* FindObjectFastInternal(UClass* ObjectClass, UObject* ObjectPackage, FName ObjectName, bool bExactClass, bool bAnyPackage, EObjectFlags ExclusiveFlags)
{
    FObjectHashIndexes& Indexes = GetHashIndexes();
    if (ObjectPackage != nullptr)
    {
        // With an outer the lookup is exact: the pair key must equal Key (other keys share the
        // bucket), the name and outer must match, no excluded flag may be set, and the class test
        // must pass. The first match in chain order wins.
        const int32 Key = GetObjectOuterHashKey(ObjectName, ObjectPackage);
        FNameHash& Hash = Indexes.HashByOuterAndName;
        for (int32 Index = Hash.FirstIndexInChain(Key); Index != -1; Index = Hash.NextIndexInChain(Index))
        {
            const FHashPair& Pair = Hash[Index];
            UObjectBase* Object = Pair.Object;
            if (Pair.Key == Key && Object->GetFName() == ObjectName && !(uint32(Object->GetFlags()) & uint32(ExclusiveFlags))
                && Object->GetOuter() == ObjectPackage && PassesClassTest(Object, ObjectClass, bExactClass))
            {
                return static_cast<UObject*>(Object);
            }
        }
        return nullptr;
    }

    // No outer: the name may carry a path; the short name is the text after the last
    // ':' or '.', and the candidate's full path must end with the whole text.
    const FString NameText = ObjectName.ToString();
    const int32 LastColon = NameText.Find(TEXT(":"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    const int32 LastDot = NameText.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    // Example: "Pkg.Obj:Sub" has its last ':' at 7 and its last '.' at 3, so the split is 7 and
    // the short name is "Sub". A name with neither is used as it stands.
    const int32 Split = LastColon > LastDot ? LastColon : LastDot;
    const FName ShortName = Split == INDEX_NONE ? ObjectName : FName(*NameText.Mid(Split + 1));

    const int32 Key = GetObjectNameHashKey(ShortName);
    FNameHash& Hash = Indexes.HashByName;
    for (int32 Index = Hash.FirstIndexInChain(Key); Index != -1; Index = Hash.NextIndexInChain(Index))
    {
        const FHashPair& Pair = Hash[Index];
        UObjectBase* Object = Pair.Object;
        if (Pair.Key == Key && Object->GetFName() == ShortName && !(uint32(Object->GetFlags()) & uint32(ExclusiveFlags))
            && (bAnyPackage || Object->GetOuter() == nullptr) && PassesClassTest(Object, ObjectClass, bExactClass))
        {
            UObject* Candidate = static_cast<UObject*>(Object);
            if (Candidate->GetPathName().EndsWith(NameText, ESearchCase::IgnoreCase))
            {
                return Candidate;
            }
        }
    }
    return nullptr;
}

UObject* StaticFindObjectFast(UClass* ObjectClass, UObject* ObjectPackage, FName ObjectName, bool bExactClass, bool bAnyPackage, EObjectFlags ExclusiveFlags)
{
    // Finding is refused outright while the collector runs.
    if (GCollectorActive)
    {
        VT_FATAL_ERROR(TEXT("Illegal call to StaticFindObjectFast() while serializing object data or garbage collecting!"));
    }
    // Unlike DefaultExclusion, this adds only the async-loading flag; unreachable objects are
    // excluded only when the caller passes that flag.
    if (!GIsAsyncLoading)
    {
        ExclusiveFlags |= RF_AsyncLoading;
    }
    return FindObjectFastInternal(ObjectClass, ObjectPackage, ObjectName, bExactClass, bAnyPackage, ExclusiveFlags);
}

UObject* FindInnerObject(UObject* Outer, UClass* ObjectClass, FName ObjectName)
{
    const EObjectFlags Exclusion = DefaultExclusion(RF_NoFlags);
    // A named find is an exact outer lookup that accepts subclasses; with no name, the first inner
    // in set order that is not excluded and passes the class test is returned, and a null class is
    // fatal.
    if (!ObjectName.IsNone())
    {
        return FindObjectFastInternal(ObjectClass, Outer, ObjectName, false, false, Exclusion);
    }
    TSet<UObjectBase*>* Inners = GetHashIndexes().ObjectsByOuter.Find(Outer);
    if (Inners == nullptr)
    {
        return nullptr;
    }
    for (UObjectBase* Object : *Inners)
    {
        if (!(uint32(Object->GetFlags()) & uint32(Exclusion)) && IsChildOfChecked(Object, ObjectClass))
        {
            return static_cast<UObject*>(Object);
        }
    }
    return nullptr;
}

UObject* FindObjectByPathName(UClass* ObjectClass, FName ObjectName, const FString& FullPath, bool bExactClass, EObjectFlags ExclusiveFlags)
{
    const int32 Key = GetObjectNameHashKey(ObjectName);
    FNameHash& Hash = GetHashIndexes().HashByName;
    for (int32 Index = Hash.FirstIndexInChain(Key); Index != -1; Index = Hash.NextIndexInChain(Index))
    {
        const FHashPair& Pair = Hash[Index];
        UObjectBase* Object = Pair.Object;
        if (Pair.Key == Key && Object->GetFName() == ObjectName && !(uint32(Object->GetFlags()) & uint32(ExclusiveFlags))
            && PassesClassTest(Object, ObjectClass, bExactClass))
        {
            UObject* Candidate = static_cast<UObject*>(Object);
            // The outer plays no part here; the candidate's whole path must equal FullPath,
            // ignoring case.
            if (Candidate->GetPathName().Equals(FullPath, ESearchCase::IgnoreCase))
            {
                return Candidate;
            }
        }
    }
    return nullptr;
}

namespace
{
// Depth-first over ChildClasses: Seen makes each class appear once, even if it is reached twice.
void AddDescendants(FObjectHashIndexes& Indexes, UClass* Class, TArray<UClass*>& Classes, TSet<UClass*>& Seen)
{
    TSet<UClass*>* Children = Indexes.ChildClasses.Find(Class);
    if (Children == nullptr)
    {
        return;
    }
    for (UClass* Child : *Children)
    {
        if (!Seen.Contains(Child))
        {
            Seen.Add(Child);
            Classes.Add(Child);
            AddDescendants(Indexes, Child, Classes, Seen);
        }
    }
}
}

void CollectObjectsOfClass(UClass* ClassToLookFor, TArray<UObject*>& Results, bool bIncludeDerivedClasses, EObjectFlags ExclusionFlags)
{
    ExclusionFlags = DefaultExclusion(ExclusionFlags);
    FObjectHashIndexes& Indexes = GetHashIndexes();

    TArray<UClass*> Classes;
    TSet<UClass*> Seen;
    Classes.Add(ClassToLookFor);
    // Seeding Seen with the class itself keeps it from being added again as its own descendant.
    Seen.Add(ClassToLookFor);
    if (bIncludeDerivedClasses)
    {
        AddDescendants(Indexes, ClassToLookFor, Classes, Seen);
    }

    // Results come grouped by class, the requested class first and then descendants in discovery
    // order.
    for (UClass* Class : Classes)
    {
        TSet<UObjectBase*>* Objects = Indexes.ObjectsByClass.Find(Class);
        if (Objects == nullptr)
        {
            continue;
        }
        for (UObjectBase* Object : *Objects)
        {
            if (!(uint32(Object->GetFlags()) & uint32(ExclusionFlags)))
            {
                Results.Add(static_cast<UObject*>(Object));
            }
        }
    }
}

void CollectObjectsWithOuter(UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects, EObjectFlags ExclusionFlags)
{
    ExclusionFlags = DefaultExclusion(ExclusionFlags);
    FObjectHashIndexes& Indexes = GetHashIndexes();
    // Start marks where this call's results begin, so objects already in Results are not expanded
    // as outers.
    const int32 Start = Results.Num();

    TSet<UObjectBase*>* Inners = Indexes.ObjectsByOuter.Find(Outer);
    if (Inners == nullptr)
    {
        return;
    }
    for (UObjectBase* Object : *Inners)
    {
        if (!(uint32(Object->GetFlags()) & uint32(ExclusionFlags)))
        {
            Results.Add(static_cast<UObject*>(Object));
        }
    }
    if (!bIncludeNestedObjects)
    {
        return;
    }
    // Results grows inside this loop and Num is read each pass, so every added object is expanded
    // in turn, breadth-first to any depth.
    for (int32 Index = Start; Index < Results.Num(); ++Index)
    {
        TSet<UObjectBase*>* Nested = Indexes.ObjectsByOuter.Find(Results[Index]);
        if (Nested == nullptr)
        {
            continue;
        }
        for (UObjectBase* Object : *Nested)
        {
            if (!(uint32(Object->GetFlags()) & uint32(ExclusionFlags)))
            {
                Results.Add(static_cast<UObject*>(Object));
            }
        }
    }
}

FObjectIterator::FObjectIterator(UClass* InClass, bool bOnlyCollectedObjects, EObjectFlags InExclusionFlags)
    : Array(&GObjectTable)
    , Index(bOnlyCollectedObjects ? GObjectTable.GetLastPermanentIndex() + 1 : 0)
    , Class(InClass)
    , ExclusionFlags(uint32(DefaultExclusion(InExclusionFlags)))
{
    if (Class == nullptr)
    {
        VT_FATAL_ERROR(TEXT("IsA(NULL) cannot yield meaningful results"));
    }
    // Empty slots are skipped first, so Accepts is only ever given a non-null object.
    while (Index < Array->Num() && Array->GetObject(Index) == nullptr)
    {
        ++Index;
    }
    if (Index < Array->Num() && !Accepts(Array->GetObject(Index)))
    {
        Advance();
    }
}

bool FObjectIterator::Accepts(const UObjectBase* Object) const
{
    if (uint32(Object->GetFlags()) & ExclusionFlags)
    {
        return false;
    }
    // The UObject class accepts every object that is not excluded, without a class walk.
    return Class == UObject::StaticClass() || (Object->GetClass() != nullptr && Object->GetClass()->IsChildOf(Class));
}

void FObjectIterator::Advance()
{
    // The pre-increment moves off the current slot before testing, so Advance never returns the
    // same object twice.
    while (++Index < Array->Num())
    {
        const UObjectBase* Object = Array->GetObject(Index);
        if (Object != nullptr && Accepts(Object))
        {
            return;
        }
    }
}

// Visits every non-null slot, with no flag or class test.
FObjectSlotIterator::FObjectSlotIterator(bool bOnlyCollectedObjects)
    : Array(&GObjectTable)
    , Index(bOnlyCollectedObjects ? GObjectTable.GetLastPermanentIndex() + 1 : 0)
{
    while (Index < Array->Num() && Array->GetObject(Index) == nullptr)
    {
        ++Index;
    }
}

void FObjectSlotIterator::Advance()
{
    while (++Index < Array->Num() && Array->GetObject(Index) == nullptr)
    {
    }
}
