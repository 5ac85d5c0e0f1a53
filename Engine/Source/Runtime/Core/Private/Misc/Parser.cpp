/*
 * Parses command lines and configuration text. It covers key lookups that read the value after a
 * key found by FCharStringOps::FindWordStart, switch and command matching, tokens, physical and
 * logical lines, LOCTEXT and NSLOCTEXT literals, and screen resolution strings. The token and line
 * readers are templates over a sink: either a bounded character buffer that silently drops what
 * does not fit, or an FString that grows. Each reader advances the caller's stream pointer past
 * what it consumed. FValueTextHelper checks value text and strips its whitespace, counting the
 * Unicode line and paragraph separators as whitespace.
 */
#include "Misc/Parser.h"

#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"
#include "UObject/NameTypes.h"

namespace
{
    FORCEINLINE bool IsLineBreak(TCHAR C)
    {
        return C == '\n' || C == '\r';
    }

    FORCEINLINE bool IsBlankOrTab(TCHAR C)
    {
        return C == ' ' || C == '\t';
    }

    // Where a token or line is written: a bounded buffer, or an unbounded string.
    struct FBufferSink
    {
        TCHAR* Buffer;
        int32 Limit;   // characters that fit before the terminator
        int32 Count = 0;

        // Limit is Size minus one to leave room for the terminator, so Size must be at least 1;
        // each caller rejects a Size of 0 or less first.
        FBufferSink(TCHAR* InBuffer, int32 Size) : Buffer(InBuffer), Limit(Size - 1) {}
        bool IsFull() const { return Count >= Limit; }
        void Add(TCHAR C)
        {
            // Characters past Limit are dropped without error, so the caller sees a truncated
            // result.
            if (Count < Limit)
            {
                Buffer[Count++] = C;
            }
        }
        void Finish() { Buffer[Count] = 0; }
        bool IsEmpty() const { return Count == 0; }
    };

    struct FStringSink
    {
        FString& Out;

        // Empties the target string up front, so a result never keeps text from a previous call.
        explicit FStringSink(FString& InOut) : Out(InOut) { Out.Empty(); }
        bool IsFull() const { return false; }
        void Add(TCHAR C) { Out.AppendChar(C); }
        void Finish() {}
        bool IsEmpty() const { return Out.IsEmpty(); }
    };

    template <typename SinkType>
    bool ReadToken(const TCHAR*& Str, SinkType& Sink, bool bUseEscape)
    {
        // Leading whitespace is consumed even when no token follows, so a false return can still
        // move the stream.
        while (FCharStringOps::IsWhitespace(*Str))
        {
            ++Str;
        }

        if (*Str == '"')
        {
            // Quoted: the quotes are dropped; a size limit leaves the rest in the stream.
            ++Str;
            while (*Str != 0 && *Str != '"' && !Sink.IsFull())
            {
                TCHAR C = *Str++;
                // With escapes on, a backslash makes the next character literal, so the quoted
                // text a\"b yields a"b; a backslash at the very end stops the token.
                if (C == '\\' && bUseEscape)
                {
                    C = *Str;
                    if (C == 0)
                    {
                        break;
                    }
                    ++Str;
                }
                Sink.Add(C);
            }
            if (*Str == '"')
            {
                ++Str;
            }
        }
        else
        {
            // Unquoted: a quoted part may hold blanks and keeps its quotes; the token is
            // consumed whole even when it does not fit.
            bool bInQuotes = false;
            // The input -path="C:\My Dir" next yields -path="C:\My Dir" with its quotes and stops
            // at the blank before next.
            while (*Str != 0 && (bInQuotes || !FCharStringOps::IsWhitespace(*Str)))
            {
                TCHAR C = *Str++;
                // Inside quotes, an escaped character is kept together with its backslash, so an
                // escaped quote does not end the quoted part.
                if (C == '\\' && bUseEscape && bInQuotes)
                {
                    Sink.Add(C);
                    C = *Str;
                    if (C == 0)
                    {
                        break;
                    }
                    ++Str;
                }
                else if (C == '"')
                {
                    bInQuotes = !bInQuotes;
                }
                Sink.Add(C);
            }
        }
        Sink.Finish();
        // An empty quoted token such as "" is consumed but reports false.
        return !Sink.IsEmpty();
    }

    // Reads one physical line. Taken counts every character read, comment characters
    // included, so that a bounded buffer stops where the line is cut.
    template <typename SinkType>
    bool ReadOneLine(const TCHAR*& Str, SinkType& Sink, bool bExact)
    {
        bool bInQuotes = false;
        bool bIgnore = false;
        bool bGotSomething = false;
        bool bEndedByBar = false;
        // Stops at the end of text, at a line break, or when the buffer is full; a cut line leaves
        // its rest in the stream for the next call.
        while (*Str != 0 && !IsLineBreak(*Str) && !Sink.IsFull())
        {
            if (!bInQuotes && !bExact)
            {
                // Without bExact, a // outside quotes turns the rest of the line into skipped
                // characters, and a | outside quotes ends the line as a line break would.
                if (Str[0] == '/' && Str[1] == '/')
                {
                    bIgnore = true;
                }
                if (*Str == '|')
                {
                    bEndedByBar = true;
                    break;
                }
            }
            bGotSomething = true;
            if (*Str == '"')
            {
                bInQuotes = !bInQuotes;
            }
            const TCHAR C = *Str++;
            if (bIgnore)
            {
                Sink.Skip();
            }
            else
            {
                Sink.Add(C);
            }
        }

        // Exact mode consumes a single CR, LF or CR LF, so a blank line comes back as an empty
        // line; otherwise every following break and bar is consumed, which skips blank lines.
        if (bExact && !bEndedByBar)
        {
            if (*Str == '\r')
            {
                ++Str;
            }
            if (*Str == '\n')
            {
                ++Str;
            }
        }
        else
        {
            while (IsLineBreak(*Str) || *Str == '|')
            {
                ++Str;
            }
        }
        Sink.Finish();
        // True while text remains or something was read, so an empty line in the middle of the
        // text still returns true with an empty result.
        return *Str != 0 || bGotSomething;
    }

    struct FLineBufferSink : FBufferSink
    {
        using FBufferSink::FBufferSink;
        int32 Taken = 0;
        bool IsFull() const { return Taken >= Limit; }
        void Add(TCHAR C)
        {
            ++Taken;
            FBufferSink::Add(C);
        }
        void Skip() { ++Taken; }
    };

    struct FLineStringSink : FStringSink
    {
        using FStringSink::FStringSink;
        void Skip() {}
    };

    // The C library's unsigned conversion on a 32-bit unsigned long: optional sign, a
    // leading minus negates modulo 2^32, values beyond the range saturate.
    uint32 ParseUnsigned32(const TCHAR* Text)
    {
        while (FCharStringOps::IsWhitespace(*Text))
        {
            ++Text;
        }
        bool bNegative = false;
        if (*Text == '+' || *Text == '-')
        {
            bNegative = *Text == '-';
            ++Text;
        }
        // Value is clamped at each step so a long run of digits cannot overflow the 64-bit
        // accumulator: -5 gives 4294967291, and 4294967296 gives 4294967295.
        uint64 Value = 0;
        bool bOverflow = false;
        for (; FCharStringOps::IsDigit(*Text); ++Text)
        {
            Value = Value * 10 + uint64(*Text - '0');
            if (Value > 0xFFFFFFFFull)
            {
                bOverflow = true;
                Value = 0xFFFFFFFFull;
            }
        }
        if (bOverflow)
        {
            return 0xFFFFFFFFu;
        }
        return bNegative ? uint32(0u - uint32(Value)) : uint32(Value);
    }

    // A parsed size, negative (and not-a-number) raised to 0, saturated at the top of the
    // range instead of overflowing the conversion.
    uint32 SizeFromDouble(double Value)
    {
        if (!(Value > 0.0))
        {
            return 0;
        }
        if (Value >= 4294967295.0)
        {
            return 0xFFFFFFFFu;
        }
        return uint32(Value);
    }

    bool IsValueTextWhitespace(TCHAR C)
    {
        // Adds next line (0x85), line separator (0x2028) and paragraph separator (0x2029) to the
        // ordinary whitespace test.
        return FCharStringOps::IsWhitespace(C) || C == 0x85 || C == 0x2028 || C == 0x2029;
    }

    bool IsSingleNumericChar(TCHAR C)
    {
        // ScreenResolution uses this to tell whether the height text ends in a window mode suffix.
        return FCharStringOps::IsDigit(C) || C == '+' || C == '-' || C == '.';
    }

    FString TrimBothEnds(const FString& Text)
    {
        FString Copy = Text;
        Copy.Trim();
        Copy.TrimTrailing();
        return Copy;
    }
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, TCHAR* Value, int32 Size, bool bStopOnComma)
{
    if (Value == nullptr || Size <= 0)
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
    // bQuotedPair covers a key inside a quoted switch: in "-Name=Some Value" the key follows a
    // quote and a dash, so the value runs to the closing quote, blanks included.
    const bool bQuotedPair = (Found - Stream >= 1 && Found[-1] == '"') || (Found - Stream >= 2 && Found[-1] == '-' && Found[-2] == '"');
    if (bQuotedValue)
    {
        ++Start;
    }
    // The copy is bounded by Size, so a long value is cut before the end marker is placed.
    FCharStringOps::Strncpy(Value, Start, Size);
    TCHAR* Cut = Value;
    if (bQuotedValue || bQuotedPair)
    {
        while (*Cut != 0 && *Cut != '"')
        {
            ++Cut;
        }
    }
    else
    {
        // Without quotes, the value ends at the first blank, tab or line break, or at a comma when
        // bStopOnComma is set: for Name=Foo,Bar the key Name= gives Foo with the flag and Foo,Bar
        // without it.
        while (*Cut != 0 && *Cut != ' ' && *Cut != '\r' && *Cut != '\n' && *Cut != '\t' && !(bStopOnComma && *Cut == ','))
        {
            ++Cut;
        }
    }
    *Cut = 0;
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, FString& Value, bool bStopOnComma)
{
    // Values longer than StringValueBufferSize minus one characters are truncated.
    TCHAR Buffer[StringValueBufferSize];
    if (!FParser::Value(Stream, Key, Buffer, StringValueBufferSize, bStopOnComma))
    {
        return false;
    }
    Value = Buffer;
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, FName& Value)
{
    TCHAR Buffer[NameValueBufferSize];
    // Names always stop at a comma.
    if (!FParser::Value(Stream, Key, Buffer, NameValueBufferSize, true))
    {
        return false;
    }
    Value = FName(Buffer);
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, uint8& Value)
{
    const TCHAR* Found = FCharStringOps::FindWordStart(Stream, Key);
    if (Found == nullptr)
    {
        return false;
    }
    const TCHAR* After = Found + FCharStringOps::Strlen(Key);
    // The parsed integer is truncated to 8 bits, so 300 becomes 44.
    Value = uint8(FCharStringOps::Atoi(After));
    // A zero result counts as found only when a digit follows the key, so Key=0 succeeds while a
    // zero from non-digit text fails; Value is written either way.
    return Value != 0 || FCharStringOps::IsDigit(*After);
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, int32& Value)
{
    const TCHAR* Found = FCharStringOps::FindWordStart(Stream, Key);
    if (Found == nullptr)
    {
        return false;
    }
    // Finding the key is enough to return true, even when no number follows it.
    Value = FCharStringOps::Atoi(Found + FCharStringOps::Strlen(Key));
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, uint32& Value)
{
    const TCHAR* Found = FCharStringOps::FindWordStart(Stream, Key);
    if (Found == nullptr)
    {
        return false;
    }
    Value = ParseUnsigned32(Found + FCharStringOps::Strlen(Key));
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, float& Value)
{
    const TCHAR* Found = FCharStringOps::FindWordStart(Stream, Key);
    if (Found == nullptr)
    {
        return false;
    }
    Value = FCharStringOps::Atof(Found + FCharStringOps::Strlen(Key));
    return true;
}

bool FParser::Value(const TCHAR* Stream, const TCHAR* Key, FText& Value, const TCHAR* Namespace)
{
    const TCHAR* Found = FCharStringOps::FindWordStart(Stream, Key);
    if (Found == nullptr)
    {
        return false;
    }
    // The text after the key must be a complete LOCTEXT or NSLOCTEXT literal.
    return LocalizedText(Found + FCharStringOps::Strlen(Key), Value, Namespace);
}

bool FParser::Bool(const TCHAR* Stream, const TCHAR* Key, bool& OnOff)
{
    TCHAR Buffer[BoolValueBufferSize];
    // The value stops at a comma and is limited by BoolValueBufferSize.
    if (!FParser::Value(Stream, Key, Buffer, BoolValueBufferSize, true))
    {
        return false;
    }
    OnOff = ToBool(Buffer);
    return true;
}

bool FParser::ToBool(const TCHAR* Text)
{
    if (Text == nullptr)
    {
        return false;
    }
    // The display strings follow the active culture; the texts are made once.
    static const FText TrueText = VT_LOCTEXT("Core", "True", "True");
    static const FText YesText = VT_LOCTEXT("Core", "Yes", "Yes");
    static const FText FalseText = VT_LOCTEXT("Core", "False", "False");
    static const FText NoText = VT_LOCTEXT("Core", "No", "No");

    // Matching is case-insensitive against fixed English words and their localized forms, and the
    // true list is checked first.
    if (FCharStringOps::Stricmp(Text, TEXT("True")) == 0 || FCharStringOps::Stricmp(Text, TEXT("Yes")) == 0
        || FCharStringOps::Stricmp(Text, TEXT("On")) == 0 || FCharStringOps::Stricmp(Text, *TrueText.ToString()) == 0
        || FCharStringOps::Stricmp(Text, *YesText.ToString()) == 0)
    {
        return true;
    }
    if (FCharStringOps::Stricmp(Text, TEXT("False")) == 0 || FCharStringOps::Stricmp(Text, TEXT("No")) == 0
        || FCharStringOps::Stricmp(Text, TEXT("Off")) == 0 || FCharStringOps::Stricmp(Text, *FalseText.ToString()) == 0
        || FCharStringOps::Stricmp(Text, *NoText.ToString()) == 0)
    {
        return false;
    }
    // Any other text is read as a number, so 1 gives true and 0 gives false.
    return FCharStringOps::Atoi(Text) != 0;
}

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
        // A match counts only with a - or / before it and an end or whitespace after it. In game
        // -log -logfile, the param log matches at -log. In game -logfile alone it is rejected
        // because f follows, and the search resumes one character later.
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
    while (IsBlankOrTab(**Stream))
    {
        ++*Stream;
    }
    const TCHAR* At = *Stream;
    const int32 MatchLen = FCharStringOps::Strlen(Match);
    // The match is case-insensitive, and a following letter or digit rejects it: Stat matches stat
    // fps and leaves the stream at fps, but does not match Stats fps.
    if (FCharStringOps::Strnicmp(At, Match, MatchLen) != 0 || FCharStringOps::IsAlnum(At[MatchLen]))
    {
        // Only the start of a longer word, or no match: the stream stays after the blanks.
        return false;
    }
    At += MatchLen;
    while (IsBlankOrTab(*At))
    {
        ++At;
    }
    *Stream = At;
    return true;
}

void FParser::SkipWhitespaceAndComments(const TCHAR** Stream)
{
    const TCHAR*& Str = *Stream;
    for (;;)
    {
        while (IsBlankOrTab(*Str) || IsLineBreak(*Str))
        {
            ++Str;
        }
        // A ; after whitespace starts a comment that runs to the end of the line, and the loop
        // repeats so several comment lines in a row are skipped.
        if (*Str != ';')
        {
            return;
        }
        while (*Str != 0 && !IsLineBreak(*Str))
        {
            ++Str;
        }
    }
}

bool FParser::Token(const TCHAR** Stream, TCHAR* Result, int32 Size, bool bUseEscape)
{
    if (Result == nullptr || Size <= 0)
    {
        return false;
    }
    FBufferSink Sink(Result, Size);
    return ReadToken(*Stream, Sink, bUseEscape);
}

bool FParser::Token(const TCHAR** Stream, FString& Result, bool bUseEscape)
{
    FStringSink Sink(Result);
    return ReadToken(*Stream, Sink, bUseEscape);
}

FString FParser::Token(const TCHAR** Stream, bool bUseEscape)
{
    // Tokens longer than TokenBufferSize minus one characters are truncated, and when no token is
    // found the result is an empty string.
    TCHAR Buffer[TokenBufferSize];
    if (!Token(Stream, Buffer, TokenBufferSize, bUseEscape))
    {
        return FString();
    }
    return FString(Buffer);
}

bool FParser::IdentifierToken(const TCHAR** Stream, FString& Result)
{
    const TCHAR*& Str = *Stream;
    Result.Empty();
    while (FCharStringOps::IsWhitespace(*Str))
    {
        ++Str;
    }
    // Stops without consuming the first character that is not a letter, digit or underscore.
    while (FCharStringOps::IsAlnum(*Str) || *Str == '_')
    {
        Result.AppendChar(*Str++);
    }
    return !Result.IsEmpty();
}

uint32 FParser::HexValue(const TCHAR* Text)
{
    uint32 Value = 0;
    for (; Text != nullptr && *Text != 0; ++Text)
    {
        const TCHAR C = *Text;
        uint32 Digit = 0;
        // Characters that are not hex digits count as 0, and there is no prefix handling: 1G gives
        // 16, and 0x1F gives 31 because 0 and x both add a zero digit. More than eight digits
        // wrap, keeping the last eight.
        if (C >= '0' && C <= '9')
        {
            Digit = uint32(C - '0');
        }
        else if (C >= 'a' && C <= 'f')
        {
            Digit = uint32(C - 'a' + 10);
        }
        else if (C >= 'A' && C <= 'F')
        {
            Digit = uint32(C - 'A' + 10);
        }
        Value = Value * 16 + Digit;
    }
    return Value;
}

bool FParser::ReadLine(const TCHAR** Stream, FString& Result, bool bExact)
{
    FLineStringSink Sink(Result);
    return ReadOneLine(*Stream, Sink, bExact);
}

bool FParser::ReadLine(const TCHAR** Stream, TCHAR* Result, int32 Size, bool bExact)
{
    if (Result == nullptr || Size <= 0)
    {
        return false;
    }
    FLineBufferSink Sink(Result, Size);
    return ReadOneLine(*Stream, Sink, bExact);
}

bool FParser::ReadLogicalLine(const TCHAR** Stream, FString& Result, int32& LinesConsumed, bool bExact)
{
    const TCHAR*& Str = *Stream;
    Result.Empty();
    LinesConsumed = 0;
    bool bInQuotes = false;
    bool bIgnore = false;
    bool bGotSomething = false;
    int32 BraceDepth = 0;
    // Line breaks end the logical line only outside braces.
    while (*Str != 0 && (!IsLineBreak(*Str) || BraceDepth > 0))
    {
        // A // outside quotes drops the remaining characters of the logical line, and a | ends it,
        // as in ReadLine's non-exact mode.
        if (!bInQuotes && !bExact)
        {
            if (Str[0] == '/' && Str[1] == '/')
            {
                bIgnore = true;
            }
            if (*Str == '|')
            {
                break;
            }
        }
        bGotSomething = true;

        // For the input a {, a line break, b }, a line break, c, the result is a followed by three
        // blanks, then b and a blank; the braces are dropped, LinesConsumed ends at 2, and the
        // stream stops at c.
        if (IsLineBreak(*Str))
        {
            // A line break inside braces joins the lines.
            Result.AppendChar(' ');
            ++LinesConsumed;
            ++Str;
            if (IsLineBreak(*Str))
            {
                ++Str;
            }
        }
        else if (!bInQuotes && *Str == '\\' && IsLineBreak(Str[1]))
        {
            Result.AppendChar(' ');
            ++LinesConsumed;
            Str += 2;
            if (IsLineBreak(*Str))
            {
                ++Str;
            }
        }
        else if (!bInQuotes && *Str == '{')
        {
            ++BraceDepth;
            ++Str;
        }
        else if (!bInQuotes && *Str == '}' && BraceDepth > 0)
        {
            --BraceDepth;
            ++Str;
        }
        else
        {
            if (*Str == '"')
            {
                bInQuotes = !bInQuotes;
            }
            const TCHAR C = *Str++;
            if (!bIgnore)
            {
                Result.AppendChar(C);
            }
        }
    }

    // At the end of text, the last line is counted only if something was read.
    if (*Str == 0)
    {
        if (bGotSomething)
        {
            ++LinesConsumed;
        }
    }
    else if (bExact)
    {
        if (IsLineBreak(*Str))
        {
            ++LinesConsumed;
            if (*Str == '\r')
            {
                ++Str;
            }
            if (*Str == '\n')
            {
                ++Str;
            }
        }
    }
    else
    {
        while (IsLineBreak(*Str) || *Str == '|')
        {
            if (IsLineBreak(*Str))
            {
                ++LinesConsumed;
                if (IsLineBreak(Str[1]) && Str[1] != Str[0])
                {
                    // A CR LF or LF CR pair is one line end.
                    ++Str;
                }
            }
            ++Str;
        }
    }
    return *Str != 0 || bGotSomething;
}

bool FParser::LocalizedText(const TCHAR* Text, FText& Out, const TCHAR* Namespace)
{
    if (Text == nullptr)
    {
        return false;
    }
    const TCHAR* Str = Text;
    while (FCharStringOps::IsWhitespace(*Str))
    {
        ++Str;
    }

    int32 Expected = 0;
    // NSLOCTEXT takes a namespace, a key and a source string; LOCTEXT takes a key and a source
    // string and needs the caller's Namespace.
    if (FCharStringOps::Strncmp(Str, TEXT("NSLOCTEXT"), 9) == 0)
    {
        Expected = 3;
        Str += 9;
    }
    else if (FCharStringOps::Strncmp(Str, TEXT("LOCTEXT"), 7) == 0 && Namespace != nullptr)
    {
        Expected = 2;
        Str += 7;
    }
    else
    {
        return false;
    }

    while (FCharStringOps::IsWhitespace(*Str))
    {
        ++Str;
    }
    if (*Str != '(')
    {
        return false;
    }
    ++Str;
    while (FCharStringOps::IsWhitespace(*Str))
    {
        ++Str;
    }
    if (*Str == 0)
    {
        return false;
    }

    FString Strings[3];
    int32 Completed = 0;
    int32 Commas = 0;
    bool bInQuotes = false;
    bool bError = false;
    // The scan ends at the first closing parenthesis, inside a string as well.
    for (; *Str != 0 && *Str != ')' && !bError; ++Str)
    {
        const TCHAR C = *Str;
        if (!bInQuotes)
        {
            if (C == '"')
            {
                // A string may start only while fewer than Expected are done and every finished
                // string has been followed by a comma; anything but whitespace outside strings
                // fails.
                if (Completed < Expected && Commas == Completed)
                {
                    bInQuotes = true;
                }
                else
                {
                    bError = true;
                }
            }
            else if (C == ',')
            {
                if (Commas < Completed)
                {
                    ++Commas;
                }
                else
                {
                    bError = true;
                }
            }
            else if (!FCharStringOps::IsWhitespace(C))
            {
                bError = true;
            }
        }
        else if (C == '"')
        {
            bInQuotes = false;
            ++Completed;
        }
        else if (C == '\\')
        {
            const TCHAR Escaped = Str[1];
            switch (Escaped)
            {
            case 'r': Strings[Completed].AppendChar('\r'); break;
            case 'n': Strings[Completed].AppendChar('\n'); break;
            case 't': Strings[Completed].AppendChar('\t'); break;
            case '"': Strings[Completed].AppendChar('"'); break;
            case '\\': Strings[Completed].AppendChar('\\'); break;
            default: bError = true; break;
            }
            if (!bError)
            {
                ++Str;
            }
        }
        else
        {
            Strings[Completed].AppendChar(C);
        }
    }
    // Text after the closing parenthesis is not checked.
    if (bError || *Str != ')' || Completed != Expected)
    {
        return false;
    }

    const FString TextNamespace = Expected == 3 ? Strings[0] : FString(Namespace);
    // Key and source are the last two strings: indexes 1 and 2 for NSLOCTEXT, and 0 and 1 for
    // LOCTEXT.
    const FString& Key = Strings[Expected - 2];
    const FString& Source = Strings[Expected - 1];
    // An empty key is accepted only together with an empty namespace.
    if (Key.IsEmpty() && !TextNamespace.IsEmpty())
    {
        return false;
    }
    // A text missing from the localization table falls back to its source string, so a well-formed
    // literal always succeeds.
    if (!FText::FindInLocalizationTable(TextNamespace, Key, Out, &Source))
    {
        Out = FText::FromString(Source);
    }
    return true;
}

bool FParser::ScreenResolution(const TCHAR* Text, uint32& Width, uint32& Height, int32& WindowMode)
{
    if (Text == nullptr || *Text == 0)
    {
        return false;
    }
    // The copy is trimmed and lowercased, so the suffixes and the x separator match in any case.
    const FString Copy = TrimBothEnds(FString(Text)).ToLower();
    const uint32 X = SizeFromDouble(FCharStringOps::Atod(*Copy));

    const int32 XPosition = Copy.FindChar('x');
    if (XPosition == INDEX_NONE)
    {
        return false;
    }
    FString YText = TrimBothEnds(Copy.Mid(XPosition + 1));
    if (YText.IsEmpty())
    {
        return false;
    }

    int32 Mode = WindowMode;
    // The suffixes are wf for mode 1, wm for mode 3, f for mode 0 and w for mode 2; an unknown
    // suffix stays in place and fails the numeric check. Without a suffix, WindowMode keeps its
    // incoming value.
    if (!IsSingleNumericChar(YText[YText.Len() - 1]))
    {
        int32 Cut = 0;
        if (YText.EndsWith(TEXT("wf")))
        {
            Mode = 1;
            Cut = 2;
        }
        else if (YText.EndsWith(TEXT("wm")))
        {
            Mode = 3;
            Cut = 2;
        }
        else if (YText[YText.Len() - 1] == 'f')
        {
            Mode = 0;
            Cut = 1;
        }
        else if (YText[YText.Len() - 1] == 'w')
        {
            Mode = 2;
            Cut = 1;
        }
        YText = TrimBothEnds(YText.Left(YText.Len() - Cut));
    }
    if (!YText.IsNumeric())
    {
        return false;
    }
    // The suffix stops the number conversion, so the text after the x is read as it is.
    Height = SizeFromDouble(FCharStringOps::Atod(*Copy + XPosition + 1));
    // Outputs are written only here, so a false return leaves Width, Height and WindowMode
    // unchanged; 1920x1080f gives 1920, 1080 and mode 0.
    Width = X;
    WindowMode = Mode;
    return true;
}

bool FParser::ScreenResolution(const TCHAR* Text, uint32& Width, uint32& Height)
{
    // With no suffix the mode stays 0, and any mode that is found is discarded.
    int32 WindowMode = 0;
    return ScreenResolution(Text, Width, Height, WindowMode);
}

FString FValueTextHelper::RemoveWhitespace(const FString& Text)
{
    FString Result;
    Result.Reserve(Text.Len());
    for (const TCHAR* Char = *Text; *Char != 0; ++Char)
    {
        // Whitespace is removed everywhere in the text, not only at the ends.
        if (!IsValueTextWhitespace(*Char))
        {
            Result.AppendChar(*Char);
        }
    }
    return Result;
}

bool FValueTextHelper::SkipWhitespace(const TCHAR*& Start, const TCHAR* End)
{
    while (Start < End && IsValueTextWhitespace(*Start))
    {
        ++Start;
    }
    // True when characters remain before End.
    return Start < End;
}

bool FValueTextHelper::IsValidFloat(const TCHAR* Start, const TCHAR* End)
{
    const auto SkipDigits = [&Start, End]()
    {
        while (Start < End && FCharStringOps::IsDigit(*Start))
        {
            ++Start;
        }
    };
    const auto SkipOne = [&Start, End](TCHAR A, TCHAR B)
    {
        if (Start < End && (*Start == A || *Start == B))
        {
            ++Start;
        }
    };

    // The accepted shape is whitespace, an optional sign, whitespace, digits, an optional point,
    // digits, an optional exponent marker with a sign, digits, an optional f, then whitespace. For
    // example, -2.5e+3f passes, and 1.2.3 fails because the second point is left over.
    if (!SkipWhitespace(Start, End))
    {
        return false;
    }
    SkipOne('+', '-');
    if (!SkipWhitespace(Start, End))
    {
        return false;
    }
    SkipDigits();
    SkipOne('.', '.');
    SkipDigits();
    if (Start < End && (*Start == 'e' || *Start == 'E'))
    {
        ++Start;
        SkipOne('+', '-');
    }
    SkipDigits();
    SkipOne('f', 'F');
    SkipWhitespace(Start, End);
    // Valid only when the whole range was consumed.
    return Start == End;
}

bool FValueTextHelper::IsValidFloat(const FString& Text)
{
    if (Text.IsEmpty())
    {
        return false;
    }
    return IsValidFloat(*Text, *Text + Text.Len());
}
