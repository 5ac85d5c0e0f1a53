// Settings of the in-game console (input ini).
#pragma once

#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

// One entry of the console's hand-written auto-completion list.
struct FAutoCompleteCommand
{
    FString Command;
    FString Desc;
};
VT_REFLECTED_STRUCT(FAutoCompleteCommand)

class UConsoleSettings : public UObject
{
    VT_DECLARE_CLASS(UConsoleSettings, UObject, CLASS_Config, 0, "/Script/EngineSettings", "Input")
public:
    explicit UConsoleSettings(const FObjectInitializer& ObjectInitializer);

    // Lines the console keeps for scrolling back.
    int32 MaxScrollbackSize = 0;
    TArray<FAutoCompleteCommand> ManualAutoCompleteList;
    // Folders whose maps the console offers for completion.
    TArray<FString> AutoCompleteMapPaths;
};
