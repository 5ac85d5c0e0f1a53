#include "Misc/Parser.h"

#include "Misc/CharStringOps.h"

bool FParser::Param(const TCHAR* Stream, const TCHAR* Param)
{
    if (Stream == nullptr || Param == nullptr || *Stream == 0)
    {
        return false;
    }
    const int32 ParamLen = FCharStringOps::Strlen(Param);
    // The search starts at the second character, so a match always has a character
    // before it to test for the switch prefix.
    const TCHAR* Start = Stream + 1;
    while (const TCHAR* Found = FCharStringOps::FindWordStart(Start, Param))
    {
        const TCHAR Before = Found[-1];
        const TCHAR After = Found[ParamLen];
        if ((Before == '-' || Before == '/') && (After == 0 || FCharStringOps::IsWhitespace(After)))
        {
            return true;
        }
        Start = Found + 1;
    }
    return false;
}

bool FParser::Command(const TCHAR** Stream, const TCHAR* Match)
{
    if (Stream == nullptr || *Stream == nullptr || Match == nullptr)
    {
        return false;
    }
    const TCHAR* At = *Stream;
    while (*At == ' ' || *At == '\t')
    {
        ++At;
    }
    const int32 MatchLen = FCharStringOps::Strlen(Match);
    if (MatchLen == 0 || FCharStringOps::Strnicmp(At, Match, MatchLen) != 0 || FCharStringOps::IsAlnum(At[MatchLen]))
    {
        return false;
    }
    At += MatchLen;
    while (*At == ' ' || *At == '\t')
    {
        ++At;
    }
    *Stream = At;
    return true;
}

bool ParseBoolText(const TCHAR* Text)
{
    if (Text == nullptr)
    {
        return false;
    }
    if (FCharStringOps::Stricmp(Text, TEXT("True")) == 0 || FCharStringOps::Stricmp(Text, TEXT("Yes")) == 0
        || FCharStringOps::Stricmp(Text, TEXT("On")) == 0)
    {
        return true;
    }
    if (FCharStringOps::Stricmp(Text, TEXT("False")) == 0 || FCharStringOps::Stricmp(Text, TEXT("No")) == 0
        || FCharStringOps::Stricmp(Text, TEXT("Off")) == 0)
    {
        return false;
    }
    return FCharStringOps::Atoi(Text) != 0;
}
