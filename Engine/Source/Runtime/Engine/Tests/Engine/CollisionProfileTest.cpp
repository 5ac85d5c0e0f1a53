// The collision profile table as the engine ini gives it, and what applying a profile does to
// a component's collision settings.
#include "EngineTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/CollisionProfile.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    // The staged engine ini beside the test program's build tree.
    FString StagedBaseEngineIni()
    {
        // On Linux, /proc/self/exe resolves to the running test binary. Five parent_path calls
        // climb from <build>/Engine/Source/Runtime/Engine/EngineTests to <build>: Engine, then
        // Runtime, Source, Engine, and finally <build>. The ini is then read from
        // <build>/Stage/Engine/Config/BaseEngine.ini.
        const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe");
        // <build>/Engine/Source/Runtime/Engine/EngineTests
        const std::filesystem::path Ini = Exe.parent_path().parent_path().parent_path().parent_path().parent_path()
            / "Stage/Engine/Config/BaseEngine.ini";
        // The UTF-8 path text is widened so the config reader can take it as an FString.
        return FString(FUtf8ToWide(Ini.string().c_str()).Get());
    }

    // Each test starts from the process-wide collision profile table, reloaded from the staged
    // ini. The table is a singleton, so without this reload, profiles added by one test would
    // carry into the next.
    class CollisionProfileTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The object system has to be running before UCollisionProfile::Get or NewObject can
            // be used.
            StartObjectSystemForEngineTests();
            // The table of the process, reloaded from the staged engine ini.
            // The merging reader: "+Profiles" lines add to the array.
            FConfigFile File;
            // If the staged ini cannot be read, this fatal assertion ends SetUp, and the test body
            // is skipped.
            ASSERT_TRUE(File.CombineFile(StagedBaseEngineIni()));
            // The cache holds only the staged file, under a name that LoadConfig is then pointed
            // at.
            FConfigCacheIni Cache(EConfigCacheKind::InMemory);
            const FString Path(TEXT("CollisionProfileTestEngine.ini"));
            Cache.Add(Path, std::move(File));
            FConfigCacheIni* const Saved = GConfig;
            // LoadConfig reads through GConfig, so GConfig is pointed at the local cache only for
            // that one call.
            GConfig = &Cache;
            Table = UCollisionProfile::Get();
            // "+Profiles" lines append to the array, so it is emptied first; otherwise every SetUp
            // would add another copy of each ini profile.
            Table->Profiles.Reset();
            Table->LoadConfig(nullptr, *Path);
            // Cache is a local that is destroyed when SetUp returns, so GConfig must be restored
            // before then.
            GConfig = Saved;
            // LoadProfiles builds the name lookup from the Profiles array that was just read;
            // GetProfileRecord answers from that lookup.
            Table->LoadProfiles();
        }

        UCollisionProfile* Table = nullptr;
    };
}

TEST_F(CollisionProfileTest, TheEngineProfilesApplyTheirSettings)
{
    struct FCase
    {
        const TCHAR* Profile;
        ECollisionEnabled::Type Enabled;
        ECollisionChannel ObjectType;
        ECollisionResponse Response;
    };
    const FCase Cases[] = {
        {TEXT("BlockAll"), ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block},
        {TEXT("NoCollision"), ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore},
        {TEXT("OverlapAll"), ECollisionEnabled::QueryOnly, ECC_WorldStatic, ECR_Overlap},
        {TEXT("OverlapAllDynamic"), ECollisionEnabled::QueryOnly, ECC_WorldDynamic, ECR_Overlap},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Profile));
        // Each case gets a fresh component, so the settings applied in one case cannot leak into
        // the next.
        UPrimitiveComponent* const Component = NewObject<UPrimitiveComponent>(GetTransientPackageObject());
        // Start from settings unlike every profile.
        Component->SetCollisionObjectType(ECC_Vehicle);
        Component->BodyInstance.CollisionEnabled = ECollisionEnabled::QueryOnly;
        Component->SetCollisionResponseToAllChannels(ECR_Overlap);
        Component->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore);

        // Applying a known profile must replace all four starting settings: object type, enabled
        // state, the all-channel response and the Pawn override.
        Component->SetCollisionProfileName(FName(C.Profile));

        EXPECT_EQ(Component->GetCollisionProfileName(), FName(C.Profile));
        EXPECT_EQ(Component->BodyInstance.CollisionEnabled, C.Enabled);
        EXPECT_EQ(Component->GetCollisionObjectType(), C.ObjectType);
        // The loop checks every channel from WorldStatic to Destructible inclusive. The channel
        // number streamed with a failure shows which one differs.
        for (int32 Channel = ECC_WorldStatic; Channel <= ECC_Destructible; ++Channel)
        {
            EXPECT_EQ(Component->GetCollisionResponseToChannel(ECollisionChannel(Channel)), C.Response) << Channel;
        }
    }
}

TEST_F(CollisionProfileTest, CustomAndUnknownNamesKeepTheComponentsSettings)
{
    for (const TCHAR* Name : {TEXT("Custom"), TEXT("NoSuchProfile")})
    {
        SCOPED_TRACE(Utf8(Name));
        UPrimitiveComponent* const Component = NewObject<UPrimitiveComponent>(GetTransientPackageObject());
        // The component starts from OverlapAllDynamic (QueryOnly, WorldDynamic, Overlap) with Pawn
        // changed to Block. Keeping those values proves that neither name resets anything.
        Component->SetCollisionProfileName(FName(TEXT("OverlapAllDynamic")));
        Component->SetCollisionResponseToChannel(ECC_Pawn, ECR_Block);

        Component->SetCollisionProfileName(FName(Name));

        EXPECT_EQ(Component->GetCollisionProfileName(), FName(TEXT("Custom")));
        EXPECT_EQ(Component->BodyInstance.CollisionEnabled, ECollisionEnabled::QueryOnly);
        EXPECT_EQ(Component->GetCollisionObjectType(), ECC_WorldDynamic);
        EXPECT_EQ(Component->GetCollisionResponseToChannel(ECC_Pawn), ECR_Block);
        EXPECT_EQ(Component->GetCollisionResponseToChannel(ECC_Camera), ECR_Overlap);
    }
    // "Custom" is never a profile of the table.
    FCollisionResponseTemplate Template;
    // A lookup of "Custom" fails even after the component has been given that name.
    EXPECT_FALSE(Table->GetProfileRecord(FName(TEXT("Custom")), Template));
    EXPECT_FALSE(Table->GetProfileRecord(NAME_None, Template));
    EXPECT_TRUE(Table->GetProfileRecord(FName(TEXT("BlockAll")), Template));
}

// Five templates go in: "Twice" first as QueryOnly and later as QueryAndPhysics, "Custom", one
// whose object type is the Camera trace channel, and one with an unknown channel name. After
// loading, the later "Twice" entry is the only one left, "Custom" and the Camera one are gone, and
// the unknown channel name is skipped while the Pawn override still applies.
TEST_F(CollisionProfileTest, LoadingDropsDuplicatesCustomAndProfilesOfTraceTypes)
{
    FCollisionResponseTemplate First;
    First.Name = FName(TEXT("Twice"));
    First.CollisionEnabled = ECollisionEnabled::QueryOnly;
    FCollisionResponseTemplate Second = First;
    Second.CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    FCollisionResponseTemplate Custom = First;
    Custom.Name = FName(TEXT("Custom"));
    FCollisionResponseTemplate TraceType = First;
    TraceType.Name = FName(TEXT("OnACamera"));
    TraceType.ObjectTypeName = FName(TEXT("Camera"));
    FCollisionResponseTemplate Unknown = First;
    Unknown.Name = FName(TEXT("WithUnknownResponse"));
    Unknown.CustomResponses.Add(FResponseChannel{FName(TEXT("NotAChannel")), ECR_Ignore});
    Unknown.CustomResponses.Add(FResponseChannel{FName(TEXT("Pawn")), ECR_Overlap});

    // "Custom" sits between the two "Twice" entries, so dropping it must not upset which duplicate
    // survives.
    Table->Profiles.Add(First);
    Table->Profiles.Add(Custom);
    Table->Profiles.Add(Second);
    Table->Profiles.Add(TraceType);
    Table->Profiles.Add(Unknown);
    Table->LoadProfiles();

    FCollisionResponseTemplate Found;
    ASSERT_TRUE(Table->GetProfileRecord(FName(TEXT("Twice")), Found));
    EXPECT_EQ(Found.CollisionEnabled, ECollisionEnabled::QueryAndPhysics);
    int32 Twice = 0;
    for (const FCollisionResponseTemplate& Profile : Table->Profiles)
    {
        Twice += Profile.Name == FName(TEXT("Twice")) ? 1 : 0;
    }
    EXPECT_EQ(Twice, 1);
    EXPECT_FALSE(Table->GetProfileRecord(FName(TEXT("Custom")), Found));
    EXPECT_FALSE(Table->GetProfileRecord(FName(TEXT("OnACamera")), Found));
    ASSERT_TRUE(Table->GetProfileRecord(FName(TEXT("WithUnknownResponse")), Found));
    EXPECT_EQ(Found.ResponseToChannels.GetResponse(ECC_Pawn), ECR_Overlap);
    // A channel with no custom response keeps the template's default of Block.
    EXPECT_EQ(Found.ResponseToChannels.GetResponse(ECC_WorldStatic), ECR_Block);
}

TEST(CollisionResponseContainer, ChannelsOutOfRangeAndTheMinimum)
{
    FCollisionResponseContainer Container(ECR_Block);
    // SetResponse reports false for this channel, yet the read that follows gives Ignore.
    EXPECT_FALSE(Container.SetResponse(ECC_OverlapAll_Deprecated, ECR_Ignore));
    EXPECT_EQ(Container.GetResponse(ECC_OverlapAll_Deprecated), ECR_Ignore);
    EXPECT_TRUE(Container.SetResponse(ECC_GameTraceChannel18, ECR_Overlap));
    // CreateMinContainer keeps the lesser response on each channel, in the order Ignore, then
    // Overlap, then Block. So Block with Overlap gives Overlap, Overlap with Overlap on
    // GameTraceChannel18 stays Overlap, and Block with Ignore gives Ignore.
    const FCollisionResponseContainer Min =
        FCollisionResponseContainer::CreateMinContainer(Container, FCollisionResponseContainer(ECR_Overlap));
    EXPECT_EQ(Min.GetResponse(ECC_WorldStatic), ECR_Overlap);
    EXPECT_EQ(Min.GetResponse(ECC_GameTraceChannel18), ECR_Overlap);
    const FCollisionResponseContainer MinIgnore =
        FCollisionResponseContainer::CreateMinContainer(Container, FCollisionResponseContainer(ECR_Ignore));
    EXPECT_EQ(MinIgnore.GetResponse(ECC_Pawn), ECR_Ignore);
}
