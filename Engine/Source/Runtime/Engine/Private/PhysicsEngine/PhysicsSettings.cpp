/*
 * Registers the physics settings class with its config properties and builds the reflected
 * EFrictionCombineMode enum. A static registrant hands the enum builder to the compiled-in enum
 * registry during static initialisation. The builder creates the enum once under the engine script
 * package and caches it. Get returns the class default object, so every caller reads the same
 * shared config values.
 */
#include "PhysicsEngine/PhysicsSettings.h"

#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

namespace
{
    const TCHAR* const EnginePackage = TEXT("/Script/Engine");

    // Null until the first builder call. After that the same enum is returned, since nothing
    // resets this pointer.
    UEnum* GFrictionCombineModeEnum = nullptr;

    // Namespaced value names ("EFrictionCombineMode::Min"); the plain names resolve as well.
    UEnum* StaticEnum_EFrictionCombineMode()
    {
        if (GFrictionCombineModeEnum == nullptr)
        {
            TArray<FName> Names;
            // The listed order gives each name its position in the built enum, so it has to stay
            // in step with the declared enum order.
            for (const TCHAR* Value : {TEXT("Average"), TEXT("Min"), TEXT("Multiply"), TEXT("Max")})
            {
                Names.Add(FName(*FString::Printf(TEXT("EFrictionCombineMode::%s"), Value)));
            }
            GFrictionCombineModeEnum = ConstructCompiledInEnum(FindPackageByName(nullptr, EnginePackage), TEXT("EFrictionCombineMode"), Names, true);
        }
        return GFrictionCombineModeEnum;
    }

    struct FPhysicsEnumRegistrant
    {
        FPhysicsEnumRegistrant() { RegisterCompiledInEnumBuilder(&StaticEnum_EFrictionCombineMode, EnginePackage); }
    };
    // Constructed during static initialisation, so the builder is queued before any enum lookup
    // can run.
    FPhysicsEnumRegistrant GPhysicsEnumRegistrant;
}

UPhysicsSettings::UPhysicsSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UPhysicsSettings* UPhysicsSettings::Get()
{
    // No new object is created here. All callers share the default object, and edits to it are
    // seen everywhere.
    return StaticClass()->GetDefaultObject<UPhysicsSettings>();
}

// Every listed property carries CPF_Config, so its value comes from the configuration-backed
// defaults rather than per-object edits.
VT_IMPLEMENT_CLASS(UPhysicsSettings, UObject,
    VT_PROPERTY(DefaultGravityZ, CPF_Config)
    VT_PROPERTY(DefaultTerminalVelocity, CPF_Config)
    VT_PROPERTY(DefaultFluidFriction, CPF_Config)
    VT_PROPERTY(RagdollAggregateThreshold, CPF_Config)
    VT_PROPERTY(TriangleMeshTriangleMinAreaThreshold, CPF_Config)
    VT_PROPERTY(bEnableAsyncScene, CPF_Config)
    VT_PROPERTY(bEnable2DPhysics, CPF_Config)
    VT_PROPERTY(LockedAxis, CPF_Config)
    VT_PROPERTY(FrictionCombineMode, CPF_Config)
    VT_PROPERTY(MaxDepenetrationVelocity, CPF_Config)
    VT_PROPERTY(bSimulateSkeletalMeshOnDedicatedServer, CPF_Config)
    VT_PROPERTY(MaxPhysicsDeltaTime, CPF_Config)
    VT_PROPERTY(bSubstepping, CPF_Config)
    VT_PROPERTY(bSubsteppingAsync, CPF_Config)
    VT_PROPERTY(MaxSubstepDeltaTime, CPF_Config)
    VT_PROPERTY(MaxSubsteps, CPF_Config)
    VT_PROPERTY(SyncSceneSmoothingFactor, CPF_Config)
    VT_PROPERTY(AsyncSceneSmoothingFactor, CPF_Config)
    VT_PROPERTY(InitialAverageFrameRate, CPF_Config))
