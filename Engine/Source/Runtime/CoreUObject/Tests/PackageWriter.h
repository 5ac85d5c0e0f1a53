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
    // The object's serialized bytes, written after the maps in export order. DataOffset and
    // DataSize are filled from them unless bKeepDataFields asks to keep the values above.
    std::vector<uint8> Data;
    bool bKeepDataFields = false;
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
    // The end-of-file bulk data area, written after the export data. BulkDataOffset is
    // filled with its start when there is an area or the package is compressed, unless
    // bKeepBulkDataOffset asks to keep the value given.
    std::vector<uint8> BulkData;
    int64 BulkDataOffset = 0x123456789ll;
    bool bKeepBulkDataOffset = false;
    // Stores the package compressed: PackageFlag_StoredCompressed and zlib chunks covering
    // the whole uncompressed package behind an uncompressed copy of the summary, then the
    // bulk data area and the closing tag. The first chunk holds the whole header; chunks
    // end only between exports' data and hold at most CompressionChunkSize raw bytes unless
    // the header or one export is larger. Without it the summary carries a placeholder chunk table.
    bool bCompressed = false;
    int32 CompressionChunkSize = 0x20000;
};

// Where the parts of a written package lie (in the uncompressed package).
struct FTestPackageLayout
{
    int32 HeaderSize = 0;
    std::vector<int32> DataOffsets;
    int64 BulkDataOffset = 0;
};

// The layout WriteTestPackage gives Package, each export's data taking Data.size() bytes.
FTestPackageLayout LayoutTestPackage(const FTestPackage& Package);

// The whole file: summary (offsets filled in), name, import and export maps, export data,
// bulk data area, closing tag; stored compressed when the package asks for it.
std::vector<uint8> WriteTestPackage(const FTestPackage& Package);
