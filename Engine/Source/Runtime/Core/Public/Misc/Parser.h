// Helpers that pick values out of free-form text: the command line, ini values, console
// command lines, URL options and descriptor texts.
//
// Every key look-up goes through FCharStringOps::FindWordStart, so a key only matches at
// the start of a word ("Port=" is found in "-Port=1" and "x Port=1", not in "MyPort=1").
// No reader raises an error or logs: each reports success as a bool. A stream argument
// points at a text position that the reader advances in place.
#pragma once

#include "CoreTypes.h"

class FName;
class FString;
class FText;

struct FParser
{
    // Working buffers of the value readers, terminator included; longer values are cut.
    enum
    {
        StringValueBufferSize = 4096,
        NameValueBufferSize = 1024,
        BoolValueBufferSize = 16,
        TokenBufferSize = 1024,
    };

    // Finds Key (normally ending in '=') at a word start, ignoring case, and copies the value
    // after it into Value (at most Size - 1 characters, always terminated). A value written
    // Key="..." or a pair enclosed as a whole in quotes ("Key=...", also "-Key=...") runs to
    // the next quote; otherwise it ends at whitespace, and with bStopOnComma at a comma.
    // False, with Value untouched, when the key is missing.
    static bool Value(const TCHAR* Stream, const TCHAR* Key, TCHAR* Value, int32 Size, bool bStopOnComma = true);
    // The same rule into a string, through a buffer of StringValueBufferSize characters.
    static bool Value(const TCHAR* Stream, const TCHAR* Key, FString& Value, bool bStopOnComma = true);
    // The same rule into a name (NameValueBufferSize characters, cut at a comma); the name is
    // added to the name table when new.
    static bool Value(const TCHAR* Stream, const TCHAR* Key, FName& Value);
    // Decimal numbers after the key, read as the C library reads them (leading whitespace,
    // optional sign, 0 when no digit follows). A missing key leaves Value untouched.
    // The 8-bit form stores the low 8 bits in any case and is true only when they are
    // non-zero or a digit follows the key directly.
    static bool Value(const TCHAR* Stream, const TCHAR* Key, uint8& Value);
    static bool Value(const TCHAR* Stream, const TCHAR* Key, int32& Value);
    // A leading minus negates modulo 2^32; larger values saturate.
    static bool Value(const TCHAR* Stream, const TCHAR* Key, uint32& Value);
    static bool Value(const TCHAR* Stream, const TCHAR* Key, float& Value);
    // A localized-text literal after the key (see LocalizedText).
    static bool Value(const TCHAR* Stream, const TCHAR* Key, FText& Value, const TCHAR* Namespace = nullptr);

    // The value after Key (cut at whitespace or a comma) read with ToBool; false, with OnOff
    // untouched, when the key is missing.
    static bool Bool(const TCHAR* Stream, const TCHAR* Key, bool& OnOff);
    // "True", "Yes", "On" and the localized "True" and "Yes" are true; "False", "No", "Off"
    // and the localized "False" and "No" are false (ignoring case); any other text is true
    // when its integer value is not 0.
    static bool ToBool(const TCHAR* Text);

    // True when the switch Param stands in Stream as a word of its own, introduced by '-'
    // or '/', compared ignoring case and followed by the end of the text or whitespace:
    // "-nullrhi" and "/NULLRHI" hold the switch "nullrhi"; "-nullrhiX", a bare "nullrhi"
    // and "-nullrhi=1" do not.
    static bool Param(const TCHAR* Stream, const TCHAR* Param);

    // Skips blanks and tabs (this stays even without a match), then true when the text
    // begins with the word Match, ignoring case, and no letter or digit follows it. On a
    // match the stream moves past the word and the blanks and tabs after it.
    static bool Command(const TCHAR** Stream, const TCHAR* Match);

    // Skips whitespace, line breaks and ';' comments up to the next significant character.
    static void SkipWhitespaceAndComments(const TCHAR** Stream);

    // Reads one token after leading whitespace: a quoted text (quotes removed), or a run of
    // non-whitespace that may hold a quoted part with blanks (its quotes kept). With
    // bUseEscape a backslash takes the next character literally. The buffer form stores at
    // most Size - 1 characters and always terminates; an unquoted token is consumed whole
    // even when cut. True when something was stored.
    static bool Token(const TCHAR** Stream, TCHAR* Result, int32 Size, bool bUseEscape);
    static bool Token(const TCHAR** Stream, FString& Result, bool bUseEscape);
    // The token through a buffer of TokenBufferSize characters; empty when none was read.
    static FString Token(const TCHAR** Stream, bool bUseEscape);
    // Letters, digits and underscores after leading whitespace.
    static bool IdentifierToken(const TCHAR** Stream, FString& Result);

    // Hexadecimal digits to a value; any other character counts as digit 0. Wraps at 2^32.
    static uint32 HexValue(const TCHAR* Text);

    // Reads one line and moves past its end. Unless bExact, "//" starts a comment that is
    // dropped and '|' (outside quotes) ends the line, and every following line break and
    // '|' is skipped. True while text remains or something was read. The buffer form takes
    // at most Size - 1 characters and leaves the rest of a longer line in the stream.
    static bool ReadLine(const TCHAR** Stream, FString& Result, bool bExact = false);
    static bool ReadLine(const TCHAR** Stream, TCHAR* Result, int32 Size, bool bExact = false);
    // Reads one logical line: line breaks inside braces and after a backslash join the
    // physical lines with a blank, and the braces themselves are dropped. LinesConsumed
    // counts the physical lines read.
    static bool ReadLogicalLine(const TCHAR** Stream, FString& Result, int32& LinesConsumed, bool bExact = false);

    // Parses NSLOCTEXT("Namespace", "Key", "Source") or, when Namespace is given,
    // LOCTEXT("Key", "Source"). The result is the localized text when the localization
    // tables hold the key, else a culture-invariant text of the source. Out is written
    // only on success.
    static bool LocalizedText(const TCHAR* Text, FText& Out, const TCHAR* Namespace = nullptr);

    // Parses "<width>x<height>" with an optional mode suffix: "f" full screen (0), "wf"
    // windowed full screen (1), "w" windowed (2), "wm" windowed mirror (3); without one
    // WindowMode keeps its value. Negative sizes become 0. Outputs are written only on
    // success.
    static bool ScreenResolution(const TCHAR* Text, uint32& Width, uint32& Height, int32& WindowMode);
    static bool ScreenResolution(const TCHAR* Text, uint32& Width, uint32& Height);
};

// Checks the configuration cache uses when it compares configured values. Whitespace
// here is the C whitespace set plus U+0085, U+2028 and U+2029.
struct FValueTextHelper
{
    static FString RemoveWhitespace(const FString& Text);
    // Advances Start over whitespace while Start < End; true when text remains.
    static bool SkipWhitespace(const TCHAR*& Start, const TCHAR* End);
    // Loose float syntax: optional sign, digits, point, digits, exponent, 'f', with
    // whitespace around; no digit is required anywhere.
    static bool IsValidFloat(const TCHAR* Start, const TCHAR* End);
    // False for an empty string.
    static bool IsValidFloat(const FString& Text);
};
