// Object construction: naming, reuse of existing objects, default objects, default
// subobjects with class overrides, and the fatal misuse paths.
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include "PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

// Readable name text for failure messages.
static std::string Utf8(const FString& Text)
{
    // Each character outside 7-bit ASCII becomes '?', so a name such as "Caf" followed by an
    // accented letter prints as "Caf?"; the result is only ever streamed into gtest failure
    // messages.
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR C = (*Text)[Index];
        Out.push_back(C < 128 ? char(C) : '?');
    }
    return Out;
}

// Switches that make the test classes misbehave, set only inside death tests.
static bool GConstructTestLateOverride = false;
// Both switches stay false in the parent process: EXPECT_EXIT runs its statement in a child
// process, so setting one there cannot leak into later tests.
static bool GConstructTestNewObjectOnSelf = false;

// Counts its constructor and PostInitProperties runs, so tests can tell a fresh or repeated
// construction apart from a reuse that skips the constructor.
class UConstructTestObject : public UObject
{
    VT_DECLARE_CLASS(UConstructTestObject, UObject, 0, 0, "/Script/ConstructionTests", "Engine")

    static inline int32 ConstructorRuns = 0;
    // Both counters are shared by every instance and by the class default object, so tests read
    // them before and after a call and compare the difference rather than an absolute value.
    static inline int32 PostInitRuns = 0;

    // The constructor always resets this to 7; tests write another value and construct again under
    // the same name to prove the constructor ran over the old memory.
    int32 Value = 0;
    // Per-instance count; the basic construction test expects exactly 1, so PostInitProperties
    // runs once for each construction.
    int32 PostInitSeen = 0;

    // With the self-outer switch on, an ordinary instance calls NewObject with itself as outer
    // inside its own constructor, which the misuse test expects to end the process.
    explicit UConstructTestObject(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
        ++ConstructorRuns;
        Value = 7;
        // The default-object check limits the forbidden call to the instance named in the death
        // test.
        if (GConstructTestNewObjectOnSelf && !HasAnyFlags(RF_ClassDefaultObject))
        {
            NewObject<UConstructTestObject>(this, UConstructTestObject::StaticClass(), TEXT("Inner"));
        }
    }

    // The base implementation runs first, then both the shared and the per-instance counters are
    // bumped.
    virtual void PostInitProperties() override
    {
        Super::PostInitProperties();
        ++PostInitRuns;
        ++PostInitSeen;
    }
};
VT_IMPLEMENT_CLASS(UConstructTestObject, UObject)

class UConstructTestDerived : public UConstructTestObject
{
    VT_DECLARE_CLASS(UConstructTestDerived, UConstructTestObject, 0, 0, "/Script/ConstructionTests", "Engine")

    explicit UConstructTestDerived(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestDerived, UObject)

// A narrow class and a wider child, each with reflected values, for templates of another class.
class UConstructTestNarrow : public UObject
{
    VT_DECLARE_CLASS(UConstructTestNarrow, UObject, 0, 0, "/Script/ConstructionTests", "Engine")

    int32 Shared = 1;

    explicit UConstructTestNarrow(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UConstructTestNarrow, UObject,
    VT_PROPERTY(Shared, 0))

class UConstructTestWide : public UConstructTestNarrow
{
    VT_DECLARE_CLASS(UConstructTestWide, UConstructTestNarrow, 0, 0, "/Script/ConstructionTests", "Engine")

    FString Extra = TEXT("wide");
    // The narrow template has neither Extra nor Count, so a wide object built from it must keep
    // these constructor values ("wide" and 3).
    int32 Count = 3;

    explicit UConstructTestWide(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UConstructTestWide, UConstructTestNarrow,
    VT_PROPERTY(Extra, 0)
    VT_PROPERTY(Count, 0))

class UConstructTestUnrelated : public UObject
{
    VT_DECLARE_CLASS(UConstructTestUnrelated, UObject, 0, 0, "/Script/ConstructionTests", "Engine")

    explicit UConstructTestUnrelated(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestUnrelated, UObject)

class UConstructTestTransient : public UObject
{
    // CLASS_Transient makes new instances carry RF_Transient; the flags test expects this except
    // when the object is created with RF_ArchetypeObject.
    VT_DECLARE_CLASS(UConstructTestTransient, UObject, CLASS_Transient, 0, "/Script/ConstructionTests", "Engine")

    explicit UConstructTestTransient(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestTransient, UObject)

class UConstructTestComponent : public UObject
{
    VT_DECLARE_CLASS(UConstructTestComponent, UObject, 0, 0, "/Script/ConstructionTests", "Engine")

    explicit UConstructTestComponent(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestComponent, UObject)

class UConstructTestComponentDerived : public UConstructTestComponent
{
    VT_DECLARE_CLASS(UConstructTestComponentDerived, UConstructTestComponent, 0, 0, "/Script/ConstructionTests",
                     "Engine")

    explicit UConstructTestComponentDerived(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestComponentDerived, UObject)

class UConstructTestAbstractComponent : public UConstructTestComponent
{
    VT_DECLARE_CLASS(UConstructTestAbstractComponent, UConstructTestComponent, CLASS_Abstract, 0,
                     "/Script/ConstructionTests", "Engine")

    explicit UConstructTestAbstractComponent(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestAbstractComponent, UObject)

// Owns a required, an optional and an abstract-allowed default subobject.
class UConstructTestOwner : public UObject
{
    VT_DECLARE_CLASS(UConstructTestOwner, UObject, 0, 0, "/Script/ConstructionTests", "Engine")

    UConstructTestComponent* Required = nullptr;
    // Stays null when a derived class suppresses "Optional" through its initializer.
    UConstructTestComponent* Optional = nullptr;
    // Typed as UObject because the abstract-allowed creation call returns a plain object; the
    // subobject test expects it to stay null.
    UObject* AbstractOne = nullptr;

    explicit UConstructTestOwner(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer)
    {
        // Required subobjects are made even when suppressed, with their default class; a class
        // override registered earlier on the initializer changes the class that is built.
        Required = ObjectInitializer.CreateDefaultSubobject<UConstructTestComponent>(this, TEXT("Required"));
        // A DoNotCreateDefaultSubobject call for "Optional" made before this constructor runs
        // turns this result into null.
        Optional = ObjectInitializer.CreateOptionalDefaultSubobject<UConstructTestComponent>(this, TEXT("Optional"));
        // The default class to create is abstract, so no instance is produced and the result is
        // null.
        AbstractOne = CreateDefaultSubobject(TEXT("AbstractOne"), UConstructTestComponent::StaticClass(),
                                             UConstructTestAbstractComponent::StaticClass(), true, true, false);
        // Registering an override after the subobjects were created is what the misuse test
        // expects to be fatal.
        if (GConstructTestLateOverride)
        {
            ObjectInitializer.OverrideSubobjectClass(TEXT("Required"), UConstructTestComponentDerived::StaticClass());
        }
    }
};
VT_IMPLEMENT_CLASS(UConstructTestOwner, UObject)

// Changes the required subobject's class and suppresses both others from the
// initialisation list.
class UConstructTestOwnerOverride : public UConstructTestOwner
{
    // Its constructor chains the override and the suppression onto the initializer before Super
    // runs, so both are registered before the base constructor creates the subobjects; registering
    // them afterwards is the fatal late case.
    VT_DECLARE_CLASS(UConstructTestOwnerOverride, UConstructTestOwner, 0, 0, "/Script/ConstructionTests", "Engine")

    explicit UConstructTestOwnerOverride(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer.OverrideSubobjectClass(TEXT("Required"), UConstructTestComponentDerived::StaticClass())
                    .DoNotCreateDefaultSubobject(TEXT("Optional")))
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestOwnerOverride, UObject)

// Suppresses the required subobject: it is still made, with its default class.
class UConstructTestOwnerSuppressRequired : public UConstructTestOwner
{
    // Suppressing a required subobject is ignored: the subobject test expects "Required" to exist
    // with the base component class.
    VT_DECLARE_CLASS(UConstructTestOwnerSuppressRequired, UConstructTestOwner, 0, 0, "/Script/ConstructionTests",
                     "Engine")

    explicit UConstructTestOwnerSuppressRequired(const FObjectInitializer& ObjectInitializer)
        : Super(ObjectInitializer.DoNotCreateDefaultSubobject(TEXT("Required")))
    {
    }
};
VT_IMPLEMENT_CLASS(UConstructTestOwnerSuppressRequired, UObject)

// Objects whose native constructors leave a large raw payload unwritten.
template <SIZE_T PayloadBytes>
struct TConstructTestPayload
{
    // No initializer and no constructor writes these bytes, so any zeros seen after construction
    // come from the construction path itself.
    uint8 Bytes[PayloadBytes];

    // True only when every byte is zero: std::count returns a ptrdiff_t, hence the cast of the
    // byte total before comparing.
    bool IsZero() const { return std::count(Bytes, Bytes + PayloadBytes, 0) == std::ptrdiff_t(PayloadBytes); }
};

// Carries a 56 KiB payload.
class UConstructTestCachedSize : public UObject
{
    VT_DECLARE_CLASS(UConstructTestCachedSize, UObject, 0, 0, "/Script/ConstructionTests", "Engine")

    TConstructTestPayload<56 * 1024> Payload;

    explicit UConstructTestCachedSize(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UConstructTestCachedSize, UObject)

class UConstructTestLarge : public UObject
{
    // Carries a 212 KiB payload, the larger of the two zero-fill cases.
    VT_DECLARE_CLASS(UConstructTestLarge, UObject, 0, 0, "/Script/ConstructionTests", "Engine")

    TConstructTestPayload<212 * 1024> Payload;

    explicit UConstructTestLarge(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UConstructTestLarge, UObject)

namespace
{
class ConstructionTest : public testing::Test
{
protected:
    // Runs once before the first test of the suite: the object system is started only if it is not
    // already up, then compiled-in registrations are processed so the test classes exist before
    // any StaticClass lookup.
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }
};
} // namespace

TEST_F(ConstructionTest, NewObjectNamesOuterAndFinishesConstruction)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionBasics"));
    // Read before construction because the counter is shared; the check below expects exactly one
    // more run.
    const int32 RunsBefore = UConstructTestObject::ConstructorRuns;

    UConstructTestObject* Named =
        NewObject<UConstructTestObject>(Package, UConstructTestObject::StaticClass(), TEXT("Named"));
    // ASSERT stops the test here so the checks below never dereference a null object.
    ASSERT_NE(Named, nullptr);
    EXPECT_EQ(Named->GetFName(), FName(TEXT("Named")));
    EXPECT_EQ(Named->GetOuter(), Package);
    EXPECT_EQ(Named->GetClass(), UConstructTestObject::StaticClass());
    EXPECT_EQ(Named->Value, 7);
    EXPECT_EQ(Named->PostInitSeen, 1);
    // A valid index shows the object was entered in the global object table.
    EXPECT_NE(Named->GetObjectIndex(), INDEX_NONE);
    // Lookup by class, outer and name must return the same pointer that NewObject handed back.
    EXPECT_EQ(StaticFindObjectFast(UConstructTestObject::StaticClass(), Package, TEXT("Named")), Named);
    EXPECT_EQ(UConstructTestObject::ConstructorRuns, RunsBefore + 1);

    // Construction state is unwound once NewObject returns.
    EXPECT_EQ(ConstructingObjectCount, 0);
    // No object is left marked as the one under construction, and the initializer stack is empty
    // again.
    EXPECT_EQ(CurrentConstructedObject, nullptr);
    EXPECT_EQ(GetTlsObjectInitializers().Num(), 0);

    // Unnamed objects take "<class>_<n>" names that differ from each other.
    UConstructTestObject* A = NewObject<UConstructTestObject>(Package);
    UConstructTestObject* B = NewObject<UConstructTestObject>(Package);
    EXPECT_NE(A->GetFName(), B->GetFName());
    // The generated name uses the class name without its "U" prefix.
    EXPECT_TRUE(A->GetFName().ToString().StartsWith(TEXT("ConstructTestObject_")));
    // An object created without a template takes the class default object as its archetype.
    EXPECT_EQ(A->GetArchetype(), UConstructTestObject::StaticClass()->GetDefaultObject());
}

TEST_F(ConstructionTest, TemplateOfANarrowerClassGivesOnlyTheValuesItHolds)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionNarrowTemplate"));
    // The template is of a base class, so it holds only the Shared member.
    UConstructTestNarrow* Template = NewObject<UConstructTestNarrow>(Package, UConstructTestNarrow::StaticClass(), TEXT("Narrow"));
    Template->Shared = 42;

    // The wider object takes the shared value; its own values are the ones its constructor set,
    // never bytes read past the narrower template.
    UConstructTestWide* Wide = static_cast<UConstructTestWide*>(
        NewObject<UObject>(Package, UConstructTestWide::StaticClass(), TEXT("Wide"), RF_NoFlags, Template));
    ASSERT_NE(Wide, nullptr);
    // Shared comes from the template, whose value was changed to 42 after its own construction.
    EXPECT_EQ(Wide->Shared, 42);
    EXPECT_TRUE(Wide->Extra == TEXT("wide"));
    EXPECT_EQ(Wide->Count, 3);

    // A template of the object's own class still gives every value.
    Wide->Extra = TEXT("changed");
    Wide->Count = 9;
    UConstructTestWide* Copy = static_cast<UConstructTestWide*>(
        NewObject<UObject>(Package, UConstructTestWide::StaticClass(), TEXT("Copy"), RF_NoFlags, Wide));
    EXPECT_EQ(Copy->Shared, 42);
    EXPECT_TRUE(Copy->Extra == TEXT("changed"));
    EXPECT_EQ(Copy->Count, 9);
}

TEST_F(ConstructionTest, FlagsAtCreation)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionFlags"));
    // Every bit in Expected must be set on the new object and every bit in Absent must be clear.
    struct FCase
    {
        UClass* Class;
        uint32 Flags;
        uint32 Expected;
        uint32 Absent;
    };
    // Rows in order: a requested flag is kept; a transient class adds RF_Transient on its own;
    // RF_ArchetypeObject keeps that flag away; a top-level object never gets RF_DefaultSubobject.
    const FCase Cases[] = {
        {UConstructTestObject::StaticClass(), RF_Public, RF_Public, RF_Transient},
        {UConstructTestTransient::StaticClass(), 0, RF_Transient, 0},
        {UConstructTestTransient::StaticClass(), RF_ArchetypeObject, RF_ArchetypeObject, RF_Transient},
        {UConstructTestObject::StaticClass(), RF_Transactional, RF_Transactional, RF_DefaultSubobject},
    };
    for (const FCase& C : Cases)
    {
        // NAME_None makes each call generate a fresh unique name, so no case reuses an object made
        // by an earlier one.
        UObject* Object = StaticConstructObject(C.Class, Package, NAME_None, C.Flags);
        // Masking tests only the bits of interest: with Expected = RF_Public, the check passes
        // when (Flags & RF_Public) == RF_Public, whatever other flags are set.
        EXPECT_EQ(uint32(Object->GetFlags()) & C.Expected, C.Expected) << Utf8(C.Class->GetName());
        EXPECT_EQ(uint32(Object->GetFlags()) & C.Absent, 0u) << Utf8(C.Class->GetName());
    }
}

TEST_F(ConstructionTest, SameNameReusesMemoryAndConstructsAgain)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionOverwrite"));
    UConstructTestObject* First =
        NewObject<UConstructTestObject>(Package, UConstructTestObject::StaticClass(), TEXT("Same"));
    // Changed so the reset to 7 below can only come from the constructor running again.
    First->Value = 99;
    const int32 RunsBefore = UConstructTestObject::ConstructorRuns;

    UConstructTestObject* Second =
        NewObject<UConstructTestObject>(Package, UConstructTestObject::StaticClass(), TEXT("Same"));
    // The same pointer comes back: the existing object's memory is reused for the new
    // construction.
    EXPECT_EQ(Second, First);
    EXPECT_EQ(Second->Value, 7);
    EXPECT_EQ(UConstructTestObject::ConstructorRuns, RunsBefore + 1);
    // Reconstruction in place does not leave the object marked as being destroyed.
    EXPECT_FALSE(Second->HasAnyFlags(RF_BeginDestroyed | RF_FinishDestroyed));
    // A null class matches an object of any class under that outer and name.
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, TEXT("Same")), Second);

    // An existing object of a subclass of the requested class is overwritten as well.
    UConstructTestDerived* Derived =
        NewObject<UConstructTestDerived>(Package, UConstructTestDerived::StaticClass(), TEXT("Sub"));
    UConstructTestObject* AsBase =
        NewObject<UConstructTestObject>(Package, UConstructTestObject::StaticClass(), TEXT("Sub"));
    EXPECT_EQ(static_cast<UObject*>(AsBase), static_cast<UObject*>(Derived));
    // After the overwrite the object reports the requested base class, not the subclass it had
    // before.
    EXPECT_EQ(AsBase->GetClass(), UConstructTestObject::StaticClass());
}

TEST_F(ConstructionTest, LargeObjectsStartZeroedOverFreedDirtyMemory)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionZeroed"));
    auto Check = [Package]<typename ObjectType>(ObjectType*, const TCHAR* Name)
    {
        // Leave freed, dirtied blocks of the object's heap size behind (cached regions for the
        // smaller class, regions given back to the OS for the larger).
        const SIZE_T HeapBytes = (SIZE_T(ObjectType::StaticClass()->GetPropertiesSize()) + 15) & ~SIZE_T(15);
        // Eight blocks of the same size are filled and then freed, so the allocator holds dirty
        // memory of exactly the size the new object will ask for.
        void* Dirty[8];
        for (void*& Block : Dirty)
        {
            Block = FMemory::Malloc(HeapBytes);
            // A nonzero pattern, so any byte not cleared during construction makes IsZero fail.
            FMemory::Memset(Block, 0xA5, HeapBytes);
        }
        for (void* Block : Dirty)
        {
            FMemory::Free(Block);
        }

        // The constructor leaves the payload alone, so a zero payload here shows construction
        // cleared the memory.
        ObjectType* Object = NewObject<ObjectType>(Package, ObjectType::StaticClass(), Name);
        ASSERT_NE(Object, nullptr);
        EXPECT_TRUE(Object->Payload.IsZero()) << Utf8(Name);

        // Rebuilt in place under its live name: the old contents are cleared again.
        FMemory::Memset(Object->Payload.Bytes, 0x5A, sizeof(Object->Payload.Bytes));
        // Same name and class, so the existing object is reused and constructed again rather than
        // freshly allocated.
        ObjectType* Again = NewObject<ObjectType>(Package, ObjectType::StaticClass(), Name);
        EXPECT_EQ(Again, Object);
        EXPECT_TRUE(Again->Payload.IsZero()) << Utf8(Name);
    };
    // The null pointer only carries the object type, letting the generic lambda deduce ObjectType.
    Check(static_cast<UConstructTestCachedSize*>(nullptr), TEXT("Cached"));
    Check(static_cast<UConstructTestLarge*>(nullptr), TEXT("Large"));
}

TEST_F(ConstructionTest, SameNameWithUnrelatedClassIsFatal)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionClash"));
    // Takes the name "Clash" under the package with a class unrelated to the one requested next.
    NewObject<UConstructTestObject>(Package, UConstructTestObject::StaticClass(), TEXT("Clash"));
    // An existing object whose class is neither the requested class nor a subclass of it cannot be
    // overwritten; the process must exit with code 3 and the quoted message.
    EXPECT_EXIT(NewObject<UConstructTestUnrelated>(Package, UConstructTestUnrelated::StaticClass(), TEXT("Clash")),
                testing::ExitedWithCode(3), "Objects have the same fully qualified name but different paths");
}

TEST_F(ConstructionTest, DefaultObjectIsMadeOnce)
{
    UClass* Class = UConstructTestObject::StaticClass();
    UObject* DefaultObject = Class->GetDefaultObject();
    ASSERT_NE(DefaultObject, nullptr);
    // The default object's name is "Default__" followed by the class name without its prefix.
    EXPECT_EQ(DefaultObject->GetFName(), FName(TEXT("Default__ConstructTestObject")));
    EXPECT_TRUE(DefaultObject->HasAllFlags(RF_Public | RF_ClassDefaultObject));

    const int32 RunsBefore = UConstructTestObject::ConstructorRuns;
    bool bRecycled = false;
    // Asking again for the class default object returns the existing one and sets bRecycled
    // instead of allocating.
    UObject* Again = StaticAllocateObject(Class, DefaultObject->GetOuter(), NAME_None,
                                          RF_ClassDefaultObject | RF_NeedPostLoad, false, &bRecycled);
    EXPECT_TRUE(bRecycled);
    EXPECT_EQ(Again, DefaultObject);
    // RF_NeedPostLoad, though requested, is not applied to the recycled default object.
    EXPECT_FALSE(Again->HasAnyFlags(RF_NeedPostLoad));
    EXPECT_EQ(StaticConstructObject(Class, DefaultObject->GetOuter(), NAME_None, RF_ClassDefaultObject),
              DefaultObject);
    // Neither call above ran the constructor again.
    EXPECT_EQ(UConstructTestObject::ConstructorRuns, RunsBefore);
}

TEST_F(ConstructionTest, MakeUniqueObjectName)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionNames"));
    UClass* Class = UConstructTestObject::StaticClass();

    // Numbers come from the class's counter and skip names already taken in the parent.
    const int32 Next = Class->UniqueNameCounter + 1;
    // Takes the name the counter would produce second. For example, a counter of 4 gives Next 5
    // and this object holds number 6; the first call below then gets 5, and the second skips the
    // taken 6 and returns 7.
    NewObject<UConstructTestObject>(Package, Class, FName(TEXT("Taken"), Next + 1));
    const FName Name1 = MakeUniqueObjectName(Package, Class, TEXT("Taken"));
    EXPECT_EQ(Name1, FName(TEXT("Taken"), Next));
    const FName Name2 = MakeUniqueObjectName(Package, Class, TEXT("Taken"));
    EXPECT_EQ(Name2, FName(TEXT("Taken"), Next + 2));

    // "Package" becomes "/Temp/Untitled" without a parent and "Untitled" inside one.
    UClass* PackageClass = UPackage::StaticClass();
    // Without an outer, a package base name of "Package" is replaced by "/Temp/Untitled"; two
    // calls still get rising numbers.
    const FName Top1 = MakeUniqueObjectName(nullptr, PackageClass, TEXT("Package"));
    const FName Top2 = MakeUniqueObjectName(nullptr, PackageClass, TEXT("Package"));
    EXPECT_TRUE(Top1.ToString().StartsWith(TEXT("/Temp/Untitled_"))) << Utf8(Top1.ToString());
    EXPECT_GT(Top2.GetNumber(), Top1.GetNumber());
    // Inside an outer, the same request yields the short form "Untitled".
    const FName Inner = MakeUniqueObjectName(Package, PackageClass, TEXT("Package"));
    EXPECT_TRUE(Inner.ToString().StartsWith(TEXT("Untitled_"))) << Utf8(Inner.ToString());
}

TEST_F(ConstructionTest, DefaultSubobjects)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionSubobjects"));
    struct FCase
    {
        UClass* OwnerClass;
        UClass* RequiredClass;
        bool bHasOptional;
    };
    // Rows in order: the plain owner; an owner that overrides "Required" and suppresses
    // "Optional"; an owner that suppresses "Required", which still gets the base class.
    const FCase Cases[] = {
        {UConstructTestOwner::StaticClass(), UConstructTestComponent::StaticClass(), true},
        {UConstructTestOwnerOverride::StaticClass(), UConstructTestComponentDerived::StaticClass(), false},
        {UConstructTestOwnerSuppressRequired::StaticClass(), UConstructTestComponent::StaticClass(), true},
    };
    for (const FCase& C : Cases)
    {
        UConstructTestOwner* Owner =
            static_cast<UConstructTestOwner*>(StaticConstructObject(C.OwnerClass, Package, NAME_None, RF_Public | RF_Transient));
        SCOPED_TRACE(Utf8(C.OwnerClass->GetName()));
        ASSERT_NE(Owner->Required, nullptr);
        EXPECT_EQ(Owner->Required->GetClass(), C.RequiredClass);
        EXPECT_EQ(Owner->Required->GetOuter(), Owner);
        EXPECT_EQ(Owner->Required->GetFName(), FName(TEXT("Required")));
        // Flags taken over from the outer (public, transient) plus the subobject mark.
        EXPECT_TRUE(Owner->Required->HasAllFlags(RF_DefaultSubobject | RF_Public | RF_Transient));
        // The subobject itself reports that it was constructed as a subobject.
        EXPECT_TRUE(IsConstructedAsSubobject(Owner->Required));
        EXPECT_EQ(Owner->Optional != nullptr, C.bHasOptional);
        // The abstract class is refused when the caller allows it.
        EXPECT_EQ(Owner->AbstractOne, nullptr);

        TArray<UObject*> Subobjects;
        GatherDefaultSubobjects(Owner, Subobjects, false);
        // The abstract-allowed slot created nothing, so only Required and, when present, Optional
        // are gathered.
        EXPECT_EQ(Subobjects.Num(), C.bHasOptional ? 2 : 1);
    }

    // The default object's subobjects are found by name.
    UObject* Found = FindDefaultSubobjectByName(UConstructTestOwner::StaticClass(), TEXT("Required"));
    ASSERT_NE(Found, nullptr);
    // Lookup on the class returns the subobject owned by that class's default object.
    EXPECT_EQ(Found->GetOuter(), UConstructTestOwner::StaticClass()->GetDefaultObject());
    EXPECT_EQ(FindDefaultSubobjectByName(UConstructTestOwner::StaticClass(), TEXT("Missing")), nullptr);

    // A subobject of an object made again under its name is recycled, not rebuilt.
    UConstructTestOwner* Owner =
        NewObject<UConstructTestOwner>(Package, UConstructTestOwner::StaticClass(), TEXT("Recycler"));
    // Kept so the reconstruction below can be compared with it by pointer.
    UConstructTestComponent* RequiredBefore = Owner->Required;
    UConstructTestOwner* Again =
        NewObject<UConstructTestOwner>(Package, UConstructTestOwner::StaticClass(), TEXT("Recycler"));
    EXPECT_EQ(Again, Owner);
    // Rebuilding the owner under the same name keeps the same subobject instance and its base
    // class.
    EXPECT_EQ(Again->Required, RequiredBefore);
    EXPECT_EQ(Again->Required->GetClass(), UConstructTestComponent::StaticClass());
}

TEST_F(ConstructionTest, SubobjectClassOverrideRules)
{
    // A default-constructed initializer outside any constructor, used only to collect override
    // records.
    FObjectInitializer Initializer;
    UClass* Base = UConstructTestComponent::StaticClass();
    UClass* Derived = UConstructTestComponentDerived::StaticClass();

    // The first registration wins; a later one naming a base of it is accepted and ignored.
    Initializer.OverrideSubobjectClass(TEXT("Part"), Derived).OverrideSubobjectClass(TEXT("Part"), Base);
    // The overrides are read through a reference into the initializer, so the suppression
    // registered below shows up in the same collection.
    const FSubobjectClassOverrides& Overrides = Initializer.GetSubobjectClassOverrides();
    EXPECT_EQ(Overrides.Num(), 1);
    // Get returns the registered class for "Part", and the default class passed in for a name with
    // no record.
    EXPECT_EQ(Overrides.Get(TEXT("Part"), Base, Base, Initializer), Derived);
    EXPECT_EQ(Overrides.Get(TEXT("Other"), Base, Base, Initializer), Base);
    Initializer.DoNotCreateDefaultSubobject(TEXT("Gone"));
    // Suppression is recorded in the same override collection, and Get then yields null for that
    // name.
    EXPECT_EQ(Overrides.Find(TEXT("Gone")), 1);
    EXPECT_EQ(Overrides.Get(TEXT("Gone"), Base, Base, Initializer), nullptr);

    // A class that is not a subclass of the one already registered for "Part" is rejected with a
    // fatal exit.
    EXPECT_EXIT(Initializer.OverrideSubobjectClass(TEXT("Part"), UConstructTestUnrelated::StaticClass()),
                testing::ExitedWithCode(3), "is not a legal override for component Part");
}

TEST_F(ConstructionTest, MisuseIsFatal)
{
    UPackage* Package = MakeTestPackage(TEXT("/Temp/ConstructionMisuse"));
    // Flipping the switch makes the owner register an override after creating its subobjects,
    // which must be fatal.
    EXPECT_EXIT(
        {
            GConstructTestLateOverride = true;
            NewObject<UConstructTestOwner>(Package, UConstructTestOwner::StaticClass(), TEXT("Late"));
        },
        testing::ExitedWithCode(3), "Subobject class setup is only allowed in base class constructor call");
    // The object constructor calls NewObject with itself as outer, which must be fatal.
    EXPECT_EXIT(
        {
            GConstructTestNewObjectOnSelf = true;
            NewObject<UConstructTestObject>(Package, UConstructTestObject::StaticClass(), TEXT("SelfOuter"));
        },
        testing::ExitedWithCode(3), "NewObject can't be used to create default subobjects");
    // With no object under construction on this thread, the initializer stack is empty and Get
    // must exit.
    EXPECT_EXIT(FObjectInitializer::Get(), testing::ExitedWithCode(3),
                "can only be used inside of UObject-derived class constructor");
    // Called on an existing package, outside any constructor.
    EXPECT_EXIT(Package->CreateDefaultSubobject(TEXT("X"), UConstructTestComponent::StaticClass(),
                                                UConstructTestComponent::StaticClass(), true, false, false),
                testing::ExitedWithCode(3), "CreateDefultSubobject can only be used inside of UObject constructors");
    // A subobject with no name is refused even on a live initializer.
    EXPECT_EXIT(
        {
            FObjectInitializer Initializer;
            Initializer.CreateDefaultSubobject(Package, NAME_None, UConstructTestComponent::StaticClass(),
                                               UConstructTestComponent::StaticClass());
        },
        testing::ExitedWithCode(3), "Illegal default subobject name");
}

TEST_F(ConstructionTest, InitializerStackIsPerThread)
{
    // Creating an initializer outside construction pushes it onto this thread's stack, so Get
    // returns it.
    FObjectInitializer Initializer;
    EXPECT_EQ(&FObjectInitializer::Get(), &Initializer);
    EXPECT_EQ(GetTlsObjectInitializers().Num(), 1);

    // Starts at -1 so a thread that never wrote the value would fail the check.
    int32 OtherThreadDepth = -1;
    // A new thread sees its own stack, which is empty.
    std::thread Other([&OtherThreadDepth] { OtherThreadDepth = GetTlsObjectInitializers().Num(); });
    // Joining before the read makes the other thread's write visible here.
    Other.join();
    EXPECT_EQ(OtherThreadDepth, 0);
    // The other thread's work leaves this thread's stack unchanged.
    EXPECT_EQ(GetTlsObjectInitializers().Num(), 1);
}
