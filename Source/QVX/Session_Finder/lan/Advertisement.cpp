/*
 * Encodes and decodes the body of an advertisement: the name length, the name bytes and the two
 * counts. The total length and reserved bytes are not written here.
 */
#include "Session_Finder/lan/Advertisement.h"

#include "Containers/StringConv.h"
#include "Misc/CharStringOps.h"
#include "Session_Finder/lan/Net_Buffer.h"

void Write_Advertisement(Net_Buffer& Out, const FString& Name, int32 Players_count, int32 Max_players)
{
    // Strlen stops at the first zero character, so only the part of the name before it is
    // converted.
    const int32 Characters = FCharStringOps::Strlen(*Name);
    FWideToUtf8 Utf8(*Name, Characters, 0);
    const uint32 Bytes = static_cast<uint32>(Utf8.Length());
    Out.Write_UInt32(Bytes);
    Out.Write_Bytes(Utf8.Get(), Bytes);
    Out.Write_Int32(Players_count);
    Out.Write_Int32(Max_players);
}

bool Read_Advertisement(Net_Buffer& Buffer, Advertisement& Out)
{
    const uint8* Name_Bytes = nullptr;
    uint32 Name_Count = 0;
    Buffer.Read_String(Name_Bytes, Name_Count);
    Out.Name.Empty();
    if (Name_Count != 0)
    {
        uint32 Length = 0;
        while (Length < Name_Count && Name_Bytes[Length] != 0)
        {
            ++Length;
        }
        Out.Name.Reserve(static_cast<int32>(Length));
        for (uint32 Index = 0; Index < Length; ++Index)
        {
            const uint8 Byte = Name_Bytes[Index];
            Out.Name.AppendChar(Byte < 0x80 ? TCHAR(Byte) : TCHAR('?'));
        }
    }
    int32 Players_count = 0;
    int32 Max_players = 0;
    // The name is already set when a count is missing. The counts in Out change only when both
    // were read.
    if (!Buffer.Read_Int32(Players_count) || !Buffer.Read_Int32(Max_players))
    {
        return false;
    }
    Out.Players_count = Players_count;
    Out.Max_players = Max_players;
    return true;
}
