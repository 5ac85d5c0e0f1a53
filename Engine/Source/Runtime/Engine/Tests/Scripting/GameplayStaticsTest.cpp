// The world, actor, player and level functions of the gameplay statics, called directly and
// through their natives as scripts call them.
#include "../GameFramework/ActorTestSupport.h"
#include "EngineTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/LevelStreaming.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "Scripting/GameplayStatics.h"
#include "UObject/Function.h"
#include "UObject/Interface.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include "../../../CoreUObject/Tests/ParamBlockTestSupport.h"

#include <gtest/gtest.h>

// A box of half size 10 around its location.
class UStaticsTestBox : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UStaticsTestBox, UPrimitiveComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UStaticsTestBox(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // The bounds follow only the transform's translation, with a fixed extent of 10 on each axis
    // and a sphere radius equal to that extent's length, about 17.32. This box is what gives the
    // geometry tests something to measure.
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override
    {
        const FVector Extent(10.f, 10.f, 10.f);
        return FBoxSphereBounds(LocalToWorld.GetTranslation(), Extent, Extent.Size());
    }
};
VT_IMPLEMENT_CLASS(UStaticsTestBox, UObject)

class AStaticsBoxActor : public AActor
{
    VT_DECLARE_CLASS(AStaticsBoxActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AStaticsBoxActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // The box is created as a default subobject and made the root, so the spawn location
        // places it and the actor's location reads back from it.
        Box = ObjectInitializer.CreateDefaultSubobject<UStaticsTestBox>(this, FName(TEXT("Box")));
        RootComponent = Box;
    }
    UStaticsTestBox* Box = nullptr;
};
VT_IMPLEMENT_CLASS(AStaticsBoxActor, UObject)

// No components at all.
class AStaticsBareActor : public AActor
{
    VT_DECLARE_CLASS(AStaticsBareActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    // With no root component this actor has no location or bounds of its own, so the tests use it
    // as the actor that geometry queries must skip.
    explicit AStaticsBareActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(AStaticsBareActor, UObject)

// An interface that box actors implement (added to their class by the test that needs it).
class UStaticsTestInterface : public UInterface
{
    // Flagged as an interface and abstract. FindsActorsOfAClassOnly contrasts it with AActor,
    // which the interface query is expected to reject.
    VT_DECLARE_CLASS(UStaticsTestInterface, UInterface, CLASS_Interface | CLASS_Abstract, 0, "/Script/EngineTests",
                     "Engine")
public:
    explicit UStaticsTestInterface(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UStaticsTestInterface, UObject)

// A script asset: the class it generated.
class UStaticsTestScriptAsset : public UObject
{
    VT_DECLARE_CLASS(UStaticsTestScriptAsset, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UStaticsTestScriptAsset(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Registered as a reflected property below. Each case in SpawnsInTwoPhases overwrites it
    // before calling BeginSpawningActorFromBlueprint.
    UClass* GeneratedClass = nullptr;
};
VT_IMPLEMENT_CLASS(UStaticsTestScriptAsset, UObject,
    VT_PROPERTY(GeneratedClass, 0))

namespace
{
// World and Settings come from ActorTestBase. This fixture adds a game engine and a world context
// around them, because statics such as OpenLevel record their results on the engine's context
// rather than on the world.
class GameplayStaticsTest : public ActorTest::ActorTestBase
{
protected:
    // The order matters. The base world must exist first, the old GEngine is saved before it is
    // replaced, and the engine is rooted so collection cannot free it while it is global. Only
    // then can the new Game context point at World.
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        SavedEngine = GEngine;
        Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        Engine->AddToRoot();
        GEngine = Engine;
        Context = &Engine->CreateNewWorldContext(EWorldKind::Game);
        Context->SetCurrentWorld(World);
    }
    // This undoes SetUp in reverse. The context lets go of World before GEngine is restored, and
    // the engine is unrooted before the base class tears down the world.
    void TearDown() override
    {
        Context->SetCurrentWorld(nullptr);
        GEngine = SavedEngine;
        Engine->RemoveFromRoot();
        ActorTest::ActorTestBase::TearDown();
    }

    // The spawn has no rotation and uses default settings. The cast is unchecked, so a failed
    // spawn comes back as null, and callers assert on it where it matters.
    template <class T>
    T* SpawnAt(const FVector& Location)
    {
        return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, nullptr, FActorSpawnSettings()));
    }

    // This looks up the reflected function on the statics class by name. A miss is reported with
    // the name but still returns null, so callers must check the result before using it.
    static UFunction* Native(const TCHAR* Name)
    {
        UFunction* Function = UGameplayStatics::StaticClass()->FindFunctionByName(FName(Name));
        EXPECT_NE(Function, nullptr) << Utf8(Name);
        return Function;
    }

    // Holds whatever GEngine was before SetUp, and TearDown puts it back.
    UEngine* SavedEngine = nullptr;
    UGameEngine* Engine = nullptr;
    // Points into Engine's list of contexts and is only valid while Engine lives.
    FWorldContext* Context = nullptr;
};

TEST_F(GameplayStaticsTest, TimeDilationIsClamped)
{
    struct FCase
    {
        float Given;
        float Stored;
    };
    // Each case is stored and then read back through the getter. Values outside [0.0001, 20] are
    // expected to clamp to the nearer end: 0 and -3 become 0.0001 and 50 becomes 20, while 1 and
    // 0.5 pass through unchanged.
    const FCase Cases[] = {{0.f, 0.0001f}, {50.f, 20.f}, {1.f, 1.f}, {-3.f, 0.0001f}, {0.5f, 0.5f}};
    for (const FCase& C : Cases)
    {
        UGameplayStatics::SetGlobalTimeDilation(Settings, C.Given);
        EXPECT_FLOAT_EQ(Settings->TimeDilation, C.Stored) << C.Given;
        EXPECT_FLOAT_EQ(UGameplayStatics::GetGlobalTimeDilation(Settings), C.Stored);
    }
}

TEST_F(GameplayStaticsTest, SpawnsInTwoPhases)
{
    APawn* Pawn = SpawnAt<APawn>(FVector(0.f));
    ASSERT_NE(Pawn, nullptr);
    AStaticsBareActor* Shooter = SpawnAt<AStaticsBareActor>(FVector(0.f));
    Shooter->Instigator = Pawn;
    const FTransform Where(FQuat::Identity, FVector(10.f, 20.f, 30.f));

    // A pawn context is expected to be its own instigator, and a plain actor context passes on its
    // Instigator. Neither becomes the owner.
    for (UObject* ContextObject : {static_cast<UObject*>(Pawn), static_cast<UObject*>(Shooter)})
    {
        AActor* Spawned =
            UGameplayStatics::BeginSpawningActorFromClass(ContextObject, AStaticsBoxActor::StaticClass(), Where, true);
        ASSERT_NE(Spawned, nullptr);
        EXPECT_EQ(Spawned->GetInstigator(), Pawn);
        EXPECT_EQ(Spawned->GetOwner(), nullptr);
        EXPECT_EQ(Spawned->K2_GetActorLocation(), FVector(10.f, 20.f, 30.f));
        // The actor is placed at the transform's location straight away, but it stays unfinished
        // until FinishSpawningActor, which returns that same actor.
        EXPECT_FALSE(Spawned->bHasFinishedSpawning);
        EXPECT_EQ(UGameplayStatics::FinishSpawningActor(Spawned, Where), Spawned);
        EXPECT_TRUE(Spawned->bHasFinishedSpawning);
    }
    // Settings has no instigator, so the spawned actor gets none.
    AActor* Plain =
        UGameplayStatics::BeginSpawningActorFromClass(Settings, AStaticsBoxActor::StaticClass(), Where, true);
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(Plain->GetInstigator(), nullptr);
    // A class that is not an actor class, a null class, and finishing a null actor all return null
    // rather than failing.
    EXPECT_EQ(UGameplayStatics::BeginSpawningActorFromClass(Settings, UPrimitiveComponent::StaticClass(), Where, true),
              nullptr);
    EXPECT_EQ(UGameplayStatics::BeginSpawningActorFromClass(Settings, nullptr, Where, true), nullptr);
    EXPECT_EQ(UGameplayStatics::FinishSpawningActor(nullptr, Where), nullptr);

    // From a script asset: only a generated actor class spawns.
    UStaticsTestScriptAsset* Asset =
        NewObject<UStaticsTestScriptAsset>(GetTransientPackageObject(), UStaticsTestScriptAsset::StaticClass());
    struct FCase
    {
        UObject* Source;
        UClass* Generated;
        bool bSpawns;
    };
    // Only an asset whose generated class is an actor class spawns, and it spawns that exact
    // class. A non-asset source such as a pawn gives null, and so does a null source.
    const FCase Cases[] = {
        {Asset, AStaticsBoxActor::StaticClass(), true},
        {Asset, UPrimitiveComponent::StaticClass(), false},
        {Asset, nullptr, false},
        {Pawn, nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const FCase& C : Cases)
    {
        Asset->GeneratedClass = C.Generated;
        AActor* Spawned = UGameplayStatics::BeginSpawningActorFromBlueprint(Settings, C.Source, Where, true);
        EXPECT_EQ(Spawned != nullptr, C.bSpawns);
        if (Spawned != nullptr)
        {
            EXPECT_EQ(Spawned->GetClass(), C.Generated);
        }
    }
}

TEST_F(GameplayStaticsTest, FindsActorsOfAClassOnly)
{
    AStaticsBoxActor* First = SpawnAt<AStaticsBoxActor>(FVector(0.f));
    AStaticsBareActor* Bare = SpawnAt<AStaticsBareActor>(FVector(0.f));
    AStaticsBoxActor* Second = SpawnAt<AStaticsBoxActor>(FVector(0.f));
    AStaticsBoxActor* Dying = SpawnAt<AStaticsBoxActor>(FVector(0.f));
    // An actor pending kill still exists but must be left out of the results.
    Dying->MarkPendingKill();

    TArray<AActor*> Found;
    UGameplayStatics::GetAllActorsOfClass(Settings, AStaticsBoxActor::StaticClass(), Found);
    // The results keep spawn order and skip both the bare actor of another class and the dying
    // box.
    ASSERT_EQ(Found.Num(), 2);
    EXPECT_EQ(Found[0], First);
    EXPECT_EQ(Found[1], Second);

    // A class that is no actor class, or no interface class: emptied.
    UGameplayStatics::GetAllActorsOfClass(Settings, UPrimitiveComponent::StaticClass(), Found);
    EXPECT_EQ(Found.Num(), 0);
    // The bare actor is seeded into the array so that the interface query, too, has to clear it.
    Found.Add(Bare);
    UGameplayStatics::GetAllActorsWithInterface(Settings, AActor::StaticClass(), Found);
    EXPECT_EQ(Found.Num(), 0);

    UClass* const BoxClass = AStaticsBoxActor::StaticClass();
    // The class object outlives a single test, so the guard keeps a repeated run from adding the
    // interface twice.
    if (!BoxClass->ImplementsInterface(UStaticsTestInterface::StaticClass()))
    {
        BoxClass->Interfaces.Emplace(UStaticsTestInterface::StaticClass(), 0, false);
    }
    // Found is empty after the previous call. The same two live boxes come back in spawn order,
    // and the dying one is still excluded.
    UGameplayStatics::GetAllActorsWithInterface(Settings, UStaticsTestInterface::StaticClass(), Found);
    ASSERT_EQ(Found.Num(), 2);
    EXPECT_EQ(Found[0], First);
    EXPECT_EQ(Found[1], Second);
}

TEST_F(GameplayStaticsTest, AverageLocationAndBoundsSkipActorsWithoutGeometry)
{
    AStaticsBoxActor* A = SpawnAt<AStaticsBoxActor>(FVector(100.f, 0.f, 0.f));
    AStaticsBoxActor* B = SpawnAt<AStaticsBoxActor>(FVector(0.f, 50.f, 0.f));
    AStaticsBareActor* Bare = SpawnAt<AStaticsBareActor>(FVector(0.f));
    // UpdateBounds makes each box compute its bounds from CalcBounds at the spawn location before
    // the queries read them.
    A->Box->UpdateBounds();
    B->Box->UpdateBounds();

    TArray<AActor*> Actors;
    Actors.Add(A);
    Actors.Add(nullptr);
    Actors.Add(Bare);
    Actors.Add(B);
    // The null entry and the bare actor are skipped, so the average comes from the two boxes only:
    // ((100+0)/2, (0+50)/2, 0) = (50, 25, 0).
    EXPECT_EQ(UGameplayStatics::GetActorArrayAverageLocation(Actors), FVector(50.f, 25.f, 0.f));

    FVector Center(-1.f), Extent(-1.f);
    // The union of A's box, x 90..110 and y -10..10, with B's box, x -10..10 and y 40..60, spans x
    // -10..110, y -10..60 and z -10..10. That gives centre (50, 25, 0) and half sizes (60, 35,
    // 10).
    UGameplayStatics::GetActorArrayBounds(Actors, false, Center, Extent);
    EXPECT_EQ(Center, FVector(50.f, 25.f, 0.f));
    EXPECT_EQ(Extent, FVector(60.f, 35.f, 10.f));

    TArray<AActor*> NoGeometry;
    // With nothing to measure, both functions are expected to write zero vectors rather than leave
    // their outputs untouched.
    EXPECT_EQ(UGameplayStatics::GetActorArrayAverageLocation(NoGeometry), FVector(0.f));
    UGameplayStatics::GetActorArrayBounds(NoGeometry, false, Center, Extent);
    EXPECT_EQ(Center, FVector(0.f));
    EXPECT_EQ(Extent, FVector(0.f));
    NoGeometry.Add(Bare);
    // The outputs are reset to -1 so that the zeros that follow can only come from the call
    // itself.
    Center = Extent = FVector(-1.f);
    UGameplayStatics::GetActorArrayBounds(NoGeometry, false, Center, Extent);
    EXPECT_EQ(Center, FVector(0.f));
    EXPECT_EQ(Extent, FVector(0.f));
}

// Positions count stale entries of the player-controller list.
TEST_F(GameplayStaticsTest, PlayerIndexCountsListPositions)
{
    APlayerController* Player = SpawnAt<APlayerController>(FVector(0.f));
    ASSERT_NE(Player, nullptr);
    // The list is rebuilt with an empty weak pointer first, so Player sits at position 1 and the
    // empty slot at position 0 is counted rather than skipped.
    World->PlayerControllerRefs.Empty();
    World->PlayerControllerRefs.Add(TWeakObjectPtr<APlayerController>());
    World->PlayerControllerRefs.Add(Player);

    struct FCase
    {
        int32 Index;
        APlayerController* Expected;
    };
    // Position 0 is the stale entry and gives null. Position 2 is past the end and -1 is negative,
    // so both give null as well.
    for (const FCase& C : {FCase{0, nullptr}, FCase{1, Player}, FCase{2, nullptr}, FCase{-1, nullptr}})
    {
        EXPECT_EQ(UGameplayStatics::GetPlayerController(Settings, C.Index), C.Expected) << C.Index;
    }
    EXPECT_EQ(UGameplayStatics::GetPlayerController(nullptr, 1), nullptr);
    // The pawn and camera manager are read from the controller found at the same position.
    EXPECT_EQ(UGameplayStatics::GetPlayerPawn(Settings, 1), Player->GetPawn());
    EXPECT_EQ(UGameplayStatics::GetPlayerCameraManager(Settings, 1), Player->PlayerCameraManager);
    EXPECT_EQ(UGameplayStatics::GetPlayerCharacter(Settings, 0), nullptr);
    // A controller pending kill is no longer returned, even though its slot remains in the list.
    Player->MarkPendingKill();
    EXPECT_EQ(UGameplayStatics::GetPlayerController(Settings, 1), nullptr);
}

TEST_F(GameplayStaticsTest, OpenLevelRequestsClientTravel)
{
    struct FCase
    {
        const TCHAR* Options;
        bool bAbsolute;
        const TCHAR* ExpectedURL;
        uint8 ExpectedType;
    };
    // The URL is the level name, then '?' and the options when they are not empty. Options are
    // appended exactly as given, so a leading '?' doubles it. The absolute flag selects the travel
    // type.
    const FCase Cases[] = {
        {TEXT(""), true, TEXT("Arena"), TRAVEL_Absolute},
        {TEXT("listen"), false, TEXT("Arena?listen"), TRAVEL_Relative},
        {TEXT("?listen"), false, TEXT("Arena??listen"), TRAVEL_Relative},
    };
    for (const FCase& C : Cases)
    {
        UGameplayStatics::OpenLevel(Settings, FName(TEXT("Arena")), C.bAbsolute, C.Options);
        // The request lands on the fixture's context, which is why SetUp registers World with a
        // game context.
        EXPECT_EQ(Context->TravelURL, FString(C.ExpectedURL)) << Utf8(C.Options);
        EXPECT_EQ(Context->TravelType, C.ExpectedType);
    }
}

TEST_F(GameplayStaticsTest, StreamingLevelsAreFoundByTheEndOfTheirPackageName)
{
    ULevelStreaming* Sub = NewObject<ULevelStreamingPersistent>(World, ULevelStreamingPersistent::StaticClass());
    Sub->SetLevelPackage(FName(TEXT("/Game/Maps/Arena_Sub")));
    World->StreamingLevels.Add(Sub);

    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Settings, NAME_None), nullptr);
    // The name matches the end of the package name without regard to case, so "arena_sub" finds
    // /Game/Maps/Arena_Sub.
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Settings, FName(TEXT("arena_sub"))), Sub);
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Settings, FName(TEXT("Maps/Arena_Sub"))), Sub);
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Settings, FName(TEXT("Other"))), nullptr);

    // With a streaming prefix the short name gets it, behind a long name's path.
    World->StreamingLevelsPrefix = TEXT("Arena_");
    // With the prefix set, "Sub" is read as "Arena_Sub". In a long name the prefix goes after the
    // path, so /Game/Maps/Sub matches while /Game/Other/Sub does not.
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Settings, FName(TEXT("Sub"))), Sub);
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Settings, FName(TEXT("/Game/Maps/Sub"))), Sub);
    EXPECT_EQ(UGameplayStatics::GetStreamingLevel(Settings, FName(TEXT("/Game/Other/Sub"))), nullptr);
    // This restores the world's prefix for any later lookups.
    World->StreamingLevelsPrefix.Empty();
}

TEST_F(GameplayStaticsTest, StreamLevelRequestsMakeOneActionPerCaller)
{
    ULevelStreaming* Sub = NewObject<ULevelStreamingPersistent>(World, ULevelStreamingPersistent::StaticClass());
    Sub->SetLevelPackage(FName(TEXT("/Game/Maps/Arena_Sub")));
    World->StreamingLevels.Add(Sub);
    FLatentActionInfo Info;
    // The action is keyed by its target and UUID, so the second call with the same UUID adds
    // nothing and leaves exactly one action.
    Info.UUID = 3;
    Info.Linkage = 1;
    Info.CallbackTarget = Settings;

    UGameplayStatics::LoadStreamLevel(Settings, FName(TEXT("Arena_Sub")), true, true, Info);
    UGameplayStatics::LoadStreamLevel(Settings, FName(TEXT("Arena_Sub")), true, true, Info);
    FLatentActionManager& Manager = World->GetLatentActionManager();
    EXPECT_EQ(Manager.GetNumActionsForObject(Settings), 1);
    // The load request sets the level's loaded, visible and blocking flags from the arguments that
    // were passed.
    EXPECT_TRUE(Sub->bShouldBeLoaded);
    EXPECT_TRUE(Sub->bShouldBeVisible);
    EXPECT_TRUE(Sub->bShouldBlockOnLoad);

    // Not loaded yet: the action waits.
    Manager.ProcessLatentActions(Settings, 0.1f);
    EXPECT_EQ(Manager.GetNumActionsForObject(Settings), 1);

    // Unloading a level that never loaded finishes at the next update.
    Info.UUID = 4;
    UGameplayStatics::UnloadStreamLevel(Settings, FName(TEXT("Arena_Sub")), Info);
    EXPECT_FALSE(Sub->bShouldBeLoaded);
    EXPECT_FALSE(Sub->bShouldBeVisible);
    // This clears the record of objects already processed, so the next call processes Settings
    // again. A count of zero afterwards means neither the load action nor the unload action
    // remains.
    Manager.ClearProcessedObjects();
    Manager.ProcessLatentActions(Settings, 0.1f);
    EXPECT_EQ(Manager.GetNumActionsForObject(Settings), 0);
}

TEST_F(GameplayStaticsTest, WorldOriginRequestAndClocks)
{
    // Setting the origin only records a request. Reading it returns WorldOriginLocation, which is
    // set separately here to show that the two fields are distinct.
    UGameplayStatics::SetWorldOriginLocation(Settings, FIntVector(1, 2, 3));
    EXPECT_EQ(World->RequestedWorldOrigin.X, 1);
    EXPECT_EQ(World->RequestedWorldOrigin.Y, 2);
    EXPECT_EQ(World->RequestedWorldOrigin.Z, 3);
    World->WorldOriginLocation = FIntVector(4, 5, 6);
    const FIntVector Origin = UGameplayStatics::GetWorldOriginLocation(Settings);
    EXPECT_EQ(Origin.X, 4);
    EXPECT_EQ(Origin.Y, 5);
    EXPECT_EQ(Origin.Z, 6);

    // Each clock getter is expected to return the matching world field unchanged.
    World->RealTime = 7.f;
    World->AudioTime = 6.f;
    World->LastDeltaTime = 0.5f;
    EXPECT_EQ(UGameplayStatics::GetRealTimeSeconds(Settings), 7.f);
    EXPECT_EQ(UGameplayStatics::GetAudioTimeSeconds(Settings), 6.f);
    EXPECT_EQ(UGameplayStatics::GetWorldDeltaSeconds(Settings), 0.5f);
    EXPECT_FALSE(UGameplayStatics::IsGamePaused(Settings));
    // No player controller to ask.
    EXPECT_FALSE(UGameplayStatics::SetGamePaused(Settings, true));

    int32 Seconds = 0;
    float Partial = -1.f;
    // A null context is accepted. The fractional part must lie in [0, 1).
    UGameplayStatics::GetAccurateRealTime(nullptr, Seconds, Partial);
    EXPECT_GE(Seconds, 16777216);
    EXPECT_GE(Partial, 0.f);
    EXPECT_LT(Partial, 1.f);
}

// Scripts reach the statics through their natives: parameters from the block, results into it.
TEST_F(GameplayStaticsTest, NativesRunTheStatics)
{
    // Play is started before any native is run through ProcessEvent.
    StartPlay();
    UFunction* SetDilation = Native(TEXT("SetGlobalTimeDilation"));
    UFunction* GetClass = Native(TEXT("GetObjectClass"));
    UFunction* Platform = Native(TEXT("GetPlatformName"));
    UFunction* Break = Native(TEXT("BreakHitResult"));
    ASSERT_TRUE(SetDilation && GetClass && Platform && Break);
    // The natives are static, so ProcessEvent on any object runs them, with the context passed as
    // an ordinary parameter.
    EXPECT_TRUE(SetDilation->HasAnyFunctionFlags(FUNC_Static));
    EXPECT_NE(Native(TEXT("ApplyRadialDamageWithFalloff")), nullptr);
    EXPECT_NE(Native(TEXT("BlueprintSuggestProjectileVelocity")), nullptr);

    {
        // The block is laid out from the function's parameters, and values are written into it by
        // parameter name. The 50 is clamped to 20 here just as it is in the direct call.
        FParamBlock Block(SetDilation);
        Block.At<UObject*>(TEXT("WorldContextObject")) = Settings;
        Block.At<float>(TEXT("TimeDilation")) = 50.f;
        Settings->ProcessEvent(SetDilation, Block.Bytes);
        EXPECT_FLOAT_EQ(Settings->TimeDilation, 20.f);
    }
    {
        FParamBlock Block(GetClass);
        Block.At<const UObject*>(TEXT("Object")) = Settings;
        Settings->ProcessEvent(GetClass, Block.Bytes);
        // The native writes its result back into the block's ReturnValue slot.
        EXPECT_EQ(Block.At<UClass*>(TEXT("ReturnValue")), Settings->GetClass());
    }
    {
        FParamBlock Block(Platform);
        Settings->ProcessEvent(Platform, Block.Bytes);
        // The expected string ties this check to the Windows platform.
        EXPECT_EQ(Block.At<FString>(TEXT("ReturnValue")), FString(TEXT("Windows")));
    }
    {
        FParamBlock Block(Break);
        // Hit is a reference into the block, so setting its fields fills in the input in place.
        // The native then copies Item and Actor out into separate output parameters.
        FHitResult& Hit = Block.At<FHitResult>(TEXT("Hit"));
        Hit.Item = 9;
        Hit.Actor = Settings;
        Settings->ProcessEvent(Break, Block.Bytes);
        EXPECT_EQ(Block.At<int32>(TEXT("HitItem")), 9);
        EXPECT_EQ(Block.At<AActor*>(TEXT("HitActor")), Settings);
    }
}
} // namespace
