// The project's physics settings (engine ini, section "/Script/Engine.PhysicsSettings"). Code
// reads the class default object, which is made on first request and filled from the ini.
#pragma once

#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// How the friction of two touching materials combines.
enum class EFrictionCombineMode : uint8
{
    Average = 0,
    Min = 1,
    Multiply = 2,
    Max = 3,
};
VT_REFLECTED_ENUM(EFrictionCombineMode)

class UPhysicsSettings : public UObject
{
    VT_DECLARE_CLASS(UPhysicsSettings, UObject, CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UPhysicsSettings(const FObjectInitializer& ObjectInitializer);

    // The class default object, made when it does not exist yet.
    static UPhysicsSettings* Get();

    // Gravity of a world whose settings set none (units per second squared).
    float DefaultGravityZ = -980.0f;
    // Terminal velocity and fluid friction of physics volumes that set none.
    float DefaultTerminalVelocity = 4000.0f;
    float DefaultFluidFriction = 0.3f;
    int32 RagdollAggregateThreshold = 4;
    float TriangleMeshTriangleMinAreaThreshold = 5.0f;
    bool bEnableAsyncScene = false;
    bool bEnable2DPhysics = false;
    uint8 LockedAxis = 0;
    EFrictionCombineMode FrictionCombineMode = EFrictionCombineMode::Average;
    float MaxDepenetrationVelocity = 0.0f;
    bool bSimulateSkeletalMeshOnDedicatedServer = true;
    // Seconds.
    float MaxPhysicsDeltaTime = 1.0f / 30.0f;
    bool bSubstepping = false;
    bool bSubsteppingAsync = false;
    float MaxSubstepDeltaTime = 1.0f / 60.0f;
    int32 MaxSubsteps = 6;
    float SyncSceneSmoothingFactor = 0.0f;
    float AsyncSceneSmoothingFactor = 0.99f;
    float InitialAverageFrameRate = 1.0f / 60.0f;
};
