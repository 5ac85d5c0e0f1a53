// Platform-neutral process services: the modules and shader directories, built on the
// engine directory rule of FGenericPlatformMisc.
#pragma once

#include "CoreTypes.h"

class FString;

// A started child process. Empty (IsValid false) when none was started; FPlatformProcess::
// CloseProc releases it (the child keeps running).
struct FProcHandle
{
    struct FState;
    FState* State = nullptr;

    bool IsValid() const { return State != nullptr; }
};

struct FGenericPlatformProcess
{
    // The engine directory followed by "Binaries/" and the binaries subdirectory.
    static FString ModulesDirectory();
    // The binaries subdirectory's name; the platform class names its own.
    static const TCHAR* GetBinariesSubdirectory();
    // The engine directory combined with "Shaders"; computed once.
    static const FString& GetShaderSourceDir();
    // The game's intermediate directory followed by "Shaders/WorkingDirectory/".
    static FString GetShaderWorkDir();
    // Removes the shader working directory with its whole tree; a missing one is no error.
    static bool DeleteShaderWorkDir();
};
