// The start-up step that chooses the culture the program runs in and loads its
// translations. Before it, texts show their source strings; after it, the translations.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

// Runs once, after the configuration is loaded and the registry is bound to culture
// switches: switches to the chosen culture, reloads the game's and the engine's
// translations and marks the registry ready.
void FinishTextLocalizationStartup();

// The culture asked for: the command line's "CULTUREFORCOOKING=" (stored as the engine
// ini's Internationalization/Culture when "firstinstall" is also given), else that ini
// value, else the system culture's name.
FString GetRequestedStartupCultureName();

// The culture to switch to for Requested: Requested itself when it or a culture of its
// fallback chain has a culture folder in one of LocalizationPaths, else "en". Logs a note
// when a parent's translations stand in or when it falls back to "en".
FString ResolveStartupCultureName(const FString& Requested, const TArray<FString>& LocalizationPaths);
