// Ini files kept in a second, per-user location. The configuration cache starts a read of
// the remote copy when it first builds such a file, waits for it (bounded by a time-out)
// when the file is first needed, and sends every later save to the remote copy as well.
//
// Reads and writes run as jobs on the process thread pool, at most one job per file. The
// store (which files are remote and what was read) belongs to the configuration cache's
// thread and takes no lock; the job table is guarded by one lock. A job never takes that
// lock, so a thread holding it may wait for a job to finish. A write asked for while the
// file's job still runs is queued, and the running job performs it before it reports done.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/ThreadPool.h"

#include <atomic>

class FConfigCacheIni;
class FConfigFile;
class FEvent;

// Longest path or base ini name held by a record or a job, without its terminator.
static constexpr int32 RemoteIniMaxPath = 1023;

// What is known of one remote file.
struct FRemoteIniRecord
{
    // The remote file's text after a successful read.
    FString Contents;
    // Seconds of the platform clock when the read was started.
    double ReadStartTime = 0.0;
    // The read failed, or the wait for it gave up.
    bool bFailed = false;
    // The wait has taken the result.
    bool bProcessed = false;
    // The configuration type the read was started for ("Engine"), used to rebuild the file.
    TCHAR BaseIniName[RemoteIniMaxPath + 1] = {};

    void SetBaseIniName(const TCHAR* Name);
};

// The work of one job: a read of the remote file into Record, or a write of Contents.
struct FRemoteConfigAsyncWorker
{
    TCHAR FileName[RemoteIniMaxPath + 1] = {};
    FRemoteIniRecord Record;
    FString Contents;
    bool bIsRead = false;

    void DoWork();
};

class FRemoteIniTaskTable;

// A pool job around one worker.
class FRemoteIniTask : public FPoolWork
{
public:
    FRemoteIniTask(FRemoteIniTaskTable* InTable, const FString& InKey);
    ~FRemoteIniTask() override;

    void Execute() override { Run(); }
    // The pool will never run the job: the work is done on the discarding thread.
    void Discard() override { Run(); }

    // Runs the work now on the calling thread (bOnCallerThread, or no pool), else submits
    // it to Pool with a reset completion event.
    void Start(bool bOnCallerThread, FThreadPool* InPool);
    // Does the work and every write queued for the file meanwhile, then reports done.
    void Run();

    FRemoteConfigAsyncWorker Worker;
    // 1 while queued or running, 0 when done.
    std::atomic<int32> WorkLeft{0};
    // Manual reset; made on the first pooled start.
    FEvent* DoneEvent = nullptr;
    // The pool the job went to; null when it ran inline or its completion was awaited.
    FThreadPool* Pool = nullptr;

private:
    friend class FRemoteIniTaskTable;

    FRemoteIniTaskTable* Table;
    // The file name the table knows the job by.
    FString Key;
};

struct FPendingRemoteIniWrite
{
    FString FileName;
    FString Contents;
};

// The running and finished jobs, one per file (file names compare ignoring case).
class FRemoteIniTaskTable
{
public:
    FRemoteIniTaskTable() = default;
    // Waits for every job still on a pool, then frees the jobs.
    ~FRemoteIniTaskTable();

    FRemoteIniTaskTable(const FRemoteIniTaskTable&) = delete;
    FRemoteIniTaskTable& operator=(const FRemoteIniTaskTable&) = delete;

    // Starts a job for File (Text null for a read). A read while the file has any job, or a
    // write while its job runs, starts nothing and returns false; such a write is queued
    // (once per file and text) and done by the running job before it finishes.
    bool BeginTask(const FString& File, const FString& RemotePath, const FRemoteIniRecord& Record, const FString* Text,
        bool bIsRead, FThreadPool* InPool);
    // No job, or its job has finished.
    bool IsDone(const FString& File);
    // As IsDone, waiting up to Seconds for the job's completion (no wait when not positive).
    bool WaitUntilDone(const FString& File, double Seconds);
    // Takes a finished job's record into OutRecord and drops the job; true when its read
    // succeeded. False, with the job left running, when it is not done.
    bool TakeResult(const FString& File, FRemoteIniRecord& OutRecord);
    // A queued write for File (and, with bCompareText, of Text ignoring case).
    bool HasPendingWrite(const FString& File, bool bCompareText, const FString& Text);

private:
    friend class FRemoteIniTask;

    // With Lock held: finishes the wait for a completed pooled job.
    void ReapIfDone(FRemoteIniTask& Task);
    // Called by a job when its work is done: hands it the next queued write of its file
    // (true), or marks it done (false). The decision and the queueing in BeginTask are made
    // under PendingLock, so a write is either taken by the job or sees the job done.
    bool TakeNextWriteOrFinish(FRemoteIniTask& Task);

    TMap<FString, FRemoteIniTask*> Tasks;
    TArray<FPendingRemoteIniWrite> PendingWrites;
    FCriticalSection Lock;
    // Guards PendingWrites and the transition of a job's WorkLeft to 0; taken after Lock.
    FCriticalSection PendingLock;
};

extern FRemoteIniTaskTable GRemoteIniTasks;

// Which files are remote and what was read for each. Settings come from section
// "RemoteConfiguration" of the engine ini file.
class FRemoteIniStore
{
public:
    // Rebuilds a configuration type once its remote read is over.
    typedef void (*FRebuildFunction)(const TCHAR* BaseIniName);

    // Settings from GConfig's engine ini file; rebuilds through the configuration cache.
    FRemoteIniStore();
    // Settings from SettingsPath of SettingsCache; jobs go to Pool (null: the process pool
    // at the time of the call); Tasks is the job table to use.
    FRemoteIniStore(FConfigCacheIni* InSettingsCache, const FString& InSettingsPath, FRebuildFunction InRebuild,
        FRemoteIniTaskTable& InTasks, FThreadPool* InPool);

    FRemoteIniStore(const FRemoteIniStore&) = delete;
    FRemoteIniStore& operator=(const FRemoteIniStore&) = delete;

    // The process-wide store.
    static FRemoteIniStore* Get();

    bool IsRemoteIni(const FString& File);
    // Remote and without a record yet.
    bool NeedsRead(const FString& File);
    // "Prefix/login/Suffix/game/BaseName.ini".
    FString MakeRemotePath(const FString& File);
    FRemoteIniRecord* FindRecord(const FString& File);
    // Makes the record and starts the read; true when a job was started.
    bool StartRead(const FString& File, const TCHAR* BaseIniName);
    // Waits for the read, at most Timeout seconds after it started, takes the result and
    // rebuilds the file. A read not done in time leaves the record Failed.
    void WaitForRead(const FString& File);
    bool IsReadDone(const FString& File);
    // Sends Text to the remote copy of a file that has a record; true when a job was
    // started or there is nothing to do.
    bool StartWrite(const FString& File, const FString& Text);

    float GetTimeout() const { return Timeout; }

private:
    FConfigCacheIni* SettingsCache() const;
    const FString& SettingsPath() const;
    FThreadPool* JobPool() const;

    TMap<FString, FRemoteIniRecord> Records;
    float Timeout = -1.0f;
    bool bEnabled = true;
    bool bSettingsRead = false;
    TArray<FString> IniToLoad;

    // Null and empty: GConfig and the engine ini path, looked up at each use.
    FConfigCacheIni* ExplicitSettingsCache = nullptr;
    FString ExplicitSettingsPath;
    FRebuildFunction Rebuild = nullptr;
    FRemoteIniTaskTable* Tasks = nullptr;
    FThreadPool* ExplicitPool = nullptr;
};

extern FRemoteIniStore GRemoteIniStore;

// Store null: the process-wide store.
// False only when the remote text is to be used for File (Other null, or equal to File).
bool UsesLocalIni(const FString& File, const TCHAR* Other, FRemoteIniStore* Store = nullptr);
// Fills Config from the remote text of File or from LocalFile.
void ReadIniContents(const FString& File, const TCHAR* LocalFile, FConfigFile& Config, bool bEmptyFirst, bool bCombine,
    FRemoteIniStore* Store = nullptr);
// Copies the local file of a successfully read remote file beside it as "<name>_Local.ini".
void CopyLocalIni(const FString& File, FRemoteIniStore* Store = nullptr);

// Protects the characters \ / | { } " inside ini values as "~Name~" forms, and back.
FString EscapeIniChars(const FString& Text);
FString UnescapeIniChars(const FString& Text);
