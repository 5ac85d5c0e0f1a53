// URLs open through the desktop's opener. The text is handed over as one argument of an
// argument vector, never pasted into a command line, so no part of it can become another
// argument or an option of the opener; a text that starts with '-' is refused outright.
#include "HAL/PlatformProcess.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Internationalization/Text.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    // Quotes one argument so that the command-line splitting of CreateProc yields it back
    // unchanged: backslashes before a quote or the end are doubled, quotes escaped.
    FString QuoteArgument(const FString& Argument)
    {
        FString Quoted = TEXT("\"");
        int32 Backslashes = 0;
        for (int32 Index = 0; Index < Argument.Len(); ++Index)
        {
            const TCHAR Character = Argument[Index];
            if (Character == '\\')
            {
                ++Backslashes;
                continue;
            }
            const int32 Repeat = Character == '"' ? Backslashes * 2 + 1 : Backslashes;
            for (int32 Count = 0; Count < Repeat; ++Count)
            {
                Quoted.AppendChar('\\');
            }
            Backslashes = 0;
            Quoted.AppendChar(Character);
        }
        for (int32 Count = 0; Count < Backslashes * 2; ++Count)
        {
            Quoted.AppendChar('\\');
        }
        Quoted.AppendChar('"');
        return Quoted;
    }

    // The full path of a program found in PATH; empty when there is none.
    FString FindProgram(const char* Name)
    {
        const char* Path = std::getenv("PATH");
        std::string Directories = Path ? Path : "/usr/local/bin:/usr/bin:/bin";
        std::size_t Start = 0;
        while (Start <= Directories.size())
        {
            const std::size_t End = Directories.find(':', Start);
            const std::string Directory = Directories.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
            if (!Directory.empty())
            {
                const std::string Candidate = Directory + "/" + Name;
                if (access(Candidate.c_str(), X_OK) == 0)
                {
                    return FString(FUtf8ToWide(Candidate.c_str()).Get());
                }
            }
            if (End == std::string::npos)
            {
                break;
            }
            Start = End + 1;
        }
        return FString();
    }

    bool LaunchWithCreateProc(const TArray<FString>& Arguments)
    {
        if (Arguments.Num() == 0)
        {
            return false;
        }
        const FString Program = FindProgram(FWideToUtf8(*Arguments[0], Arguments[0].Len(), 1).Get());
        if (Program.IsEmpty())
        {
            return false;
        }
        FString Parameters;
        for (int32 Index = 1; Index < Arguments.Num(); ++Index)
        {
            if (Index > 1)
            {
                Parameters += TEXT(" ");
            }
            Parameters += QuoteArgument(Arguments[Index]);
        }
        FProcHandle Process = FPlatformProcess::CreateProc(*Program, *Parameters, true, false, false, nullptr, 0, nullptr, -1);
        if (!Process.IsValid())
        {
            return false;
        }
        FPlatformProcess::CloseProc(Process);
        return true;
    }

    FWindowsPlatformProcess::FUrlLauncher UrlLauncher = &LaunchWithCreateProc;
}

void FWindowsPlatformProcess::SetUrlLauncher(FUrlLauncher Launcher)
{
    UrlLauncher = Launcher ? Launcher : &LaunchWithCreateProc;
}

void FWindowsPlatformProcess::LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* OutError)
{
    if (OutError)
    {
        OutError->Empty();
    }
    FString LaunchText = URL ? URL : TEXT("");
    if (!LaunchText.StartsWith(TEXT("mailto:"), ESearchCase::IgnoreCase))
    {
        LaunchText = FString::Printf(TEXT("%s %s"), URL ? URL : TEXT(""), Parms ? Parms : TEXT(""));
        LaunchText = LaunchText.TrimTrailing();
    }
    bool bLaunched = false;
    if (!LaunchText.IsEmpty() && LaunchText[0] != '-')
    {
        TArray<FString> Arguments;
        Arguments.Add(TEXT("xdg-open"));
        Arguments.Add(LaunchText);
        bLaunched = UrlLauncher(Arguments);
    }
    if (!bLaunched && OutError)
    {
        *OutError = VT_LOCTEXT("Core", "UrlFailed", "Failed launching URL").ToString();
    }
}
