// Program entry: joins the arguments (UTF-8, as Linux hands them over) into one UTF-16
// command line, prepares crash handling and runs the main body under the crash guard.
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Launch.h"
#include "Misc/Parser.h"
#include "Windows/WindowsCrashHandler.h"
#include "Windows/WindowsPlatformCrashContext.h"

int main(int ArgC, char** ArgV)
{
    FString CmdLine;
    for (int Index = 1; Index < ArgC; ++Index)
    {
        const FUtf8ToWide Arg(ArgV[Index]);
        const FString Text(Arg.Length(), Arg.Get());
        if (!CmdLine.IsEmpty())
        {
            CmdLine += TEXT(" ");
        }
        // An argument that holds a blank is quoted again so that it stays one token.
        if (Text.Find(TEXT(" ")) != INDEX_NONE)
        {
            CmdLine += TEXT("\"");
            CmdLine += Text;
            CmdLine += TEXT("\"");
        }
        else
        {
            CmdLine += Text;
        }
    }

    if (FParser::Param(*CmdLine, TEXT("usependry")))
    {
        GUseReportClient = false;
    }
    SetMinidumpFileName(nullptr);
    FCrashHandler::Install();

    // A fault or fatal error inside the body goes through the crash filter and ends the
    // process with exit code 3; the guard never returns here in that case.
    GRunningGuarded = true;
    const int32 ExitCode = GuardedMain(*CmdLine);
    GRunningGuarded = false;
    return ExitCode;
}
