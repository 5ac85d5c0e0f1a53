#include "Misc/Paths.h"
#include "Misc/Utf8Decoding.h"

#include <cstdlib>
#include <cstring>

namespace
{
    // The game's folder below the user root.
    const TCHAR* const GameUserFolder = TEXT("Quorvex/");

    // An environment value as engine text (the environment is UTF-8); empty when unset.
    FString ReadEnvironment(const char* Name)
    {
        FString Result;
        if (const char* Value = std::getenv(Name))
        {
            Utf8AppendToString(reinterpret_cast<const uint8*>(Value), static_cast<int32>(std::strlen(Value)), Result);
        }
        return Result;
    }

    void EnsureTrailingSlash(FString& Path)
    {
        if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/")))
        {
            Path += TEXT("/");
        }
    }
}

FString FPathHelpers::UserRootDir()
{
    FString Root = ReadEnvironment("VT_USER_ROOT");
    if (Root.IsEmpty())
    {
        Root = ReadEnvironment("XDG_CONFIG_HOME");
    }
    if (Root.IsEmpty())
    {
        Root = ReadEnvironment("HOME");
        EnsureTrailingSlash(Root);
        Root += TEXT(".config");
    }
    EnsureTrailingSlash(Root);
    return Root;
}

FString FPathHelpers::GameSavedDir()
{
    return UserRootDir() + GameUserFolder + TEXT("Saved/");
}

FString FPathHelpers::GeneratedConfigDir()
{
    return GameSavedDir() + TEXT("Config/");
}
