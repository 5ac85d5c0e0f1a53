// The fatal-error path: record the failure, then end the process through the error
// device (exit code 3). Nothing after LowLevelFatalError runs in the calling thread.
#pragma once

#include "CoreTypes.h"

enum { MAX_ERROR_MESSAGE_LENGTH = 4096, MAX_ERROR_HISTORY_LENGTH = 16384 };

// The last recorded failure (at most 4095 characters) and the error history that the
// crash handler appends its stack walk to.
extern TCHAR GLastFailureMessage[MAX_ERROR_MESSAGE_LENGTH];
extern TCHAR GErrorHistory[MAX_ERROR_HISTORY_LENGTH];

// Records a failure: debugger output, GLastFailureMessage, and GErrorHistory (replaced,
// then "\r\n\r\n" as far as room remains).
void ReportFailure(const TCHAR* ErrorLabel, const ANSICHAR* File, int32 Line, const TCHAR* Description, bool bIsEnsure = false);

// Formats the message (printf rules of the engine, at most 4095 characters), reports it
// with the label "LowLevelFatalError" and ends the process.
VT_NORETURN void LowLevelFatalError(const ANSICHAR* File, int32 Line, const TCHAR* Format, ...);

// Source path given to the fatal errors of a file, relative to the engine source root.
#define VT_FATAL_ERROR(Format, ...) LowLevelFatalError(__FILE__, __LINE__, Format, ##__VA_ARGS__)
