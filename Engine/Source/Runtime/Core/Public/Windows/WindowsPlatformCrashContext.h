// Crash reports: the crash-context description that goes into the dump's user stream, the
// dump writer, the error-reporting report with its crash-report-client launch, and the
// file-mode report of the older auto-reporter. No reporter program is started on this
// platform; the command line each would get is logged.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Win32Exception.h"
#include "Win32Wer.h"

enum { MAX_MINIDUMP_FILENAME_LENGTH = 1024 };

// True (the default) for the crash-report-client mode; the launch code clears it when the
// command line has "usependry" (file mode).
extern bool GUseReportClient;
// Absolute path of the dump written in file mode; set by the launch code.
extern TCHAR GMinidumpFileName[MAX_MINIDUMP_FILENAME_LENGTH];

// Writes the crash-context description of the process into one shared text buffer.
class FCrashContext
{
public:
    // Capacity reserved for the shared buffer (characters, terminator included).
    static constexpr int32 SharedBufferCapacity = 32769;

    // The first construction reserves the shared buffer; later ones reuse it.
    FCrashContext();
    virtual ~FCrashContext() = default;

    // Caches the machine facts once; later calls do nothing.
    static void Initialize();
    static bool IsInitialized();

    // The XML declaration, the root start tag and the version property.
    void AddHeader() const;
    // One element on its own line; the value is escaped for XML.
    void AddProperty(const TCHAR* PropertyName, const TCHAR* PropertyValue) const;
    void AddProperty(const TCHAR* PropertyName, const FString& PropertyValue) const { AddProperty(PropertyName, *PropertyValue); }
    // Appends the whole description to the shared buffer.
    void Serialize();
    // The platform's block between the platform start and end tags.
    virtual void AddPlatformProperties() const;

    // The shared buffer (the description written so far).
    static const FString& GetBuffer();
    // Empties the shared buffer and keeps its capacity.
    static void ResetBuffer();

protected:
    FString* CommonBuffer;
};

// Writes a dump of the process with the crash-context description as its user stream.
// False when the file cannot be created or the dump cannot be written.
bool WriteMinidump(const TCHAR* FileName, LPEXCEPTION_POINTERS ExceptionInfo);

// The crash-report-client mode report: the queued error report with its parameters, a dump
// and the attached files, then the crash report client (logged, never started) and the
// message box when no client runs.
void SubmitCrashReport(LPEXCEPTION_POINTERS ExceptionInfo, const TCHAR* ErrorMessage);

// The file-mode report: writes the report text file and logs the auto-reporter's command
// line; run by the fatal-error processing.
void LaunchPendryReport(const TCHAR* ErrorHistory);

void SetWerReportParameters(HREPORT ReportHandle, LPEXCEPTION_POINTERS ExceptionInfo, const TCHAR* ErrorMessage);
void AddMinidumpToWerReport(HREPORT ReportHandle, LPEXCEPTION_POINTERS ExceptionInfo);
void AddFilesToWerReport(HREPORT ReportHandle);
void ResetWerForceQueue();

// Writes the product version of FileName as "%u.%u.%u.%u" ("0.0.0.0" without a version
// resource), cut to Capacity characters.
void GetProductVersionText(const TCHAR* FileName, TCHAR* OutText, int32 Capacity);

// Internals the reports are built from, exposed for tests.
namespace CrashReportDetail
{
    // Whether an executable name (without extension) is the crash report client's.
    bool IsReportClientName(const TCHAR* ExecutableName);
    // The message cut to 1023 characters, line breaks as '#' and double quotes as apostrophes.
    FString CleanErrorMessage(const TCHAR* Message);
    // The value of the "Commandline" report parameter.
    FString MakeCommandlineParameter(const TCHAR* Message);

    // The thirteen texts of the older auto-reporter's report file, in order.
    void MakePendryReportTexts(const TCHAR* ErrorHistory, FString OutTexts[13]);
    // The auto-reporter's program and arguments, one vector element each.
    void MakePendryArguments(const FString& ReportFile, const FString& LogFile, const FString& IniDumpFile,
        const TCHAR* MinidumpFile, const FString& VideoFile, TArray<FString>& OutArguments);

    // The crash report client's program and arguments.
    void MakeReportClientCommand(const FString& AppName, FString& OutProgram, TArray<FString>& OutArguments);

    // Joins a program and its arguments into a logged command line, quoting where needed.
    FString JoinCommandLine(const FString& Program, const TArray<FString>& Arguments);
}
