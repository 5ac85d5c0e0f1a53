// Object redirectors: their registry tag, native property values and pre-save hook, and how
// loading follows them to the objects that replaced their assets.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"
#include "PackageSaver.h"

#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/ObjectAssetQueries.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Test fixture whose constructor hands the base the prefix "Redir"; the static helpers only
// forward to the shared package test support.
class ObjectRedirector : public FNamedContentRootTest
{
protected:
    ObjectRedirector() : FNamedContentRootTest("Redir") {}

    // gtest calls this once before the suite's first test; the package environment is prepared
    // before compiled-in registrations are processed, and both are done before any test asks for a
    // StaticClass.
    static void SetUpTestSuite()
    {
        EnsurePackageTestEnvironment();
        ProcessCompiledInRegistrations();
    }

    static void Retire(UPackage* Package) { RetireTestPackage(Package); }

    static void SaveAndRetire(UPackage* Package) { SaveAndRetireTestPackages({Package}); }

    // Writes the package AssetsName holding NewName (filled from seed 5) and the redirector
    // OldName that points to it.
    void WriteMovedAsset(const FString& AssetsName)
    {
        // The seed 5 is what makes later tests expect the destination's Count to be 1005.
        SaveAndRetire(MakeMovedAssetPackage(AssetsName, 5));
    }

};

// The single tag is text-kind and reads "None" until a destination is set, then takes the quoted
// class-and-path form.
TEST_F(ObjectRedirector, RegistryTagNamesTheDestinationOrNone)
{
    UPackage* Package = CreatePackage(nullptr, *Name("Tags"));
    UObjectRedirector* Redirector =
        NewObject<UObjectRedirector>(Package, UObjectRedirector::StaticClass(), FName(TEXT("Old")), RF_Public);

    TArray<FAssetTag> Tags;
    Redirector->CollectAssetRegistryTags(Tags);
    ASSERT_EQ(Tags.Num(), 1);
    EXPECT_EQ(Tags[0].Name, FName(TEXT("DestinationObject")));
    EXPECT_EQ(Tags[0].Value, FString(TEXT("None")));
    EXPECT_EQ(Tags[0].Kind, AssetTagKind_Text);

    UPkgLoadTestThing* Destination =
        NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("New")), RF_Public);
    Redirector->DestinationObject = Destination;
    // Clearing the array first means the count check sees only the tags from the second
    // collection.
    Tags.Empty();
    Redirector->CollectAssetRegistryTags(Tags);
    ASSERT_EQ(Tags.Num(), 1);
    // For a package named P the expected value is PkgLoadTestThing'P.New', with the class name
    // outside the quotes.
    EXPECT_EQ(Tags[0].Value, FString(TEXT("PkgLoadTestThing'")) + Package->GetName() + TEXT(".New'"));
}

// The full form separates class and path with a space and includes the package, while
// PORT_PackageRelative drops the package and keeps the rest of the path.
TEST_F(ObjectRedirector, NativePropertyValuesGiveTheDestinationsFullName)
{
    UPackage* Package = CreatePackage(nullptr, *Name("Values"));
    UObjectRedirector* Redirector =
        NewObject<UObjectRedirector>(Package, UObjectRedirector::StaticClass(), FName(TEXT("Old")), RF_Public);
    UPkgLoadTestThing* Outer =
        NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("Holder")), RF_Public);
    // The destination is nested under Holder so that the expected strings show ':' between Holder
    // and its subobject New, rather than the '.' used after the package.
    Redirector->DestinationObject =
        NewObject<UPkgLoadTestThing>(Outer, UPkgLoadTestThing::StaticClass(), FName(TEXT("New")), RF_Public);

    TMap<FString, FString> Full;
    EXPECT_TRUE(Redirector->GetNativePropertyValues(Full, 0));
    ASSERT_NE(Full.Find(TEXT("DestinationObject")), nullptr);
    EXPECT_EQ(*Full.Find(TEXT("DestinationObject")),
              FString(TEXT("PkgLoadTestThing ")) + Package->GetName() + TEXT(".Holder:New"));

    TMap<FString, FString> Relative;
    EXPECT_TRUE(Redirector->GetNativePropertyValues(Relative, PORT_PackageRelative));
    ASSERT_NE(Relative.Find(TEXT("DestinationObject")), nullptr);
    EXPECT_EQ(*Relative.Find(TEXT("DestinationObject")), FString(TEXT("PkgLoadTestThing Holder:New")));

    // Other objects have no native values.
    TMap<FString, FString> None;
    // An ordinary object returns false and leaves the map untouched, unlike a redirector.
    EXPECT_FALSE(Outer->GetNativePropertyValues(None, 0));
    EXPECT_EQ(None.Num(), 0);

    // A redirector without a destination still answers.
    Redirector->DestinationObject = nullptr;
    TMap<FString, FString> Empty;
    EXPECT_TRUE(Redirector->GetNativePropertyValues(Empty, 0));
    EXPECT_EQ(*Empty.Find(TEXT("DestinationObject")), FString(TEXT("None")));
}

// Each row says whether PreSave should end with the redirector transient; only a destination that
// is non-null, not transient and outside the transient package keeps it saveable.
TEST_F(ObjectRedirector, PreSaveMakesARedirectorToNothingTransient)
{
    enum EDestination
    {
        NoDestination,
        Ordinary,
        TransientDestination,
        InTransientPackage,
    };
    struct FCase
    {
        const char* What;
        EDestination Destination;
        bool bExpectTransient;
    };
    const FCase Cases[] = {
        {"no destination", NoDestination, true},
        {"ordinary destination", Ordinary, false},
        {"transient destination", TransientDestination, true},
        {"destination in the transient package", InTransientPackage, true},
    };
    UPackage* Package = CreatePackage(nullptr, *Name("PreSave"));
    int32 Index = 0;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // The running index gives each case's redirector and destination distinct names inside the
        // one shared package.
        ++Index;
        UObjectRedirector* Redirector = NewObject<UObjectRedirector>(
            Package, UObjectRedirector::StaticClass(), FName(*FString::Printf(TEXT("Old%d"), Index)), RF_Public);
        UObject* Destination = nullptr;
        if (Case.Destination != NoDestination)
        {
            // The fourth case puts an otherwise ordinary destination in the transient package, so
            // the outcome there depends on where the object lives, not on its own flags.
            UObject* Outer = Case.Destination == InTransientPackage ? GetTransientPackageObject() : Package;
            const EObjectFlags Flags =
                Case.Destination == TransientDestination ? EObjectFlags(RF_Public | RF_Transient) : RF_Public;
            Destination = NewObject<UPkgLoadTestThing>(Outer, UPkgLoadTestThing::StaticClass(),
                                                       FName(*FString::Printf(TEXT("PreSaveNew%d"), Index)), Flags);
        }
        Redirector->DestinationObject = Destination;
        // Clearing the dirty flag before each PreSave makes the dirtiness check reflect only that
        // case's call.
        Package->SetDirtyFlag(false);

        Redirector->PreSave();
        EXPECT_EQ(Redirector->HasAnyFlags(RF_Transient), Case.bExpectTransient);
        // Making it transient goes through Modify, which marks the package dirty.
        EXPECT_EQ(Package->IsDirty(), Case.bExpectTransient);
        if (Destination != nullptr)
        {
            // When the redirector becomes transient the destination is expected to carry
            // RF_Transient as well, and in the ordinary case neither does.
            EXPECT_EQ(Destination->HasAnyFlags(RF_Transient), Case.bExpectTransient);
        }
    }
}

// Three references to the same old object are saved, yet loading should follow the redirector only
// once and hand the same destination to all of them.
TEST_F(ObjectRedirector, LoadingFollowsARedirectorOnceForEveryReference)
{
    const FString AssetsName = Name("Assets");
    const FString ReferrerName = Name("Referrer");

    // The referrer was saved while the asset still lived under its old name.
    {
        UPackage* OldAssets = CreatePackage(nullptr, *AssetsName);
        UPkgLoadTestThing* OldThing = NewObject<UPkgLoadTestThing>(OldAssets, UPkgLoadTestThing::StaticClass(),
                                                                   FName(TEXT("OldName")), RF_Public);
        UPackage* Referrer = CreatePackage(nullptr, *ReferrerName);
        UPkgLoadTestThing* First = NewObject<UPkgLoadTestThing>(Referrer, UPkgLoadTestThing::StaticClass(),
                                                                FName(TEXT("First")), RF_Public);
        UPkgLoadTestThing* Second = NewObject<UPkgLoadTestThing>(Referrer, UPkgLoadTestThing::StaticClass(),
                                                                 FName(TEXT("Second")), RF_Public);
        First->Ref = OldThing;
        Second->Ref = OldThing;
        // The array element is a third reference to the same object, so following covers array
        // properties as well as single object properties.
        Second->Refs = {OldThing};
        SaveAndRetire(Referrer);
        // The old assets package is retired without being saved; the package written by
        // WriteMovedAsset is then the one that loading finds.
        Retire(OldAssets);
    }
    // Then the asset moved and left a redirector behind.
    WriteMovedAsset(AssetsName);

    int32 Followed = 0;
    // The lambda captures Followed by reference and checks that each followed object really is a
    // redirector.
    const auto Handle = GetOnRedirectorFollowed().AddLambda([&](const FString&, UObject* Object) {
        ++Followed;
        EXPECT_TRUE(Object->IsA(UObjectRedirector::StaticClass()));
    });
    UPackage* Referrer = LoadPackage(nullptr, *ReferrerName, 0);
    // The handler is removed straight after the load so that it no longer refers to this test's
    // locals once the test ends.
    GetOnRedirectorFollowed().RemoveByHandle(Handle);
    ASSERT_NE(Referrer, nullptr);

    UPkgLoadTestThing* First = Cast<UPkgLoadTestThing>(StaticFindObjectFast(nullptr, Referrer, FName(TEXT("First"))));
    UPkgLoadTestThing* Second =
        Cast<UPkgLoadTestThing>(StaticFindObjectFast(nullptr, Referrer, FName(TEXT("Second"))));
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    UPkgLoadTestThing* Resolved = Cast<UPkgLoadTestThing>(First->Ref);
    ASSERT_NE(Resolved, nullptr);
    EXPECT_EQ(Resolved->GetFName(), FName(TEXT("NewName")));
    EXPECT_EQ(Resolved->GetOutermost()->GetName(), AssetsName);
    // 1005 is the value the seed 5 in WriteMovedAsset leads to, showing the object's saved data
    // was loaded, not just its name.
    EXPECT_EQ(Resolved->Count, 1005);
    EXPECT_EQ(Second->Ref, Resolved);
    ASSERT_EQ(Second->Refs.Num(), 1);
    EXPECT_EQ(Second->Refs[0], Resolved);
    // A count of 1 rather than 3 shows the redirector is resolved once and its result reused for
    // later references.
    EXPECT_EQ(Followed, 1);

    // The redirector itself was loaded with its destination.
    UObjectRedirector* Redirector = Cast<UObjectRedirector>(
        StaticFindObjectFast(nullptr, Resolved->GetOutermost(), FName(TEXT("OldName"))));
    ASSERT_NE(Redirector, nullptr);
    EXPECT_EQ(Redirector->DestinationObject, Resolved);
}

TEST_F(ObjectRedirector, StaticLoadObjectReturnsTheDestinationOfTheRequestedClass)
{
    const FString AssetsName = Name("Moved");
    WriteMovedAsset(AssetsName);
    const FString OldPath = AssetsName + TEXT(".OldName");

    // Asking for the destination's class through the old path yields the destination object named
    // NewName, not the redirector.
    UObject* Loaded = StaticLoadObject(UPkgLoadTestThing::StaticClass(), nullptr, *OldPath);
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->GetClass(), UPkgLoadTestThing::StaticClass());
    EXPECT_EQ(Loaded->GetFName(), FName(TEXT("NewName")));
    EXPECT_EQ(Cast<UPkgLoadTestThing>(Loaded)->Count, 1005);

    // Asking for the redirector's own class gives the redirector; a class the destination is
    // not gives nothing.
    UObject* AsRedirector = StaticLoadObject(UObjectRedirector::StaticClass(), nullptr, *OldPath);
    ASSERT_NE(AsRedirector, nullptr);
    EXPECT_EQ(Cast<UObjectRedirector>(AsRedirector)->DestinationObject, Loaded);
    // UPkgLoadTestBulk matches neither the redirector nor its destination, so the load returns
    // null.
    EXPECT_EQ(StaticLoadObject(UPkgLoadTestBulk::StaticClass(), nullptr, *OldPath), nullptr);
}
} // namespace
