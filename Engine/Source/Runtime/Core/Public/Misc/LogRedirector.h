// The global log: fans every line out to the installed devices, in the order they were
// added. Only the master thread writes straight through; lines of other threads are held
// back, in arrival order, until the master thread writes or flushes, or someone flushes
// the threaded lines. One re-entrant lock guards everything, and devices are called while
// it is held, so a device reached only through the log needs no lock of its own.
//
// What is held back is bounded (a program may log for ever before it has a device, or after
// shutdown): beyond MaxHeldBackLines lines or MaxHeldBackChars characters the oldest lines
// are dropped and counted, and the next time held-back lines reach a device one warning line
// saying how many were dropped comes first.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "Misc/OutputDevice.h"

// One held-back line; the text is a copy (a null text is stored empty).
struct FBufferedLogLine
{
    FString Text;
    ELogVerbosity::Type Verbosity;
    FName Category;

    FBufferedLogLine(const TCHAR* InText, ELogVerbosity::Type InVerbosity, const FName& InCategory)
        : Text(InText ? InText : TEXT(""))
        , Verbosity(InVerbosity)
        , Category(InCategory)
    {
    }
};

class FLogRedirector : public FOutputDevice
{
public:
    // The constructing thread becomes the master thread.
    FLogRedirector();
    virtual ~FLogRedirector() override;

    // Ignores null and devices already present; appends otherwise. Never takes ownership.
    void AddDevice(FOutputDevice* Device);
    // Removes every entry equal to the device.
    void RemoveDevice(FOutputDevice* Device);
    bool HasDevice(FOutputDevice* Device);

    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
    // On the master thread: the held-back lines, then every device's Flush. Elsewhere nothing.
    virtual void Flush() override;
    // Gives the held-back lines to the any-thread devices, shuts every device down and
    // forgets them; later lines are held back and never written.
    virtual void Shutdown() override;
    virtual bool IsUsableFromAnyThread() const override { return false; }

    // Writes the held-back lines to every device, from whichever thread calls.
    virtual void FlushThreadedLines();
    // In a crash: the held-back lines go only to the devices usable from any thread.
    virtual void PanicFlushThreadedLines();
    // Writes every line recorded while the backlog was enabled to the device.
    virtual void ReplayBacklog(FOutputDevice* Device);
    // Records every line from now on; switching off frees the backlog.
    virtual void EnableBacklog(bool bEnable);
    // Panic-flushes the held-back lines, then the calling thread becomes the master thread.
    virtual void SetCurrentThreadAsMaster();

    // Bounds of the held-back lines; the newest line is always kept.
    static constexpr int32 MaxHeldBackLines = 16384;
    static constexpr int64 MaxHeldBackChars = 4 * 1024 * 1024;

private:
    // Appends a held-back line, dropping the oldest beyond the bounds. The lock must be held.
    void HoldBack(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category);
    // Every held-back line to each device, or only to the any-thread devices; then the
    // held-back list is emptied. The lock must be held.
    void WriteBufferedLines(bool bAllDevices);

    // Held-back lines from FirstBufferedLine on; entries before it were dropped and are
    // emptied, and are cut off in one step once they are as many as the bound.
    TArray<FBufferedLogLine> BufferedLines;
    int32 FirstBufferedLine = 0;
    int64 BufferedChars = 0;
    int64 DroppedLines = 0;
    TArray<FBufferedLogLine> Backlog;
    TArray<FOutputDevice*> Devices;
    uint32 MasterThreadId;
    bool bBacklogEnabled;
    FCriticalSection Lock;
};

// The one global log, made by the first call (its thread is the master thread) and
// destroyed at process exit.
FLogRedirector* GetGlobalLog();
#define GLogRedirector (GetGlobalLog())
