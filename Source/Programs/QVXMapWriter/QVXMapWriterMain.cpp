// Writes the game's maps (entry, transition and arena) into a content folder; the build runs
// it to stage them next to the game.
#include "GameMaps.h"

#include "Core.h"
#include "CoreUObject.h"
#include "Misc/CommandLine.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectRegistration.h"

#include <cstdio>

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount != 2)
    {
        std::fprintf(stderr, "usage: QVXMapWriter <content directory>\n");
        return 2;
    }
    FString ContentDir;
    for (const char* Character = Arguments[1]; *Character != 0; ++Character)
    {
        ContentDir.AppendChar(TCHAR(uint8(*Character)));
    }

    FCommandLine::Set(TEXT(""));
    StaticUObjectInit();
    ProcessCompiledInRegistrations();

    const FString Root = TEXT("/MapWriterOutput/");
    FPackageName::MountContentRoot(Root, ContentDir.EndsWith(TEXT("/")) ? ContentDir : ContentDir + TEXT("/"));
    if (!QVXGameMaps::WriteGameMaps(Root))
    {
        std::fprintf(stderr, "QVXMapWriter: could not write the maps into %s\n", Arguments[1]);
        return 1;
    }
    return 0;
}
