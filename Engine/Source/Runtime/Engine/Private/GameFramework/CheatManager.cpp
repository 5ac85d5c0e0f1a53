#include "GameFramework/CheatManager.h"

#include "Engine/DebugCameraController.h"
#include "GameFramework/PlayerController.h"
#include "Net/RepLayout.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/CoreStructs.h"
#include "UObject/ScriptStruct.h"

UCheatManager::UCheatManager(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UWorld* UCheatManager::GetWorld() const
{
    APlayerController* const Controller = GetOuterAPlayerController();
    return Controller != nullptr ? Controller->GetWorld() : nullptr;
}

void UCheatManager::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    (void)OutLifetimeProps;
}

APlayerController* UCheatManager::GetOuterAPlayerController() const
{
    return Cast<APlayerController>(GetOuter());
}

bool UCheatManager::ServerToggleAILogging_Validate()
{
    return true;
}

void UCheatManager::ServerToggleAILogging_Implementation()
{
}

void UCheatManager::FreezeFrame(float Delay)
{
    (void)Delay;
}

void UCheatManager::Teleport()
{
}

void UCheatManager::ChangeSize(float F)
{
    (void)F;
}

void UCheatManager::Fly()
{
}

void UCheatManager::Walk()
{
}

void UCheatManager::Ghost()
{
}

void UCheatManager::God()
{
}

void UCheatManager::Slomo(float T)
{
    (void)T;
}

void UCheatManager::DestroyTarget()
{
}

void UCheatManager::DestroyAll(UClass* AClass)
{
    (void)AClass;
}

void UCheatManager::DestroyPawns(UClass* AClass)
{
    (void)AClass;
}

void UCheatManager::Summon(const FString& ClassName)
{
    (void)ClassName;
}

void UCheatManager::PlayersOnly()
{
}

void UCheatManager::ViewSelf()
{
}

void UCheatManager::ViewPlayer(const FString& S)
{
    (void)S;
}

void UCheatManager::ViewActor(FName ActorName)
{
    (void)ActorName;
}

void UCheatManager::ViewClass(UClass* DesiredClass)
{
    (void)DesiredClass;
}

void UCheatManager::StreamLevelIn(FName PackageName)
{
    (void)PackageName;
}

void UCheatManager::OnlyLoadLevel(FName PackageName)
{
    (void)PackageName;
}

void UCheatManager::StreamLevelOut(FName PackageName)
{
    (void)PackageName;
}

void UCheatManager::ToggleDebugCamera()
{
}

void UCheatManager::ToggleAILogging()
{
}

void UCheatManager::ServerToggleAILogging()
{
}

void UCheatManager::OnRep_VisualLoggerActiveOnServer()
{
}

void UCheatManager::DebugCapsuleSweep()
{
}

void UCheatManager::DebugCapsuleSweepSize(float HalfHeight, float Radius)
{
    (void)HalfHeight;
    (void)Radius;
}

void UCheatManager::DebugCapsuleSweepChannel(uint8 Channel)
{
    (void)Channel;
}

void UCheatManager::DebugCapsuleSweepComplex(bool bTraceComplex)
{
    (void)bTraceComplex;
}

void UCheatManager::DebugCapsuleSweepCapture()
{
}

void UCheatManager::DebugCapsuleSweepPawn()
{
}

void UCheatManager::DebugCapsuleSweepClear()
{
}

void UCheatManager::TestCollisionDistance()
{
}

void UCheatManager::WidgetReflector()
{
}

void UCheatManager::TextureAtlasVisualizer()
{
}

void UCheatManager::FontAtlasVisualizer()
{
}

void UCheatManager::RebuildNavigation()
{
}

void UCheatManager::DumpOnlineSessionState()
{
}

void UCheatManager::DumpVoiceMutingState()
{
}

void UCheatManager::BugItGo(float X, float Y, float Z, float Pitch, float Yaw, float Roll)
{
    (void)X;
    (void)Y;
    (void)Z;
    (void)Pitch;
    (void)Yaw;
    (void)Roll;
}

void UCheatManager::BugItGoFromText(const FString& TheLocation, const FString& TheRotation)
{
    (void)TheLocation;
    (void)TheRotation;
}

void UCheatManager::BugIt(const FString& ScreenShotDescription)
{
    (void)ScreenShotDescription;
}

void UCheatManager::BugItStringCreator(FVector ViewLocation, FRotator ViewRotation, FString& GoString, FString& LocString)
{
    (void)ViewLocation;
    (void)ViewRotation;
    (void)GoString;
    (void)LocString;
}

void UCheatManager::FlushLog()
{
}

void UCheatManager::LogLoc()
{
}

void UCheatManager::GoToBugItPosition(const FVector& TheLocation, const FRotator& TheRotation)
{
    (void)TheLocation;
    (void)TheRotation;
}

void UCheatManager::WriteBugItLog(const FString& ScreenShotDescription, const FString& GoString, const FString& LocString)
{
    (void)ScreenShotDescription;
    (void)GoString;
    (void)LocString;
}

void UCheatManager::UpdateLevelStreaming(FName PackageName, bool bShouldBeLoaded, bool bShouldBeVisible)
{
    (void)PackageName;
    (void)bShouldBeLoaded;
    (void)bShouldBeVisible;
}

void UCheatManager::OnCreated()
{
}

bool UCheatManager::ReservedPredicate()
{
    return true;
}

void UCheatManager::StartDebugCamera()
{
}

void UCheatManager::StopDebugCamera()
{
}

void UCheatManager::DamageTarget(float DamageAmount)
{
    (void)DamageAmount;
}

void UCheatManager::SetNavDrawDistance(float DrawDistance)
{
    (void)DrawDistance;
}

void UCheatManager::SetWorldOrigin()
{
}

VT_IMPLEMENT_STRUCT(FSweepRecord, "/Script/Engine", 0,
    VT_PROPERTY(Start, 0)
    VT_PROPERTY(End, 0)
    VT_PROPERTY(HitLocation, 0)
    VT_PROPERTY(HitNormal, 0)
    VT_PROPERTY(bBlockingHit, 0))

VT_IMPLEMENT_CLASS(UCheatManager, UObject,
    VT_PROPERTY(DebugCameraControllerRef, 0)
    VT_PROPERTY(DebugCameraControllerClass, 0)
    VT_PROPERTY(bVisualLoggerActiveOnServer, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(bCapsuleSweepOn, 0)
    VT_PROPERTY(bPawnSweepOn, 0)
    VT_PROPERTY(bSweepTraceComplex, 0)
    VT_PROPERTY(SweepDistance, CPF_Config)
    VT_PROPERTY(SweepCapsuleHalfHeight, CPF_Config)
    VT_PROPERTY(SweepCapsuleRadius, CPF_Config)
    VT_PROPERTY(SweepNormalDrawLength, CPF_Config)
    VT_PROPERTY(SweepChannel, 0)
    VT_PROPERTY(SweepRecords, CPF_Transient)
    VT_PROPERTY(PawnSweepRecords, CPF_Transient)
    VT_PROPERTY(CurrentSweepIndex, 0)
    VT_PROPERTY(CurrentPawnSweepIndex, 0))
