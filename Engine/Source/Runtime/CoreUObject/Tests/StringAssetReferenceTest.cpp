// String asset references: their text forms, finding and loading what they name (through
// redirectors left by moved assets), and asset pointers that resolve their path on demand.
#include "StringAssetTestFixtures.h"

#include "Containers/StringConv.h"
#include "UObject/Class.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

namespace
{
std::string Utf8(const FString& Text)
{
    const FWideToUtf8 Converted(*Text, Text.Len(), 0);
    return std::string(Converted.Get(), Converted.Length());
}
} // namespace

TEST(StringAssetReference, TextFormsAndCaseInsensitiveEquality)
{
    struct FCase
    {
        const TCHAR* Text;
        bool bOk;
        const TCHAR* Path;
        const TCHAR* Rest; // what the cursor is left on
    };
    const FCase Cases[] = {
        {TEXT("/Game/Maps/Level.Level"), true, TEXT("/Game/Maps/Level.Level"), TEXT("")},
        {TEXT("none,"), true, TEXT(""), TEXT(",")},
        {TEXT("Texture2D'/Game/T.T') tail"), true, TEXT("/Game/T.T"), TEXT(") tail")},
        {TEXT("Texture2D'/Game/T.T"), false, TEXT(""), nullptr},
        {TEXT("Texture2D''"), false, TEXT(""), nullptr},
        {TEXT(",/Game/A.A"), false, TEXT(""), nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Utf8(Case.Text));
        FStringAssetReference Value(TEXT("/Game/Old.Old"));
        const TCHAR* Cursor = Case.Text;
        EXPECT_EQ(Value.ImportTextItem(Cursor, 0, nullptr, nullptr), Case.bOk);
        EXPECT_EQ(Value.ToString(), FString(Case.Path));
        EXPECT_EQ(FString(Cursor), FString(Case.bOk ? Case.Rest : Case.Text));
    }

    // "None" in any case is the empty reference, which exports as "None".
    const FStringAssetReference FromNone(TEXT("nOnE"));
    EXPECT_FALSE(FromNone.IsValid());
    FString Text;
    EXPECT_TRUE(FromNone.ExportTextItem(Text, FStringAssetReference(), nullptr, 0, nullptr));
    EXPECT_EQ(Text, FString(TEXT("None")));
    Text.Empty();
    EXPECT_TRUE(FStringAssetReference(TEXT("/Game/A.B")).ExportTextItem(Text, FStringAssetReference(), nullptr, 0, nullptr));
    EXPECT_EQ(Text, FString(TEXT("/Game/A.B")));
    EXPECT_EQ(FStringAssetReference(static_cast<const UObject*>(nullptr)).ToString(), FString());

    EXPECT_EQ(FStringAssetReference(TEXT("/Game/Maps/Level.Level")), FStringAssetReference(TEXT("/game/MAPS/level.LEVEL")));
    EXPECT_NE(FStringAssetReference(TEXT("/Game/Maps/Level.Level")), FStringAssetReference(TEXT("/Game/Maps/Level.Other")));
    EXPECT_NE(FStringAssetReference(TEXT("/Game/A.A")), FStringAssetReference());
}

TEST_F(FStringAssetPackageTest, FindTargetFollowsARedirectorInMemory)
{
    UObjectRedirector* Redirector = nullptr;
    UPackage* Package = MakeMovedAsset(Name(TEXT("InMemory")), &Redirector);
    UObject* Destination = Redirector->DestinationObject;
    const FString Long = Package->GetName();

    EXPECT_EQ(FStringAssetReference(Long + TEXT(".OldName")).FindTarget(), Destination);
    EXPECT_EQ(FStringAssetReference(Long + TEXT(".NewName")).FindTarget(), Destination);
    EXPECT_EQ(FStringAssetReference(Long + TEXT(".Missing")).FindTarget(), nullptr);
    EXPECT_EQ(FStringAssetReference().FindTarget(), nullptr);
    // Already in memory: loading finds the same destination without a file.
    EXPECT_EQ(LoadReferencedObject(FStringAssetReference(Long + TEXT(".OldName"))), Destination);
    EXPECT_EQ(LoadReferencedObject(FStringAssetReference()), nullptr);

    // Searching is forbidden while the collector runs: nothing is found, nothing stops.
    GCollectorActive = true;
    UObject* WhileCollecting = FStringAssetReference(Long + TEXT(".NewName")).FindTarget();
    GCollectorActive = false;
    EXPECT_EQ(WhileCollecting, nullptr);
}

TEST_F(FStringAssetPackageTest, AssetPointerRetriesOnlyAfterTheTagAdvances)
{
    const FString Long = Name(TEXT("Late"));
    FAssetPtr Pointer;
    Pointer = FStringAssetReference(Long + TEXT(".Thing"));
    EXPECT_EQ(Pointer.Get(), nullptr);
    EXPECT_EQ(Pointer.GetTagAtLastTest(), FAssetPtr::GetCurrentTag());

    UPackage* Package = CreatePackage(nullptr, *Long);
    UObject* Thing = NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("Thing")), RF_Public);
    // Same tag: the failed attempt is not repeated.
    EXPECT_EQ(Pointer.Get(), nullptr);
    FAssetPtr::InvalidateTag();
    EXPECT_EQ(Pointer.Get(), Thing);
    EXPECT_EQ(Pointer.GetWeakPtr().Get(), Thing);
    EXPECT_EQ(Pointer.GetUniqueID(), FStringAssetReference(Thing));
}

TEST_F(FStringAssetPackageTest, ReferencesToAMovedAssetResolveToItsDestination)
{
    // Assets.OldName was moved to Assets.NewName and left a redirector behind.
    const FString AssetsName = Name(TEXT("Assets"));
    SaveAndRetire({MakeMovedAsset(AssetsName)});
    const FString OldPath = AssetsName + TEXT(".OldName");

    const FString ReferrerName = Name(TEXT("Referrer"));
    UPackage* Referrer = CreatePackage(nullptr, *ReferrerName);
    UStrAssetHolder* Holder =
        NewObject<UStrAssetHolder>(Referrer, UStrAssetHolder::StaticClass(), FName(TEXT("Holder")), RF_Public);
    Holder->Path = FStringAssetReference(OldPath);
    Holder->Asset = FStringAssetReference(OldPath);
    SaveAndRetire({Referrer});

    UPackage* Loaded = LoadPackage(nullptr, *ReferrerName, LoadFlag_None);
    ASSERT_NE(Loaded, nullptr);
    UStrAssetHolder* LoadedHolder =
        Cast<UStrAssetHolder>(StaticFindObjectFast(UStrAssetHolder::StaticClass(), Loaded, FName(TEXT("Holder"))));
    ASSERT_NE(LoadedHolder, nullptr);
    ASSERT_NE(LoadedHolder, Holder);
    EXPECT_EQ(LoadedHolder->Path.ToString(), OldPath);
    EXPECT_EQ(LoadedHolder->Asset.GetUniqueID().ToString(), OldPath);
    // Paths import nothing: the moved asset's package is not in memory yet.
    EXPECT_EQ(FindPackageByName(nullptr, *AssetsName), nullptr);
    EXPECT_EQ(LoadedHolder->Asset.Get(), nullptr);
    EXPECT_EQ(LoadedHolder->Path.FindTarget(), nullptr);

    UObject* Destination = LoadReferencedObject(LoadedHolder->Path);
    ASSERT_NE(Destination, nullptr);
    EXPECT_EQ(Destination->GetFName(), FName(TEXT("NewName")));
    EXPECT_EQ(Destination->GetOutermost()->GetName(), AssetsName);
    EXPECT_EQ(Cast<UPkgLoadTestThing>(Destination)->Count, 1007);

    // Loading read objects, so the pointer's failed attempt is stale and it tries again.
    EXPECT_EQ(LoadedHolder->Path.FindTarget(), Destination);
    EXPECT_EQ(LoadedHolder->Asset.Get(), Destination);
    // The pointer keeps the path it was given.
    EXPECT_EQ(LoadedHolder->Asset.GetUniqueID().ToString(), OldPath);
}
