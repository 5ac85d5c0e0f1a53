#include "UObject/Package.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectRegistration.h"

UPackage::UPackage(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

VT_IMPLEMENT_INTRINSIC_CLASS(UPackage, UObject)
