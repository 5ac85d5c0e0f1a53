// Builds a command line from arbitrary program arguments (UTF-8, separated by zero bytes,
// joined as the program entry joins them), stores it and reads it with every command-line
// helper: switches, values of every type, tokens, lines, localized-text literals and screen
// resolutions. Nothing may crash or read past the line; a token loop must advance and end;
// a buffer read must stay inside its buffer and be terminated.
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"
#include "UObject/NameTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    [[noreturn]] void Fail(const char* What)
    {
        std::fprintf(stderr, "command line fault: %s\n", What);
        std::abort();
    }

    // The keys include an empty key, a bare "=" and a key that opens a quote, so the value readers
    // meet degenerate matches.
    const TCHAR* const Keys[] = {TEXT("Port="), TEXT("-ResX="), TEXT("Name="), TEXT("="), TEXT("\"Map="), TEXT("")};
    // The switches include an empty one, a lone dash and one containing a space.
    const TCHAR* const Switches[] = {TEXT("nullrhi"), TEXT("stdout"), TEXT(""), TEXT("-"), TEXT("a b")};

    // Passes only if a zero terminator appears within the first Size characters.
    void CheckBuffer(const TCHAR* Buffer, int32 Size)
    {
        for (int32 Index = 0; Index < Size; ++Index)
        {
            if (Buffer[Index] == 0)
            {
                return;
            }
        }
        Fail("a buffer read left its buffer unterminated");
    }

    void ReadEverything(const TCHAR* Line)
    {
        for (const TCHAR* Switch : Switches)
        {
            (void)FParser::Param(Line, Switch);
        }
        for (const TCHAR* Key : Keys)
        {
            // An 8-character buffer forces most values to be cut. The check then demands that a
            // terminator lands inside it.
            TCHAR Small[8];
            if (FParser::Value(Line, Key, Small, 8))
            {
                CheckBuffer(Small, 8);
            }
            FString Text;
            FParser::Value(Line, Key, Text, false);
            FName Name;
            FParser::Value(Line, Key, Name);
            uint8 Byte = 0;
            int32 Int = 0;
            uint32 UInt = 0;
            float Float = 0;
            bool bOn = false;
            FParser::Value(Line, Key, Byte);
            FParser::Value(Line, Key, Int);
            FParser::Value(Line, Key, UInt);
            FParser::Value(Line, Key, Float);
            FParser::Bool(Line, Key, bOn);
            FText Localized;
            FParser::Value(Line, Key, Localized, TEXT("Ns"));
        }
        (void)FParser::ToBool(Line);
        (void)FParser::HexValue(Line);
        FText Literal;
        FParser::LocalizedText(Line, Literal);
        FParser::LocalizedText(Line, Literal, TEXT("Ns"));
        uint32 Width = 0;
        uint32 Height = 0;
        int32 Mode = -1;
        FParser::ScreenResolution(Line, Width, Height, Mode);

        // Points at the terminator. Readers may stop there but never beyond.
        const TCHAR* const End = Line + std::char_traits<TCHAR>::length(Line);
        for (int Escape = 0; Escape < 2; ++Escape)
        {
            const TCHAR* Cursor = Line;
            for (;;)
            {
                const TCHAR* Before = Cursor;
                // A 6-character token buffer, so long tokens have to be truncated and still
                // terminated.
                TCHAR Token[6];
                if (!FParser::Token(&Cursor, Token, 6, Escape != 0))
                {
                    break;
                }
                CheckBuffer(Token, 6);
                // A successful token read that does not advance would loop forever, so it is
                // treated as a fault.
                if (Cursor <= Before || Cursor > End)
                {
                    Fail("a token read did not advance or ran past the line");
                }
            }
            Cursor = Line;
            FString Whole;
            while (FParser::Token(&Cursor, Whole, Escape != 0))
            {
                if (Cursor > End)
                {
                    Fail("a token read ran past the line");
                }
            }
        }
        const TCHAR* Cursor = Line;
        FString LineText;
        int Lines = 0;
        // The line count caps the loop at 100000, so a reader that stops advancing ends the run
        // instead of hanging it.
        while (FParser::ReadLine(&Cursor, LineText) && ++Lines < 100000)
        {
            if (Cursor > End)
            {
                Fail("a line read ran past the text");
            }
        }
        Cursor = Line;
        int32 Consumed = 0;
        Lines = 0;
        while (FParser::ReadLogicalLine(&Cursor, LineText, Consumed) && ++Lines < 100000)
        {
            if (Cursor > End)
            {
                Fail("a logical line read ran past the text");
            }
        }
        Cursor = Line;
        // These three readers share one cursor, chained as a command would be parsed. The bounds
        // are checked once after all three.
        FParser::SkipWhitespaceAndComments(&Cursor);
        FParser::Command(&Cursor, TEXT("open"));
        FString Identifier;
        FParser::IdentifierToken(&Cursor, Identifier);
        if (Cursor > End)
        {
            Fail("a reader ran past the text");
        }
        const TCHAR* Arguments = FCommandLine::SkipExecutableName(Line);
        if (Arguments < Line || Arguments > End)
        {
            Fail("the executable name was skipped to outside the line");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Inputs over 20000 bytes are skipped to keep each run short.
    if (Size > 20000)
    {
        return 0;
    }
    FString CmdLine;
    size_t Start = 0;
    // Running to Index == Size emits the last argument even without a trailing zero. Consecutive
    // zeros give empty arguments, which still add a separating space. For example, the bytes a, 0,
    // then "b c" build: a "b c".
    for (size_t Index = 0; Index <= Size; ++Index)
    {
        if (Index < Size && Data[Index] != 0)
        {
            continue;
        }
        const std::string Argument(reinterpret_cast<const char*>(Data) + Start, Index - Start);
        Start = Index + 1;
        const FUtf8ToWide Wide(Argument.c_str());
        const FString Text(Wide.Length(), Wide.Get());
        if (!CmdLine.IsEmpty())
        {
            CmdLine += TEXT(" ");
        }
        // Only arguments containing a space are quoted. Other characters, quotes included, pass
        // through as they are.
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
    // An en dash on the command line is a deliberate fatal error.
    if (CmdLine.FindChar(TCHAR(0x2013)) != INDEX_NONE)
    {
        return 0;
    }
    FCommandLine::Set(*CmdLine);
    // Reads the line as stored and then the built string itself, so both buffers go through every
    // reader.
    ReadEverything(FCommandLine::Get());
    ReadEverything(*CmdLine);
    return 0;
}
