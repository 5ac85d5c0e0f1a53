// Writes package files byte by byte for tests, in host or opposite byte order.
#pragma once

#include "CoreTypes.h"
#include <cstdint>
#include <string>
#include <vector>

struct FTestImport
{
    int32 ClassPackageName = 0;
    int32 ClassName = 0;
    int32 OuterRef = 0;
    int32 ObjectName = 0;
};

struct FTestExport
{
    int32 ClassRef = 0;
    int32 SuperRef = 0;
    int32 OuterRef = 0;
    int32 ObjectName = 0;
    int32 ObjectNumber = 0;
    uint32 ObjectFlags = 0;
    int32 DataSize = 0;
    int32 DataOffset = 0;
    uint32 bForeign = 0;
    uint32 bSkipOnClient = 0;
    uint32 bSkipOnServer = 0;
    uint32 Guid[4] = {0, 0, 0, 0};
    uint32 PackageFlags = 0;
    uint32 bSkipInEditorGame = 0;
};

struct FTestPackage
{
    bool bSwapped = false;
    uint32 Tag = 0x9E2A83C1u;
    uint32 ClosingTag = 0x9E2A83C1u;
    int32 LegacyVersion = -5;
    int32 FileVersion = 434;
    int32 LicenseeVersion = 0;
    // (key D word, version) pairs; keys are (1, 2, 3, D) in the key form, tag D in the enum form.
    std::vector<std::pair<uint32, int32>> CustomVersions;
    std::string Folder = "Root";
    uint32 PackageFlags = 0x80000000u;
    uint32 Guid[4] = {11, 22, 33, 44};
    uint16 EngineMajor = 4;
    uint16 EngineMinor = 0;
    uint16 EnginePatch = 0;
    uint32 EngineChangelist = 0;
    int32 ChunkId = 7;
    std::vector<std::string> Names;
    std::vector<FTestImport> Imports;
    std::vector<FTestExport> Exports;
};

// The whole file: summary (offsets filled in), name, import and export maps, closing tag.
std::vector<uint8> WriteTestPackage(const FTestPackage& Package);
