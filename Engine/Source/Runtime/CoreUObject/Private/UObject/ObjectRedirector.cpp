#include "UObject/ObjectRedirector.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

UObjectRedirector::UObjectRedirector(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

void UObjectRedirector::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << DestinationObject;
}

VT_IMPLEMENT_INTRINSIC_CLASS(UObjectRedirector, UObject,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UObjectRedirector, DestinationObject),
                               FName(TEXT("DestinationObject")));)
