/*
 * Tests a set of reflection helpers. It checks float range overlap, property iteration over a
 * struct and its super chain with deprecated properties kept or dropped, field lookup that falls
 * back to enclosing structs and exits when nothing matches, finding a bool member's byte and mask
 * from a setter, and replacing a class function by name. The helpers in the anonymous namespace do
 * the setup: they start the object system, create structs in one temporary package, add int32
 * properties and drive an iterator by hand. Each test builds its own structs and checks the names
 * or pointers that come back.
 */
#include "UObject/PropertyIteration.h"

#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Initialisation runs only while the object system is down, but compiled-in registrations are
    // processed on every call, so any test can call this first without checking state.
    void EnsureObjectSystem()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    UPackage* TestPackage()
    {
        EnsureObjectSystem();
        // Every struct from MakeStruct lives in this one package, which is fetched or created
        // again on each call.
        return GetOrCreatePackage(nullptr, TEXT("/Temp/PropertyIterationTest"));
    }

    UProperty* AddInt(UStruct* Struct, const TCHAR* Name, uint64 Flags = 0)
    {
        // Flags pass straight through, which is how the tests below mark a property
        // CPF_Deprecated.
        return CreatePropertyOfType(Struct, FName(Name), VtReflection::TPropertyTypeOf<int32>::Type, 0, Flags);
    }

    UStruct* MakeStruct(const TCHAR* Name, UStruct* Super = nullptr)
    {
        UPackage* Package = TestPackage();
        // MakeUniqueObjectName keeps structs asked for under the same name from colliding in the
        // shared package.
        UStruct* Struct = NewObject<UStruct>(Package, UStruct::StaticClass(), MakeUniqueObjectName(Package, UStruct::StaticClass(), FName(Name)));
        Struct->SetSuperStruct(Super);
        return Struct;
    }

    TArray<FName> Walk(UStruct* Struct, bool bSuper, bool bDeprecated)
    {
        TArray<FName> Names;
        FPropertyIterator It(Struct, bSuper, bDeprecated, false);
        // Advance moves CurrentField to the first qualifying field at or after itself, so after
        // each step to Next it must be called again; the loop ends when no field is left.
        for (It.Advance(); It.CurrentField != nullptr; It.CurrentField = It.CurrentField->Next, It.Advance())
        {
            Names.Add(It.CurrentField->GetFName());
        }
        return Names;
    }

    // The cases below pass 0 as the value of Open bounds, and their expected results treat such a
    // bound as unbounded.
    FFloatRange Range(ERangeBoundTypes LowerType, float Lower, ERangeBoundTypes UpperType, float Upper)
    {
        FFloatRange Result;
        Result.LowerBound.Type = LowerType;
        Result.LowerBound.Value = Lower;
        Result.UpperBound.Type = UpperType;
        Result.UpperBound.Value = Upper;
        return Result;
    }

    // A native owner with a bitfield at bit 3 of byte 40 and a whole-byte bool after it.
    struct FBoolOwner
    {
        uint8 Padding[40];
        uint8 Low : 3;
        // With Low taking three bits, Flag is bit 3 of its byte, so the expected mask is 1 << 3 =
        // 8.
        uint8 Flag : 1;
        uint8 High : 4;
        bool Whole;
    };

    // A locator only knows how to set its member; the test expects FindBoolBitfieldByteAndMask to
    // fill ByteOffset and Mask from what Set changes.
    struct FFlagLocator : FBoolMemberLocator
    {
        void Set(void* Owner, bool bValue) const override { static_cast<FBoolOwner*>(Owner)->Flag = bValue ? 1 : 0; }
    };

    struct FWholeLocator : FBoolMemberLocator
    {
        void Set(void* Owner, bool bValue) const override { static_cast<FBoolOwner*>(Owner)->Whole = bValue; }
    };

    struct FNoOpLocator : FBoolMemberLocator
    {
        // Set changes nothing, and the test expects both fields to come back as 0.
        void Set(void*, bool) const override {}
    };
}

TEST(FloatRange, OverlapsWith)
{
    using E = ERangeBoundTypes;
    struct FCase
    {
        const char* What;
        FFloatRange A;
        FFloatRange B;
        bool bOverlap;
    };
    // [1,2] and [2,3] share the inclusive 2, but an exclusive upper 2 does not; (2,2) holds no
    // value, so it overlaps nothing, not even itself.
    const FCase Cases[] = {
        {"[1,2] and [2,3]", Range(E::Inclusive, 1, E::Inclusive, 2), Range(E::Inclusive, 2, E::Inclusive, 3), true},
        {"[1,2) and [2,3]", Range(E::Inclusive, 1, E::Exclusive, 2), Range(E::Inclusive, 2, E::Inclusive, 3), false},
        {"[5,open) and [0,5]", Range(E::Inclusive, 5, E::Open, 0), Range(E::Inclusive, 0, E::Inclusive, 5), true},
        {"[5,open) and [0,5)", Range(E::Inclusive, 5, E::Open, 0), Range(E::Inclusive, 0, E::Exclusive, 5), false},
        {"(2,2) and itself", Range(E::Exclusive, 2, E::Exclusive, 2), Range(E::Exclusive, 2, E::Exclusive, 2), false},
        {"(2,2) and [0,5]", Range(E::Exclusive, 2, E::Exclusive, 2), Range(E::Inclusive, 0, E::Inclusive, 5), false},
        {"open and open", Range(E::Open, 0, E::Open, 0), Range(E::Open, 0, E::Open, 0), true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(Case.A.OverlapsWith(Case.B), Case.bOverlap);
        // Overlap must be symmetric, so each case is checked in both orders.
        EXPECT_EQ(Case.B.OverlapsWith(Case.A), Case.bOverlap);
    }
}

TEST(PropertyIteration, DescendsFromFollowsTheSuperChainOnly)
{
    UStruct* Base = MakeStruct(TEXT("Base"));
    UStruct* Child = MakeStruct(TEXT("Child"), Base);
    // The check follows the super chain upward only: a struct descends from itself, a base not
    // from its child, and null on either side gives false.
    EXPECT_TRUE(UStruct::DescendsFrom(Base, Base));
    EXPECT_TRUE(UStruct::DescendsFrom(Child, Base));
    EXPECT_FALSE(UStruct::DescendsFrom(Base, Child));
    EXPECT_FALSE(UStruct::DescendsFrom(nullptr, Base));
    EXPECT_FALSE(UStruct::DescendsFrom(Base, nullptr));
}

TEST(PropertyIteration, WalksPropertiesWithParentsAndDeprecatedChoices)
{
    UStruct* Base = MakeStruct(TEXT("WalkBase"));
    AddInt(Base, TEXT("BaseValue"));
    UStruct* Child = MakeStruct(TEXT("WalkChild"), Base);
    AddInt(Child, TEXT("Old"), CPF_Deprecated);
    AddInt(Child, TEXT("Value"));
    // A non-property field between properties is passed over.
    UFunction* Function = NewObject<UFunction>(Child, UFunction::StaticClass(), FName(TEXT("Helper")));
    // This puts the function at the head of Child's field list, so the first field the iterator
    // meets is not a property.
    Function->Next = Child->Children;
    Child->Children = Function;

    // Each struct's fields come newest first, the child before its base; bSuper false stops after
    // Child, and bDeprecated false drops Old.
    EXPECT_EQ(Walk(Child, true, true), (TArray<FName>{FName(TEXT("Value")), FName(TEXT("Old")), FName(TEXT("BaseValue"))}));
    EXPECT_EQ(Walk(Child, true, false), (TArray<FName>{FName(TEXT("Value")), FName(TEXT("BaseValue"))}));
    EXPECT_EQ(Walk(Child, false, true), (TArray<FName>{FName(TEXT("Value")), FName(TEXT("Old"))}));

    // Advance on a field that already qualifies leaves it there.
    FPropertyIterator It(Child, true, true, false);
    It.Advance();
    UField* First = It.CurrentField;
    It.Advance();
    EXPECT_EQ(It.CurrentField, First);

    // The walk ends with the struct cleared when the parents run out.
    FPropertyIterator End(Base, true, true, false);
    End.Advance();
    // Steps past BaseValue, Base's only field; with no super left, Advance clears both pointers.
    End.CurrentField = End.CurrentField->Next;
    End.Advance();
    EXPECT_EQ(End.CurrentField, nullptr);
    EXPECT_EQ(End.CurrentStruct, nullptr);
}

TEST(PropertyIteration, FindFieldOrFatalSearchesParentsAndEnclosingStructs)
{
    UStruct* Base = MakeStruct(TEXT("FindBase"));
    AddInt(Base, TEXT("Inherited"));
    UStruct* Owner = MakeStruct(TEXT("FindOwner"), Base);
    UProperty* Deprecated = AddInt(Owner, TEXT("Retired"), CPF_Deprecated);
    UFunction* Function = NewObject<UFunction>(Owner, UFunction::StaticClass(), FName(TEXT("Call")));
    UProperty* Parameter = AddInt(Function, TEXT("Param"));

    // A NAME_None name or a null scope returns null instead of exiting.
    EXPECT_EQ(FindFieldOrFatal(Function, NAME_None), nullptr);
    EXPECT_EQ(FindFieldOrFatal(nullptr, FName(TEXT("Param"))), nullptr);
    EXPECT_EQ(FindFieldOrFatal(Function, FName(TEXT("Param"))), Parameter);
    // Retired sits on Owner, which encloses the function, and is found though deprecated, while
    // the walk without deprecated properties skips it.
    EXPECT_EQ(FindFieldOrFatal(Function, FName(TEXT("Retired"))), Deprecated);
    // Inherited is reached through Owner's super struct Base.
    EXPECT_NE(FindFieldOrFatal(Function, FName(TEXT("Inherited"))), nullptr);
    EXPECT_FALSE(Walk(Owner, true, false).Contains(FName(TEXT("Retired"))));
}

TEST(PropertyIterationDeathTest, FindFieldOrFatalWithoutTheNameIsFatal)
{
    // The threadsafe style re-executes the test binary for the child, so the child makes its own
    // struct through MakeStruct.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            UStruct* Scope = MakeStruct(TEXT("Missing"));
            FindFieldOrFatal(Scope, FName(TEXT("Nowhere")));
        },
        testing::ExitedWithCode(3), "Failed to find Property Nowhere in Struct ");
}

TEST(PropertyIteration, BoolLocatorFindsByteAndMask)
{
    FFlagLocator Flag;
    FindBoolBitfieldByteAndMask(Flag, sizeof(FBoolOwner));
    EXPECT_EQ(Flag.ByteOffset, 40);
    EXPECT_EQ(Flag.Mask, 8);

    FWholeLocator Whole;
    FindBoolBitfieldByteAndMask(Whole, sizeof(FBoolOwner));
    EXPECT_EQ(Whole.ByteOffset, int32(offsetof(FBoolOwner, Whole)));
    EXPECT_EQ(Whole.Mask, 1);

    // A smaller owner after a larger one reuses the buffer, still clear, and scans only its size.
    FFlagLocator Smaller;
    // A size of 41 covers bytes 0 to 40, just enough to reach the Flag byte.
    FindBoolBitfieldByteAndMask(Smaller, 41);
    EXPECT_EQ(Smaller.ByteOffset, 40);
    EXPECT_EQ(Smaller.Mask, 8);

    FNoOpLocator NoOp;
    NoOp.ByteOffset = 5;
    NoOp.Mask = 5;
    // The preset 5s show that the fields are overwritten, not left as they were.
    FindBoolBitfieldByteAndMask(NoOp, sizeof(FBoolOwner));
    EXPECT_EQ(NoOp.ByteOffset, 0);
    EXPECT_EQ(NoOp.Mask, 0);
}

TEST(PropertyIteration, AddFunctionByNameReplacesAnEntryOfThatName)
{
    EnsureObjectSystem();
    UPackage* Package = TestPackage();
    UClass* Class = UObject::StaticClass();
    UFunction* First = NewObject<UFunction>(Package, UFunction::StaticClass(), FName(TEXT("AddedByName")));
    // Same name, different outer: the lookup is by name alone.
    UFunction* Second = NewObject<UFunction>(GetTransientPackageObject(), UFunction::StaticClass(), FName(TEXT("AddedByName")));
    Class->AddFunctionByName(First);
    EXPECT_EQ(Class->FindFunctionByName(FName(TEXT("AddedByName"))), First);
    Class->AddFunctionByName(Second);
    EXPECT_EQ(Class->FindFunctionByName(FName(TEXT("AddedByName"))), Second);
    // UObject's class is shared across the process, so the entry is removed to leave it as it was.
    Class->RemoveFunctionFromFunctionMap(Second, FName(TEXT("AddedByName")));
}
