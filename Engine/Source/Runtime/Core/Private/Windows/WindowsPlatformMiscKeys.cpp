/*
 * Builds the key-name table in two parallel caller arrays: first a fixed list of named virtual
 * keys, then the layout-dependent OEM punctuation keys, each named by the character the current
 * keyboard layout gives it. An OEM key is added only when its character is missing from the
 * printable character map, so the two maps never name one character twice. Both stages share one
 * running count and stop at the caller's limit.
 */
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Win32User.h"

namespace
{
    // One named key: a virtual-key code and the name stored for it in the table.
    struct FFixedVirtualKey
    {
        uint16 Code;
        const TCHAR* Name;
    };

    const FFixedVirtualKey FixedVirtualKeys[] = {
        {0x01, TEXT("LeftMouseButton")}, {0x02, TEXT("RightMouseButton")}, {0x04, TEXT("MiddleMouseButton")},
        {0x05, TEXT("ThumbMouseButton")}, {0x06, TEXT("ThumbMouseButton2")},
        {0x08, TEXT("BackSpace")}, {0x09, TEXT("Tab")}, {0x0D, TEXT("Enter")}, {0x13, TEXT("Pause")},
        {0x14, TEXT("CapsLock")}, {0x1B, TEXT("Escape")}, {0x20, TEXT("SpaceBar")}, {0x21, TEXT("PageUp")},
        {0x22, TEXT("PageDown")}, {0x23, TEXT("End")}, {0x24, TEXT("Home")}, {0x25, TEXT("Left")},
        {0x26, TEXT("Up")}, {0x27, TEXT("Right")}, {0x28, TEXT("Down")}, {0x2D, TEXT("Insert")},
        {0x2E, TEXT("Delete")},
        {0x60, TEXT("NumPadZero")}, {0x61, TEXT("NumPadOne")}, {0x62, TEXT("NumPadTwo")}, {0x63, TEXT("NumPadThree")},
        {0x64, TEXT("NumPadFour")}, {0x65, TEXT("NumPadFive")}, {0x66, TEXT("NumPadSix")}, {0x67, TEXT("NumPadSeven")},
        {0x68, TEXT("NumPadEight")}, {0x69, TEXT("NumPadNine")},
        {0x6A, TEXT("Multiply")}, {0x6B, TEXT("Add")}, {0x6D, TEXT("Subtract")}, {0x6E, TEXT("Decimal")},
        {0x6F, TEXT("Divide")},
        {0x70, TEXT("F1")}, {0x71, TEXT("F2")}, {0x72, TEXT("F3")}, {0x73, TEXT("F4")}, {0x74, TEXT("F5")},
        {0x75, TEXT("F6")}, {0x76, TEXT("F7")}, {0x77, TEXT("F8")}, {0x78, TEXT("F9")}, {0x79, TEXT("F10")},
        {0x7A, TEXT("F11")}, {0x7B, TEXT("F12")},
        {0x90, TEXT("NumLock")}, {0x91, TEXT("ScrollLock")},
        {0xA0, TEXT("LeftShift")}, {0xA1, TEXT("RightShift")}, {0xA2, TEXT("LeftControl")},
        {0xA3, TEXT("RightControl")}, {0xA4, TEXT("LeftAlt")}, {0xA5, TEXT("RightAlt")},
        {0x5B, TEXT("LeftCommand")}, {0x5C, TEXT("RightCommand")},
    };

    // The OEM keys whose character depends on the keyboard layout, in the order they are asked.
    const uint16 OemVirtualKeys[] = {0xBA, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xBB, 0xBC, 0xBD, 0xBE, 0xE2};

    // Number of scratch slots handed to BuildCharacterKeyMap for the duplicate check in
    // BuildVirtualKeyMap.
    const uint32 CharacterMapCapacity = 256;

    // An OEM key's layout character, paired with the virtual-key code that produces it.
    struct FOemCharacter
    {
        uint16 Character;
        uint16 Code;
    };
}

uint32 FWindowsPlatformMisc::BuildVirtualKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings)
{
    // Any null array or a zero limit yields an empty map.
    if (KeyCodes == nullptr || KeyNames == nullptr || MaxMappings == 0)
    {
        return 0;
    }

    uint32 Count = 0;
    // Fixed entries are copied in table order and the rest are skipped once Count reaches
    // MaxMappings; with MaxMappings 10 only the first ten named keys appear and no OEM key fits.
    for (const FFixedVirtualKey& Entry : FixedVirtualKeys)
    {
        if (Count < MaxMappings)
        {
            KeyCodes[Count] = Entry.Code;
            KeyNames[Count] = Entry.Name;
            ++Count;
        }
    }

    // Character -> code in the order the characters first appear; a character produced by two
    // keys keeps the later key.
    TArray<FOemCharacter> OemCharacters;
    for (const uint16 Code : OemVirtualKeys)
    {
        // MAPVK_VK_TO_CHAR gives the key's unshifted character under the current layout; zero
        // means the key produces none, so it is skipped.
        const uint16 Character = uint16(MapVirtualKeyW(Code, MAPVK_VK_TO_CHAR) & 0xFFFF);
        if (Character == 0)
        {
            continue;
        }
        bool bFound = false;
        for (FOemCharacter& Existing : OemCharacters)
        {
            if (Existing.Character == Character)
            {
                Existing.Code = Code;
                bFound = true;
                break;
            }
        }
        if (!bFound)
        {
            OemCharacters.Add(FOemCharacter{Character, Code});
        }
    }

    uint16 CharCodes[CharacterMapCapacity];
    FString CharNames[CharacterMapCapacity];
    // The printable map is built here so that characters it already names can be left out of the
    // OEM entries.
    const uint32 CharCount = BuildCharacterKeyMap(CharCodes, CharNames, CharacterMapCapacity);

    for (const FOemCharacter& Entry : OemCharacters)
    {
        bool bInCharacterMap = false;
        for (uint32 Index = 0; Index < CharCount; ++Index)
        {
            if (CharCodes[Index] == Entry.Character)
            {
                bInCharacterMap = true;
                break;
            }
        }
        // An OEM character is added only when the character map lacks it and room remains, and its
        // name is the single character itself.
        if (!bInCharacterMap && Count < MaxMappings)
        {
            KeyCodes[Count] = Entry.Code;
            KeyNames[Count] = FString::FromChar(TCHAR(Entry.Character));
            ++Count;
        }
    }
    return Count;
}

uint32 FWindowsPlatformMisc::BuildCharacterKeyMap(uint16* CharCodes, FString* CharNames, uint32 MaxMappings)
{
    return FGenericPlatformMisc::BuildPrintableKeyMap(CharCodes, CharNames, MaxMappings, true, false);
}
