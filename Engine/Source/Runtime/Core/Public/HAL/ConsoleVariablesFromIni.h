// Start-up values of console variables from ini sections.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

// Applies every "name=value" line of Section in the file IniPath to the registered console
// variable of that name, with the set-by priority SetByPriority (an EConsoleSetBy value).
// "True", "Yes", "On" set 1 and "False", "No", "Off" set 0; other values are set as they
// are. Unknown names, lines without "=" and cheat variables are skipped.
void ApplyConsoleVariableSectionFromIni(const TCHAR* Section, const FString& IniPath, uint32 SetByPriority);

// Applies the scalability group section "<GroupName>@<Level>".
void ApplyConsoleVariableGroupFromIni(const TCHAR* GroupName, int32 Level, const FString& IniPath, uint32 SetByPriority);

// Applies the section "Startup" of the engine's Config/ConsoleVariables.ini, then the
// section "ConsoleVariables" of the engine ini, with the priority of ConsoleVariables.ini.
// A name no code has registered yet becomes a placeholder whose value the variable takes
// over when it registers. Runs the change sinks when either section was found.
void LoadConsoleVariablesFromIni();
