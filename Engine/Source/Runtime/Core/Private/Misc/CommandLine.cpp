#include "Misc/CommandLine.h"

#include "Containers/String.h"
#include "Misc/FatalError.h"

namespace
{
    // Written on the game thread during start-up, before other threads exist; only read
    // afterwards.
    TCHAR GCommandLine[FCommandLine::MaxCommandLineSize];
    bool GCommandLineInitialized = false;

    FString& GetSubprocessLine()
    {
        static FString SubprocessLine;
        return SubprocessLine;
    }
}

bool FCommandLine::Set(const TCHAR* NewCommandLine)
{
    FCharStringOps::Strncpy(GCommandLine, NewCommandLine ? NewCommandLine : TEXT(""), MaxCommandLineSize);
    GCommandLine[MaxCommandLineSize - 1] = 0;
    GCommandLineInitialized = true;
    return true;
}

const TCHAR* FCommandLine::Get()
{
    if (!GCommandLineInitialized)
    {
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Attempting to get the command line but it hasn't been initialized yet."));
    }
    return GCommandLine;
}

bool FCommandLine::IsInitialized()
{
    return GCommandLineInitialized;
}

void FCommandLine::AddToSubprocessCommandline(const TCHAR* Argument)
{
    FString& Line = GetSubprocessLine();
    if (Argument == nullptr || Argument[0] != ' ')
    {
        Line.AppendChar(' ');
    }
    Line.Append(Argument);
}

const FString& FCommandLine::SubprocessArguments()
{
    return GetSubprocessLine();
}
