// UCollisionProfile: the table of named collision profiles (engine ini section
// "/Script/Engine.CollisionProfile"). A profile bundles an enable state, an object type and a
// response to every channel, so a component is configured by one name. The table is the
// class default object, loaded once on the first Get. The reserved name "Custom" is never a
// profile: it means that a body keeps its own settings.
#pragma once

#include "CoreTypes.h"
#include "CollisionQueryParams.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/ClassFlags.h"
#include "UObject/NameTypes.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

struct FBodyInstance;

// One channel's response, the channel named by its display name.
struct FResponseChannel
{
    FName Channel;
    ECollisionResponse Response = ECR_Block;
};
VT_REFLECTED_STRUCT(FResponseChannel)

// One profile.
struct FCollisionResponseTemplate
{
    FName Name;
    ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::NoCollision;
    ECollisionChannel ObjectType = ECC_WorldStatic;
    FName ObjectTypeName;
    TArray<FResponseChannel> CustomResponses;
    FString HelpMessage = FString(TEXT("Needs description"));
    bool bCanModify = true;
    // Built when the table loads: the default responses, then CustomResponses.
    FCollisionResponseContainer ResponseToChannels;

    // The enable state, the object type and all 32 responses match.
    bool Matches(ECollisionEnabled::Type InCollisionEnabled, ECollisionChannel InObjectType,
                 const FCollisionResponseContainer& InResponses) const;
};
VT_REFLECTED_STRUCT(FCollisionResponseTemplate)

class UCollisionProfile : public UObject
{
    VT_DECLARE_CLASS(UCollisionProfile, UObject, CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UCollisionProfile(const FObjectInitializer& ObjectInitializer);

    // The profile table (the class default object), loaded on the first call.
    static UCollisionProfile* Get();

    // The reserved profile name of a body that keeps its own settings.
    static FName CustomCollisionProfileName();

    // Read from the ini section.
    TArray<FCollisionResponseTemplate> Profiles;

    // Builds the run-time tables from Profiles.
    void LoadProfiles();
    // Copies a profile's enable state, object type and responses into the body; false (and
    // nothing changed) for None or a name the table does not have.
    bool ApplyProfileToBody(FName ProfileName, FBodyInstance& BodyInstance) const;
    // False for None or an unknown name.
    bool GetProfileRecord(FName ProfileName, FCollisionResponseTemplate& OutTemplate) const;
    static bool FindProfileRecord(const TArray<FCollisionResponseTemplate>& InProfiles, FName ProfileName,
                                  FCollisionResponseTemplate& OutTemplate);
    // The channel's display name; None out of range.
    FName GetChannelName(ECollisionChannel Channel) const;
    // The channel index of a display name, or -1.
    int32 FindChannelByName(FName ChannelName) const;

private:
    // One display name per channel value (ECC_MAX included).
    TArray<FName> ChannelDisplayNames;
    bool bProfilesLoaded = false;
};
