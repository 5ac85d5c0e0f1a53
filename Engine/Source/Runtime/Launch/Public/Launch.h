// The program's guarded main body, called by the platform entry point.
#pragma once

#include "CoreTypes.h"

// Runs the program with the given command line (switches, no program name); returns the
// process exit code.
int32 GuardedMain(const TCHAR* CmdLine);
