#include "Misc/CommandLine.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"
#include "Misc/FatalError.h"

namespace
{
    // Written on the game thread during start-up, before other threads exist; only read
    // afterwards. The last element stays zero.
    TCHAR GCommandLine[FCommandLine::MaxCommandLineSize];
    bool GCommandLineInitialized = false;

    FString& GetSubprocessLine()
    {
        static FString SubprocessLine;
        return SubprocessLine;
    }

    // U+2013, which mail programs put in place of a hyphen-minus.
    constexpr TCHAR EnDash = 0x2013;
}

bool FCommandLine::Set(const TCHAR* NewCommandLine)
{
    if (NewCommandLine == nullptr)
    {
        NewCommandLine = TEXT("");
    }
    FCharStringOps::Strncpy(GCommandLine, NewCommandLine, MaxCommandLineSize);
    GCommandLine[MaxCommandLineSize - 1] = 0;
    GCommandLineInitialized = true;

    // The whole given text is checked, not only the part that was kept.
    if (FCharStringOps::Strchr(NewCommandLine, EnDash) != nullptr)
    {
        const FText Message = FText::Format(
            VT_LOCTEXT("Engine", "ComdLineHasInvalidChar",
                "Error: Command-line contains an invalid '-' character, likely pasted from an email.\nCmdline = {0}"),
            FText::FromString(FString(NewCommandLine)));
        LowLevelFatalError(__FILE__, __LINE__, TEXT("%s"), *Message.ToString());
    }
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

void FCommandLine::AddSubprocessArgument(const TCHAR* Argument)
{
    FString& Line = GetSubprocessLine();
    if (Argument == nullptr || Argument[0] != ' ')
    {
        Line.AppendChar(' ');
    }
    if (Argument != nullptr)
    {
        Line.Append(Argument);
    }
}

const FString& FCommandLine::SubprocessArguments()
{
    return GetSubprocessLine();
}

const TCHAR* FCommandLine::SkipExecutableName(const TCHAR* CommandLine)
{
    if (CommandLine == nullptr)
    {
        return nullptr;
    }
    const TCHAR* At = CommandLine;
    // A quoted name may hold blanks; characters right after its closing quote still
    // belong to it.
    if (*At == '"')
    {
        ++At;
        while (*At != 0 && *At != '"')
        {
            ++At;
        }
        if (*At == '"')
        {
            ++At;
        }
    }
    while (*At != 0 && *At != ' ')
    {
        ++At;
    }
    while (*At == ' ')
    {
        ++At;
    }
    return At;
}
