// Helpers that pick values out of free-form text such as the command line.
#pragma once

#include "CoreTypes.h"

class FString;

struct FParser
{
    // True when the switch Param stands in Stream as a word of its own, introduced by '-'
    // or '/', compared ignoring case and followed by the end of the text or whitespace:
    // "-nullrhi" and "/NULLRHI" hold the switch "nullrhi"; "-nullrhiX", a bare "nullrhi"
    // and "-nullrhi=1" do not.
    static bool Param(const TCHAR* Stream, const TCHAR* Param);

    // True when the text at Stream (after blanks and tabs) begins with the word Match,
    // ignoring case, and the character after it is no letter or digit. On a match Stream
    // moves past the word and the blanks and tabs that follow; otherwise it is unchanged.
    static bool Command(const TCHAR** Stream, const TCHAR* Match);

    // Finds Match (a key such as "Delay=") in Stream ignoring case at the start of a word
    // and reads the decimal integer after it into Value. False, with Value unchanged, when
    // the key is absent.
    static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& Value);
    // Finds Key (normally ending in '=') at a word start, ignoring case, and copies the value
    // after it into Value (at most Size - 1 characters, always terminated). A value written
    // Key="..." or a pair enclosed as a whole in quotes ("Key=...", also -"Key=...") runs to
    // the next quote; otherwise it ends at whitespace, and with bStopOnComma at a comma.
    // False, with Value untouched, when the key is missing.
    static bool Value(const TCHAR* Stream, const TCHAR* Key, TCHAR* Value, int32 Size, bool bStopOnComma = true);
    // The same into a string, with a working buffer of 4096 characters.
    static bool Value(const TCHAR* Stream, const TCHAR* Key, FString& Value, bool bStopOnComma = true);
};

// A text read as a bool: "True", "Yes" and "On" are true, "False", "No" and "Off" false
// (ignoring case); any other text is true when its integer value is not 0.
bool ParseBoolText(const TCHAR* Text);
