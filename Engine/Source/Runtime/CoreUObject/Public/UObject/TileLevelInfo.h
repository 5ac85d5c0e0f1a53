// The description a level package carries when it is a tile of a composed world, its stored
// form and a reader that takes it from a package file without loading the package.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Box.h"
#include "Math/IntPoint.h"

class FArchive;

struct FTileLevelLayer
{
    FString Name = TEXT("Uncategorized");
    int32 Reserved0 = 0;
    FIntPoint Reserved1;
    int32 StreamingDistance = 50000;
    bool StreamingEnabled = true;
};

struct FTileLevelLOD
{
    int32 RelativeDistance = 10000;
    int32 Reserved[4] = {0, 0, 0, 0};
};

struct FTileLevelInfo
{
    // The tile's place in the world grid.
    FIntPoint Position;
    FIntPoint AbsolutePosition;
    FBox Bounds;
    FTileLevelLayer Layer;
    bool HiddenInTileView = false;
    FString ParentPackageName;
    TArray<FTileLevelLOD> LODEntries;
    int32 ZOrder = 0;

    // Reads or writes the stored form. The fields present depend on the archive's package
    // file version; the absolute position is stored only under PORT_PlayInEditorCopy.
    friend FArchive& operator<<(FArchive& Ar, FTileLevelInfo& Info);
};

// Resets Info to its defaults and reads the tile description of the package file FileName
// into it. True for a package file, also when it has no tile description; false when the
// file cannot be opened, is not a package or its tile description is damaged (Info is then
// left at its defaults).
bool ReadTileLevelInfo(const FString& FileName, FTileLevelInfo& Info);
