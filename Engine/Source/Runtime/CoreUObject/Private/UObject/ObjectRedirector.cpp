/*
 * Holds a single reference, DestinationObject, and exposes it through serialization, text export,
 * asset registry tags and the object reference registered with the class. PreSave is the only
 * method here that changes state: when the destination is null, transient or inside the transient
 * package, it marks the redirector transient, and the destination too when there is one.
 */
#include "UObject/ObjectRedirector.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/ObjectAssetQueries.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

UObjectRedirector::UObjectRedirector(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

void UObjectRedirector::PreSave()
{
    const bool bDestinationGone = DestinationObject == nullptr || DestinationObject->HasAnyFlags(RF_Transient)
                                  || DestinationObject->IsInOuter(GetTransientPackageObject());
    if (!bDestinationGone)
    {
        return;
    }
    Modify(true);
    SetFlags(RF_Transient);
    if (DestinationObject != nullptr)
    {
        DestinationObject->Modify(true);
        DestinationObject->SetFlags(RF_Transient);
    }
}

void UObjectRedirector::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << DestinationObject;
}

bool UObjectRedirector::GetNativePropertyValues(TMap<FString, FString>& OutPropertyValues, uint32 ExportFlags) const
{
    // With PORT_PackageRelative the full name stops at this redirector's outermost package;
    // otherwise it is the absolute full name. A null destination exports as "None".
    const UObject* StopOuter = (ExportFlags & PORT_PackageRelative) != 0 ? GetOutermost() : nullptr;
    OutPropertyValues.Add(TEXT("DestinationObject"),
                          DestinationObject != nullptr ? DestinationObject->GetFullName(StopOuter) : FString(TEXT("None")));
    return true;
}

void UObjectRedirector::CollectAssetRegistryTags(TArray<FAssetTag>& OutTags) const
{
    FString Value(TEXT("None"));
    if (DestinationObject != nullptr)
    {
        // The tag value is the class name followed by the quoted path, e.g. Texture2D'/Game/T.T';
        // a null destination leaves "None".
        Value = FString::Printf(TEXT("%s'%s'"), *DestinationObject->GetClass()->GetName(),
                                *DestinationObject->GetPathName());
    }
    OutTags.Add(FAssetTag(FName(TEXT("DestinationObject")), Value, AssetTagKind_Text));
}

// Registers DestinationObject's member offset as an object reference on the class, so reference
// walks see the pointer.
VT_IMPLEMENT_INTRINSIC_CLASS(UObjectRedirector, UObject,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UObjectRedirector, DestinationObject),
                               FName(TEXT("DestinationObject")));)
