// ULinkerLoad: creation steps, registries and the linker's own archive.
//
// Creation runs as resumable steps so that a caller with a time budget can spread it over
// several ticks: each table step keeps its progress index and tests the clock on every 100th
// record. Everything the header says about positions and sizes is checked against the file
// before it is used, and every record index against the maps once they are read; a package
// that fails a check is refused with one "LogLinker" line naming its file.
#include "UObject/Linker.h"

#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/FatalError.h"
#include "HAL/Memory.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/SecureHash.h"
#include "Serialization/AsyncIOSystem.h"
#include "Serialization/BufferReader.h"
#include "UObject/AssetPtr.h"
#include "UObject/AsyncFileArchive.h"
#include "UObject/BulkData.h"
#include "UObject/Class.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/LoadErrors.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/StringAssetReference.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <atomic>

namespace
{
    // The smallest stored size of one record of each table: an empty name entry is its
    // length word; an import is two names, a reference and a name; an export's fixed fields.
    constexpr int64 MinNameEntryBytes = 4;
    constexpr int64 MinImportRecordBytes = 8 + 8 + 4 + 8;
    constexpr int64 MinExportRecordBytes = 4 * 3 + 8 + 4 + 4 * 2 + 4 * 3 + 16 + 4;

    // Upper bound on the bytes CreateLoader asks the loader to precache from the start of the file
    // before the summary is read; smaller files are precached whole.
    constexpr int64 SummaryPrecacheBytes = 32768;
    // The table steps test the clock once per this many records.
    constexpr int32 TableClockGranularity = 100;
    // Deepest outer chain accepted: creating an object recurses once per level of its chain.
    constexpr int32 MaxOuterChainDepth = 256;

    // Handoff between PreloadFileForAsyncLoad and CreateLoader for one file: CreateLoader waits
    // until PendingCounter reads zero before it wraps Buffer (Size bytes) in a reader, then
    // deletes the counter and drops the entry.
    struct FPreloadEntry
    {
        std::atomic<int32>* PendingCounter = nullptr;
        uint8* Buffer = nullptr;
        int64 Size = 0;
    };

    // Keyed by the resolved file name, so CreateLoader finds an entry only when its Filename
    // matches the name PreloadFileForAsyncLoad stored.
    TMap<FString, FPreloadEntry>& GetPreloadMap()
    {
        static TMap<FString, FPreloadEntry> Map;
        return Map;
    }

    // Linkers whose imports were resolved since the last ReleaseImportsAndForcedExports; that
    // method clears exactly these, and Detach removes a linker so no dangling pointer stays here.
    TSet<ULinkerLoad*>& GetLinkersWithResolvedImports()
    {
        static TSet<ULinkerLoad*> Set;
        return Set;
    }

    // These counters only gate work in ReleaseImportsAndForcedExports: while one is zero, its
    // whole pass is skipped.
    int32 GImportsResolvedSinceRelease = 0;
    int32 GForcedExportsSinceRelease = 0;
    // Set by CreateLinker for the length of its synchronous tick and restored afterwards, so a
    // nested creation sees its own linker and then the outer one again.
    ULinkerLoad* GLinkerBeingCreated = nullptr;
    // Makes CreateLoader build the active redirects from the engine ini once per process, on the
    // first loader created.
    bool GActiveRedirectsBuilt = false;

    // The bridge bulk data reads end-of-file payloads through.
    class FLinkerBulkDataAccess : public IBulkDataLinkerAccess
    {
    public:
        // Prefers the linker the object is bound to; an unbound object falls back to the finished
        // linker registered for its outermost package, or null if none.
        UObject* GetOwnerLinker(UObject* Owner) override
        {
            if (Owner == nullptr)
            {
                return nullptr;
            }
            if (ULinkerLoad* Linker = Owner->GetLinker())
            {
                return Linker;
            }
            ULinkerLoad* const* Found = GetLinkerMap().Find(Owner->GetOutermost());
            return Found != nullptr ? *Found : nullptr;
        }

        // Refuses anything that is not a live ULinkerLoad, so bulk data never reads through a
        // stale or foreign object; the view shares the linker's Loader, filename and bulk data
        // offset.
        bool DescribeLinker(UObject* LinkerObject, FBulkDataLinkerView& OutView) override
        {
            if (!IsLiveObject(LinkerObject) || !LinkerObject->IsA(ULinkerLoad::StaticClass()))
            {
                return false;
            }
            ULinkerLoad* Linker = static_cast<ULinkerLoad*>(LinkerObject);
            OutView.BulkDataOffset = Linker->Summary.BulkDataOffset;
            OutView.Filename = Linker->Filename;
            OutView.Reader = Linker->Loader;
            OutView.bPackageStoredCompressed = (Linker->Summary.PackageFlags & PackageFlag_StoredCompressed) != 0;
            return true;
        }
    };
}

// Finished linkers, one per package; FinishCreation adds the entry and Detach removes it only
// while it still points at the detaching linker.
TMap<UPackage*, ULinkerLoad*>& GetLinkerMap()
{
    static TMap<UPackage*, ULinkerLoad*> Map;
    return Map;
}

// Linkers created but not yet finished; CreateLinkerAsync returns an entry here instead of
// starting a second linker for the same package.
TMap<UPackage*, ULinkerLoad*>& GetLinkersInCreation()
{
    static TMap<UPackage*, ULinkerLoad*> Map;
    return Map;
}

// Counts every resolution, but remembers only non-null linkers, so ReleaseImportsAndForcedExports
// can clear just the import maps that were touched.
void NoteImportResolved(ULinkerLoad* Linker)
{
    ++GImportsResolvedSinceRelease;
    if (Linker != nullptr)
    {
        GetLinkersWithResolvedImports().Add(Linker);
    }
}

void NoteForcedExportCreated()
{
    ++GForcedExportsSinceRelease;
}

ULinkerLoad* GetLinkerBeingCreated()
{
    return GLinkerBeingCreated;
}

// The access object is a function-local static, so the pointer handed to bulk data stays valid for
// the rest of the process.
void InstallBulkDataLinkerAccess()
{
    static FLinkerBulkDataAccess Access;
    SetBulkDataLinkerAccess(&Access);
}

ULinkerLoad::ULinkerLoad(const FObjectInitializer& ObjectInitializer)
    : ULinker(ObjectInitializer)
{
    // INDEX_NONE marks an empty bucket chain; BuildExportHash links exports in front of these
    // heads.
    for (int32& Head : ExportBuckets)
    {
        Head = INDEX_NONE;
    }
    // The linker is itself a read-only archive that forwards to Loader, so it is flagged as
    // loading from the start.
    SetIsLoading(true);
    SetIsPersistent(true);
}

ULinkerLoad::~ULinkerLoad()
{
    // The linker owns Loader; whatever reader CreateLoader or a reopen installed is freed here.
    delete Loader;
    Loader = nullptr;
}

void ULinkerLoad::BeginDestroy()
{
    // Detach runs first so exports, registries and the loader are released while the linker is
    // still fully valid.
    Detach();
    Super::BeginDestroy();
}

// ---- creation ----

ULinkerLoad* ULinkerLoad::CreateLinkerAsync(UPackage* Parent, const TCHAR* InFilename, uint32 InLoadFlags)
{
    // A second request for the same package returns the existing linker, finished or still in
    // creation, and ignores the new filename and flags.
    if (ULinkerLoad* const* Finished = GetLinkerMap().Find(Parent))
    {
        return *Finished;
    }
    if (ULinkerLoad* const* InCreation = GetLinkersInCreation().Find(Parent))
    {
        return *InCreation;
    }
    // New linkers live in the transient package under a generated unique name, so two packages'
    // linkers never collide by name.
    UObject* Outer = GetTransientPackageObject();
    const FName Name = MakeUniqueObjectName(Outer, ULinkerLoad::StaticClass());
    ULinkerLoad* Linker = NewObject<ULinkerLoad>(Outer, ULinkerLoad::StaticClass(), Name);
    Linker->LinkerRoot = Parent;
    Linker->Filename = InFilename != nullptr ? FString(InFilename) : FString();
    Linker->LoadFlags = InLoadFlags;
    // Registering before any step runs is what lets a repeat call during creation find this
    // linker.
    GetLinkersInCreation().Add(Parent, Linker);
    return Linker;
}

ULinkerLoad* ULinkerLoad::CreateLinker(UPackage* Parent, const TCHAR* InFilename, uint32 InLoadFlags)
{
    // DeferDependencies is kept out of the stored flags and ORed in only for this synchronous
    // tick; SavedFlags restores the stored set afterwards, so later async ticks never see it.
    ULinkerLoad* Linker = CreateLinkerAsync(Parent, InFilename, InLoadFlags & ~uint32(LoadFlag_DeferDependencies));
    const uint32 SavedFlags = Linker->LoadFlags;
    Linker->LoadFlags |= (InLoadFlags & LoadFlag_DeferDependencies);

    ULinkerLoad* const PreviousLinker = GLinkerBeingCreated;
    GLinkerBeingCreated = Linker;
    // A zero limit with time slicing off makes Tick run every step to completion or failure in
    // this one call.
    const int32 Status = Linker->Tick(0.0f, false, false);
    GLinkerBeingCreated = PreviousLinker;
    Linker->LoadFlags = SavedFlags;

    if (Status == LINKER_Failed)
    {
        return nullptr;
    }
    // Listeners hear only of linkers that finished; a failed creation returns null without a
    // broadcast.
    GetOnLinkerCreated().Broadcast(Parent);
    return Linker;
}

int32 ULinkerLoad::Tick(float InTimeLimit, bool bInUseTimeLimit, bool bInUseFullTimeLimit)
{
    // A finished linker answers Loaded at once, so callers may keep ticking it harmlessly.
    if (bCreationDone)
    {
        return LINKER_Loaded;
    }
    // The tick start and the limit feed CheckTimeBudget; bBudgetSpent is reset here so each tick
    // gets a fresh budget.
    TickBeganAt = FPlatformTime::Seconds();
    bTimeSliced = bInUseTimeLimit;
    bBudgetSpent = false;
    bSpendWholeBudget = bInUseFullTimeLimit;
    TimeLimit = InTimeLimit;

    int32 Status = LINKER_Failed;
    do
    {
        // Each step returns Loaded when its own work is done (or was already done), so on a
        // resumed tick the finished steps fall through quickly to the one that timed out.
        Status = CreateLoader();
        if (Status == LINKER_Loaded)
        {
            Status = SerializePackageFileSummary();
        }
        if (Status == LINKER_Loaded)
        {
            Status = SerializeNameMap();
        }
        if (Status == LINKER_Loaded)
        {
            Status = SerializeImportMap();
        }
        if (Status == LINKER_Loaded)
        {
            Status = SerializeExportMap();
        }
        if (Status == LINKER_Loaded)
        {
            Status = CheckMapReferences();
        }
        if (Status == LINKER_Loaded)
        {
            ++TimeLimitCheckCount;
            // A clock test between the reference checks and hashing, so a tick whose budget ran
            // out during the checks yields before starting the hash.
            if (bTimeSliced && FPlatformTime::Seconds() - TickBeganAt > TimeLimit)
            {
                Status = LINKER_TimedOut;
            }
            else
            {
                Status = BuildExportHash();
                if (Status == LINKER_Loaded)
                {
                    Status = FinishCreation();
                }
            }
        }
    } while (Status == LINKER_TimedOut
             && (!bTimeSliced || (bSpendWholeBudget && !CheckTimeBudget(TEXT("Checking Full Timer"), 1))));
    return Status;
}

// bBudgetSpent is sticky within a tick: once the clock has run past the limit, every later call
// answers true without reading the clock. With granularity 100 the clock is read only when the
// running count is a multiple of 100, e.g. on the 100th, 200th record.
bool ULinkerLoad::CheckTimeBudget(const TCHAR* /*Task*/, int32 Granularity)
{
    ++TimeLimitCheckCount;
    if (!bBudgetSpent && bTimeSliced && Granularity > 0 && (TimeLimitCheckCount % Granularity) == 0)
    {
        bBudgetSpent = FPlatformTime::Seconds() - TickBeganAt > TimeLimit;
    }
    return bBudgetSpent;
}

// Every refusal goes through here, giving the single warning line that names the file; callers
// return its Failed status directly.
int32 ULinkerLoad::Refuse(const FString& Reason)
{
    VT_LOG(LogLinker, Warning, TEXT("Package file %s refused: %s"), *Filename, *Reason);
    return LINKER_Failed;
}

bool ULinkerLoad::OpenAsyncLoader()
{
    // The reader is deleted again if it reports an error at once, leaving Loader untouched on
    // failure.
    FArchiveAsyncFileReader* Reader = new FArchiveAsyncFileReader(*Filename);
    if (Reader->HasError())
    {
        delete Reader;
        return false;
    }
    Loader = Reader;
    return true;
}

int32 ULinkerLoad::CreateLoader()
{
    if (!GActiveRedirectsBuilt)
    {
        GActiveRedirectsBuilt = true;
        BuildActiveRedirects(GEngineIniPath);
    }

    if (Loader == nullptr)
    {
        FPreloadEntry* Preloaded = GetPreloadMap().Find(Filename);
        if (Preloaded != nullptr)
        {
            // Busy-waits, yielding the thread, until the preload read has finished with the
            // buffer.
            while (Preloaded->PendingCounter->load() != 0)
            {
                FPlatformProcess::SleepSeconds(0.0f);
            }
            Loader = new FBufferReader(Preloaded->Buffer, Preloaded->Size, true, true);
            delete Preloaded->PendingCounter;
            GetPreloadMap().Remove(Filename);
        }
        else if ((LoadFlags & LoadFlag_MemoryReader) != 0 || (LoadFlags & LoadFlag_Async) == 0)
        {
            FArchive* FileReader = IFileManager::Get().OpenReader(*Filename);
            if (FileReader == nullptr)
            {
                VT_LOG(LogLinker, Verbose, TEXT("Package file %s could not be opened"), *Filename);
                return LINKER_Failed;
            }
            // Files with a known hash are always read wholly into memory so the SHA reader can
            // check the bytes.
            const bool bHasKnownHash = FSha1Hasher::FindFileHash(*Filename);
            if ((LoadFlags & LoadFlag_MemoryReader) != 0 || bHasKnownHash)
            {
                const int64 Size = FileReader->GetTotalSize();
                // The bound keeps the size within int32, which the SHA reader takes; a negative
                // size means the size is unknown.
                if (Size < 0 || Size > 0x7FFFFFFF)
                {
                    delete FileReader;
                    return Refuse(FString::Printf(TEXT("file size %lld cannot be read into memory"), (long long)Size));
                }
                // An empty file still gets a one-byte block so the reader has a non-null buffer.
                uint8* Buffer = static_cast<uint8*>(FMemory::Malloc(Size > 0 ? SIZE_T(Size) : 1));
                FileReader->Serialize(Buffer, Size);
                const bool bReadFailed = FileReader->HasError();
                delete FileReader;
                if (bReadFailed)
                {
                    FMemory::Free(Buffer);
                    return Refuse(TEXT("the file could not be read"));
                }
                if (bHasKnownHash)
                {
                    Loader = new FBufferReaderWithSHA(Buffer, int32(Size), true, *Filename, true);
                }
                else
                {
                    Loader = new FBufferReader(Buffer, Size, true, true);
                }
            }
            else
            {
                Loader = FileReader;
            }
        }
        else if (!OpenAsyncLoader())
        {
            VT_LOG(LogLinker, Verbose, TEXT("Package file %s could not be opened"), *Filename);
            return LINKER_Failed;
        }

        // Another linker already finished for this package, so this one gives up rather than
        // register a second.
        if (GetLinkerMap().Contains(LinkerRoot))
        {
            return LINKER_Failed;
        }

        SetIsLoading(true);
        SetIsPersistent(true);
        // Latest versions until the summary is read; SerializePackageFileSummary then replaces
        // them with the file's own.
        SetPackageFileVersion(VER_PACKAGE_LATEST);
        SetLicenseeVersion(VER_PACKAGE_LICENSEE_LATEST);
        MarkFormatVersionsForReset();
    }

    if (!bSummaryRead)
    {
        const int64 TotalSize = Loader->GetTotalSize();
        // Example: a 10000-byte file precaches 10000 bytes, a 100000-byte file the first 32768.
        const int64 Size = TotalSize < SummaryPrecacheBytes ? TotalSize : SummaryPrecacheBytes;
        // A precache not yet satisfied returns TimedOut, so the next tick retries this step with
        // the loader already open.
        if (Size > 0 && !Loader->PrecacheRange(0, Size))
        {
            return LINKER_TimedOut;
        }
    }
    return CheckTimeBudget(TEXT("creating loader"), 1) ? LINKER_TimedOut : LINKER_Loaded;
}

// Checks that Count records of at least MinRecordSize bytes can start at Offset. Dividing instead
// of multiplying avoids overflow: with a 1000-byte file, offset 900 and 4-byte records, up to 100
// / 4 = 25 records pass and 26 fail. An empty table passes if its offset is within the file, and a
// missing loader fails every range.
bool ULinkerLoad::IsRangeInFile(int64 Offset, int64 Count, int64 MinRecordSize)
{
    const int64 FileSize = Loader != nullptr ? Loader->GetTotalSize() : -1;
    if (Count < 0 || Offset < 0 || FileSize < 0)
    {
        return false;
    }
    if (Count == 0)
    {
        return Offset <= FileSize;
    }
    return Offset <= FileSize && Count <= (FileSize - Offset) / MinRecordSize;
}

int32 ULinkerLoad::SerializePackageFileSummary()
{
    if (bSummaryRead)
    {
        return CheckTimeBudget(TEXT("serializing package file summary"), 1) ? LINKER_TimedOut : LINKER_Loaded;
    }

    *this << Summary;
    if (HasError())
    {
        return Refuse(TEXT("the package file summary is damaged"));
    }
    const EPackageSummaryCheck Check = Summary.Check(*this);
    if (Check != EPackageSummaryCheck::Accepted)
    {
        return Refuse(LexToString(Check));
    }

    // The versions go to both Loader and the linker, since later reads use one or the other.
    Loader->SetPackageFileVersion(Summary.FileVersion);
    Loader->SetLicenseeVersion(Summary.LicenseeFileVersion);
    Loader->ReplaceFormatVersions(Summary.CustomVersions);
    Loader->SetByteSwapping(IsByteSwapping());
    SetPackageFileVersion(Summary.FileVersion);
    SetLicenseeVersion(Summary.LicenseeFileVersion);
    ReplaceFormatVersions(Summary.CustomVersions);

    // A compressed package needs a loader that accepts the chunk table; if the current one
    // refuses, it is replaced by a freshly opened async reader restored to the same position, byte
    // order and versions.
    if ((Summary.PackageFlags & PackageFlag_StoredCompressed) != 0
        && !Loader->SetCompressedChunks(&Summary.ChunkTable, Summary.ChunkCompressionFlags))
    {
        const int64 Position = Loader->GetPosition();
        const bool bSwapping = Loader->IsByteSwapping();
        delete Loader;
        Loader = nullptr;
        if (!OpenAsyncLoader())
        {
            return Refuse(TEXT("the file could not be reopened for its compressed chunks"));
        }
        Loader->Seek(Position);
        Loader->SetByteSwapping(bSwapping);
        Loader->SetPackageFileVersion(Summary.FileVersion);
        Loader->SetLicenseeVersion(Summary.LicenseeFileVersion);
        Loader->ReplaceFormatVersions(Summary.CustomVersions);
        if (!Loader->SetCompressedChunks(&Summary.ChunkTable, Summary.ChunkCompressionFlags) || Loader->HasError())
        {
            return Refuse(TEXT("the compressed chunk table is damaged"));
        }
    }

    // Every table must lie inside the (uncompressed) file before anything is reserved or read.
    if (!IsRangeInFile(Summary.NameOffset, Summary.NameCount, MinNameEntryBytes))
    {
        return Refuse(FString::Printf(TEXT("name map (%d entries at %d) lies outside the file"), Summary.NameCount, Summary.NameOffset));
    }
    if (!IsRangeInFile(Summary.ImportOffset, Summary.ImportCount, MinImportRecordBytes))
    {
        return Refuse(FString::Printf(TEXT("import map (%d records at %d) lies outside the file"), Summary.ImportCount, Summary.ImportOffset));
    }
    if (!IsRangeInFile(Summary.ExportOffset, Summary.ExportCount, MinExportRecordBytes))
    {
        return Refuse(FString::Printf(TEXT("export map (%d records at %d) lies outside the file"), Summary.ExportCount, Summary.ExportOffset));
    }

    if (LinkerRoot != nullptr)
    {
        // Of the package's existing flags only PlayInEditor survives; all others come from the
        // summary.
        LinkerRoot->PackageFlags = (LinkerRoot->PackageFlags & PackageFlag_PlayInEditor) | Summary.PackageFlags;
        LinkerRoot->FolderName = FName(*Summary.PackageFolder);
        LinkerRoot->ChunkIdList = Summary.ChunkIdList;
        LinkerRoot->FileSize = Loader->GetTotalSize();
        LinkerRoot->SetGuid(Summary.Guid);
    }
    SetAllowLazyLoading((Summary.PackageFlags & PackageFlag_NoLazyLoad) == 0);

    // Reserving only after the range checks means the reserved counts are bounded by the file
    // size.
    ImportMap.Reserve(Summary.ImportCount);
    ExportMap.Reserve(Summary.ExportCount);
    NameMap.Reserve(Summary.NameCount);
    bSummaryRead = true;
    return CheckTimeBudget(TEXT("serializing package file summary"), 1) ? LINKER_TimedOut : LINKER_Loaded;
}

int32 ULinkerLoad::SerializeNameMap()
{
    // Only the first call seeks and precaches; a resumed call continues from where NamesRead left
    // the read position.
    if (NamesRead == 0 && Summary.NameCount > 0)
    {
        Seek(Summary.NameOffset);
        if (Summary.HeaderSize > 0)
        {
            // Precaches from the name map to the end of the header, which covers the tables read
            // by the next steps.
            const int64 HeaderBytes = int64(Summary.HeaderSize) - Summary.NameOffset;
            if (HeaderBytes > 0 && !PrecacheRange(Summary.NameOffset, HeaderBytes))
            {
                return LINKER_TimedOut;
            }
        }
    }
    // Resumable: NamesRead is the progress index, and the clock is read once per
    // TableClockGranularity records.
    while (NamesRead < Summary.NameCount && !CheckTimeBudget(TEXT("serializing name map"), TableClockGranularity))
    {
        FName Name;
        if (!SerializeNameMapEntry(*this, Name) || HasError())
        {
            return Refuse(FString::Printf(TEXT("name map entry %d is damaged"), NamesRead));
        }
        NameMap.Add(Name);
        ++NamesRead;
    }
    // Loaded only when every entry is read and the budget is still open; otherwise TimedOut, even
    // if the last entry was just read.
    return (NamesRead == Summary.NameCount && !CheckTimeBudget(TEXT("serializing name map"), 1)) ? LINKER_Loaded : LINKER_TimedOut;
}

int32 ULinkerLoad::SerializeImportMap()
{
    if (ImportsRead == 0 && Summary.ImportCount > 0)
    {
        Seek(Summary.ImportOffset);
    }
    // Same resumable pattern as the name map, with ImportsRead as the progress index.
    while (ImportsRead < Summary.ImportCount && !CheckTimeBudget(TEXT("serializing import map"), TableClockGranularity))
    {
        FImportRecord Import;
        *this << Import;
        if (HasError())
        {
            return Refuse(FString::Printf(TEXT("import %d is damaged"), ImportsRead));
        }
        ImportMap.Add(Import);
        ++ImportsRead;
    }
    return (ImportsRead == Summary.ImportCount && !CheckTimeBudget(TEXT("serializing import map"), 1)) ? LINKER_Loaded : LINKER_TimedOut;
}

int32 ULinkerLoad::SerializeExportMap()
{
    if (ExportsRead == 0 && Summary.ExportCount > 0)
    {
        Seek(Summary.ExportOffset);
    }
    // Same resumable pattern again, with ExportsRead as the progress index.
    while (ExportsRead < Summary.ExportCount && !CheckTimeBudget(TEXT("serializing export map"), TableClockGranularity))
    {
        FExportRecord Export;
        *this << Export;
        if (HasError())
        {
            return Refuse(FString::Printf(TEXT("export %d is damaged"), ExportsRead));
        }
        ExportMap.Add(Export);
        ++ExportsRead;
    }
    return (ExportsRead == Summary.ExportCount && !CheckTimeBudget(TEXT("serializing export map"), 1)) ? LINKER_Loaded : LINKER_TimedOut;
}

int32 ULinkerLoad::CheckMapReferences()
{
    // Runs once; it is not time-sliced, so it completes within a single call.
    if (bMapsChecked)
    {
        return LINKER_Loaded;
    }
    const int64 FileSize = Loader->GetTotalSize();
    const int32 NumImports = ImportMap.Num();

    // Outer-chain depth of every record, found in one pass over the maps: a chain is walked
    // only up to a record whose depth is known. 0 = not known yet, -1 = on the chain being
    // walked (meeting one again is a cycle). Records are imports first, then exports.
    TArray<int32> Depths;
    Depths.SetNumZeroed(NumImports + ExportMap.Num());
    TArray<int32> Chain;
    // Maps a linker index to one slot in Depths: imports take slots 0 to NumImports-1 and export i
    // takes NumImports + i.
    auto RecordOf = [NumImports](FLinkerIndex Index) { return Index.IsImport() ? Index.ToImport() : NumImports + Index.ToExport(); };
    auto OuterOf = [this, NumImports](int32 Record) {
        return Record < NumImports ? ImportMap[Record].OuterRef : ExportMap[Record - NumImports].OuterRef;
    };
    // False when the chain from Start comes back to itself or is deeper than
    // MaxOuterChainDepth (creating it would recurse once per level).
    auto HasSoundOuterChain = [&](FLinkerIndex Start) {
        Chain.Reset();
        int32 Depth = 0;
        for (FLinkerIndex Current = Start; !Current.IsNull(); Current = OuterOf(Chain.Last()))
        {
            const int32 Record = RecordOf(Current);
            if (Depths[Record] == -1)
            {
                return false;
            }
            if (Depths[Record] > 0)
            {
                Depth = Depths[Record];
                break;
            }
            Depths[Record] = -1;
            Chain.Add(Record);
        }
        for (int32 Position = Chain.Num() - 1; Position >= 0; --Position)
        {
            Depths[Chain[Position]] = ++Depth;
        }
        return Depth <= MaxOuterChainDepth;
    };

    for (int32 ImportIndex = 0; ImportIndex < ImportMap.Num(); ++ImportIndex)
    {
        const FImportRecord& Import = ImportMap[ImportIndex];
        // Index checks come first because the chain walk indexes the maps without checking.
        if (!IsValidIndex(Import.OuterRef))
        {
            return Refuse(FString::Printf(TEXT("import %d has outer %d outside the maps"), ImportIndex, Import.OuterRef.Value));
        }
    }
    for (int32 ExportIndex = 0; ExportIndex < ExportMap.Num(); ++ExportIndex)
    {
        const FExportRecord& Export = ExportMap[ExportIndex];
        if (!IsValidIndex(Export.ClassRef) || !IsValidIndex(Export.SuperRef) || !IsValidIndex(Export.OuterRef))
        {
            return Refuse(FString::Printf(TEXT("export %d has a class (%d), super (%d) or outer (%d) outside the maps"),
                ExportIndex, Export.ClassRef.Value, Export.SuperRef.Value, Export.OuterRef.Value));
        }
        // Widening to int64 keeps offset plus size from overflowing before the comparison with the
        // file size.
        if (Export.DataSize < 0 || Export.DataOffset < 0 || int64(Export.DataOffset) + Export.DataSize > FileSize)
        {
            return Refuse(FString::Printf(TEXT("export %d has data (%d bytes at %d) outside the file"),
                ExportIndex, Export.DataSize, Export.DataOffset));
        }
    }
    // Every reference points into the maps now, so the chains can be walked.
    for (int32 ImportIndex = 0; ImportIndex < ImportMap.Num(); ++ImportIndex)
    {
        if (!HasSoundOuterChain(FLinkerIndex::FromImport(ImportIndex)))
        {
            return Refuse(FString::Printf(TEXT("the outer chain of import %d comes back to itself or is deeper than %d"),
                                          ImportIndex, MaxOuterChainDepth));
        }
    }
    for (int32 ExportIndex = 0; ExportIndex < ExportMap.Num(); ++ExportIndex)
    {
        if (!HasSoundOuterChain(FLinkerIndex::FromExport(ExportIndex)))
        {
            return Refuse(FString::Printf(TEXT("the outer chain of export %d comes back to itself or is deeper than %d"),
                                          ExportIndex, MaxOuterChainDepth));
        }
    }
    bMapsChecked = true;
    return LINKER_Loaded;
}

int32 ULinkerLoad::BuildExportHash()
{
    // A fresh start empties every bucket; a resumed call keeps the chains built so far.
    if (ExportsHashed == 0)
    {
        for (int32& Head : ExportBuckets)
        {
            Head = INDEX_NONE;
        }
    }
    while (ExportsHashed < ExportMap.Num() && !CheckTimeBudget(TEXT("building export hash"), TableClockGranularity))
    {
        FExportRecord& Export = ExportMap[ExportsHashed];
        FName ClassPackage = ExportClassPackage(ExportsHashed);
        const FString PackageText = ClassPackage.ToString();
        // Only the text after the last slash of the class package is hashed, e.g. "/Script/Engine"
        // hashes as "Engine".
        const int32 Slash = PackageText.FindLastChar(TCHAR('/'));
        if (Slash != INDEX_NONE)
        {
            ClassPackage = FName(*PackageText.Mid(Slash + 1));
        }
        // The mask keeps the bucket in 0..255. Each export is linked in front of its bucket's
        // head, so a chain lists exports from the highest index down and ends at INDEX_NONE.
        const int32 Bucket = ExportHashBucket(ExportClassName(ExportsHashed), Export.ObjectName, ClassPackage) & 0xFF;
        Export.NextInBucket = ExportBuckets[Bucket];
        ExportBuckets[Bucket] = ExportsHashed;
        ++ExportsHashed;
    }
    return (ExportsHashed == ExportMap.Num() && !CheckTimeBudget(TEXT("building export hash"), 1)) ? LINKER_Loaded : LINKER_TimedOut;
}

int32 ULinkerLoad::FinishCreation()
{
    if (bCreationDone)
    {
        return LINKER_Loaded;
    }
    // Moves the linker from the in-creation registry to the finished one before verification runs.
    GetLinkerMap().Add(LinkerRoot, this);
    GetLinkersInCreation().Remove(LinkerRoot);
    if ((LoadFlags & LoadFlag_NoVerify) == 0)
    {
        Verify();
    }
    SetFlags(RF_Public);
    bCreationDone = true;
    return LINKER_Loaded;
}

void ULinkerLoad::Verify()
{
    // Imports are verified only in the editor, and at most once per linker since the flag is set
    // either way.
    if (GIsEditor && !bImportsVerified)
    {
        for (int32 ImportIndex = 0; ImportIndex < ImportMap.Num(); ++ImportIndex)
        {
            VerifyImport(ImportIndex);
        }
    }
    bImportsVerified = true;
}

// ---- detaching and releasing ----

void ULinkerLoad::DetachLoader()
{
    delete Loader;
    Loader = nullptr;
}

void ULinkerLoad::Detach()
{
    // Every bound export object is unlinked first, so no object keeps pointing at this linker.
    for (int32 ExportIndex = 0; ExportIndex < ExportMap.Num(); ++ExportIndex)
    {
        if (ExportMap[ExportIndex].Object != nullptr)
        {
            UnbindExport(ExportIndex);
        }
    }
    if (LinkerRoot != nullptr)
    {
        // Registry entries are removed only if they still name this linker, so a newer linker for
        // the same package keeps its entry.
        ULinkerLoad* const* Registered = GetLinkerMap().Find(LinkerRoot);
        if (Registered != nullptr && *Registered == this)
        {
            GetLinkerMap().Remove(LinkerRoot);
        }
        ULinkerLoad* const* InCreation = GetLinkersInCreation().Find(LinkerRoot);
        if (InCreation != nullptr && *InCreation == this)
        {
            GetLinkersInCreation().Remove(LinkerRoot);
        }
    }
    GetLinkersWithResolvedImports().Remove(this);
    RemoveLinkerFromLoadLists(this);
    DetachLoader();
    NameMap.Empty();
    ImportMap.Empty();
    ExportMap.Empty();
    ClearDeferralState();
    LinkerRoot = nullptr;
}

void ULinkerLoad::UnbindExport(int32 ExportIndex)
{
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        return;
    }
    UObject* Object = ExportMap[ExportIndex].Object;
    if (Object == nullptr)
    {
        return;
    }
    // A dead or foreign-bound object at this point is treated as fatal rather than unlinked.
    if (!IsLiveObject(Object))
    {
        VT_FATAL_ERROR(TEXT("Linker object %s %s.%s is invalid"), *ExportClassName(ExportIndex).ToString(),
            *GetPathNameSafe(LinkerRoot), *ExportMap[ExportIndex].ObjectName.ToString());
        return;
    }
    if (Object->GetLinker() != this)
    {
        VT_FATAL_ERROR(TEXT("Linker object %s %s.%s mislinked!"), *Object->GetClass()->GetName(),
            *GetPathNameSafe(Object->GetOutermost()), *Object->GetName());
        return;
    }
    Object->SetLinker(nullptr, INDEX_NONE);
}

void ULinkerLoad::ReleaseImportsAndForcedExports()
{
    // Drops every resolved import except native objects, along with the source linker and export
    // index, so the next resolution starts afresh.
    if (GImportsResolvedSinceRelease > 0)
    {
        for (ULinkerLoad* Linker : GetLinkersWithResolvedImports())
        {
            for (FImportRecord& Import : Linker->ImportMap)
            {
                if (Import.ResolvedObject != nullptr && !Import.ResolvedObject->HasAnyFlags(RF_Native))
                {
                    Import.ResolvedObject = nullptr;
                }
                Import.SourceLinker = nullptr;
                Import.SourceExportIndex = INDEX_NONE;
            }
        }
        GImportsResolvedSinceRelease = 0;
        GetLinkersWithResolvedImports().Empty();
    }
    if (GForcedExportsSinceRelease > 0)
    {
        // Forced exports are searched in every finished linker, unlinked and dropped from their
        // records.
        for (auto& Pair : GetLinkerMap())
        {
            for (FExportRecord& Export : Pair.Value->ExportMap)
            {
                if (Export.Object != nullptr && Export.bForeignExport)
                {
                    Export.Object->SetLinker(nullptr, INDEX_NONE);
                    Export.Object = nullptr;
                }
            }
        }
        GForcedExportsSinceRelease = 0;
    }
}

void ULinkerLoad::LoadAllExports(bool bForcePreload)
{
    // Async linkers always preload; LoadExportNow is called for each export without checking
    // results, and the package is marked completely loaded afterwards.
    const bool bPreload = bForcePreload || (LoadFlags & LoadFlag_Async) != 0;
    for (int32 ExportIndex = 0; ExportIndex < ExportMap.Num(); ++ExportIndex)
    {
        LoadExportNow(ExportIndex, bPreload);
    }
    if (LinkerRoot != nullptr)
    {
        LinkerRoot->bCompletelyLoaded = true;
    }
}

void ULinkerLoad::CancelPreallocations(bool bForce)
{
    // A zero pending total means nothing is preallocated, so the records are not walked.
    if (Summary.PendingPreallocationSize == 0)
    {
        return;
    }
    for (FPreallocationRecord& Record : Summary.PreallocationRecords)
    {
        TArray<IPendingPreallocation*>& Resources = Record.PendingResources;
        // A removal moves the last entry into the freed slot, which is examined next.
        int32 Index = 0;
        while (Index < Resources.Num())
        {
            IPendingPreallocation* Resource = Resources[Index];
            // Without bForce, resources that are already allocated are kept; each cancelled one is
            // released and its size taken off the pending total.
            if (!bForce && Resource->IsAllocated())
            {
                ++Index;
                continue;
            }
            const int64 Size = Resource->GetSize();
            Resource->CancelAndRelease();
            Resources.RemoveAtSwap(Index);
            Summary.PendingPreallocationSize -= Size;
        }
    }
}

void ULinkerLoad::PreloadFileForAsyncLoad(const TCHAR* PackageName)
{
    FString FileName;
    if (!FPackageName::DoesPackageExist(FString(PackageName), nullptr, &FileName))
    {
        VT_FATAL_ERROR(TEXT("Failed to find file for package %s for async preloading."), PackageName);
        return;
    }
    const int64 Size = IFileManager::Get().GetFileSize(*FileName);
    // A file with an unknown size, or one already queued, is skipped, so each file is read at most
    // once.
    if (Size < 0 || GetPreloadMap().Contains(FileName))
    {
        return;
    }
    FPreloadEntry Entry;
    // The counter starts at one; CreateLoader waits until it reads zero before taking the buffer.
    Entry.PendingCounter = new std::atomic<int32>(1);
    Entry.Buffer = static_cast<uint8*>(FMemory::Malloc(Size > 0 ? SIZE_T(Size) : 1));
    Entry.Size = Size;
    GetPreloadMap().Add(FileName, Entry);
    FAsyncIOSystem::Get().ReadData(FileName, 0, Size, Entry.Buffer, Entry.PendingCounter, 0);
}

void ULinkerLoad::PreloadStartupPackageFiles(const TArray<FString>& PackageNames)
{
    for (const FString& PackageName : PackageNames)
    {
        PreloadFileForAsyncLoad(*PackageName);
    }
}

// ---- the linker's own archive ----

FArchive& ULinkerLoad::SerializeStringAssetReference(FStringAssetReference& Value)
{
    Value.SerializePath(*this);
    return *this;
}

FArchive& ULinkerLoad::SerializeAssetPtr(FAssetPtr& Value)
{
    // An asset pointer is stored as its string reference and rebuilt from the path read here.
    FStringAssetReference Reference;
    SerializeStringAssetReference(Reference);
    Value = Reference;
    return *this;
}

FArchive& ULinkerLoad::SerializeLazyObjectPtr(FLazyObjectPtr& Value)
{
    FGuid Guid;
    *this << Guid;
    Value.SetUniqueID(FPersistentObjectGuid(Guid));
    return *this;
}

FArchive& ULinkerLoad::SerializeObject(UObject*& Value)
{
    FLinkerIndex Index;
    *this << Index;
    // On a read error the object is null instead of resolving an index that was not read.
    Value = HasError() ? nullptr : ResolveIndex(Index);
    return *this;
}

FArchive& ULinkerLoad::SerializeName(FName& Value)
{
    int32 Index = 0;
    int32 Number = 0;
    *this << Index << Number;
    if (HasError())
    {
        Value = FName();
        return *this;
    }
    // A bad index is logged and puts the archive in error, so the caller's HasError check catches
    // it.
    if (!ResolveNameReference(NameMap, Index, Number, Value))
    {
        VT_LOG(LogLinker, Warning, TEXT("Package file %s: Bad name index %i/%i"), *Filename, Index, NameMap.Num());
        SetError();
    }
    return *this;
}

// Every read goes through Loader, and its error state is copied onto the linker, which is what the
// table steps test with HasError.
void ULinkerLoad::Serialize(void* Data, int64 Num)
{
    if (Loader == nullptr)
    {
        SetError();
        return;
    }
    Loader->Serialize(Data, Num);
    if (Loader->HasError())
    {
        SetError();
    }
}

void ULinkerLoad::PreloadObject(UObject* Object)
{
    Preload(Object);
}

FString ULinkerLoad::GetDebugName() const
{
    return Filename;
}

FPackageLinker* ULinkerLoad::GetPackageLinker() const
{
    return const_cast<ULinkerLoad*>(this);
}

int64 ULinkerLoad::GetPosition()
{
    return Loader != nullptr ? Loader->GetPosition() : -1;
}

int64 ULinkerLoad::GetTotalSize()
{
    return Loader != nullptr ? Loader->GetTotalSize() : -1;
}

void ULinkerLoad::Seek(int64 Position)
{
    if (Loader != nullptr)
    {
        Loader->Seek(Position);
    }
}

bool ULinkerLoad::PrecacheRange(int64 Offset, int64 Size)
{
    // Without a loader there is nothing to wait for, so the range counts as cached.
    return Loader == nullptr || Loader->PrecacheRange(Offset, Size);
}

void ULinkerLoad::MarkSerializeStart(UObject* Object)
{
    // Only objects bound to this linker with a valid export index are marked; the position is
    // stored truncated to int32.
    if (Object != nullptr && Object->GetLinker() == this && ExportMap.IsValidIndex(Object->GetLinkerIndex()))
    {
        ExportMap[Object->GetLinkerIndex()].TaggedPropertyStart = int32(GetPosition());
    }
}

void ULinkerLoad::MarkSerializeEnd(UObject* Object)
{
    if (Object != nullptr && Object->GetLinker() == this && ExportMap.IsValidIndex(Object->GetLinkerIndex()))
    {
        ExportMap[Object->GetLinkerIndex()].TaggedPropertyEnd = int32(GetPosition());
    }
}

VT_IMPLEMENT_INTRINSIC_CLASS(ULinkerLoad, ULinker)
