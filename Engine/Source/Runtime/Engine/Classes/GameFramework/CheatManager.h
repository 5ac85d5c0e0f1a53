// UCheatManager: the object behind a player's debugging and cheat console commands. A player
// controller makes one of its CheatClass when cheats are enabled and is its outer; every
// command acts through that controller, its pawn and the world. The console finds the commands
// by name among the class's script-callable functions.
#pragma once

#include "CollisionQueryParams.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "UObject/ClassFlags.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class ADebugCameraController;
class APawn;
class APlayerController;
class UClass;
class UWorld;

// One captured capsule sweep, kept for drawing. Nothing fills or draws these yet: the commands
// only manage the lists.
struct FSweepRecord
{
    FVector Start = FVector(0.f);
    FVector End = FVector(0.f);
    FVector HitLocation = FVector(0.f);
    FVector HitNormal = FVector(0.f);
    bool bBlockingHit = false;
};
VT_REFLECTED_STRUCT(FSweepRecord)

class UCheatManager : public UObject
{
    VT_DECLARE_CLASS(UCheatManager, UObject, CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UCheatManager(const FObjectInitializer& ObjectInitializer);

    // ---- data ----

    // The debug camera controller once spawned; reused afterwards.
    ADebugCameraController* DebugCameraControllerRef = nullptr;
    // Class spawned for the debug camera (used only when it derives from ADebugCameraController).
    UClass* DebugCameraControllerClass = nullptr;
    bool bVisualLoggerActiveOnServer = false;
    bool bCapsuleSweepOn = false;
    bool bPawnSweepOn = false;
    bool bSweepTraceComplex = false;
    float SweepDistance = 10000.f;
    float SweepCapsuleHalfHeight = 23.f;
    float SweepCapsuleRadius = 21.f;
    float SweepNormalDrawLength = 30.f;
    uint8 SweepChannel = ECC_Pawn;
    TArray<FSweepRecord> SweepRecords;
    // A ring of pawn sweeps.
    TArray<FSweepRecord> PawnSweepRecords;
    int32 CurrentSweepIndex = 0;
    int32 CurrentPawnSweepIndex = 0;

    // ---- object overrides ----

    // The owning player controller's world.
    UWorld* GetWorld() const override;
    // Nothing replicates.
    void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

    // ---- virtual operations added by the cheat manager, in slot order ----

    virtual bool ServerToggleAILogging_Validate();
    virtual void ServerToggleAILogging_Implementation();
    virtual void FreezeFrame(float Delay);
    virtual void Teleport();
    virtual void ChangeSize(float F);
    virtual void Fly();
    virtual void Walk();
    virtual void Ghost();
    virtual void God();
    virtual void Slomo(float T);
    virtual void DestroyTarget();
    virtual void DestroyAll(UClass* AClass);
    virtual void DestroyPawns(UClass* AClass);
    virtual void Summon(const FString& ClassName);
    virtual void PlayersOnly();
    virtual void ViewSelf();
    virtual void ViewPlayer(const FString& S);
    virtual void ViewActor(FName ActorName);
    virtual void ViewClass(UClass* DesiredClass);
    virtual void StreamLevelIn(FName PackageName);
    virtual void OnlyLoadLevel(FName PackageName);
    virtual void StreamLevelOut(FName PackageName);
    virtual void ToggleDebugCamera();
    virtual void ToggleAILogging();
    // Sending entry of the server call; the server side does nothing.
    virtual void ServerToggleAILogging();
    virtual void OnRep_VisualLoggerActiveOnServer();
    virtual void DebugCapsuleSweep();
    virtual void DebugCapsuleSweepSize(float HalfHeight, float Radius);
    virtual void DebugCapsuleSweepChannel(uint8 Channel);
    virtual void DebugCapsuleSweepComplex(bool bTraceComplex);
    virtual void DebugCapsuleSweepCapture();
    virtual void DebugCapsuleSweepPawn();
    virtual void DebugCapsuleSweepClear();
    virtual void TestCollisionDistance();
    virtual void WidgetReflector();
    virtual void TextureAtlasVisualizer();
    virtual void FontAtlasVisualizer();
    virtual void RebuildNavigation();
    virtual void DumpOnlineSessionState();
    virtual void DumpVoiceMutingState();
    virtual void BugItGo(float X, float Y, float Z, float Pitch, float Yaw, float Roll);
    // Each text holds up to three numbers separated by ","; missing ones are 0.
    virtual void BugItGoFromText(const FString& TheLocation, const FString& TheRotation);
    virtual void BugIt(const FString& ScreenShotDescription);
    // "BugItGo X Y Z P Y R" and "?BugLoc=...?BugRot=...".
    virtual void BugItStringCreator(FVector ViewLocation, FRotator ViewRotation, FString& GoString, FString& LocString);
    virtual void FlushLog();
    virtual void LogLoc();
    // Ghost; the pawn teleports there and faces the rotation; the control rotation follows.
    virtual void GoToBugItPosition(const FVector& TheLocation, const FRotator& TheRotation);
    virtual void WriteBugItLog(const FString& ScreenShotDescription, const FString& GoString, const FString& LocString);
    // Every player controller is told the streaming status of the level ("All": every
    // streaming level of the world).
    virtual void UpdateLevelStreaming(FName PackageName, bool bShouldBeLoaded, bool bShouldBeVisible);
    virtual void OnCreated();
    virtual bool ReservedPredicate();
    virtual void StartDebugCamera();
    virtual void StopDebugCamera();

    // ---- commands that are not virtual ----

    void DamageTarget(float DamageAmount);
    void SetNavDrawDistance(float DrawDistance);
    void SetWorldOrigin();

    // The player controller this cheat manager belongs to (its outer), or null.
    APlayerController* GetOuterAPlayerController() const;
};
