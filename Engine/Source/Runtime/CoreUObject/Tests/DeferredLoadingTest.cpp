// Deferred dependency loading: placeholder classes and instances, the recorded references they
// repoint, and packages whose structures refer to each other's classes loading through them.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LinkerPlaceholders.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyObject.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Returns null when the global linker map has no entry for the package.
ULinkerLoad* LinkerOf(UPackage* Package)
{
    ULinkerLoad* const* Found = GetLinkerMap().Find(Package);
    return Found != nullptr ? *Found : nullptr;
}

// Writes the three switches into whatever configuration GConfig currently holds (the fixture's
// in-memory one during a test), then re-reads them, so that loads after this call use the new
// values. A case in NoPlaceholderUnlessDeferralIsSwitchedOn shows that
// bForceDisableCookedDependencyDeferring keeps deferral off even when bDeferDependencies is true.
void SetSwitches(bool bDefer, bool bDisableCooked, bool bDisableExports)
{
    GConfig->SetBoolValue(TEXT("Vazaza"), TEXT("bDeferDependencyLoads"), bDefer, GEngineIniPath);
    GConfig->SetBoolValue(TEXT("Vazaza"), TEXT("bForceDisableCookedDependencyDeferring"), bDisableCooked, GEngineIniPath);
    GConfig->SetBoolValue(TEXT("Vazaza"), TEXT("bForceDisableDeferredExportCreation"), bDisableExports, GEngineIniPath);
    ReloadDependencyDeferralSwitches();
}

// Filters with IsA, so objects of subclasses of Class are included too.
TArray<UObject*> ObjectsOfClassIn(UObject* Outer, UClass* Class)
{
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Outer, Inner, true);
    TArray<UObject*> Result;
    for (UObject* Object : Inner)
    {
        if (Object->IsA(Class))
        {
            Result.Add(Object);
        }
    }
    return Result;
}

// Every test gets content under the "Deferred" root. SetUp swaps the global configuration for an
// in-memory cache holding one empty engine file, and TearDown puts the saved globals back.
class DeferredLoading : public FContentRootTest
{
protected:
    DeferredLoading() : FContentRootTest("Deferred") {}

    void SetUp() override
    {
        // The base fixture is set up first and torn down last, mirroring each other.
        FContentRootTest::SetUp();
        // The switches are read from an engine configuration of the test's own.
        SavedConfig = GConfig;
        SavedPath = GEngineIniPath;
        GEngineIniPath = TEXT("DeferredTestEngine.ini");
        Cache.Add(GEngineIniPath, FConfigFile());
        GConfig = &Cache;
        // Re-reads the switches from the empty test file, so a test starts from their defaults and
        // not from whatever the real configuration holds.
        ReloadDependencyDeferralSwitches();
    }

    void TearDown() override
    {
        SetSwitches(false, false, false);
        // The saved configuration and path are restored before the reload, so the switches are
        // read from the real configuration again.
        GConfig = SavedConfig;
        GEngineIniPath = SavedPath;
        ReloadDependencyDeferralSwitches();
        FContentRootTest::TearDown();
    }

    // Saves every package and moves the in-memory ones out of the way, so that loads read files.
    void SaveAndRetire(const std::vector<std::pair<UPackage*, const TCHAR*>>& Saves)
    {
        // All packages are saved before any is retired, so each is saved while the packages it
        // refers to still exist in memory.
        std::vector<std::vector<uint8>> Files;
        for (const auto& [Package, Short] : Saves)
        {
            Files.push_back(SaveTestPackage(Package));
            // An ASSERT here returns only from this helper, not from the calling test.
            ASSERT_FALSE(Files.back().empty()) << "saving " << ToTestUtf8(Short);
        }
        for (size_t Index = 0; Index < Saves.size(); ++Index)
        {
            ASSERT_TRUE(WriteTestPackageFile(Name(Saves[Index].second), Files[Index]));
            RetireTestPackage(Saves[Index].first);
        }
    }

    // A class of the package, derived from the test thing class, with its default object (the
    // package stores it with the class).
    static UClass* MakeClass(UPackage* Package, const TCHAR* ClassName)
    {
        // The steps run in a fixed order: set the parent, bind, link, and only then create the
        // default object. The default object is therefore built against the linked layout.
        UClass* Class = NewObject<UClass>(Package, UClass::StaticClass(), FName(ClassName), RF_Public);
        Class->ReplaceSuperStruct(UPkgLoadTestThing::StaticClass());
        Class->Bind();
        LinkStructure(Class, true);
        Class->GetDefaultObject();
        return Class;
    }

    // A structure of the package with one object property "Target" of the given class.
    static UScriptStruct* MakeStructReferring(UPackage* Package, const TCHAR* StructName, UClass* TargetClass)
    {
        // The property is added before the structure is linked, so the link includes it.
        UScriptStruct* Struct =
            NewObject<UScriptStruct>(Package, UScriptStruct::StaticClass(), FName(StructName), RF_Public);
        UObjectProperty* Property =
            NewObject<UObjectProperty>(Struct, UObjectProperty::StaticClass(), FName(TEXT("Target")), RF_Public);
        Property->PropertyClass = TargetClass;
        Struct->AddCppProperty(Property);
        LinkStructure(Struct, true);
        return Struct;
    }

    // SavedConfig and SavedPath hold the global configuration and engine path that SetUp replaced,
    // until TearDown restores them.
    FConfigCacheIni Cache{EConfigCacheKind::InMemory};
    FConfigCacheIni* SavedConfig = nullptr;
    FString SavedPath;
};

// A placeholder class is referenced from three kinds of class-typed properties, from raw bytecode
// slots and from the script object list. The test checks that one call repoints the recorded
// references, clears its records and marks the placeholder resolved.
TEST_F(DeferredLoading, PlaceholderClassRepointsRecordedPropertiesAndBytecodeSlots)
{
    UPackage* Package = MakePackage(TEXT("Unit"));
    ULinkerPlaceholderClass* Placeholder = NewObject<ULinkerPlaceholderClass>(
        Package, ULinkerPlaceholderClass::StaticClass(), FName(TEXT("PLACEHOLDER-CLASS_Real")), RF_Public | RF_Transient);
    Placeholder->Bind();
    UClass* Real = UPkgLoadTestThing::StaticClass();

    UScriptStruct* Owner = NewObject<UScriptStruct>(Package, UScriptStruct::StaticClass(), FName(TEXT("Owner")), RF_Public);
    UObjectProperty* ObjectProperty =
        NewObject<UObjectProperty>(Owner, UObjectProperty::StaticClass(), FName(TEXT("Object")), RF_Public);
    ObjectProperty->PropertyClass = Placeholder;
    UClassProperty* ClassProperty =
        NewObject<UClassProperty>(Owner, UClassProperty::StaticClass(), FName(TEXT("Meta")), RF_Public);
    // Only MetaClass points at the placeholder. PropertyClass is UClass itself and must stay
    // unchanged, as checked below.
    ClassProperty->PropertyClass = UClass::StaticClass();
    ClassProperty->MetaClass = Placeholder;
    UInterfaceProperty* InterfaceProperty =
        NewObject<UInterfaceProperty>(Owner, UInterfaceProperty::StaticClass(), FName(TEXT("Iface")), RF_Public);
    InterfaceProperty->InterfaceClass = Placeholder;
    // Recorded twice: counted once.
    for (UProperty* Property : {(UProperty*)ObjectProperty, (UProperty*)ClassProperty, (UProperty*)InterfaceProperty,
                                (UProperty*)ObjectProperty})
    {
        RecordPlaceholderClassReference(Property, Placeholder);
    }

    // Two slots at unaligned offsets; the second was overwritten since it was recorded.
    Owner->Script.SetNumZeroed(24);
    const uint64 PlaceholderBits = uint64(UPTRINT(Placeholder));
    // memcpy because offset 3 is not aligned for a 64-bit store. Offset 13 is never written, so it
    // stays zero and is still zero after replacement.
    std::memcpy(Owner->Script.GetData() + 3, &PlaceholderBits, 8);
    Placeholder->AddReferencingScriptSlot(Owner, 3);
    Placeholder->AddReferencingScriptSlot(Owner, 13);
    Placeholder->AddReferencingScriptSlot(Owner, 20); // runs past the script: skipped
    Owner->ScriptObjectReferences.Add(Placeholder);

    // After replacement the records are empty and bResolved is set, so a second call returns 0 and
    // leaves Real in place.
    EXPECT_EQ(Placeholder->ReplaceRecordedReferences(Real), 4);
    EXPECT_EQ(ObjectProperty->PropertyClass, Real);
    EXPECT_EQ(ClassProperty->MetaClass, Real);
    EXPECT_EQ(ClassProperty->PropertyClass, UClass::StaticClass());
    EXPECT_EQ(InterfaceProperty->InterfaceClass, Real);
    uint64 Slot = 0;
    std::memcpy(&Slot, Owner->Script.GetData() + 3, 8);
    EXPECT_EQ(Slot, uint64(UPTRINT(Real)));
    std::memcpy(&Slot, Owner->Script.GetData() + 13, 8);
    EXPECT_EQ(Slot, 0u);
    EXPECT_EQ(Owner->ScriptObjectReferences[0], Real);
    EXPECT_TRUE(Placeholder->bResolved);
    EXPECT_EQ(Placeholder->ReferencingProperties.Num(), 0);
    EXPECT_EQ(Placeholder->ReferencingScriptSlots.Num(), 0);
    // Nothing is left to replace a second time.
    EXPECT_EQ(Placeholder->ReplaceRecordedReferences(UObject::StaticClass()), 0);
    EXPECT_EQ(ObjectProperty->PropertyClass, Real);
}

// A placeholder export object is recorded only through Holder's and Dying's Ref property. Holder's
// Refs array elements are replaced as well: the count 3 is Holder->Ref plus Refs[0] and Refs[2].
// Refs[1] keeps Other, and Dying, marked pending kill, keeps the placeholder.
TEST_F(DeferredLoading, PlaceholderObjectIsReplacedInRecordedObjectsThroughArrays)
{
    UPackage* Package = MakePackage(TEXT("Objects"));
    ULinkerPlaceholderExportObject* Placeholder = NewObject<ULinkerPlaceholderExportObject>(
        Package, ULinkerPlaceholderExportObject::StaticClass(), FName(TEXT("PLACEHOLDER-INST_of_Thing")),
        RF_Public | RF_Transient);
    UPkgLoadTestThing* Real = NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("Real")));
    UPkgLoadTestThing* Other = NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("Other")));
    UPkgLoadTestThing* Holder = NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("Holder")));
    UPkgLoadTestThing* Dying = NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("Dying")));
    Holder->Ref = Placeholder;
    Holder->Refs = {Placeholder, Other, Placeholder};
    Dying->Ref = Placeholder;
    Dying->SetFlags(RF_PendingKill);

    UProperty* RefProperty = nullptr;
    // Walks the class's property chain by name; the last property named "Ref" wins.
    for (UProperty* Property = UPkgLoadTestThing::StaticClass()->PropertyChain; Property;
         Property = Property->NextInPropertyChain)
    {
        if (Property->GetFName() == FName(TEXT("Ref")))
        {
            RefProperty = Property;
        }
    }
    ASSERT_NE(RefProperty, nullptr);
    Placeholder->AddReferencingProperty(RefProperty, Holder);
    Placeholder->AddReferencingProperty(RefProperty, Dying);

    EXPECT_EQ(Placeholder->ReplaceReferences(Real), 3);
    EXPECT_EQ(Holder->Ref, Real);
    ASSERT_EQ(Holder->Refs.Num(), 3);
    EXPECT_EQ(Holder->Refs[0], Real);
    EXPECT_EQ(Holder->Refs[1], Other);
    EXPECT_EQ(Holder->Refs[2], Real);
    EXPECT_EQ(Dying->Ref, Placeholder);
}

// Package "A" holds class CA and structure SA whose property refers to CB; package "B" holds
// class CB and structure SB whose property refers to CA.
class DeferredLoadingCycle : public DeferredLoading
{
protected:
    // Both packages are saved and moved out of memory, so the test's loads read them back from
    // files.
    void BuildCycle()
    {
        UPackage* A = MakePackage(TEXT("CycleA"));
        UPackage* B = MakePackage(TEXT("CycleB"));
        UClass* CA = MakeClass(A, TEXT("CA"));
        UClass* CB = MakeClass(B, TEXT("CB"));
        MakeStructReferring(A, TEXT("SA"), CB);
        MakeStructReferring(B, TEXT("SB"), CA);
        SaveAndRetire({{A, TEXT("CycleA")}, {B, TEXT("CycleB")}});
    }

    // Target is the structure's only property, so it is the head of the chain. The result is null
    // when the structure is missing or its first property is not an object property.
    static UObjectProperty* TargetOf(UPackage* Package, const TCHAR* StructName)
    {
        UScriptStruct* Struct = FindObject<UScriptStruct>(Package, StructName);
        return Struct != nullptr ? Cast<UObjectProperty>(Struct->PropertyChain) : nullptr;
    }
};

// Deferral is on. Loading A brings B into memory without an explicit load, and both properties
// must end up pointing at the real classes. Every placeholder class found in either package must
// be resolved, pending kill and without records, and named from a class whose name starts with C.
TEST_F(DeferredLoadingCycle, StructuresReferringToEachOthersClassesLoadThroughRetiredPlaceholders)
{
    BuildCycle();
    SetSwitches(true, false, false);

    UPackage* A = Load(TEXT("CycleA"));
    ASSERT_NE(A, nullptr);
    UPackage* B = FindPackageByName(nullptr, *Name(TEXT("CycleB")));
    ASSERT_NE(B, nullptr);
    Packages.push_back(B);
    UClass* CA = FindObject<UClass>(A, TEXT("CA"));
    UClass* CB = FindObject<UClass>(B, TEXT("CB"));
    ASSERT_NE(CA, nullptr);
    ASSERT_NE(CB, nullptr);

    UObjectProperty* TargetA = TargetOf(A, TEXT("SA"));
    ASSERT_NE(TargetA, nullptr);
    EXPECT_EQ(TargetA->PropertyClass, CB);
    // B's structure is read while A is still loading, or when it is first asked for.
    UObjectProperty* TargetB = TargetOf(B, TEXT("SB"));
    ASSERT_NE(TargetB, nullptr);
    UScriptStruct* SB = FindObject<UScriptStruct>(B, TEXT("SB"));
    // SB is completed only if it is still waiting for data and has a linker to read it from.
    if (SB->HasAnyFlags(RF_NeedLoad) && SB->GetLinker() != nullptr)
    {
        SB->GetLinker()->Preload(SB);
    }
    EXPECT_EQ(TargetB->PropertyClass, CA);

    TArray<UObject*> Placeholders = ObjectsOfClassIn(A, ULinkerPlaceholderClass::StaticClass());
    Placeholders.Append(ObjectsOfClassIn(B, ULinkerPlaceholderClass::StaticClass()));
    ASSERT_GE(Placeholders.Num(), 1);
    for (UObject* Object : Placeholders)
    {
        ULinkerPlaceholderClass* Placeholder = static_cast<ULinkerPlaceholderClass*>(Object);
        EXPECT_TRUE(Placeholder->bResolved) << ToTestUtf8(Placeholder->GetFName().ToString());
        EXPECT_TRUE(Placeholder->HasAnyFlags(RF_PendingKill));
        EXPECT_EQ(Placeholder->ReferencingProperties.Num(), 0);
        EXPECT_TRUE(Placeholder->GetName().StartsWith(TEXT("PLACEHOLDER-CLASS_C")));
    }
}

// All three switch combinations leave deferral off. Each iteration loads the same files again; at
// the end it detaches the linkers and renames both packages, so the next iteration loads fresh
// copies. The suffix bDefer * 2 + bDisableCooked gives 0, 3 and 1 for the three cases, so the
// names never clash.
TEST_F(DeferredLoadingCycle, NoPlaceholderUnlessDeferralIsSwitchedOn)
{
    struct FCase
    {
        bool bDefer;
        bool bDisableCooked;
    };
    const FCase Cases[] = {{false, false}, {true, true}, {false, true}};
    BuildCycle();
    for (const FCase& C : Cases)
    {
        SetSwitches(C.bDefer, C.bDisableCooked, false);
        EXPECT_FALSE(IsDependencyDeferralOn());
        UPackage* A = Load(TEXT("CycleA"));
        ASSERT_NE(A, nullptr);
        UPackage* B = FindPackageByName(nullptr, *Name(TEXT("CycleB")));
        ASSERT_NE(B, nullptr);
        Packages.push_back(B);
        EXPECT_EQ(ObjectsOfClassIn(A, ULinkerPlaceholderClass::StaticClass()).Num(), 0);
        EXPECT_EQ(ObjectsOfClassIn(B, ULinkerPlaceholderClass::StaticClass()).Num(), 0);
        UObjectProperty* TargetA = TargetOf(A, TEXT("SA"));
        ASSERT_NE(TargetA, nullptr);
        EXPECT_EQ(TargetA->PropertyClass, FindObject<UClass>(B, TEXT("CB")));

        // A linker told to defer by its creator still makes no placeholder.
        ULinkerLoad* Linker = LinkerOf(A);
        ASSERT_NE(Linker, nullptr);
        // The per-linker flag is set and every import is unresolved, yet each deferral request
        // returns false because the global switch is off. The flag is cleared again afterwards.
        Linker->LoadFlags |= LoadFlag_DeferDependencies;
        for (int32 Index = 0; Index < Linker->ImportMap.Num(); ++Index)
        {
            Linker->ImportMap[Index].ResolvedObject = nullptr;
            EXPECT_FALSE(Linker->DeferImportWithPlaceholder(Index));
        }
        Linker->LoadFlags &= ~uint32(LoadFlag_DeferDependencies);
        ResetPackageLoaders(A);
        ResetPackageLoaders(B);
        SetNameAndOuter(A, FName(*(Name(TEXT("GoneA")) + FString::Printf(TEXT("%d"), int32(C.bDefer) * 2 + int32(C.bDisableCooked)))), nullptr);
        SetNameAndOuter(B, FName(*(Name(TEXT("GoneB")) + FString::Printf(TEXT("%d"), int32(C.bDefer) * 2 + int32(C.bDisableCooked)))), nullptr);
    }
}

// An instance of a class of another package, created while its linker defers.
TEST_F(DeferredLoading, InstanceOfDeferredClassGetsPlaceholderUnlessExportCreationIsDisabled)
{
    // Runs once with deferred export creation allowed and once with it disabled; the suffix keeps
    // each iteration's packages apart.
    for (const bool bDisableExports : {false, true})
    {
        const FString Suffix = bDisableExports ? TEXT("Off") : TEXT("On");
        UPackage* A = MakePackage(*(TEXT("InstA") + Suffix));
        UPackage* B = MakePackage(*(TEXT("InstB") + Suffix));
        UClass* CB = MakeClass(B, TEXT("CB"));
        NewObject<UObject>(A, CB, FName(TEXT("Inst")), RF_Public);
        SaveAndRetire({{A, *(TEXT("InstA") + Suffix)}, {B, *(TEXT("InstB") + Suffix)}});

        SetSwitches(true, false, bDisableExports);
        UPackage* Loaded = Load(*(TEXT("InstA") + Suffix), LoadFlag_DeferDependencies);
        ASSERT_NE(Loaded, nullptr);
        ULinkerLoad* Linker = LinkerOf(Loaded);
        ASSERT_NE(Linker, nullptr);
        // The linker's creator asks it to defer.
        Linker->LoadFlags |= LoadFlag_DeferDependencies;
        // Finds the export named "Inst". If none matches, the index stays INDEX_NONE and the test
        // stops.
        int32 InstIndex = INDEX_NONE;
        for (int32 Index = 0; Index < Linker->ExportMap.Num(); ++Index)
        {
            if (Linker->ExportMap[Index].ObjectName == FName(TEXT("Inst")))
            {
                InstIndex = Index;
            }
        }
        ASSERT_NE(InstIndex, INDEX_NONE);
        // Creating the export directly, while the linker defers, is what can produce a placeholder
        // instead of a real instance.
        UObject* Created = Linker->CreateExport(InstIndex);
        ASSERT_NE(Created, nullptr) << ToTestUtf8(Suffix);
        // Created directly, the instance's class is the placeholder class that stands for CB.
        EXPECT_EQ(Created->GetClass()->IsA(ULinkerPlaceholderClass::StaticClass()), bDisableExports) << ToTestUtf8(Suffix);
        EXPECT_EQ(Created->IsA(ULinkerPlaceholderExportObject::StaticClass()), !bDisableExports) << ToTestUtf8(Suffix);
        if (!bDisableExports)
        {
            // The placeholder instance's name joins "PLACEHOLDER-INST_of_" with the name of the
            // placeholder class for CB, and it is both public and transient.
            EXPECT_TRUE(Created->GetName().StartsWith(TEXT("PLACEHOLDER-INST_of_PLACEHOLDER-CLASS_CB")));
            EXPECT_TRUE(Created->HasAllFlags(EObjectFlags(RF_Public | RF_Transient)));
        }
        else
        {
            // The object was built in memory of its class's size: at least a whole object.
            EXPECT_GE(Created->GetClass()->GetPropertiesSize(), UObject::StaticClass()->GetPropertiesSize());
            EXPECT_GE(Created->GetClass()->GetMinAlignment(), UObject::StaticClass()->GetMinAlignment());
        }
        // Detaching forgets the deferral.
        ResetPackageLoaders(Loaded);
        EXPECT_EQ(Linker->LoadFlags & LoadFlag_DeferDependencies, 0u);
        EXPECT_EQ(Linker->DeferredClassDefaultIndex, INDEX_NONE);
    }
}
} // namespace

namespace
{
// Package "A" holds class CA with an object property "Other" of class CB and an instance
// "InstA"; package "B" holds class CB with "Other" of class CA and an instance "InstB". The
// instances refer to each other through "Other".
class DeferredLoadingClassCycle : public DeferredLoading
{
protected:
    // Class flag bits without a role in loading: stored and carried as they are.
    static constexpr uint32 CarriedFlags = 0x00000020u | 0x00001000u;

    // Both classes are created before the loop, so each one's Other property can point at the
    // other. The loop then configures each class the same way: parent, bind, property, link,
    // stored settings, and the default object last. The two instances are wired to each other
    // before both packages are saved and retired.
    void BuildClassCycle()
    {
        UPackage* A = MakePackage(TEXT("ClassCycleA"));
        UPackage* B = MakePackage(TEXT("ClassCycleB"));
        UClass* CA = NewObject<UClass>(A, UClass::StaticClass(), FName(TEXT("CA")), RF_Public);
        UClass* CB = NewObject<UClass>(B, UClass::StaticClass(), FName(TEXT("CB")), RF_Public);
        for (auto [Class, Target] : {std::pair{CA, CB}, std::pair{CB, CA}})
        {
            Class->ReplaceSuperStruct(UPkgLoadTestThing::StaticClass());
            Class->Bind();
            UObjectProperty* Other =
                NewObject<UObjectProperty>(Class, UObjectProperty::StaticClass(), FName(TEXT("Other")), RF_Public);
            Other->PropertyClass = Target;
            Class->AddCppProperty(Other);
            LinkStructure(Class, true);
            // Set after linking, together with the configuration name and the within class. These
            // are the stored values that the test checks after loading.
            Class->ClassFlags |= CarriedFlags;
            Class->ConfigFileName = FName(TEXT("Game"));
            Class->ClassWithin = UPackage::StaticClass();
            Class->GetDefaultObject();
        }
        UObject* InstA = NewObject<UObject>(A, CA, FName(TEXT("InstA")), RF_Public);
        UObject* InstB = NewObject<UObject>(B, CB, FName(TEXT("InstB")), RF_Public);
        *OtherOf(CA)->ContainerPtrToValuePtr<UObject*>(InstA) = InstB;
        *OtherOf(CB)->ContainerPtrToValuePtr<UObject*>(InstB) = InstA;
        SaveAndRetire({{A, TEXT("ClassCycleA")}, {B, TEXT("ClassCycleB")}});
    }

    // Null when the class has no subobject named "Other" or it is not an object property.
    static UObjectProperty* OtherOf(UClass* Class)
    {
        return Cast<UObjectProperty>(FindObject<UObject>(Class, TEXT("Other")));
    }

    // Completes every object of the package that is still waiting for its data.
    static void LoadRemaining(UPackage* Package)
    {
        // Only objects still flagged RF_NeedLoad that have a linker are preloaded; the others are
        // already complete.
        TArray<UObject*> Inner;
        CollectObjectsWithOuter(Package, Inner, true);
        for (UObject* Object : Inner)
        {
            if (Object->HasAnyFlags(RF_NeedLoad) && Object->GetLinker() != nullptr)
            {
                Object->GetLinker()->Preload(Object);
            }
        }
    }
};

// The same saved files are loaded once with deferral and once without. After loading A, the test
// finds B and completes B and then A. It checks that both classes are real and keep their stored
// settings and default objects, and that the instances point at each other. Placeholder classes
// must appear only when deferring, and every placeholder must be resolved and pending kill.
TEST_F(DeferredLoadingClassCycle, ClassesReferringToEachOtherLoadWithAndWithoutDeferral)
{
    BuildClassCycle();
    for (const bool bDefer : {true, false})
    {
        // Labels every failure in this iteration with the deferral mode.
        SCOPED_TRACE(bDefer ? "deferred" : "not deferred");
        SetSwitches(bDefer, false, false);
        UPackage* A = Load(TEXT("ClassCycleA"));
        ASSERT_NE(A, nullptr);
        UPackage* B = FindPackageByName(nullptr, *Name(TEXT("ClassCycleB")));
        ASSERT_NE(B, nullptr);
        Packages.push_back(B);
        LoadRemaining(B);
        LoadRemaining(A);

        UClass* CA = FindObject<UClass>(A, TEXT("CA"));
        UClass* CB = FindObject<UClass>(B, TEXT("CB"));
        ASSERT_NE(CA, nullptr);
        ASSERT_NE(CB, nullptr);
        for (auto [Class, Target, Package] : {std::tuple{CA, CB, A}, std::tuple{CB, CA, B}})
        {
            const std::string ClassName = ToTestUtf8(Class->GetName());
            EXPECT_FALSE(Class->IsA(ULinkerPlaceholderClass::StaticClass())) << ClassName;
            UObjectProperty* Other = OtherOf(Class);
            ASSERT_NE(Other, nullptr) << ClassName;
            EXPECT_EQ(Other->PropertyClass, Target) << ClassName;
            // The stored class part: flags (without the compiled-in ones), within class,
            // configuration name and the default object.
            EXPECT_EQ(Class->ClassFlags & CarriedFlags, CarriedFlags) << ClassName;
            // The loaded classes must not be marked native or intrinsic.
            EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_Native | CLASS_Intrinsic)) << ClassName;
            EXPECT_EQ(Class->ClassWithin, UPackage::StaticClass()) << ClassName;
            EXPECT_EQ(Class->ConfigFileName, FName(TEXT("Game"))) << ClassName;
            EXPECT_EQ(Class->GetSuperClass(), UPkgLoadTestThing::StaticClass()) << ClassName;
            // Strictly larger than the parent's size, because of the added Other property.
            EXPECT_GT(Class->GetPropertiesSize(), UPkgLoadTestThing::StaticClass()->GetPropertiesSize()) << ClassName;
            UObject* Default = Class->ClassDefaultObject;
            ASSERT_NE(Default, nullptr) << ClassName;
            EXPECT_EQ(Default->GetClass(), Class) << ClassName;
            // The default object carries the class's default object name and lives directly in the
            // class's package.
            EXPECT_EQ(Default->GetFName(), Class->GetDefaultObjectName()) << ClassName;
            EXPECT_EQ(Default->GetOuter(), Package) << ClassName;
        }

        UObject* InstA = FindObject<UObject>(A, TEXT("InstA"));
        UObject* InstB = FindObject<UObject>(B, TEXT("InstB"));
        ASSERT_NE(InstA, nullptr);
        ASSERT_NE(InstB, nullptr);
        EXPECT_EQ(InstA->GetClass(), CA);
        EXPECT_EQ(InstB->GetClass(), CB);
        EXPECT_EQ(*OtherOf(CA)->ContainerPtrToValuePtr<UObject*>(InstA), InstB);
        EXPECT_EQ(*OtherOf(CB)->ContainerPtrToValuePtr<UObject*>(InstB), InstA);

        TArray<UObject*> Placeholders = ObjectsOfClassIn(A, ULinkerPlaceholderClass::StaticClass());
        Placeholders.Append(ObjectsOfClassIn(B, ULinkerPlaceholderClass::StaticClass()));
        if (bDefer)
        {
            EXPECT_GE(Placeholders.Num(), 1);
        }
        else
        {
            EXPECT_EQ(Placeholders.Num(), 0);
        }
        for (UObject* Object : Placeholders)
        {
            ULinkerPlaceholderClass* Placeholder = static_cast<ULinkerPlaceholderClass*>(Object);
            EXPECT_TRUE(Placeholder->bResolved) << ToTestUtf8(Placeholder->GetName());
            EXPECT_TRUE(Placeholder->HasAnyFlags(RF_PendingKill)) << ToTestUtf8(Placeholder->GetName());
            EXPECT_EQ(Placeholder->ReferencingProperties.Num(), 0) << ToTestUtf8(Placeholder->GetName());
        }
        TArray<UObject*> ObjectPlaceholders = ObjectsOfClassIn(A, ULinkerPlaceholderExportObject::StaticClass());
        ObjectPlaceholders.Append(ObjectsOfClassIn(B, ULinkerPlaceholderExportObject::StaticClass()));
        // Placeholder export objects are not required to exist, but any that do must be pending
        // kill.
        for (UObject* Object : ObjectPlaceholders)
        {
            EXPECT_TRUE(Object->HasAnyFlags(RF_PendingKill)) << ToTestUtf8(Object->GetName());
        }

        // Detaches and renames both packages with a per-mode suffix, so the second iteration loads
        // fresh copies from the files.
        ResetPackageLoaders(A);
        ResetPackageLoaders(B);
        SetNameAndOuter(A, FName(*(Name(TEXT("ClassCycleGoneA")) + (bDefer ? TEXT("1") : TEXT("0")))), nullptr);
        SetNameAndOuter(B, FName(*(Name(TEXT("ClassCycleGoneB")) + (bDefer ? TEXT("1") : TEXT("0")))), nullptr);
    }
}
} // namespace
