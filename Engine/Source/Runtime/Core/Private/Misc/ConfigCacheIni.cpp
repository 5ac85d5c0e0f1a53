// The configuration cache. The ini file model's code is in ConfigFile.cpp; the layered
// global types (LoadGlobalIni, LoadIniFileInto) are built in the hierarchy's code.
#include "Misc/ConfigCacheIni.h"
#include "Misc/CharStringOps.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"
#include "Misc/RemoteConfigIni.h"
#include "HAL/FileManager.h"
#include "Math/Vector.h"
#include "Containers/Sort.h"

// Stays null until some other code assigns a cache. GetConfigBoolOrFalse at the end of this file
// checks for that.
FConfigCacheIni* GConfig = nullptr;

namespace
{
    // The storage of a set: its element slots with their allocation bits (and, for the
    // file map itself, the hash buckets). The characters of texts are not counted.
    template <typename SetType>
    void CountSetStorage(const SetType& Set, bool bWithHash, SIZE_T& InOutUsed, SIZE_T& InOutAllocated)
    {
        // Counts slots as element count times slot size, plus the allocation bits rounded up to
        // whole 32-bit words. Example: 33 flags need 2 words, which is 8 bytes. The allocated
        // figure uses the same formula with the capacities.
        typedef typename SetType::SetElementType SlotType;
        const auto& Elements = Set.GetElementArray();
        const SIZE_T SlotSize = sizeof(SlotType);
        const SIZE_T BitWordBytes = sizeof(uint32);
        InOutUsed += SIZE_T(Elements.Num()) * SlotSize + SIZE_T((Elements.GetAllocationFlags().Num() + 31) / 32) * BitWordBytes;
        InOutAllocated += SIZE_T(Elements.Max()) * SlotSize + SIZE_T((Elements.GetAllocationFlags().Max() + 31) / 32) * BitWordBytes;
        if (bWithHash)
        {
            // The bucket count adds the same amount to both used and allocated, because all
            // buckets are reserved whether or not they are filled.
            InOutUsed += SIZE_T(Set.GetBucketCount()) * sizeof(int32);
            InOutAllocated += SIZE_T(Set.GetBucketCount()) * sizeof(int32);
        }
    }

    void CountFileStorage(const FConfigFile& File, SIZE_T& InOutUsed, SIZE_T& InOutAllocated)
    {
        // Counts the file's section set and each section's key set, without hash buckets.
        CountSetStorage(File.GetPairs(), false, InOutUsed, InOutAllocated);
        for (const auto& SectionPair : File)
        {
            CountSetStorage(SectionPair.Value.GetPairs(), false, InOutUsed, InOutAllocated);
        }
    }

    // The file name without folder and extension.
    FString BaseFilenameOf(const FString& Path)
    {
        FString Name = FPathHelpers::GetCleanFilename(Path);
        // Searches from the end so that only the last extension is removed. Example:
        // "Game.default.ini" becomes "Game.default". A name without a dot is returned whole.
        const int32 Dot = Name.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
        return Dot == INDEX_NONE ? Name : Name.Left(Dot);
    }

    int32 DecimalDigits(SIZE_T Value)
    {
        // Starts at 1 so that 0 counts as one digit. Example: 1000 goes through three divisions
        // and gives 4.
        int32 Digits = 1;
        while (Value >= 10)
        {
            Value /= 10;
            ++Digits;
        }
        return Digits;
    }

    // The KeyOne/KeyN walk shared by both group forms.
    template <typename GroupType, typename MakeGroupType>
    void GroupSection(const FIniSection& Section, const TCHAR* KeyOne, const TCHAR* KeyN,
        TMap<GroupType, TArray<GroupType>>& OutMap, MakeGroupType MakeGroup)
    {
        // Converts the keys to names once, so each entry comparison in the walk is a name
        // comparison.
        const FName KeyOneName(KeyOne);
        const FName KeyNName(KeyN);
        bool bHasGroup = false;
        GroupType CurrentGroup;
        for (const auto& Entry : Section)
        {
            // Works in the section's iteration order. Example: A=x, B=y, B=z, Other=q, B=w yields
            // x: [y, z]; w is dropped because Other ended the group.
            if (Entry.Key == KeyOneName)
            {
                CurrentGroup = MakeGroup(Entry.Value);
                bHasGroup = true;
                // A repeated KeyOne with an equal value keeps its existing array, so later KeyN
                // entries are appended to what is already there.
                if (!OutMap.Contains(CurrentGroup))
                {
                    OutMap.Add(CurrentGroup, TArray<GroupType>());
                }
            }
            else if (Entry.Key == KeyNName)
            {
                if (bHasGroup)
                {
                    // FindChecked cannot miss here, because the group was added when its KeyOne
                    // entry was read.
                    OutMap.FindChecked(CurrentGroup).Add(MakeGroup(Entry.Value));
                }
            }
            else
            {
                bHasGroup = false;
            }
        }
    }
}

FConfigCacheIni::FConfigCacheIni(EConfigCacheKind InKind)
    : Kind(InKind)
{
}

FConfigCacheIni::~FConfigCacheIni()
{
    // With an in-memory cache or suspended file operations, FlushFiles returns at once, so nothing
    // is written and the map is simply destroyed with the object.
    FlushFiles(true, FString());
}

void FConfigCacheIni::SuspendFileOperations()
{
    bFileOperationsSuspended = true;
}

void FConfigCacheIni::ResumeFileOperations()
{
    bFileOperationsSuspended = false;
}

bool FConfigCacheIni::AreFileOperationsSuspended() const
{
    return bFileOperationsSuspended;
}

FConfigFile* FConfigCacheIni::Find(const FString& Path, bool bCreateIfMissing)
{
    if (Path.IsEmpty())
    {
        return nullptr;
    }
    // A cached file is returned even while file operations are suspended. Suspension only blocks
    // loading files that are not yet cached.
    if (FConfigFile* Cached = Files.Find(Path))
    {
        return Cached;
    }
    if (bFileOperationsSuspended)
    {
        return nullptr;
    }
    // Without bCreateIfMissing, a file the file manager reports with a negative size is not
    // cached.
    if (!bCreateIfMissing && IFileManager::Get().GetFileSize(*Path) < 0)
    {
        return nullptr;
    }
    // With bCreateIfMissing, an entry is added and ReadFile is called even when no file exists on
    // disk.
    FConfigFile& NewFile = Files.Add(Path, FConfigFile());
    NewFile.ReadFile(Path);
    return &NewFile;
}

FConfigFile* FConfigCacheIni::FindLoadedFile(const FString& Path)
{
    return Files.Find(Path);
}

FConfigFile& FConfigCacheIni::Add(const FString& Path, FConfigFile&& File)
{
    return Files.Add(Path, std::move(File));
}

bool FConfigCacheIni::Remove(const FString& Path)
{
    // Returns true only if at least one entry with that path was removed.
    return Files.Remove(Path) != 0;
}

TArray<FString> FConfigCacheIni::GetFilenames() const
{
    TArray<FString> Names;
    for (const auto& FilePair : Files)
    {
        Names.Add(FilePair.Key);
    }
    return Names;
}

FIniSection* FConfigCacheIni::FindSection(const TCHAR* Section, bool bForce, bool bConst, const FString& Path)
{
    // A remote file is built once its remote read is over (or timed out).
    FRemoteIniStore::Get()->WaitForRead(Path);
    // bForce lets Find create the file entry as well as the section.
    FConfigFile* File = Find(Path, bForce);
    if (File == nullptr)
    {
        return nullptr;
    }
    const FString SectionName(Section);
    FIniSection* Found = File->FindSection(SectionName);
    if (Found == nullptr && bForce)
    {
        Found = &File->Add(SectionName, FIniSection());
    }
    // Any lookup that is forced or non-const marks the file dirty, even if the caller never
    // changes anything, so the next flush writes it.
    if (Found != nullptr && (bForce || !bConst))
    {
        File->bDirty = true;
    }
    return Found;
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue, const FString& Path)
{
    // A remote file is built once its remote read is over (or timed out).
    FRemoteIniStore::Get()->WaitForRead(Path);
    FConfigFile* File = Find(Path, false);
    // A missing file or key returns false and leaves OutValue unchanged.
    return File != nullptr && File->GetString(Section, Key, OutValue);
}

FString FConfigCacheIni::GetStringCopy(const TCHAR* Section, const TCHAR* Key, const FString& Path)
{
    FString Value;
    // The result on a miss is an empty string, which cannot be told apart from a key whose value
    // is empty.
    GetString(Section, Key, Value, Path);
    return Value;
}

bool FConfigCacheIni::GetBoolValue(const TCHAR* Section, const TCHAR* Key, bool& OutValue, const FString& Path)
{
    FString Text;
    if (!GetString(Section, Key, Text, Path))
    {
        return false;
    }
    // On a miss, OutValue keeps whatever the caller put in it.
    OutValue = FParser::ToBool(*Text);
    return true;
}

bool FConfigCacheIni::GetIntValue(const TCHAR* Section, const TCHAR* Key, int32& OutValue, const FString& Path)
{
    FString Text;
    if (!GetString(Section, Key, Text, Path))
    {
        return false;
    }
    OutValue = FCharStringOps::Atoi(*Text);
    return true;
}

bool FConfigCacheIni::GetFloatValue(const TCHAR* Section, const TCHAR* Key, float& OutValue, const FString& Path)
{
    FString Text;
    if (!GetString(Section, Key, Text, Path))
    {
        return false;
    }
    OutValue = static_cast<float>(FCharStringOps::Atod(*Text));
    return true;
}

bool FConfigCacheIni::GetVectorValue(const TCHAR* Section, const TCHAR* Key, FVector& OutVector, const FString& Path)
{
    FString Text;
    if (!GetString(Section, Key, Text, Path))
    {
        return false;
    }
    // The vector is zeroed before parsing. A failure after X is found leaves the components parsed
    // so far in OutVector while returning false.
    OutVector = FVector(0.0f, 0.0f, 0.0f);
    const TCHAR* Found = FCharStringOps::FindWordStart(*Text, TEXT("X="));
    if (Found == nullptr)
    {
        return false;
    }
    OutVector.X = static_cast<float>(FCharStringOps::Atod(Found + 2));
    Found = FCharStringOps::FindWordStart(*Text, TEXT("Y="));
    if (Found == nullptr)
    {
        return false;
    }
    OutVector.Y = static_cast<float>(FCharStringOps::Atod(Found + 2));
    // Z is read by FParser::Value, and that call's result becomes the return value.
    return FParser::Value(*Text, TEXT("Z="), OutVector.Z);
}

int32 FConfigCacheIni::GetArrayValues(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutArray, const FString& Path)
{
    // A remote file is built once its remote read is over (or timed out).
    FRemoteIniStore::Get()->WaitForRead(Path);
    // The array is cleared first, so a missing file or section returns 0 with an empty array.
    OutArray.Empty();
    FConfigFile* File = Find(Path, false);
    const FIniSection* Found = File ? File->FindSection(FString(Section)) : nullptr;
    if (Found != nullptr)
    {
        Found->FindAllInOrder(FName(Key), OutArray);
    }
    return OutArray.Num();
}

bool FConfigCacheIni::GetSectionLines(const TCHAR* Section, TArray<FString>& OutLines, const FString& Path)
{
    // A remote file is built once its remote read is over (or timed out).
    FRemoteIniStore::Get()->WaitForRead(Path);
    OutLines.Empty();
    FConfigFile* File = Find(Path, false);
    const FIniSection* Found = File ? File->FindSection(FString(Section)) : nullptr;
    if (Found == nullptr)
    {
        return false;
    }
    for (const auto& Entry : *Found)
    {
        // Each entry becomes one "Key=Value" line in the section's iteration order.
        OutLines.Add(FString::Printf(TEXT("%s=%s"), *Entry.Key.ToString(), *Entry.Value));
    }
    return true;
}

bool FConfigCacheIni::ListSectionNames(const FString& Path, TArray<FString>& OutNames)
{
    FConfigFile* File = Find(Path, false);
    if (File == nullptr)
    {
        return false;
    }
    // OutNames is emptied only after the file is found, so on a false return it keeps its previous
    // contents.
    OutNames.Empty();
    for (const auto& SectionPair : *File)
    {
        // Inserting at the front reverses the iteration order. Example: sections S1, S2, S3 give
        // [S3, S2, S1].
        OutNames.Insert(SectionPair.Key, 0);
    }
    return true;
}

void FConfigCacheIni::GroupSectionValuesAsStrings(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyN,
    TMap<FString, TArray<FString>>& OutMap, const FString& Path)
{
    FConfigFile* File = Find(Path, false);
    const FIniSection* Found = File ? File->FindSection(FString(Section)) : nullptr;
    if (Found != nullptr)
    {
        // OutMap is not cleared, so groups are merged into anything the caller already put in it.
        GroupSection(*Found, KeyOne, KeyN, OutMap, [](const FString& Value) { return Value; });
    }
}

void FConfigCacheIni::GroupSectionValuesAsNames(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyN,
    TMap<FName, TArray<FName>>& OutMap, const FString& Path)
{
    FConfigFile* File = Find(Path, false);
    const FIniSection* Found = File ? File->FindSection(FString(Section)) : nullptr;
    if (Found != nullptr)
    {
        GroupSection(*Found, KeyOne, KeyN, OutMap, [](const FString& Value) { return FName(*Value); });
    }
}

bool FConfigCacheIni::VisitSection(const FKeyValueVisitor& Visitor, const TCHAR* Section, const FString& Path)
{
    // A remote file is built once its remote read is over (or timed out).
    FRemoteIniStore::Get()->WaitForRead(Path);
    FConfigFile* File = Find(Path, false);
    const FIniSection* Found = File ? File->FindSection(FString(Section)) : nullptr;
    if (Found == nullptr)
    {
        return false;
    }
    for (const auto& Entry : *Found)
    {
        // The visitor receives the key's plain string form. An unbound visitor is never called,
        // but the method still returns true.
        const FString PlainKey = Entry.Key.GetEntry()->GetPlainString();
        Visitor.ExecuteIfBound(*PlainKey, *Entry.Value);
    }
    return true;
}

void FConfigCacheIni::SetStringValue(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Path)
{
    // Creating on demand means the first write to an unknown path adds that file to the cache.
    FConfigFile* File = Find(Path, true);
    if (File == nullptr)
    {
        return;
    }
    const FString SectionName(Section);
    FIniSection* Found = File->FindSection(SectionName);
    if (Found == nullptr)
    {
        Found = &File->Add(SectionName, FIniSection());
    }
    const FName KeyName(Key);
    if (FString* Existing = Found->Find(KeyName))
    {
        // A case-insensitive match counts as no change. Example: a stored "true" stays "true" when
        // "True" is written, and the file is not marked dirty.
        if (Existing->Equals(Value, ESearchCase::IgnoreCase))
        {
            return;
        }
        *Existing = Value;
    }
    else
    {
        Found->Add(KeyName, FString(Value));
    }
    // Reached only when a value was added or replaced, so unchanged writes never cause a flush to
    // rewrite the file.
    File->bDirty = true;
}

void FConfigCacheIni::SetBoolValue(const TCHAR* Section, const TCHAR* Key, bool bValue, const FString& Path)
{
    // Writes the capitalised words "True" and "False".
    SetStringValue(Section, Key, bValue ? TEXT("True") : TEXT("False"), Path);
}

void FConfigCacheIni::SetIntValue(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Path)
{
    SetStringValue(Section, Key, *FString::Printf(TEXT("%i"), Value), Path);
}

void FConfigCacheIni::SetFloatValue(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Path)
{
    // "%f" writes six decimal places. Example: 0.5 is stored as "0.500000".
    SetStringValue(Section, Key, *FString::Printf(TEXT("%f"), double(Value)), Path);
}

void FConfigCacheIni::RemoveSection(const TCHAR* Section, const FString& Path)
{
    FConfigFile* File = Find(Path, false);
    const FString SectionName(Section);
    FIniSection* Found = File ? File->FindSection(SectionName) : nullptr;
    if (Found == nullptr)
    {
        return;
    }
    // The section's entries are emptied before it is removed from the file.
    Found->Empty();
    File->Remove(SectionName);
    // A scratch cache never touches the disk.
    if (bFileOperationsSuspended || Kind == EConfigCacheKind::InMemory)
    {
        return;
    }
    // If sections remain, only this file is rewritten and it stays in the cache. If none remain,
    // the file on disk is deleted, but its empty entry stays cached.
    if (File->Num() > 0)
    {
        File->bDirty = true;
        FlushFiles(false, Path);
    }
    else
    {
        IFileManager::Get().Delete(*Path, false, false, true);
    }
}

void FConfigCacheIni::FlushFiles(bool bRemoveFromCache, const FString& Path)
{
    // A suspended or in-memory cache returns before anything is written or removed from the cache,
    // even when bRemoveFromCache is set.
    if (Kind == EConfigCacheKind::InMemory || bFileOperationsSuspended)
    {
        return;
    }
    for (auto& FilePair : Files)
    {
        // An empty Path selects every cached file, and any other Path selects only the exact
        // match.
        if (Path.IsEmpty() || FilePair.Key == Path)
        {
            FilePair.Value.WriteToFile(FilePair.Key, true, FString());
        }
    }
    if (bRemoveFromCache)
    {
        if (Path.IsEmpty())
        {
            // Removal happens only after the matching files have been written.
            Files.Empty();
        }
        else
        {
            Files.Remove(Path);
        }
    }
}

void FConfigCacheIni::Shutdown()
{
    // Does the same as the destructor's flush: writes every file and empties the cache, unless
    // file operations are suspended or the cache is in memory.
    FlushFiles(true, FString());
}

void FConfigCacheIni::DumpFiles(FOutputDevice& Output, const TCHAR* BaseNameFilter)
{
    // The hash statistics are printed only when no filter is given.
    const bool bFiltered = BaseNameFilter != nullptr;
    if (!bFiltered)
    {
        const auto& FileSet = Files.GetPairs();
        const int32 BucketCount = FileSet.GetBucketCount();
        Output.Logf(TEXT("Files map:"));
        Output.Logf(TEXT("TSet: %i elements, %i hash slots"), FileSet.Num(), BucketCount);
        // Chain lengths from the keys' hashes: the map hashes each path into one bucket.
        TArray<int32> ChainLengths;
        ChainLengths.AddZeroed(BucketCount);
        for (const auto& FilePair : Files)
        {
            // The guard keeps an empty bucket array from being indexed. Otherwise the bucket is
            // the hash masked by one less than the count; for example, with 8 buckets, hash 0x2B
            // falls in bucket 3.
            if (BucketCount > 0)
            {
                ++ChainLengths[int32(GetTypeHash(FilePair.Key) & uint32(BucketCount - 1))];
            }
        }
        for (int32 Bucket = 0; Bucket < BucketCount; ++Bucket)
        {
            Output.Logf(TEXT("   Hash[%i] = %i"), Bucket, ChainLengths[Bucket]);
        }
    }
    for (const auto& FilePair : Files)
    {
        // Compares base names without case. Example: the filter "Engine" matches a path whose file
        // name is "Engine.ini".
        if (bFiltered && !BaseFilenameOf(FilePair.Key).Equals(BaseNameFilter, ESearchCase::IgnoreCase))
        {
            continue;
        }
        Output.Logf(TEXT("FileName: %s"), *FilePair.Key);
        for (const auto& SectionPair : FilePair.Value)
        {
            Output.Logf(TEXT("   [%s]"), *SectionPair.Key);
            for (const auto& Entry : SectionPair.Value)
            {
                Output.Logf(TEXT("   %s=%s"), *Entry.Key.ToString(), *Entry.Value);
            }
            Output.Logf(TEXT(""));
        }
    }
}

void FConfigCacheIni::ReportMemoryUsage(FOutputDevice& Output)
{
    struct FRow
    {
        FString Path;
        SIZE_T Used;
        SIZE_T Allocated;
    };
    TArray<FRow> Rows;
    // The path column is at least 5 characters wide, and each number column is 10 characters wider
    // than its largest value's digit count.
    int32 PathWidth = 5;
    int32 UsedDigits = 1;
    int32 AllocatedDigits = 1;
    for (const auto& FilePair : Files)
    {
        FRow Row{ FilePair.Key, 0, 0 };
        CountFileStorage(FilePair.Value, Row.Used, Row.Allocated);
        PathWidth = PathWidth > Row.Path.Len() ? PathWidth : Row.Path.Len();
        UsedDigits = UsedDigits > DecimalDigits(Row.Used) ? UsedDigits : DecimalDigits(Row.Used);
        AllocatedDigits = AllocatedDigits > DecimalDigits(Row.Allocated) ? AllocatedDigits : DecimalDigits(Row.Allocated);
        Rows.Add(Row);
    }

    SIZE_T TotalUsed = 0;
    SIZE_T TotalAllocated = 0;
    // The totals start with the file map's own storage, including its buckets, before the rows are
    // added in.
    CountSetStorage(Files.GetPairs(), true, TotalUsed, TotalAllocated);

    const int32 UsedWidth = UsedDigits + 10;
    const int32 AllocatedWidth = AllocatedDigits + 10;
    Output.Logf(TEXT("Config cache memory usage:"));
    Output.Logf(TEXT("%*s %*s %*s"), PathWidth, TEXT("FileName"), UsedWidth, TEXT("NumBytes"), AllocatedWidth, TEXT("MaxBytes"));

    Sort(Rows.GetData(), Rows.Num(), [](const FRow& A, const FRow& B)
    {
        // Rows are sorted by used bytes, largest first, with ties broken by allocated bytes,
        // largest first.
        return A.Used != B.Used ? A.Used > B.Used : A.Allocated > B.Allocated;
    });
    for (const FRow& Row : Rows)
    {
        Output.Logf(TEXT("%*s %*u %*u"), PathWidth, *Row.Path, UsedWidth, uint32(Row.Used), AllocatedWidth, uint32(Row.Allocated));
        TotalUsed += Row.Used;
        TotalAllocated += Row.Allocated;
    }
    Output.Logf(TEXT("%*s %*u %*u"), PathWidth, TEXT("Total"), UsedWidth, uint32(TotalUsed), AllocatedWidth, uint32(TotalAllocated));
}

SIZE_T FConfigCacheIni::MeasureMaxMemory()
{
    SIZE_T Used = 0;
    SIZE_T Allocated = 0;
    // Adds the file map's storage with its buckets and each file's sections, and returns only the
    // allocated sum.
    CountSetStorage(Files.GetPairs(), true, Used, Allocated);
    for (const auto& FilePair : Files)
    {
        CountFileStorage(FilePair.Value, Used, Allocated);
    }
    return Allocated;
}

bool GetConfigBoolOrFalse(const TCHAR* Section, const TCHAR* Key, const FString& Path)
{
    bool bValue = false;
    if (GConfig != nullptr)
    {
        // When no cache exists or the key is missing, the result stays false.
        GConfig->GetBoolValue(Section, Key, bValue, Path);
    }
    return bValue;
}
