#include "Misc/Parser.h"

#include "Misc/CharStringOps.h"
#include "Containers/String.h"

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

bool FParser::Value(const TCHAR* Stream, const TCHAR* Match, int32& Value)
{
    const TCHAR* Found = FCharStringOps::FindWordStart(Stream, Match);
    if (Found == nullptr)
    {
        return false;
    }
    Value = FCharStringOps::Atoi(Found + FCharStringOps::Strlen(Match));
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, TCHAR* Value, int32 Size, bool bStopOnComma)
{
    if (Stream == nullptr || Key == nullptr || Value == nullptr || Size <= 0)
    {
        return false;
    }
    const TCHAR* Found = FCharStringOps::FindWordStart(Stream, Key);
    if (Found == nullptr)
    {
        return false;
    }
    const TCHAR* Start = Found + FCharStringOps::Strlen(Key);
    const bool bQuotedValue = *Start == '"';
    const bool bQuotedPair = (Found > Stream && Found[-1] == '"') || (Found - Stream >= 2 && Found[-1] == '-' && Found[-2] == '"');
    if (bQuotedValue)
    {
        ++Start;
    }
    FCharStringOps::Strncpy(Value, Start, Size);
    Value[Size - 1] = 0;
    TCHAR* Cut = Value;
    if (bQuotedValue || bQuotedPair)
    {
        while (*Cut && *Cut != '"')
        {
            ++Cut;
        }
    }
    else
    {
        while (*Cut && *Cut != ' ' && *Cut != '\r' && *Cut != '\n' && *Cut != '\t' && !(bStopOnComma && *Cut == ','))
        {
            ++Cut;
        }
    }
    *Cut = 0;
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, FString& Value, bool bStopOnComma)
{
    TCHAR Buffer[4096];
    if (!FParser::Value(Stream, Key, Buffer, 4096, bStopOnComma))
    {
        return false;
    }
    Value = Buffer;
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
