/*
 * Checks how the key-code look-up turns a key code and a character code into a key. The key code
 * is tried first, then the character, and NoKey comes back when neither matches. One test walks
 * every fixed key code. Another shows that a layout character with no key of its own comes back as
 * a new, known key named by that character.
 */
#include "InputCoreTypes.h"
#include "KeyTestSupport.h"

#include <gtest/gtest.h>

TEST(KeyCodeLookupTest, KeyCodeWinsThenCharacterThenNone)
{
    // The key table must be built on the test layout first; every test here calls this, and only
    // the first call does the work.
    EnsureKeyTableBuilt();
    const FKeyCodeLookup& Lookup = FKeyCodeLookup::Get();
    struct FLookupCase
    {
        uint16 KeyCode;
        uint16 CharCode;
        const FKey* Expected;
    };
    // Traced: {0x0D, 'Q'} finds Enter through the key code and never reads 'Q'; {0x41, 'A'} misses
    // on the key code and finds A through 'A'; {0x00, 'a'} misses both and gives NoKey.
    const FLookupCase Cases[] = {
        {0x0D, 'Q', &EKeys::Enter},        // both mapped: the key code wins
        {0x0D, 0, &EKeys::Enter},
        {0x41, 'A', &EKeys::A},            // letters have no virtual-key entry
        {0x00, 'Z', &EKeys::Z},
        {0x00, '7', &EKeys::Seven},
        {0x00, ' ', &EKeys::SpaceBar},
        {0x00, '\\', &EKeys::Backslash},
        {0x00, 0x00E9, &EKeys::E_AccentAigu},
        {0x00, 'a', &EKeys::NoKey},        // the character map has capitals only
        {0xFF, 0xFFFF, &EKeys::NoKey},
        {0x10, 0, &EKeys::NoKey},          // the undivided shift code has no entry
    };
    for (const FLookupCase& Case : Cases)
    {
        // Names the failing case, since the loop runs every case even after a failed EXPECT.
        SCOPED_TRACE(testing::Message() << "key code " << Case.KeyCode << " char " << Case.CharCode);
        const FKey Found = Lookup.FindKey(Case.KeyCode, Case.CharCode);
        EXPECT_EQ(Found, *Case.Expected);
    }
    // NoKey is also the invalid key, so a miss on both codes reads as not valid.
    EXPECT_FALSE(Lookup.FindKey(0xFF, 'a').IsValid());
}

TEST(KeyCodeLookupTest, EveryFixedVirtualKeyFindsItsKey)
{
    EnsureKeyTableBuilt();
    struct FVirtualKeyCase
    {
        uint16 Code;
        const FKey* Key;
    };
    const FVirtualKeyCase Cases[] = {
        {0x01, &EKeys::LeftMouseButton}, {0x02, &EKeys::RightMouseButton}, {0x04, &EKeys::MiddleMouseButton},
        {0x05, &EKeys::ThumbMouseButton}, {0x06, &EKeys::ThumbMouseButton2}, {0x08, &EKeys::BackSpace},
        {0x09, &EKeys::Tab}, {0x0D, &EKeys::Enter}, {0x13, &EKeys::Pause}, {0x14, &EKeys::CapsLock},
        {0x1B, &EKeys::Escape}, {0x20, &EKeys::SpaceBar}, {0x21, &EKeys::PageUp}, {0x22, &EKeys::PageDown},
        {0x23, &EKeys::End}, {0x24, &EKeys::Home}, {0x25, &EKeys::Left}, {0x26, &EKeys::Up},
        {0x27, &EKeys::Right}, {0x28, &EKeys::Down}, {0x2D, &EKeys::Insert}, {0x2E, &EKeys::Delete},
        {0x60, &EKeys::NumPadZero}, {0x61, &EKeys::NumPadOne}, {0x62, &EKeys::NumPadTwo},
        {0x63, &EKeys::NumPadThree}, {0x64, &EKeys::NumPadFour}, {0x65, &EKeys::NumPadFive},
        {0x66, &EKeys::NumPadSix}, {0x67, &EKeys::NumPadSeven}, {0x68, &EKeys::NumPadEight},
        {0x69, &EKeys::NumPadNine}, {0x6A, &EKeys::Multiply}, {0x6B, &EKeys::Add}, {0x6D, &EKeys::Subtract},
        {0x6E, &EKeys::Decimal}, {0x6F, &EKeys::Divide}, {0x70, &EKeys::F1}, {0x71, &EKeys::F2},
        {0x72, &EKeys::F3}, {0x73, &EKeys::F4}, {0x74, &EKeys::F5}, {0x75, &EKeys::F6}, {0x76, &EKeys::F7},
        {0x77, &EKeys::F8}, {0x78, &EKeys::F9}, {0x79, &EKeys::F10}, {0x7A, &EKeys::F11}, {0x7B, &EKeys::F12},
        {0x90, &EKeys::NumLock}, {0x91, &EKeys::ScrollLock}, {0xA0, &EKeys::LeftShift},
        {0xA1, &EKeys::RightShift}, {0xA2, &EKeys::LeftControl}, {0xA3, &EKeys::RightControl},
        {0xA4, &EKeys::LeftAlt}, {0xA5, &EKeys::RightAlt}, {0x5B, &EKeys::LeftCommand},
        {0x5C, &EKeys::RightCommand},
    };
    const FKeyCodeLookup& Lookup = FKeyCodeLookup::Get();
    for (const FVirtualKeyCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "virtual key " << Case.Code);
        // Character code 0 leaves only the key-code path, so each match here comes from the fixed
        // key-code entries.
        const FKey Found = Lookup.FindKey(Case.Code, 0);
        EXPECT_EQ(Found, *Case.Key);
        // Each fixed entry must also have a record in the key table, or IsKnown fails.
        EXPECT_TRUE(Found.IsKnown());
    }
}

TEST(KeyCodeLookupTest, LayoutCharacterWithoutKeyBecomesKnownKey)
{
    EnsureKeyTableBuilt();
    // Character code 0 leaves the layout key code as the only route; 0xBA is not among the fixed
    // entries, so the key can only come from the test layout's character.
    const FKey Found = FKeyCodeLookup::Get().FindKey(TestLayoutOemKey, 0);
    const FString Expected = FString::FromChar(TestLayoutOemCharacter);
    // The key's name and its display text are both that one character, compared with letter case
    // kept.
    EXPECT_TRUE(Found.ToString().Equals(Expected, ESearchCase::CaseSensitive));
    EXPECT_TRUE(Found.IsKnown());
    EXPECT_TRUE(Found.GetDisplayText().ToString().Equals(Expected, ESearchCase::CaseSensitive));
    EXPECT_TRUE(Found.IsBindableInScript());
    EXPECT_FALSE(Found.IsMouse() || Found.IsGamepad() || Found.IsModifier() || Found.HasScalarAxis()
                 || Found.HasVectorAxis());
    // The character is not in the character map: only known keys are.
    EXPECT_FALSE(FKeyCodeLookup::Get().FindKey(0, uint16(TestLayoutOemCharacter)).IsValid());
}
