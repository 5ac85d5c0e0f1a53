// FText: the value type of every string shown to the user.
//
// A text is three members: the display string (a thread-safe shared reference that all
// copies of the text share, so a string rewritten in place shows in every copy), the
// provenance (a thread-safe shared pointer to how the text was made, or null; it can
// build the text again) and a word of ETextStateFlag bits. Copying, moving and
// assigning only adjust reference counts; no characters are copied.
//
// Localized texts are registered by (namespace, key) in one process-wide table; until
// localization resources are loaded, a registered text shows its source string.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Internationalization/NumberDisplayOptions.h"
#include "Templates/SharedPointer.h"

class FCultureInfo;
class FDateTime;
class FArchive;
class FName;
class FText;
class FTimespan;
class FTextProvenance;
class FTextFormatArgument;
struct FFormatTextArgument;

typedef TSharedPtr<FString, ESPMode::ThreadSafe> FTextDisplayStringRef;
typedef TSharedPtr<FTextProvenance, ESPMode::ThreadSafe> FTextProvenanceRef;
typedef TSharedPtr<FCultureInfo, ESPMode::ThreadSafe> FCulturePtr;

// Arguments of FText::Format: ordered ("{0}" is element 0) and named ("{Name}").
// Named-argument names hash and compare ignoring case; adding an existing name replaces
// the pair in place, the new name's letter case included.
typedef TArray<FTextFormatArgument> FTextOrderedArguments;
typedef TMap<FString, FTextFormatArgument> FTextNamedArguments;

namespace ETextStateFlag
{
    enum Type : int32
    {
        Transient = 1,            // derived from numbers, dates or patterns
        CultureInvariant = 2,     // made from a plain string or name; never localized
        ConvertedFromString = 4,  // a stored string loaded into a text property
    };
}

enum class ETextCompareStrength : int32
{
    Default = 0,
    Primary = 1,
    Secondary = 2,   // ignores letter case
    Tertiary = 3,
    Quaternary = 4,
    Identical = 5,
};

class FText
{
public:
    // Shares the display string of the shared empty text; no provenance, no flags.
    FText();
    // Takes the string over as the display string; the provenance keeps the same string
    // as the text's source.
    explicit FText(FString&& InSourceString);
    explicit FText(const FString& InSourceString) : FText(FString(InSourceString)) {}
    // A localized text: the display string registered for (namespace, key); the
    // provenance keeps its own copy of the source string.
    FText(FString&& InSourceString, FString&& InNamespace, FString&& InKey, int32 InFlags = 0);

    FText(const FText& Other);
    // Shares the display string (the moved-from text stays readable) and takes over the
    // provenance.
    FText(FText&& Other);
    FText& operator=(const FText& Other);
    FText& operator=(FText&& Other);
    // Releases the provenance first, then the display string.
    ~FText();

    // A text with a fresh empty display string of its own.
    static FText MakeFreshEmpty();

    // A culture-invariant text showing the string.
    static FText FromString(FString InString);
    static FText FromName(const FName& InName);
    // A transient text showing the string (numbers, dates).
    static FText MakeTransient(FString InString);
    // A localized text; each argument may be null or empty.
    static FText CreateLocalizedText(const TCHAR* InSource, const TCHAR* InNamespace, const TCHAR* InKey);
    // The process-wide empty text.
    static const FText& GetEmptyText();

    // Finds a registered localized text. On success OutText becomes that text with
    // InSource (or an empty string) as its source; otherwise OutText is untouched.
    static bool FindInLocalizationTable(const FString& InNamespace, const FString& InKey, FText& OutText,
                                        const FString* InSource = nullptr);

    // The display string, rebuilt first when the text's provenance is out of date.
    const FString& ToString() const;
    // The display string as it stands, without a rebuild.
    const FString& PeekDisplayString() const { return *Display; }
    // The text built again from invariant data (untranslated source, invariant numbers).
    FString MakeSourceString() const;
    // The untranslated source string when the provenance keeps one, else the display string.
    FTextDisplayStringRef GetSourceRef() const;
    const FString* GetSourceStringPointer() const { return GetSourceRef().Get(); }

    bool IsEmpty() const { return Display->IsEmpty(); }
    bool IsTransient() const { return (StateFlags & ETextStateFlag::Transient) != 0; }
    bool IsCultureInvariant() const { return (StateFlags & ETextStateFlag::CultureInvariant) != 0; }
    int32 GetStateFlags() const { return StateFlags; }
    void AddStateFlags(int32 InFlags) { StateFlags |= InFlags; }
    void ClearStateFlags(int32 InFlags) { StateFlags &= ~InFlags; }
    // True for a localizable text whose source has a character other than whitespace.
    bool NeedsLocalizationGather() const;

    // Collation order of the two display strings as they stand: -1, 0 or 1.
    int32 Compare(const FText& Other, ETextCompareStrength Strength = ETextCompareStrength::Default) const;
    bool Equals(const FText& Other, ETextCompareStrength Strength = ETextCompareStrength::Default) const
    {
        return Compare(Other, Strength) == 0;
    }
    bool EqualsIgnoringCase(const FText& Other) const { return Compare(Other, ETextCompareStrength::Secondary) == 0; }

    // New texts without leading, trailing or both kinds of whitespace.
    static FText TrimPreceding(const FText& InText);
    static FText TrimTrailing(const FText& InText);
    static FText TrimPrecedingAndTrailing(const FText& InText);

    // Fills "{0}".."{3}" with the texts' display strings.
    static FText Format(const FText& Pattern, const FText& Arg0);
    static FText Format(const FText& Pattern, const FText& Arg0, const FText& Arg1);
    static FText Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2);
    static FText Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2, const FText& Arg3);
    static FText Format(const FText& Pattern, const FTextOrderedArguments& Arguments);
    // Fills "{Name}" with the argument of that name (names match case-sensitively here).
    static FText Format(const FText& Pattern, const FTextNamedArguments& Arguments);
    static FText Format(const FText& Pattern, TArray<FFormatTextArgument> Arguments);

    // The formatting operations behind Format. The result is transient; its provenance
    // keeps the pattern and the arguments. A pattern that does not parse gives an empty
    // text without provenance. bRefreshArguments rebuilds out-of-date text arguments
    // first; bUseSourceStrings formats the source strings of pattern and arguments.
    static FText FormatOrdered(const FText& Pattern, const FTextOrderedArguments& Arguments,
                               bool bRefreshArguments, bool bUseSourceStrings);
    static FText FormatNamed(const FText& Pattern, const FTextNamedArguments& Arguments,
                             bool bRefreshArguments, bool bUseSourceStrings);
    static FText FormatArgumentList(const FText& Pattern, const TArray<FFormatTextArgument>& Arguments,
                                    bool bRefreshArguments, bool bUseSourceStrings);

    // Numbers, percentages and money in a culture's form (null culture: the active one;
    // null options: the culture's own formatting). The result is transient and is written
    // again after a culture switch unless a target culture was given.
    static FText AsNumber(uint8 Value, const FNumberDisplayOptions* Options = nullptr,
                          const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(int32 Value, const FNumberDisplayOptions* Options = nullptr,
                          const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(uint32 Value, const FNumberDisplayOptions* Options = nullptr,
                          const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(float Value, const FNumberDisplayOptions* Options = nullptr,
                          const FCulturePtr& TargetCulture = FCulturePtr());
    // 0.5 is "50%".
    static FText AsPercent(float Value, const FNumberDisplayOptions* Options = nullptr,
                           const FCulturePtr& TargetCulture = FCulturePtr());
    // An empty currency code keeps the culture's own currency; otherwise an ISO 4217 code.
    static FText AsCurrency(int32 Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options = nullptr,
                            const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsCurrency(float Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options = nullptr,
                            const FCulturePtr& TargetCulture = FCulturePtr());

    // A date-time read as universal time, shown in the time zone (empty: ICU's default).
    static FText AsDate(const FDateTime& DateTime, ETextDateTimeStyle DateStyle = ETextDateTimeStyle::Default,
                        const FString& TimeZone = FString(), const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsTime(const FDateTime& DateTime, ETextDateTimeStyle TimeStyle = ETextDateTimeStyle::Default,
                        const FString& TimeZone = FString(), const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsDateTime(const FDateTime& DateTime, ETextDateTimeStyle DateStyle = ETextDateTimeStyle::Default,
                            ETextDateTimeStyle TimeStyle = ETextDateTimeStyle::Default,
                            const FString& TimeZone = FString(), const FCulturePtr& TargetCulture = FCulturePtr());
    // Whole hours (not reduced to a day), minutes and seconds through the localized
    // "{Hours}:{Minutes}:{Seconds}" pattern.
    static FText AsTimespan(const FTimespan& Timespan, const FCulturePtr& TargetCulture = FCulturePtr());

private:
    friend class FTextProvenance;
    friend class FTextFormatter;
    friend class FTextStamp;
    friend FArchive& SerializeText(FArchive& Ar, FText& Value);

    FText(FTextDisplayStringRef&& InDisplay, FTextProvenanceRef&& InProvenance, int32 InFlags);
    // Rebuilds the display string in place when the provenance is out of date.
    void Refresh() const;

    FTextDisplayStringRef Display;   // never null
    FTextProvenanceRef Provenance;   // may be null
    int32 StateFlags = 0;
};

enum class ETextArgumentType : int32
{
    Int = 0,
    UInt = 1,
    Float = 2,
    Double = 3,
    Text = 4,
};

// One value for a placeholder: a number or a text (the argument owns a copy of the text).
class FTextFormatArgument
{
public:
    FTextFormatArgument() : Kind(ETextArgumentType::Int) { Payload.IntValue = 0; }
    FTextFormatArgument(int32 Value) : Kind(ETextArgumentType::Int) { Payload.IntValue = Value; }
    FTextFormatArgument(int64 Value) : Kind(ETextArgumentType::Int) { Payload.IntValue = Value; }
    FTextFormatArgument(uint32 Value) : Kind(ETextArgumentType::UInt) { Payload.UIntValue = Value; }
    FTextFormatArgument(uint64 Value) : Kind(ETextArgumentType::UInt) { Payload.UIntValue = Value; }
    FTextFormatArgument(float Value) : Kind(ETextArgumentType::Float) { Payload.UIntValue = 0; Payload.FloatValue = Value; }
    FTextFormatArgument(double Value) : Kind(ETextArgumentType::Double) { Payload.DoubleValue = Value; }
    FTextFormatArgument(const FText& Value);

    FTextFormatArgument(const FTextFormatArgument& Other);
    FTextFormatArgument(FTextFormatArgument&& Other);
    FTextFormatArgument& operator=(const FTextFormatArgument& Other);
    FTextFormatArgument& operator=(FTextFormatArgument&& Other);
    ~FTextFormatArgument();

    ETextArgumentType GetType() const { return Kind; }
    int64 GetIntValue() const { return Payload.IntValue; }
    uint64 GetUIntValue() const { return Payload.UIntValue; }
    float GetFloatValue() const { return Payload.FloatValue; }
    double GetDoubleValue() const { return Payload.DoubleValue; }
    // The text of a Text argument; the empty text for any other kind.
    const FText& GetTextValue() const;

private:
    void Release();
    void CopyFrom(const FTextFormatArgument& Other);

    ETextArgumentType Kind;
    union
    {
        int64 IntValue;
        uint64 UIntValue;
        float FloatValue;
        double DoubleValue;
        FText* TextValue;
    } Payload;
};

// A name/value pair of texts: the list form of format arguments.
struct FFormatTextArgument
{
    FText ArgumentName;
    FText TextValue;
};

// A snapshot of a text that tells cheaply whether the text has changed since.
class FTextStamp
{
public:
    FTextStamp() = default;
    explicit FTextStamp(const FText& InText);

    // Same display string object, same provenance revision and same flags.
    bool MatchesExactly(const FText& InText) const;
    // Same provenance revision and the same characters (case-sensitive).
    bool HasSameDisplayString(const FText& InText) const;

private:
    FTextDisplayStringRef DisplayString;
    int32 Revision = -1;
    int32 Flags = 0;
};

// Reads or writes a text by its flags and provenance: a localized text keeps its
// namespace, key and source; any other derived text is rebuilt in the active culture
// when loaded. The package version of the archive decides which fields exist.
FArchive& SerializeText(FArchive& Ar, FText& Value);
FArchive& operator<<(FArchive& Ar, FText& Value);
// One format argument: its type byte, then the value (a float in 4 bytes, other numbers
// in 8, a text in the text form).
FArchive& SerializeFormatArgument(FArchive& Ar, FTextFormatArgument& Value);

// A localized text literal: VT_LOCTEXT("Core", "True", "True").
#define VT_LOCTEXT(Namespace, Key, Source) FText::CreateLocalizedText(TEXT(Source), TEXT(Namespace), TEXT(Key))
