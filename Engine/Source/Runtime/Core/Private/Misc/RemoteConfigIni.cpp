/*
 * Mirrors chosen ini files to remote paths. FRemoteIniStore reads the RemoteConfiguration section
 * of the settings ini to decide which files are remote, keeps one record per file, and hands reads
 * and writes to FRemoteIniTaskTable, which keeps at most one job per file key. A job runs its
 * worker and then takes the oldest write queued for the same key before it finishes, so writes
 * that arrive during a job run in order on that job. WaitForRead waits out the time-out, copies
 * the job's record back and rebuilds the ini. After that, ReadIniContents parses the remote text
 * instead of the local file.
 */
#include "Misc/RemoteConfigIni.h"

#include "CoreGlobals.h"
#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/CharStringOps.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"

namespace
{
    const TCHAR* const RemoteSection = TEXT("RemoteConfiguration");

    // Copies at most RemoteIniMaxPath characters and always terminates, so Dest needs
    // RemoteIniMaxPath + 1 slots; a null Src gives an empty string.
    void CopyBounded(TCHAR* Dest, const TCHAR* Src)
    {
        int32 Index = 0;
        for (; Src && Src[Index] && Index < RemoteIniMaxPath; ++Index)
        {
            Dest[Index] = Src[Index];
        }
        Dest[Index] = 0;
    }

    void RebuildThroughConfigCache(const TCHAR* BaseIniName)
    {
        FString Unused;
        // Reloads the named ini through the config cache; the filename it reports back is not
        // needed.
        FConfigCacheIni::LoadGlobalIni(Unused, BaseIniName, nullptr, false, false, true, FPathHelpers::GeneratedConfigDir());
    }
}

FRemoteIniTaskTable GRemoteIniTasks;
FRemoteIniStore GRemoteIniStore;

void FRemoteIniRecord::SetBaseIniName(const TCHAR* Name)
{
    CopyBounded(BaseIniName, Name);
}

void FRemoteConfigAsyncWorker::DoWork()
{
    if (bIsRead)
    {
        // The failure lands in the worker's own copy of the record; TakeResult later copies that
        // back to the store.
        Record.bFailed = !FFileContents::LoadString(Record.Contents, FileName);
    }
    else if (Contents.Len() > 0)
    {
        // A failed remote write is not reported.
        FFileContents::SaveString(Contents, FileName, EFileTextEncoding::Auto, &IFileManager::Get());
    }
}

FRemoteIniTask::FRemoteIniTask(FRemoteIniTaskTable* InTable, const FString& InKey)
    : Table(InTable)
    , Key(InKey)
{
}

FRemoteIniTask::~FRemoteIniTask()
{
    delete DoneEvent;
}

void FRemoteIniTask::Start(bool bOnCallerThread, FThreadPool* InPool)
{
    // Counted before the job runs or is queued, so IsDone reports it busy from the start;
    // TakeNextWriteOrFinish takes the count back once no queued write is left.
    WorkLeft.fetch_add(1);
    Pool = bOnCallerThread ? nullptr : InPool;
    // Without a pool the job runs here with no event, and Pool stays null, so ReapIfDone and the
    // table destructor never wait on it.
    if (bOnCallerThread || !InPool)
    {
        delete DoneEvent;
        DoneEvent = nullptr;
        Run();
        return;
    }
    if (!DoneEvent)
    {
        DoneEvent = FPlatformProcess::CreateSynchEvent(true);
    }
    // The event is reused across submissions and reset each time, so a wait sees only this run's
    // trigger.
    if (DoneEvent)
    {
        DoneEvent->Reset();
    }
    InPool->Submit(this);
}

void FRemoteIniTask::Run()
{
    // Once WorkLeft is 0 the job may be reaped; only the event, which the reaper waits on
    // first, is touched after that.
    FEvent* const Event = DoneEvent;
    do
    {
        Worker.DoWork();
    }
    while (Table->TakeNextWriteOrFinish(*this));
    if (Event)
    {
        Event->Trigger();
    }
}

FRemoteIniTaskTable::~FRemoteIniTaskTable()
{
    FScopeLock ScopeLock(&Lock);
    for (auto& Pair : Tasks)
    {
        // Pooled jobs may still be triggering their event, so the table waits before deleting
        // them.
        if (Pair.Value->Pool && Pair.Value->DoneEvent)
        {
            Pair.Value->DoneEvent->Wait();
        }
        delete Pair.Value;
    }
    Tasks.Empty();
}

bool FRemoteIniTaskTable::TakeNextWriteOrFinish(FRemoteIniTask& Task)
{
    // The check and the decrement happen under PendingLock, which BeginTask also holds while
    // reading WorkLeft, so a write is either queued where this loop will find it or sees a
    // finished job.
    FScopeLock ScopeLock(&PendingLock);
    for (int32 Index = 0; Index < PendingWrites.Num(); ++Index)
    {
        if (PendingWrites[Index].FileName == Task.Key)
        {
            Task.Worker.Contents = PendingWrites[Index].Contents;
            Task.Worker.bIsRead = false;
            PendingWrites.RemoveAt(Index);
            return true;
        }
    }
    Task.WorkLeft.fetch_sub(1);
    return false;
}

void FRemoteIniTaskTable::ReapIfDone(FRemoteIniTask& Task)
{
    // Run triggers the event after WorkLeft reaches 0, so the reaper waits for it; clearing Pool
    // marks the job as reaped.
    if (Task.WorkLeft.load() == 0 && Task.Pool)
    {
        if (Task.DoneEvent)
        {
            Task.DoneEvent->Wait();
        }
        Task.Pool = nullptr;
    }
}

bool FRemoteIniTaskTable::BeginTask(const FString& File, const FString& RemotePath, const FRemoteIniRecord& Record,
    const FString* Text, bool bIsRead, FThreadPool* InPool)
{
    FScopeLock ScopeLock(&Lock);
    // An existing job turns away a read. A write to a busy job is queued unless the same text is
    // already queued, and a write to a finished job replaces that job.
    if (FRemoteIniTask** Found = Tasks.Find(File))
    {
        FRemoteIniTask* Existing = *Found;
        if (bIsRead)
        {
            return false;
        }
        {
            FScopeLock PendingScope(&PendingLock);
            if (Existing->WorkLeft.load() != 0)
            {
                const FString Contents = Text ? *Text : FString();
                if (!HasPendingWrite(File, true, Contents))
                {
                    PendingWrites.Add(FPendingRemoteIniWrite{File, Contents});
                }
                return false;
            }
        }
        ReapIfDone(*Existing);
        Tasks.Remove(File);
        delete Existing;
    }

    FRemoteIniTask* Task = new FRemoteIniTask(this, File);
    // The remote path is truncated to RemoteIniMaxPath characters.
    CopyBounded(Task->Worker.FileName, *RemotePath);
    Task->Worker.Record = Record;
    Task->Worker.Contents = Text ? *Text : FString();
    Task->Worker.bIsRead = bIsRead;
    Tasks.Add(File, Task);
    Task->Start(false, InPool);
    return true;
}

bool FRemoteIniTaskTable::IsDone(const FString& File)
{
    FScopeLock ScopeLock(&Lock);
    FRemoteIniTask** Found = Tasks.Find(File);
    if (!Found)
    {
        // A file with no job counts as done.
        return true;
    }
    if ((*Found)->WorkLeft.load() != 0)
    {
        return false;
    }
    ReapIfDone(**Found);
    return true;
}

bool FRemoteIniTaskTable::WaitUntilDone(const FString& File, double Seconds)
{
    FScopeLock ScopeLock(&Lock);
    FRemoteIniTask** Found = Tasks.Find(File);
    if (Found && (*Found)->WorkLeft.load() != 0 && (*Found)->DoneEvent && Seconds > 0.0)
    {
        const double Milliseconds = Seconds * 1000.0;
        // Converts seconds to milliseconds, rounds up by one and caps one below WaitForever so the
        // wait always ends: 0.25 s gives 251.
        const uint32 WaitTime = Milliseconds >= double(FEvent::WaitForever - 1) ? FEvent::WaitForever - 1 : uint32(Milliseconds) + 1;
        (*Found)->DoneEvent->Wait(WaitTime);
    }
    return IsDone(File);
}

bool FRemoteIniTaskTable::TakeResult(const FString& File, FRemoteIniRecord& OutRecord)
{
    FScopeLock ScopeLock(&Lock);
    // A result is handed over only once; the job is removed and deleted, so a second call finds
    // nothing.
    if (!IsDone(File))
    {
        return false;
    }
    FRemoteIniTask** Found = Tasks.Find(File);
    if (!Found)
    {
        // No job was ever started for the file: nothing was read.
        return false;
    }
    FRemoteIniTask* Task = *Found;
    Tasks.Remove(File);
    OutRecord = Task->Worker.Record;
    delete Task;
    return !OutRecord.bFailed;
}

bool FRemoteIniTaskTable::HasPendingWrite(const FString& File, bool bCompareText, const FString& Text)
{
    FScopeLock ScopeLock(&PendingLock);
    for (const FPendingRemoteIniWrite& Pending : PendingWrites)
    {
        // Names are compared ignoring case; with bCompareText the queued text must also match
        // exactly.
        if (Pending.FileName.ToLower().Equals(File.ToLower()) && (!bCompareText || Pending.Contents == Text))
        {
            return true;
        }
    }
    return false;
}

FRemoteIniStore::FRemoteIniStore()
    : Rebuild(&RebuildThroughConfigCache)
    , Tasks(&GRemoteIniTasks)
{
}

FRemoteIniStore::FRemoteIniStore(FConfigCacheIni* InSettingsCache, const FString& InSettingsPath, FRebuildFunction InRebuild,
    FRemoteIniTaskTable& InTasks, FThreadPool* InPool)
    : ExplicitSettingsCache(InSettingsCache)
    , ExplicitSettingsPath(InSettingsPath)
    , Rebuild(InRebuild)
    , Tasks(&InTasks)
    , ExplicitPool(InPool)
{
}

FRemoteIniStore* FRemoteIniStore::Get()
{
    return &GRemoteIniStore;
}

FConfigCacheIni* FRemoteIniStore::SettingsCache() const
{
    return ExplicitSettingsCache ? ExplicitSettingsCache : GConfig;
}

const FString& FRemoteIniStore::SettingsPath() const
{
    // The explicit path is used only together with the explicit cache, so the path always belongs
    // to the cache in use.
    return ExplicitSettingsCache ? ExplicitSettingsPath : GEngineIniPath;
}

FThreadPool* FRemoteIniStore::JobPool() const
{
    return ExplicitPool ? ExplicitPool : GlobalThreadPool;
}

bool FRemoteIniStore::IsRemoteIni(const FString& File)
{
    const FString BaseName = FPathHelpers::GetBaseFilename(File, true);
    FConfigCacheIni* Config = SettingsCache();
    // The settings are read once, and only after the settings file is loaded; until then the check
    // uses whatever bEnabled and IniToLoad already hold.
    if (!bSettingsRead && Config && Config->FindLoadedFile(SettingsPath()))
    {
        Config->GetArray(RemoteSection, TEXT("IniToLoad"), IniToLoad, SettingsPath());
        bSettingsRead = true;
        Config->GetBool(RemoteSection, TEXT("Enabled"), bEnabled, SettingsPath());
    }
    if (!bEnabled)
    {
        return false;
    }
    for (const FString& Entry : IniToLoad)
    {
        // Entries are matched against the file name stripped of its path and extension.
        if (Entry == BaseName)
        {
            return true;
        }
    }
    return false;
}

bool FRemoteIniStore::NeedsRead(const FString& File)
{
    return IsRemoteIni(File) && !FindRecord(File);
}

FString FRemoteIniStore::MakeRemotePath(const FString& File)
{
    FString Prefix;
    FString Suffix;
    if (FConfigCacheIni* Config = SettingsCache())
    {
        Config->GetString(RemoteSection, TEXT("ConfigPathPrefix"), Prefix, SettingsPath());
        Config->GetString(RemoteSection, TEXT("ConfigPathSuffix"), Suffix, SettingsPath());
    }
    return FString::Printf(TEXT("%s/%s/%s/%s/%s.ini"), *Prefix, FPlatformProcess::GetLoginName(false), *Suffix,
        GProcessGameName, *FPathHelpers::GetBaseFilename(File, true));
}

FRemoteIniRecord* FRemoteIniStore::FindRecord(const FString& File)
{
    return Records.Find(File);
}

bool FRemoteIniStore::StartRead(const FString& File, const TCHAR* BaseIniName)
{
    const FString RemotePath = MakeRemotePath(File);
    FConfigCacheIni* Config = SettingsCache();
    // A negative Timeout means it has not been read yet; once it is set from the settings it is
    // kept.
    if (Timeout < 0.0f && Config)
    {
        Config->GetFloat(RemoteSection, TEXT("Timeout"), Timeout, SettingsPath());
    }
    FRemoteIniRecord& Record = Records.Add(File, FRemoteIniRecord());
    Record.SetBaseIniName(BaseIniName);
    // WaitForRead measures the time-out from this moment.
    Record.ReadStartTime = FPlatformTime::NowSeconds();
    return Tasks->BeginTask(File, RemotePath, Record, nullptr, true, JobPool());
}

void FRemoteIniStore::WaitForRead(const FString& File)
{
    FRemoteIniRecord* Record = FindRecord(File);
    if (!Record || Record->bProcessed)
    {
        return;
    }
    // Wait on the job's completion for what is left of the time-out.
    const double Remaining = double(Timeout) - (FPlatformTime::NowSeconds() - Record->ReadStartTime);
    if (!Tasks->WaitUntilDone(File, Remaining))
    {
        Record->bFailed = true;
    }
    // A record whose job still runs keeps its Failed flag: the result stays with the job.
    Tasks->TakeResult(File, *Record);
    // Marked processed even on failure, so a later call returns at once.
    Record->bProcessed = true;
    if (Rebuild)
    {
        TCHAR BaseIniName[RemoteIniMaxPath + 1];
        // The callback gets a terminated copy on the stack rather than a pointer into the record.
        CopyBounded(BaseIniName, Record->BaseIniName);
        Rebuild(BaseIniName);
    }
}

bool FRemoteIniStore::IsReadDone(const FString& File)
{
    return Tasks->IsDone(File);
}

bool FRemoteIniStore::StartWrite(const FString& File, const FString& Text)
{
    FRemoteIniRecord* Record = FindRecord(File);
    if (!Record)
    {
        // A file with no record is not remote, so there is nothing to write, and the call reports
        // success.
        return true;
    }
    return Tasks->BeginTask(File, MakeRemotePath(File), *Record, &Text, false, JobPool());
}

bool UsesLocalIni(const FString& File, const TCHAR* Other, FRemoteIniStore* Store)
{
    FRemoteIniStore& UsedStore = Store ? *Store : *FRemoteIniStore::Get();
    const FRemoteIniRecord* Record = UsedStore.FindRecord(File);
    const bool bSame = !Other || File == Other;
    // The remote text is used only when a record exists, Other is null or names the same file, and
    // the read did not fail.
    return !(Record && bSame && !Record->bFailed);
}

void ReadIniContents(const FString& File, const TCHAR* LocalFile, FConfigFile& Config, bool bEmptyFirst, bool bCombine,
    FRemoteIniStore* Store)
{
    FRemoteIniStore& UsedStore = Store ? *Store : *FRemoteIniStore::Get();
    if (!UsesLocalIni(File, LocalFile, &UsedStore))
    {
        const FRemoteIniRecord* Record = UsedStore.FindRecord(File);
        if (bEmptyFirst)
        {
            Config.Empty();
        }
        if (bCombine)
        {
            // UsesLocalIni returned false only because a record exists, so Record is not null
            // here.
            Config.MergeText(Record->Contents);
        }
        else
        {
            Config.ParsePlainText(Record->Contents);
        }
        return;
    }
    const FString LocalName = LocalFile ? FString(LocalFile) : FString();
    if (bCombine)
    {
        Config.CombineFile(LocalName);
    }
    else
    {
        Config.ReadFile(LocalName);
    }
}

void CopyLocalIni(const FString& File, FRemoteIniStore* Store)
{
    FRemoteIniStore& UsedStore = Store ? *Store : *FRemoteIniStore::Get();
    const FRemoteIniRecord* Record = UsedStore.FindRecord(File);
    if (!Record || Record->bFailed)
    {
        return;
    }
    // A negative size means the local file does not exist, so there is nothing to copy.
    if (IFileManager::Get().GetFileSize(*File) < 0)
    {
        return;
    }
    FString Name = File.Left(RemoteIniMaxPath);
    if (Name.Contains(TEXT(".ini"), ESearchCase::IgnoreCase))
    {
        // Drops the last four characters: "Game.ini" becomes "Game" and then "Game_Local.ini".
        Name = Name.Left(Name.Len() - 4);
    }
    Name += TEXT("_Local.ini");
    IFileManager::Get().Copy(*Name, *File, true, false, false, nullptr);
}

namespace
{
    struct FIniSpecialChar
    {
        const TCHAR* Character;
        const TCHAR* Stored;
    };

    // None of the stored forms contains any of the six characters, so escaping one row never
    // creates input for a later row.
    const FIniSpecialChar IniSpecialChars[] = {
        { TEXT("\\"), TEXT("~Backslash~") },
        { TEXT("/"), TEXT("~Forwardslash~") },
        { TEXT("|"), TEXT("~Bar~") },
        { TEXT("{"), TEXT("~OpenBracket~") },
        { TEXT("}"), TEXT("~CloseBracket~") },
        { TEXT("\""), TEXT("~Quote~") },
    };
}

FString EscapeIniChars(const FString& Text)
{
    FString Result = Text;
    for (const FIniSpecialChar& Row : IniSpecialChars)
    {
        // The replacement ignores case, so unescaping also accepts "~bar~" as well as "~Bar~";
        // "a/b" escapes to "a~Forwardslash~b".
        Result = Result.Replace(Row.Character, Row.Stored, ESearchCase::IgnoreCase);
    }
    return Result;
}

FString UnescapeIniChars(const FString& Text)
{
    FString Result = Text;
    for (const FIniSpecialChar& Row : IniSpecialChars)
    {
        Result = Result.Replace(Row.Stored, Row.Character, ESearchCase::IgnoreCase);
    }
    return Result;
}
