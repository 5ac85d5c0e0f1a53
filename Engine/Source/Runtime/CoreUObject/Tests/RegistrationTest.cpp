// Registration of compiled-in classes: the queues and their order, the class family of the
// declaration macros, property and function declarations, and the bytecode handler tables.
#include "RegistrationTestClasses.h"

#include "UObject/ClassFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectAllocator.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// This is a function-local static, so constructors and getters that run during start-up can append
// to it whatever the order of global initialisation. Events accumulate for the whole process, and
// nothing in these files clears them.
std::vector<std::string>& RegistrationTestEvents()
{
    static std::vector<std::string> Events;
    return Events;
}

// All probes share this list. CompleteRegistration appends to it, and the pending-registrant test
// clears it before use.
std::vector<std::u16string> URegistrantProbe::CompletionOrder;

URegTestBase::URegTestBase(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    // Checks whether RegTestActor in module B already carries CLASS_Constructed when RegTestBase's
    // default object is made. The start-up test fails if the "before build" event ever appears.
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        // Every class of the pass is built before the first default object is made.
        const bool bActorBuilt = URegTestActor::StaticClass()->HasAnyClassFlags(CLASS_Constructed);
        RegistrationTestEvents().push_back(bActorBuilt ? "default RegTestBase" : "default RegTestBase before build");
    }
}

URegTestDerived::URegTestDerived(const FObjectInitializer& ObjectInitializer)
    : URegTestBase(ObjectInitializer)
{
}

// Counts and records each completion, then may queue another probe while this completion is still
// running. This is how the test shows that registrants added mid-drain are completed in the same
// ProcessPendingRegistrants call.
void URegistrantProbe::CompleteRegistration(UClass* ClassOfClasses, const TCHAR* PackageName, const TCHAR* InName)
{
    (void)ClassOfClasses;
    ++Completions;
    CompletionOrder.push_back(InName);
    if (QueueOnCompletion != nullptr)
    {
        // The other probe is queued before this object's own base completion runs, so the new
        // entry lands behind anything already waiting.
        QueueOnCompletion->QueueRegistration(PackageName, QueuedName);
    }
    // Hands over to the base completion with the probe's own class rather than the ClassOfClasses
    // argument.
    UObject::CompleteRegistration(URegistrantProbe::StaticClass(), PackageName, InName);
}

VT_IMPLEMENT_CLASS(URegTestBase, UObject)
VT_IMPLEMENT_CLASS(URegTestDerived, UObject)
VT_IMPLEMENT_CLASS(URegistrantProbe, UObject)

namespace
{
// Initialises the object system only on the first call in a process.
// ProcessCompiledInRegistrations runs on every call, so registrations queued since the last call
// are drained before the test body.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

// Searches every package, with UObject's class as the filter, for a full path such as
// "/Script/TestModuleA.RegTestBase".
UObject* FindByPath(const TCHAR* Path)
{
    return StaticFindObject(UObject::StaticClass(), ANY_PACKAGE, Path);
}

// Byte offset of a member inside a live object.
size_t OffsetIn(const void* Object, const void* Member)
{
    // A member 16 bytes into the object gives 16. The results are compared with the offsets the
    // declaration macros recorded.
    return size_t(static_cast<const uint8*>(Member) - static_cast<const uint8*>(Object));
}

// Ends the child process of a subprocess test with a message when Condition is false.
void Require(bool bCondition, const char* What)
{
    // RunStartUpSequence runs in the child of a death test, where only the exit code and stderr
    // reach the parent. Exiting with 1 fails the EXPECT_EXIT, which expects 0.
    if (!bCondition)
    {
        std::fprintf(stderr, "failed: %s\n", What);
        std::exit(1);
    }
}

// Captured inside the getter so that, after the pass, the test can check the package already
// existed when the getter was called.
bool GEnumPackageExistedAtGetter = false;
int32 GEnumGetterCalls = 0;
// Returns null: the test only looks at the call count, the event and whether the package was
// present.
UEnum* EnumOnlyModuleGetter()
{
    ++GEnumGetterCalls;
    GEnumPackageExistedAtGetter = FindByPath(TEXT("/Script/TestModuleEnums")) != nullptr;
    RegistrationTestEvents().push_back("enum getter");
    return nullptr;
}

// Its event must be the very first in the list, ahead of every default-object constructor, because
// structure builders run before classes are built.
UScriptStruct* StructGetterOfModuleB()
{
    RegistrationTestEvents().push_back("struct getter");
    return nullptr;
}

// The start-up sequence in a fresh process: module start-up, object-system start-up, the
// passes of ProcessCompiledInRegistrations.
void RunStartUpSequence()
{
    // Asking for a class before start-up creates the class object without registering it, so it
    // has no object index yet. Its super class is nevertheless already linked.
    UClass* Early = URegTestDerived::StaticClass();
    Require(Early != nullptr && Early->GetObjectIndex() == INDEX_NONE, "a class asked for early has no index yet");
    Require(Early->GetSuperClass() == URegTestBase::StaticClass(), "super class set by the class body");

    // Registering the queued classes alone still leaves them without an index; indices are given
    // only by StaticUObjectInit.
    RegisterQueuedClasses();
    Require(URegTestActor::StaticClass()->GetObjectIndex() == INDEX_NONE, "made but not registered before initialisation");

    // After initialisation, classes of both modules are findable by path, but none is built until
    // ProcessCompiledInRegistrations runs.
    StaticUObjectInit();
    UObject* Base = FindByPath(TEXT("/Script/TestModuleA.RegTestBase"));
    UObject* Actor = FindByPath(TEXT("/Script/TestModuleB.RegTestActor"));
    Require(Base == URegTestBase::StaticClass() && Actor == URegTestActor::StaticClass(),
            "registered class objects are findable by path in both modules");
    Require(!URegTestBase::StaticClass()->HasAnyClassFlags(CLASS_Constructed), "not built before the passes");
    // Class objects registered in FIFO order: a super class before its subclasses.
    Require(UObject::StaticClass()->GetObjectIndex() < URegTestBase::StaticClass()->GetObjectIndex() &&
                URegTestBase::StaticClass()->GetObjectIndex() < URegTestDerived::StaticClass()->GetObjectIndex(),
            "registration order follows the order the class objects were made");

    // Queued after initialisation, so it joins the pass below. Its event must still come out
    // first.
    RegisterCompiledInBuilder(&StructGetterOfModuleB, TEXT("/Script/TestModuleB"));
    ProcessCompiledInRegistrations();
    const std::vector<std::string>& Events = RegistrationTestEvents();
    Require(!Events.empty() && Events.front() == "struct getter", "structures are built before classes");
    // Scans every event. The "before build" variant would mean a default object was constructed
    // while RegTestActor was still unbuilt.
    for (const std::string& Event : Events)
    {
        Require(Event != "default RegTestBase before build", "default objects only after every builder of the pass");
    }
    Require(URegTestBase::StaticClass()->ClassDefaultObject != nullptr &&
                URegTestActor::StaticClass()->ClassDefaultObject != nullptr,
            "every class of both modules has its default object");
    // Once the pass returns, nothing is left in any queue, so the enumeration queued next forms a
    // pass of its own.
    Require(!HasPendingCompiledInRegistrations(), "all queues drained");

    // A pass with only an enumeration queued still runs, and creates the package first.
    RegisterCompiledInEnumBuilder(&EnumOnlyModuleGetter, TEXT("/Script/TestModuleEnums"));
    ProcessCompiledInRegistrations();
    // The getter must be called exactly once, and the package must already exist at that moment.
    Require(GEnumGetterCalls == 1 && GEnumPackageExistedAtGetter, "enum-only pass creates the package, then runs");
    // Reaching the exit means every Require passed, and exit code 0 is what the parent's
    // EXPECT_EXIT waits for.
    std::exit(0);
}
} // namespace

TEST(Registration, StartUpDrainsTheQueuesInOrderAcrossTwoModules)
{
    // The threadsafe style re-executes the test binary to run only this test in the child. The
    // start-up sequence therefore begins in a process where no class has been registered or
    // initialised yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunStartUpSequence(), testing::ExitedWithCode(0), "");
}

TEST(Registration, IntrinsicAndGeneratedClassesAfterRegistration)
{
    EnsureObjectSystem();
    struct FCase
    {
        UClass* Class;
        const TCHAR* Path;
        uint32 Flags;
        uint64 CastFlags;
        UClass* Super;
        UClass* Within;
    };
    // Flags are compared with CLASS_ReferenceTokensReady masked out, CastFlags against CastBits
    // and Within against ClassWithin. Rows for generated classes come from the VT_DECLARE_CLASS
    // arguments.
    const FCase Cases[] = {
        {UObject::StaticClass(), TEXT("/Script/CoreUObject.Object"), 0x20000181u, 0, nullptr, UObject::StaticClass()},
        {UField::StaticClass(), TEXT("/Script/CoreUObject.Field"), 0x10000081u, 0x1, UObject::StaticClass(),
         UObject::StaticClass()},
        {UStruct::StaticClass(), TEXT("/Script/CoreUObject.Struct"), 0x10000080u, 0x9, UField::StaticClass(),
         UObject::StaticClass()},
        {UClass::StaticClass(), TEXT("/Script/CoreUObject.Class"), 0x10000080u, 0x29, UStruct::StaticClass(),
         UPackage::StaticClass()},
        {UPackage::StaticClass(), TEXT("/Script/CoreUObject.Package"), 0x10000080u, 0x400000000ull,
         UObject::StaticClass(), UObject::StaticClass()},
        // Generated classes of the test modules: UObject's abstract bit (outside the inherited
        // mask) does not reach them.
        {URegTestBase::StaticClass(), TEXT("/Script/TestModuleA.RegTestBase"), 0x20000080u, 0, UObject::StaticClass(),
         UObject::StaticClass()},
        {URegTestActor::StaticClass(), TEXT("/Script/TestModuleB.RegTestActor"), 0x20000080u, 0,
         UObject::StaticClass(), UObject::StaticClass()},
    };
    for (const FCase& Case : Cases)
    {
        // The case index is found by pointer difference within Cases, so a failure names the row
        // it came from.
        SCOPED_TRACE(testing::Message() << "case " << (&Case - Cases));
        ASSERT_NE(Case.Class, nullptr);
        const FString Path(Case.Path);
        EXPECT_EQ(Case.Class->GetPathName(), Path);
        EXPECT_EQ(FindByPath(Case.Path), Case.Class);
        EXPECT_EQ(Case.Class->GetClass(), UClass::StaticClass());
        // The token-stream flag depends on whether a stream was assembled yet.
        EXPECT_EQ(Case.Class->GetClassFlags() & ~uint32(CLASS_ReferenceTokensReady), Case.Flags);
        EXPECT_EQ(Case.Class->CastBits, Case.CastFlags);
        EXPECT_EQ(Case.Class->GetSuperClass(), Case.Super);
        EXPECT_EQ(Case.Class->ClassWithin, Case.Within);
        EXPECT_EQ(uint32(Case.Class->GetFlags()) & 0xC7u, 0xC7u);
    }
    // RegTestBase's config name is the last argument of its VT_DECLARE_CLASS.
    EXPECT_EQ(URegTestBase::StaticClass()->ConfigFileName, FName(TEXT("Game")));
    EXPECT_EQ(UClass::StaticClass()->ConfigFileName, FName(TEXT("Engine")));
}

TEST(Registration, AccessorAndBuilderRunOnce)
{
    EnsureObjectSystem();
    UClass* Class = URegTestDerived::StaticClass();
    EXPECT_EQ(URegTestDerived::StaticClass(), Class);
    // Once the class exists, a different package name is ignored and the same class object is
    // returned.
    EXPECT_EQ(URegTestDerived::GetPrivateStaticClass(TEXT("/Script/Other")), Class);
    const int32 Index = Class->GetObjectIndex();
    const uint32 Flags = Class->GetClassFlags();
    // Calling the builder again returns the existing class and changes neither its index nor its
    // flags.
    EXPECT_EQ(URegTestDerived::StaticBuildClass(), Class);
    EXPECT_EQ(Class->GetObjectIndex(), Index);
    EXPECT_EQ(Class->GetClassFlags(), Flags);
    // Forcing registration of a class that is already registered leaves its index as it was.
    ForceRegistration(Class);
    EXPECT_EQ(Class->GetObjectIndex(), Index);
}

TEST(Registration, CompiledInPackagesAreFlaggedWithAFixedGuid)
{
    EnsureObjectSystem();
    // Both packages must be the outers of their classes. A second call with the same name returns
    // the existing package, as the last check shows.
    UPackage* CorePackage = BuildCompiledInPackage(TEXT("/Script/CoreUObject"));
    UPackage* PackageA = BuildCompiledInPackage(TEXT("/Script/TestModuleA"));
    ASSERT_NE(CorePackage, nullptr);
    ASSERT_NE(PackageA, nullptr);
    EXPECT_EQ(UObject::StaticClass()->GetOuter(), CorePackage);
    EXPECT_EQ(URegTestBase::StaticClass()->GetOuter(), PackageA);
    EXPECT_TRUE(CorePackage->HasAnyPackageFlags(PackageFlag_CompiledIn));
    EXPECT_TRUE(PackageA->HasAnyPackageFlags(PackageFlag_CompiledIn));
    // The guid is not the default value and differs between packages.
    EXPECT_NE(CorePackage->GetGuid(), FGuid());
    EXPECT_NE(CorePackage->GetGuid(), PackageA->GetGuid());
    EXPECT_EQ(BuildCompiledInPackage(TEXT("/Script/CoreUObject")), CorePackage);
}

namespace
{
URegistrantProbe* MakeProbe()
{
    // The probe is built in object memory without NewObject, so it has no name or outer and stays
    // unfindable until its queued registration completes. The EInternal* pointer type selects the
    // class's placement operator new.
    void* Memory = GObjectMemoryAllocator.Allocate(sizeof(URegistrantProbe), alignof(URegistrantProbe), false);
    return new (static_cast<EInternal*>(Memory)) URegistrantProbe(RF_NoFlags);
}
} // namespace

TEST(Registration, PendingRegistrantsCompleteOnceInQueueOrder)
{
    EnsureObjectSystem();
    // CompletionOrder is static, so names from probes of earlier runs are cleared first.
    URegistrantProbe::CompletionOrder.clear();
    URegistrantProbe* First = MakeProbe();
    URegistrantProbe* Second = MakeProbe();
    URegistrantProbe* Late = MakeProbe();
    // First will queue Late under the name "ProbeLate" when it completes.
    First->QueueOnCompletion = Late;
    First->QueuedName = TEXT("ProbeLate");
    First->QueueRegistration(TEXT("/Script/TestModuleA"), TEXT("ProbeFirst"));
    Second->QueueRegistration(TEXT("/Script/TestModuleA"), TEXT("ProbeSecond"));

    // Queued while the first completes: completed in the same call, after the second.
    ProcessPendingRegistrants();
    // First and Second were queued before processing. Late was appended while First was
    // completing, so it comes last but within the same call.
    const std::vector<std::u16string> Expected = {u"ProbeFirst", u"ProbeSecond", u"ProbeLate"};
    EXPECT_EQ(URegistrantProbe::CompletionOrder, Expected);
    EXPECT_EQ(FindByPath(TEXT("/Script/TestModuleA.ProbeLate")), Late);

    // Forcing a completed (or never queued) object does nothing.
    ForceRegistration(Second);
    ForceRegistration(Second);
    // Second completed during the drain above, so neither force adds a completion.
    EXPECT_EQ(Second->Completions, 1);
    URegistrantProbe* Forced = MakeProbe();
    Forced->QueueRegistration(TEXT("/Script/TestModuleA"), TEXT("ProbeForced"));
    // Forcing a queued probe completes it at once. The second force and the later drain find
    // nothing left for it, so Completions stays 1.
    ForceRegistration(Forced);
    ForceRegistration(Forced);
    ProcessPendingRegistrants();
    EXPECT_EQ(Forced->Completions, 1);
    EXPECT_EQ(FindByPath(TEXT("/Script/TestModuleA.ProbeForced")), Forced);
}

TEST(Registration, PropertyKindsFollowTheMemberTypes)
{
    EnsureObjectSystem();
    const FClassDeclarations* Declarations = FindClassDeclarations(URegTestKinds::StaticClass());
    ASSERT_NE(Declarations, nullptr);
    // A live instance is needed to measure member offsets with OffsetIn.
    URegTestKinds* Kinds = NewObject<URegTestKinds>(GetTransientPackageObject(), URegTestKinds::StaticClass());
    ASSERT_NE(Kinds, nullptr);
    struct FCase
    {
        const char* Name;
        EPropertyKind Kind;
        const char16_t* PropertyClass;
        size_t Offset;
        size_t Size;
        int32 ArrayDim;
    };
    // Rows follow the order of the VT_PROPERTY list, and Size is per element. Weights is 4 bytes
    // with ArrayDim 3, and Mood is a one-byte ByteProperty because ERegTestMood has uint8 storage.
    const FCase Cases[] = {
        {"SmallInt", EPropertyKind::Int8, u"Int8Property", OffsetIn(Kinds, &Kinds->SmallInt), 1, 1},
        {"Byte", EPropertyKind::Byte, u"ByteProperty", OffsetIn(Kinds, &Kinds->Byte), 1, 1},
        {"Short", EPropertyKind::Int16, u"Int16Property", OffsetIn(Kinds, &Kinds->Short), 2, 1},
        {"UShort", EPropertyKind::UInt16, u"UInt16Property", OffsetIn(Kinds, &Kinds->UShort), 2, 1},
        {"Int", EPropertyKind::Int, u"IntProperty", OffsetIn(Kinds, &Kinds->Int), 4, 1},
        {"UInt", EPropertyKind::UInt32, u"UInt32Property", OffsetIn(Kinds, &Kinds->UInt), 4, 1},
        {"Long", EPropertyKind::Int64, u"Int64Property", OffsetIn(Kinds, &Kinds->Long), 8, 1},
        {"ULong", EPropertyKind::UInt64, u"UInt64Property", OffsetIn(Kinds, &Kinds->ULong), 8, 1},
        {"Single", EPropertyKind::Float, u"FloatProperty", OffsetIn(Kinds, &Kinds->Single), 4, 1},
        {"Precise", EPropertyKind::Double, u"DoubleProperty", OffsetIn(Kinds, &Kinds->Precise), 8, 1},
        {"bFlag", EPropertyKind::Bool, u"BoolProperty", OffsetIn(Kinds, &Kinds->bFlag), 1, 1},
        {"Tag", EPropertyKind::Name, u"NameProperty", OffsetIn(Kinds, &Kinds->Tag), sizeof(FName), 1},
        {"Text", EPropertyKind::Str, u"StrProperty", OffsetIn(Kinds, &Kinds->Text), sizeof(FString), 1},
        {"Display", EPropertyKind::Text, u"TextProperty", OffsetIn(Kinds, &Kinds->Display), sizeof(FText), 1},
        {"Target", EPropertyKind::Object, u"ObjectProperty", OffsetIn(Kinds, &Kinds->Target), sizeof(void*), 1},
        {"TargetClass", EPropertyKind::Class, u"ClassProperty", OffsetIn(Kinds, &Kinds->TargetClass), sizeof(void*), 1},
        {"Watched", EPropertyKind::WeakObject, u"WeakObjectProperty", OffsetIn(Kinds, &Kinds->Watched),
         sizeof(TWeakObjectPtr<URegTestActor>), 1},
        {"Numbers", EPropertyKind::Array, u"ArrayProperty", OffsetIn(Kinds, &Kinds->Numbers), sizeof(TArray<int32>), 1},
        {"Actors", EPropertyKind::Array, u"ArrayProperty", OffsetIn(Kinds, &Kinds->Actors), sizeof(TArray<int32>), 1},
        {"Point", EPropertyKind::Struct, u"StructProperty", OffsetIn(Kinds, &Kinds->Point), sizeof(FRegTestPoint), 1},
        {"Mood", EPropertyKind::Byte, u"ByteProperty", OffsetIn(Kinds, &Kinds->Mood), 1, 1},
        {"Weights", EPropertyKind::Float, u"FloatProperty", OffsetIn(Kinds, &Kinds->Weights), 4, 3},
    };
    // The count must match exactly, so a VT_PROPERTY added without a row fails here.
    ASSERT_EQ(Declarations->Properties.Num(), int32(sizeof(Cases) / sizeof(Cases[0])));
    // Properties are compared by index, so the table order must match the declaration order.
    for (int32 Index = 0; Index < Declarations->Properties.Num(); ++Index)
    {
        const FCase& Case = Cases[Index];
        const FPropertyDeclaration& Property = Declarations->Properties[Index];
        EXPECT_STREQ(Property.Name, Case.Name);
        EXPECT_EQ(Property.Type->Kind, Case.Kind) << Case.Name;
        EXPECT_EQ(std::u16string(Property.Type->PropertyClassName), std::u16string(Case.PropertyClass)) << Case.Name;
        EXPECT_EQ(size_t(Property.Offset), Case.Offset) << Case.Name;
        EXPECT_EQ(size_t(Property.Type->ElementSize), Case.Size) << Case.Name;
        EXPECT_EQ(Property.ArrayDim, Case.ArrayDim) << Case.Name;
    }

    // Type links.
    EXPECT_EQ(Declarations->FindProperty("Target")->Type->GetPropertyClass(), URegTestActor::StaticClass());
    // Object-like kinds keep a link to their class. The plain UClass* member gets UObject as its
    // meta class, and array kinds describe their element through Inner.
    EXPECT_EQ(Declarations->FindProperty("Watched")->Type->GetPropertyClass(), URegTestActor::StaticClass());
    EXPECT_EQ(Declarations->FindProperty("TargetClass")->Type->GetMetaClass(), UObject::StaticClass());
    EXPECT_EQ(Declarations->FindProperty("Numbers")->Type->Inner->Kind, EPropertyKind::Int);
    EXPECT_EQ(Declarations->FindProperty("Actors")->Type->Inner->GetPropertyClass(), URegTestActor::StaticClass());
    EXPECT_EQ(std::u16string(Declarations->FindProperty("Point")->Type->StructName), u"RegTestPoint");
    EXPECT_EQ(std::u16string(Declarations->FindProperty("Mood")->Type->EnumName), u"ERegTestMood");
    // A plain uint8 is a ByteProperty without an enumeration, unlike Mood.
    EXPECT_EQ(Declarations->FindProperty("Byte")->Type->EnumName, nullptr);
    // Flags given in VT_PROPERTY are stored unchanged.
    EXPECT_EQ(Declarations->FindProperty("Weights")->PropertyFlags, uint64(CPF_Edit));
    EXPECT_EQ(Declarations->FindProperty("Missing"), nullptr);

    // Intrinsic classes declare no members through tables.
    EXPECT_EQ(FindClassDeclarations(UClass::StaticClass()), nullptr);
}

TEST(Registration, DeclaredClassWithTwoPropertiesAndFunctions)
{
    EnsureObjectSystem();
    UClass* Class = URegTestActor::StaticClass();
    URegTestActor* Actor = NewObject<URegTestActor>(GetTransientPackageObject(), Class);
    ASSERT_NE(Actor, nullptr);
    const FClassDeclarations* Declarations = FindClassDeclarations(Class);
    ASSERT_NE(Declarations, nullptr);
    // Only the two VT_PROPERTY entries count as properties; functions are kept separately.
    ASSERT_EQ(Declarations->Properties.Num(), 2);
    EXPECT_STREQ(Declarations->Properties[0].Name, "Health");
    EXPECT_EQ(Declarations->Properties[0].PropertyFlags, uint64(CPF_Edit | CPF_SaveGame));
    EXPECT_EQ(Declarations->Properties[0].Offset, int32(OffsetIn(Actor, &Actor->Health)));
    EXPECT_STREQ(Declarations->Properties[1].Name, "Label");
    EXPECT_EQ(Declarations->Properties[1].Type->Kind, EPropertyKind::Str);

    // Heal(int32 Amount, FString& Note) -> int32: Amount at 0, Note aligned after it, then
    // the return value.
    const FFunctionDeclaration* Heal = Declarations->FindFunction("Heal");
    // With an FString that is 8-byte aligned and 16 bytes long, Amount occupies 0 to 3 and Note
    // sits at 8. The return value is then at 24, and the block is 28 bytes.
    ASSERT_NE(Heal, nullptr);
    ASSERT_EQ(Heal->Parameters.Num(), 3);
    const FParameterDeclaration& Amount = Heal->Parameters[0];
    const FParameterDeclaration& Note = Heal->Parameters[1];
    const FParameterDeclaration& Return = Heal->Parameters[2];
    EXPECT_STREQ(Amount.Name, "Amount");
    EXPECT_EQ(Amount.Offset, 0);
    EXPECT_EQ(Amount.PropertyFlags, uint64(CPF_Parm));
    EXPECT_STREQ(Note.Name, "Note");
    EXPECT_EQ(Note.Offset, int32(alignof(FString)));
    // A non-const reference parameter is both an out parameter and a reference parameter. The
    // return value is flagged as an out parameter as well.
    EXPECT_EQ(Note.PropertyFlags, uint64(CPF_Parm | CPF_OutParm | CPF_ReferenceParm));
    EXPECT_STREQ(Return.Name, "ReturnValue");
    EXPECT_EQ(Return.Offset, int32(alignof(FString) + sizeof(FString)));
    EXPECT_EQ(Return.PropertyFlags, uint64(CPF_Parm | CPF_OutParm | CPF_ReturnParm));
    EXPECT_EQ(Heal->ReturnValueOffset, uint16(Return.Offset));
    EXPECT_EQ(Heal->ParameterBlockSize, Return.Offset + 4);
    EXPECT_EQ(Heal->FunctionFlags & 0x400u, 0x400u);

    const FFunctionDeclaration* Describe = Declarations->FindFunction("Describe");
    ASSERT_NE(Describe, nullptr);
    ASSERT_EQ(Describe->Parameters.Num(), 3);
    // The unnamed const FString& becomes Param0, a const parameter without out flags.
    EXPECT_STREQ(Describe->Parameters[0].Name, "Param0");
    EXPECT_EQ(Describe->Parameters[0].PropertyFlags, uint64(CPF_Parm | CPF_ConstParm));
    EXPECT_EQ(Describe->Parameters[1].Type->Kind, EPropertyKind::Bool);
    const FFunctionDeclaration* Reset = Declarations->FindFunction("Reset");
    ASSERT_NE(Reset, nullptr);
    EXPECT_EQ(Reset->Parameters.Num(), 0);
    // A void function with no parameters reports 0xFFFF as its return-value offset and an empty
    // block.
    EXPECT_EQ(Reset->ReturnValueOffset, uint16(0xFFFF));
    EXPECT_EQ(Reset->ParameterBlockSize, 0);

    // Natives registered by name on the class, in declaration order.
    EXPECT_EQ(Class->FindNativeByName(FName("Heal")), Heal->NativeHandler);
    // The handler looked up on the class by name is the same one the declaration holds, and each
    // function has its own.
    EXPECT_EQ(Class->FindNativeByName(FName("Describe")), Describe->NativeHandler);
    EXPECT_NE(Heal->NativeHandler, Describe->NativeHandler);

    // The invokers read the block, call the member function and write back out values.
    alignas(16) uint8 Block[128];
    // The stack buffer is 16-byte aligned and 128 bytes long, and every block must fit in it.
    ASSERT_LE(Heal->ParameterBlockSize, int32(sizeof(Block)));
    // Each use of the shared buffer is bracketed: the block is initialised before parameters are
    // written and destroyed after results are read. Only then is the buffer reused for Describe.
    Heal->InitializeParameterBlock(Block);
    *reinterpret_cast<int32*>(Block + Amount.Offset) = 25;
    // 100 + 25 = 125 ends up in the member, in the return slot and in Note's text.
    Heal->Invoke(Actor, Block);
    EXPECT_EQ(Actor->Health, 125);
    EXPECT_EQ(*reinterpret_cast<int32*>(Block + Heal->ReturnValueOffset), 125);
    EXPECT_EQ(*reinterpret_cast<FString*>(Block + Note.Offset), FString(TEXT("healed to 125")));
    Heal->DestroyParameterBlock(Block);

    Actor->Label = TEXT("hero");
    Describe->InitializeParameterBlock(Block);
    *reinterpret_cast<FString*>(Block + Describe->Parameters[0].Offset) = TEXT("Hi");
    *reinterpret_cast<bool*>(Block + Describe->Parameters[1].Offset) = true;
    Describe->Invoke(Actor, Block);
    // "Hi", then "!" because bLoud is true, then "hero".
    EXPECT_EQ(*reinterpret_cast<FString*>(Block + Describe->ReturnValueOffset), FString(TEXT("Hi!hero")));
    Describe->DestroyParameterBlock(Block);

    // Reset has no parameters, so it is invoked with a null block.
    Reset->Invoke(Actor, nullptr);
    EXPECT_EQ(Actor->Health, 100);
}

namespace
{
// The handlers do nothing; only their addresses are compared.
void FirstHandler(UObject*, FFrame&, void*) {}
void SecondHandler(UObject*, FFrame&, void*) {}
} // namespace

TEST(Registration, LaterOpcodeRegistrationWinsAndIsRecorded)
{
    // The tables are the interpreter's: put back every entry this test replaces.
    const FNativeFuncPtr SavedOpcodeE0 = NativeOpcodeTable[0xE0];
    const FNativeFuncPtr SavedCastE1 = NativeCastTable[0xE1];
    const FNativeFuncPtr SavedOpcode0 = NativeOpcodeTable[0];
    struct FCase
    {
        void (*Register)(int32, FNativeFuncPtr);
        FNativeFuncPtr* Table;
        int32* Duplicate;
        int32 Code;
    };
    const FCase Cases[] = {
        {&RegisterNativeOpcode, NativeOpcodeTable, &DuplicateNativeOpcode, 0xE0},
        {&RegisterNativeCast, NativeCastTable, &DuplicateNativeCast, 0xE1},
    };
    for (const FCase& Case : Cases)
    {
        // The duplicate record is restored after each case so the tick at the end does not stop
        // the process.
        const int32 Before = *Case.Duplicate;
        Case.Register(Case.Code, &FirstHandler);
        EXPECT_EQ(*Case.Duplicate, Before);
        // The neighbouring entry still holds the fallback, so a registration touches one slot
        // only.
        EXPECT_EQ(Case.Table[Case.Code + 1], &NativeFallbackHandler);
        Case.Register(Case.Code, &SecondHandler);
        EXPECT_EQ(Case.Table[Case.Code], &SecondHandler);
        // A second registration on the same code replaces the handler and records that code as the
        // duplicate.
        EXPECT_EQ(*Case.Duplicate, Case.Code);
        *Case.Duplicate = Before;
    }
    // A duplicate at index 0 is not reported.
    RegisterNativeOpcode(0, &FirstHandler);
    // With the record still 0, the tick below runs normally. A nonzero record ends the process, as
    // the death test shows.
    RegisterNativeOpcode(0, &SecondHandler);
    EXPECT_EQ(DuplicateNativeOpcode, 0);
    TickObjectSystem(0.0f, false, 0.0f);

    // The three replaced entries are restored so later tests see the original handlers.
    NativeOpcodeTable[0xE0] = SavedOpcodeE0;
    NativeCastTable[0xE1] = SavedCastE1;
    NativeOpcodeTable[0] = SavedOpcode0;
}

TEST(RegistrationDeathTest, DuplicateOpcodeOrCastStopsTheFirstTick)
{
    // Each EXPECT_EXIT runs in a child process, so its registrations never reach this process's
    // tables. The message gives the code in decimal: 0x30 is 48 and 0x46 is 70.
    EXPECT_EXIT(
        {
            RegisterNativeOpcode(0x30, &FirstHandler);
            RegisterNativeOpcode(0x30, &SecondHandler);
            TickObjectSystem(0.0f, false, 0.0f);
        },
        testing::ExitedWithCode(3), "Duplicate native registered: 48");
    EXPECT_EXIT(
        {
            RegisterNativeCast(0x46, &FirstHandler);
            RegisterNativeCast(0x46, &SecondHandler);
            TickObjectSystem(0.0f, false, 0.0f);
        },
        testing::ExitedWithCode(3), "Duplicate cast registered: 70");
}
