// The maps and modes the game starts with (engine ini).
#pragma once

#include "UObject/CoreStructs.h"
#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

enum class ETwoPlayerSplitScreenType : uint8
{
    Horizontal,
    Vertical,
    ETwoPlayerSplitScreenType_MAX,
};
VT_REFLECTED_ENUM(ETwoPlayerSplitScreenType)

enum class EThreePlayerSplitScreenType : uint8
{
    FavorTop,
    FavorBottom,
    EThreePlayerSplitScreenType_MAX,
};
VT_REFLECTED_ENUM(EThreePlayerSplitScreenType)

class UGameMapsSettings : public UObject
{
    VT_DECLARE_CLASS(UGameMapsSettings, UObject, CLASS_Config, 0, "/Script/EngineSettings", "Engine")
public:
    explicit UGameMapsSettings(const FObjectInitializer& ObjectInitializer);

    // The default object's map to start a game in when nothing names one.
    static const FString& GetGameDefaultMap();
    // The default object's game mode for worlds whose map names none.
    static const FStringClassReference& GetGlobalDefaultGameMode();

    FString EditorStartupMap;
    // Options added to the URL of the default map.
    FString LocalMapOptions;
    // The map loaded between two maps during seamless travel.
    FString TransitionMap;
    bool bUseSplitscreen = true;
    ETwoPlayerSplitScreenType TwoPlayerSplitscreenLayout = ETwoPlayerSplitScreenType::Horizontal;
    EThreePlayerSplitScreenType ThreePlayerSplitscreenLayout = EThreePlayerSplitScreenType::FavorTop;
    FStringClassReference GameInstanceClass;
    FString GameDefaultMap;
    FString ServerDefaultMap;
    FStringClassReference GlobalDefaultGameMode;
    FStringClassReference GlobalDefaultServerGameMode;
};
