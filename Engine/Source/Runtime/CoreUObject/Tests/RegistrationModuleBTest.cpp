// The second test module: a class with properties and script-callable functions, and one
// with a property of every supported kind.
#include "RegistrationTestClasses.h"

#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

// Adds an event only while the class default object is being built, so ordinary instances made
// with NewObject, such as the one in the function test, leave the shared event list unchanged.
URegTestActor::URegTestActor(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        RegistrationTestEvents().push_back("default RegTestActor");
    }
}

int32 URegTestActor::Heal(int32 Amount, FString& Note)
{
    // Health 100 and Amount 25 give 125, so Note becomes "healed to 125" and 125 is returned, as
    // the invoke test checks.
    Health += Amount;
    Note = FString::Printf(TEXT("healed to %d"), Health);
    return Health;
}

FString URegTestActor::Describe(const FString& Prefix, bool bLoud) const
{
    // Prefix "Hi", bLoud true and Label "hero" give "Hi!hero". With bLoud false the separator is
    // "." instead.
    return Prefix + (bLoud ? TEXT("!") : TEXT(".")) + Label;
}

void URegTestActor::Reset()
{
    Health = 100;
}

// Heal's declaration names its two parameters. Describe and Reset name none, and the function test
// expects Describe's first parameter to be called "Param0".
VT_IMPLEMENT_CLASS(URegTestActor, UObject,
    VT_PROPERTY(Health, CPF_Edit | CPF_SaveGame)
    VT_PROPERTY(Label, CPF_Edit)
    VT_FUNCTION(Heal, 0, "Amount", "Note")
    VT_FUNCTION(Describe, 0)
    VT_FUNCTION(Reset, 0))

VT_IMPLEMENT_CLASS(URegTestKinds, UObject,
    VT_PROPERTY(SmallInt, 0)
    VT_PROPERTY(Byte, 0)
    VT_PROPERTY(Short, 0)
    VT_PROPERTY(UShort, 0)
    VT_PROPERTY(Int, 0)
    VT_PROPERTY(UInt, 0)
    VT_PROPERTY(Long, 0)
    VT_PROPERTY(ULong, 0)
    VT_PROPERTY(Single, 0)
    VT_PROPERTY(Precise, 0)
    VT_PROPERTY(bFlag, 0)
    VT_PROPERTY(Tag, 0)
    VT_PROPERTY(Text, 0)
    VT_PROPERTY(Display, 0)
    VT_PROPERTY(Target, 0)
    VT_PROPERTY(TargetClass, 0)
    VT_PROPERTY(Watched, 0)
    VT_PROPERTY(Numbers, 0)
    VT_PROPERTY(Actors, 0)
    VT_PROPERTY(Point, 0)
    VT_PROPERTY(Mood, 0)
    VT_PROPERTY(Weights, CPF_Edit))
