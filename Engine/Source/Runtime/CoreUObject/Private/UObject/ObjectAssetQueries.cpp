// Object asset queries: registry tags, root-set eligibility, flagging of inner objects,
// archetype, selection and description queries, and the reference scan they use.
#include "UObject/ObjectAssetQueries.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Object.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyNumeric.h"

namespace
{
// Objects that are never flagged as inner objects: native, rooted or still loading.
constexpr uint32 UnflaggableMask = RF_Native | RF_RootSet | RF_AsyncLoading;

// Numeric int, float and double properties give number tags, and array properties give hidden
// tags. A byte property gives a text tag when it has an Enum and a number tag when it does not.
// Any other property falls through to text.
int32 AssetTagKindOf(const UProperty* Property)
{
    if (Property->IsA<UIntProperty>() || Property->IsA<UFloatProperty>() || Property->IsA<UDoubleProperty>())
    {
        return AssetTagKind_Number;
    }
    if (const UByteProperty* ByteProperty = Cast<UByteProperty>(Property))
    {
        return ByteProperty->Enum != nullptr ? AssetTagKind_Text : AssetTagKind_Number;
    }
    if (Property->IsA<UArrayProperty>())
    {
        return AssetTagKind_Hidden;
    }
    return AssetTagKind_Text;
}

// Reports every object reference that an object's reflected properties hold to a collector.
class FReferenceCollectorArchive : public FArchiveUObject
{
public:
    // Persistence and archetype-reference handling are copied from the collector. The collector's
    // own options therefore decide how this property walk behaves.
    FReferenceCollectorArchive(UObject* InReferencingObject, FReferenceCollector& InCollector)
        : ReferencingObject(InReferencingObject), Collector(InCollector)
    {
        SetIsObjectReferenceCollector(true);
        SetIsPersistent(Collector.IsIgnoringTransient());
        SetIgnoreArchetypeRef(Collector.IsIgnoringArchetypeRef());
    }

    FArchive& SerializeObject(UObject*& Value) override
    {
        if (Value != nullptr)
        {
            // The collector's serialized property is saved and restored around the report. A
            // handler that scans further, as FObjectReferenceScan does when recursing, then sees
            // the property that held this reference. The outer property is back in place once the
            // report returns.
            UProperty* Saved = Collector.GetSerializedProperty();
            UProperty* Current = Cast<UProperty>(GetCurrentProperty());
            Collector.SetSerializedProperty(Current);
            Collector.HandleObjectReference(Value, ReferencingObject, Current);
            Collector.SetSerializedProperty(Saved);
        }
        return *this;
    }

    FString GetDebugName() const override { return TEXT("FReferenceCollectorArchive"); }

private:
    UObject* ReferencingObject;
    FReferenceCollector& Collector;
};

// The class's InstanceReferenceReporter, when set, gets the same collector. It can report
// references beyond those reached by the property walk.
void CallClassHook(UObject* Object, FReferenceCollector& Collector)
{
    if (ClassAddReferencedObjectsType Hook = Object->GetClass()->InstanceReferenceReporter)
    {
        Hook(Object, Collector);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------
// UObject members

void UObject::PreSave()
{
}

void UObject::CollectAssetRegistryTags(TArray<FAssetTag>& OutTags) const
{
    // The exclusive resource size is reported in kilobytes with two decimals. For example, 3072
    // bytes gives "3.00". A size of zero adds no ResourceSize tag.
    const SIZE_T ResourceSize = const_cast<UObject*>(this)->GetResourceSize(EResourceSizeMode::Exclusive);
    if (ResourceSize != 0)
    {
        const float Kilobytes = float(ResourceSize) / 1024.0f;
        OutTags.Add(FAssetTag(FName(TEXT("ResourceSize")), FString::Printf(TEXT("%0.2f"), double(Kilobytes)),
                              AssetTagKind_Number));
    }
    // Only properties flagged CPF_AssetRegistrySearchable become tags. Each one is named after the
    // property, and only element 0 is exported.
    for (UProperty* Property = GetClass()->PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        if (!Property->HasAnyPropertyFlags(CPF_AssetRegistrySearchable))
        {
            continue;
        }
        const void* Value = Property->ContainerPtrToValuePtr<void>(this, 0);
        FString Text;
        Property->ExportTextItem(Text, Value, Value, nullptr, 0, nullptr);
        OutTags.Add(FAssetTag(Property->GetFName(), Text, AssetTagKindOf(Property)));
    }
}

// Asset-class objects and pending-kill objects are refused. A ULinkerLoad may join only when it is
// a class default object. Any other object may join.
bool UObject::MayJoinRootSet() const
{
    if (IsInAssetClass(this) || HasAnyFlags(RF_PendingKill))
    {
        return false;
    }
    return !(IsA<ULinkerLoad>() && !HasAnyFlags(RF_ClassDefaultObject));
}

void UObject::FlagInnerObjects(uint32 Flags)
{
    TArray<UObject*> InnerObjects;
    // The scan is limited to objects inside this one at any depth, ignores archetypes and
    // transient properties, and recurses. InnerObjects therefore holds every reachable object
    // under this outer.
    FObjectReferenceScan Scan(InnerObjects, this, false, true, true, true);
    Scan.ScanObject(this);
    for (UObject* Inner : InnerObjects)
    {
        // Native, rooted and async-loading objects are neither flagged nor descended into. Every
        // other inner object is flagged and then applies the same pass to its own inners.
        if (!Inner->HasAnyFlags(EObjectFlags(UnflaggableMask)))
        {
            Inner->SetFlags(EObjectFlags(Flags));
            Inner->FlagInnerObjects(Flags);
        }
    }
}

// An object is never counted as deriving from itself.
bool UObject::DerivesFromTemplate(const UObject* Template) const
{
    if (Template == this)
    {
        return false;
    }
    // Each step moves to the archetype of an object; the chain ends at a class default object
    // whose archetype is the super class's default object, and finally at null.
    for (const UObject* Current = this; Current != nullptr;)
    {
        UObject* Archetype = LookUpArchetype(Current->GetClass(), Current->GetOuter(), Current->GetFName(),
                                             uint32(Current->GetFlags()));
        // A null archetype, or one equal to the current object, ends the chain without a match.
        // This keeps a self-referencing archetype from looping forever.
        if (Archetype == nullptr || Archetype == Current)
        {
            return false;
        }
        if (Archetype == Template)
        {
            return true;
        }
        Current = Archetype;
    }
    return false;
}

bool UObject::IsMarkedSelected() const
{
    // A pending-kill object reads as unselected even if the selection annotation still marks it.
    if (HasAnyFlags(RF_PendingKill))
    {
        return false;
    }
    return GetSelectionAnnotation().AnnotationOf(this);
}

void UStruct::FlagInnerObjects(uint32 Flags)
{
    UObject::FlagInnerObjects(Flags);
    // Child properties are linked through Children rather than reached by the reference scan. They
    // are flagged here one by one, with the same unflaggable mask applied.
    for (UField* Field = Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property != nullptr && !Property->HasAnyFlags(EObjectFlags(UnflaggableMask)))
        {
            Property->SetFlags(EObjectFlags(Flags));
            Property->FlagInnerObjects(Flags);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Free queries

FString DetailedInfoOf(const UObject* Object)
{
    return Object != nullptr ? Object->GetDetailedInfoInternal() : FString(TEXT("None"));
}

FName SourceFileTagName()
{
    // The FName is built once, on first call, and the same value is returned afterwards.
    static const FName Name(TEXT("SourceFile"));
    return Name;
}

FObjectAnnotationSparse<bool>& GetSelectionAnnotation()
{
    // Function-local static, so every caller shares one annotation, created on first use.
    static FObjectAnnotationSparse<bool> Annotation;
    return Annotation;
}

// ---------------------------------------------------------------------------------------
// FObjectReferenceScan

FObjectReferenceScan::FObjectReferenceScan(TArray<UObject*>& InOutput, UObject* InLimitOuter, bool bInRequireDirectOuter,
                                           bool bInIgnoreArchetypes, bool bInScanRecursively, bool bInIgnoreTransient)
    : Output(InOutput)
    , LimitOuter(InLimitOuter)
    , bRequireDirectOuter(bInRequireDirectOuter)
    , bIgnoreArchetypes(bInIgnoreArchetypes)
    , bScanRecursively(bInScanRecursively && InLimitOuter != nullptr)
    , bIgnoreTransient(bInIgnoreTransient)
{
    // When the outer limit is being loaded through a linker, the scan starts out reporting the
    // linker's current property as its serialized property.
    if (LimitOuter != nullptr)
    {
        if (ULinkerLoad* Linker = LimitOuter->GetLinker())
        {
            SerializedProperty = Cast<UProperty>(Linker->GetCurrentProperty());
        }
    }
}

void FObjectReferenceScan::HandleObjectReference(UObject*& Object, const UObject* /*ReferencingObject*/,
                                                 const UProperty* /*ReferencingProperty*/)
{
    UObject* Referenced = Object;
    if (Referenced == nullptr)
    {
        return;
    }
    // With an outer limit, a direct child of the limit is always accepted. A deeper descendant is
    // accepted only when bRequireDirectOuter is false. For example, with limit P, object A in P
    // and B in A, B passes only without the direct-outer requirement.
    if (LimitOuter != nullptr && Referenced->GetOuter() != LimitOuter
        && (bRequireDirectOuter || !Referenced->IsInOuter(LimitOuter)))
    {
        return;
    }
    // AddUnique keeps Output free of duplicates. Scanned makes each referenced object's own
    // references be walked at most once, which stops reference cycles.
    Output.AddUnique(Referenced);
    if (bScanRecursively && !Scanned.Contains(Referenced))
    {
        Scanned.Add(Referenced);
        ScanObject(Referenced);
    }
}

void FObjectReferenceScan::ScanObject(UObject* Object)
{
    // For a class object only the class hook runs and its script properties are not serialized.
    // Other objects get the property walk first and then the hook.
    if (Object->IsA<UClass>())
    {
        CallClassHook(Object, *this);
        return;
    }
    FReferenceCollectorArchive Archive(Object, *this);
    Object->SerializeScriptProperties(Archive);
    CallClassHook(Object, *this);
}
