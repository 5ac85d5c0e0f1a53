// Small reflected types of the actor framework: network roles and dormancy, the reasons an
// actor's play ends, auto-received input, and the hit result of collision queries.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class UPhysicalMaterial;
class UPrimitiveComponent;

// The role of an actor on one side of a connection.
enum ENetRole : uint8
{
    ROLE_None = 0,
    ROLE_SimulatedProxy = 1,
    ROLE_AutonomousProxy = 2,
    ROLE_Authority = 3,
    ROLE_MAX = 4,
};
VT_REFLECTED_ENUM(ENetRole)

enum ENetDormancy : uint8
{
    DORM_Never = 0,
    DORM_Awake = 1,
    DORM_DormantAll = 2,
    DORM_DormantPartial = 3,
    DORM_Initial = 4,
    DORM_MAX = 5,
};
VT_REFLECTED_ENUM(ENetDormancy)

// Why an actor's play ends.
enum class EEndPlayReason : uint8
{
    ActorDestroyed = 0,
    LevelTransition = 1,
    EndPlayInEditor = 2,
    RemovedFromWorld = 3,
    Quit = 4,
};
VT_REFLECTED_ENUM(EEndPlayReason)

// The local player whose input an actor receives from the start.
enum class EAutoReceiveInput : uint8
{
    Disabled = 0,
    Player0 = 1,
    Player1 = 2,
    Player2 = 3,
    Player3 = 4,
    Player4 = 5,
    Player5 = 6,
    Player6 = 7,
    Player7 = 8,
};
VT_REFLECTED_ENUM(EAutoReceiveInput)

enum EInputConsumeOptions : uint8
{
    ICO_ConsumeAll = 0,
    ICO_ConsumeBoundKeys = 1,
    ICO_ConsumeNone = 2,
};
VT_REFLECTED_ENUM(EInputConsumeOptions)

// The result of a trace or sweep. The default refers to nothing: its weak pointers hold index
// 0 with serial number 0, which never resolves.
struct FHitResult
{
    uint32 bBlockingHit : 1;
    uint32 bStartPenetrating : 1;
    float Time;
    FVector Location;
    FVector Normal;
    FVector ImpactPoint;
    FVector ImpactNormal;
    FVector TraceStart;
    FVector TraceEnd;
    float PenetrationDepth;
    int32 Item;
    TWeakObjectPtr<UPhysicalMaterial> PhysMaterial;
    TWeakObjectPtr<AActor> Actor;
    TWeakObjectPtr<UPrimitiveComponent> Component;
    FName BoneName;
    int32 FaceIndex;

    // The whole record zero, then Time 1.
    FHitResult();
};
VT_REFLECTED_STRUCT(FHitResult)

// One result of a world overlap query: the overlapped component, its owner and body index,
// and whether it blocks the querier.
struct FOverlapResult
{
    TWeakObjectPtr<AActor> Actor;
    TWeakObjectPtr<UPrimitiveComponent> Component;
    int32 ItemIndex = 0;
    bool bBlockingHit = false;
};
VT_REFLECTED_STRUCT(FOverlapResult)
