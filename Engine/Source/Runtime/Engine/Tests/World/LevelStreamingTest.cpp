// Streaming levels: their predicates and package names, loading a level from a map file and
// showing and hiding it with its events, instances, the latent stream action, and the
// streaming volumes that switch levels by the players' view positions.
#include "../Engine/MapLoadTestSupport.h"
#include "../GameFramework/ActorTestSupport.h"
#include "../../../CoreUObject/Tests/PackageSaver.h"
#include "../../../CoreUObject/Tests/ParamBlockTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/LevelStreamingVolume.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/WorldSettings.h"
#include "GameFramework/PlayerController.h"
#include "UObject/AsyncLoading.h"
#include "UObject/Function.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/UObjectHash.h"
#include "UObject/ReflectionTraits.h"

#include <vector>

// Records the streaming events it is bound to, in order.
class ULevelEventProbe : public UObject
{
    // VT_DECLARE_CLASS registers the probe with the reflection system. The four handler names
    // bound by name in Listen must match the VT_FUNCTION entries given to VT_IMPLEMENT_CLASS
    // further down.
    VT_DECLARE_CLASS(ULevelEventProbe, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ULevelEventProbe(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Each handler appends one fixed label, so Events reads back as the order in which the
    // streaming level fired its events. Tests compare it with whole vectors such as {"Loaded",
    // "Shown"}.
    void Loaded() { Events.push_back("Loaded"); }
    void Unloaded() { Events.push_back("Unloaded"); }
    void Shown() { Events.push_back("Shown"); }
    void Hidden() { Events.push_back("Hidden"); }

    // Binds this probe to all four multicast events of one streaming level. All of them feed the
    // same Events vector, so a probe that listens to several streaming levels sees their events
    // interleaved. RequestsThatNeedNoDiskLoad expects {"Loaded", "Loaded"} for exactly that
    // reason.
    void Listen(ULevelStreaming* Streaming)
    {
        // Delegates are bound by object and function name, not by pointer, so each FName here has
        // to spell a VT_FUNCTION entry exactly.
        Streaming->OnLevelLoaded.Add(FScriptDelegate(this, FName(TEXT("Loaded"))));
        Streaming->OnLevelUnloaded.Add(FScriptDelegate(this, FName(TEXT("Unloaded"))));
        Streaming->OnLevelShown.Add(FScriptDelegate(this, FName(TEXT("Shown"))));
        Streaming->OnLevelHidden.Add(FScriptDelegate(this, FName(TEXT("Hidden"))));
    }

    // The probe never clears this itself. LevelStreamingLoadTest creates a fresh probe in each
    // SetUp, so each test starts with an empty list.
    std::vector<std::string> Events;
};

// Keeps every streaming status it is told.
class AStreamingStatusController : public APlayerController
{
    // A player controller that records the streaming notices it is sent instead of acting on them.
    // Tests count its Statuses entries to see how many notices an update sent.
    VT_DECLARE_CLASS(AStreamingStatusController, APlayerController, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AStreamingStatusController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // One record per call of ClientUpdateLevelStreamingStatus_Implementation. It keeps every
    // argument, so tests can check the package, the three flags and the LOD index of each notice.
    struct FStatus
    {
        FName PackageName;
        bool bLoaded;
        bool bVisible;
        bool bBlock;
        int32 LODIndex;
    };
    // Does not call the base implementation; it only records. The volume tests rely on one entry
    // per change of state and none when an update changes nothing.
    void ClientUpdateLevelStreamingStatus_Implementation(FName PackageName, bool bNewShouldBeLoaded,
                                                         bool bNewShouldBeVisible, bool bNewShouldBlockOnLoad,
                                                         int32 LODIndex) override
    {
        Statuses.push_back({PackageName, bNewShouldBeLoaded, bNewShouldBeVisible, bNewShouldBlockOnLoad, LODIndex});
    }
    // Appended in call order: index 0 is the first notice since the controller was spawned.
    std::vector<FStatus> Statuses;
};

// A streaming volume whose inside is an axis-aligned box around its location.
class ABoxStreamingVolume : public ALevelStreamingVolume
{
    // The box test below replaces the brush test of ALevelStreamingVolume. StreamingVolumeDefaults
    // shows that the base volume holds no point without a collision body.
    VT_DECLARE_CLASS(ABoxStreamingVolume, ALevelStreamingVolume, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ABoxStreamingVolume(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Decides containment with per-axis arithmetic, so tests need no physics. SphereRadius is
    // ignored. With Centre (0,0,0) and HalfExtent 100, the point (5000,0,0) has |X| = 5000 > 100
    // and is outside, while (0,0,10) is inside on all three axes.
    bool EncompassesPoint(const FVector& Point, float SphereRadius, float* OutDistanceToPoint) const override
    {
        (void)SphereRadius;
        // Counted on every call, whether or not a distance is wanted.
        // VolumesStopBeingAskedOnceAllSettingsAreOn reads this count to see which volumes an
        // update skipped.
        ++Tests;
        // The comparisons are inclusive, so a point exactly HalfExtent from the centre on an axis
        // still counts as inside.
        const bool bInside = FMath::Abs(Point.X - Centre.X) <= HalfExtent && FMath::Abs(Point.Y - Centre.Y) <= HalfExtent
                             && FMath::Abs(Point.Z - Centre.Z) <= HalfExtent;
        // The distance written is only 0 inside and 1 outside; it is not a real distance to the
        // box.
        if (OutDistanceToPoint != nullptr)
        {
            *OutDistanceToPoint = bInside ? 0.f : 1.f;
        }
        return bInside;
    }

    // The box is centred on this field, not on the actor's transform, so moving the actor does not
    // move the box. AddVolume sets it.
    FVector Centre = FVector(0.f);
    // Half the edge length on every axis: by default the box spans -100 to 100 around Centre.
    float HalfExtent = 100.f;
    // mutable so that the const EncompassesPoint can count its calls.
    mutable int32 Tests = 0;
};

namespace
{
// One flag set shared by all four probe functions registered below, so the handlers are all
// registered alike.
constexpr uint32 ProbeFunction = 0x00000001u | 0x00020000u;
}

// Registers Loaded, Unloaded, Shown and Hidden as reflected functions, which is how the name-based
// delegates in Listen reach them. The other two classes are registered without functions; their
// overrides are ordinary virtual calls.
VT_IMPLEMENT_CLASS(ULevelEventProbe, UObject,
    VT_FUNCTION(Loaded, ProbeFunction)
    VT_FUNCTION(Unloaded, ProbeFunction)
    VT_FUNCTION(Shown, ProbeFunction)
    VT_FUNCTION(Hidden, ProbeFunction))
VT_IMPLEMENT_CLASS(AStreamingStatusController, UObject)
VT_IMPLEMENT_CLASS(ABoxStreamingVolume, UObject)

namespace
{
using Events = std::vector<std::string>;

// Creates a streaming level of class T owned by World, points it at Package and appends it to
// World->StreamingLevels. UpdateLevelStreaming, UpdateStreamingVolumes, FindForLevel and the
// Broadcast functions all search that list. Tests that want a streaming level outside the list
// call NewObject directly.
template <class T>
T* NewStreaming(UWorld* World, const FString& Package)
{
    T* Streaming = NewObject<T>(World, T::StaticClass());
    Streaming->SetLevelPackage(FName(*Package));
    World->StreamingLevels.Add(Streaming);
    return Streaming;
}

// ---------------------------------------------------------------- objects and names

class LevelStreamingObjectTest : public TickTest::TickTestBase
{
};

// Each row sets three input flags on a new streaming level and checks the three answers. Vazaza
// rows show that WantsVisible follows bShouldBeVisible even when bShouldBeLoaded is false (row 1).
// AlwaysLoaded always wants loading and is always resident; in game and play-in-editor worlds it
// follows bShouldBeVisible, in editor worlds bShouldBeVisibleInEditor (rows 7 and 8). Persistent
// wants both regardless of the flags.
TEST_F(LevelStreamingObjectTest, PredicatesOfEachClassInGameAndEditorWorlds)
{
    // Inputs first, then the three expected answers, in the order the loop checks them.
    struct FCase
    {
        UClass* Class;
        uint8 WorldKind;
        bool bShouldBeLoaded;
        bool bShouldBeVisible;
        bool bVisibleInEditor;
        bool bWantsLoaded;
        bool bWantsVisible;
        bool bAlwaysResident;
    };
    // Row 7 traced: AlwaysLoaded in an editor world with bShouldBeVisible true and
    // bShouldBeVisibleInEditor false gives WantsVisible false. Row 8 reverses both inputs and
    // gives true.
    const FCase Cases[] = {
        {ULevelStreamingVazaza::StaticClass(), EWorldKind::Game, false, true, true, false, true, false},
        {ULevelStreamingVazaza::StaticClass(), EWorldKind::Game, true, false, true, true, false, false},
        {ULevelStreamingVazaza::StaticClass(), EWorldKind::Editor, true, true, false, true, true, false},
        {ULevelStreamingAlwaysLoaded::StaticClass(), EWorldKind::Game, false, true, false, true, true, true},
        {ULevelStreamingAlwaysLoaded::StaticClass(), EWorldKind::Game, false, false, true, true, false, true},
        {ULevelStreamingAlwaysLoaded::StaticClass(), EWorldKind::PlayInEditor, false, true, false, true, true, true},
        {ULevelStreamingAlwaysLoaded::StaticClass(), EWorldKind::Editor, false, true, false, true, false, true},
        {ULevelStreamingAlwaysLoaded::StaticClass(), EWorldKind::Editor, false, false, true, true, true, true},
        {ULevelStreamingPersistent::StaticClass(), EWorldKind::Game, false, false, false, true, true, false},
    };
    // The same fixture world is reused for every row, so its kind is set per row before the object
    // is created.
    for (const FCase& C : Cases)
    {
        // The answers depend on the kind of the world that owns the streaming level, not on the
        // streaming level alone.
        World->WorldKind = C.WorldKind;
        ULevelStreaming* Streaming = NewObject<ULevelStreaming>(World, C.Class);
        Streaming->bShouldBeLoaded = C.bShouldBeLoaded;
        Streaming->bShouldBeVisible = C.bShouldBeVisible;
        Streaming->bShouldBeVisibleInEditor = C.bVisibleInEditor;
        // The label names class and kind, so a failing row can be told apart from the others in
        // the output.
        const std::string Label = Utf8(C.Class->GetName()) + " kind " + std::to_string(C.WorldKind);
        EXPECT_EQ(Streaming->WantsLoaded(), C.bWantsLoaded) << Label;
        EXPECT_EQ(Streaming->WantsVisible(), C.bWantsVisible) << Label;
        EXPECT_EQ(Streaming->IsAlwaysResident(), C.bAlwaysResident) << Label;
    }
    // GetWorld comes from the outer chain: an object created in World reports World, while the
    // class default object has no world outer and reports null.
    EXPECT_EQ(NewObject<ULevelStreamingVazaza>(World, ULevelStreamingVazaza::StaticClass())->GetWorld(), World);
    EXPECT_EQ(ULevelStreamingVazaza::StaticClass()->GetDefaultObject()->GetWorld(), nullptr);
}

// Covers the names derived from SetLevelPackage and the choice of package by CurrentLodIndex.
TEST_F(LevelStreamingObjectTest, PackageNamesAndLodChoice)
{
    ULevelStreaming* Streaming = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    // The world asset path repeats the last path part as the object name: "/Game/Maps/Sub" gives
    // "/Game/Maps/Sub.Sub".
    EXPECT_EQ(Streaming->WorldAsset.GetUniqueID().ToString(), FString(TEXT("/Game/Maps/Sub.Sub")));
    EXPECT_EQ(Streaming->GetLevelPackageName(), FString(TEXT("/Game/Maps/Sub")));
    EXPECT_EQ(Streaming->GetLevelPackageFName(), FName(TEXT("/Game/Maps/Sub")));
    // NAME_None clears the package, and reading it back gives NAME_None, not an empty path.
    Streaming->SetLevelPackage(NAME_None);
    EXPECT_EQ(Streaming->GetLevelPackageFName(), FName(NAME_None));
    // Restored so the LOD cases below fall back to a real package.
    Streaming->SetLevelPackage(FName(TEXT("/Game/Maps/Sub")));

    const FName Lod0(TEXT("/Game/Maps/Sub_LOD0"));
    const FName Lod1(TEXT("/Game/Maps/Sub_LOD1"));
    const FName Source0(TEXT("/Game/Maps/Src_LOD0"));
    const FName ToLoad(TEXT("/Game/Maps/Original"));
    struct FCase
    {
        int32 LodIndex;
        int32 NumSources;
        FName ExpectedPackage;
        FName ExpectedSource;
    };
    // With two LOD names, index -1 and index 2 are both outside 0..1, so the base package is
    // chosen and PackageNameToLoad is the source. Index 0 picks Sub_LOD0 with Source0. Index 1 has
    // no second source and gives NAME_None, as does index 0 with no sources at all.
    const FCase Cases[] = {
        {-1, 1, FName(TEXT("/Game/Maps/Sub")), ToLoad},
        {2, 1, FName(TEXT("/Game/Maps/Sub")), ToLoad},
        {0, 1, Lod0, Source0},
        {1, 1, Lod1, FName(NAME_None)},
        {0, 0, Lod0, FName(NAME_None)},
    };
    // Set once for all rows; only the index and the source list change per row.
    Streaming->LODPackageNames = {Lod0, Lod1};
    Streaming->PackageNameToLoad = ToLoad;
    for (const FCase& C : Cases)
    {
        Streaming->CurrentLodIndex = C.LodIndex;
        // Emptied first so that NumSources alone decides the list, rather than entries left over
        // from the previous row.
        Streaming->LodSourcePackageNames.Empty();
        if (C.NumSources > 0)
        {
            Streaming->LodSourcePackageNames.Add(Source0);
        }
        EXPECT_EQ(Streaming->GetActiveLodPackage(), C.ExpectedPackage) << C.LodIndex;
        EXPECT_EQ(Streaming->GetActiveLodSourcePackage(), C.ExpectedSource) << C.LodIndex;
    }
}

// ApplyPlayInEditorNames(3) puts "VTDPIE_3_" in front of the last path part: "/Game/Maps/Sub"
// becomes "/Game/Maps/VTDPIE_3_Sub". PackageNameToLoad keeps the unprefixed name, so the file that
// is read stays the source package.
TEST_F(LevelStreamingObjectTest, PlayInEditorNamesKeepTheSourcePackages)
{
    ULevelStreaming* Streaming = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    Streaming->LODPackageNames = {FName(TEXT("/Game/Maps/Sub_LOD0")), FName(TEXT("/Game/Maps/VTDPIE_7_Sub_LOD1"))};
    Streaming->ApplyPlayInEditorNames(3);
    EXPECT_EQ(Streaming->GetLevelPackageName(), FString(TEXT("/Game/Maps/VTDPIE_3_Sub")));
    EXPECT_EQ(Streaming->WorldAsset.GetUniqueID().ToString(), FString(TEXT("/Game/Maps/VTDPIE_3_Sub.VTDPIE_3_Sub")));
    EXPECT_EQ(Streaming->PackageNameToLoad, FName(TEXT("/Game/Maps/Sub")));
    ASSERT_EQ(Streaming->LODPackageNames.Num(), 2);
    // The first LOD name is prefixed like the level package.
    EXPECT_EQ(Streaming->LODPackageNames[0], FName(TEXT("/Game/Maps/VTDPIE_3_Sub_LOD0")));
    // A name that already has a play-in-editor prefix keeps it.
    EXPECT_EQ(Streaming->LODPackageNames[1], FName(TEXT("/Game/Maps/VTDPIE_7_Sub_LOD1")));
    // One source entry per LOD name is filled in, and each keeps the name from before prefixing.
    ASSERT_EQ(Streaming->LodSourcePackageNames.Num(), 2);
    EXPECT_EQ(Streaming->LodSourcePackageNames[0], FName(TEXT("/Game/Maps/Sub_LOD0")));

    // A second application keeps the package to load and the prefixed names.
    Streaming->ApplyPlayInEditorNames(3);
    EXPECT_EQ(Streaming->GetLevelPackageName(), FString(TEXT("/Game/Maps/VTDPIE_3_Sub")));
    EXPECT_EQ(Streaming->PackageNameToLoad, FName(TEXT("/Game/Maps/Sub")));
}

// PostLoad turns the deprecated PackageName path into the world asset reference, and in a game
// world copies the initial flags into the current ones.
TEST_F(LevelStreamingObjectTest, PostLoadConvertsTheDeprecatedPackageName)
{
    // The game kind is needed for the copy of the initial state;
    // AMapLoadBringsInItsStreamedLevelsAsStored relies on the same rule.
    World->WorldKind = EWorldKind::Game;
    ULevelStreamingVazaza* Streaming = NewObject<ULevelStreamingVazaza>(World, ULevelStreamingVazaza::StaticClass());
    Streaming->PackageName = FName(TEXT("/Game/Maps/Old"));
    Streaming->bInitiallyLoaded = true;
    Streaming->bInitiallyVisible = false;
    // Set true only to show that PostLoad overwrites it: bInitiallyVisible false wins.
    Streaming->bShouldBeVisible = true;
    Streaming->PostLoad();
    // "/Game/Maps/Old" becomes "/Game/Maps/Old.Old", the same form SetLevelPackage produces.
    EXPECT_EQ(Streaming->WorldAsset.GetUniqueID().ToString(), FString(TEXT("/Game/Maps/Old.Old")));
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_FALSE(Streaming->bShouldBeVisible);

    // A short deprecated name is no package path: nothing to convert.
    ULevelStreamingVazaza* Short = NewObject<ULevelStreamingVazaza>(World, ULevelStreamingVazaza::StaticClass());
    Short->PackageName = FName(TEXT("Old"));
    Short->PostLoad();
    // An invalid unique ID means WorldAsset was left unset.
    EXPECT_FALSE(Short->WorldAsset.GetUniqueID().IsValid());
}

// CreateInstance keeps only the last part of the given name and places it under the template's
// package path, so "/Other/Path/Copy" becomes "/Game/Maps/Copy". The instance loads the template's
// package, copies its transform, starts unloaded and hidden although the template wants both, is
// transient, and is appended to World's list.
TEST_F(LevelStreamingObjectTest, InstancesTakeUniqueNamesUnderTheLevelsPath)
{
    ULevelStreaming* Template = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    Template->bShouldBeLoaded = true;
    Template->bShouldBeVisible = true;
    Template->LevelTransform.SetTranslation(FVector(10.f, 20.f, 30.f));

    ULevelStreaming* Instance = Template->CreateInstance(TEXT("/Other/Path/Copy"));
    ASSERT_NE(Instance, nullptr);
    EXPECT_EQ(Instance->GetClass(), ULevelStreamingVazaza::StaticClass());
    EXPECT_EQ(Instance->GetOuter(), World);
    EXPECT_TRUE(Instance->HasAnyFlags(RF_Transient));
    EXPECT_EQ(Instance->GetLevelPackageName(), FString(TEXT("/Game/Maps/Copy")));
    EXPECT_EQ(Instance->PackageNameToLoad, FName(TEXT("/Game/Maps/Sub")));
    EXPECT_FALSE(Instance->bShouldBeLoaded);
    EXPECT_FALSE(Instance->bShouldBeVisible);
    EXPECT_EQ(Instance->LevelTransform.GetTranslation(), FVector(10.f, 20.f, 30.f));
    // Template plus instance: the list grew from 1 to 2.
    EXPECT_EQ(World->StreamingLevels.Num(), 2);

    // The same name again is refused and changes nothing.
    EXPECT_EQ(Template->CreateInstance(TEXT("Copy")), nullptr);
    EXPECT_EQ(World->StreamingLevels.Num(), 2);

    // An instance of an instance loads from the original package; the prefix goes first.
    World->StreamingLevelsPrefix = TEXT("VTDPIE_1_");
    // Created from the instance, not the template. The prefix also makes the name "VTDPIE_1_Copy",
    // which differs from the first "Copy" and is therefore accepted.
    ULevelStreaming* Second = Instance->CreateInstance(TEXT("Copy"));
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(Second->GetLevelPackageName(), FString(TEXT("/Game/Maps/VTDPIE_1_Copy")));
    // Taken from the instance's PackageNameToLoad, so a chain of instances always points back to
    // "/Game/Maps/Sub", never to "/Game/Maps/Copy".
    EXPECT_EQ(Second->PackageNameToLoad, FName(TEXT("/Game/Maps/Sub")));

    // Without a world there is nothing to add to.
    ULevelStreaming* Orphan = NewObject<ULevelStreamingVazaza>(GetTransientPackageObject(), ULevelStreamingVazaza::StaticClass());
    EXPECT_EQ(Orphan->CreateInstance(TEXT("Any")), nullptr);
}

// Calls the reflected functions through ProcessEvent, as script would, instead of the C++ methods.
TEST_F(LevelStreamingObjectTest, ScriptsReachInstancesAndTheLoadedAndVisibleQuestions)
{
    ULevelStreaming* Streaming = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    UClass* Class = ULevelStreaming::StaticClass();
    UFunction* Loaded = Class->FindFunctionByName(FName(TEXT("IsLevelLoaded")));
    UFunction* Visible = Class->FindFunctionByName(FName(TEXT("IsLevelVisible")));
    UFunction* Create = Class->FindFunctionByName(FName(TEXT("CreateInstance")));
    ASSERT_NE(Loaded, nullptr);
    ASSERT_NE(Visible, nullptr);
    ASSERT_NE(Create, nullptr);

    // Builds a parameter block laid out for Function, runs it on Streaming, and reads the bool in
    // the "ReturnValue" slot.
    auto Ask = [&](UFunction* Function) {
        FParamBlock Block(Function);
        Streaming->ProcessEvent(Function, Block.Bytes);
        return Block.At<bool>(TEXT("ReturnValue"));
    };
    // Before any level is assigned, LoadedLevel is null, so neither question holds.
    EXPECT_FALSE(Ask(Loaded));
    EXPECT_FALSE(Ask(Visible));
    ULevel* Level = NewObject<ULevel>(World);
    Streaming->LoadedLevel = Level;
    // Loaded depends only on LoadedLevel being set; visibility still waits for the level's
    // bIsVisible.
    EXPECT_TRUE(Ask(Loaded));
    EXPECT_FALSE(Ask(Visible));
    Level->bIsVisible = true;
    EXPECT_TRUE(Ask(Visible));

    // The parameter is looked up by its reflected name "UniqueInstanceName", and the result is
    // read as a pointer from "ReturnValue".
    FParamBlock Block(Create);
    Block.At<FString>(TEXT("UniqueInstanceName")) = TEXT("Copy");
    Streaming->ProcessEvent(Create, Block.Bytes);
    ULevelStreaming* Instance = Block.At<ULevelStreaming*>(TEXT("ReturnValue"));
    ASSERT_NE(Instance, nullptr);
    // Same naming rule as in the direct call: the short name under the template's package path.
    EXPECT_EQ(Instance->GetLevelPackageName(), FString(TEXT("/Game/Maps/Copy")));
}

// FindForLevel goes through the level's OwningWorld and returns the streaming level in that
// world's list whose LoadedLevel is this level. It returns null for a null level, for a level with
// no owning world, and when no entry holds the level.
TEST_F(LevelStreamingObjectTest, FindForLevelLooksInTheLevelsOwningWorld)
{
    ULevelStreaming* Streaming = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    ULevel* Level = NewObject<ULevel>(World);
    EXPECT_EQ(ULevelStreaming::FindForLevel(nullptr), nullptr);
    EXPECT_EQ(ULevelStreaming::FindForLevel(Level), nullptr) << "no owning world";
    Level->OwningWorld = World;
    EXPECT_EQ(ULevelStreaming::FindForLevel(Level), nullptr) << "not loaded by any streaming level";
    Streaming->LoadedLevel = Level;
    EXPECT_EQ(ULevelStreaming::FindForLevel(Level), Streaming);
    // Another world's list is not searched.
    UWorld* Other = NewWorld();
    Level->OwningWorld = Other;
    EXPECT_EQ(ULevelStreaming::FindForLevel(Level), nullptr);
}

// The Broadcast functions select streaming levels by package name within one world, so every entry
// for "/Game/Maps/Sub" fires and the "/Game/Maps/Other" entry stays silent. The bool picks
// Loaded/Unloaded or Shown/Hidden.
TEST_F(LevelStreamingObjectTest, EventsReachEveryStreamingLevelOfThePackage)
{
    ULevelStreaming* First = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    ULevelStreaming* Second = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    ULevelStreaming* Other = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Other"));
    ULevelEventProbe* ProbeFirst = NewObject<ULevelEventProbe>(GetTransientPackageObject(), ULevelEventProbe::StaticClass());
    ULevelEventProbe* ProbeSecond = NewObject<ULevelEventProbe>(GetTransientPackageObject(), ULevelEventProbe::StaticClass());
    ULevelEventProbe* ProbeOther = NewObject<ULevelEventProbe>(GetTransientPackageObject(), ULevelEventProbe::StaticClass());
    ProbeFirst->Listen(First);
    ProbeSecond->Listen(Second);
    ProbeOther->Listen(Other);

    const FName Sub(TEXT("/Game/Maps/Sub"));
    ULevelStreaming::BroadcastLoadedEvents(World, Sub, true);
    ULevelStreaming::BroadcastVisibilityEvents(World, Sub, true);
    ULevelStreaming::BroadcastVisibilityEvents(World, Sub, false);
    ULevelStreaming::BroadcastLoadedEvents(World, Sub, false);
    // Events arrive in the order of the four Broadcast calls, and each matching streaming level
    // fires each one once.
    const Events Expected = {"Loaded", "Shown", "Hidden", "Unloaded"};
    EXPECT_EQ(ProbeFirst->Events, Expected);
    EXPECT_EQ(ProbeSecond->Events, Expected);
    EXPECT_TRUE(ProbeOther->Events.empty());
}

// ---------------------------------------------------------------- usage settings

TEST(StreamingVolumeSettings, UsageTable)
{
    // Each usage is expanded into three flags. AllSettingsEnabled is true only when visibility and
    // blocking are both on, which among these rows holds only for SVB_VisibilityBlockingOnLoad.
    struct FCase
    {
        uint8 Usage;
        bool bVisible;
        bool bBlock;
        bool bAffectsVisibility;
    };
    const FCase Cases[] = {
        {SVB_Loading, false, false, false},
        {SVB_LoadingAndVisibility, true, false, true},
        {SVB_VisibilityBlockingOnLoad, true, true, true},
        {SVB_BlockingOnLoad, false, true, false},
        {SVB_LoadingNotVisible, false, false, true},
    };
    for (const FCase& C : Cases)
    {
        const FStreamingVolumeSettings Settings(C.Usage);
        EXPECT_EQ(Settings.bShouldBeVisible, C.bVisible) << int(C.Usage);
        EXPECT_EQ(Settings.bShouldBlockOnLoad, C.bBlock) << int(C.Usage);
        EXPECT_EQ(Settings.bAffectsVisibility, C.bAffectsVisibility) << int(C.Usage);
        EXPECT_EQ(Settings.AllSettingsEnabled(), C.bVisible && C.bBlock) << int(C.Usage);
    }

    // |= ORs flag by flag. BlockingOnLoad gives block, and LoadingNotVisible adds
    // bAffectsVisibility but not visibility, so AllSettingsEnabled is still false.
    // LoadingAndVisibility then adds visibility, and both required flags are on.
    FStreamingVolumeSettings Combined(SVB_BlockingOnLoad);
    EXPECT_FALSE(Combined.AllSettingsEnabled());
    Combined |= FStreamingVolumeSettings(SVB_LoadingNotVisible);
    EXPECT_FALSE(Combined.bShouldBeVisible);
    EXPECT_TRUE(Combined.bAffectsVisibility);
    Combined |= FStreamingVolumeSettings(SVB_LoadingAndVisibility);
    EXPECT_TRUE(Combined.AllSettingsEnabled());
}

// A usage byte with no matching case (9 here) leaves every flag false and logs exactly one line
// naming the value.
TEST(StreamingVolumeSettings, AnUnknownUsageFromAPackageGivesNoSettingsAndALogLine)
{
    // Captures log lines while it is in scope, so CountLines sees only what this test logs.
    FNetLogCapture Log;
    const FStreamingVolumeSettings Settings(uint8(9));
    EXPECT_FALSE(Settings.bShouldBeVisible);
    EXPECT_FALSE(Settings.bShouldBlockOnLoad);
    EXPECT_FALSE(Settings.bAffectsVisibility);
    EXPECT_EQ(Log.CountLines({TEXT("Unsupported usage 9")}), 1);
}

// ---------------------------------------------------------------- loading from map files

class LevelStreamingLoadTest : public MapLoadTest::MapLoadTestBase
{
protected:
    // World and Probe are rooted so they stay alive while packages are loaded, retired and
    // unloaded during the test. The game kind makes streaming levels copy their initial state.
    void SetUp() override
    {
        MapLoadTest::MapLoadTestBase::SetUp();
        World->WorldKind = EWorldKind::Game;
        World->AddToRoot();
        Probe = NewObject<ULevelEventProbe>(GetTransientPackageObject(), ULevelEventProbe::StaticClass());
        Probe->AddToRoot();
    }

    // Undoes SetUp in reverse order. StreamingLevels is emptied while the world is still rooted,
    // and the static LevelStreamingOwningWorld map is cleared so entries from one test cannot
    // reach the next.
    void TearDown() override
    {
        Probe->RemoveFromRoot();
        World->StreamingLevels.Empty();
        World->RemoveFromRoot();
        UWorld::LevelStreamingOwningWorld.Empty();
        MapLoadTest::MapLoadTestBase::TearDown();
    }

    // A streaming level for the written map Short, with the fixture's probe listening, so
    // Probe->Events records its events.
    ULevelStreamingVazaza* StreamMap(const TCHAR* Short)
    {
        ULevelStreamingVazaza* Streaming = NewStreaming<ULevelStreamingVazaza>(World, Map(Short));
        Probe->Listen(Streaming);
        return Streaming;
    }

    // Writes Short as a package holding only a redirector, named MovedName, to the world of
    // the map Target (written before).
    void WriteWorldRedirector(const TCHAR* Short, const TCHAR* MovedName, const TCHAR* Target)
    {
        // The target map is loaded so that the redirector can hold a pointer to its world object
        // when it is saved.
        UPackage* TargetPackage = LoadPackage(nullptr, *Map(Target), 0);
        ASSERT_NE(TargetPackage, nullptr);
        UWorld* TargetWorld = UWorld::FindPackageWorld(TargetPackage);
        ASSERT_NE(TargetWorld, nullptr);
        const FString Name = Map(Short);
        UPackage* Package = CreatePackage(nullptr, *Name);
        // The redirector's object name is MovedName. The two redirector tests differ only in this
        // name ("Moved" or "Real") and take different paths because of it.
        UObjectRedirector* Redirector = NewObject<UObjectRedirector>(Package, UObjectRedirector::StaticClass(), FName(MovedName),
                                                                     EObjectFlags(RF_Public | RF_Standalone));
        Redirector->DestinationObject = TargetWorld;
        const std::vector<uint8> Bytes = SaveTestPackage(Package);
        ASSERT_FALSE(Bytes.empty());
        ASSERT_TRUE(WriteTestPackageFile(Name, Bytes, FPackageName::MapPackageExtension()));
        // Recorded with the other written files.
        Written.push_back(Name);
        // Both leave memory so that the loads below read the files.
        for (UPackage* Each : {Package, TargetPackage})
        {
            // Each object loses public and standalone and is marked pending kill, the loaders are
            // reset, and the package is renamed to a unique /Temp name. A later LoadPackage of the
            // original name then finds nothing in memory and reads the file.
            TArray<UObject*> Inner;
            CollectObjectsWithOuter(Each, Inner, true);
            for (UObject* Object : Inner)
            {
                Object->ClearFlags(EObjectFlags(RF_Public | RF_Standalone));
                Object->SetFlags(RF_PendingKill);
            }
            ResetPackageLoaders(Each);
            // Static, so names stay unique across every call in the test run.
            static int32 Retired = 0;
            SetNameAndOuter(Each, FName(*FString::Printf(TEXT("/Temp/RetiredRedirectorTest_%d"), ++Retired)), nullptr);
        }
    }

    // Writes the map Short whose world streams the map SubShort (written before) with a
    // streaming level that starts loaded and visible, placed at Offset.
    void WriteMapStreaming(const TCHAR* Short, const TCHAR* SubShort, const FVector& Offset)
    {
        // Builds a minimal world: a persistent level holding only a WorldSettings actor, plus one
        // streaming level.
        const FString Name = Map(Short);
        UPackage* Package = CreatePackage(nullptr, *Name);
        UWorld* MapWorld = NewObject<UWorld>(Package, UWorld::StaticClass(), FName(Short), EObjectFlags(RF_Public | RF_Standalone));
        ULevel* Level = NewObject<ULevel>(MapWorld, ULevel::StaticClass(), FName(TEXT("PersistentLevel")));
        MapWorld->PersistentLevel = Level;
        Level->OwningWorld = MapWorld;
        Level->bIsVisible = true;
        Level->Actors = {NewObject<AWorldSettings>(Level, AWorldSettings::StaticClass(), FName(TEXT("WorldSettings")))};
        ULevelStreamingVazaza* Sub = NewObject<ULevelStreamingVazaza>(MapWorld, ULevelStreamingVazaza::StaticClass(),
                                                                      FName(TEXT("LevelStreamingVazaza_0")));
        // The sub map must already be written, since the saved streaming level only stores its
        // path.
        Sub->SetLevelPackage(FName(*Map(SubShort)));
        Sub->bInitiallyLoaded = true;
        Sub->bInitiallyVisible = true;
        // Saved with the streaming level; AMapLoadBringsInItsStreamedLevelsAsStored reads the
        // (0,0,300) offset back after LoadMap.
        Sub->LevelTransform.SetTranslation(Offset);
        MapWorld->StreamingLevels.Add(Sub);
        const std::vector<uint8> Bytes = SaveTestPackage(Package);
        ASSERT_FALSE(Bytes.empty());
        ASSERT_TRUE(WriteTestPackageFile(Name, Bytes, FPackageName::MapPackageExtension()));
        Written.push_back(Name);
        TArray<UObject*> Inner;
        CollectObjectsWithOuter(Package, Inner, true);
        // Same retirement as in WriteWorldRedirector, so LoadMap later reads the map from disk.
        for (UObject* Object : Inner)
        {
            Object->ClearFlags(EObjectFlags(RF_Public | RF_Standalone));
            Object->SetFlags(RF_PendingKill);
        }
        static int32 Retired = 0;
        SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/RetiredStreamingMap_%d"), ++Retired)), nullptr);
    }

    // Created in SetUp and bound by StreamMap; never null inside a test.
    ULevelEventProbe* Probe = nullptr;
};

// Steps one streaming level through load, show, hide and unload, one UpdateLevelStreaming per
// change, checking the level's state and the probe's events after each.
TEST_F(LevelStreamingLoadTest, LoadsShowsHidesAndUnloadsAMapPackage)
{
    FMapWriteOptions Options;
    Options.KillZ = -321.f;
    WriteMap(TEXT("Sub"), Options);
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Sub"));

    // Loaded but not visible: the level arrives without joining the world.
    Streaming->bShouldBeLoaded = true;
    // With only loading wanted, the update starts an asynchronous request: the request is pending
    // and no level is assigned yet.
    World->UpdateLevelStreaming();
    EXPECT_TRUE(Streaming->bLoadRequestPending);
    EXPECT_EQ(Streaming->LoadedLevel, nullptr);
    // Finishing the async load completes the request, assigns LoadedLevel and fires Loaded.
    FlushAsyncLoading();
    EXPECT_FALSE(Streaming->bLoadRequestPending);
    ULevel* Level = Streaming->LoadedLevel;
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->GetOutermost()->GetName(), Map(TEXT("Sub")));
    // The loaded level takes the streaming world as owner, which is what lets FindForLevel find
    // Streaming.
    EXPECT_EQ(Level->OwningWorld, World);
    EXPECT_EQ(ULevelStreaming::FindForLevel(Level), Streaming);
    EXPECT_TRUE(Streaming->IsLevelLoaded());
    EXPECT_FALSE(Streaming->IsLevelVisible());
    // Loaded but not visible, so the level is not part of the world's level list.
    EXPECT_FALSE(World->HasLevel(Level));
    // No entry for the package is left in the static owning-world map once the load has completed.
    EXPECT_TRUE(UWorld::LevelStreamingOwningWorld.Find(FName(*Map(TEXT("Sub")))) == nullptr);
    EXPECT_EQ(Probe->Events, Events({"Loaded"}));

    Streaming->bShouldBeVisible = true;
    World->UpdateLevelStreaming();
    EXPECT_TRUE(World->HasLevel(Level));
    EXPECT_TRUE(Streaming->IsLevelVisible());
    EXPECT_EQ(Probe->Events, Events({"Loaded", "Shown"}));

    // Hiding removes the level from the world and clears bIsVisible but keeps LoadedLevel, so it
    // can be shown again without a new load.
    Streaming->bShouldBeVisible = false;
    World->UpdateLevelStreaming();
    EXPECT_FALSE(World->HasLevel(Level));
    EXPECT_FALSE(Level->bIsVisible);
    EXPECT_EQ(Streaming->LoadedLevel, Level);
    EXPECT_EQ(Probe->Events, Events({"Loaded", "Shown", "Hidden"}));

    // Unloading clears LoadedLevel and leaves no level waiting as a pending unload.
    Streaming->bShouldBeLoaded = false;
    World->UpdateLevelStreaming();
    EXPECT_EQ(Streaming->LoadedLevel, nullptr);
    EXPECT_EQ(Streaming->PendingUnloadLevel, nullptr);
    EXPECT_EQ(Probe->Events, Events({"Loaded", "Shown", "Hidden", "Unloaded"}));
}

// LoadMap of Main brings in the Sub level through the streaming level saved inside Main, starting
// from its bInitially flags.
TEST_F(LevelStreamingLoadTest, AMapLoadBringsInItsStreamedLevelsAsStored)
{
    FMapWriteOptions SubOptions;
    // A distinct KillZ marks the Sub file, so the settings found later prove the level came from
    // it.
    SubOptions.KillZ = -77.f;
    WriteMap(TEXT("Sub"), SubOptions);
    WriteMapStreaming(TEXT("Main"), TEXT("Sub"), FVector(0.f, 0.f, 300.f));

    FString Error;
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Main")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
    UWorld* Loaded = Context->World();
    ASSERT_NE(Loaded, nullptr);
    ASSERT_EQ(Loaded->StreamingLevels.Num(), 1);
    ULevelStreamingVazaza* Streaming = Cast<ULevelStreamingVazaza>(Loaded->StreamingLevels[0]);
    ASSERT_NE(Streaming, nullptr);
    // The world asset's path was stored with the object; a game world starts from the
    // initial state.
    EXPECT_EQ(Streaming->GetLevelPackageName(), Map(TEXT("Sub")));
    // In a game world the initial flags become the wanted state, and both were saved true.
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_TRUE(Streaming->bShouldBeVisible);
    EXPECT_EQ(Streaming->LevelTransform.GetTranslation(), FVector(0.f, 0.f, 300.f));

    ULevel* Level = Streaming->LoadedLevel;
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->GetOutermost()->GetName(), Map(TEXT("Sub")));
    EXPECT_TRUE(Loaded->HasLevel(Level));
    EXPECT_TRUE(Level->bIsVisible);
    EXPECT_EQ(Level->OwningWorld, Loaded);
    // The level records that its actors were already moved, so the (0,0,300) transform is not
    // applied again.
    EXPECT_TRUE(Level->bAlreadyMovedActors);
    AWorldSettings* SubSettings = Level->FirstActorAsWorldSettings();
    ASSERT_NE(SubSettings, nullptr);
    // -77 is the value written into Sub, not Main's, so the level's first actor is Sub's
    // WorldSettings.
    EXPECT_EQ(SubSettings->KillZ, -77.f);
}

// At file version 385 the loader derives LevelColor from DrawColor (red); at 386 the stored
// LevelColor (blue) is kept.
TEST_F(LevelStreamingLoadTest, OldPackagesTakeTheLevelColourFromTheDrawColour)
{
    struct FCase
    {
        int32 FileVersion;
        FLinearColor Expected;
    };
    const FCase Cases[] = {
        {385, FLinearColor(FColor(255, 0, 0, 255))},
        {386, FLinearColor(0.f, 0.f, 1.f, 1.f)},
    };
    for (const FCase& C : Cases)
    {
        const FString Name = Map(*FString::Printf(TEXT("Colour%d"), C.FileVersion));
        UPackage* Package = CreatePackage(nullptr, *Name);
        // The two colours are saved different, so the loaded LevelColor shows which one was used.
        ULevelStreamingVazaza* Saved = NewObject<ULevelStreamingVazaza>(Package, ULevelStreamingVazaza::StaticClass(), FName(TEXT("Streaming")),
                                                                        EObjectFlags(RF_Public | RF_Standalone));
        Saved->DrawColor = FColor(255, 0, 0, 255);
        Saved->LevelColor = FLinearColor(0.f, 0.f, 1.f, 1.f);
        Saved->SetLevelPackage(FName(TEXT("/Game/Maps/Sub")));
        FTestSaveOptions Options;
        Options.FileVersion = C.FileVersion;
        const std::vector<uint8> Bytes = SaveTestPackage(Package, Options);
        ASSERT_FALSE(Bytes.empty());
        ASSERT_TRUE(WriteTestPackageFile(Name, Bytes, FPackageName::AssetPackageExtension()));
        // Retired before loading, as in the writer helpers, so LoadPackage reads the file instead
        // of finding the saved object.
        Saved->ClearFlags(EObjectFlags(RF_Public | RF_Standalone));
        Saved->SetFlags(RF_PendingKill);
        static int32 Retired = 0;
        SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/RetiredColourPackage_%d"), ++Retired)), nullptr);
        Written.push_back(Name);

        UPackage* Loaded = LoadPackage(nullptr, *Name, 0);
        ASSERT_NE(Loaded, nullptr) << C.FileVersion;
        ULevelStreamingVazaza* Streaming = FindObject<ULevelStreamingVazaza>(Loaded, TEXT("Streaming"));
        ASSERT_NE(Streaming, nullptr) << C.FileVersion;
        EXPECT_EQ(Streaming->LevelColor, C.Expected) << C.FileVersion;
        // The package path survives either version.
        EXPECT_EQ(Streaming->GetLevelPackageName(), FString(TEXT("/Game/Maps/Sub"))) << C.FileVersion;
    }
}

// A single update that drops loading from a visible level hides it first and then unloads it, so
// the probe sees Hidden before Unloaded.
TEST_F(LevelStreamingLoadTest, AVisibleLevelThatShouldUnloadLeavesTheWorldFirst)
{
    WriteMap(TEXT("Sub"));
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Sub"));
    Streaming->bShouldBeLoaded = true;
    Streaming->bShouldBeVisible = true;
    // Flushing runs streaming to completion, so the level is loaded and in the world before the
    // change.
    World->FlushLevelStreaming();
    ULevel* Level = Streaming->LoadedLevel;
    ASSERT_NE(Level, nullptr);
    ASSERT_TRUE(World->HasLevel(Level));

    Streaming->bShouldBeLoaded = false;
    World->UpdateLevelStreaming();
    EXPECT_FALSE(World->HasLevel(Level));
    EXPECT_EQ(Streaming->LoadedLevel, nullptr);
    EXPECT_EQ(Probe->Events, Events({"Loaded", "Shown", "Hidden", "Unloaded"}));
}

// The second argument of RequestLoad allows load requests and the third blocks. A missing package
// returns false and sets bLoadFailed. A repeated request also returns false without starting a
// load or logging a second line.
TEST_F(LevelStreamingLoadTest, AMissingPackageFailsOnceAndIsNotRequestedAgain)
{
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Missing"));
    FNetLogCapture Log;
    EXPECT_FALSE(Streaming->RequestLoad(World, true, false));
    EXPECT_TRUE(Streaming->bLoadFailed);
    EXPECT_FALSE(Streaming->bLoadRequestPending);
    EXPECT_FALSE(Streaming->RequestLoad(World, true, false));
    EXPECT_EQ(Log.CountLines({TEXT("does not exist")}), 1);

    // Written later, the package is still not loaded for this streaming level.
    WriteMap(TEXT("Missing"));
    Streaming->bShouldBeLoaded = true;
    World->FlushLevelStreaming();
    EXPECT_EQ(Streaming->LoadedLevel, nullptr);
    EXPECT_TRUE(Probe->Events.empty());
}

// Three ways RequestLoad can return true without a pending disk load: requests not allowed, a
// blocking load, and a level already in memory.
TEST_F(LevelStreamingLoadTest, RequestsThatNeedNoDiskLoad)
{
    WriteMap(TEXT("Sub"));
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Sub"));

    // Load requests not allowed: nothing starts, and the request counts as handled.
    EXPECT_TRUE(Streaming->RequestLoad(World, false, false));
    EXPECT_FALSE(Streaming->bLoadRequestPending);
    EXPECT_EQ(GetNumAsyncPackages(), 0);

    // Blocking: the level is there when the call returns.
    EXPECT_TRUE(Streaming->RequestLoad(World, true, true));
    ULevel* Level = Streaming->LoadedLevel;
    ASSERT_NE(Level, nullptr);
    // The level already assigned is the one the active package names, so no further request
    // starts.
    EXPECT_TRUE(Streaming->RequestLoad(World, true, false)) << "the loaded level is the desired one";

    // A second streaming level of the same package takes the level already in memory.
    ULevelStreamingVazaza* Again = StreamMap(TEXT("Sub"));
    // Requests are not allowed here, yet the level is found in memory and assigned. The probe
    // listens to both streaming levels and so records a second Loaded.
    EXPECT_TRUE(Again->RequestLoad(World, false, false));
    EXPECT_EQ(Again->LoadedLevel, Level);
    EXPECT_EQ(GetNumAsyncPackages(), 0);
    EXPECT_EQ(Probe->Events, Events({"Loaded", "Loaded"}));
}

// CurrentLodIndex chooses between the base package and LODPackageNames, and a LOD level is marked
// client-only visible.
TEST_F(LevelStreamingLoadTest, TheActiveLodPackageIsLoadedAndMarkedClientOnly)
{
    WriteMap(TEXT("Sub"));
    WriteMap(TEXT("Sub_LOD1"));
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Sub"));
    // One LOD name, so index 0 is the only valid LOD index.
    Streaming->LODPackageNames = {FName(*Map(TEXT("Sub_LOD1")))};

    EXPECT_TRUE(Streaming->RequestLoad(World, true, true));
    ULevel* Full = Streaming->LoadedLevel;
    ASSERT_NE(Full, nullptr);
    EXPECT_EQ(Full->GetOutermost()->GetName(), Map(TEXT("Sub")));
    // The base level is loaded with bRequireFullVisibilityToRender set and without client-only
    // visibility.
    EXPECT_TRUE(Full->bRequireFullVisibilityToRender);
    EXPECT_FALSE(Full->bClientOnlyVisible);

    // Switching to the LOD variant loads it; the full level waits as the pending unload.
    Streaming->CurrentLodIndex = 0;
    EXPECT_TRUE(Streaming->RequestLoad(World, true, true));
    ULevel* Lod = Streaming->LoadedLevel;
    ASSERT_NE(Lod, nullptr);
    EXPECT_EQ(Lod->GetOutermost()->GetName(), Map(TEXT("Sub_LOD1")));
    EXPECT_TRUE(Lod->bClientOnlyVisible);
    // The base level is not dropped; it is held as PendingUnloadLevel until released.
    EXPECT_EQ(Streaming->PendingUnloadLevel, Full);

    // While a previous level waits, no other level is requested.
    Streaming->CurrentLodIndex = -1;
    // Back to the base package, but RequestLoad returns false while a level is still pending
    // unload.
    EXPECT_FALSE(Streaming->RequestLoad(World, true, true));
    Streaming->ReleasePendingUnloadLevel(World);
    EXPECT_EQ(Streaming->PendingUnloadLevel, nullptr);
}

// A streaming level pointing at "Moved" loads through the redirector named "Moved". Both its level
// package and PackageNameToLoad switch to "Real", and no entries remain in the two static maps for
// either name.
TEST_F(LevelStreamingLoadTest, ARedirectedWorldIsAdoptedUnderItsNewPackage)
{
    WriteMap(TEXT("Real"));
    WriteWorldRedirector(TEXT("Moved"), TEXT("Moved"), TEXT("Real"));
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Moved"));

    // This first request returns true but leaves the level to be taken from memory by the next
    // request.
    EXPECT_TRUE(Streaming->RequestLoad(World, true, true));
    EXPECT_FALSE(Streaming->bLoadRequestPending);
    EXPECT_EQ(Streaming->GetLevelPackageName(), Map(TEXT("Real")));
    EXPECT_EQ(Streaming->PackageNameToLoad, FName(*Map(TEXT("Real"))));
    EXPECT_TRUE(UWorld::LevelStreamingOwningWorld.Find(FName(*Map(TEXT("Moved")))) == nullptr);
    EXPECT_TRUE(UWorld::LevelStreamingOwningWorld.Find(FName(*Map(TEXT("Real")))) == nullptr);
    EXPECT_TRUE(UWorld::WorldTypePreLoadMap.Find(FName(*Map(TEXT("Moved")))) == nullptr);

    // The next request finds the adopted world in memory.
    EXPECT_TRUE(Streaming->RequestLoad(World, false, false));
    ULevel* Level = Streaming->LoadedLevel;
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->GetOutermost()->GetName(), Map(TEXT("Real")));
    EXPECT_EQ(Level->OwningWorld, World);
    // Only one Loaded fires across both requests.
    EXPECT_EQ(Probe->Events, Events({"Loaded"}));
}

// The instance's own package name is unchanged, and only PackageNameToLoad is redirected to
// "Real"; the first request assigns no level.
TEST_F(LevelStreamingLoadTest, AnInstanceLoadedThroughARedirectorLoadsTheTargetAnew)
{
    // The redirector has the world's name: it leaves the instance's package, so that the
    // next request loads the target's file under the instance's name.
    WriteMap(TEXT("Real"));
    WriteWorldRedirector(TEXT("Moved"), TEXT("Real"), TEXT("Real"));
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Instance"));
    Streaming->PackageNameToLoad = FName(*Map(TEXT("Moved")));

    EXPECT_TRUE(Streaming->RequestLoad(World, true, true));
    EXPECT_EQ(Streaming->LoadedLevel, nullptr);
    EXPECT_EQ(Streaming->GetLevelPackageName(), Map(TEXT("Instance")));
    EXPECT_EQ(Streaming->PackageNameToLoad, FName(*Map(TEXT("Real"))));

    // The instance's own package now reads the target's file.
    EXPECT_TRUE(Streaming->RequestLoad(World, true, true));
    ULevel* Level = Streaming->LoadedLevel;
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->GetOutermost()->GetName(), Map(TEXT("Instance")));
    EXPECT_EQ(Level->OwningWorld, World);
    // The package created by this load is recorded with the written files.
    Written.push_back(Map(TEXT("Instance")));
}

// A level put into the world by AddToWorld, outside UpdateLevelStreaming, still counts as shown.
TEST_F(LevelStreamingLoadTest, APendingUnloadLevelWaitsUntilItIsOutOfTheWorld)
{
    WriteMap(TEXT("Sub"));
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Sub"));
    ASSERT_TRUE(Streaming->RequestLoad(World, true, true));
    ULevel* Level = Streaming->LoadedLevel;
    World->AddToWorld(Level, FTransform::Identity);
    ASSERT_TRUE(Level->bIsVisible);

    // Assigning null does not drop the old level: it moves to PendingUnloadLevel.
    Streaming->AssignLoadedLevel(nullptr);
    EXPECT_EQ(Streaming->PendingUnloadLevel, Level);
    // Releasing takes the pending level out of the world and clears the field. The probe records
    // Hidden but no Unloaded.
    Streaming->ReleasePendingUnloadLevel(World);
    EXPECT_FALSE(World->HasLevel(Level));
    EXPECT_EQ(Streaming->PendingUnloadLevel, nullptr);
    EXPECT_EQ(Probe->Events, Events({"Loaded", "Shown", "Hidden"}));
}

// An FStreamLevelLatentAction sets the streaming level's wanted flags at construction and is done
// only when the level reaches that state. Info's link is returned when it finishes.
TEST_F(LevelStreamingLoadTest, LatentActionsResumeOnceTheLevelIsThere)
{
    WriteMap(TEXT("Sub"));
    ULevelStreamingVazaza* Streaming = StreamMap(TEXT("Sub"));
    FLatentActionInfo Info;
    Info.Linkage = 4;
    Info.UUID = 1;
    Info.ExecutionFunction = FName(TEXT("Resume"));
    Info.CallbackTarget = Probe;

    // One Update with zero delta time; returns whether the action reported done.
    auto Finished = [](FStreamLevelLatentAction& Action) {
        FLatentActionResponse Response(0.f);
        Action.Update(Response);
        return Response.bDone;
    };

    // Loading with make-visible: waits for the load, then for the level to be visible.
    FStreamLevelLatentAction Load(true, FName(TEXT("Sub")), true, false, Info, World);
    EXPECT_EQ(Load.Level.Get(), Streaming);
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_TRUE(Streaming->bShouldBeVisible);
    EXPECT_FALSE(Finished(Load));
    // The update only starts the async load, so the action still waits.
    World->UpdateLevelStreaming();
    EXPECT_FALSE(Finished(Load)) << "load under way";
    FlushAsyncLoading();
    ASSERT_NE(Streaming->LoadedLevel, nullptr);
    EXPECT_FALSE(Finished(Load)) << "loaded, not yet visible";
    // Now loaded, this update makes the level visible, which completes the action.
    World->UpdateLevelStreaming();
    EXPECT_TRUE(Finished(Load));

    // Already loaded and visible: the next loading action finishes at its first update.
    FStreamLevelLatentAction Again(true, FName(TEXT("Sub")), true, false, Info, World);
    FLatentActionResponse Response(0.f);
    Again.Update(Response);
    EXPECT_TRUE(Response.bDone);
    ASSERT_EQ(Response.Links.Num(), 1);
    // The finished response carries Info's function, linkage and target unchanged.
    EXPECT_EQ(Response.Links[0].ExecutionFunction, FName(TEXT("Resume")));
    EXPECT_EQ(Response.Links[0].Linkage, 4);
    EXPECT_EQ(Response.Links[0].CallbackTarget.Get(), Probe);

    // Unloading with background streaming waits until the level is gone; without, it does not.
    FStreamLevelLatentAction Unload(false, FName(TEXT("Sub")), false, false, Info, World);
    EXPECT_FALSE(Streaming->bShouldBeLoaded);
    EXPECT_FALSE(Streaming->bShouldBeVisible);
    // With background streaming the action waits until the level is actually gone. Without it the
    // action is done as soon as the flags are set.
    Engine->bUseBackgroundLevelStreaming = true;
    EXPECT_FALSE(Finished(Unload));
    Engine->bUseBackgroundLevelStreaming = false;
    EXPECT_TRUE(Finished(Unload));
    Engine->bUseBackgroundLevelStreaming = true;
    World->UpdateLevelStreaming();
    EXPECT_TRUE(Finished(Unload));

    // An unknown name finds no level and finishes at once.
    FStreamLevelLatentAction Unknown(true, FName(TEXT("Nowhere")), true, false, Info, World);
    EXPECT_EQ(Unknown.Level.Get(), nullptr);
    EXPECT_TRUE(Finished(Unknown));
}

// ---------------------------------------------------------------- streaming volumes

class LevelStreamingVolumeTest : public ActorTest::ActorTestBase
{
protected:
    // Play starts before the controller is spawned. Exactly one controller ref means each notice
    // is recorded once, by Controller.
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        World->WorldKind = EWorldKind::Game;
        StartPlay();
        Controller = Spawn<AStreamingStatusController>();
        ASSERT_NE(Controller, nullptr);
        ASSERT_EQ(World->PlayerControllerRefs.Num(), 1);
        Streaming = NewStreaming<ULevelStreamingVazaza>(World, TEXT("/Game/Maps/Sub"));
    }

    // Volumes are appended to EditorStreamingVolumes, the list the update consults. Their order
    // matters, as AFirstBlockingOnlyVolumeKeepsTheLevelLoaded shows.
    ABoxStreamingVolume* AddVolume(EStreamingVolumeUsage Usage, const FVector& Centre)
    {
        ABoxStreamingVolume* Volume = Spawn<ABoxStreamingVolume>();
        Volume->StreamingUsage = Usage;
        Volume->Centre = Centre;
        Streaming->EditorStreamingVolumes.Add(Volume);
        return Volume;
    }

    // Passes an explicit view point; the call without an argument in
    // ControllersThatDoNotDriveVolumesChangeNothing uses the controllers' own views instead.
    void UpdateAt(const FVector& Where) { World->UpdateStreamingVolumes(&Where); }

    AStreamingStatusController* Controller = nullptr;
    ULevelStreamingVazaza* Streaming = nullptr;
    // Inside is the default box centre; Outside is 5000 along X, far beyond the default half
    // extent of 100.
    const FVector Inside = FVector(0.f);
    const FVector Outside = FVector(5000.f, 0.f, 0.f);
};

// Checks the base ALevelStreamingVolume, not the box subclass: defaults for usage, colour, brush
// as root component, and physics state creation.
TEST_F(LevelStreamingVolumeTest, StreamingVolumeDefaults)
{
    ALevelStreamingVolume* Volume = Spawn<ALevelStreamingVolume>();
    ASSERT_NE(Volume, nullptr);
    EXPECT_EQ(Volume->StreamingUsage, SVB_LoadingAndVisibility);
    EXPECT_TRUE(Volume->bColored);
    EXPECT_EQ(Volume->BrushColor, FColor(255, 165, 0, 255));
    ASSERT_NE(Volume->BrushComponent, nullptr);
    EXPECT_EQ(Volume->RootComponent, static_cast<USceneComponent*>(Volume->BrushComponent));
    EXPECT_TRUE(Volume->BrushComponent->bAlwaysCreatePhysicsState);
    // Without a collision body the brush holds no point.
    float Distance = 0.f;
    EXPECT_FALSE(Volume->EncompassesPoint(FVector(0.f), 10.f, &Distance));
    // Without a body, the distance reported is -1.
    EXPECT_EQ(Distance, -1.f);
}

// One update with the view inside a LoadingAndVisibility volume wants the level loaded and visible
// but not blocking. It sends one notice with LOD index -1.
TEST_F(LevelStreamingVolumeTest, AViewInsideLoadsAndShowsAndTellsTheControllers)
{
    AddVolume(SVB_LoadingAndVisibility, Inside);
    UpdateAt(Inside);
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_TRUE(Streaming->bShouldBeVisible);
    EXPECT_FALSE(Streaming->bShouldBlockOnLoad);
    ASSERT_EQ(Controller->Statuses.size(), 1u);
    EXPECT_EQ(Controller->Statuses[0].PackageName, FName(TEXT("/Game/Maps/Sub")));
    EXPECT_TRUE(Controller->Statuses[0].bLoaded);
    EXPECT_TRUE(Controller->Statuses[0].bVisible);
    EXPECT_EQ(Controller->Statuses[0].LODIndex, -1);

    // No change, no notice.
    UpdateAt(Inside);
    EXPECT_EQ(Controller->Statuses.size(), 1u);
}

// Settings of every volume that contains the view are ORed. Loading alone keeps the current
// visibility. LoadingNotVisible turns visibility off, even with Loading beside it. BlockingOnLoad
// adds blocking to whatever the other volume gives.
TEST_F(LevelStreamingVolumeTest, SettingsOfOverlappingVolumesCombine)
{
    struct FCase
    {
        EStreamingVolumeUsage First;
        EStreamingVolumeUsage Second;
        bool bStartVisible;
        bool bExpectVisible;
        bool bExpectBlock;
    };
    const FCase Cases[] = {
        // Loading alone leaves visibility as it was.
        {SVB_Loading, SVB_Loading, true, true, false},
        {SVB_Loading, SVB_Loading, false, false, false},
        {SVB_LoadingNotVisible, SVB_Loading, true, false, false},
        {SVB_BlockingOnLoad, SVB_LoadingAndVisibility, false, true, true},
        {SVB_BlockingOnLoad, SVB_LoadingNotVisible, true, false, true},
    };
    // Each row resets the volume list and the three flags, so rows do not affect each other.
    for (const FCase& C : Cases)
    {
        Streaming->EditorStreamingVolumes.Empty();
        AddVolume(C.First, Inside);
        AddVolume(C.Second, Inside);
        Streaming->bShouldBeLoaded = false;
        Streaming->bShouldBeVisible = C.bStartVisible;
        Streaming->bShouldBlockOnLoad = false;
        UpdateAt(Inside);
        EXPECT_TRUE(Streaming->bShouldBeLoaded) << int(C.First) << "," << int(C.Second);
        EXPECT_EQ(Streaming->bShouldBeVisible, C.bExpectVisible) << int(C.First) << "," << int(C.Second);
        EXPECT_EQ(Streaming->bShouldBlockOnLoad, C.bExpectBlock) << int(C.First) << "," << int(C.Second);
    }
}

// VisibilityBlockingOnLoad alone turns every setting on, so the update stops after the first
// volume: First is tested once and Second never.
TEST_F(LevelStreamingVolumeTest, VolumesStopBeingAskedOnceAllSettingsAreOn)
{
    ABoxStreamingVolume* First = AddVolume(SVB_VisibilityBlockingOnLoad, Inside);
    ABoxStreamingVolume* Second = AddVolume(SVB_Loading, Inside);
    UpdateAt(Inside);
    EXPECT_EQ(First->Tests, 1);
    EXPECT_EQ(Second->Tests, 0);

    // Disabled and pre-visibility-only volumes are never asked.
    First->bDisabled = true;
    Second->bEditorPreVisOnly = true;
    // Set true beforehand to show that an update with no usable volume leaves it as it was, though
    // the view is outside.
    Streaming->bShouldBeLoaded = true;
    UpdateAt(Outside);
    EXPECT_EQ(First->Tests, 1);
    EXPECT_EQ(Second->Tests, 0);
    EXPECT_TRUE(Streaming->bShouldBeLoaded) << "a level without usable volumes is left alone";
}

// Both volumes are away from the view. With a BlockingOnLoad volume listed first, the level stays
// loaded and visible and no notice is sent. Swapped, the LoadingAndVisibility volume comes first
// and the level unloads with one notice.
TEST_F(LevelStreamingVolumeTest, AFirstBlockingOnlyVolumeKeepsTheLevelLoaded)
{
    AddVolume(SVB_BlockingOnLoad, Outside);
    AddVolume(SVB_LoadingAndVisibility, Outside);
    Streaming->bShouldBeLoaded = true;
    Streaming->bShouldBeVisible = true;
    UpdateAt(Inside);
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_TRUE(Streaming->bShouldBeVisible);
    EXPECT_TRUE(Controller->Statuses.empty());

    // With the order turned round, the level unloads.
    Streaming->EditorStreamingVolumes.Swap(0, 1);
    UpdateAt(Inside);
    EXPECT_FALSE(Streaming->bShouldBeLoaded);
    EXPECT_FALSE(Streaming->bShouldBeVisible);
    ASSERT_EQ(Controller->Statuses.size(), 1u);
    EXPECT_FALSE(Controller->Statuses[0].bLoaded);
}

// A volume-driven unload is allowed only when more than 2 seconds of game time have passed since
// the last one, recorded in LastVolumeUnloadTime.
TEST_F(LevelStreamingVolumeTest, VolumeUnloadsKeepTheirGap)
{
    AddVolume(SVB_LoadingAndVisibility, Inside);
    struct FStep
    {
        float GameTime;
        bool bInside;
        bool bExpectLoaded;
    };
    // The first unload goes at once (the last request time is below 0.1), the next only more
    // than 2 seconds after it.
    const FStep Steps[] = {
        {5.0f, true, true},   {5.0f, false, false}, {6.0f, true, true},  {7.0f, false, true},
        {7.0f, true, true},   {7.1f, false, false}, {8.0f, true, true},  {9.0f, false, true},
    };
    // Traced: the unload at 5.0 goes through. At 7.0 the gap is exactly 2.0, not more, so the
    // level stays loaded. At 7.1 the gap is 2.1 and it unloads. At 9.0 the gap from 7.1 is 1.9, so
    // it stays loaded.
    for (const FStep& Step : Steps)
    {
        World->GameTime = Step.GameTime;
        UpdateAt(Step.bInside ? Inside : Outside);
        EXPECT_EQ(Streaming->bShouldBeLoaded, Step.bExpectLoaded) << Step.GameTime << (Step.bInside ? " in" : " out");
    }
    EXPECT_FLOAT_EQ(Streaming->LastVolumeUnloadTime, 7.1f);
}

// A positive StreamingVolumeUpdateDelay skips evaluation and counts down once per call: 3, 2, 1,
// then 0, after which the fourth call evaluates. At -1 volumes are skipped and the value is not
// changed.
TEST_F(LevelStreamingVolumeTest, TheUpdateDelayCountsDownAndMinusOneSwitchesVolumesOff)
{
    AddVolume(SVB_LoadingAndVisibility, Inside);
    World->StreamingVolumeUpdateDelay = 3;
    for (int32 Call = 0; Call < 3; ++Call)
    {
        UpdateAt(Inside);
        EXPECT_FALSE(Streaming->bShouldBeLoaded) << Call;
    }
    EXPECT_EQ(World->StreamingVolumeUpdateDelay, 0);
    UpdateAt(Inside);
    EXPECT_TRUE(Streaming->bShouldBeLoaded);

    World->StreamingVolumeUpdateDelay = -1;
    // Late enough that the unload gap cannot be what keeps the level loaded.
    World->GameTime = 100.f;
    UpdateAt(Outside);
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_EQ(World->StreamingVolumeUpdateDelay, -1);
}

// Latent stream actions notify the controllers directly when they are constructed, with LOD index
// -1 even though CurrentLodIndex is 2.
TEST_F(LevelStreamingVolumeTest, LatentStreamActionsTellEveryControllerWithoutALod)
{
    Streaming->CurrentLodIndex = 2;
    Streaming->bShouldBeVisible = true;
    FLatentActionInfo Info;
    // Loading without make-visible keeps the requested visibility; unloading clears both.
    FStreamLevelLatentAction Load(true, FName(TEXT("/Game/Maps/Sub")), false, true, Info, World);
    // The lowercase "sub" still finds "/Game/Maps/Sub", since a notice for it is recorded.
    FStreamLevelLatentAction Unload(false, FName(TEXT("sub")), false, false, Info, World);
    ASSERT_EQ(Controller->Statuses.size(), 2u);
    const AStreamingStatusController::FStatus& Loaded = Controller->Statuses[0];
    EXPECT_EQ(Loaded.PackageName, FName(TEXT("/Game/Maps/Sub")));
    EXPECT_TRUE(Loaded.bLoaded);
    EXPECT_TRUE(Loaded.bVisible);
    // Blocking comes from the load action's own argument.
    EXPECT_TRUE(Loaded.bBlock);
    EXPECT_EQ(Loaded.LODIndex, -1);
    const AStreamingStatusController::FStatus& Unloaded = Controller->Statuses[1];
    EXPECT_FALSE(Unloaded.bLoaded);
    EXPECT_FALSE(Unloaded.bVisible);
    EXPECT_TRUE(Unloaded.bBlock) << "unloading leaves the block flag";
    EXPECT_EQ(Unloaded.LODIndex, -1);
}

// With the only controller not driving volumes, even an override point inside the volume changes
// nothing.
TEST_F(LevelStreamingVolumeTest, ControllersThatDoNotDriveVolumesChangeNothing)
{
    AddVolume(SVB_LoadingAndVisibility, Inside);
    Controller->bDrivesStreamingVolumes = false;
    UpdateAt(Inside);
    EXPECT_FALSE(Streaming->bShouldBeLoaded);

    // The controller's own view point counts without an override.
    Controller->bDrivesStreamingVolumes = true;
    // (0,0,10) lies inside the box around the origin, so the controller's own location alone loads
    // the level.
    Controller->SetActorLocation(FVector(0.f, 0.f, 10.f));
    World->UpdateStreamingVolumes();
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
}

// ---------------------------------------------------------------- placing a level

class LevelPlacementTest : public ActorTest::ActorTestBase
{
};

// TransformLevelContents moves the root of each unattached actor and the texture bounds by the
// placement, and leaves attached actors relative to their parents.
TEST_F(LevelPlacementTest, TransformMovesUnattachedRootsAndTextureCentres)
{
    AActor* Parent = Spawn<ABoxStreamingVolume>();
    AActor* Child = Spawn<ABoxStreamingVolume>();
    Parent->RootComponent->SetRelativeLocationAndRotation(FVector(100.f, 0.f, 0.f), FRotator(0.f, 10.f, 0.f));
    Child->RootComponent->AttachTo(Parent->RootComponent);
    Child->RootComponent->SetRelativeLocation(FVector(0.f, 50.f, 0.f));
    ULevel* Level = World->PersistentLevel;
    FStreamableTextureInstance Instance;
    Instance.BoundsOrigin = FVector(1.f, 2.f, 3.f);
    Instance.BoundsRadius = 7.f;
    Instance.TexelScale = 0.5f;
    // Any object serves as the map key for the texture instance list.
    UObject* Texture = NewObject<ULevelEventProbe>(GetTransientPackageObject(), ULevelEventProbe::StaticClass());
    Level->StaticTextureInstances.Add(Texture, TArray<FStreamableTextureInstance>{Instance});

    // Within the tolerance of the identity nothing moves.
    FTransform Tiny = FTransform::Identity;
    // 0.00005 on X is within the tolerance of the identity, so the call leaves everything where it
    // was.
    Tiny.SetTranslation(FVector(0.00005f, 0.f, 0.f));
    TransformLevelContents(Level, Tiny);
    EXPECT_EQ(Parent->RootComponent->RelativeLocation, FVector(100.f, 0.f, 0.f));

    // Yaw 90 then up 500: the parent root at (100,0,0) turns to (0,100,0) and moves to
    // (0,100,500), and its yaw goes from 10 to 100.
    const FTransform Placement(FRotator(0.f, 90.f, 0.f).Quaternion(), FVector(0.f, 0.f, 500.f));
    TransformLevelContents(Level, Placement);
    const FVector Moved = Parent->RootComponent->RelativeLocation;
    EXPECT_NEAR(Moved.X, 0.f, 1e-3f);
    EXPECT_NEAR(Moved.Y, 100.f, 1e-3f);
    EXPECT_NEAR(Moved.Z, 500.f, 1e-3f);
    EXPECT_NEAR(Parent->RootComponent->RelativeRotation.Yaw, 100.f, 1e-3f);
    // The attached actor follows its parent and keeps its own relative placement.
    EXPECT_NEAR(Child->RootComponent->RelativeLocation.X, 0.f, 1e-3f);
    EXPECT_NEAR(Child->RootComponent->RelativeLocation.Y, 50.f, 1e-3f);

    // The bounds origin (1,2,3) turns to (-2,1,3) and rises to (-2,1,503). Radius and texel scale
    // do not change.
    const FStreamableTextureInstance& Placed = Level->StaticTextureInstances.Find(Texture)->operator[](0);
    EXPECT_NEAR(Placed.BoundsOrigin.X, -2.f, 1e-3f);
    EXPECT_NEAR(Placed.BoundsOrigin.Y, 1.f, 1e-3f);
    EXPECT_NEAR(Placed.BoundsOrigin.Z, 503.f, 1e-3f);
    EXPECT_EQ(Placed.BoundsRadius, 7.f);
    EXPECT_EQ(Placed.TexelScale, 0.5f);
    // Cleared so the persistent level holds no entry keyed by the probe object after the test.
    Level->StaticTextureInstances.Empty();
}
} // namespace
