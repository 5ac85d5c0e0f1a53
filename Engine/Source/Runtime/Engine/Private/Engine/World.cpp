// World creation, initialisation, teardown and serialization. The world is headless until the
// renderer, physics, navigation and AI facades exist: the steps that would make or use them are
// skipped in place, so that the order of the remaining steps and of their events stays as it
// will be.
#include "Engine/World.h"

#include "Camera/CameraActor.h"
#include "CoreGlobals.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Level.h"
#include "Engine/NetDriver.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/DefaultPhysicsVolume.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/WorldSettings.h"
#include "GameMapsSettings.h"
#include "Logging/LogMacros.h"
#include "Materials/MaterialParameterCollection.h"
#include "Misc/CommandLine.h"
#include "Misc/FatalError.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "Tick/TickTaskManager.h"
#include "TimerManager.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogWorld, Log, VeryVerbose);

FWorldDelegates::FWorldEvent FWorldDelegates::OnPostWorldCreation;
FWorldDelegates::FWorldInitializationEvent FWorldDelegates::OnPreWorldInitialization;
FWorldDelegates::FWorldInitializationEvent FWorldDelegates::OnPostWorldInitialization;
FWorldDelegates::FWorldCleanupEvent FWorldDelegates::OnWorldCleanup;
FWorldDelegates::FWorldEvent FWorldDelegates::OnPreWorldFinishDestroy;
FWorldDelegates::FWorldEvent FWorldDelegates::OnPostDuplicate;

namespace
{
// Worlds of older packages hold one more object reference after the editor cameras.
constexpr int32 VER_WORLD_DROPPED_REFERENCE = 409;
// Highest rendering feature level of this process.
constexpr uint8 MaxFeatureLevel = 3;

// The engine's configured world-settings class when it is one, else the base class.
UClass* WorldSettingsClassOf()
{
    if (GEngine != nullptr && GEngine->WorldSettingsClass != nullptr
        && GEngine->WorldSettingsClass->IsChildOf(AWorldSettings::StaticClass()))
    {
        return GEngine->WorldSettingsClass;
    }
    return AWorldSettings::StaticClass();
}

// Copies every reflected property that both classes have under the same name and of the same
// kind from Source into Dest (a former first actor's values into a new settings actor). The
// actor base's own state (roles, owner, components, tick) stays the new actor's: copied, it
// would hand the new actor the components of the actor about to be destroyed.
void CopyMatchingProperties(UObject* Source, UObject* Dest)
{
    FPropertyIterator DestIt(Dest->GetClass(), true, false, false);
    for (DestIt.Advance(); DestIt.CurrentField != nullptr; DestIt.CurrentField = DestIt.CurrentField->Next, DestIt.Advance())
    {
        UProperty* DestProperty = static_cast<UProperty*>(DestIt.CurrentField);
        const UObject* Declarer = DestProperty->GetOuter();
        if (DestProperty->HasAnyPropertyFlags(CPF_Transient) || Declarer == AActor::StaticClass()
            || Declarer == UObject::StaticClass())
        {
            continue;
        }
        FPropertyIterator SourceIt(Source->GetClass(), true, false, false);
        for (SourceIt.Advance(); SourceIt.CurrentField != nullptr; SourceIt.CurrentField = SourceIt.CurrentField->Next, SourceIt.Advance())
        {
            UProperty* SourceProperty = static_cast<UProperty*>(SourceIt.CurrentField);
            if (SourceProperty->GetFName() != DestProperty->GetFName())
            {
                continue;
            }
            if (SourceProperty == DestProperty
                || (SourceProperty->GetClass() == DestProperty->GetClass() && SourceProperty->ArrayDim == DestProperty->ArrayDim
                    && SourceProperty->ElementSize == DestProperty->ElementSize))
            {
                DestProperty->CopyCompleteValue(DestProperty->ContainerPtrToValuePtr<void>(Dest),
                                                SourceProperty->ContainerPtrToValuePtr<void>(Source));
            }
            break;
        }
    }
}

// Registers the components of every actor of the level that has not registered them.
void UpdateLevelComponents(ULevel* Level)
{
    for (int32 Index = 0; Index < Level->Actors.Num(); ++Index)
    {
        if (AActor* Actor = Level->Actors[Index]; Actor != nullptr && !Actor->IsPendingKill())
        {
            Actor->IncrementalRegisterComponents(0);
        }
    }
}

void ClearLevelComponents(ULevel* Level)
{
    for (int32 Index = 0; Index < Level->Actors.Num(); ++Index)
    {
        if (AActor* Actor = Level->Actors[Index])
        {
            Actor->UnregisterAllComponents();
        }
    }
}

// Reads or writes an int32 count and that many object references. A count read from the
// archive that its remaining bytes cannot hold fails the read.
template <class T>
bool SerializeObjectArray(FArchive& Ar, TArray<T*>& Array, const TCHAR* What)
{
    int32 Count = Array.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        const int64 Remaining = Ar.GetRemainingBytes();
        if (Ar.HasError() || Count < 0 || (Remaining >= 0 && int64(Count) * 4 > Remaining))
        {
            VT_LOG(LogWorld, Warning, TEXT("%s: %s holds %d entries, more than its data"), *Ar.GetDebugName(), What, Count);
            Ar.SetError();
            Array.Empty();
            return false;
        }
        Array.Empty(Count);
        Array.AddZeroed(Count);
    }
    for (T*& Element : Array)
    {
        UObject* Object = Element;
        Ar << Object;
        if (Ar.IsLoading())
        {
            Element = Cast<T>(Object);
        }
    }
    return !Ar.HasError();
}
}

UWorld::UWorld(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    RenderFeatureLevel = MaxFeatureLevel;
    TickList = FTickTaskManager::Get().AllocateLevelList();
    Timers = new FTimerManager();
    FWorldDelegates::OnPostWorldCreation.Broadcast(this);
}

UWorld* UWorld::MakeWorld(EWorldKind::Type InWorldKind, bool bInformEngineOfWorld, FName WorldName, UPackage* InWorldPackage,
                          bool bAddToRoot, uint8 InFeatureLevel)
{
    UPackage* WorldPackage = InWorldPackage;
    if (WorldPackage == nullptr)
    {
        WorldPackage = GRunningCommandlet ? GetTransientPackageObject() : CreatePackage(nullptr, nullptr);
    }
    if (InWorldKind == EWorldKind::PlayInEditor)
    {
        WorldPackage->SetPackageFlags(PackageFlag_PlayInEditor);
    }
    if (WorldPackage != GetTransientPackageObject())
    {
        WorldPackage->SetPackageFlags(PackageFlag_ContainsMap);
    }

    const FName Name = WorldName.IsNone() ? FName(TEXT("NewWorld")) : WorldName;
    UWorld* World = NewObject<UWorld>(WorldPackage, UWorld::StaticClass(), Name);
    World->SetFlags(RF_Transactional);
    World->WorldKind = InWorldKind;
    World->RenderFeatureLevel = InFeatureLevel < 4 ? InFeatureLevel : MaxFeatureLevel;

    uint32 Bits = FWorldInitOptions::bMakeScenes | FWorldInitOptions::bAudioEnabled | FWorldInitOptions::bHitProxies
                  | FWorldInitOptions::bMakePhysicsScene | FWorldInitOptions::bTraceCollision | FWorldInitOptions::bUndoable
                  | FWorldInitOptions::bMakeEffectsSystem;
    if (InWorldKind == EWorldKind::Editor)
    {
        Bits |= FWorldInitOptions::bMakeNavigation | FWorldInitOptions::bMakeAISystem;
    }
    World->BuildNewWorld(FWorldInitOptions(Bits));

    WorldPackage->SetDirtyFlag(false);
    if (bAddToRoot)
    {
        World->AddToRoot();
    }
    if (bInformEngineOfWorld && GEngine != nullptr)
    {
        GEngine->WorldAdded(World);
    }
    return World;
}

void UWorld::BuildNewWorld(FWorldInitOptions Options)
{
    const bool bUndoable = Options.Has(FWorldInitOptions::bUndoable);
    if (!bUndoable)
    {
        ClearFlags(RF_Transactional);
    }

    // The level's BSP model comes with the level geometry; a new level has none yet.
    PersistentLevel = NewObject<ULevel>(this, ULevel::StaticClass(), FName(TEXT("PersistentLevel")));
    PersistentLevel->URL = FURL();
    PersistentLevel->OwningWorld = this;
    if (bUndoable)
    {
        PersistentLevel->SetFlags(RF_Transactional);
    }
    else
    {
        PersistentLevel->ClearFlags(RF_Transactional);
    }
    CurrentLevel = PersistentLevel;

    FActorSpawnSettings SpawnSettings;
    SpawnSettings.Name = WorldSettingsClassOf()->GetFName();
    SpawnSettings.OverrideLevel = PersistentLevel;
    SpawnActor(WorldSettingsClassOf(), nullptr, nullptr, SpawnSettings);

    SetUpWorld(Options);
    RefreshWorldComponents(true, false);
}

void UWorld::SetUpWorld(FWorldInitOptions Options)
{
    if (bIsSetUp)
    {
        return;
    }
    if (PersistentLevel == nullptr)
    {
        VT_LOG(LogWorld, Error, TEXT("%s has no persistent level and cannot be set up"), *GetPathName());
        return;
    }

    FWorldDelegates::OnPreWorldInitialization.Broadcast(this, Options);

    if (Options.Has(FWorldInitOptions::bMakeScenes))
    {
        if (Options.Has(FWorldInitOptions::bMakePhysicsScene))
        {
            MakePhysicsScene();
        }
        bHitProxies = Options.Has(FWorldInitOptions::bHitProxies);
        bSimulatePhysics = Options.Has(FWorldInitOptions::bSimulatePhysics);
        // Headless: no renderer module allocates a scene for the world.
    }
    // Navigation and AI systems do not exist in this build: bits 4 and 5 make nothing.
    if (Options.Has(FWorldInitOptions::bMakeAISystem))
    {
        MakeAISystem();
    }
    // The avoidance manager class comes with the avoidance code; none is made before it.

    CreateCollectionInstances();

    if (PersistentLevel->OwningWorld != nullptr && PersistentLevel->OwningWorld != this)
    {
        PersistentLevel->Rename(nullptr, this);
    }
    Levels.Empty();
    Levels.Add(PersistentLevel);
    PersistentLevel->OwningWorld = this;
    PersistentLevel->bIsVisible = true;

    EnsureWorldSettings();

    if (DefaultPhysicsVolume == nullptr)
    {
        SpawnDefaultPhysicsVolume();
    }

    // No physics scene: nothing to set up for a first frame, and no collision handler.

    OpenURL = PersistentLevel->URL;
    CurrentLevel = PersistentLevel;
    bAudioEnabled = Options.Has(FWorldInitOptions::bAudioEnabled);

    const FString DefaultMapBase = FPathHelpers::GetBaseFilename(UGameMapsSettings::GetGameDefaultMap());
    const FString WorldMapBase = FPathHelpers::GetBaseFilename(GetOutermost()->GetName());
    bIsStartMap = DefaultMapBase.Equals(WorldMapBase, ESearchCase::IgnoreCase);

    bIsSetUp = true;
    FWorldDelegates::OnPostWorldInitialization.Broadcast(this, Options);
    // The persistent level's precomputed visibility and lighting go to the renderer scene,
    // which a headless world does not have.
    OnWorldInitialized.Broadcast();
}

void UWorld::EnsureWorldSettings()
{
    ULevel* Level = PersistentLevel;
    UClass* SettingsClass = WorldSettingsClassOf();
    if (Level->Actors.Num() > 0 && Level->Actors[0] != nullptr && Level->Actors[0]->IsA(SettingsClass))
    {
        return;
    }

    const bool bLevelHadActors = Level->Actors.Num() > 0;
    AActor* FormerFirst = bLevelHadActors ? Level->Actors[0] : nullptr;
    if (FormerFirst != nullptr)
    {
        // Frees the settings name for the new actor.
        FormerFirst->Rename(*MakeUniqueObjectName(Level, FormerFirst->GetClass()).ToString(), nullptr);
    }

    FActorSpawnSettings SpawnSettings;
    SpawnSettings.Name = SettingsClass->GetFName();
    SpawnSettings.OverrideLevel = Level;
    AActor* Settings = SpawnActor(SettingsClass, nullptr, nullptr, SpawnSettings);
    if (Settings == nullptr)
    {
        VT_LOG(LogWorld, Error, TEXT("%s: could not make the world settings actor of class %s"), *GetPathName(),
               *SettingsClass->GetName());
        return;
    }

    if (bLevelHadActors)
    {
        const int32 NewIndex = Level->Actors.Find(Settings);
        if (NewIndex != INDEX_NONE && NewIndex != 0)
        {
            Level->Actors[NewIndex] = Level->Actors[0];
            Level->Actors[0] = Settings;
        }
    }
    if (FormerFirst != nullptr)
    {
        Settings->UnregisterAllComponents();
        CopyMatchingProperties(FormerFirst, Settings);
        Settings->RegisterAllComponents();
        DestroyActor(FormerFirst, true);
    }
    Level->OrderActorsByNetRole();
}

void UWorld::SpawnDefaultPhysicsVolume()
{
    FActorSpawnSettings SpawnSettings;
    SpawnSettings.OverrideLevel = PersistentLevel;
    DefaultPhysicsVolume = Cast<APhysicsVolume>(SpawnActor(ADefaultPhysicsVolume::StaticClass(), nullptr, nullptr, SpawnSettings));
    if (DefaultPhysicsVolume != nullptr)
    {
        DefaultPhysicsVolume->Priority = -1000000;
    }
}

void UWorld::PrepareActorsForPlay(const FURL& InURL, bool bResetTime)
{
    if (bResetTime)
    {
        GameTime = 0.0f;
        RealTime = 0.0f;
        AudioTime = 0.0f;
    }

    FString Options;
    for (const FString& Option : InURL.Op)
    {
        Options += TEXT("?");
        Options += Option;
    }

    bool bHasLoadOption = false;
    for (const FString& Option : InURL.Op)
    {
        FString Key = Option;
        const int32 Equals = Key.FindChar(TEXT('='));
        if (Equals != INDEX_NONE)
        {
            Key = Key.Left(Equals);
        }
        bHasLoadOption = bHasLoadOption || Key.Equals(TEXT("load"), ESearchCase::IgnoreCase);
    }
    if (!bHasLoadOption)
    {
        OpenURL = InURL;
    }

    RefreshWorldComponents(false, true);

    // Each level initialises its network actors once; the mark is cleared for this pass.
    if (!AreActorsPrepared())
    {
        // No navigation system to set up.
        for (ULevel* Level : Levels)
        {
            if (Level != nullptr)
            {
                Level->PrepareActorsForNetwork();
            }
        }
        bActorsPrepared = true;
        bPreparingActors = true;

        const ENetMode NetMode = GetNetMode();
        if (GEngine != nullptr && (NetMode == NM_ListenServer || NetMode == NM_DedicatedServer))
        {
            GEngine->SpawnServerActors(this);
        }

        if (AuthorityGameMode != nullptr && !AuthorityGameMode->bActorInitialized)
        {
            FString Error;
            AuthorityGameMode->InitGame(FPathHelpers::GetBaseFilename(InURL.Map), Options, Error);
        }

        for (ULevel* Level : Levels)
        {
            if (Level != nullptr)
            {
                Level->InitializeLevelActors();
            }
        }
        bPreparingActors = false;
    }

    for (ULevel* Level : Levels)
    {
        if (Level != nullptr)
        {
            Level->OrderActorsByNetRole();
        }
    }
    // Navigation, AI and the texture streaming manager do not exist here.
}

bool UWorld::StartListening(FURL& InURL)
{
    if (NetDriver != nullptr)
    {
        if (GEngine != nullptr)
        {
            GEngine->NetworkFailureEvent.Broadcast(this, NetDriver, ENetworkFailure::NetDriverAlreadyExists, FString());
        }
        return false;
    }

    if (GEngine == nullptr)
    {
        return false;
    }
    if (GEngine->CreateNamedNetDriver(this, NAME_GameNetDriver, NAME_GameNetDriver))
    {
        NetDriver = GEngine->FindNamedNetDriver(this, NAME_GameNetDriver);
    }
    if (NetDriver == nullptr)
    {
        GEngine->NetworkFailureEvent.Broadcast(this, nullptr, ENetworkFailure::NetDriverCreateFailure, FString());
        return false;
    }
    // The driver ticks with this world from now on.
    NetDriver->AttachToWorld(this);

    FString Error;
    if (!NetDriver->InitListen(this, InURL, false, Error))
    {
        GEngine->NetworkFailureEvent.Broadcast(this, NetDriver, ENetworkFailure::NetDriverListenFailure, Error);
        NetDriver->SetWorld(nullptr);
        NetDriver = nullptr;
        return false;
    }

    if (!FParser::Param(FCommandLine::Get(), TEXT("lanplay")))
    {
        if (NetDriver->MaxInternetClientRate > 2500 && NetDriver->MaxInternetClientRate < NetDriver->MaxClientRate)
        {
            NetDriver->MaxClientRate = NetDriver->MaxInternetClientRate;
        }
    }
    ServerTravelCountdown = NetDriver->ServerTravelPause;
    return true;
}

void UWorld::StartGamePlay()
{
    if (AuthorityGameMode != nullptr)
    {
        AuthorityGameMode->StartGamePlay();
    }
}

void UWorld::RefreshWorldComponents(bool bRerunConstructionScripts, bool bCurrentLevelOnly)
{
    // Construction scripts belong to script-generated classes, of which none exist.
    (void)bRerunConstructionScripts;
    // Line-batch components come with debug drawing; until then the batchers stay null.
    if (bCurrentLevelOnly)
    {
        if (CurrentLevel != nullptr)
        {
            UpdateLevelComponents(CurrentLevel);
        }
        return;
    }
    for (ULevel* Level : Levels)
    {
        if (Level != nullptr)
        {
            UpdateLevelComponents(Level);
        }
    }
}

void UWorld::UnregisterWorldComponents()
{
    for (ULevel* Level : Levels)
    {
        if (Level != nullptr)
        {
            ClearLevelComponents(Level);
        }
    }
}

void UWorld::TearDownWorld(bool bSessionEnded, bool bCleanupResources, UWorld* NewWorld)
{
    FWorldDelegates::OnWorldCleanup.Broadcast(this, bSessionEnded, bCleanupResources);
    // No AI or navigation system to clean up.
    ReplicatedActors.Empty();
    UnregisterWorldComponents();
    // The persistent level has no rendering data in a headless world.
    for (ULevel* Level : Levels)
    {
        if (Level != nullptr && Level->OwningWorld != nullptr && Level->OwningWorld != this && Level->OwningWorld != NewWorld)
        {
            Level->OwningWorld->TearDownWorld(bSessionEnded, bCleanupResources, NewWorld);
        }
    }
}

void UWorld::MakePhysicsScene()
{
    // The physics facade has no scene type yet; a headless world runs without one.
}

UObject* UWorld::MakeAISystem()
{
    // No AI module is built into this program: a world never has an AI system.
    return AISystem;
}

void UWorld::MakeEffectsSystem()
{
    // Only a renderer scene asks for an effects system; a headless world has none.
}

void UWorld::BuildCollisionTreeOnce()
{
    if (bCollisionTreeBuilt)
    {
        return;
    }
    // Without a physics scene there are no steps to run.
    bCollisionTreeBuilt = true;
}

void UWorld::RecordLevelForUndo(ULevel* Level)
{
    if (Level != nullptr && Level->HasAnyFlags(RF_Transactional))
    {
        Level->Modify(false);
        if (Level->Model != nullptr)
        {
            Level->Model->Modify(false);
        }
    }
}

bool UWorld::AppliesGameHiddenFlags() const
{
    return IsGameWorld();
}

void UWorld::FinishDestroy()
{
    if (bIsSetUp)
    {
        FWorldDelegates::OnPreWorldFinishDestroy.Broadcast(this);
    }
    if (GWorld == this)
    {
        GWorld = nullptr;
    }
    FTickTaskManager::Get().FreeLevelList(TickList);
    TickList = nullptr;
    delete Timers;
    Timers = nullptr;

    if (UPackage* Package = GetOutermost())
    {
        bool bOtherWorld = false;
        TArray<UObject*> Inner;
        CollectObjectsWithOuter(Package, Inner, false);
        for (UObject* Object : Inner)
        {
            bOtherWorld = bOtherWorld || (Object != this && Object->IsA(UWorld::StaticClass()));
        }
        if (!bOtherWorld)
        {
            Package->ClearPackageFlags(PackageFlag_ContainsMap);
        }
    }
    Super::FinishDestroy();
}

void UWorld::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);

    UObject* Level = PersistentLevel;
    Ar << Level;
    if (Ar.IsLoading())
    {
        PersistentLevel = Cast<ULevel>(Level);
    }

    for (FEditorCameraView& View : EditorCameraViews)
    {
        Ar << View.Location << View.Rotation << View.OrthoZoom;
        if (Ar.IsLoading())
        {
            View.bLoaded = true;
            if (View.OrthoZoom == 0.0f)
            {
                View.OrthoZoom = 10000.0f;
            }
        }
    }

    // Read and dropped; written as null for files of those versions.
    if ((Ar.IsLoading() || Ar.IsSaving()) && Ar.GetPackageFileVersion() < VER_WORLD_DROPPED_REFERENCE)
    {
        UObject* Dropped = nullptr;
        Ar << Dropped;
    }

    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        SerializeObjectArray(Ar, Levels, TEXT("Levels"));
        UObject* References[] = {CurrentLevel, NetDriver, LineBatcher, PersistentLineBatcher, ForegroundLineBatcher,
                                 MyParticleEventManager, GameState, AuthorityGameMode, NetworkManager, NavigationSystem,
                                 AvoidanceManager};
        for (UObject*& Reference : References)
        {
            Ar << Reference;
        }
    }

    if (!SerializeObjectArray(Ar, ExtraReferencedObjects, TEXT("ExtraReferencedObjects"))
        || !SerializeObjectArray(Ar, StreamingLevels, TEXT("StreamingLevels")))
    {
        return;
    }

    if (!HasAnyFlags(RF_ClassDefaultObject) && Ar.IsPersistent() && (Ar.IsLoading() || Ar.IsSaving()))
    {
        if (UPackage* Package = GetOutermost())
        {
            Package->SetPackageFlags(PackageFlag_ContainsMap);
        }
    }

    if (UPackage* Package = GetOutermost(); Package != nullptr && Package->HasAnyPackageFlags(PackageFlag_PlayInEditor))
    {
        ClearFlags(EObjectFlags(RF_Public | RF_Standalone));
    }
}

void UWorld::PostLoad()
{
    // Worlds loaded without a recorded kind are inactive until travel names one.
    WorldKind = EWorldKind::Inactive;
    if (const uint8* RecordedKind = WorldTypePreLoadMap.Find(GetOutermost()->GetFName()))
    {
        WorldKind = *RecordedKind;
    }
    Super::PostLoad();
    CurrentLevel = PersistentLevel;

    // Streaming levels that point back at this world come with level streaming; the empty
    // entries go now.
    StreamingLevels.Remove(nullptr);
    CreateCollectionInstances();
}

void UWorld::PostDuplicate(bool bDuplicateForPIE)
{
    Super::PostDuplicate(bDuplicateForPIE);
    if (!bDuplicateForPIE)
    {
        if (PersistentLevel != nullptr)
        {
            PersistentLevel->OwningWorld = this;
        }
        CurrentLevel = PersistentLevel;
        GetOutermost()->SetPackageFlags(PackageFlag_ContainsMap);
    }
    FWorldDelegates::OnPostDuplicate.Broadcast(this);
}

void UWorld::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UWorld* This = static_cast<UWorld*>(InThis);
    Collector.AddReferencedObjects(This->ReplicatedActors, This);
}

UWorld* UWorld::FindPackageWorld(UPackage* Package)
{
    if (Package == nullptr)
    {
        return nullptr;
    }
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Package, Inner, false);
    for (UObject* Object : Inner)
    {
        if (UWorld* World = Cast<UWorld>(Object))
        {
            return World;
        }
    }
    return nullptr;
}

UWorld* UWorld::FindPackageWorldViaRedirector(UPackage* Package, UObjectRedirector*& OutRedirector)
{
    OutRedirector = nullptr;
    if (Package == nullptr)
    {
        return nullptr;
    }
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Package, Inner, false);
    for (UObject* Object : Inner)
    {
        UObjectRedirector* Redirector = Cast<UObjectRedirector>(Object);
        if (Redirector == nullptr)
        {
            continue;
        }
        if (UWorld* World = Cast<UWorld>(Redirector->DestinationObject))
        {
            OutRedirector = Redirector;
            return World;
        }
    }
    return nullptr;
}

VT_IMPLEMENT_CLASS(UWorld, UObject,
    VT_PROPERTY(PersistentLevel, CPF_Transient)
    VT_PROPERTY(NetDriver, CPF_Transient)
    VT_PROPERTY(LineBatcher, CPF_Transient)
    VT_PROPERTY(PersistentLineBatcher, CPF_Transient)
    VT_PROPERTY(ForegroundLineBatcher, CPF_Transient)
    VT_PROPERTY(GameState, CPF_Transient)
    VT_PROPERTY(NetworkManager, CPF_Transient)
    VT_PROPERTY(PhysicsCollisionHandler, CPF_Transient)
    VT_PROPERTY(ExtraReferencedObjects, CPF_Transient)
    VT_PROPERTY(PerModuleDataObjects, CPF_Transient)
    VT_PROPERTY(StreamingLevels, CPF_Transient)
    VT_PROPERTY(StreamingLevelsPrefix, CPF_Transient)
    VT_PROPERTY(CurrentLevelPendingVisibility, CPF_Transient)
    VT_PROPERTY(DemoNetDriver, CPF_Transient)
    VT_PROPERTY(MyParticleEventManager, CPF_Transient)
    VT_PROPERTY(DefaultPhysicsVolume, CPF_Transient)
    VT_PROPERTY(NavigationSystem, CPF_Transient)
    VT_PROPERTY(AuthorityGameMode, CPF_Transient)
    VT_PROPERTY(AISystem, CPF_Transient)
    VT_PROPERTY(AvoidanceManager, CPF_Transient)
    VT_PROPERTY(Levels, CPF_Transient)
    VT_PROPERTY(CurrentLevel, CPF_Transient)
    VT_PROPERTY(OwningGameInstance, CPF_Transient)
    VT_PROPERTY(ParameterCollectionInstances, CPF_Transient)
    VT_PROPERTY(WorldComposition, CPF_Transient)
    VT_PROPERTY(bAreConstraintsDirty, CPF_Transient))
