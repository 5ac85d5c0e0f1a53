// UTF-8 to UTF-16 decoding for the file and environment readers. Invalid input never
// fails: each undecodable lead byte becomes one '?', and nothing is read past End.
#pragma once

#include "CoreTypes.h"

class FString;

// Reads one code point at Cursor and moves Cursor past what it consumed (at least one byte).
// Answers '?' for an invalid sequence, consuming only its lead byte.
uint32 Utf8DecodeCodePoint(const uint8*& Cursor, const uint8* End);

// Appends the decoded bytes to Out: code points above 0xFFFF become a single '?', and a zero
// byte ends the text.
void Utf8AppendToString(const uint8* Bytes, int32 ByteCount, FString& Out);
