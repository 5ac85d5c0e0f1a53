/*
 * Builds the collision enums on demand for the reflection system and keeps the configured
 * collision profiles on the class default object. Get loads the configuration once, the first time
 * one exists. LoadProfiles removes reserved and duplicate names, rejects profiles whose object
 * type is not an object channel, and builds each profile's responses from a block default plus its
 * custom entries. ApplyProfileToBody then copies a profile onto a body, and channel names map to
 * channel indices through the display-name list.
 */
#include "Engine/CollisionProfile.h"

#include "Misc/ConfigCacheIni.h"
#include "PhysicsEngine/BodyInstance.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

namespace
{
    const TCHAR* const EnginePackage = TEXT("/Script/Engine");

    // Each enum is built once on first request and then cached here.
    UEnum* GCollisionChannelEnum = nullptr;
    UEnum* GCollisionResponseEnum = nullptr;
    UEnum* GCollisionEnabledEnum = nullptr;

    // Namespaced enums prefix each value with the enum name; for example, ECollisionEnabled with
    // QueryOnly gives "ECollisionEnabled::QueryOnly".
    UEnum* MakeEnum(const TCHAR* EnumName, std::initializer_list<const TCHAR*> Values, bool bNamespaced)
    {
        TArray<FName> Names;
        for (const TCHAR* Value : Values)
        {
            Names.Add(bNamespaced ? FName(*FString::Printf(TEXT("%s::%s"), EnumName, Value)) : FName(Value));
        }
        return ConstructCompiledInEnum(FindPackageByName(nullptr, EnginePackage), EnumName, Names, bNamespaced);
    }

    UEnum* StaticEnum_ECollisionChannel()
    {
        if (GCollisionChannelEnum == nullptr)
        {
            GCollisionChannelEnum = MakeEnum(TEXT("ECollisionChannel"),
                {TEXT("ECC_WorldStatic"), TEXT("ECC_WorldDynamic"), TEXT("ECC_Pawn"), TEXT("ECC_Visibility"),
                 TEXT("ECC_Camera"), TEXT("ECC_PhysicsBody"), TEXT("ECC_Vehicle"), TEXT("ECC_Destructible"),
                 TEXT("ECC_EngineTraceChannel1"), TEXT("ECC_EngineTraceChannel2"), TEXT("ECC_EngineTraceChannel3"),
                 TEXT("ECC_EngineTraceChannel4"), TEXT("ECC_EngineTraceChannel5"), TEXT("ECC_EngineTraceChannel6"),
                 TEXT("ECC_GameTraceChannel1"), TEXT("ECC_GameTraceChannel2"), TEXT("ECC_GameTraceChannel3"),
                 TEXT("ECC_GameTraceChannel4"), TEXT("ECC_GameTraceChannel5"), TEXT("ECC_GameTraceChannel6"),
                 TEXT("ECC_GameTraceChannel7"), TEXT("ECC_GameTraceChannel8"), TEXT("ECC_GameTraceChannel9"),
                 TEXT("ECC_GameTraceChannel10"), TEXT("ECC_GameTraceChannel11"), TEXT("ECC_GameTraceChannel12"),
                 TEXT("ECC_GameTraceChannel13"), TEXT("ECC_GameTraceChannel14"), TEXT("ECC_GameTraceChannel15"),
                 TEXT("ECC_GameTraceChannel16"), TEXT("ECC_GameTraceChannel17"), TEXT("ECC_GameTraceChannel18"),
                 TEXT("ECC_OverlapAll_Deprecated"), TEXT("ECC_MAX")},
                false);
        }
        return GCollisionChannelEnum;
    }

    UEnum* StaticEnum_ECollisionResponse()
    {
        if (GCollisionResponseEnum == nullptr)
        {
            GCollisionResponseEnum = MakeEnum(TEXT("ECollisionResponse"),
                {TEXT("ECR_Ignore"), TEXT("ECR_Overlap"), TEXT("ECR_Block"), TEXT("ECR_MAX")}, false);
        }
        return GCollisionResponseEnum;
    }

    UEnum* StaticEnum_ECollisionEnabled()
    {
        if (GCollisionEnabledEnum == nullptr)
        {
            GCollisionEnabledEnum = MakeEnum(TEXT("ECollisionEnabled"),
                {TEXT("NoCollision"), TEXT("QueryOnly"), TEXT("QueryAndPhysics")}, true);
        }
        return GCollisionEnabledEnum;
    }

    struct FCollisionEnumRegistrant
    {
        // A static instance registers the three builders when the program starts, before any enum
        // is built.
        FCollisionEnumRegistrant()
        {
            RegisterCompiledInEnumBuilder(&StaticEnum_ECollisionChannel, EnginePackage);
            RegisterCompiledInEnumBuilder(&StaticEnum_ECollisionResponse, EnginePackage);
            RegisterCompiledInEnumBuilder(&StaticEnum_ECollisionEnabled, EnginePackage);
        }
    };
    FCollisionEnumRegistrant GCollisionEnumRegistrant;

    // Display names are the channel names without "ECC_".
    const TCHAR* const ChannelDisplayNames[] = {
        TEXT("WorldStatic"), TEXT("WorldDynamic"), TEXT("Pawn"), TEXT("Visibility"), TEXT("Camera"),
        TEXT("PhysicsBody"), TEXT("Vehicle"), TEXT("Destructible"), TEXT("EngineTraceChannel1"),
        TEXT("EngineTraceChannel2"), TEXT("EngineTraceChannel3"), TEXT("EngineTraceChannel4"),
        TEXT("EngineTraceChannel5"), TEXT("EngineTraceChannel6"), TEXT("GameTraceChannel1"),
        TEXT("GameTraceChannel2"), TEXT("GameTraceChannel3"), TEXT("GameTraceChannel4"), TEXT("GameTraceChannel5"),
        TEXT("GameTraceChannel6"), TEXT("GameTraceChannel7"), TEXT("GameTraceChannel8"), TEXT("GameTraceChannel9"),
        TEXT("GameTraceChannel10"), TEXT("GameTraceChannel11"), TEXT("GameTraceChannel12"),
        TEXT("GameTraceChannel13"), TEXT("GameTraceChannel14"), TEXT("GameTraceChannel15"),
        TEXT("GameTraceChannel16"), TEXT("GameTraceChannel17"), TEXT("GameTraceChannel18"),
        TEXT("OverlapAll_Deprecated"), TEXT("MAX"),
    };
    // The list must have ECC_MAX + 1 entries, MAX included, so that each channel value indexes its
    // own name.
    static_assert(sizeof(ChannelDisplayNames) / sizeof(ChannelDisplayNames[0]) == ECC_MAX + 1);
}

bool FCollisionResponseTemplate::Matches(ECollisionEnabled::Type InCollisionEnabled, ECollisionChannel InObjectType,
                                         const FCollisionResponseContainer& InResponses) const
{
    return CollisionEnabled == InCollisionEnabled && ObjectType == InObjectType && ResponseToChannels == InResponses;
}

UCollisionProfile::UCollisionProfile(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UCollisionProfile* UCollisionProfile::Get()
{
    // The table lives on the class default object, so every caller shares one set of profiles.
    UCollisionProfile* const Table = StaticClass()->GetDefaultObject<UCollisionProfile>();
    // Components ask for the table while their class defaults are made, which can be before
    // the configuration is loaded; the table is then empty and loads at the first request
    // that finds the configuration.
    if (!Table->bProfilesLoaded && GConfig != nullptr)
    {
        Table->bProfilesLoaded = true;
        Table->LoadConfig();
        Table->LoadProfiles();
    }
    return Table;
}

FName UCollisionProfile::CustomCollisionProfileName()
{
    static const FName Custom(TEXT("Custom"));
    return Custom;
}

void UCollisionProfile::LoadProfiles()
{
    // "Custom" is reserved: a body that names it keeps its own settings.
    const FName Custom = CustomCollisionProfileName();
    for (int32 Index = Profiles.Num() - 1; Index >= 0; --Index)
    {
        if (Profiles[Index].Name == Custom)
        {
            Profiles.RemoveAt(Index);
        }
    }

    // The display names are rebuilt on each load, so FindChannelByName works below.
    ChannelDisplayNames.Reset();
    for (const TCHAR* Name : ::ChannelDisplayNames)
    {
        ChannelDisplayNames.Add(FName(Name));
    }
    // Each channel blocks unless a profile's custom responses say otherwise.
    FCollisionResponseContainer::SetDefaultResponseContainer(FCollisionResponseContainer(ECR_Block));

    // Of several profiles sharing a name only the last one stays.
    for (int32 Index = Profiles.Num() - 1; Index >= 0; --Index)
    {
        // Profiles named None are never removed as duplicates. Example: names A, B, A lose index 0
        // and keep the later A.
        if (Profiles[Index].Name.IsNone())
        {
            continue;
        }
        for (int32 Later = Index + 1; Later < Profiles.Num(); ++Later)
        {
            if (Profiles[Later].Name == Profiles[Index].Name)
            {
                Profiles.RemoveAt(Index);
                break;
            }
        }
    }

    // The index advances only when a profile is kept, because removal shifts later entries down.
    for (int32 Index = 0; Index < Profiles.Num();)
    {
        FCollisionResponseTemplate& Profile = Profiles[Index];
        if (!Profile.ObjectTypeName.IsNone())
        {
            // Only object types: the trace channels (Visibility, Camera) and the unassigned
            // custom channels cannot be a profile's object type.
            const int32 Channel = FindChannelByName(Profile.ObjectTypeName);
            const bool bObjectType = Channel == ECC_WorldStatic || Channel == ECC_WorldDynamic || Channel == ECC_Pawn
                || Channel == ECC_PhysicsBody || Channel == ECC_Vehicle || Channel == ECC_Destructible;
            if (!bObjectType)
            {
                Profiles.RemoveAt(Index);
                continue;
            }
            Profile.ObjectType = ECollisionChannel(Channel);
        }
        // The responses are rebuilt from the default each load, so repeated loads do not stack
        // custom responses.
        Profile.ResponseToChannels = FCollisionResponseContainer::GetDefaultResponseContainer();
        for (const FResponseChannel& Response : Profile.CustomResponses)
        {
            const int32 Channel = FindChannelByName(Response.Channel);
            // Custom responses naming unknown channels are ignored.
            if (Channel >= 0)
            {
                Profile.ResponseToChannels.SetResponse(ECollisionChannel(Channel), Response.Response);
            }
        }
        ++Index;
    }
}

bool UCollisionProfile::ApplyProfileToBody(FName ProfileName, FBodyInstance& BodyInstance) const
{
    FCollisionResponseTemplate Template;
    if (!GetProfileRecord(ProfileName, Template))
    {
        return false;
    }
    BodyInstance.CollisionEnabled = Template.CollisionEnabled;
    BodyInstance.ObjectType = Template.ObjectType;
    BodyInstance.SetResponseToChannels(Template.ResponseToChannels);
    return true;
}

bool UCollisionProfile::GetProfileRecord(FName ProfileName, FCollisionResponseTemplate& OutTemplate) const
{
    return FindProfileRecord(Profiles, ProfileName, OutTemplate);
}

bool UCollisionProfile::FindProfileRecord(const TArray<FCollisionResponseTemplate>& InProfiles, FName ProfileName,
                                          FCollisionResponseTemplate& OutTemplate)
{
    // None never matches, even a profile left with that name.
    if (ProfileName.IsNone())
    {
        return false;
    }
    for (const FCollisionResponseTemplate& Profile : InProfiles)
    {
        if (Profile.Name == ProfileName)
        {
            OutTemplate = Profile;
            return true;
        }
    }
    return false;
}

FName UCollisionProfile::GetChannelName(ECollisionChannel Channel) const
{
    // A channel beyond the loaded names, or any channel before LoadProfiles runs, gives None.
    return int32(Channel) < ChannelDisplayNames.Num() ? ChannelDisplayNames[Channel] : FName();
}

int32 UCollisionProfile::FindChannelByName(FName ChannelName) const
{
    // Returns the channel index, or -1 for an unknown name.
    return ChannelDisplayNames.Find(ChannelName);
}

VT_IMPLEMENT_STRUCT(FResponseChannel, "/Script/Engine", 0,
    VT_PROPERTY(Channel, 0)
    VT_PROPERTY(Response, 0))

VT_IMPLEMENT_STRUCT(FCollisionResponseTemplate, "/Script/Engine", 0,
    VT_PROPERTY(Name, 0)
    VT_PROPERTY(CollisionEnabled, 0)
    VT_PROPERTY(ObjectTypeName, 0)
    VT_PROPERTY(CustomResponses, 0)
    VT_PROPERTY(HelpMessage, 0)
    VT_PROPERTY(bCanModify, 0))

VT_IMPLEMENT_CLASS(UCollisionProfile, UObject,
    VT_PROPERTY(Profiles, CPF_Config))
