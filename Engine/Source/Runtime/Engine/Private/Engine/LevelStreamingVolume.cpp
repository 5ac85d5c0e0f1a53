/*
 * Registers the reflected EStreamingVolumeUsage enum and turns a volume's usage value into
 * streaming settings. The enum is built lazily from its five value names the first time the engine
 * asks for it. A static registrant hands the builder over at startup, and the result is cached in
 * a file-level pointer. FStreamingVolumeSettings maps each usage to the flags it implies, and the
 * volume constructor sets up a non-colliding brush that keeps a physics state and a fixed colour.
 */
#include "Engine/LevelStreamingVolume.h"

#include "Components/PrimitiveComponent.h"
#include "Logging/LogMacros.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogLevelStreamingVolume, Log, VeryVerbose);

namespace
{
    const TCHAR* const EnginePackage = TEXT("/Script/Engine");

    UEnum* GStreamingVolumeUsageEnum = nullptr;

    UEnum* StaticEnum_EStreamingVolumeUsage()
    {
        // Built only once; later calls return the cached enum.
        if (GStreamingVolumeUsageEnum == nullptr)
        {
            TArray<FName> Names;
            for (const TCHAR* Value : {TEXT("SVB_Loading"), TEXT("SVB_LoadingAndVisibility"), TEXT("SVB_VisibilityBlockingOnLoad"),
                                       TEXT("SVB_BlockingOnLoad"), TEXT("SVB_LoadingNotVisible")})
            {
                Names.Add(FName(Value));
            }
            GStreamingVolumeUsageEnum = ConstructCompiledInEnum(FindPackageByName(nullptr, EnginePackage), TEXT("EStreamingVolumeUsage"), Names, false);
        }
        return GStreamingVolumeUsageEnum;
    }

    struct FStreamingVolumeEnumRegistrant
    {
        FStreamingVolumeEnumRegistrant() { RegisterCompiledInEnumBuilder(&StaticEnum_EStreamingVolumeUsage, EnginePackage); }
    };
    FStreamingVolumeEnumRegistrant GStreamingVolumeEnumRegistrant;
}

FStreamingVolumeSettings::FStreamingVolumeSettings(uint8 Usage)
{
    // SVB_Loading adds nothing to the defaults. The other cases turn on visibility, blocking on
    // load, or both. An unknown value leaves every field at its default.
    switch (Usage)
    {
    case SVB_Loading:
        break;
    case SVB_LoadingAndVisibility:
        bShouldBeVisible = true;
        bAffectsVisibility = true;
        break;
    case SVB_VisibilityBlockingOnLoad:
        bShouldBeVisible = true;
        bShouldBlockOnLoad = true;
        bAffectsVisibility = true;
        break;
    case SVB_BlockingOnLoad:
        bShouldBlockOnLoad = true;
        break;
    case SVB_LoadingNotVisible:
        bAffectsVisibility = true;
        break;
    default:
        // The usage comes from a level package: an unknown value is damaged data, not a
        // reason to stop the program.
        VT_LOG(LogLevelStreamingVolume, Warning, TEXT("Unsupported usage %i"), int32(Usage));
        break;
    }
}

ALevelStreamingVolume::ALevelStreamingVolume(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // The brush component may be missing. Only an existing one is set to the NoCollision profile
    // and forced to create a physics state.
    if (BrushComponent != nullptr)
    {
        BrushComponent->SetCollisionProfileName(FName(TEXT("NoCollision")));
        BrushComponent->bAlwaysCreatePhysicsState = true;
    }
    bColored = true;
    BrushColor = FColor(255, 165, 0, 255);
}

VT_IMPLEMENT_CLASS(ALevelStreamingVolume, UObject,
    VT_PROPERTY(StreamingLevelNames, 0)
    VT_PROPERTY(bEditorPreVisOnly, 0)
    VT_PROPERTY(bDisabled, 0)
    VT_PROPERTY(StreamingUsage, 0))
