// A volume that switches streaming levels by the players' view positions. The world's
// streaming-volume update (UWorld::UpdateStreamingVolumes) reads the volumes that each
// streaming level lists in EditorStreamingVolumes.
#pragma once

#include "Containers/Array.h"
#include "GameFramework/Volume.h"
#include "UObject/NameTypes.h"

enum EStreamingVolumeUsage : uint8
{
    SVB_Loading = 0,
    SVB_LoadingAndVisibility = 1,
    SVB_VisibilityBlockingOnLoad = 2,
    SVB_BlockingOnLoad = 3,
    SVB_LoadingNotVisible = 4,
};
VT_REFLECTED_ENUM(EStreamingVolumeUsage)

// What a volume asks of the levels it controls while a player's view is inside it.
struct FStreamingVolumeSettings
{
    bool bShouldBeVisible = false;
    bool bShouldBlockOnLoad = false;
    // The volume changes the level's visibility at all.
    bool bAffectsVisibility = false;

    FStreamingVolumeSettings() = default;
    // The settings of a usage; an unknown usage value (a damaged level package) gives no
    // settings and a log line.
    explicit FStreamingVolumeSettings(uint8 Usage);

    // Visible and block on load both set: no further volume can add anything.
    bool AllSettingsEnabled() const { return bShouldBeVisible && bShouldBlockOnLoad; }

    // Flag-wise OR.
    FStreamingVolumeSettings& operator|=(const FStreamingVolumeSettings& Other)
    {
        bShouldBeVisible |= Other.bShouldBeVisible;
        bShouldBlockOnLoad |= Other.bShouldBlockOnLoad;
        bAffectsVisibility |= Other.bAffectsVisibility;
        return *this;
    }
};

class ALevelStreamingVolume : public AVolume
{
    VT_DECLARE_CLASS(ALevelStreamingVolume, AVolume, 0, 0, "/Script/Engine", "Engine")
public:
    // Brush without collision (its physics state always created), coloured orange; usage
    // SVB_LoadingAndVisibility.
    explicit ALevelStreamingVolume(const FObjectInitializer& ObjectInitializer);

    TArray<FName> StreamingLevelNames;
    bool bEditorPreVisOnly = false;
    bool bDisabled = false;
    EStreamingVolumeUsage StreamingUsage = SVB_LoadingAndVisibility;
};
