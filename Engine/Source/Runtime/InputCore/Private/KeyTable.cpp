/*
 * Fills EKeys::KeyTable once with a description for each known key: flags for mouse, gamepad,
 * modifier, script binding and axis kind, plus a display text. That text is localized in the
 * InputKeys namespace, a fixed single character, or, for gamepad buttons, a getter run on every
 * read so the label follows EKeys::LabelStyle. FKey caches a shared pointer to its description
 * through ResolveInfo, and each query resolves first and answers false when no description exists.
 * Import and serialization reset that cache after the name changes. The key-code look-up is built
 * after every registration so it sees the whole table.
 */
#include "InputCoreTypes.h"

#include "Misc/CharStringOps.h"
#include "Serialization/Archive.h"
#include "UObject/PropertyTokenReader.h"
#include "UObject/SavedPropertyTag.h"
#include "UObject/VantorNames.h"

namespace
{
    // Namespace shared by all localized key texts and by the gamepad label rows.
    const TCHAR* const KeysNamespace = TEXT("InputKeys");

    // "CapsLock" -> "Caps Lock", "ThumbMouseButton2" -> "Thumb Mouse Button 2",
    // "Global_Menu" -> "Global Menu".
    FString SpacedKeyName(const FString& Name)
    {
        FString Result;
        TCHAR Previous = 0;
        for (int32 Index = 0; Index < Name.Len(); ++Index)
        {
            const TCHAR C = Name[Index];
            if (C == '_')
            {
                Result.AppendChar(' ');
            }
            else
            {
                // A space goes before a capital or digit only when the previous character is
                // lower-case, so "F12" stays whole and "Button22" gets one space. After '_' the
                // previous character is not lower-case, so "Global_Menu" gets exactly one space.
                if ((FCharStringOps::IsUpper(C) || FCharStringOps::IsDigit(C)) && FCharStringOps::IsLower(Previous))
                {
                    Result.AppendChar(' ');
                }
                Result.AppendChar(C);
            }
            Previous = C;
        }
        return Result;
    }

    FText LocalizedKeyText(const FKey& Key, const TCHAR* Source)
    {
        const FString KeyString = Key.ToString();
        // The source string is the default text and the key's name is the localization key, so two
        // keys with equal sources still have separate entries.
        return FText::CreateLocalizedText(Source, KeysNamespace, *KeyString);
    }

    void AddLocalized(const FKey& Key, const TCHAR* Source, uint8 Flags = 0)
    {
        EKeys::RegisterKey(FKeyInfo(Key, FKeyTextAttribute(LocalizedKeyText(Key, Source)), Flags));
    }

    void AddByRule(const FKey& Key, uint8 Flags = 0)
    {
        // The default text is derived from the name, e.g. "LeftMouseButton" gives "Left Mouse
        // Button".
        const FString Source = SpacedKeyName(Key.ToString());
        AddLocalized(Key, *Source, Flags);
    }

    void AddInvariant(const FKey& Key, TCHAR Character, uint8 Flags = 0)
    {
        // The text is not localized, so the character reads the same in every language.
        EKeys::RegisterKey(FKeyInfo(Key, FKeyTextAttribute(FText::FromString(FString::FromChar(Character))), Flags));
    }

    FText GamepadLabelGetter(FKey Key)
    {
        // The key is bound by value. GetDisplayText runs this on every read, so changing
        // LabelStyle relabels buttons without registering them again.
        return EKeys::GamepadButtonLabel(Key);
    }

    void AddGamepadLabel(const FKey& Key, uint8 Flags)
    {
        EKeys::RegisterKey(FKeyInfo(Key, FKeyTextAttribute(FSingleDelegate<FText()>::CreateStatic(&GamepadLabelGetter, Key)), Flags));
    }

    // One row per labelled gamepad button. Empty Xbox columns make the Xbox style fall back to the
    // generic text; every row fills the PS4 columns.
    struct FGamepadLabelRow
    {
        const FKey* Key;
        const TCHAR* GenericKey;
        const TCHAR* GenericSource;
        const TCHAR* XBoxOneKey;     // null: as generic
        const TCHAR* XBoxOneSource;
        const TCHAR* PS4Key;
        const TCHAR* PS4Source;
    };

    // Each key passed to AddGamepadLabel below has a row here; a key without a row would show its
    // raw name.
    const FGamepadLabelRow GamepadLabelRows[] = {
        {&EKeys::Gamepad_FaceButton_Bottom, TEXT("Gamepad_FaceButton_Bottom"), TEXT("Gamepad Face Button Bottom"),
         TEXT("XBoxOne_Gamepad_FaceButton_Bottom"), TEXT("Gamepad A"), TEXT("PS4_Gamepad_FaceButton_Bottom"), TEXT("Gamepad X")},
        {&EKeys::Gamepad_FaceButton_Right, TEXT("Gamepad_FaceButton_Right"), TEXT("Gamepad Face Button Right"),
         TEXT("XBoxOne_Gamepad_FaceButton_Right"), TEXT("Gamepad B"), TEXT("PS4_Gamepad_FaceButton_Right"), TEXT("Gamepad Circle")},
        {&EKeys::Gamepad_FaceButton_Left, TEXT("Gamepad_FaceButton_Left"), TEXT("Gamepad Face Button Left"),
         TEXT("XBoxOne_Gamepad_FaceButton_Left"), TEXT("Gamepad X"), TEXT("PS4_Gamepad_FaceButton_Left"), TEXT("Gamepad Square")},
        {&EKeys::Gamepad_FaceButton_Top, TEXT("Gamepad_FaceButton_Top"), TEXT("Gamepad Face Button Top"),
         TEXT("XBoxOne_Gamepad_FaceButton_Top"), TEXT("Gamepad Y"), TEXT("PS4_Gamepad_FaceButton_Top"), TEXT("Gamepad Triangle")},
        {&EKeys::Gamepad_Special_Left, TEXT("Gamepad_Special_Left"), TEXT("Gamepad Special Left"),
         TEXT("XBoxOne_Gamepad_Special_Left"), TEXT("Gamepad Back"), TEXT("PS4_Gamepad_Special_Left"), TEXT("Gamepad Touchpad Button")},
        {&EKeys::Gamepad_Special_Right, TEXT("Gamepad_Special_Right"), TEXT("Gamepad Special Right"),
         TEXT("XBoxOne_Gamepad_Special_Right"), TEXT("Gamepad Start"), TEXT("PS4_Gamepad_Special_Right"), TEXT("Gamepad Options")},
        {&EKeys::Gamepad_LeftShoulder, TEXT("Gamepad_LeftShoulder"), TEXT("Gamepad Left Shoulder"),
         nullptr, nullptr, TEXT("PS4_Gamepad_LeftShoulder"), TEXT("Gamepad L1")},
        {&EKeys::Gamepad_RightShoulder, TEXT("Gamepad_RightShoulder"), TEXT("Gamepad Right Shoulder"),
         nullptr, nullptr, TEXT("PS4_Gamepad_RightShoulder"), TEXT("Gamepad R1")},
        {&EKeys::Gamepad_LeftTrigger, TEXT("Gamepad_LeftTrigger"), TEXT("Gamepad Left Trigger"),
         nullptr, nullptr, TEXT("PS4_Gamepad_LeftTrigger"), TEXT("Gamepad L2")},
        {&EKeys::Gamepad_RightTrigger, TEXT("Gamepad_RightTrigger"), TEXT("Gamepad Right Trigger"),
         nullptr, nullptr, TEXT("PS4_Gamepad_RightTrigger"), TEXT("Gamepad R2")},
        {&EKeys::Gamepad_LeftTriggerAxis, TEXT("Gamepad_LeftTriggerAxis"), TEXT("Gamepad Left Trigger Axis"),
         nullptr, nullptr, TEXT("PS4_Gamepad_LeftTriggerAxis"), TEXT("Gamepad L2 Axis")},
        {&EKeys::Gamepad_RightTriggerAxis, TEXT("Gamepad_RightTriggerAxis"), TEXT("Gamepad Right Trigger Axis"),
         nullptr, nullptr, TEXT("PS4_Gamepad_RightTriggerAxis"), TEXT("Gamepad R2 Axis")},
        {&EKeys::Gamepad_LeftThumbstick, TEXT("Gamepad_LeftThumbstick"), TEXT("Gamepad Left Thumbstick Button"),
         nullptr, nullptr, TEXT("PS4_Gamepad_LeftThumbstick"), TEXT("Gamepad L3")},
        {&EKeys::Gamepad_RightThumbstick, TEXT("Gamepad_RightThumbstick"), TEXT("Gamepad Right Thumbstick Button"),
         nullptr, nullptr, TEXT("PS4_Gamepad_RightThumbstick"), TEXT("Gamepad R3")},
    };
}

FKeyInfo::FKeyInfo(const FKey InKey, const FKeyTextAttribute& InDisplayText, uint8 InKeyFlags)
    : Key(InKey)
    , DisplayText(InDisplayText)
{
    // bScriptBindable is the inverse of NoScriptBinding, so keys default to bindable. When both
    // axis flags are set, AxisScalar wins.
    bModifier = (InKeyFlags & EKeyInfoFlags::Modifier) != 0;
    bGamepad = (InKeyFlags & EKeyInfoFlags::Gamepad) != 0;
    bMouse = (InKeyFlags & EKeyInfoFlags::Mouse) != 0;
    bScriptBindable = (InKeyFlags & EKeyInfoFlags::NoScriptBinding) == 0;
    if (InKeyFlags & EKeyInfoFlags::AxisScalar)
    {
        AxisKind = EKeyAxisKind::Scalar;
    }
    else if (InKeyFlags & EKeyInfoFlags::AxisVector)
    {
        AxisKind = EKeyAxisKind::Vector;
    }
    else
    {
        AxisKind = EKeyAxisKind::None;
    }
}

void EKeys::BuildKeyTable()
{
    // The flag is set before any registration, so a repeated or nested call returns at once.
    if (bKeyTableBuilt)
    {
        return;
    }
    bKeyTableBuilt = true;

    // Mouse (0x02) | AxisScalar (0x10) = 0x12: bMouse is set and the axis kind is Scalar.
    const uint8 MouseAxis = EKeyInfoFlags::Mouse | EKeyInfoFlags::AxisScalar;
    AddByRule(MouseX, MouseAxis);
    AddByRule(MouseY, MouseAxis);
    AddLocalized(MouseScrollUp, TEXT("Mouse Wheel Up"), EKeyInfoFlags::Mouse);
    AddLocalized(MouseScrollDown, TEXT("Mouse Wheel Down"), EKeyInfoFlags::Mouse);
    for (const FKey* Key : {&LeftMouseButton, &RightMouseButton, &MiddleMouseButton, &ThumbMouseButton, &ThumbMouseButton2})
    {
        AddByRule(*Key, EKeyInfoFlags::Mouse);
    }

    // Each name is spaced by rule, e.g. "SpaceBar" gives "Space Bar" and "PageUp" gives "Page Up".
    for (const FKey* Key : {&Tab, &Enter, &Pause, &CapsLock, &Escape, &SpaceBar, &PageUp, &PageDown, &End, &Home,
                            &Left, &Up, &Right, &Down, &Insert})
    {
        AddByRule(*Key);
    }
    // The rule would give "Back Space"; this explicit source gives "Backspace".
    AddLocalized(BackSpace, TEXT("Backspace"));
    AddLocalized(Delete, TEXT("Delete"));

    const FKey* const Digits[] = {&Zero, &One, &Two, &Three, &Four, &Five, &Six, &Seven, &Eight, &Nine};
    // The character is computed from the index, so Digits must stay in Zero..Nine order; index 7
    // gives '7'.
    for (int32 Index = 0; Index < 10; ++Index)
    {
        AddInvariant(*Digits[Index], TCHAR('0' + Index));
    }
    const FKey* const Letters[] = {&A, &B, &C, &D, &E, &F, &G, &H, &I, &J, &K, &L, &M,
                                   &N, &O, &P, &Q, &R, &S, &T, &U, &V, &W, &X, &Y, &Z};
    // Letters must stay in alphabetical order; index 25 gives 'A' + 25 = 'Z'.
    for (int32 Index = 0; Index < 26; ++Index)
    {
        AddInvariant(*Letters[Index], TCHAR('A' + Index));
    }

    const FKey* const NumPad[] = {&NumPadZero, &NumPadOne, &NumPadTwo, &NumPadThree, &NumPadFour,
                                  &NumPadFive, &NumPadSix, &NumPadSeven, &NumPadEight, &NumPadNine};
    for (int32 Index = 0; Index < 10; ++Index)
    {
        // Gives "Num 0" through "Num 9".
        const FString Source = FString::Printf(TEXT("Num %d"), Index);
        AddLocalized(*NumPad[Index], *Source);
    }
    AddLocalized(Multiply, TEXT("Num *"));
    AddLocalized(Add, TEXT("Num +"));
    AddLocalized(Subtract, TEXT("Num -"));
    AddLocalized(Decimal, TEXT("Num ."));
    AddLocalized(Divide, TEXT("Num /"));

    const FKey* const FunctionKeys[] = {&F1, &F2, &F3, &F4, &F5, &F6, &F7, &F8, &F9, &F10, &F11, &F12};
    for (int32 Index = 0; Index < 12; ++Index)
    {
        // F1 sits at index 0, hence Index + 1; index 11 gives "F12".
        const FString Source = FString::Printf(TEXT("F%d"), Index + 1);
        AddLocalized(*FunctionKeys[Index], *Source);
    }

    AddByRule(NumLock);
    AddByRule(ScrollLock);
    // Shift, Alt and Command keys carry the Modifier flag; only Control and Command use explicit
    // sources ("Left Ctrl", "Left Cmd").
    AddByRule(LeftShift, EKeyInfoFlags::Modifier);
    AddByRule(RightShift, EKeyInfoFlags::Modifier);
    AddLocalized(LeftControl, TEXT("Left Ctrl"), EKeyInfoFlags::Modifier);
    AddLocalized(RightControl, TEXT("Right Ctrl"), EKeyInfoFlags::Modifier);
    AddByRule(LeftAlt, EKeyInfoFlags::Modifier);
    AddByRule(RightAlt, EKeyInfoFlags::Modifier);
    AddLocalized(LeftCommand, TEXT("Left Cmd"), EKeyInfoFlags::Modifier);
    AddLocalized(RightCommand, TEXT("Right Cmd"), EKeyInfoFlags::Modifier);

    // Each punctuation key gets a fixed character; the accented keys give their characters as code
    // values.
    const struct
    {
        const FKey* Key;
        TCHAR Character;
    } InvariantKeys[] = {
        {&Semicolon, ';'}, {&Equals, '='}, {&Comma, ','}, {&Hyphen, '-'}, {&Underscore, '_'}, {&Period, '.'},
        {&Slash, '/'}, {&Tilde, '`'}, {&LeftBracket, '['}, {&Backslash, '\\'}, {&RightBracket, ']'},
        {&Apostrophe, '\''}, {&Quote, '"'}, {&LeftParantheses, '('}, {&RightParantheses, ')'},
        {&Ampersand, '&'}, {&Asterix, '*'}, {&Caret, '^'}, {&Dollar, '$'}, {&Exclamation, '!'}, {&Colon, ':'},
        {&A_AccentGrave, TCHAR(0x00E0)}, {&E_AccentGrave, TCHAR(0x00E8)}, {&E_AccentAigu, TCHAR(0x00E9)},
        {&C_Cedille, TCHAR(0x00E7)},
    };
    for (const auto& Row : InvariantKeys)
    {
        AddInvariant(*Row.Key, Row.Character);
    }

    // Gamepad (0x01) | AxisScalar (0x10) = 0x11, reused below for both trigger axes.
    const uint8 StickAxis = EKeyInfoFlags::Gamepad | EKeyInfoFlags::AxisScalar;
    AddLocalized(Gamepad_LeftX, TEXT("Gamepad Left Thumbstick X-Axis"), StickAxis);
    AddLocalized(Gamepad_LeftY, TEXT("Gamepad Left Thumbstick Y-Axis"), StickAxis);
    AddLocalized(Gamepad_RightX, TEXT("Gamepad Right Thumbstick X-Axis"), StickAxis);
    AddLocalized(Gamepad_RightY, TEXT("Gamepad Right Thumbstick Y-Axis"), StickAxis);

    AddLocalized(Gamepad_DPad_Up, TEXT("Gamepad D-pad Up"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_DPad_Down, TEXT("Gamepad D-pad Down"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_DPad_Right, TEXT("Gamepad D-pad Right"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_DPad_Left, TEXT("Gamepad D-pad Left"), EKeyInfoFlags::Gamepad);

    AddLocalized(Gamepad_LeftStick_Up, TEXT("Gamepad Left Thumbstick Up"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_LeftStick_Down, TEXT("Gamepad Left Thumbstick Down"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_LeftStick_Right, TEXT("Gamepad Left Thumbstick Right"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_LeftStick_Left, TEXT("Gamepad Left Thumbstick Left"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_RightStick_Up, TEXT("Gamepad Right Thumbstick Up"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_RightStick_Down, TEXT("Gamepad Right Thumbstick Down"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_RightStick_Right, TEXT("Gamepad Right Thumbstick Right"), EKeyInfoFlags::Gamepad);
    AddLocalized(Gamepad_RightStick_Left, TEXT("Gamepad Right Thumbstick Left"), EKeyInfoFlags::Gamepad);

    // These buttons get a getter instead of stored text, so their label depends on LabelStyle at
    // read time.
    for (const FKey* Key : {&Gamepad_Special_Left, &Gamepad_Special_Right, &Gamepad_FaceButton_Bottom,
                            &Gamepad_FaceButton_Right, &Gamepad_FaceButton_Left, &Gamepad_FaceButton_Top})
    {
        AddGamepadLabel(*Key, EKeyInfoFlags::Gamepad);
    }
    AddGamepadLabel(Gamepad_LeftTriggerAxis, StickAxis);
    AddGamepadLabel(Gamepad_RightTriggerAxis, StickAxis);
    for (const FKey* Key : {&Gamepad_LeftShoulder, &Gamepad_RightShoulder, &Gamepad_LeftTrigger,
                            &Gamepad_RightTrigger, &Gamepad_LeftThumbstick, &Gamepad_RightThumbstick})
    {
        AddGamepadLabel(*Key, EKeyInfoFlags::Gamepad);
    }

    for (const FKey* Key : {&Tilt, &RotationRate, &Gravity, &Acceleration})
    {
        // Motion keys are vector axes, e.g. "RotationRate" gives "Rotation Rate".
        AddByRule(*Key, EKeyInfoFlags::AxisVector);
    }

    for (int32 Index = 0; Index < NUM_TOUCH_KEYS; ++Index)
    {
        // TouchSlots[0..9] give "Touch 1" to "Touch 10". NoScriptBinding leaves bScriptBindable
        // false.
        const FString Source = FString::Printf(TEXT("Touch %d"), Index + 1);
        AddLocalized(TouchSlots[Index], *Source, EKeyInfoFlags::NoScriptBinding);
    }

    AddLocalized(Gesture_SwipeLeftRight, TEXT("Swipe Left To Right"), EKeyInfoFlags::NoScriptBinding);
    AddLocalized(Gesture_SwipeUpDown, TEXT("Swipe Up To Down"), EKeyInfoFlags::NoScriptBinding);
    AddLocalized(Gesture_TwoFingerSwipeLeftRight, TEXT("Two Finger Swipe Left To Right"), EKeyInfoFlags::NoScriptBinding);
    AddLocalized(Gesture_TwoFingerSwipeUpDown, TEXT("Two Finger Swipe Up To Down"), EKeyInfoFlags::NoScriptBinding);
    AddLocalized(Gesture_Pinch, TEXT("Pinch"), EKeyInfoFlags::NoScriptBinding);
    AddLocalized(Gesture_Flick, TEXT("Flick"), EKeyInfoFlags::NoScriptBinding);

    // The source is the raw name, underscore included.
    AddLocalized(PS4_Special, TEXT("PS4_Special"), EKeyInfoFlags::NoScriptBinding);

    for (const FKey* Key : {&Global_Menu, &Global_View, &Global_Pause, &Global_Play, &Global_Back, &Android_Back})
    {
        // Gamepad flag only, no axis; "Android_Back" gives "Android Back".
        AddByRule(*Key, EKeyInfoFlags::Gamepad);
    }

    // This comes last so BuildMaps' FindKeyInfo sees every key registered above. Because the
    // look-up is built once, a key registered after this first Get is not in its character map.
    FKeyCodeLookup::Get();
}

void EKeys::RegisterKey(const FKeyInfo& KeyInfo)
{
    // The description is copied into a fresh shared record; the table and the passed key then hold
    // the same record.
    TSharedPtr<FKeyInfo> Record(new FKeyInfo(KeyInfo));
    // The caller's key takes the new record; the table's stored key (if any) keeps the old one.
    KeyInfo.Key.KeyInfo = Record;
    KeyTable.Add(KeyInfo.Key, Record);
}

TSharedPtr<FKeyInfo> EKeys::FindKeyInfo(const FKey Key)
{
    // The look-up uses the name only, so any FKey with the same name finds the record.
    if (const TSharedPtr<FKeyInfo>* Found = KeyTable.Find(Key))
    {
        return *Found;
    }
    return TSharedPtr<FKeyInfo>();
}

FText EKeys::GamepadButtonLabel(const FKey Key)
{
    // Linear scan over the rows, matched by name equality.
    for (const FGamepadLabelRow& Row : GamepadLabelRows)
    {
        if (*Row.Key != Key)
        {
            continue;
        }
        switch (LabelStyle)
        {
        case EConsoleForGamepadLabels::XBoxOne:
            // Under the Xbox style, rows with no Xbox columns fall through to the generic text,
            // e.g. Gamepad_LeftShoulder reads "Gamepad Left Shoulder", while under PS4 it reads
            // "Gamepad L1".
            if (Row.XBoxOneKey)
            {
                return FText::CreateLocalizedText(Row.XBoxOneSource, KeysNamespace, Row.XBoxOneKey);
            }
            break;
        case EConsoleForGamepadLabels::PS4:
            return FText::CreateLocalizedText(Row.PS4Source, KeysNamespace, Row.PS4Key);
        default:
            break;
        }
        return FText::CreateLocalizedText(Row.GenericSource, KeysNamespace, Row.GenericKey);
    }
    // Keys without a row get their raw name as unlocalized text.
    return FText::FromString(Key.ToString());
}

void FKey::ResolveInfo() const
{
    // The cache is filled only while empty. A failed look-up is retried on each query, and a
    // cached record stays even if RegisterKey later replaces the table entry.
    if (!KeyInfo.IsValid())
    {
        KeyInfo = EKeys::FindKeyInfo(*this);
    }
}

bool FKey::IsKnown() const
{
    // None is answered without any table look-up.
    if (KeyName.IsNone())
    {
        return false;
    }
    ResolveInfo();
    return KeyInfo.IsValid();
}

bool FKey::IsModifier() const
{
    ResolveInfo();
    return KeyInfo.IsValid() && KeyInfo->bModifier;
}

bool FKey::IsGamepad() const
{
    ResolveInfo();
    return KeyInfo.IsValid() && KeyInfo->bGamepad;
}

bool FKey::IsMouse() const
{
    ResolveInfo();
    return KeyInfo.IsValid() && KeyInfo->bMouse;
}

bool FKey::IsBindableInScript() const
{
    ResolveInfo();
    return KeyInfo.IsValid() && KeyInfo->bScriptBindable;
}

bool FKey::HasScalarAxis() const
{
    ResolveInfo();
    return KeyInfo.IsValid() && KeyInfo->AxisKind == EKeyAxisKind::Scalar;
}

bool FKey::HasVectorAxis() const
{
    ResolveInfo();
    return KeyInfo.IsValid() && KeyInfo->AxisKind == EKeyAxisKind::Vector;
}

FText FKey::GetDisplayText() const
{
    ResolveInfo();
    if (!KeyInfo.IsValid())
    {
        // A key with no description shows its name, e.g. an unregistered "Foo" shows "Foo".
        return FText::FromName(KeyName);
    }
    FKeyTextAttribute& Attribute = KeyInfo->DisplayText;
    if (Attribute.IsBound())
    {
        // The getter's result is written into the shared record's Value, so every key holding that
        // record sees the latest label.
        Attribute.Value = Attribute.Getter.Execute();
    }
    return Attribute.Value;
}

bool FKey::ExportText(FString& ValueStr) const
{
    // The name is appended, not assigned, so ValueStr keeps whatever it held before.
    ValueStr += KeyName.ToString();
    return true;
}

bool FKey::ImportText(const TCHAR*& Buffer)
{
    FString Token;
    const TCHAR* NewBuffer = ReadPropertyToken(Buffer, Token, false);
    // When no token can be read, Buffer and the key are left unchanged.
    if (NewBuffer == nullptr)
    {
        return false;
    }
    Buffer = NewBuffer;
    // An empty token gives the None name. The cache is dropped so the next query resolves the new
    // name.
    KeyName = Token.IsEmpty() ? FName() : FName(*Token);
    KeyInfo.Reset();
    return true;
}

bool FKey::ConvertMismatchedTag(const FSavedPropertyTag& Tag, FArchive& Ar)
{
    // A value saved as a byte enumeration is read as a name such as "EKeys::SpaceBar". Anything up
    // to and including the prefix, matched case-insensitively, is cut, leaving "SpaceBar"; only
    // then does the call return true.
    if (Tag.Type == FName(NAME_ByteProperty) && Tag.EnumName == FName(TEXT("EKeys")))
    {
        Ar << KeyName;
        KeyInfo.Reset();
        const FString Saved = KeyName.ToString();
        const TCHAR* Prefix = TEXT("EKeys::");
        const int32 Position = Saved.Find(Prefix, ESearchCase::IgnoreCase);
        if (Position != INDEX_NONE)
        {
            // Position plus the prefix length (7 characters) skips past "EKeys::".
            KeyName = FName(*Saved.Mid(Position + FCharStringOps::Strlen(Prefix)));
            return true;
        }
        return false;
    }
    if (Tag.Type == FName(NAME_NameProperty))
    {
        // A name-typed tag is read directly into the name, and the cache is dropped.
        Ar << KeyName;
        KeyInfo.Reset();
        return false;
    }
    return false;
}

void FKey::AfterSerialize()
{
    // The cache may point to the description of the name held before loading, so it is cleared and
    // the next query resolves again.
    KeyInfo.Reset();
}
