// The rules that turn the executable's location into the engine, root and game directories,
// written over their inputs so that the public getters feed them the real process state
// and tests can feed them a made-up one.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

namespace PlatformDirectoryRules
{
    // The directory part of a module path: '\' to '/', cut after the last separator,
    // parent references collapsed. Empty without a separator.
    FString ExecutableDirFromModulePath(const FString& ModulePath);
    // "../../../Engine/" when ExecutableDir holds it with a "Binaries" folder, else
    // InstalledDir when that has one (and is not empty), else "../../../Engine/" anyway.
    FString EngineDirectoryFor(const FString& ExecutableDir, const FString& InstalledDir);
    FString RootDirectoryFor(const FString& EngineDir, const FString& ExecutableDir, const FString& GameName);
    // The game directory from the game name (cases without a project file).
    FString GameDirectoryFor(const FString& ExecutableDir, const FString& RootDir, const FString& GameName);
    // The new search path with Directory first and its equals (ignoring case) removed.
    FString PrependSearchDirectory(const FString& Directory, const FString& OldPath);
    // Only the letters and digits of Name.
    FString FilterLoginName(const FString& Name);
}
