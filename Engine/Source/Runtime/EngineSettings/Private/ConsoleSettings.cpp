/*
 * Registers the auto-completion entry struct and the console settings class with reflection. Its
 * three fields are marked config, so the default object fills them from the input ini.
 */
#include "ConsoleSettings.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

// The struct's Command and Desc are reflected so that an ini value such as (Command="open
// Arena",Desc="Loads the arena") can be parsed into an entry.
VT_IMPLEMENT_STRUCT(FAutoCompleteCommand, "/Script/EngineSettings", 0,
    VT_PROPERTY(Command, 0)
    VT_PROPERTY(Desc, 0))

UConsoleSettings::UConsoleSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UConsoleSettings, UObject,
    VT_PROPERTY(MaxScrollbackSize, CPF_Config)
    VT_PROPERTY(ManualAutoCompleteList, CPF_Config)
    VT_PROPERTY(AutoCompleteMapPaths, CPF_Config))
