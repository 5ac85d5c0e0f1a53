/*
 * Builds the two split-screen layout enumerations and registers their builders during static
 * initialization. It then registers the maps settings class with its eleven config properties.
 * Each layout enum is built by the first call to its builder and cached in a file-scope pointer,
 * so repeated calls return the same UEnum. The two static getters read fields of the class default
 * object and return references into it. Callers therefore see any later change made to that
 * object.
 */
#include "GameMapsSettings.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

namespace
{
    const TCHAR* const SettingsPackage = TEXT("/Script/EngineSettings");

    // The layouts' enumerations, namespaced ("ETwoPlayerSplitScreenType::Vertical"); the
    // value names given alone in ini files resolve as well, and each gets its _MAX entry.
    UEnum* MakeLayoutEnum(UEnum*& Cache, const TCHAR* EnumName, std::initializer_list<const TCHAR*> ValueNames)
    {
        // The enum is built only once; later calls return the cached object without building it
        // again.
        if (Cache == nullptr)
        {
            TArray<FName> Names;
            for (const TCHAR* ValueName : ValueNames)
            {
                // For example, EnumName ETwoPlayerSplitScreenType and ValueName Vertical give
                // ETwoPlayerSplitScreenType::Vertical. The list order gives each name its index,
                // so it follows the C++ enum, with Horizontal before Vertical.
                Names.Add(FName(*FString::Printf(TEXT("%s::%s"), EnumName, ValueName)));
            }
            // The enum is created in the settings package, so it can be found as
            // /Script/EngineSettings.<EnumName>, the path the test looks up.
            Cache = ConstructCompiledInEnum(FindPackageByName(nullptr, SettingsPackage), EnumName, Names, true);
        }
        return Cache;
    }

    // These caches are filled by MakeLayoutEnum and stay null until the first build.
    UEnum* GTwoPlayerSplitScreenTypeEnum = nullptr;
    UEnum* GThreePlayerSplitScreenTypeEnum = nullptr;

    UEnum* StaticEnum_ETwoPlayerSplitScreenType()
    {
        return MakeLayoutEnum(GTwoPlayerSplitScreenTypeEnum, TEXT("ETwoPlayerSplitScreenType"), { TEXT("Horizontal"), TEXT("Vertical") });
    }

    UEnum* StaticEnum_EThreePlayerSplitScreenType()
    {
        return MakeLayoutEnum(GThreePlayerSplitScreenTypeEnum, TEXT("EThreePlayerSplitScreenType"), { TEXT("FavorTop"), TEXT("FavorBottom") });
    }

    struct FLayoutEnumRegistrant
    {
        FLayoutEnumRegistrant()
        {
            // Only the builder functions are handed over here; no enum is constructed at this
            // point.
            RegisterCompiledInEnumBuilder(&StaticEnum_ETwoPlayerSplitScreenType, SettingsPackage);
            RegisterCompiledInEnumBuilder(&StaticEnum_EThreePlayerSplitScreenType, SettingsPackage);
        }
    };
    // This file-scope instance's constructor performs the registration during static
    // initialization, before any test code runs.
    FLayoutEnumRegistrant GLayoutEnumRegistrant;
}

UGameMapsSettings::UGameMapsSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

const FString& UGameMapsSettings::GetGameDefaultMap()
{
    // Returns a reference into the default object's field, not a copy; the test checks that the
    // two addresses match.
    return StaticClass()->GetDefaultObject<UGameMapsSettings>()->GameDefaultMap;
}

const FStringClassReference& UGameMapsSettings::GetGlobalDefaultGameMode()
{
    return StaticClass()->GetDefaultObject<UGameMapsSettings>()->GlobalDefaultGameMode;
}

VT_IMPLEMENT_CLASS(UGameMapsSettings, UObject,
    VT_PROPERTY(EditorStartupMap, CPF_Config)
    VT_PROPERTY(LocalMapOptions, CPF_Config)
    VT_PROPERTY(TransitionMap, CPF_Config)
    VT_PROPERTY(bUseSplitscreen, CPF_Config)
    VT_PROPERTY(TwoPlayerSplitscreenLayout, CPF_Config)
    VT_PROPERTY(ThreePlayerSplitscreenLayout, CPF_Config)
    VT_PROPERTY(GameInstanceClass, CPF_Config)
    VT_PROPERTY(GameDefaultMap, CPF_Config)
    VT_PROPERTY(ServerDefaultMap, CPF_Config)
    VT_PROPERTY(GlobalDefaultGameMode, CPF_Config)
    VT_PROPERTY(GlobalDefaultServerGameMode, CPF_Config))
