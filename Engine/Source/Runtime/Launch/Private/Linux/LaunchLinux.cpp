// Program entry: joins the arguments (UTF-8, as Linux hands them over) into one UTF-16
// command line and runs the guarded main.
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Launch.h"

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
    return GuardedMain(*CmdLine);
}
