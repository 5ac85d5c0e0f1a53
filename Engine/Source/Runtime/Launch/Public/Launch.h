// The program's main body, called by the platform entry point, and the single-instance lock.
#pragma once

#include "CoreTypes.h"

// True when the executable's own path contains "-cmd"; read when a commandlet runs.
extern bool GIsConsoleProgram;

// Runs pre-initialisation, initialisation, the frames and the shutdown; CommandLine holds
// the program path first. Returns the error level (the process exit code).
int32 RunMainBody(const TCHAR* CommandLine);
int32 RunMainBodyProtected(const TCHAR* CommandLine);

// Takes the named mutex "VantorEngine4". True only in the process that created it, without
// the switch "NEVERFIRST"; every other process gives it up at once and runs on.
bool AcquireInstanceMutex(const TCHAR* CommandLine);
// Releases and closes the held mutex; false when none is held.
bool ReleaseInstanceMutex();

// The C runtime's invalid-parameter handler: a fatal error naming the expression, function,
// file ("Unknown" for each that is null) and line. Linux has no such hook to install it in.
VT_NORETURN void OnInvalidCrtParameter(const TCHAR* Expression, const TCHAR* Function, const TCHAR* File, uint32 Line,
    uintptr_t Reserved);

// Sets GMinidumpFileName to "vantor-v<changelist>-<local time>.dmp" with LogDirectory in
// front (made absolute for outside writers); a null directory leaves the bare name.
void SetMinidumpFileName(const TCHAR* LogDirectory);
