// Renaming objects: new names and outers, the rename flags, the fatal misuses, and a class
// taking its default object along.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"

#include "UObject/Class.h"
#include "UObject/LoadFlags.h"
#include "UObject/PackageName.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

// Counts PostRename calls and keeps the outer and name from before the last rename, so tests can
// tell whether a rename took effect and what it replaced.
class URenameTestObject : public UObject
{
    VT_DECLARE_CLASS(URenameTestObject, UObject, 0, 0, "/Script/RenameTests", "Engine")

    explicit URenameTestObject(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void PostRename(UObject* OldOuter, FName OldName) override
    {
        // The base PostRename runs before anything is recorded.
        Super::PostRename(OldOuter, OldName);
        ++PostRenameCalls;
        LastOldOuter = OldOuter;
        LastOldName = OldName;
    }

    int32 PostRenameCalls = 0;
    UObject* LastOldOuter = nullptr;
    FName LastOldName;
};
VT_IMPLEMENT_CLASS(URenameTestObject, UObject)

// Objects of this class may only live inside a URenameTestObject.
class URenameTestInner : public UObject
{
    VT_DECLARE_CLASS(URenameTestInner, UObject, 0, 0, "/Script/RenameTests", "Engine")

    explicit URenameTestInner(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
// Unlike the UObject given for the other classes, the second argument here is URenameTestObject.
// The misuse test runs into this when moving an inner into a package.
VT_IMPLEMENT_CLASS(URenameTestInner, URenameTestObject)

// Only renamed (and renamed back) by the class rename test.
class URenameTestSubject : public UObject
{
    VT_DECLARE_CLASS(URenameTestSubject, UObject, 0, 0, "/Script/RenameTests", "Engine")

    explicit URenameTestSubject(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(URenameTestSubject, UObject)

namespace
{
// Records which objects were saved for undo.
class FRecordingTransaction : public ITransaction
{
public:
    // The dirty test checks whether the renamed object appears here to tell whether the rename
    // saved it for undo.
    void SaveObject(UObject* Object) override { Saved.Add(Object); }
    TArray<UObject*> Saved;
};

class RenameTest : public testing::Test
{
protected:
    // Starts the object system once for the whole suite.
    static void SetUpTestSuite()
    {
        EnsureObjectSystemStarted();
    }

    static UPackage* MakePackage(const TCHAR* Name) { return MakeTestPackage(Name); }

    // Flags become object flags. A null Name lets NewObject generate a unique name.
    static URenameTestObject* MakeObject(UObject* Outer, const TCHAR* Name, uint32 Flags = 0)
    {
        return NewObject<URenameTestObject>(Outer, URenameTestObject::StaticClass(), FName(Name), Flags);
    }
};
} // namespace

TEST_F(RenameTest, NewNameAndOuterKeepIdentity)
{
    UPackage* From = MakePackage(TEXT("/Temp/RenameTest_MoveFrom"));
    UPackage* To = MakePackage(TEXT("/Temp/RenameTest_MoveTo"));
    URenameTestObject* Object = MakeObject(From, TEXT("Mover"));
    // The index is remembered because a rename must move the object rather than replace it.
    const int32 Index = Object->GetObjectIndex();

    EXPECT_TRUE(Object->Rename(TEXT("Moved"), To, REN_ForceNoResetLoaders));

    EXPECT_EQ(Object->GetFName(), FName(TEXT("Moved")));
    EXPECT_EQ(Object->GetOuter(), To);
    EXPECT_EQ(Object->GetObjectIndex(), Index);
    EXPECT_EQ(StaticFindObjectFast(nullptr, To, FName(TEXT("Moved"))), Object);
    // The old name in the old outer no longer finds anything.
    EXPECT_EQ(StaticFindObjectFast(nullptr, From, FName(TEXT("Mover"))), nullptr);
    EXPECT_EQ(Object->PostRenameCalls, 1);
    EXPECT_EQ(Object->LastOldOuter, From);
    EXPECT_EQ(Object->LastOldName, FName(TEXT("Mover")));

    // A name alone keeps the outer.
    EXPECT_TRUE(Object->Rename(TEXT("Stayed"), nullptr, REN_ForceNoResetLoaders));
    // A null outer keeps To, so PostRename now reports To as the old outer.
    EXPECT_EQ(Object->GetOuter(), To);
    EXPECT_EQ(StaticFindObjectFast(nullptr, To, FName(TEXT("Stayed"))), Object);
    EXPECT_EQ(Object->LastOldOuter, To);
    EXPECT_EQ(Object->LastOldName, FName(TEXT("Moved")));
}

TEST_F(RenameTest, SameNameAndChangeOfCase)
{
    UPackage* Package = MakePackage(TEXT("/Temp/RenameTest_Case"));
    URenameTestObject* Object = MakeObject(Package, TEXT("CaseName"));

    // Renaming to the identical name succeeds without calling PostRename.
    EXPECT_TRUE(Object->Rename(TEXT("CaseName"), nullptr, REN_ForceNoResetLoaders));
    EXPECT_EQ(Object->PostRenameCalls, 0);

    // A change of case alone counts as a rename. Name lookup ignores case, so "casename" still
    // finds the object.
    EXPECT_TRUE(Object->Rename(TEXT("CASENAME"), nullptr, REN_ForceNoResetLoaders));
    EXPECT_EQ(Object->PostRenameCalls, 1);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("casename"))), Object);
}

TEST_F(RenameTest, WithoutNameMakesUniqueNameInTargetOuter)
{
    UPackage* From = MakePackage(TEXT("/Temp/RenameTest_UniqueFrom"));
    UPackage* To = MakePackage(TEXT("/Temp/RenameTest_UniqueTo"));
    URenameTestObject* Object = MakeObject(From, TEXT("Anonymous"));
    // Other takes a generated name in To, so the rename has to choose a different one.
    URenameTestObject* Other = MakeObject(To, nullptr);

    // With no name given, a name starting "RenameTestObject_" is generated, unique within the
    // target outer.
    EXPECT_TRUE(Object->Rename(nullptr, To, REN_ForceNoResetLoaders));

    EXPECT_EQ(Object->GetOuter(), To);
    EXPECT_TRUE(Object->GetName().StartsWith(TEXT("RenameTestObject_"))) << ToTestUtf8(Object->GetName());
    EXPECT_NE(Object->GetFName(), Other->GetFName());
    EXPECT_EQ(StaticFindObjectFast(nullptr, To, Object->GetFName()), Object);
}

TEST_F(RenameTest, TestFlagReportsAndChangesNothing)
{
    UPackage* Package = MakePackage(TEXT("/Temp/RenameTest_TestFlag"));
    UPackage* Elsewhere = MakePackage(TEXT("/Temp/RenameTest_TestFlagElsewhere"));
    URenameTestObject* Object = MakeObject(Package, TEXT("Tester"));
    MakeObject(Package, TEXT("Taken"));
    MakeObject(Elsewhere, TEXT("TakenElsewhere"));

    struct FCase
    {
        const TCHAR* Name;
        UObject* Outer;
        uint32 Flags;
        bool bExpected;
    };
    // REN_Test only reports whether the rename would succeed. The loop checks that every row
    // leaves the name, the outer and the PostRename count untouched.
    const FCase Cases[] = {
        {TEXT("Taken"), nullptr, REN_Test, false},
        {TEXT("Free"), nullptr, REN_Test, true},
        {TEXT("Taken"), Elsewhere, REN_Test, true},
        // A name in use in another package only counts with the global flag.
        {TEXT("TakenElsewhere"), nullptr, REN_Test, true},
        {TEXT("TakenElsewhere"), nullptr, REN_Test | REN_ForceGlobalUnique, false},
        {TEXT("Tester"), Elsewhere, REN_Test, true},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Object->Rename(Case.Name, Case.Outer, Case.Flags), Case.bExpected) << ToTestUtf8(Case.Name);
        EXPECT_EQ(Object->GetFName(), FName(TEXT("Tester")));
        EXPECT_EQ(Object->GetOuter(), Package);
        EXPECT_EQ(Object->PostRenameCalls, 0);
    }
}

TEST_F(RenameTest, GlobalUniqueNameIsFreeInEveryPackage)
{
    UPackage* A = MakePackage(TEXT("/Temp/RenameTest_GlobalA"));
    UPackage* B = MakePackage(TEXT("/Temp/RenameTest_GlobalB"));
    URenameTestObject* Object = MakeObject(A, TEXT("GlobalSubject"));
    // An object with a generated name in B, so global uniqueness has something to avoid.
    MakeObject(B, nullptr);

    // With a null name and outer, a name unique across all packages is generated, and the outer
    // stays A.
    EXPECT_TRUE(Object->Rename(nullptr, nullptr, REN_ForceNoResetLoaders | REN_ForceGlobalUnique));

    EXPECT_EQ(Object->GetOuter(), A);
    // The final true widens the search to every package, and the object must be found under its
    // new name.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, Object->GetFName(), false, true), Object);
}

TEST_F(RenameTest, DirtyAndTransactionFlags)
{
    // GTransactionBuffer is global, so the recorder is swapped in here and the previous buffer put
    // back at the end.
    ITransaction* const SavedBuffer = GTransactionBuffer;
    FRecordingTransaction Recorder;
    GTransactionBuffer = &Recorder;

    struct FCase
    {
        const TCHAR* Label;
        uint32 Flags;
        bool bOldDirty;
        bool bNewDirty;
        bool bRecorded;
    };
    // In the Plain row both packages are dirtied and the object saved. REN_DoNotDirty leaves both
    // clean but still saves. With REN_NonTransactional there is no save, the old package stays
    // clean and the new one is dirtied.
    const FCase Cases[] = {
        {TEXT("Plain"), 0, true, true, true},
        {TEXT("DoNotDirty"), REN_DoNotDirty, false, false, true},
        {TEXT("NonTransactional"), REN_NonTransactional, false, true, false},
        {TEXT("Neither"), REN_DoNotDirty | REN_NonTransactional, false, false, false},
    };
    for (const FCase& Case : Cases)
    {
        const FString Label(Case.Label);
        // Fresh packages are named after each row so that one row's dirty state cannot carry into
        // the next.
        UPackage* From = MakePackage(*(FString(TEXT("/Temp/RenameTest_DirtyFrom")) + Label));
        UPackage* To = MakePackage(*(FString(TEXT("/Temp/RenameTest_DirtyTo")) + Label));
        // The object is made transactional and both packages start clean, so any dirtying or
        // saving comes from the rename.
        URenameTestObject* Object = MakeObject(From, TEXT("Dirtied"), RF_Transactional);
        From->SetDirtyFlag(false);
        To->SetDirtyFlag(false);
        Recorder.Saved.Empty();

        // The name stays the same, so only the outer changes.
        EXPECT_TRUE(Object->Rename(TEXT("Dirtied"), To, Case.Flags | REN_ForceNoResetLoaders)) << ToTestUtf8(Label);

        EXPECT_EQ(Object->GetOuter(), To) << ToTestUtf8(Label);
        EXPECT_EQ(From->IsDirty(), Case.bOldDirty) << ToTestUtf8(Label);
        EXPECT_EQ(To->IsDirty(), Case.bNewDirty) << ToTestUtf8(Label);
        EXPECT_EQ(Recorder.Saved.Contains(Object), Case.bRecorded) << ToTestUtf8(Label);
    }

    GTransactionBuffer = SavedBuffer;
}

TEST_F(RenameTest, ClassRenamesItsDefaultObject)
{
    UClass* Class = URenameTestSubject::StaticClass();
    // The default object shares the class's outer and is named Default__ followed by the class
    // name.
    UObject* Defaults = Class->GetDefaultObject();
    UObject* const HomeOuter = Class->GetOuter();
    UPackage* Away = MakePackage(TEXT("/Temp/RenameTest_ClassAway"));
    ASSERT_NE(Defaults, nullptr);
    ASSERT_EQ(Defaults->GetOuter(), HomeOuter);
    // These flags keep the rename from dirtying packages, saving into the transaction buffer or
    // resetting loaders.
    const uint32 Flags = REN_ForceNoResetLoaders | REN_DoNotDirty | REN_NonTransactional;

    // A test rename moves neither.
    EXPECT_TRUE(Class->Rename(TEXT("RenamedSubject"), Away, Flags | REN_Test));
    EXPECT_EQ(Class->GetOuter(), HomeOuter);
    EXPECT_EQ(Defaults->GetFName(), FName(TEXT("Default__RenameTestSubject")));

    // A real rename moves the default object along with the class and renames it to match, while
    // keeping the same object.
    EXPECT_TRUE(Class->Rename(TEXT("RenamedSubject"), Away, Flags));
    EXPECT_EQ(Class->GetFName(), FName(TEXT("RenamedSubject")));
    EXPECT_EQ(Class->GetOuter(), Away);
    EXPECT_EQ(Defaults->GetFName(), FName(TEXT("Default__RenamedSubject")));
    EXPECT_EQ(Defaults->GetOuter(), Away);
    EXPECT_EQ(Class->GetDefaultObject(false), Defaults);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Away, FName(TEXT("Default__RenamedSubject"))), Defaults);

    // Back where it came from, for every other user of the class.
    EXPECT_TRUE(Class->Rename(TEXT("RenameTestSubject"), HomeOuter, Flags));
    EXPECT_EQ(Class->GetOuter(), HomeOuter);
    EXPECT_EQ(Defaults->GetFName(), FName(TEXT("Default__RenameTestSubject")));
    EXPECT_EQ(Defaults->GetOuter(), HomeOuter);
}

TEST_F(RenameTest, MisuseIsFatal)
{
    UPackage* Package = MakePackage(TEXT("/Temp/RenameTest_Fatal"));
    URenameTestObject* Object = MakeObject(Package, TEXT("FatalSubject"));
    MakeObject(Package, TEXT("Occupied"));
    URenameTestInner* Inner =
        NewObject<URenameTestInner>(Object, URenameTestInner::StaticClass(), FName(TEXT("FatalInner")));

    // Each EXPECT_EXIT runs in a child process. Renaming onto a sibling's name ends it with exit
    // code 3 and a message naming both objects.
    EXPECT_EXIT(Object->Rename(TEXT("Occupied"), nullptr, REN_ForceNoResetLoaders), testing::ExitedWithCode(3),
                "Renaming an object .*Occupied.* on top of an existing object .*FatalSubject.* is not allowed");
    // The inner cannot move into a package, because its outer must be a RenameTestObject.
    EXPECT_EXIT(Inner->Rename(TEXT("Escaped"), Package, REN_ForceNoResetLoaders), testing::ExitedWithCode(3),
                "Cannot rename .*FatalInner into Outer .*RenameTest_Fatal as it is not of type RenameTestObject");

    // Moving into an outer of the required class is fine.
    URenameTestObject* Holder = MakeObject(Package, TEXT("Holder"));
    // Holder meets the outer-class rule, so the same move succeeds here in the test process
    // itself.
    EXPECT_TRUE(Inner->Rename(nullptr, Holder, REN_ForceNoResetLoaders));
    EXPECT_EQ(Inner->GetOuter(), Holder);
}

TEST_F(RenameTest, ResetsTheLoadersOfTheCurrentPackageUnlessAskedNotTo)
{
    EnsurePackageTestEnvironment();
    FTestContentRoot Content;
    Content.Mount("RenameLoad");
    const FString& Root = Content.Root;

    // Saved from one package and loaded as another, so the loaded objects have a loader.
    UPackage* Built = MakePackage(*(Root + TEXT("/Built")));
    // Two objects are saved from Built and the bytes written as Loaded. Loading that package gives
    // objects that were read through a loader.
    NewObject<UPkgLoadTestThing>(Built, UPkgLoadTestThing::StaticClass(), FName(TEXT("First")), RF_Public);
    NewObject<UPkgLoadTestThing>(Built, UPkgLoadTestThing::StaticClass(), FName(TEXT("Second")), RF_Public);
    const std::vector<uint8> Bytes = SaveTestPackage(Built);
    ASSERT_FALSE(Bytes.empty());
    ASSERT_TRUE(WriteTestPackageFile(Root + TEXT("/Loaded"), Bytes));
    UPackage* Loaded = LoadPackage(nullptr, *(Root + TEXT("/Loaded")), LoadFlag_None);
    ASSERT_NE(Loaded, nullptr);
    UObject* First = FindObject<UPkgLoadTestThing>(Loaded, TEXT("First"));
    UObject* Second = FindObject<UPkgLoadTestThing>(Loaded, TEXT("Second"));
    ASSERT_TRUE(First && Second);
    // Second must have a linker, or the later check that it was cleared would prove nothing.
    ASSERT_NE(Second->GetLinker(), nullptr);

    // With REN_ForceNoResetLoaders, both objects keep their linkers.
    EXPECT_TRUE(First->Rename(TEXT("FirstKept"), nullptr, REN_ForceNoResetLoaders | REN_NonTransactional));
    EXPECT_NE(First->GetLinker(), nullptr);
    EXPECT_NE(Second->GetLinker(), nullptr);

    // Without that flag, the rename resets the loaders of the whole package, so Second loses its
    // linker although only First was renamed.
    EXPECT_TRUE(First->Rename(TEXT("FirstReset"), nullptr, REN_NonTransactional));
    EXPECT_EQ(First->GetLinker(), nullptr);
    EXPECT_EQ(Second->GetLinker(), nullptr);

    // The package's loaders are released before its folder is removed.
    ResetPackageLoaders(Loaded);
    Content.RemoveFolder();
}
