// The header of a package file: the summary at offset 0 and its acceptance tests.
//
// Package files are untrusted input. Reading never allocates from an unchecked count, and a
// damaged summary leaves the archive's error flag set or fails the acceptance tests; it
// never ends the process.
#pragma once

#include "UObject/Package.h"

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/Guid.h"
#include "Misc/EngineVersion.h"
#include "Serialization/Archive.h"
#include "Serialization/CompressedChunkInfo.h"
#include "Serialization/CustomVersion.h"

// The tag at the start and at the end of every package file, and how it reads from a file
// of the opposite byte order.
inline constexpr uint32 PACKAGE_FILE_TAG = 0x9E2A83C1u;
inline constexpr uint32 PACKAGE_FILE_TAG_SWAPPED = 0xC1832A9Eu;

// Package file versions this program reads.
inline constexpr int32 VER_PACKAGE_OLDEST_LOADABLE = 214;
inline constexpr int32 VER_PACKAGE_LATEST = 434;
inline constexpr int32 VER_PACKAGE_LICENSEE_LATEST = 0;

// Versions at which summary and export record fields appear.
inline constexpr int32 VER_PACKAGE_TILE_INFO = 224;
inline constexpr int32 VER_PACKAGE_CHUNK_ID = 278;
inline constexpr int32 VER_PACKAGE_CHUNK_ID_LIST = 326;
inline constexpr int32 VER_PACKAGE_SAVED_ENGINE_VERSION = 336;
inline constexpr int32 VER_PACKAGE_SKIP_IN_EDITOR_GAME = 365;
inline constexpr int32 VER_PACKAGE_STRING_ASSET_REFERENCES = 384;

// The layout marker written by this program, and the compatibility word written with it.
inline constexpr int32 PACKAGE_LEGACY_VERSION_CURRENT = -5;
inline constexpr int32 PACKAGE_LEGACY_COMPAT_VERSION = 864;

// The package flags the file format depends on (PackageFlag_NoLazyLoad, _PlayInEditor,
// _StoredCompressed, _EditorDataStripped) are those of UPackage.

// One record of the save history: two words kept as read.
struct FGenerationRecord
{
    int32 First = 0;
    int32 Second = 0;

    friend FArchive& operator<<(FArchive& Ar, FGenerationRecord& Record);
};

// A resource that engine code outside the object system reserves for a package's objects
// ahead of their load and lists on a preallocation record. The record keeps a plain pointer:
// the resource stays alive until the linker calls CancelAndRelease, after which the record no
// longer refers to it.
class IPendingPreallocation
{
public:
    // True once the resource has been allocated for its objects.
    virtual bool IsAllocated() const = 0;
    // Bytes the resource counts towards the summary's pending total.
    virtual int64 GetSize() const = 0;
    // Cancels the resource (allocated or not) and releases it.
    virtual void CancelAndRelease() = 0;

protected:
    virtual ~IPendingPreallocation() = default;
};

// A preallocation record: five words and the zero-based export numbers it covers.
struct FPreallocationRecord
{
    int32 Values[5] = {0, 0, 0, 0, 0};
    TArray<int32> ExportNumbers;
    // Not stored: filled by engine code through FPackageSummary::AddPendingPreallocation.
    TArray<IPendingPreallocation*> PendingResources;

    friend FArchive& operator<<(FArchive& Ar, FPreallocationRecord& Record);
};

// Why a summary was refused, in the order the tests are made.
enum class EPackageSummaryCheck : uint8
{
    Accepted,
    BadTag,
    FileVersionTooOld,
    EngineVersionIncompatible,
    FileVersionTooNew,
    LicenseeVersionTooNew,
    EditorDataNotStripped,
    BadClosingTag,
    CustomVersionTooNew,
};

struct FPackageSummary
{
    uint32 Tag = 0;
    int32 LegacyVersion = PACKAGE_LEGACY_VERSION_CURRENT;
    int32 FileVersion = 0;
    int32 LicenseeFileVersion = 0;
    FNamedVersionSet CustomVersions;
    int32 HeaderSize = 0;
    FString PackageFolder;
    uint32 PackageFlags = 0;
    int32 NameCount = 0;
    int32 NameOffset = 0;
    int32 ExportCount = 0;
    int32 ExportOffset = 0;
    int32 ImportCount = 0;
    int32 ImportOffset = 0;
    int32 DependencyTableOffset = 0;
    int32 StringAssetReferenceCount = 0;
    int32 StringAssetReferenceOffset = 0;
    int32 ThumbnailOffset = 0;
    FGuid Guid;
    TArray<FGenerationRecord> SaveHistory;
    FEngineVersion SavedEngineVersion;
    uint32 ChunkCompressionFlags = 0;
    TArray<FCompressedChunkInfo> ChunkTable;
    uint32 SourceValue = 0;
    TArray<FString> ExtraPackageNames;
    TArray<FPreallocationRecord> PreallocationRecords;
    int32 RegistryDataOffset = 0;
    int64 BulkDataOffset = 0;
    int32 TileInfoOffset = 0;
    TArray<int32> ChunkIdList;

    // Not stored: both file versions were stored as 0.
    bool bVersionless = false;
    // Not stored: bytes of every pending resource on the preallocation records.
    int64 PendingPreallocationSize = 0;

    // Lists Resource (not null) on record RecordIndex and adds its size to the pending total.
    void AddPendingPreallocation(int32 RecordIndex, IPendingPreallocation* Resource);

    // Loading reads the summary as far as its tag and versions allow, flipping the archive's
    // byte order for a foreign tag; on success the archive takes the package's file
    // versions and custom versions. A damaged summary sets the archive's error flag.
    // Saving writes the fixed form of this program's layout.
    void Serialize(FArchive& Ar);
    friend FArchive& operator<<(FArchive& Ar, FPackageSummary& Summary)
    {
        Summary.Serialize(Ar);
        return Ar;
    }

    // The acceptance tests of a read summary, in order; the first that fails is returned.
    // Ar is the archive the summary was read from: the closing tag is read through it at
    // its total size minus 4, and its position is restored afterwards.
    EPackageSummaryCheck Check(FArchive& Ar) const;
};

// Text of a refusal, for log lines.
const TCHAR* LexToString(EPackageSummaryCheck Check);
