#include "Misc/LogRedirector.h"

#include "HAL/PlatformTLS.h"

FLogRedirector::FLogRedirector()
    : MasterThreadId(FPlatformTLS::GetCurrentThreadId())
    , bBacklogEnabled(false)
{
}

FLogRedirector::~FLogRedirector() = default;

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

void FLogRedirector::WriteBufferedLines(bool bAllDevices)
{
    if (BufferedLines.Num() == 0)
    {
        return;
    }
    // A device may log from inside Write; lines it adds now wait for the next flush
    // instead of growing the list being walked.
    TArray<FBufferedLogLine> Lines = std::move(BufferedLines);
    BufferedLines.Empty();
    for (const FBufferedLogLine& Line : Lines)
    {
        for (int32 Index = 0; Index < Devices.Num(); ++Index)
        {
            FOutputDevice* Device = Devices[Index];
            if (bAllDevices || Device->IsUsableFromAnyThread())
            {
                Device->Write(*Line.Text, Line.Verbosity, Line.Category);
            }
        }
    }
}

void FLogRedirector::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    FScopeLock ScopeLock(&Lock);
    if (bBacklogEnabled)
    {
        Backlog.Emplace(Text, Verbosity, Category);
    }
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
        BufferedLines.Emplace(Text, Verbosity, Category);
    }
}

void FLogRedirector::Flush()
{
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
