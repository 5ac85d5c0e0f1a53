// The advertisement datagram: total length (uint32, header included), two reserved bytes,
// the name's byte length N (uint32), N bytes of UTF-8 name, players count and maximum
// players (int32); all little-endian.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class Net_Buffer;

// A fresh advertisement: Name converted to UTF-8 up to its first zero character (a unit
// the converter cannot encode becomes '?'), then the two counts.
void Write_Advertisement(Net_Buffer& Out, const FString& Name, int32 Players_count, int32 Max_players);

struct Advertisement
{
    FString Name;
    int32 Players_count = 0;
    int32 Max_players = 0;
};

// Reads a received advertisement. The name keeps its bytes up to the first zero byte,
// each byte of 0x80 or more shown as '?'; a name that does not fit reads as empty. False
// when the counts cannot be read (the datagram is too short, or its name length runs past
// its end): such a datagram carries no entry.
bool Read_Advertisement(Net_Buffer& Buffer, Advertisement& Out);
