#include "GameFramework/Actor.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "Logging/LogMacros.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogActor, Log, VeryVerbose);

void FActorTickFunction::RunTick(float DeltaTime, int32 TickType, int32 CurrentThread,
                                 const FTaskEventRef& MyCompletionEvent)
{
    (void)CurrentThread;
    (void)MyCompletionEvent;
    if (Target != nullptr && !Target->IsPendingKill() && !Target->IsUnreachable())
    {
        Target->TickActor(DeltaTime * Target->CustomTimeDilation, ELevelTickType(TickType), *this);
    }
}

FString FActorTickFunction::GetDiagnosticText()
{
    return GetFullNameSafe(Target) + TEXT("[TickActor]");
}

AActor::AActor(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    PrimaryActorTick.bCanEverTick = false;
    PrimaryActorTick.bStartWithTickEnabled = true;
    PrimaryActorTick.Target = this;
    NetDriverName = FName(TEXT("GameNetDriver"));
    bActorSeamlessTraveled = false;
}

AActor::~AActor()
{
}

void AActor::PostInitProperties() { Super::PostInitProperties(); }
bool AActor::Modify(bool bAlwaysMarkDirty) { return Super::Modify(bAlwaysMarkDirty); }
void AActor::PostLoad() { Super::PostLoad(); }
void AActor::PostLoadSubobjects(FSubobjectInstanceGraph* OuterInstanceGraph) { Super::PostLoadSubobjects(OuterInstanceGraph); }
void AActor::BeginDestroy() { Super::BeginDestroy(); }
bool AActor::IsReadyForFinishDestroy() { return RenderDetachFence.IsFenceComplete(); }
bool AActor::Rename(const TCHAR* NewName, UObject* NewOuter, uint32 Flags) { return Super::Rename(NewName, NewOuter, Flags); }
UWorld* AActor::GetWorld() const { return nullptr; }
void AActor::InvokeWithParams(UFunction* Function, void* Parms) { Super::InvokeWithParams(Function, Parms); }

void AActor::OnRep_Instigator() {}
void AActor::K2_DestroyActor() {}
void AActor::AddTickPrerequisiteActor(AActor*) {}
void AActor::AddTickPrerequisiteComponent(UActorComponent*) {}
void AActor::RemoveTickPrerequisiteActor(AActor*) {}
void AActor::RemoveTickPrerequisiteComponent(UActorComponent*) {}
void AActor::ReceiveBeginPlay() {}
void AActor::BeginPlay() {}
void AActor::ReceiveTick(float) {}
void AActor::SetLifeSpan(float InLifespan) { InitialLifeSpan = InLifespan; }
float AActor::GetLifeSpan() const { return 0.0f; }
void AActor::UserConstructionScript() {}
void AActor::ReceiveDestroyed() {}
void AActor::ReceiveEndPlay(EEndPlayReason) {}
void AActor::TickActor(float, ELevelTickType, FActorTickFunction&) {}
void AActor::PostActorCreated() {}
void AActor::LifeSpanExpired() {}
void AActor::PostNetInit() {}
void AActor::Tick(float) {}
bool AActor::ShouldTickIfViewportsOnly() const { return false; }
void AActor::PreInitializeComponents() {}
void AActor::PostInitializeComponents() {}
void AActor::RegisterAllComponents() {}
void AActor::PostRegisterAllComponents() {}
void AActor::UnregisterAllComponents() {}
void AActor::PostUnregisterAllComponents() {}
void AActor::ReregisterAllComponents() {}
void AActor::MarkComponentsAsPendingKill() {}
void AActor::EndPlay(EEndPlayReason) {}
void AActor::OnConstruction(const FTransform&) {}
void AActor::RegisterActorTickFunctions(bool) {}
void AActor::Destroyed() {}
FString AActor::GetHumanReadableName() const { return GetName(); }
void AActor::Reset() {}

void AActor::PostSpawnInitialize(const FVector&, const FRotator&, AActor*, APawn*, bool, bool, bool) {}
void AActor::FinishSpawning(const FTransform&, bool) {}
void AActor::PostActorConstruction() {}
void AActor::ExecuteConstruction(const FTransform&, const FActorComponentInstanceDataCache*, bool) {}
UActorComponent* AActor::AddComponent(FName, bool, const FTransform&, const UObject*) { return nullptr; }
UActorComponent* AActor::DuplicateComponentTemplate(UActorComponent*, FName) { return nullptr; }
void AActor::RegisterCreatedComponent(UActorComponent*) {}
void AActor::InitializeComponents() {}
void AActor::UninitializeComponents() {}
void AActor::RegisterAllActorTickFunctions(bool, bool) {}
void AActor::SetActorTickEnabled(bool) {}
bool AActor::IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }
void AActor::SetTickableWhenPaused(bool bTickableWhenPaused) { PrimaryActorTick.bTickEvenWhenPaused = bTickableWhenPaused; }
bool AActor::Destroy(bool, bool) { return false; }
void AActor::EndPlayIfInitialized(EEndPlayReason) {}
bool AActor::IncrementalRegisterComponents(int32) { return true; }
void AActor::ResetOwnedComponents() {}
void AActor::TrackOwnedComponent(UActorComponent*) {}
void AActor::UntrackOwnedComponent(UActorComponent*) {}
void AActor::ClearComponentOverlaps() {}
void AActor::UpdateOverlaps(bool) {}
void AActor::SetOwner(AActor* NewOwner) { Owner = NewOwner; }
AWorldSettings* AActor::GetWorldSettings() const { return nullptr; }
FTimerManager& AActor::GetWorldTimerManager() const { return GetWorld()->GetTimerManager(); }
UGameInstance* AActor::GetGameInstance() const { return nullptr; }
bool AActor::IsInLevel(const ULevel* TestLevel) const { return GetOuter() == TestLevel; }
ULevel* AActor::GetLevel() const { return nullptr; }
void AActor::CallScriptEvent(const TCHAR*, void*) {}
bool AActor::HasBusyComponent() const { return false; }

VT_IMPLEMENT_CLASS(AActor, UObject,
    VT_PROPERTY(CustomTimeDilation, 0)
    // Replicated movement and attachment (ActorReplication.cpp).
    VT_PROPERTY(ReplicatedMovement, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(AttachmentReplication, CPF_Net | CPF_RepNotify)
    VT_FUNCTION(OnRep_ReplicatedMovement, 0)
    VT_FUNCTION(OnRep_AttachmentReplication, 0))
