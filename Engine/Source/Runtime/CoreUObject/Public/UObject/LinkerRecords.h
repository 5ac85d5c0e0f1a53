// The name, import and export maps of a package file and the object references inside it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/Guid.h"
#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"

class UObject;
class ULinkerLoad;

// Longest name map entry, terminator included.
inline constexpr int32 MAX_PACKAGE_NAME_ENTRY_CHARS = 1024;

// Object flags an export record keeps, on reading and on writing.
inline constexpr uint32 EXPORT_OBJECT_FLAGS_MASK = 0x0054003Fu;

// An object reference inside a package: 0 null, > 0 export R - 1, < 0 import -R - 1.
struct FLinkerIndex
{
    int32 Value = 0;

    constexpr FLinkerIndex() = default;
    constexpr explicit FLinkerIndex(int32 InValue) : Value(InValue) {}

    static constexpr FLinkerIndex FromImport(int32 ImportNumber) { return FLinkerIndex(-ImportNumber - 1); }
    static constexpr FLinkerIndex FromExport(int32 ExportNumber) { return FLinkerIndex(ExportNumber + 1); }

    constexpr bool IsNull() const { return Value == 0; }
    constexpr bool IsImport() const { return Value < 0; }
    constexpr bool IsExport() const { return Value > 0; }
    // Only for an import / export reference. Computed in 64 bits: the lowest stored value
    // has no 32-bit negation.
    constexpr int32 ToImport() const { return int32(-int64(Value) - 1); }
    constexpr int32 ToExport() const { return Value - 1; }

    constexpr bool operator==(const FLinkerIndex& Other) const { return Value == Other.Value; }
    constexpr bool operator!=(const FLinkerIndex& Other) const { return Value != Other.Value; }

    friend FArchive& operator<<(FArchive& Ar, FLinkerIndex& Index)
    {
        Ar << Index.Value;
        return Ar;
    }
};

// Reads one name map entry. An entry longer than MAX_PACKAGE_NAME_ENTRY_CHARS in either
// character width, or a damaged one, is not read: the archive's error flag is set, the
// refusal is logged and false is returned. Saving writes the name's text.
bool SerializeNameMapEntry(FArchive& Ar, FName& Name);

// Resolves a stored name reference (name map index, number) against a name map. An index
// outside the map is logged as "Bad name index %i/%i" and gives false. The entry "None"
// gives None whatever the number.
bool ResolveNameReference(const TArray<FName>& NameMap, int32 Index, int32 Number, FName& OutName);

struct FImportRecord
{
    FName ClassPackageName;
    FName ClassName;
    FLinkerIndex OuterRef;
    FName ObjectName;

    // Not stored; reading a record resets them.
    UObject* ResolvedObject = nullptr;
    ULinkerLoad* SourceLinker = nullptr;
    int32 SourceExportIndex = INDEX_NONE;

    // Names go through the archive's name serialization (the linker's name map).
    friend FArchive& operator<<(FArchive& Ar, FImportRecord& Import);
};

struct FExportRecord
{
    // Null: the object is a class.
    FLinkerIndex ClassRef;
    FLinkerIndex SuperRef;
    // Null: the object's outer is the package.
    FLinkerIndex OuterRef;
    FName ObjectName;
    uint32 ObjectFlags = 0;
    bool bLoadFailed = false;
    int32 DataSize = 0;
    int32 DataOffset = 0;
    int32 TaggedPropertyStart = 0;
    int32 TaggedPropertyEnd = 0;
    UObject* Object = nullptr;
    int32 NextInBucket = INDEX_NONE;
    bool bForeignExport = false;
    bool bSkipOnClient = false;
    bool bSkipOnServer = false;
    FGuid ExportGuid;
    uint32 ExportPackageFlags = 0;
    // Files older than the field read it as true.
    bool bSkipInEditorGame = true;

    // The layout follows the archive's package file version; object flags are masked.
    friend FArchive& operator<<(FArchive& Ar, FExportRecord& Export);
};
