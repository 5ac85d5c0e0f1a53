// Output devices: sinks that take one log line at a time with its verbosity and category,
// the shared line format every printing device uses, and the printf-style writers.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

class FString;
class FDateTime;

namespace ELogTimes
{
    // The time prefix of a formatted line.
    enum Type
    {
        None = 0,
        UTC = 1,
        SinceGStartTime = 2,
    };
}

// The time mode every formatting device uses; None until application start-up sets it.
extern ELogTimes::Type GLogTimes;

// The name of a verbosity level; only the low four bits count ("UknownVerbosity" for 8-15).
const TCHAR* LogVerbosityToString(ELogVerbosity::Type Verbosity);

// The whole line: optional time prefix, the category and verbosity part, then the text
// (null or empty adds nothing). The verbosity is compared whole, flag bits included.
FString FormatLogLinePrefix(ELogVerbosity::Type Verbosity, const FName& Category, const TCHAR* Text, ELogTimes::Type Mode);

// Where the time prefix takes the clock from. Tests point these at fixed values.
struct FLogLineClock
{
    // The wall-clock UTC time of the prefix.
    FDateTime (*UtcNow)();
    // The high-resolution clock in seconds, compared with GStartTime.
    double (*Seconds)();
};
extern FLogLineClock GLogLineClock;

// The verbosity and category that FOutputDevice::LogText and Logf give a line on the calling
// thread: Log and no category. Made on a thread's first use.
struct FThreadLogContext
{
    ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
    FName Category;

    static FThreadLogContext& Get();
};

class FOutputDevice
{
public:
    constexpr FOutputDevice() = default;
    virtual ~FOutputDevice() = default;

    // Takes one line of text with its verbosity and category.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
    virtual void Flush() {}
    // Releases what the device holds; the device stays usable but may print nothing more.
    virtual void Shutdown() {}
    // True when the device may be written from any thread without the log's master thread.
    virtual bool IsUsableFromAnyThread() const { return false; }

    // One line with the calling thread's verbosity and category. A null text is written empty.
    void LogText(const TCHAR* Text);
    void LogText(const FString& Text);
    // One line with the given verbosity and no category.
    void LogTextAt(ELogVerbosity::Type Verbosity, const TCHAR* Text);
    void LogTextAt(ELogVerbosity::Type Verbosity, const FString& Text);
    // Formats with the engine's printf rules (%s takes a TCHAR string) and writes one line
    // with the thread's verbosity and category, read before formatting.
    void Logf(const TCHAR* Format, ...);
    // The same with the given verbosity and no category.
    void LogfAt(ELogVerbosity::Type Verbosity, const TCHAR* Format, ...);
    void LogfCategorized(const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Format, ...);
};

enum { FORMAT_INTO_BUFFER_LENGTH = 1024 };

// Formats into the caller's buffer of 1024 characters (at most 1023 and a terminator).
// Returns the length, or -1 when the text did not fit; the buffer then holds the first 1023
// characters, terminated.
int32 FormatIntoBuffer(TCHAR (&Buffer)[FORMAT_INTO_BUFFER_LENGTH], const TCHAR* Format, ...);

// The entry point of the log macros: formats the line and writes it to the global log
// with its category and verbosity. A Fatal line ends the process through the fatal-error
// path (GErrorDevice), reporting the file and line of the call.
struct FMsg
{
    static void Logf(const ANSICHAR* File, int32 Line, const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Format, ...);
};
