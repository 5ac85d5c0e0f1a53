// Writes a map package for the game to start in: the content is not part of the sources, so
// the build writes the start map the game's configuration names (see the README). The map is
// an empty world with its persistent level and world settings, written with the same writer
// the engine's tests use.
#include "MapWriter.h"

#include "Core.h"
#include "CoreUObject.h"
#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectRegistration.h"

#include <cstdio>
#include <string>

namespace
{
FString FromUtf8(const char* Text)
{
    FString Result;
    for (const char* Character = Text; *Character != 0; ++Character)
    {
        Result.AppendChar(TCHAR(uint8(*Character)));
    }
    return Result;
}
}

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount != 3)
    {
        std::fprintf(stderr, "usage: MapWriter <content directory> <map path inside it, e.g. Maps/Entry>\n");
        return 2;
    }
    const FString ContentDir = FromUtf8(Arguments[1]);
    const FString MapPath = FromUtf8(Arguments[2]);
    if (MapPath.IsEmpty() || MapPath.StartsWith(TEXT("/")) || MapPath.Contains(TEXT("..")) || MapPath.Contains(TEXT(".")))
    {
        std::fprintf(stderr, "MapWriter: the map path must be a relative package path without '.'\n");
        return 2;
    }

    FCommandLine::Set(TEXT(""));
    StaticUObjectInit();
    ProcessCompiledInRegistrations();

    // A root of the writer's own maps the name to the output folder; the package's bytes do
    // not depend on the root.
    const FString Root = TEXT("/MapWriterOutput/");
    FPackageName::MountContentRoot(Root, ContentDir.EndsWith(TEXT("/")) ? ContentDir : ContentDir + TEXT("/"));
    if (!WriteMapPackage(Root + MapPath))
    {
        std::fprintf(stderr, "MapWriter: could not write %s into %s\n", Arguments[2], Arguments[1]);
        return 1;
    }
    return 0;
}
