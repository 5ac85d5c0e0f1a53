// Keys: every keyboard key, mouse button and axis, gamepad control, motion sensor, touch and
// gesture is an FKey, a name plus a cached pointer to the key's description in EKeys::KeyTable.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Internationalization/Text.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

class FArchive;
struct FKeyInfo;
struct FSavedPropertyTag;

namespace ETouchIndex
{
    enum Type
    {
        Touch1,
        Touch2,
        Touch3,
        Touch4,
        Touch5,
        Touch6,
        Touch7,
        Touch8,
        Touch9,
        Touch10,
    };
}

namespace ETouchType
{
    enum Type
    {
        Began,
        Moved,
        Stationary,
        Ended,
        NumTypes,
    };
}

namespace EConsoleForGamepadLabels
{
    enum Type
    {
        None,
        XBoxOne,
        PS4,
    };
}

// A key: equal to another key when the names are equal; the cached description takes no part
// in equality or hashing. Keys are used on the game thread only (the cache is filled by const
// queries and its reference count is not atomic).
struct FKey
{
    FKey() = default;
    FKey(const FName InName) : KeyName(InName) {}
    FKey(const TCHAR* InName) : KeyName(InName) {}
    FKey(const ANSICHAR* InName) : KeyName(InName) {}

    // False for None; otherwise whether the key table has a description of the key.
    bool IsValid() const { return !KeyName.IsNone(); }
    bool IsKnown() const;
    bool IsModifier() const;
    bool IsGamepad() const;
    bool IsMouse() const;
    bool IsBindableInScript() const;
    bool HasScalarAxis() const;
    bool HasVectorAxis() const;
    // The description's text (its getter asked first when bound), or the name as text.
    FText GetDisplayText() const;
    FString ToString() const { return KeyName.ToString(); }
    FName GetFName() const { return KeyName; }

    // Text form: the name.
    bool ExportText(FString& ValueStr) const;
    // Reads one token at Buffer (advanced past it on success) and takes it as the name.
    bool ImportText(const TCHAR*& Buffer);
    // Reads a key saved as an "EKeys" byte enumeration value or as a name.
    bool ConvertMismatchedTag(const FSavedPropertyTag& Tag, FArchive& Ar);
    // Drops the cached description after the name was loaded.
    void AfterSerialize();

    // Fills the cache from the key table when it is empty.
    void ResolveInfo() const;

    friend bool operator==(const FKey& A, const FKey& B) { return A.KeyName == B.KeyName; }
    friend bool operator!=(const FKey& A, const FKey& B) { return !(A == B); }
    friend uint32 GetTypeHash(const FKey& Key) { return GetTypeHash(Key.KeyName); }

    FName KeyName;

private:
    friend struct EKeys;

    mutable TSharedPtr<FKeyInfo> KeyInfo;

public:
    // The description the key currently holds (empty until first resolved).
    const TSharedPtr<FKeyInfo>& GetCachedInfo() const { return KeyInfo; }
};

namespace EKeyInfoFlags
{
    enum Type : uint8
    {
        NoFlags = 0x00,
        Gamepad = 0x01,
        Mouse = 0x02,
        Modifier = 0x04,
        NoScriptBinding = 0x08,
        AxisScalar = 0x10,
        AxisVector = 0x20,
    };
}

enum class EKeyAxisKind : uint8
{
    None = 0,
    Scalar = 1,
    Vector = 2,
};

// A text that is either stored or, when the getter is bound, produced on each read.
struct FKeyTextAttribute
{
    FText Value;
    FSingleDelegate<FText()> Getter;
    bool bIsSet = false;

    FKeyTextAttribute() = default;
    FKeyTextAttribute(const FText& InValue) : Value(InValue), bIsSet(true) {}
    FKeyTextAttribute(FSingleDelegate<FText()>&& InGetter) : Getter(std::move(InGetter)), bIsSet(true) {}

    bool IsBound() const { return Getter.IsBound(); }
};

// The description of one key.
struct FKeyInfo
{
    FKeyInfo(const FKey InKey, const FKeyTextAttribute& InDisplayText, uint8 InKeyFlags = 0);

    FKey Key;
    FKeyTextAttribute DisplayText;
    uint8 bModifier : 1;
    uint8 bGamepad : 1;
    uint8 bMouse : 1;
    uint8 bScriptBindable : 1;
    EKeyAxisKind AxisKind;
};

// The known keys and their descriptions.
struct EKeys
{
    static const FKey MouseX;
    static const FKey MouseY;
    static const FKey MouseScrollUp;
    static const FKey MouseScrollDown;
    static const FKey LeftMouseButton;
    static const FKey RightMouseButton;
    static const FKey MiddleMouseButton;
    static const FKey ThumbMouseButton;
    static const FKey ThumbMouseButton2;
    static const FKey Tab;
    static const FKey Enter;
    static const FKey Pause;
    static const FKey CapsLock;
    static const FKey Escape;
    static const FKey SpaceBar;
    static const FKey PageUp;
    static const FKey PageDown;
    static const FKey End;
    static const FKey Home;
    static const FKey Left;
    static const FKey Up;
    static const FKey Right;
    static const FKey Down;
    static const FKey Insert;
    static const FKey BackSpace;
    static const FKey Delete;
    static const FKey Zero;
    static const FKey One;
    static const FKey Two;
    static const FKey Three;
    static const FKey Four;
    static const FKey Five;
    static const FKey Six;
    static const FKey Seven;
    static const FKey Eight;
    static const FKey Nine;
    static const FKey A;
    static const FKey B;
    static const FKey C;
    static const FKey D;
    static const FKey E;
    static const FKey F;
    static const FKey G;
    static const FKey H;
    static const FKey I;
    static const FKey J;
    static const FKey K;
    static const FKey L;
    static const FKey M;
    static const FKey N;
    static const FKey O;
    static const FKey P;
    static const FKey Q;
    static const FKey R;
    static const FKey S;
    static const FKey T;
    static const FKey U;
    static const FKey V;
    static const FKey W;
    static const FKey X;
    static const FKey Y;
    static const FKey Z;
    static const FKey NumPadZero;
    static const FKey NumPadOne;
    static const FKey NumPadTwo;
    static const FKey NumPadThree;
    static const FKey NumPadFour;
    static const FKey NumPadFive;
    static const FKey NumPadSix;
    static const FKey NumPadSeven;
    static const FKey NumPadEight;
    static const FKey NumPadNine;
    static const FKey Multiply;
    static const FKey Add;
    static const FKey Subtract;
    static const FKey Decimal;
    static const FKey Divide;
    static const FKey F1;
    static const FKey F2;
    static const FKey F3;
    static const FKey F4;
    static const FKey F5;
    static const FKey F6;
    static const FKey F7;
    static const FKey F8;
    static const FKey F9;
    static const FKey F10;
    static const FKey F11;
    static const FKey F12;
    static const FKey NumLock;
    static const FKey ScrollLock;
    static const FKey LeftShift;
    static const FKey RightShift;
    static const FKey LeftControl;
    static const FKey RightControl;
    static const FKey LeftAlt;
    static const FKey RightAlt;
    static const FKey LeftCommand;
    static const FKey RightCommand;
    static const FKey Semicolon;
    static const FKey Equals;
    static const FKey Comma;
    static const FKey Hyphen;
    static const FKey Underscore;
    static const FKey Period;
    static const FKey Slash;
    static const FKey Tilde;
    static const FKey LeftBracket;
    static const FKey Backslash;
    static const FKey RightBracket;
    static const FKey Apostrophe;
    static const FKey Quote;
    static const FKey LeftParantheses;
    static const FKey RightParantheses;
    static const FKey Ampersand;
    static const FKey Asterix;
    static const FKey Caret;
    static const FKey Dollar;
    static const FKey Exclamation;
    static const FKey Colon;
    static const FKey A_AccentGrave;
    static const FKey E_AccentGrave;
    static const FKey E_AccentAigu;
    static const FKey C_Cedille;
    static const FKey Gamepad_LeftX;
    static const FKey Gamepad_LeftY;
    static const FKey Gamepad_RightX;
    static const FKey Gamepad_RightY;
    static const FKey Gamepad_DPad_Up;
    static const FKey Gamepad_DPad_Down;
    static const FKey Gamepad_DPad_Right;
    static const FKey Gamepad_DPad_Left;
    static const FKey Gamepad_LeftStick_Up;
    static const FKey Gamepad_LeftStick_Down;
    static const FKey Gamepad_LeftStick_Right;
    static const FKey Gamepad_LeftStick_Left;
    static const FKey Gamepad_RightStick_Up;
    static const FKey Gamepad_RightStick_Down;
    static const FKey Gamepad_RightStick_Right;
    static const FKey Gamepad_RightStick_Left;
    static const FKey Gamepad_Special_Left;
    static const FKey Gamepad_Special_Right;
    static const FKey Gamepad_FaceButton_Bottom;
    static const FKey Gamepad_FaceButton_Right;
    static const FKey Gamepad_FaceButton_Left;
    static const FKey Gamepad_FaceButton_Top;
    static const FKey Gamepad_LeftTriggerAxis;
    static const FKey Gamepad_RightTriggerAxis;
    static const FKey Gamepad_LeftShoulder;
    static const FKey Gamepad_RightShoulder;
    static const FKey Gamepad_LeftTrigger;
    static const FKey Gamepad_RightTrigger;
    static const FKey Gamepad_LeftThumbstick;
    static const FKey Gamepad_RightThumbstick;
    static const FKey Tilt;
    static const FKey RotationRate;
    static const FKey Gravity;
    static const FKey Acceleration;
    static const FKey Gesture_SwipeLeftRight;
    static const FKey Gesture_SwipeUpDown;
    static const FKey Gesture_TwoFingerSwipeLeftRight;
    static const FKey Gesture_TwoFingerSwipeUpDown;
    static const FKey Gesture_Pinch;
    static const FKey Gesture_Flick;
    static const FKey PS4_Special;
    static const FKey Global_Menu;
    static const FKey Global_View;
    static const FKey Global_Pause;
    static const FKey Global_Play;
    static const FKey Global_Back;
    static const FKey Android_Back;

    static const int32 NUM_TOUCH_KEYS = 10;
    // "Touch1" to "Touch10".
    static const FKey TouchSlots[NUM_TOUCH_KEYS];

    // The key named None; every failed look-up gives a copy of it.
    static const FKey NoKey;
    // The key the UI's generic Delete command is bound to.
    static const FKey DeleteCommandKey;

    // Labels of gamepad buttons follow this style; read on every label.
    static EConsoleForGamepadLabels::Type LabelStyle;

    static TMap<FKey, TSharedPtr<FKeyInfo>> KeyTable;

    // Registers every known key, then builds the key-code look-up. Runs once.
    static void BuildKeyTable();
    // Stores a copy of the description under its key, replacing an existing one.
    static void RegisterKey(const FKeyInfo& KeyInfo);
    // The description of a key, or an empty pointer.
    static TSharedPtr<FKeyInfo> FindKeyInfo(const FKey Key);
    // The label of a gamepad button under LabelStyle; other keys give their name.
    static FText GamepadButtonLabel(const FKey Key);

    EKeys() = delete;

private:
    static bool bKeyTableBuilt;
};

// Turns the platform's key codes and character codes into keys.
struct FKeyCodeLookup
{
    // The look-up, built on first use.
    static FKeyCodeLookup& Get();

    ~FKeyCodeLookup();

    // The key of the key code; else the key of the character code; else EKeys::NoKey.
    FKey FindKey(uint16 KeyCode, uint16 CharCode) const;

    TMap<uint16, FKey> KeyCodeMap;
    TMap<uint16, FKey> CharCodeMap;

private:
    FKeyCodeLookup();
    void BuildMaps();

    static TSharedPtr<FKeyCodeLookup> Singleton;
};
