/*
 * Passes log lines to a set of output devices under one lock. A line written on the master thread
 * while devices exist goes to every device, after any lines held back earlier. Other lines are
 * held back in a bounded list, oldest dropped first, until a flush writes them. Shutdown,
 * PanicFlushThreadedLines and SetCurrentThreadAsMaster write the held-back lines only to devices
 * usable from any thread. When enabled, a backlog keeps every line so it can be replayed into a
 * device later.
 */
#include "Misc/LogRedirector.h"

#include "HAL/PlatformTLS.h"

// The thread that constructs the redirector is the master until SetCurrentThreadAsMaster changes
// it.
FLogRedirector::FLogRedirector()
    : MasterThreadId(FPlatformTLS::GetCurrentThreadId())
    , bBacklogEnabled(false)
{
}

FLogRedirector::~FLogRedirector() = default;

// Null devices are ignored, and a device already present is not added twice; lines written earlier
// are not replayed to it.
void FLogRedirector::AddDevice(FOutputDevice* Device)
{
    if (Device == nullptr)
    {
        return;
    }
    FScopeLock ScopeLock(&Lock);
    Devices.AddUnique(Device);
}

void FLogRedirector::RemoveDevice(FOutputDevice* Device)
{
    FScopeLock ScopeLock(&Lock);
    Devices.Remove(Device);
}

bool FLogRedirector::HasDevice(FOutputDevice* Device)
{
    FScopeLock ScopeLock(&Lock);
    return Devices.Contains(Device);
}

void FLogRedirector::HoldBack(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    BufferedLines.Emplace(Text, Verbosity, Category);
    BufferedChars += BufferedLines.Last().Text.Len();
    // Drops the oldest live line while more than one line remains and the line or character limit
    // is exceeded, so the newest line is always kept. Dropped lines are only emptied and skipped
    // through FirstBufferedLine, and the dead prefix is removed once it reaches MaxHeldBackLines.
    while (BufferedLines.Num() - FirstBufferedLine > 1
           && (BufferedLines.Num() - FirstBufferedLine > MaxHeldBackLines || BufferedChars > MaxHeldBackChars))
    {
        FString& Oldest = BufferedLines[FirstBufferedLine].Text;
        BufferedChars -= Oldest.Len();
        Oldest.Empty();
        ++FirstBufferedLine;
        ++DroppedLines;
    }
    if (FirstBufferedLine >= MaxHeldBackLines)
    {
        BufferedLines.RemoveAt(0, FirstBufferedLine, false);
        FirstBufferedLine = 0;
    }
}

void FLogRedirector::WriteBufferedLines(bool bAllDevices)
{
    if (BufferedLines.Num() == FirstBufferedLine && DroppedLines == 0)
    {
        return;
    }
    // A device may log from inside Write; lines it adds now wait for the next flush
    // instead of growing the list being walked.
    TArray<FBufferedLogLine> Lines = std::move(BufferedLines);
    const int32 First = FirstBufferedLine;
    BufferedLines.Empty();
    FirstBufferedLine = 0;
    BufferedChars = 0;
    auto WriteLine = [this, bAllDevices](const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) {
        bool bWritten = false;
        for (int32 Index = 0; Index < Devices.Num(); ++Index)
        {
            FOutputDevice* Device = Devices[Index];
            // With bAllDevices false, only devices that report IsUsableFromAnyThread get the line;
            // the lines are cleared from the buffer either way.
            if (bAllDevices || Device->IsUsableFromAnyThread())
            {
                Device->Write(Text, Verbosity, Category);
                bWritten = true;
            }
        }
        return bWritten;
    };
    if (DroppedLines > 0)
    {
        const FString Notice = FString::Printf(
            TEXT("%lld earlier log lines were dropped: no more than %d lines are held back for the devices."),
            static_cast<long long>(DroppedLines), MaxHeldBackLines);
        // Snapshotted so that lines dropped while the notice is being written stay counted for the
        // next notice.
        const int64 Reported = DroppedLines;
        if (WriteLine(*Notice, ELogVerbosity::Warning, FName(TEXT("LogOutputDevice"))))
        {
            DroppedLines -= Reported;
        }
    }
    for (int32 Index = First; Index < Lines.Num(); ++Index)
    {
        const FBufferedLogLine& Line = Lines[Index];
        WriteLine(*Line.Text, Line.Verbosity, Line.Category);
    }
}

void FLogRedirector::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    FScopeLock ScopeLock(&Lock);
    if (bBacklogEnabled)
    {
        Backlog.Emplace(Text, Verbosity, Category);
    }
    // Lines from other threads, and lines from the master thread while no device exists, are held
    // back instead.
    if (FPlatformTLS::GetCurrentThreadId() == MasterThreadId && Devices.Num() > 0)
    {
        WriteBufferedLines(true);
        for (int32 Index = 0; Index < Devices.Num(); ++Index)
        {
            Devices[Index]->Write(Text ? Text : TEXT(""), Verbosity, Category);
        }
    }
    else
    {
        HoldBack(Text, Verbosity, Category);
    }
}

void FLogRedirector::Flush()
{
    // Calls from other threads do nothing, and the devices are not flushed either.
    if (FPlatformTLS::GetCurrentThreadId() != MasterThreadId)
    {
        return;
    }
    FScopeLock ScopeLock(&Lock);
    WriteBufferedLines(true);
    for (int32 Index = 0; Index < Devices.Num(); ++Index)
    {
        Devices[Index]->Flush();
    }
}

void FLogRedirector::Shutdown()
{
    FScopeLock ScopeLock(&Lock);
    WriteBufferedLines(false);
    // Taken out first so that a device logging from its Shutdown reaches no device.
    TArray<FOutputDevice*> ShutDevices = std::move(Devices);
    Devices.Empty();
    for (FOutputDevice* Device : ShutDevices)
    {
        Device->Shutdown();
    }
}

void FLogRedirector::FlushThreadedLines()
{
    FScopeLock ScopeLock(&Lock);
    WriteBufferedLines(true);
}

void FLogRedirector::PanicFlushThreadedLines()
{
    FScopeLock ScopeLock(&Lock);
    WriteBufferedLines(false);
}

void FLogRedirector::ReplayBacklog(FOutputDevice* Device)
{
    if (Device == nullptr)
    {
        return;
    }
    FScopeLock ScopeLock(&Lock);
    for (const FBufferedLogLine& Line : Backlog)
    {
        Device->Write(*Line.Text, Line.Verbosity, Line.Category);
    }
}

void FLogRedirector::EnableBacklog(bool bEnable)
{
    FScopeLock ScopeLock(&Lock);
    bBacklogEnabled = bEnable;
    if (!bEnable)
    {
        Backlog.Empty();
    }
}

void FLogRedirector::SetCurrentThreadAsMaster()
{
    FScopeLock ScopeLock(&Lock);
    WriteBufferedLines(false);
    MasterThreadId = FPlatformTLS::GetCurrentThreadId();
}

FLogRedirector* GetGlobalLog()
{
    static FLogRedirector GlobalLog;
    return &GlobalLog;
}
