/*
 * Maps platform key codes and character codes to FKey values through a singleton built on first
 * use. Building asks the platform for up to 256 virtual-key and character entries. It registers
 * any virtual-key name the key table lacks, and keeps a character entry only when its name already
 * has a description. It therefore depends on EKeys::BuildKeyTable having filled the table, and
 * that function calls Get as its last step. FindKey looks in the key-code map before the character
 * map.
 */
#include "InputCoreTypes.h"

#include "HAL/PlatformMisc.h"

TSharedPtr<FKeyCodeLookup> FKeyCodeLookup::Singleton;

FKeyCodeLookup& FKeyCodeLookup::Get()
{
    // The instance is created on the first call and kept for the rest of the run, so the maps are
    // built only once.
    if (!Singleton.IsValid())
    {
        Singleton = TSharedPtr<FKeyCodeLookup>(new FKeyCodeLookup());
    }
    return *Singleton;
}

FKeyCodeLookup::FKeyCodeLookup()
{
    BuildMaps();
}

FKeyCodeLookup::~FKeyCodeLookup()
{
    KeyCodeMap.Empty();
    CharCodeMap.Empty();
}

void FKeyCodeLookup::BuildMaps()
{
    const uint32 MaxKeyMapping = 256;
    uint16 CharCodes[MaxKeyMapping];
    FString CharNames[MaxKeyMapping];
    uint16 KeyCodes[MaxKeyMapping];
    FString KeyNames[MaxKeyMapping];

    uint32 CharCount = FPlatformMisc::BuildCharacterKeyMap(CharCodes, CharNames, MaxKeyMapping);
    uint32 KeyCount = FPlatformMisc::BuildVirtualKeyMap(KeyCodes, KeyNames, MaxKeyMapping);
    // The platform's count may exceed the capacity; clamping keeps both loops inside the 256-entry
    // arrays.
    if (CharCount > MaxKeyMapping)
    {
        CharCount = MaxKeyMapping;
    }
    if (KeyCount > MaxKeyMapping)
    {
        KeyCount = MaxKeyMapping;
    }

    // Virtual keys run first, so a name registered here already counts as described in the
    // character loop below.
    for (uint32 Index = 0; Index < KeyCount; ++Index)
    {
        const FKey Key(*KeyNames[Index]);
        if (!EKeys::FindKeyInfo(Key).IsValid())
        {
            // Keys of the platform the table lacks (national layout characters) are named and
            // shown by their own character.
            EKeys::RegisterKey(FKeyInfo(Key, FKeyTextAttribute(Key.GetDisplayText()), EKeyInfoFlags::NoFlags));
        }
        KeyCodeMap.Add(KeyCodes[Index], Key);
    }

    for (uint32 Index = 0; Index < CharCount; ++Index)
    {
        const FKey Key(*CharNames[Index]);
        // Character names with no description are dropped rather than registered.
        if (Key.IsValid() && EKeys::FindKeyInfo(Key).IsValid())
        {
            CharCodeMap.Add(CharCodes[Index], Key);
        }
    }
}

FKey FKeyCodeLookup::FindKey(uint16 KeyCode, uint16 CharCode) const
{
    // The key code takes precedence: when both codes have entries, the character code is ignored.
    if (const FKey* Found = KeyCodeMap.Find(KeyCode))
    {
        return *Found;
    }
    if (const FKey* Found = CharCodeMap.Find(CharCode))
    {
        return *Found;
    }
    return EKeys::NoKey;
}
