/*
 * Fills two parallel caller arrays with printable key characters and their names: the digits, then
 * upper-case and lower-case letters if asked for, then punctuation and four accented letters.
 * Entries past MaxMappings are dropped without error, and the count actually written is returned.
 */
#include "GenericPlatform/GenericPlatformMisc.h"

#include "Containers/String.h"

namespace
{
    // Codes and Names are filled at the same index; Count is also the return value.
    struct FPrintableKeyWriter
    {
        uint16* Codes;
        FString* Names;
        uint32 Capacity;
        uint32 Count = 0;

        void Add(TCHAR Character, const TCHAR* Name)
        {
            // When the arrays are full, any further entries are ignored, so a short capacity keeps
            // the earliest entries in the order they are added.
            if (Count < Capacity)
            {
                Codes[Count] = uint16(Character);
                Names[Count] = Name;
                ++Count;
            }
        }
    };
}

// The full set is 10 digits, 26 upper-case, 26 lower-case and 26 other keys, so 88 entries; with
// neither letter case it is 36. For example, MaxMappings 15 with upper case gives the digits and
// then A to E.
uint32 FGenericPlatformMisc::BuildPrintableKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings,
                                                  bool bMapUppercaseKeys, bool bMapLowercaseKeys)
{
    // Missing arrays would be written through; treat them as no room at all.
    if (KeyCodes == nullptr || KeyNames == nullptr)
    {
        return 0;
    }
    FPrintableKeyWriter Writer{KeyCodes, KeyNames, MaxMappings};

    static const TCHAR* const DigitNames[] = {TEXT("Zero"), TEXT("One"), TEXT("Two"), TEXT("Three"), TEXT("Four"),
                                              TEXT("Five"), TEXT("Six"), TEXT("Seven"), TEXT("Eight"), TEXT("Nine")};
    for (int32 Index = 0; Index < 10; ++Index)
    {
        Writer.Add(TCHAR('0' + Index), DigitNames[Index]);
    }

    static const TCHAR* const LetterNames[] = {
        TEXT("A"), TEXT("B"), TEXT("C"), TEXT("D"), TEXT("E"), TEXT("F"), TEXT("G"), TEXT("H"), TEXT("I"),
        TEXT("J"), TEXT("K"), TEXT("L"), TEXT("M"), TEXT("N"), TEXT("O"), TEXT("P"), TEXT("Q"), TEXT("R"),
        TEXT("S"), TEXT("T"), TEXT("U"), TEXT("V"), TEXT("W"), TEXT("X"), TEXT("Y"), TEXT("Z")};
    if (bMapUppercaseKeys)
    {
        for (int32 Index = 0; Index < 26; ++Index)
        {
            Writer.Add(TCHAR('A' + Index), LetterNames[Index]);
        }
    }
    if (bMapLowercaseKeys)
    {
        for (int32 Index = 0; Index < 26; ++Index)
        {
            // Lower-case letters reuse the upper-case names, so both 'a' and 'A' are named "A".
            Writer.Add(TCHAR('a' + Index), LetterNames[Index]);
        }
    }

    Writer.Add(';', TEXT("Semicolon"));
    Writer.Add('=', TEXT("Equals"));
    Writer.Add(',', TEXT("Comma"));
    Writer.Add('-', TEXT("Hyphen"));
    Writer.Add('.', TEXT("Period"));
    Writer.Add('/', TEXT("Slash"));
    Writer.Add('`', TEXT("Tilde"));
    Writer.Add('[', TEXT("LeftBracket"));
    Writer.Add('\\', TEXT("Backslash"));
    Writer.Add(']', TEXT("RightBracket"));
    Writer.Add('\'', TEXT("Apostrophe"));
    Writer.Add(' ', TEXT("SpaceBar"));
    Writer.Add('&', TEXT("Ampersand"));
    Writer.Add('*', TEXT("Asterix"));
    Writer.Add('^', TEXT("Caret"));
    Writer.Add(':', TEXT("Colon"));
    Writer.Add('$', TEXT("Dollar"));
    Writer.Add('!', TEXT("Exclamation"));
    Writer.Add('(', TEXT("LeftParantheses"));
    Writer.Add(')', TEXT("RightParantheses"));
    Writer.Add('"', TEXT("Quote"));
    Writer.Add('_', TEXT("Underscore"));
    // The accented letters are given as code points, and all fit in the 16-bit code slot.
    Writer.Add(TCHAR(0x00E0), TEXT("A_AccentGrave"));
    Writer.Add(TCHAR(0x00E7), TEXT("C_Cedille"));
    Writer.Add(TCHAR(0x00E9), TEXT("E_AccentAigu"));
    Writer.Add(TCHAR(0x00E8), TEXT("E_AccentGrave"));
    return Writer.Count;
}
