// What the object-system module registers for itself: UObject's children, its script event,
// the interface base class, and the hooks its initialisation installs.
#include "Math/Sphere.h"
#include "Misc/CoreEvents.h"
#include "Modules/ModuleManager.h"
#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
#include "UObject/Enum.h"
#include "UObject/Function.h"
#include "UObject/Interface.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Counts the shut-down-after-error hook calls it receives.
class UStartupTestErrorListener : public UObject
{
    VT_DECLARE_CLASS(UStartupTestErrorListener, UObject, 0, 0, "/Script/StartupRegistrationTests", "Engine")

public:
    explicit UStartupTestErrorListener(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Counts the call, then forwards to the base hook so the object's usual shutdown-after-error
    // work still runs.
    virtual void ShutdownAfterError() override
    {
        ++Calls;
        Super::ShutdownAfterError();
    }

    // Read by the fatal-error test in its child process; each new object starts at 0.
    int32 Calls = 0;
};

VT_IMPLEMENT_CLASS(UStartupTestErrorListener, UObject)

namespace
{
// The package that the late enum is built in; the getter can only build the enum once this package
// exists.
const TCHAR* const LateModulePackage = TEXT("/Script/StartupRegistrationLateModule");

// Counts every getter call, including those that return null, so the module test can see that one
// registration pass invoked it once.
int32 GLateEnumGetterCalls = 0;
UEnum* GLateEnum = nullptr;

// The compiled-in enumeration that the late module brings.
UEnum* LateModuleEnumGetter()
{
    // The enum is built on the first call that finds the package and is cached in GLateEnum; later
    // calls return the cached one, and calls made before the package exists return null and cache
    // nothing.
    ++GLateEnumGetterCalls;
    if (GLateEnum == nullptr)
    {
        UPackage* Package = FindPackageByName(nullptr, LateModulePackage);
        if (Package == nullptr)
        {
            return nullptr;
        }
        TArray<FName> Names;
        Names.Add(FName(TEXT("SLM_First")));
        Names.Add(FName(TEXT("SLM_MAX")));
        GLateEnum = ConstructCompiledInEnum(Package, TEXT("EStartupLateModuleEnum"), Names, false);
    }
    return GLateEnum;
}
} // namespace

// A module loaded after the object system started: its start-up queues a compiled-in type,
// as the static initialisers of a module loaded later do.
class FStartupRegistrationLateModule : public IModule
{
public:
    // Start-up only queues the getter under its package name; nothing is built until a compiled-in
    // registration pass runs, which the module test expects the loaded-objects event to trigger.
    virtual void OnStartup() override { RegisterCompiledInEnumBuilder(&LateModuleEnumGetter, LateModulePackage); }
};

VT_IMPLEMENT_MODULE(FStartupRegistrationLateModule, StartupRegistrationLateModule)

namespace
{
class StartupRegistrationTest : public testing::Test
{
protected:
    // Runs once before the suite with the same start-up as the VM tests: it initialises only if
    // needed, then builds anything still queued.
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            RegisterQueuedClasses();
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }
};

// Readable name text for failure messages.
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        const TCHAR C = (*Text)[Index];
        // Characters outside ASCII become '?', so a name with one accented letter prints with a
        // single '?' in its place; this text is used only in failure messages.
        Out.push_back(C < 128 ? char(C) : '?');
    }
    return Out;
}
} // namespace

TEST_F(StartupRegistrationTest, ObjectClassChildrenStandInReverseOrderOfLinking)
{
    // Linked: the 8 enumerations, the 41 core structures, then "ExecuteUbergraph".
    const TCHAR* const Enumerations[] = {TEXT("EAxis"),         TEXT("EInterpCurveMode"), TEXT("ELogTimes"),
                                         TEXT("EMouseCursor"),  TEXT("EPixelFormat"),     TEXT("ERangeBoundTypes"),
                                         TEXT("ESearchCase"),   TEXT("ESearchDir")};
    const TCHAR* const Structures[] = {
        TEXT("Vector"), TEXT("Vector2D"), TEXT("Vector4"), TEXT("Plane"), TEXT("Quat"), TEXT("Rotator"),
        TEXT("Matrix"), TEXT("Transform"), TEXT("Box"), TEXT("BoxSphereBounds"), TEXT("OrientedBox"),
        TEXT("TwoVectors"), TEXT("IntPoint"), TEXT("IntVector"), TEXT("Color"), TEXT("LinearColor"),
        TEXT("PackedNormal"), TEXT("Guid"), TEXT("DateTime"), TEXT("Timespan"), TEXT("NetworkGUID"),
        TEXT("RandomStream"), TEXT("FloatInterval"), TEXT("Int32Interval"), TEXT("FloatRangeBound"),
        TEXT("FloatRange"), TEXT("Int32RangeBound"), TEXT("Int32Range"), TEXT("StringAssetReference"),
        TEXT("StringClassReference"), TEXT("InterpCurvePointFloat"), TEXT("InterpCurvePointVector2D"),
        TEXT("InterpCurvePointVector"), TEXT("InterpCurvePointTwoVectors"), TEXT("InterpCurvePointLinearColor"),
        TEXT("InterpCurveFloat"), TEXT("InterpCurveVector2D"), TEXT("InterpCurveVector"),
        TEXT("InterpCurveTwoVectors"), TEXT("InterpCurveLinearColor"), TEXT("FallbackStruct")};

    // Children is built by prepending, so the field linked last comes first: ExecuteUbergraph,
    // then the 41 structures from FallbackStruct back to Vector, then the 8 enumerations from
    // ESearchDir back to EAxis, 50 names in all.
    TArray<FString> Expected;
    Expected.Add(TEXT("ExecuteUbergraph"));
    for (int32 Index = int32(sizeof(Structures) / sizeof(Structures[0])) - 1; Index >= 0; --Index)
    {
        Expected.Add(Structures[Index]);
    }
    for (int32 Index = int32(sizeof(Enumerations) / sizeof(Enumerations[0])) - 1; Index >= 0; --Index)
    {
        Expected.Add(Enumerations[Index]);
    }

    UClass* ObjectClass = UObject::StaticClass();
    UObject* CorePackage = FindPackageByName(nullptr, TEXT("/Script/CoreUObject"));
    ASSERT_NE(CorePackage, nullptr);
    TArray<FString> Actual;
    // The count bound stops the walk after 51 names, so an overlong or cyclic chain still ends and
    // then fails the comparison.
    for (UField* Field = ObjectClass->Children; Field != nullptr && Actual.Num() <= Expected.Num(); Field = Field->Next)
    {
        Actual.Add(Field->GetName());
        const int32 Position = Actual.Num() - 1;
        // Position 0 is the function, positions 1 through 41 are the structures, and 42 onward are
        // the enumerations.
        if (Position == 0)
        {
            EXPECT_TRUE(Field->GetClass()->HasAnyCastFlag(CASTCLASS_UFunction));
            EXPECT_EQ(Field->GetOuter(), ObjectClass);
        }
        else if (Position <= 41)
        {
            // The structures belong to the package and are only chained into UObject's list.
            EXPECT_TRUE(Field->GetClass()->HasAnyCastFlag(CASTCLASS_UScriptStruct)) << Utf8(Field->GetName());
            EXPECT_EQ(Field->GetOuter(), CorePackage) << Utf8(Field->GetName());
        }
        else
        {
            // The enumerations, unlike the structures, are owned by UObject's class itself.
            EXPECT_TRUE(Field->GetClass()->HasAnyCastFlag(CASTCLASS_UEnum)) << Utf8(Field->GetName());
            EXPECT_EQ(Field->GetOuter(), ObjectClass) << Utf8(Field->GetName());
        }
    }
    EXPECT_EQ(Actual, Expected);

    // The members are reachable the way the reflection looks them up.
    EXPECT_EQ(ObjectClass->FindEnumByName(FName(TEXT("EPixelFormat"))), StaticEnum_EPixelFormat());
    // Matrix was linked just before Transform, so after prepending, Transform's Next is Matrix.
    EXPECT_EQ(GetCoreStruct(TEXT("Transform"))->Next, GetCoreStruct(TEXT("Matrix")));
}

TEST_F(StartupRegistrationTest, ExecuteUbergraphIsAScriptEventWithOneEntryPoint)
{
    UClass* ObjectClass = UObject::StaticClass();
    // With false the lookup does not climb to super classes; the UPackage check below relies on
    // this, since UPackage inherits the function but does not declare it.
    UFunction* Function = ObjectClass->FindFunctionByName(FName(TEXT("ExecuteUbergraph")), false);
    ASSERT_NE(Function, nullptr);
    EXPECT_EQ(static_cast<const UStruct*>(ObjectClass)->FindFunctionByName(FName(TEXT("ExecuteUbergraph"))), Function);
    // Every class finds it through its super classes.
    EXPECT_EQ(UStartupTestErrorListener::StaticClass()->FindFunctionByName(FName(TEXT("ExecuteUbergraph"))), Function);
    EXPECT_EQ(UPackage::StaticClass()->FindFunctionByName(FName(TEXT("ExecuteUbergraph")), false), nullptr);

    // The flag word is compared whole, so any added or removed flag fails here; FUNC_Native must
    // be clear because the body runs through GScriptFunctionEntry.
    EXPECT_EQ(Function->FunctionFlags, 0x08020800u);
    EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_Native));
    EXPECT_EQ(Function->Func, GScriptFunctionEntry);
    EXPECT_EQ(Function->ParamCount, 1);
    // One int32 parameter gives a 4-byte block; a ReturnOffset of 0xFFFF goes with having no
    // return parameter, as FindReturnParam confirms.
    EXPECT_EQ(Function->ParamBlockSize, 4);
    EXPECT_EQ(Function->ReturnOffset, 0xFFFF);
    EXPECT_EQ(Function->FindReturnParam(), nullptr);

    // The parameter list is exactly one property, checked for name, layout and flags: an input
    // parameter that is neither an out nor a return parameter.
    ASSERT_NE(Function->Children, nullptr);
    EXPECT_EQ(Function->Children->Next, nullptr);
    UIntProperty* EntryPoint = Cast<UIntProperty>(Function->Children);
    ASSERT_NE(EntryPoint, nullptr);
    EXPECT_EQ(EntryPoint->GetName(), FString(TEXT("EntryPoint")));
    EXPECT_EQ(EntryPoint->Offset, 0);
    EXPECT_EQ(EntryPoint->ElementSize, 4);
    EXPECT_EQ(EntryPoint->ArrayDim, 1);
    EXPECT_TRUE(EntryPoint->HasAllPropertyFlags(CPF_Parm | CPF_ZeroConstructor | CPF_IsPlainOldData));
    EXPECT_FALSE(EntryPoint->HasAnyPropertyFlags(CPF_OutParm | CPF_ReturnParm));
}

TEST_F(StartupRegistrationTest, InterfaceClassIsRegisteredAbstractAndIntrinsic)
{
    UClass* Interface = UInterface::StaticClass();
    ASSERT_NE(Interface, nullptr);
    // Looked up by its full path in any package, which shows it is registered under CoreUObject
    // with that name.
    EXPECT_EQ(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, TEXT("/Script/CoreUObject.Interface")), Interface);
    EXPECT_EQ(Interface->GetSuperClass(), UObject::StaticClass());
    EXPECT_EQ(Interface->ClassWithin, UObject::StaticClass());
    // The registered flags plus the native flag that construction adds.
    EXPECT_EQ(Interface->ClassFlags, 0x10004001u | CLASS_Native);
    EXPECT_EQ(Interface->CastBits, uint64(0));
    EXPECT_EQ(Interface->InstanceReferenceReporter, &VtReflection::AddNoReferencedObjects);
    EXPECT_EQ(Interface->ConfigFileName, FName(TEXT("Engine")));
    // A default object is made for it even though it has no instances of its own.
    EXPECT_NE(Interface->GetDefaultObject(true), nullptr);
}

TEST_F(StartupRegistrationTest, ModuleLoadRaisesLoadedObjectsEventThatRunsARegistrationPass)
{
    FModuleManager& Manager = FModuleManager::Get();
    const FName ModuleName(TEXT("StartupRegistrationLateModule"));
    // It must not already be loaded; otherwise LoadModule would return the existing module and
    // raise no event.
    ASSERT_FALSE(Manager.IsModuleLoaded(ModuleName));
    // Released at the end, so that a repeated run loads it afresh.
    struct FReleaseAtEnd
    {
        FName Name;
        // The destructor runs on every exit from the test, including an ASSERT's early return, so
        // the module is released before any repeated run.
        ~FReleaseAtEnd() { FModuleManager::Get().ReleaseModule(Name, false); }
    } ReleaseAtEnd{ModuleName};

    int32 Raised = 0;
    // Counts raises of the event; the handle is kept so the lambda, which captures a local by
    // reference, can be removed at the end.
    const uint64 Handle = FModuleManager::LoadedObjectsEvent.AddLambda([&Raised] { ++Raised; });
    // A baseline, so the check below counts only the getter calls made during this load.
    const int32 GetterCallsBefore = GLateEnumGetterCalls;
    ASSERT_TRUE(Manager.LoadModule(ModuleName).IsValid());
    EXPECT_EQ(Raised, 1);
    // The type queued by the module's start-up was built by the pass the event ran.
    EXPECT_EQ(GLateEnumGetterCalls, GetterCallsBefore + 1);
    ASSERT_NE(GLateEnum, nullptr);
    // Found by its full path, which shows the enum was registered in the late module's package
    // that the getter needed to exist.
    EXPECT_EQ(StaticFindObject(UEnum::StaticClass(), ANY_PACKAGE,
                               TEXT("/Script/StartupRegistrationLateModule.EStartupLateModuleEnum")),
              GLateEnum);

    // Asking for a loaded module is not a load.
    ASSERT_TRUE(Manager.LoadModule(ModuleName).IsValid());
    EXPECT_EQ(Raised, 1);
    // A failed load raises nothing.
    EXPECT_FALSE(Manager.LoadModule(FName(TEXT("StartupRegistrationNoSuchModule"))).IsValid());
    EXPECT_EQ(Raised, 1);
    FModuleManager::LoadedObjectsEvent.RemoveByHandle(Handle);
}

TEST_F(StartupRegistrationTest, PackageLoadedQueryAsksTheObjectSystem)
{
    ASSERT_TRUE(FModuleManager::IsPackageLoadedQuery.IsBound());
    EXPECT_TRUE(FModuleManager::IsPackageLoadedQuery.Execute(TEXT("/Script/CoreUObject")));
    EXPECT_FALSE(FModuleManager::IsPackageLoadedQuery.Execute(TEXT("/Game/StartupNeverMadePackage")));
    // The name answers false before CreatePackage and true after it, so the query follows packages
    // created at run time.
    CreatePackage(nullptr, TEXT("/Game/StartupMadePackage"));
    EXPECT_TRUE(FModuleManager::IsPackageLoadedQuery.Execute(TEXT("/Game/StartupMadePackage")));
}

TEST_F(StartupRegistrationTest, FatalErrorEventCallsEachObjectsHookOnce)
{
    // Runs in a child process so the broadcasts and the exit leave this process untouched;
    // broadcasting twice yet expecting 1 for each object shows the hook runs once per object, not
    // once per broadcast, and the exit status is 0 only when both counts are 1.
    EXPECT_EXIT(
        {
            UStartupTestErrorListener* First = NewObject<UStartupTestErrorListener>(GetTransientPackageObject());
            UStartupTestErrorListener* Second = NewObject<UStartupTestErrorListener>(GetTransientPackageObject());
            CoreFatalErrorEvent.Broadcast();
            CoreFatalErrorEvent.Broadcast();
            std::fprintf(stderr, "calls %d %d\n", First->Calls, Second->Calls);
            std::exit(First->Calls == 1 && Second->Calls == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "calls 1 1");
}

TEST_F(StartupRegistrationTest, NativeOperationsAreParkedByStructureName)
{
    // 23 structures whose native operations are parked under their names, including Sphere, which
    // is not among UObject's children.
    const TCHAR* const Names[] = {
        TEXT("BoxSphereBounds"), TEXT("Box"), TEXT("Color"), TEXT("DateTime"), TEXT("Guid"), TEXT("IntPoint"),
        TEXT("LinearColor"), TEXT("Matrix"), TEXT("NetworkGUID"), TEXT("OrientedBox"), TEXT("Plane"), TEXT("Quat"),
        TEXT("RandomStream"), TEXT("Rotator"), TEXT("Sphere"), TEXT("StringAssetReference"),
        TEXT("StringClassReference"), TEXT("Timespan"), TEXT("Transform"), TEXT("TwoVectors"), TEXT("Vector2D"),
        TEXT("Vector4"), TEXT("Vector")};
    for (const TCHAR* Name : Names)
    {
        EXPECT_NE(UScriptStruct::FindDeferredNativeStructOps(FName(Name)), nullptr) << Utf8(FString(Name));
    }
    // Purely reflected structures get none.
    EXPECT_EQ(UScriptStruct::FindDeferredNativeStructOps(FName(TEXT("IntVector"))), nullptr);
    EXPECT_EQ(UScriptStruct::FindDeferredNativeStructOps(FName(TEXT("FloatRange"))), nullptr);
    FNativeStructOps* SphereOps = UScriptStruct::FindDeferredNativeStructOps(FName(TEXT("Sphere")));
    ASSERT_NE(SphereOps, nullptr);
    // The parked size must equal the C++ sizeof(FSphere), which ties these operations to that
    // native layout.
    EXPECT_EQ(SphereOps->GetSize(), int32(sizeof(FSphere)));
}
