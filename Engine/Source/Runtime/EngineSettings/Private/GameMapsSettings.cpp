#include "GameMapsSettings.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"

UGameMapsSettings::UGameMapsSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

const FString& UGameMapsSettings::GetGameDefaultMap()
{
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
