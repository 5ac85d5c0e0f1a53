// The program's guarded main body, called by the platform entry point.
#pragma once

#include "CoreTypes.h"

// Runs the program with the given command line (switches, no program name); returns the
// process exit code.
int32 GuardedMain(const TCHAR* CmdLine);

// Sets GMinidumpFileName to "vantor-v<changelist>-<local time>.dmp" with LogDirectory in
// front (made absolute for outside writers); a null directory leaves the bare name.
void SetMinidumpFileName(const TCHAR* LogDirectory);
