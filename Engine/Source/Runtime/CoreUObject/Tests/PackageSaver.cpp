/*
 * Turns a package in memory into package-file bytes and writes them to the file its name maps to.
 * BuildTestPackage takes the objects inside the package as exports, outers first. It runs each
 * one's Serialize through FTestPackageSaveArchive, which turns names into name-map references and
 * objects into export or import indices, growing the shared FSaveTables as it goes. A first pass
 * at position 0 collects names, imports and data sizes. The tables are then frozen,
 * LayoutTestPackage places each export, and a second pass rewrites the data at those file offsets,
 * failing on anything new or any size change.
 */
#include "PackageSaver.h"

#include "UObject/AssetPtr.h"
#include "UObject/Class.h"
#include "UObject/LinkerRecords.h"
#include "UObject/Object.h"
#include "UObject/ObjectArchives.h"
#include "UObject/Package.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectHash.h"
#include "Containers/StringConv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{
    // Used for the name-map keys and for the file path.
    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Converted(*Text, Text.Len(), 0);
        return std::string(Converted.Get(), Converted.Length());
    }

    // Counts the outers between the object and the package: 0 for an object directly inside it, 2
    // for Nested inside Direct inside Root. A chain that never meets Package is counted up to its
    // end.
    int32 DepthInPackage(const UObject* Object, const UPackage* Package)
    {
        int32 Depth = 0;
        for (const UObject* Outer = Object->GetOuter(); Outer && Outer != Package; Outer = Outer->GetOuter())
        {
            ++Depth;
        }
        return Depth;
    }

    // The name and import maps of the package being saved, shared by every export's data.
    struct FSaveTables
    {
        UPackage* Package = nullptr;
        std::vector<UObject*> Exports;
        // The export index of each object being saved; any object not found here is written as an
        // import.
        std::map<const UObject*, int32> ExportIndices;
        FTestPackage* Out = nullptr;
        // The name-map index of each UTF-8 name text, so each text enters Out->Names once.
        std::map<std::string, int32> NameIndices;
        std::map<const UObject*, int32> ImportIndices;
        bool bFrozen = false; // no new names or imports (second pass)
        // Set by any lookup that cannot be answered. It stays set, and SaveExports fails after the
        // export being written.
        bool bFailed = false;

        // Returns the existing index of a name text, or appends the text to the package's names.
        // Once frozen, a text not met in the first pass sets bFailed and returns 0, which is
        // "None" because BuildTestPackage adds that name first.
        int32 NameIndex(const FString& Plain)
        {
            const std::string Text = ToUtf8(Plain);
            const auto Found = NameIndices.find(Text);
            if (Found != NameIndices.end()) return Found->second;
            if (bFrozen) { bFailed = true; return 0; }
            const int32 Index = int32(Out->Names.size());
            Out->Names.push_back(Text);
            NameIndices.emplace(Text, Index);
            return Index;
        }

        // (name map index, number) of a name.
        std::pair<int32, int32> NameRef(FName Name)
        {
            // None is stored as the "None" entry with number 0. Other names store their plain text
            // and their number separately, so names that differ only in number share one entry.
            if (Name.IsNone()) return {NameIndex(TEXT("None")), 0};
            return {NameIndex(Name.GetEntry()->GetPlainString()), Name.GetNumber()};
        }

        // Imports carry no number: the name map entry holds the whole text.
        int32 WholeNameIndex(FName Name)
        {
            // ToString gives the text with any number included, so an import's name needs only a
            // name-map index.
            return NameIndex(Name.ToString());
        }

        FLinkerIndex Reference(UObject* Object)
        {
            // Null gives the default linker index, an export gives an export reference, and any
            // other object gives an import, added if needed.
            if (!Object) return FLinkerIndex();
            const auto Export = ExportIndices.find(Object);
            if (Export != ExportIndices.end()) return FLinkerIndex::FromExport(Export->second);
            return FLinkerIndex::FromImport(Import(Object));
        }

        int32 Import(UObject* Object)
        {
            // An object is imported once; later references reuse its index.
            const auto Found = ImportIndices.find(Object);
            if (Found != ImportIndices.end()) return Found->second;
            if (bFrozen) { bFailed = true; return 0; }
            // The outer chain first, up to the object's package.
            FTestImport Record;
            // The outer is imported by the recursive call before this record is pushed, so an
            // outer's import index is always lower than its inners'. An object with no outer, such
            // as a package, keeps the record's default outer.
            if (UObject* Outer = Object->GetOuter())
            {
                // An object outside the exports whose outer is this package or one of its exports
                // cannot be written as an import, so the build fails.
                if (ExportIndices.count(Outer) || Outer == Package)
                {
                    // An object of another package cannot live inside this one.
                    bFailed = true;
                    return 0;
                }
                Record.OuterRef = FLinkerIndex::FromImport(Import(Outer)).Value;
            }
            UClass* Class = Object->GetClass();
            // The class is recorded by its own name and the name of its outermost package.
            Record.ClassPackageName = WholeNameIndex(Class->GetOutermost()->GetFName());
            Record.ClassName = WholeNameIndex(Class->GetFName());
            Record.ObjectName = WholeNameIndex(Object->GetFName());
            const int32 Index = int32(Out->Imports.size());
            Out->Imports.push_back(Record);
            ImportIndices.emplace(Object, Index);
            return Index;
        }
    };

    // Writes one export's data: names as name references, objects as linker indices.
    // Positions are file positions: Base is the offset the data will be written at.
    class FTestPackageSaveArchive : public FArchiveUObject
    {
    public:
        // Set up as a persistent saving archive with the requested byte order, editor-only data
        // filtered out, the requested file version and the latest licensee version.
        FTestPackageSaveArchive(FSaveTables& InTables, bool bSwapped, int64 InBase, int32 FileVersion)
            : Tables(InTables), Base(InBase)
        {
            SetIsSaving(true);
            SetIsPersistent(true);
            SetByteSwapping(bSwapped);
            SetFilterEditorOnly(true);
            SetPackageFileVersion(FileVersion);
            SetLicenseeVersion(VER_PACKAGE_LICENSEE_LATEST);
        }

        std::vector<uint8> Bytes;

        void Serialize(void* Data, int64 Num) override
        {
            // Writes at the current offset and grows the buffer with zeros only when writing past
            // its end. Data written after a Seek back therefore overwrites earlier bytes in place.
            if (Num <= 0) return;
            const size_t End = size_t(Offset + Num);
            if (Bytes.size() < End) Bytes.resize(End, 0);
            std::memcpy(Bytes.data() + Offset, Data, size_t(Num));
            Offset += Num;
        }
        // Positions are reported as Base plus the offset, so any position an object records is its
        // file position in the second pass. The first pass has Base 0.
        int64 GetPosition() override { return Base + Offset; }
        int64 GetTotalSize() override { return Base + int64(Bytes.size()); }
        void Seek(int64 Position) override
        {
            // Seeking before the start of this export's data is an error, and the offset stays
            // where it was.
            if (Position < Base) { SetError(); return; }
            Offset = Position - Base;
        }
        FArchive& SerializeName(FName& Name) override
        {
            // A name is written as two int32 values: its name-map index, then its number.
            auto [Index, Number] = Tables.NameRef(Name);
            *this << Index << Number;
            return *this;
        }
        FArchive& SerializeObject(UObject*& Object) override
        {
            // An object is written as its linker index from the shared tables, which may add an
            // import during the first pass.
            FLinkerIndex Index = Tables.Reference(Object);
            *this << Index;
            return *this;
        }
        // Asset pointers are stored as their path, the form the linker reads back.
        FArchive& SerializeAssetPtr(FAssetPtr& Value) override
        {
            // A loaded object is stored by a reference made from the object, anything else by the
            // pointer's unique ID. Both go through the string asset reference path.
            UObject* Object = Value.Get();
            FStringAssetReference Reference = Object != nullptr ? FStringAssetReference(Object) : Value.GetUniqueID();
            return SerializeStringAssetReference(Reference);
        }
        FString GetDebugName() const override { return TEXT("FTestPackageSaveArchive"); }

    private:
        FSaveTables& Tables;
        int64 Base = 0;
        int64 Offset = 0;
    };

    // Whether UObject::Serialize writes the object's tagged properties itself. Until it does,
    // the saver writes them first, as that step would, then lets Serialize add the rest.
    constexpr bool bSerializeWritesTaggedProperties = true;

    void SaveTaggedProperties(UObject* Object, FArchive& Ar)
    {
        // Class objects get no tagged properties here. A class default object is written against
        // its super class's defaults, between StartSerializingDefaults and
        // StopSerializingDefaults. Any other object is written against its own class, with its
        // archetype for comparison.
        UClass* Class = Object->GetClass();
        if (Class == UClass::StaticClass()) return;
        const bool bDefaults = Object->HasAnyFlags(RF_ClassDefaultObject);
        Ar.MarkSerializeStart(Object);
        if (bDefaults) Ar.StartSerializingDefaults();
        UStruct* DefaultsStruct = bDefaults ? static_cast<UStruct*>(Class->GetSuperClass()) : static_cast<UStruct*>(Class);
        Class->SerializeInstanceTagged(Ar, Object, DefaultsStruct, Object->GetArchetype());
        if (bDefaults) Ar.StopSerializingDefaults();
        Ar.MarkSerializeEnd(Object);
    }

    // The object's data as its own Serialize writes it, tagged properties first.
    void SaveObjectData(UObject* Object, FArchive& Ar)
    {
        if (!bSerializeWritesTaggedProperties) SaveTaggedProperties(Object, Ar);
        Object->Serialize(Ar);
    }

    bool SaveExports(FSaveTables& Tables, const FTestSaveOptions& Options, const std::vector<int64>& Bases)
    {
        // Each export gets its own archive, whose Base is the export's file offset in the second
        // pass and 0 in the first. A FileVersion of 0 means the latest version.
        for (size_t Index = 0; Index < Tables.Exports.size(); ++Index)
        {
            FTestPackageSaveArchive Ar(Tables, Options.bSwapped, Bases.empty() ? 0 : Bases[Index],
                                       Options.FileVersion != 0 ? Options.FileVersion : VER_PACKAGE_LATEST);
            SaveObjectData(Tables.Exports[Index], Ar);
            // An archive error or a failed table lookup ends the build, and no further exports are
            // written.
            if (Ar.HasError() || Tables.bFailed) return false;
            std::vector<uint8>& Data = Tables.Out->Exports[Index].Data;
            // The layout was computed from the first pass's sizes. A second pass that writes a
            // different number of bytes would put data where the layout does not expect it, so it
            // fails.
            if (!Bases.empty() && Ar.Bytes.size() != Data.size()) return false;
            Data = std::move(Ar.Bytes);
        }
        return true;
    }
}

bool BuildTestPackage(UPackage* Package, const FTestSaveOptions& Options, FTestPackage& OutPackage)
{
    // Reset so nothing from an earlier description survives.
    OutPackage = FTestPackage();
    OutPackage.bSwapped = Options.bSwapped;
    OutPackage.bCompressed = Options.bCompressed;
    OutPackage.CompressionChunkSize = Options.CompressionChunkSize;
    OutPackage.FileVersion = Options.FileVersion != 0 ? Options.FileVersion : VER_PACKAGE_LATEST;
    // The stored-compressed flag is cleared and the editor-data-stripped flag is set, matching the
    // archive's filtering of editor-only data, before the caller's extra flags are added.
    OutPackage.PackageFlags = (Package->GetPackageFlags() & ~uint32(PackageFlag_StoredCompressed)) | PackageFlag_EditorDataStripped | Options.ExtraPackageFlags;
    OutPackage.Folder = "Saved";
    const FGuid Guid = Package->GetGuid();
    OutPackage.Guid[0] = Guid.A; OutPackage.Guid[1] = Guid.B; OutPackage.Guid[2] = Guid.C; OutPackage.Guid[3] = Guid.D;
    // Payloads of bulk data are stored inline, at absolute positions.
    OutPackage.bKeepBulkDataOffset = true;
    OutPackage.BulkDataOffset = 0;

    FSaveTables Tables;
    Tables.Package = Package;
    Tables.Out = &OutPackage;
    // Registered first, so "None" gets name index 0.
    Tables.NameIndex(TEXT("None"));

    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Package, Inner, true);
    // Every object CollectObjectsWithOuter returns for the package becomes an export. The
    // stable_sort below keeps the found order among equal depths, so Root at 0, Direct at 1 and
    // Nested at 2 get rising export indices, and every outer precedes its inners.
    for (UObject* Object : Inner) Tables.Exports.push_back(Object);
    // Outers before their inners, otherwise in the order found.
    std::stable_sort(Tables.Exports.begin(), Tables.Exports.end(), [Package](const UObject* A, const UObject* B) {
        return DepthInPackage(A, Package) < DepthInPackage(B, Package);
    });
    // Indices are taken after sorting, so the export map matches the order in which the records
    // are written.
    for (size_t Index = 0; Index < Tables.Exports.size(); ++Index)
    {
        Tables.ExportIndices.emplace(Tables.Exports[Index], int32(Index));
    }

    OutPackage.Exports.resize(Tables.Exports.size());
    for (size_t Index = 0; Index < Tables.Exports.size(); ++Index)
    {
        UObject* Object = Tables.Exports[Index];
        FTestExport& Record = OutPackage.Exports[Index];
        // Class, super struct and outer become linker references here, so the first imports are
        // added before any export data is written.
        Record.ClassRef = Tables.Reference(Object->GetClass()).Value;
        if (UStruct* Struct = Cast<UStruct>(Object))
        {
            Record.SuperRef = Tables.Reference(Struct->GetSuperStruct()).Value;
        }
        // An object directly in the package stores outer reference 0; any other object stores the
        // reference for its outer.
        Record.OuterRef = Object->GetOuter() == Package ? 0 : Tables.Reference(Object->GetOuter()).Value;
        // The export's name keeps its number separately, like names inside export data.
        const auto [NameIndex, Number] = Tables.NameRef(Object->GetFName());
        Record.ObjectName = NameIndex;
        Record.ObjectNumber = Number;
        // All of the object's flags are stored as they are.
        Record.ObjectFlags = uint32(Object->GetFlags());
    }

    // First pass: the names and imports every export needs, and the size of its data; second
    // pass: the data again at its final file position (bulk data records hold positions).
    if (!SaveExports(Tables, Options, {})) return false;
    // Frozen before the second pass, so any name or import the first pass did not add sets bFailed
    // instead of changing the tables the layout was computed from.
    Tables.bFrozen = true;
    const FTestPackageLayout Layout = LayoutTestPackage(OutPackage);
    // One data offset per export, in export order.
    std::vector<int64> Bases(Layout.DataOffsets.begin(), Layout.DataOffsets.end());
    return SaveExports(Tables, Options, Bases);
}

std::vector<uint8> SaveTestPackage(UPackage* Package, const FTestSaveOptions& Options)
{
    FTestPackage Description;
    // An empty vector is the only sign that building failed.
    if (!BuildTestPackage(Package, Options, Description)) return {};
    return WriteTestPackage(Description);
}

bool WriteTestPackageFile(const FString& LongPackageName, const std::vector<uint8>& Bytes, const FString& Extension)
{
    // An empty Extension falls back to the asset package extension, and a name that maps to no
    // filename fails.
    const FString Filename = FPackageName::LongPackageNameToFilename(
        LongPackageName, Extension.IsEmpty() ? FString(FPackageName::AssetPackageExtension()) : Extension);
    if (Filename.IsEmpty()) return false;
    const std::filesystem::path Path(ToUtf8(Filename));
    std::error_code Error;
    // Missing directories are created and the error is only recorded. If creation failed, opening
    // the stream fails and false is returned.
    if (Path.has_parent_path()) std::filesystem::create_directories(Path.parent_path(), Error);
    // An existing file is truncated and replaced.
    std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
    if (!Stream) return false;
    Stream.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    // True only if the stream is still good after every byte has been written.
    return bool(Stream);
}
