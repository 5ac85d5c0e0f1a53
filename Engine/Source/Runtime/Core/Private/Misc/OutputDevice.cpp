/*
 * Formats log text and routes it to output devices. The printf-style entry points format through
 * WriteFormatted, which retries on the heap when the text outgrows a stack buffer, and the
 * plain-text ones write directly. When no verbosity or category is given, they are taken from the
 * calling thread's log context. FormatLogLinePrefix builds the time, frame, category and verbosity
 * prefix of a line, and FMsg::Logf writes to the global log and raises a fatal error for Fatal
 * verbosity.
 */
#include "Misc/OutputDevice.h"

#include "Containers/String.h"
#include "CoreGlobals.h"
#include "HAL/Memory.h"
#include "HAL/PlatformTime.h"
#include "Misc/CharStringOps.h"
#include "Misc/DateTime.h"
#include "Misc/FatalError.h"
#include "Misc/LogRedirector.h"

#include <cstdarg>
#include <cstdlib>

ELogTimes::Type GLogTimes = ELogTimes::None;

// Log line times are read through these two function pointers, so FormatLogLinePrefix uses
// whichever clock functions they hold.
FLogLineClock GLogLineClock = { &FDateTime::UtcNow, &FPlatformTime::Seconds };

namespace
{
    enum { FIRST_FORMAT_BUFFER = 512, FIRST_HEAP_BUFFER = 1024 };

    // Formats into a 512-character stack buffer; a text that does not fit is formatted
    // again into C runtime heap buffers of 1024 characters, doubling until it fits. The
    // heap is the C runtime's, not the engine allocator, so that a log line can be written
    // while the engine allocator is the thing that failed. The finished text goes to the
    // device as one line.
    void WriteFormatted(FOutputDevice& Device, ELogVerbosity::Type Verbosity, const FName& Category, const TCHAR* Format, va_list Args)
    {
        if (Format == nullptr)
        {
            Format = TEXT("");
        }
        TCHAR StackBuffer[FIRST_FORMAT_BUFFER];
        va_list Attempt;
        // Each attempt formats from its own copy, since formatting consumes a va_list and the heap
        // retries need the arguments again.
        va_copy(Attempt, Args);
        const int32 Length = FCharStringOps::GetVarArgs(StackBuffer, FIRST_FORMAT_BUFFER, Format, Attempt);
        va_end(Attempt);
        // A negative length, or one that fills the buffer, means the text was cut, so the heap
        // path runs.
        if (Length >= 0 && Length < FIRST_FORMAT_BUFFER)
        {
            StackBuffer[Length] = 0;
            Device.Write(StackBuffer, Verbosity, Category);
            return;
        }

        SIZE_T BufferSize = FIRST_HEAP_BUFFER;
        for (;;)
        {
            TCHAR* HeapBuffer = static_cast<TCHAR*>(std::malloc(BufferSize * sizeof(TCHAR)));
            if (HeapBuffer == nullptr)
            {
                // Out of C runtime memory: the line keeps what the stack buffer holds.
                Device.Write(StackBuffer, Verbosity, Category);
                return;
            }
            va_copy(Attempt, Args);
            const int32 HeapLength = FCharStringOps::GetVarArgs(HeapBuffer, BufferSize, Format, Attempt);
            va_end(Attempt);
            if (HeapLength >= 0 && static_cast<SIZE_T>(HeapLength) < BufferSize)
            {
                HeapBuffer[HeapLength] = 0;
                Device.Write(HeapBuffer, Verbosity, Category);
                std::free(HeapBuffer);
                return;
            }
            std::free(HeapBuffer);
            // Sizes go 1024, 2048, 4096 and so on until the formatted length fits with room for
            // the terminator.
            BufferSize *= 2;
        }
    }
}

const TCHAR* LogVerbosityToString(ELogVerbosity::Type Verbosity)
{
    static const TCHAR* const Names[] = {
        TEXT("NoLogging"), TEXT("Fatal"), TEXT("Error"), TEXT("Warning"),
        TEXT("Display"), TEXT("Log"), TEXT("Verbose"), TEXT("VeryVerbose"),
    };
    // Flag bits outside VerbosityMask are dropped; a level with bit 8 set has no name, and the
    // rest index the table, so a level of 3 gives Names[3], Warning.
    const uint32 Level = static_cast<uint32>(Verbosity) & ELogVerbosity::VerbosityMask;
    if (Level & 8)
    {
        return TEXT("UknownVerbosity");
    }
    return Names[Level & 7];
}

FString FormatLogLinePrefix(ELogVerbosity::Type Verbosity, const FName& Category, const TCHAR* Text, ELogTimes::Type Mode)
{
    FString Line;
    // Only the last three digits of the frame count are shown, so frame 12345 prints as 345.
    const int32 Frame = static_cast<int32>(GFrameCounter % 1000);
    if (Mode == ELogTimes::UTC)
    {
        const FString Stamp = GLogLineClock.UtcNow().ToString(TEXT("%Y.%m.%d-%H.%M.%S:%s"));
        Line = FString::Printf(TEXT("[%s][%3d]"), *Stamp, Frame);
    }
    else if (Mode == ELogTimes::SinceGStartTime)
    {
        // Seconds since start, with two decimals, zero-padded to seven characters: 3.5 seconds
        // prints as 0003.50.
        Line = FString::Printf(TEXT("[%07.2f][%3d]"), GLogLineClock.Seconds() - GStartTime, Frame);
    }

    if (!Category.IsNone())
    {
        Category.AppendText(Line);
        // Log is the default level and is left out; a Warning in a category named LogTemp gives
        // the prefix LogTemp:Warning: followed by the text.
        if (Verbosity != ELogVerbosity::Log)
        {
            Line += TEXT(":");
            Line += LogVerbosityToString(Verbosity);
        }
        Line += TEXT(": ");
    }
    else if (Verbosity != ELogVerbosity::Log)
    {
        Line += LogVerbosityToString(Verbosity);
        Line += TEXT(": ");
    }

    if (Text != nullptr && *Text != 0)
    {
        Line += Text;
    }
    return Line;
}

FThreadLogContext& FThreadLogContext::Get()
{
    // One context per thread, default-constructed on first use, so verbosity and category set on
    // one thread never affect another.
    thread_local FThreadLogContext Context;
    return Context;
}

void FOutputDevice::LogText(const TCHAR* Text)
{
    const FThreadLogContext& Context = FThreadLogContext::Get();
    Write(Text ? Text : TEXT(""), Context.Verbosity, Context.Category);
}

void FOutputDevice::LogText(const FString& Text)
{
    const FThreadLogContext& Context = FThreadLogContext::Get();
    Write(*Text, Context.Verbosity, Context.Category);
}

void FOutputDevice::LogTextAt(ELogVerbosity::Type Verbosity, const TCHAR* Text)
{
    Write(Text ? Text : TEXT(""), Verbosity, FName());
}

void FOutputDevice::LogTextAt(ELogVerbosity::Type Verbosity, const FString& Text)
{
    Write(*Text, Verbosity, FName());
}

void FOutputDevice::Logf(const TCHAR* Format, ...)
{
    const FThreadLogContext& Context = FThreadLogContext::Get();
    va_list Args;
    va_start(Args, Format);
    WriteFormatted(*this, Context.Verbosity, Context.Category, Format, Args);
    va_end(Args);
}

void FOutputDevice::LogfAt(ELogVerbosity::Type Verbosity, const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    WriteFormatted(*this, Verbosity, FName(), Format, Args);
    va_end(Args);
}

void FOutputDevice::LogfCategorized(const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    WriteFormatted(*this, Verbosity, Category, Format, Args);
    va_end(Args);
}

int32 FormatIntoBuffer(TCHAR (&Buffer)[FORMAT_INTO_BUFFER_LENGTH], const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    const int32 Length = FCharStringOps::GetVarArgs(Buffer, FORMAT_INTO_BUFFER_LENGTH, Format, Args);
    va_end(Args);
    // Truncated or failed formatting returns -1, so callers can tell a cut text from a complete
    // one.
    return (Length >= 0 && Length < FORMAT_INTO_BUFFER_LENGTH) ? Length : -1;
}

void FMsg::Logf(const ANSICHAR* File, int32 Line, const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    // Masking drops flag bits, so a Fatal message that carries flags still takes the fatal path.
    if ((Verbosity & ELogVerbosity::VerbosityMask) != ELogVerbosity::Fatal)
    {
        WriteFormatted(*GetGlobalLog(), Verbosity, Category, Format, Args);
        va_end(Args);
        return;
    }
    // The fatal path formats into an unbounded FString, so the whole message reaches the log
    // before LowLevelFatalError is raised.
    const FString Message = FString::PrintfV(Format, Args);
    va_end(Args);
    GetGlobalLog()->Write(*Message, Verbosity, Category);
    LowLevelFatalError(File, Line, TEXT("%s"), *Message);
}
