// Reads one token of a property's text form.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

// Reads a token starting at Buffer into Out (replacing its contents). A token is a
// double-quoted string, with backslash escapes \" \' \\ \n \r and \xNN (two hexadecimal
// digits), or a run of letters, digits, '+', '-' and '_' (plus '.', '/' and ':' when
// bDottedNames). Returns the position after the token, or null when a quoted string meets a
// line break or the end of the text before its closing quote, or holds a bad escape. Text
// that starts with no token character gives an empty token and the unchanged position.
const TCHAR* ReadPropertyToken(const TCHAR* Buffer, FString& Out, bool bDottedNames);
