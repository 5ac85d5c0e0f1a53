// The concrete output devices and the start-up step that hands the global log to them.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"

#include <atomic>

class FArchive;
class FConsoleWindowDevice;

// The log file. The program writes no log file: every line is discarded, and no
// operation opens the archive.
class FLogFileDevice : public FOutputDevice
{
public:
    enum { MAX_FILENAME_LENGTH = 1024 };

    // A name longer than 1023 characters is cut.
    FLogFileDevice(const TCHAR* InFilename, bool bInConstructionFlag);

    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override {}
    virtual void Flush() override;
    virtual void Shutdown() override;
    virtual bool IsUsableFromAnyThread() const override { return true; }

    const TCHAR* GetFilename() const { return Filename; }

private:
    TCHAR Filename[MAX_FILENAME_LENGTH];
    FArchive* LogAr;
    bool bConstructionFlag;
};

// Standard output. Verbose and VeryVerbose lines and colour lines are never printed; Log
// lines only with the switch "AllowStdOutLogVerbosity".
class FStdOutDevice : public FOutputDevice
{
public:
    // Reads "AllowStdOutLogVerbosity" from the command line when it has been set.
    FStdOutDevice();
    explicit FStdOutDevice(bool bInAllowLogVerbosity) : bAllowLogVerbosity(bInAllowLogVerbosity) {}

    // Prints "\n" and the line formatted with GLogTimes, then flushes standard output.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;

private:
    bool bAllowLogVerbosity;
};

// Collects lines in memory; Replay writes them, in order, to another device.
class FLineBufferDevice : public FOutputDevice
{
public:
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
    void Replay(FOutputDevice& Device) const;

    const TArray<FBufferedLogLine>& GetLines() const { return Lines; }

private:
    TArray<FBufferedLogLine> Lines;
};

// The fatal-error device: a line written to it ends the process after the one-time
// fatal-error processing, with exit code 3.
class FErrorDevice : public FOutputDevice
{
public:
    constexpr FErrorDevice() = default;

    VT_NORETURN virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
    // Runs once per process (the first caller of any thread): marks the critical error,
    // stops the running flags, forgets the console device, terminates the error history
    // and panic-flushes the global log.
    virtual void ProcessFatalError();

private:
    std::atomic<int32> CallCount{0};
};

// Gives a context's display text to the warning device's lines.
class IFeedbackContextSource
{
public:
    virtual ~IFeedbackContextSource() = default;
    virtual FString GetContextText() const = 0;
};

// The warning/feedback device: collects warnings and errors and answers questions.
class FFeedbackDevice : public FOutputDevice
{
public:
    FFeedbackDevice() = default;

    virtual bool YesNo(const TCHAR* Question) { return false; }
    virtual bool WasCancelled() { return false; }
    virtual void SetContext(IFeedbackContextSource* InContext) {}

    TArray<FString> Warnings;
    TArray<FString> Errors;
    bool bTreatWarningsAsErrors = false;
};

// The warning device of a console program: Error, Warning and Display lines go to
// standard output, and every line on to the global log unless the log holds this device.
class FConsoleFeedbackDevice : public FFeedbackDevice
{
public:
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
    // True at once unless the program runs as a client; unattended runs answer Y; else one
    // line of standard input: none is yes, otherwise yes when it starts with 'Y' or 'y'.
    virtual bool YesNo(const TCHAR* Question) override;
    virtual void SetContext(IFeedbackContextSource* InContext) override { Context = InContext; }

    // Gets every line too when set.
    FOutputDevice* AuxOut = nullptr;

private:
    IFeedbackContextSource* Context = nullptr;
};

// The fatal-error device; points at the static instance from the start, so a fatal error
// during start-up ends the process the same way.
extern FErrorDevice* GErrorDevice;
// The warning device; null until application start-up sets it (GetConsoleFeedbackDevice).
extern FFeedbackDevice* GWarningContext;
// The console-window device made by the launch code; may be null.
extern FConsoleWindowDevice* GConsoleLogDevice;

// The one console warning device, made on first use.
FConsoleFeedbackDevice* GetConsoleFeedbackDevice();
// The static log-file device InstallLogDevices adds.
FLogFileDevice* GetLogFileDevice();

// Adds the log-file device and, unless "NOCONSOLE" is given, GConsoleLogDevice to the
// global log.
void InstallLogDevices();
// Makes a standard-output device, deletes the previous one and adds the new one to the
// global log.
void InstallStdOutLog();

// The time mode the switches choose over the configured one: "LOGTIMES" gives UTC, else
// "NOLOGTIMES" none, else "LOGTIMESINCESTART" seconds since start.
ELogTimes::Type ChooseLogTimes(ELogTimes::Type Configured, const TCHAR* CommandLine);
// Sets GLogTimes from the process command line.
void InitLogTimes();
