// Queries that asset and garbage-collection code ask of any object: asset registry tags,
// the selection mark, detailed descriptions, and a scan of the objects an object references.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "UObject/GarbageCollection.h"
#include "UObject/NameTypes.h"
#include "UObject/UObjectAnnotation.h"

class UObject;
class UProperty;

// How an asset registry tag is shown.
enum EAssetTagKind : int32
{
    AssetTagKind_Hidden = 0,
    AssetTagKind_Text = 1,
    AssetTagKind_Number = 2,
};

// One tag appended by UObject::CollectAssetRegistryTags.
struct FAssetTag
{
    FName Name;
    FString Value;
    int32 Kind = AssetTagKind_Hidden;

    FAssetTag() = default;
    FAssetTag(FName InName, const FString& InValue, int32 InKind) : Name(InName), Value(InValue), Kind(InKind) {}
};

// "None" for null, else the object's detailed-info text.
FString DetailedInfoOf(const UObject* Object);

// The name "SourceFile", made on the first call.
FName SourceFileTagName();

// The process-wide selection marks read by UObject::IsMarkedSelected.
FObjectAnnotationSparse<bool>& GetSelectionAnnotation();

// Lists the objects that an object references, optionally only those inside a limiting outer
// and optionally following them recursively.
class FObjectReferenceScan : public FReferenceCollector
{
public:
    FObjectReferenceScan(TArray<UObject*>& InOutput, UObject* InLimitOuter = nullptr, bool bInRequireDirectOuter = true,
                         bool bInIgnoreArchetypes = false, bool bInScanRecursively = false,
                         bool bInIgnoreTransient = false);

    virtual bool IsIgnoringArchetypeRef() const override { return bIgnoreArchetypes; }
    virtual bool IsIgnoringTransient() const override { return bIgnoreTransient; }
    virtual void AllowEliminatingReferences(bool bAllow) override { (void)bAllow; }
    virtual void SetSerializedProperty(UProperty* Property) override { SerializedProperty = Property; }
    virtual UProperty* GetSerializedProperty() const override { return SerializedProperty; }
    virtual void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject,
                                       const UProperty* ReferencingProperty) override;
    // Reports the references of Object: a class through its class's hook only; any other
    // object through its reflected properties, then its class's hook.
    virtual void ScanObject(UObject* Object);
    virtual ~FObjectReferenceScan() override = default;

private:
    TArray<UObject*>& Output;
    TSet<UObject*> Scanned;
    UObject* LimitOuter;
    UProperty* SerializedProperty = nullptr;
    bool bRequireDirectOuter;
    bool bIgnoreArchetypes;
    bool bScanRecursively;
    bool bIgnoreTransient;
};
