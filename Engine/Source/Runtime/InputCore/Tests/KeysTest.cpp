/*
 * Checks the key table and the key values built from it: display texts and kind flags of sample
 * keys, counts per group over the whole table, gamepad labels under each label style, keys with no
 * record, replacing a record, and reading keys from text and from old saved tags. Two tests change
 * global state, the label style or the Escape record, and put it back before they end. This
 * matters because every test shares one table built once by EnsureKeyTableBuilt.
 */
#include "InputCoreTypes.h"
#include "KeyTestSupport.h"

#include "Serialization/Archive.h"
#include "UObject/SavedPropertyTag.h"
#include "UObject/VantorNames.h"

#include <gtest/gtest.h>

namespace
{
    // Case-sensitive equality, so a display text that differs only in letter case still fails.
    bool SameString(const FString& A, const TCHAR* B)
    {
        return A.Equals(FString(B), ESearchCase::CaseSensitive);
    }

    // Bit flags OR-ed per case; each bit names a predicate that must be true, except NotBindable,
    // which asks for IsBindableInScript to be false.
    enum EExpect : uint8
    {
        None = 0,
        Mouse = 1,
        Gamepad = 2,
        Modifier = 4,
        Scalar = 8,
        Vector = 16,
        NotBindable = 32,
    };

    enum class ETextKind
    {
        Localized,   // registered in "InputKeys" under the key's name
        Invariant,   // culture-invariant one-character text
        Getter,      // produced by the gamepad label getter
    };

    struct FDisplayCase
    {
        const FKey* Key;
        const TCHAR* Text;
        ETextKind Kind;
        uint8 Expect;
    };

    // One case per kind of key: named keys, one-character keys, gamepad keys with and without a
    // label getter, motion keys, touches and gestures. Expect lists every flag the key must have,
    // so None asks for all predicates false and the key bindable.
    const FDisplayCase DisplayCases[] = {
        {&EKeys::MouseX, TEXT("Mouse X"), ETextKind::Localized, Mouse | Scalar},
        {&EKeys::MouseY, TEXT("Mouse Y"), ETextKind::Localized, Mouse | Scalar},
        {&EKeys::MouseScrollDown, TEXT("Mouse Wheel Down"), ETextKind::Localized, Mouse},
        {&EKeys::LeftMouseButton, TEXT("Left Mouse Button"), ETextKind::Localized, Mouse},
        {&EKeys::ThumbMouseButton2, TEXT("Thumb Mouse Button 2"), ETextKind::Localized, Mouse},
        {&EKeys::CapsLock, TEXT("Caps Lock"), ETextKind::Localized, None},
        {&EKeys::SpaceBar, TEXT("Space Bar"), ETextKind::Localized, None},
        {&EKeys::PageDown, TEXT("Page Down"), ETextKind::Localized, None},
        {&EKeys::BackSpace, TEXT("Backspace"), ETextKind::Localized, None},
        {&EKeys::Delete, TEXT("Delete"), ETextKind::Localized, None},
        {&EKeys::NumPadSeven, TEXT("Num 7"), ETextKind::Localized, None},
        {&EKeys::Decimal, TEXT("Num ."), ETextKind::Localized, None},
        {&EKeys::F11, TEXT("F11"), ETextKind::Localized, None},
        {&EKeys::ScrollLock, TEXT("Scroll Lock"), ETextKind::Localized, None},
        {&EKeys::RightShift, TEXT("Right Shift"), ETextKind::Localized, Modifier},
        {&EKeys::LeftControl, TEXT("Left Ctrl"), ETextKind::Localized, Modifier},
        {&EKeys::RightAlt, TEXT("Right Alt"), ETextKind::Localized, Modifier},
        {&EKeys::RightCommand, TEXT("Right Cmd"), ETextKind::Localized, Modifier},
        {&EKeys::Seven, TEXT("7"), ETextKind::Invariant, None},
        {&EKeys::Q, TEXT("Q"), ETextKind::Invariant, None},
        {&EKeys::Tilde, TEXT("`"), ETextKind::Invariant, None},
        {&EKeys::Backslash, TEXT("\\"), ETextKind::Invariant, None},
        {&EKeys::Quote, TEXT("\""), ETextKind::Invariant, None},
        {&EKeys::Colon, TEXT(":"), ETextKind::Invariant, None},
        {&EKeys::E_AccentAigu, TEXT("\u00e9"), ETextKind::Invariant, None},
        {&EKeys::C_Cedille, TEXT("\u00e7"), ETextKind::Invariant, None},
        {&EKeys::Gamepad_LeftY, TEXT("Gamepad Left Thumbstick Y-Axis"), ETextKind::Localized, Gamepad | Scalar},
        {&EKeys::Gamepad_DPad_Left, TEXT("Gamepad D-pad Left"), ETextKind::Localized, Gamepad},
        {&EKeys::Gamepad_RightStick_Down, TEXT("Gamepad Right Thumbstick Down"), ETextKind::Localized, Gamepad},
        {&EKeys::Gamepad_RightTriggerAxis, TEXT("Gamepad Right Trigger Axis"), ETextKind::Getter, Gamepad | Scalar},
        {&EKeys::Gamepad_LeftThumbstick, TEXT("Gamepad Left Thumbstick Button"), ETextKind::Getter, Gamepad},
        {&EKeys::Gamepad_Special_Right, TEXT("Gamepad Special Right"), ETextKind::Getter, Gamepad},
        {&EKeys::Tilt, TEXT("Tilt"), ETextKind::Localized, Vector},
        {&EKeys::RotationRate, TEXT("Rotation Rate"), ETextKind::Localized, Vector},
        {&EKeys::TouchSlots[0], TEXT("Touch 1"), ETextKind::Localized, NotBindable},
        {&EKeys::TouchSlots[9], TEXT("Touch 10"), ETextKind::Localized, NotBindable},
        {&EKeys::Gesture_TwoFingerSwipeUpDown, TEXT("Two Finger Swipe Up To Down"), ETextKind::Localized, NotBindable},
        {&EKeys::Gesture_Flick, TEXT("Flick"), ETextKind::Localized, NotBindable},
        {&EKeys::PS4_Special, TEXT("PS4_Special"), ETextKind::Localized, NotBindable},
        {&EKeys::Global_Menu, TEXT("Global Menu"), ETextKind::Localized, Gamepad},
        {&EKeys::Android_Back, TEXT("Android Back"), ETextKind::Localized, Gamepad},
    };
}

TEST(KeysTest, DisplayTextsAndFlagsOfEachKind)
{
    EnsureKeyTableBuilt();
    for (const FDisplayCase& Case : DisplayCases)
    {
        const FKey Key = *Case.Key;
        // The index comes from the pointer difference into DisplayCases, so a failure points at
        // its row.
        SCOPED_TRACE(testing::Message() << "key index " << (&Case - DisplayCases));
        // ASSERT ends the test on an unknown key, because every later check reads the key's
        // record.
        ASSERT_TRUE(Key.IsKnown());
        const FText Text = Key.GetDisplayText();
        EXPECT_TRUE(SameString(Text.ToString(), Case.Text));
        EXPECT_EQ(Key.IsMouse(), (Case.Expect & Mouse) != 0);
        EXPECT_EQ(Key.IsGamepad(), (Case.Expect & Gamepad) != 0);
        EXPECT_EQ(Key.IsModifier(), (Case.Expect & Modifier) != 0);
        EXPECT_EQ(Key.HasScalarAxis(), (Case.Expect & Scalar) != 0);
        EXPECT_EQ(Key.HasVectorAxis(), (Case.Expect & Vector) != 0);
        EXPECT_EQ(Key.IsBindableInScript(), (Case.Expect & NotBindable) == 0);

        const TSharedPtr<FKeyInfo> Info = EKeys::FindKeyInfo(Key);
        ASSERT_TRUE(Info.IsValid());
        // bIsSet holds for every kind; IsBound is true only where a getter produces the text, so
        // fixed localized and invariant texts must not be bound.
        EXPECT_TRUE(Info->DisplayText.bIsSet);
        EXPECT_EQ(Info->DisplayText.IsBound(), Case.Kind == ETextKind::Getter);
        EXPECT_EQ(Text.IsCultureInvariant(), Case.Kind == ETextKind::Invariant);
        // Localized texts must also be found in the "InputKeys" table under the key's name, e.g.
        // "SpaceBar" for the Space Bar text.
        if (Case.Kind == ETextKind::Localized)
        {
            FText Registered;
            EXPECT_TRUE(FText::FindInLocalizationTable(TEXT("InputKeys"), Key.ToString(), Registered));
        }
    }
}

// Counts the table's own keys per group, then checks the one key the test layout added, the touch
// key names and two fixed keys.
TEST(KeysTest, KeyTableHoldsEveryKnownKeyByGroup)
{
    EnsureKeyTableBuilt();
    // Each counter adds a bool or a comparison, so it counts the records with that flag or axis
    // kind.
    int32 Counts[6] = {};   // mouse, gamepad, modifier, scalar, vector, not bindable
    int32 TableKeys = 0;
    for (const auto& Pair : EKeys::KeyTable)
    {
        const FKeyInfo& Info = *Pair.Value;
        // Keys the platform added are named by one character other than a capital letter.
        const FString Name = Pair.Key.ToString();
        // The test layout's one-character name lies outside 'A' to 'Z' and is skipped, so
        // TableKeys counts only the built-in keys.
        const bool bPlatformAdded = Name.Len() == 1 && !(Name[0] >= 'A' && Name[0] <= 'Z');
        if (bPlatformAdded)
        {
            continue;
        }
        ++TableKeys;
        Counts[0] += Info.bMouse;
        Counts[1] += Info.bGamepad;
        Counts[2] += Info.bModifier;
        Counts[3] += Info.AxisKind == EKeyAxisKind::Scalar;
        Counts[4] += Info.AxisKind == EKeyAxisKind::Vector;
        Counts[5] += !Info.bScriptBindable;
    }
    // Groups overlap: a mouse axis counts in both the mouse and the scalar totals, so the six
    // counts need not add up to 181.
    EXPECT_EQ(TableKeys, 181);
    EXPECT_EQ(Counts[0], 9);
    EXPECT_EQ(Counts[1], 36);   // 30 gamepad controls and the six console menu keys
    EXPECT_EQ(Counts[2], 8);
    EXPECT_EQ(Counts[3], 8);    // mouse axes, stick axes, trigger axes
    EXPECT_EQ(Counts[4], 4);
    EXPECT_EQ(Counts[5], 17);   // touches, gestures, PS4_Special

    // The test layout's one OEM character without a key was added when the look-up was built.
    EXPECT_EQ(EKeys::KeyTable.Num(), 181 + 1);
    EXPECT_TRUE(EKeys::FindKeyInfo(FKey(*FString::FromChar(TestLayoutOemCharacter))).IsValid());

    // Touch names carry no space, "Touch1", "Touch2" and so on, while their display texts read
    // "Touch 1" and onward.
    for (int32 Index = 0; Index < EKeys::NUM_TOUCH_KEYS; ++Index)
    {
        EXPECT_TRUE(SameString(EKeys::TouchSlots[Index].ToString(), *FString::Printf(TEXT("Touch%d"), Index + 1)));
    }
    EXPECT_EQ(EKeys::DeleteCommandKey, EKeys::Delete);
    EXPECT_FALSE(EKeys::NoKey.IsValid());
}

TEST(KeysTest, GamepadLabelsFollowTheLabelStyle)
{
    EnsureKeyTableBuilt();
    struct FLabelCase
    {
        const FKey* Key;
        const TCHAR* Generic;
        const TCHAR* XBoxOne;
        const TCHAR* PS4;
    };
    const FLabelCase Cases[] = {
        {&EKeys::Gamepad_FaceButton_Bottom, TEXT("Gamepad Face Button Bottom"), TEXT("Gamepad A"), TEXT("Gamepad X")},
        {&EKeys::Gamepad_FaceButton_Right, TEXT("Gamepad Face Button Right"), TEXT("Gamepad B"), TEXT("Gamepad Circle")},
        {&EKeys::Gamepad_Special_Left, TEXT("Gamepad Special Left"), TEXT("Gamepad Back"), TEXT("Gamepad Touchpad Button")},
        {&EKeys::Gamepad_LeftShoulder, TEXT("Gamepad Left Shoulder"), TEXT("Gamepad Left Shoulder"), TEXT("Gamepad L1")},
        {&EKeys::Gamepad_RightTriggerAxis, TEXT("Gamepad Right Trigger Axis"), TEXT("Gamepad Right Trigger Axis"), TEXT("Gamepad R2 Axis")},
        {&EKeys::Gamepad_RightThumbstick, TEXT("Gamepad Right Thumbstick Button"), TEXT("Gamepad Right Thumbstick Button"), TEXT("Gamepad R3")},
    };
    // LabelStyle is global and read by the label getter, so it is saved here and put back at the
    // end; no ASSERT comes between, so a failed check still reaches the restore.
    const EConsoleForGamepadLabels::Type Saved = EKeys::LabelStyle;
    for (const FLabelCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&Case - Cases));
        // The same key value is read under each style: the getter runs on every read.
        const FKey Key = *Case.Key;
        EKeys::LabelStyle = EConsoleForGamepadLabels::None;
        // Style None gives the generic label, e.g. "Gamepad Face Button Bottom"; XBoxOne and PS4
        // swap in console names, and keys such as Left Shoulder keep the generic text under
        // XBoxOne.
        EXPECT_TRUE(SameString(Key.GetDisplayText().ToString(), Case.Generic));
        EKeys::LabelStyle = EConsoleForGamepadLabels::XBoxOne;
        EXPECT_TRUE(SameString(Key.GetDisplayText().ToString(), Case.XBoxOne));
        EKeys::LabelStyle = EConsoleForGamepadLabels::PS4;
        EXPECT_TRUE(SameString(Key.GetDisplayText().ToString(), Case.PS4));
    }
    // The XBoxOne label is registered in "InputKeys" under the key name with an "XBoxOne_" prefix.
    EKeys::LabelStyle = EConsoleForGamepadLabels::XBoxOne;
    FText Registered;
    EXPECT_TRUE(FText::FindInLocalizationTable(TEXT("InputKeys"), TEXT("XBoxOne_Gamepad_FaceButton_Bottom"), Registered));
    // Keys without a label give their name.
    EXPECT_TRUE(SameString(EKeys::GamepadButtonLabel(EKeys::Gamepad_DPad_Up).ToString(), TEXT("Gamepad_DPad_Up")));
    EKeys::LabelStyle = Saved;
}

TEST(KeysTest, UnregisteredKeysAreValidValues)
{
    EnsureKeyTableBuilt();
    // A name absent from the table still makes a valid key; it just has no record, so every flag
    // is false and the display text falls back to the name.
    const FKey Unknown(TEXT("NotAKeyOfTheTable"));
    EXPECT_TRUE(Unknown.IsValid());
    EXPECT_FALSE(Unknown.IsKnown());
    EXPECT_FALSE(Unknown.IsMouse() || Unknown.IsGamepad() || Unknown.IsModifier() || Unknown.HasScalarAxis()
                 || Unknown.HasVectorAxis() || Unknown.IsBindableInScript());
    EXPECT_TRUE(SameString(Unknown.GetDisplayText().ToString(), TEXT("NotAKeyOfTheTable")));
    EXPECT_FALSE(EKeys::FindKeyInfo(Unknown).IsValid());
    EXPECT_FALSE(EKeys::NoKey.IsKnown());
    EXPECT_TRUE(SameString(EKeys::NoKey.GetDisplayText().ToString(), TEXT("None")));
}

TEST(KeysTest, RegisterKeyReplacesTheRecord)
{
    EnsureKeyTableBuilt();
    // The record is held in a shared pointer, so it stays alive after RegisterKey replaces it and
    // can be registered again at the end.
    const TSharedPtr<FKeyInfo> Original = EKeys::FindKeyInfo(EKeys::Escape);
    ASSERT_TRUE(Original.IsValid());
    const FKey Holder = EKeys::Escape;
    ASSERT_TRUE(Holder.IsKnown());   // caches the original record
    const int32 TableSize = EKeys::KeyTable.Num();

    const FKey NewKey(TEXT("Escape"));
    // Registering a name already in the table swaps in a new record, here a modifier with the text
    // "Esc", without adding an entry.
    EKeys::RegisterKey(FKeyInfo(NewKey, FKeyTextAttribute(FText::FromString(TEXT("Esc"))), EKeyInfoFlags::Modifier));
    EXPECT_EQ(EKeys::KeyTable.Num(), TableSize);
    const TSharedPtr<FKeyInfo> Replaced = EKeys::FindKeyInfo(EKeys::Escape);
    ASSERT_TRUE(Replaced.IsValid());
    EXPECT_NE(Replaced.Get(), Original.Get());

    // A fresh key sees the new record; the key that cached the old one keeps it until cleared.
    const FKey Fresh(TEXT("Escape"));
    EXPECT_TRUE(Fresh.IsModifier());
    EXPECT_TRUE(SameString(Fresh.GetDisplayText().ToString(), TEXT("Esc")));
    // Holder answers from the record it cached at the ASSERT above, so it still reports not a
    // modifier and the old "Escape" text.
    EXPECT_FALSE(Holder.IsModifier());
    EXPECT_TRUE(SameString(Holder.GetDisplayText().ToString(), TEXT("Escape")));
    FKey Cleared = Holder;
    // AfterSerialize drops the copy's cached record, so the next query looks the name up again and
    // finds the new one.
    Cleared.AfterSerialize();
    EXPECT_TRUE(Cleared.IsModifier());

    // Puts the original record back so later tests see the plain Escape key; the check reads
    // bModifier straight from the table.
    EKeys::RegisterKey(*Original);
    EXPECT_EQ(EKeys::FindKeyInfo(EKeys::Escape).Get()->bModifier, 0);
}

TEST(KeysTest, TextImportAndExport)
{
    EnsureKeyTableBuilt();
    struct FImportCase
    {
        const TCHAR* Input;
        bool bSucceeds;
        const TCHAR* Name;   // None for an empty token
        int32 Consumed;
        bool bKnown;
    };
    // Traced: the quoted "Left Mouse Button" is 17 characters plus two quotes, so 19 are consumed,
    // and its name with spaces has no record. The bare name stops before ')' after 15. Empty input
    // succeeds with None. An unclosed quote fails, consumes nothing and leaves Tab.
    const FImportCase Cases[] = {
        {TEXT("\"Left Mouse Button\""), true, TEXT("Left Mouse Button"), 19, false},
        {TEXT("LeftMouseButton)"), true, TEXT("LeftMouseButton"), 15, true},
        {TEXT(""), true, TEXT("None"), 0, false},
        {TEXT("\"SpaceBar"), false, TEXT("Tab"), 0, true},
    };
    for (const FImportCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&Case - Cases));
        // Reset per case, so a failed import shows that the key kept Tab.
        FKey Key = EKeys::Tab;
        ASSERT_TRUE(Key.IsKnown());
        const TCHAR* Buffer = Case.Input;
        EXPECT_EQ(Key.ImportText(Buffer), Case.bSucceeds);
        EXPECT_EQ(Buffer - Case.Input, Case.Consumed);
        EXPECT_TRUE(SameString(Key.ToString(), Case.Name));
        // The cache was cleared: the predicates answer for the new name.
        EXPECT_EQ(Key.IsKnown(), Case.bKnown);
    }

    // ExportText appends the key's name to what the string already holds.
    FString Exported(TEXT("Key="));
    EXPECT_TRUE(EKeys::Gamepad_FaceButton_Top.ExportText(Exported));
    EXPECT_TRUE(SameString(Exported, TEXT("Key=Gamepad_FaceButton_Top")));
}

namespace
{
    // Hands out queued names through the name serializer and counts the reads.
    class FNameQueueArchive : public FArchive
    {
    public:
        // Every SerializeName call hands out this same name and counts one read, so a test sees
        // both what was read and how many times.
        explicit FNameQueueArchive(FName InName) : Name(InName) {}

        FArchive& SerializeName(FName& Value) override
        {
            Value = Name;
            ++Reads;
            return *this;
        }

        FName Name;
        int32 Reads = 0;
    };
}

// Traced: a byte tag of enum EKeys reads one name, strips a prefix matched regardless of letter
// case, and converts. A bare name is still taken but reported as not converted. A byte tag of
// another enum, or an unrelated property, reads nothing and leaves Tab. A name tag reads the name,
// sets it and returns false.
TEST(KeysTest, ConvertMismatchedTagReadsOldEnumerationValues)
{
    EnsureKeyTableBuilt();
    struct FTagCase
    {
        FSavedPropertyTag Tag;
        const TCHAR* Saved;
        bool bConverted;
        int32 Reads;
        const TCHAR* Result;
    };
    const FName ByteProperty(NAME_ByteProperty);
    const FName NameProperty(NAME_NameProperty);
    const FTagCase Cases[] = {
        {FSavedPropertyTag(ByteProperty, FName(TEXT("EKeys"))), TEXT("EKeys::SpaceBar"), true, 1, TEXT("SpaceBar")},
        {FSavedPropertyTag(ByteProperty, FName(TEXT("EKeys"))), TEXT("ekeys::Enter"), true, 1, TEXT("Enter")},
        {FSavedPropertyTag(ByteProperty, FName(TEXT("EKeys"))), TEXT("SpaceBar"), false, 1, TEXT("SpaceBar")},
        {FSavedPropertyTag(ByteProperty, FName(TEXT("EOther"))), TEXT("EKeys::SpaceBar"), false, 0, TEXT("Tab")},
        {FSavedPropertyTag(NameProperty), TEXT("Escape"), false, 1, TEXT("Escape")},
        {FSavedPropertyTag(FName(TEXT("IntProperty"))), TEXT("Escape"), false, 0, TEXT("Tab")},
    };
    for (const FTagCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&Case - Cases));
        FKey Key = EKeys::Tab;
        ASSERT_TRUE(Key.IsKnown());
        FNameQueueArchive Archive{FName(Case.Saved)};
        EXPECT_EQ(Key.ConvertMismatchedTag(Case.Tag, Archive), Case.bConverted);
        // Reads shows whether the tag was accepted at all: 0 means the archive was left untouched.
        EXPECT_EQ(Archive.Reads, Case.Reads);
        EXPECT_TRUE(SameString(Key.ToString(), Case.Result));
    }

    FKey Loaded = EKeys::Tab;
    FNameQueueArchive Archive{FName(TEXT("EKeys::SpaceBar"))};
    ASSERT_TRUE(Loaded.ConvertMismatchedTag(FSavedPropertyTag(ByteProperty, FName(TEXT("EKeys"))), Archive));
    EXPECT_EQ(Loaded, EKeys::SpaceBar);
    // The display text after conversion is SpaceBar's, so the record cached for Tab was not kept.
    EXPECT_TRUE(SameString(Loaded.GetDisplayText().ToString(), TEXT("Space Bar")));
}
