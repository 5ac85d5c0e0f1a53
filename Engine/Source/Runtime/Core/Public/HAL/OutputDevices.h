// The concrete output devices and the start-up step that hands the global log to them.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"

#include <atomic>

class FArchive;
class FConsoleWindowDevice;
class FProgressScope;
class FText;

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

// The warning/feedback device: collects warnings and errors, answers questions and keeps
// the progress of slow work as a stack of nested progress scopes (FProgressScope).
// The progress bookkeeping belongs to the game thread and takes no lock.
class FFeedbackDevice : public FOutputDevice
{
public:
    FFeedbackDevice() = default;
    // Closes the tasks still open, newest first.
    virtual ~FFeedbackDevice();
    FFeedbackDevice(const FFeedbackDevice&) = delete;
    FFeedbackDevice& operator=(const FFeedbackDevice&) = delete;

    virtual bool YesNo(const TCHAR* Question) { return false; }
    virtual bool WasCancelled() { return false; }
    // The base only sets GSlowTaskActive; a device that shows a dialog overrides these.
    virtual void OpenProgressDialog(const FText& Message, bool bShowCancelButton);
    // The base only clears GSlowTaskActive.
    virtual void CloseProgressDialog();
    // Shows the overall fraction done (0 to 1) and the outermost scope's message; the base
    // shows nothing.
    virtual void ReportProgress(float Fraction, const FText& Message) {}
    virtual void SetContext(IFeedbackContextSource* InContext) {}

    // Opens a scope of one unit owned by this device (a task) and pushes it; with
    // bShowDialog it asks for the progress dialog (not while playing in the editor).
    void BeginTask(const FText& Message, bool bShowDialog, bool bShowCancelButton);
    // Closes the newest task. Nothing when no task is open.
    void EndTask();
    // The newest task's numbers: total, done and the current frame (total - done).
    void SetProgress(int32 Done, int32 Total);
    // The numbers when both are above 0, then the newest task's step text; then a refresh
    // request.
    void SetStatus(int32 Done, int32 Total, const FText& Message);
    // Refreshes when forced or when more than 0.2 s (GProgressClock) have passed since the
    // last refresh of any device; the first request of the process only starts that clock.
    void RequestUpdateUI(bool bForce);
    // Reports the overall fraction, computed from the innermost scope outwards, with the
    // outermost scope's current message. Nothing while no scope is open.
    void RefreshProgress();

    // Every open scope, outermost first.
    const TArray<FProgressScope*>& GetScopeStack() const { return ScopeStack; }
    // The scopes opened by BeginTask, oldest first.
    const TArray<FProgressScope*>& GetTasks() const { return Tasks; }

    TArray<FString> Warnings;
    TArray<FString> Errors;
    bool bTreatWarningsAsErrors = false;

private:
    friend class FProgressScope;

    TArray<FProgressScope*> ScopeStack;
    TArray<FProgressScope*> Tasks;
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

// Set while a progress dialog is open.
extern bool GSlowTaskActive;
// The clock of the progress refresh throttle, in seconds; tests point it at their own.
extern double (*GProgressClock)();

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
// The standard-output device InstallStdOutLog made last; null before the first call.
FStdOutDevice* GetStdOutLogDevice();

// The time mode the switches choose over the configured one: "LOGTIMES" gives UTC, else
// "NOLOGTIMES" none, else "LOGTIMESINCESTART" seconds since start.
ELogTimes::Type ChooseLogTimes(ELogTimes::Type Configured, const TCHAR* CommandLine);
// Sets GLogTimes from the engine ini ("LogFiles" / "LogTimes") and the process command line.
void InitLogTimes();
