// Helpers that pick values out of free-form text such as the command line.
#pragma once

#include "CoreTypes.h"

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
};

// A text read as a bool: "True", "Yes" and "On" are true, "False", "No" and "Off" false
// (ignoring case); any other text is true when its integer value is not 0.
bool ParseBoolText(const TCHAR* Text);
