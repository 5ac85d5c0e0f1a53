// The process command line, stored once at start-up and read from everywhere, and the
// growing line of arguments handed on to the child processes the program starts.
//
// The line is written on the game thread during start-up, before other threads exist,
// and only read afterwards, so it takes no lock.
#pragma once

#include "CoreTypes.h"

class FString;

struct FCommandLine
{
    // The stored line holds at most this many characters, terminator included.
    enum { MaxCommandLineSize = 16384 };

    // Stores the command line (the first 16383 characters; the rest is dropped) and marks
    // it initialised. An en dash (U+2013) anywhere in the given text, also past the cut,
    // is a fatal error whose message quotes the whole text. Returns true.
    static bool Set(const TCHAR* NewCommandLine);
    // The stored command line. Calling it before Set is a fatal error.
    static const TCHAR* Get();
    static bool IsInitialized();

    // Appends an argument for child processes, with one blank in front unless the
    // argument starts with one.
    static void AddSubprocessArgument(const TCHAR* Argument);
    // The child-process arguments gathered so far.
    static const FString& SubprocessArguments();

    // The position in a raw process command line where the arguments start: after the
    // executable's name (which may be quoted and hold blanks) and the blanks after it.
    static const TCHAR* SkipExecutableName(const TCHAR* CommandLine);
};
