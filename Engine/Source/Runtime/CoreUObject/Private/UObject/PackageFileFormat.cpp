/*
 * Reads and writes a package's file summary through one routine that runs in both directions, and
 * Check judges a summary after it has been loaded. Serialize finds the byte order from the leading
 * tag. It then reads the version block, the table counts and offsets, and the fields gated by file
 * version. After an error-free load it pushes the file, licensee and custom versions into the
 * archive. Export records read later take their layout from that archive version, so the summary
 * must be serialized first. Counted arrays and name map entries are checked against limits before
 * their elements are read.
 */
#include "UObject/PackageFileSummary.h"
#include "UObject/LinkerRecords.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogPackageFile, Log, VeryVerbose);

namespace
{
    // A uint32 that is 0 or 1; any nonzero stored value reads as true.
    void SerializeBool32(FArchive& Ar, bool& Value)
    {
        uint32 Word = Value ? 1u : 0u;
        Ar << Word;
        // Value is written back only on load, so saving never changes the caller's bool.
        if (Ar.IsLoading())
        {
            Value = Word != 0;
        }
    }

    // Reads an element count and checks it against the bytes the archive still holds.
    bool LoadCount(FArchive& Ar, int64 MinElementBytes, int32& OutCount)
    {
        // OutCount is cleared first so every failure path leaves it at zero.
        OutCount = 0;
        int32 Count = 0;
        Ar << Count;
        if (Ar.HasError())
        {
            return false;
        }
        // A negative remaining size means the archive cannot tell, and then only the sign test
        // applies. The product is taken in int64 so a huge count cannot wrap. For example, a count
        // of 1000 at 16 bytes per element needs 16000 bytes; with 4000 left, the count is refused
        // and the archive error is set.
        const int64 Remaining = Ar.GetRemainingBytes();
        if (Count < 0 || (Remaining >= 0 && int64(Count) * MinElementBytes > Remaining))
        {
            VT_LOG(LogPackageFile, Warning, TEXT("%s: bad element count %d"), *Ar.GetDebugName(), Count);
            Ar.SetError();
            return false;
        }
        OutCount = Count;
        return true;
    }

    // Loading empties the array, reads a bounded count and stops at the first archive error. An
    // element whose read failed is not added, so the array keeps only fully read elements. Saving
    // writes Num and then each element. MinElementBytes is the smallest stored size of one element
    // and is used only for the load bound.
    template <typename T, typename SerializeElement>
    void SerializeArray(FArchive& Ar, TArray<T>& Array, int64 MinElementBytes, SerializeElement&& Element)
    {
        if (Ar.IsLoading())
        {
            Array.Empty();
            int32 Count = 0;
            if (!LoadCount(Ar, MinElementBytes, Count))
            {
                return;
            }
            for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
            {
                // Value-initialized so fields the element reader never touches still hold defined
                // values.
                T Value{};
                Element(Ar, Value);
                if (!Ar.HasError())
                {
                    Array.Add(static_cast<T&&>(Value));
                }
            }
        }
        else
        {
            int32 Count = Array.Num();
            Ar << Count;
            for (T& Value : Array)
            {
                Element(Ar, Value);
            }
        }
    }

    void SerializeEngineVersion(FArchive& Ar, FEngineVersion& Version)
    {
        Ar << Version.Major << Version.Minor << Version.Patch << Version.Changelist << Version.Branch;
    }
}

FArchive& operator<<(FArchive& Ar, FGenerationRecord& Record)
{
    Ar << Record.First << Record.Second;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FPreallocationRecord& Record)
{
    // The fixed Values block carries no count, so both sides must agree on its length; only
    // ExportNumbers is stored with a count.
    for (int32& Value : Record.Values)
    {
        Ar << Value;
    }
    SerializeArray(Ar, Record.ExportNumbers, 4, [](FArchive& A, int32& V) { A << V; });
    return Ar;
}

void FPackageSummary::AddPendingPreallocation(int32 RecordIndex, IPendingPreallocation* Resource)
{
    // Requires a non-null resource and a valid record index. PendingPreallocationSize is a running
    // total over all records, and nothing here lowers it.
    VT_CHECK(Resource != nullptr && PreallocationRecords.IsValidIndex(RecordIndex));
    PreallocationRecords[RecordIndex].PendingResources.Add(Resource);
    PendingPreallocationSize += Resource->GetSize();
}

void FPackageSummary::Serialize(FArchive& Ar)
{
    const bool bLoading = Ar.IsLoading();

    // Saving always stamps the current tag and legacy version, whatever a previous load left
    // there.
    if (!bLoading)
    {
        // This program's fixed layout.
        Tag = PACKAGE_FILE_TAG;
        LegacyVersion = PACKAGE_LEGACY_VERSION_CURRENT;
    }

    Ar << Tag;
    if (bLoading)
    {
        // A byte-swapped tag toggles swapping for every later read and is stored normalized, so
        // Check sees the plain tag.
        if (Tag == PACKAGE_FILE_TAG_SWAPPED)
        {
            Tag = PACKAGE_FILE_TAG;
            Ar.SetByteSwapping(!Ar.IsByteSwapping());
        }
        else if (Tag != PACKAGE_FILE_TAG || Ar.HasError())
        {
            // Any other tag, or a failed read, stops here with every later field untouched.
            return;
        }
    }

    Ar << LegacyVersion;
    // Only a negative legacy version carries the version block; a file without it loads with both
    // file versions at zero.
    bool bReadVersions = LegacyVersion < 0;
    if (bLoading && !bReadVersions)
    {
        FileVersion = 0;
        LicenseeFileVersion = 0;
    }
    if (bReadVersions)
    {
        // Legacy version -4 omits the compatibility word; every other negative value stores it.
        if (LegacyVersion != -4)
        {
            int32 LegacyCompatVersion = 0;
            if (!bLoading)
            {
                LegacyCompatVersion = bVersionless ? 0 : PACKAGE_LEGACY_COMPAT_VERSION;
            }
            Ar << LegacyCompatVersion;
        }

        // Versionless saves store zero for both versions, which is what lets a later load detect
        // them as versionless.
        int32 StoredFileVersion = bVersionless ? 0 : FileVersion;
        int32 StoredLicenseeVersion = bVersionless ? 0 : LicenseeFileVersion;
        Ar << StoredFileVersion << StoredLicenseeVersion;

        if (LegacyVersion <= -2)
        {
            if (bLoading)
            {
                CustomVersions.Empty();
                CustomVersions.Serialize(Ar, LegacyVersion == -2);
            }
            else if (bVersionless)
            {
                // A versionless save writes an empty set in place of the real custom versions.
                FNamedVersionSet Empty;
                Empty.Serialize(Ar);
            }
            else
            {
                CustomVersions.Serialize(Ar);
            }
        }

        if (bLoading)
        {
            FileVersion = StoredFileVersion;
            LicenseeFileVersion = StoredLicenseeVersion;
            bVersionless = false;
            // Two stored zeros mark the package as versionless. It is then treated as written at
            // the latest file version with every registered custom version, and the archive is set
            // up that way below.
            if (!Ar.HasError() && StoredFileVersion == 0 && StoredLicenseeVersion == 0)
            {
                bVersionless = true;
                FileVersion = VER_PACKAGE_LATEST;
                LicenseeFileVersion = 0;
                CustomVersions = FNamedVersionRegistry::GetAll();
            }
        }
    }
    if (Ar.HasError())
    {
        return;
    }

    Ar << HeaderSize << PackageFolder << PackageFlags;
    // Stripped packages switch the archive to filtering editor-only data for the rest of the load,
    // which is what makes editor-only properties drop out during serialization.
    if (bLoading && (PackageFlags & PackageFlag_EditorDataStripped) != 0)
    {
        Ar.SetFilterEditorOnly(true);
    }
    Ar << NameCount << NameOffset << ExportCount << ExportOffset << ImportCount << ImportOffset << DependencyTableOffset;
    if (Ar.HasError())
    {
        return;
    }

    if (bLoading && (FileVersion < VER_PACKAGE_OLDEST_LOADABLE || FileVersion > VER_PACKAGE_LATEST))
    {
        // Refused by the acceptance tests; nothing further is read.
        return;
    }

    // Saving always writes version-gated fields. Loading reads them only from files at or past the
    // gate; otherwise the summary keeps the values it already held.
    if (!bLoading || FileVersion >= VER_PACKAGE_STRING_ASSET_REFERENCES)
    {
        Ar << StringAssetReferenceCount << StringAssetReferenceOffset;
    }
    Ar << ThumbnailOffset << Guid;
    SerializeArray(Ar, SaveHistory, 8, [](FArchive& A, FGenerationRecord& R) { A << R; });

    if (!bLoading || FileVersion >= VER_PACKAGE_SAVED_ENGINE_VERSION)
    {
        SerializeEngineVersion(Ar, SavedEngineVersion);
    }
    else
    {
        // Older files store only a changelist. A stored 12345 becomes version 4.0.0 with
        // changelist 12345 and an empty branch, while a stored 0 leaves the default-constructed
        // version.
        int32 EngineChangelist = 0;
        Ar << EngineChangelist;
        SavedEngineVersion = FEngineVersion();
        if (EngineChangelist != 0)
        {
            SavedEngineVersion.Assign(4, 0, 0, uint32(EngineChangelist), FString());
        }
    }

    Ar << ChunkCompressionFlags;
    SerializeArray(Ar, ChunkTable, 16, [](FArchive& A, FCompressedChunkInfo& C) { A << C; });
    Ar << SourceValue;
    SerializeArray(Ar, ExtraPackageNames, 4, [](FArchive& A, FString& S) { A << S; });
    SerializeArray(Ar, PreallocationRecords, 24, [](FArchive& A, FPreallocationRecord& R) { A << R; });
    Ar << RegistryDataOffset << BulkDataOffset;

    if (!bLoading || FileVersion >= VER_PACKAGE_TILE_INFO)
    {
        Ar << TileInfoOffset;
    }

    // Files with a single chunk id map it to a list: a stored 3 becomes {3}, and a negative id
    // becomes an empty list. Files older than both gates leave ChunkIdList unchanged.
    if (!bLoading || FileVersion >= VER_PACKAGE_CHUNK_ID_LIST)
    {
        SerializeArray(Ar, ChunkIdList, 4, [](FArchive& A, int32& V) { A << V; });
    }
    else if (FileVersion >= VER_PACKAGE_CHUNK_ID)
    {
        int32 ChunkId = -1;
        Ar << ChunkId;
        ChunkIdList.Empty();
        if (ChunkId >= 0)
        {
            ChunkIdList.Add(ChunkId);
        }
    }

    // Only an error-free load passes its versions on, so after a failed load the archive keeps its
    // earlier versions.
    if (bLoading && !Ar.HasError())
    {
        Ar.SetPackageFileVersion(FileVersion);
        Ar.SetLicenseeVersion(LicenseeFileVersion);
        Ar.ReplaceFormatVersions(CustomVersions);
    }
}

// Tests run in a fixed order and the first failure is reported, so an incompatible engine version
// is reported ahead of a too-new file version. The closing-tag test moves the archive and then
// restores it, so the read position is the same on return.
EPackageSummaryCheck FPackageSummary::Check(FArchive& Ar) const
{
    if (Tag != PACKAGE_FILE_TAG)
    {
        return EPackageSummaryCheck::BadTag;
    }
    if (FileVersion < VER_PACKAGE_OLDEST_LOADABLE)
    {
        return EPackageSummaryCheck::FileVersionTooOld;
    }
    if (!GCurrentEngineVersion.IsCompatible(SavedEngineVersion))
    {
        return EPackageSummaryCheck::EngineVersionIncompatible;
    }
    if (FileVersion > VER_PACKAGE_LATEST)
    {
        return EPackageSummaryCheck::FileVersionTooNew;
    }
    if (LicenseeFileVersion > VER_PACKAGE_LICENSEE_LATEST)
    {
        return EPackageSummaryCheck::LicenseeVersionTooNew;
    }
    // The top bit of PackageFlags must be set; a non-negative value read as int32 means that bit
    // is clear.
    if (int32(PackageFlags) >= 0)
    {
        return EPackageSummaryCheck::EditorDataNotStripped;
    }

    const int64 Total = Ar.GetTotalSize();
    if (Total < 4)
    {
        return EPackageSummaryCheck::BadClosingTag;
    }
    const int64 Position = Ar.GetPosition();
    // Remembering the earlier error means only an error raised by this read is cleared; one
    // already present stays.
    const bool bHadError = Ar.HasError();
    uint32 ClosingTag = 0;
    Ar.Seek(Total - 4);
    Ar << ClosingTag;
    const bool bReadFailed = Ar.HasError() && !bHadError;
    if (bReadFailed)
    {
        Ar.ClearError();
    }
    Ar.Seek(Position);
    if (bReadFailed || ClosingTag != PACKAGE_FILE_TAG)
    {
        return EPackageSummaryCheck::BadClosingTag;
    }

    // Only custom versions the registry knows are compared; unknown keys pass.
    for (const FNamedVersion& Stored : CustomVersions.GetAllVersions())
    {
        const FNamedVersion* Registered = FNamedVersionRegistry::Find(Stored.Key);
        if (Registered && Stored.Version > Registered->Version)
        {
            return EPackageSummaryCheck::CustomVersionTooNew;
        }
    }
    return EPackageSummaryCheck::Accepted;
}

const TCHAR* LexToString(EPackageSummaryCheck Check)
{
    switch (Check)
    {
    case EPackageSummaryCheck::Accepted: return TEXT("accepted");
    case EPackageSummaryCheck::BadTag: return TEXT("bad package tag");
    case EPackageSummaryCheck::FileVersionTooOld: return TEXT("package file version too old");
    case EPackageSummaryCheck::EngineVersionIncompatible: return TEXT("saved by an incompatible engine version");
    case EPackageSummaryCheck::FileVersionTooNew: return TEXT("package file version too new");
    case EPackageSummaryCheck::LicenseeVersionTooNew: return TEXT("licensee file version too new");
    case EPackageSummaryCheck::EditorDataNotStripped: return TEXT("editor data not stripped");
    case EPackageSummaryCheck::BadClosingTag: return TEXT("bad closing tag");
    case EPackageSummaryCheck::CustomVersionTooNew: return TEXT("custom version too new");
    }
    return TEXT("unknown");
}

// The stored length is signed. A positive length means that many one-byte characters, and a
// negative length means that many 16-bit units. So -5 reads 10 bytes, each unit swapped if the
// archive swaps. Zero gives an empty name. A magnitude above the limit sets the archive error
// before anything is copied.
bool SerializeNameMapEntry(FArchive& Ar, FName& Name)
{
    if (!Ar.IsLoading())
    {
        FString Text = Name.ToString();
        Ar << Text;
        return !Ar.HasError();
    }

    Name = FName();
    int32 Length = 0;
    Ar << Length;
    if (Ar.HasError())
    {
        return false;
    }
    // Taken in int64 so negating the most negative int32 does not overflow.
    const int64 Chars = Length < 0 ? -int64(Length) : int64(Length);
    if (Chars > MAX_PACKAGE_NAME_ENTRY_CHARS)
    {
        VT_LOG(LogPackageFile, Warning, TEXT("%s: name map entry of %lld characters is longer than %d"),
            *Ar.GetDebugName(), Chars, MAX_PACKAGE_NAME_ENTRY_CHARS);
        Ar.SetError();
        return false;
    }

    // The extra slot holds the terminator written below.
    TCHAR Text[MAX_PACKAGE_NAME_ENTRY_CHARS + 1];
    if (Length > 0)
    {
        uint8 Bytes[MAX_PACKAGE_NAME_ENTRY_CHARS];
        Ar.Serialize(Bytes, Chars);
        for (int64 Index = 0; Index < Chars; ++Index)
        {
            Text[Index] = TCHAR(Bytes[Index]);
        }
    }
    else if (Length < 0)
    {
        uint16 Units[MAX_PACKAGE_NAME_ENTRY_CHARS];
        Ar.Serialize(Units, Chars * 2);
        for (int64 Index = 0; Index < Chars; ++Index)
        {
            Text[Index] = TCHAR(Ar.IsByteSwapping() ? __builtin_bswap16(Units[Index]) : Units[Index]);
        }
    }
    Text[Chars] = 0;
    // On a read error Name stays None from the reset above.
    if (Ar.HasError())
    {
        return false;
    }
    Name = FName(ENameWholeText::Tag, Text);
    return true;
}

// An out-of-range index logs, yields None and returns false. A None entry or a Number of 0 returns
// the entry as is. Otherwise the text is rebuilt with the number, so entry Foo with Number 3 gives
// Foo numbered 3.
bool ResolveNameReference(const TArray<FName>& NameMap, int32 Index, int32 Number, FName& OutName)
{
    if (Index < 0 || Index >= NameMap.Num())
    {
        VT_LOG(LogPackageFile, Error, TEXT("Bad name index %i/%i"), Index, NameMap.Num());
        OutName = FName();
        return false;
    }
    const FName& Entry = NameMap[Index];
    if (Entry.IsNone() || Number == 0)
    {
        OutName = Entry;
    }
    else
    {
        OutName = FName(*Entry.ToString(), Number);
    }
    return true;
}

FArchive& operator<<(FArchive& Ar, FImportRecord& Import)
{
    Ar << Import.ClassPackageName << Import.ClassName << Import.OuterRef << Import.ObjectName;
    if (Ar.IsLoading())
    {
        // These link fields are runtime state that is never stored, so each load starts them
        // empty.
        Import.ResolvedObject = nullptr;
        Import.SourceLinker = nullptr;
        Import.SourceExportIndex = INDEX_NONE;
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FExportRecord& Export)
{
    Ar << Export.ClassRef << Export.SuperRef << Export.OuterRef << Export.ObjectName;
    // Flags are masked in both directions, so bits outside EXPORT_OBJECT_FLAGS_MASK are neither
    // written nor kept on load.
    uint32 Flags = Export.ObjectFlags & EXPORT_OBJECT_FLAGS_MASK;
    Ar << Flags;
    if (Ar.IsLoading())
    {
        Export.ObjectFlags = Flags & EXPORT_OBJECT_FLAGS_MASK;
    }
    Ar << Export.DataSize << Export.DataOffset;
    SerializeBool32(Ar, Export.bForeignExport);
    SerializeBool32(Ar, Export.bSkipOnClient);
    SerializeBool32(Ar, Export.bSkipOnServer);
    Ar << Export.ExportGuid << Export.ExportPackageFlags;
    // Gated on the archive's package version, which the summary load set; files older than the
    // gate default bSkipInEditorGame to true. When saving, the archive's version likewise decides
    // whether the field is written.
    if (Ar.GetPackageFileVersion() >= VER_PACKAGE_SKIP_IN_EDITOR_GAME)
    {
        SerializeBool32(Ar, Export.bSkipInEditorGame);
    }
    else if (Ar.IsLoading())
    {
        Export.bSkipInEditorGame = true;
    }
    return Ar;
}
