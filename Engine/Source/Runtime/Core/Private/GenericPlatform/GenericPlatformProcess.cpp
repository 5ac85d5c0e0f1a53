/*
 * Builds engine and game-relative paths for the module binaries and for shader sources and their
 * working directory. The shader source directory is cached after its first computation.
 */
#include "GenericPlatform/GenericPlatformProcess.h"

#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

FString FGenericPlatformProcess::ModulesDirectory()
{
    return FPathHelpers::Combine(FPlatformMisc::EngineDirectory(), TEXT("Binaries"), FPlatformProcess::GetBinariesSubdirectory());
}

const TCHAR* FGenericPlatformProcess::GetBinariesSubdirectory()
{
    return TEXT("");
}

const FString& FGenericPlatformProcess::GetShaderSourceDir()
{
    static FString ShaderSourceDir;
    if (ShaderSourceDir.IsEmpty())
    {
        // Computed once, so a later change to the engine directory is not reflected here.
        ShaderSourceDir = FPathHelpers::Combine(FPlatformMisc::EngineDirectory(), TEXT("Shaders"));
    }
    return ShaderSourceDir;
}

FString FGenericPlatformProcess::GetShaderWorkDir()
{
    FString WorkDir = FPathHelpers::GameIntermediateDir();
    // Either separator is accepted as the end of the path, so no second slash is added.
    if (!WorkDir.EndsWith(TEXT("/")) && !WorkDir.EndsWith(TEXT("\\")))
    {
        WorkDir += TEXT("/");
    }
    return WorkDir + TEXT("Shaders/WorkingDirectory/");
}

bool FGenericPlatformProcess::DeleteShaderWorkDir()
{
    // The result is the file manager's outcome for removing the working directory.
    return IFileManager::Get().RemoveDirectory(*FPlatformProcess::GetShaderWorkDir(), false, true);
}
