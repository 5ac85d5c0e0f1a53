/*
 * Create makes a new dynamic instance under InOuter, or under the transient package when none is
 * given, and stores ParentMaterial as its parent as given, null included.
 */
#include "Materials/MaterialInstanceDynamic.h"

#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* ParentMaterial, UObject* InOuter)
{
    UObject* const Outer = InOuter != nullptr ? InOuter : GetTransientPackageObject();
    UMaterialInstanceDynamic* const Instance =
        NewObject<UMaterialInstanceDynamic>(Outer, UMaterialInstanceDynamic::StaticClass());
    Instance->Parent = ParentMaterial;
    return Instance;
}

VT_IMPLEMENT_CLASS(UMaterialInstanceDynamic, UObject)
