// UTF-8 to UTF-16 decoding for file contents, environment text and network bodies.
// Decoding never fails: an undecodable sequence gives one '?' and consumes only its lead
// byte, so the bytes after it are read again as leads. Nothing is read at or past End.
// Code points above 0xFFFF become a surrogate pair (two UTF-16 units).
#pragma once

#include "CoreTypes.h"

class FString;

// Reads one code point at Cursor and moves Cursor past what it consumed (at least one
// byte). Answers '?' for an invalid sequence. Three-byte forms of 0xD800, 0xDB7F, 0xDB80,
// 0xDBFF, 0xDC00, 0xDF80, 0xDFFF, 0xFFFE and 0xFFFF are refused; the other surrogate
// values pass as single units.
uint32 Utf8DecodeCodePoint(const uint8*& Cursor, const uint8* End);

// UTF-16 units that decoding ByteCount bytes produces (two for a code point above 0xFFFF).
int32 Utf8ConvertedLength(const uint8* Bytes, int32 ByteCount);

// Appends the decoded bytes to Out; a zero byte ends the text.
void Utf8AppendToString(const uint8* Bytes, int32 ByteCount, FString& Out);
