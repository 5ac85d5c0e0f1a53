/*
 * Implements the text value type. Each text holds a shared display string, an optional provenance
 * that can rebuild it, and state flags. Texts with a namespace and key take their display string
 * from the localized text registry; the other constructors make private strings. Reading a text
 * through ToString first lets the provenance refresh its display string. Format arguments own a
 * heap copy of a text in a tagged payload, and text stamps record the display string pointer,
 * provenance revision and flags so later changes can be detected.
 */
#include "Internationalization/Text.h"

#include "Internationalization/Culture.h"
#include "Internationalization/IcuInitializer.h"
#include "Internationalization/TextCharacterIterator.h"
#include "LocalizedTextRegistry.h"
#include "TextProvenance.h"
#include "UObject/NameTypes.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/uiter.h>

namespace
{
    // Uses ICU's Unicode whitespace property, so more than ASCII spaces count. ICU is made ready
    // on every call.
    bool IsTextWhitespace(TCHAR C)
    {
        FIcuInitializer::EnsureInitialized();
        return u_isWhitespace(UChar32(C)) != 0;
    }

    // Walks inward from both ends over whitespace. For "  ab " with both flags, Start becomes 2
    // and End becomes 4, giving "ab". An all-whitespace string stops the leading walk at End and
    // yields an empty string.
    FString TrimText(const FString& In, bool bLeading, bool bTrailing)
    {
        int32 Start = 0;
        int32 End = In.Len();
        if (bLeading)
        {
            while (Start < End && IsTextWhitespace(In[Start]))
            {
                ++Start;
            }
        }
        if (bTrailing)
        {
            while (End > Start && IsTextWhitespace(In[End - 1]))
            {
                --End;
            }
        }
        return In.Mid(Start, End - Start);
    }

    // The trimmed copy is a new private text. A source marked ConvertedFromString makes it
    // transient and anything else makes it culture invariant, so either way it is never gathered
    // for localization.
    FText MakeTrimmedText(const FText& InText, bool bLeading, bool bTrailing)
    {
        FText Result(TrimText(InText.ToString(), bLeading, bTrailing));
        Result.AddStateFlags((InText.GetStateFlags() & ETextStateFlag::ConvertedFromString) != 0
                                 ? ETextStateFlag::Transient
                                 : ETextStateFlag::CultureInvariant);
        return Result;
    }
}

// --- FText -----------------------------------------------------------------------------

FText::FText()
    : Display(GetEmptyText().Display)
{
}

// Takes the three parts as given. MakeFreshEmpty uses this to build an empty text with no
// provenance.
FText::FText(FTextDisplayStringRef&& InDisplay, FTextProvenanceRef&& InProvenance, int32 InFlags)
    : Display(std::move(InDisplay))
    , Provenance(std::move(InProvenance))
    , StateFlags(InFlags)
{
}

// The display string is private to this text, and the source provenance shares that same string.
FText::FText(FString&& InSourceString)
    : Display(MakeShared<FString, ESPMode::ThreadSafe>(std::move(InSourceString)))
{
    Provenance = FTextProvenanceRef(new FTextProvenance_Source(Display));
}

// The registry lookup in the initialiser reads InSourceString before the body moves it into the
// provenance, so this order must hold. The provenance keeps its own copy of the source, while the
// display string is the registry's shared one.
FText::FText(FString&& InSourceString, FString&& InNamespace, FString&& InKey, int32 InFlags)
    : Display(FLocalizedTextRegistry::Get().FindOrAddDisplayString(InNamespace, InKey, &InSourceString))
    , StateFlags(InFlags)
{
    Provenance = FTextProvenanceRef(
        new FTextProvenance_Source(MakeShared<FString, ESPMode::ThreadSafe>(std::move(InSourceString))));
}

FText::FText(const FText& Other) = default;

// The display pointer is copied rather than moved, so the moved-from text still has a valid
// display string. Only the provenance is taken.
FText::FText(FText&& Other)
    : Display(Other.Display)
    , Provenance(std::move(Other.Provenance))
    , StateFlags(Other.StateFlags)
{
}

FText& FText::operator=(const FText& Other)
{
    if (this != &Other)
    {
        Display = Other.Display;
        Provenance = Other.Provenance;
        StateFlags = Other.StateFlags;
    }
    return *this;
}

// Swapping the display strings also leaves Other holding a valid string, namely this text's old
// one.
FText& FText::operator=(FText&& Other)
{
    if (this != &Other)
    {
        FTextDisplayStringRef OwnDisplay = std::move(Display);
        Display = std::move(Other.Display);
        Other.Display = std::move(OwnDisplay);
        Provenance = std::move(Other.Provenance);
        StateFlags = Other.StateFlags;
    }
    return *this;
}

// Members go in reverse order: the provenance is released before the display string.
FText::~FText() = default;

// Builds the empty text directly rather than through the default constructor, because that
// constructor itself reads GetEmptyText.
FText FText::MakeFreshEmpty()
{
    return FText(MakeShared<FString, ESPMode::ThreadSafe>(), FTextProvenanceRef(), 0);
}

// Every default-constructed text shares this one empty string.
const FText& FText::GetEmptyText()
{
    static const FText EmptyText = MakeFreshEmpty();
    return EmptyText;
}

// CultureInvariant keeps the text out of localization gathering.
FText FText::FromString(FString InString)
{
    FText Result(std::move(InString));
    Result.StateFlags |= ETextStateFlag::CultureInvariant;
    return Result;
}

FText FText::FromName(const FName& InName)
{
    return FromString(InName.ToString());
}

// Transient also keeps the text out of gathering.
FText FText::MakeTransient(FString InString)
{
    FText Result(std::move(InString));
    Result.StateFlags |= ETextStateFlag::Transient;
    return Result;
}

// Null pointers become empty strings. When both namespace and key are empty, the registry gives a
// private string.
FText FText::CreateLocalizedText(const TCHAR* InSource, const TCHAR* InNamespace, const TCHAR* InKey)
{
    return FText(FString(InSource ? InSource : TEXT("")), FString(InNamespace ? InNamespace : TEXT("")),
                 FString(InKey ? InKey : TEXT("")), 0);
}

// Only the existence of (namespace, key) is checked here, with no source, so a source mismatch
// does not cause a false result. The output text then goes through FindOrAddDisplayString with
// InSource.
bool FText::FindInLocalizationTable(const FString& InNamespace, const FString& InKey, FText& OutText,
                                    const FString* InSource)
{
    if (!FLocalizedTextRegistry::Get().FindDisplayString(InNamespace, InKey, nullptr).IsValid())
    {
        return false;
    }
    OutText = FText(InSource ? FString(*InSource) : FString(), FString(InNamespace), FString(InKey), 0);
    return true;
}

// The provenance is handed the shared display string itself, so every text holding that string
// sees the refreshed value.
void FText::Refresh() const
{
    if (Provenance.IsValid())
    {
        Provenance->Refresh(*Display);
    }
}

// The returned reference points to the shared string and stays valid while this text holds it. A
// later reload or refresh can change its contents.
const FString& FText::ToString() const
{
    Refresh();
    return *Display;
}

// With a provenance, the source is rebuilt as a text, and its string is copied out before that
// temporary is destroyed.
FString FText::MakeSourceString() const
{
    if (!Provenance.IsValid())
    {
        return *Display;
    }
    const FText SourceText = Provenance->MakeText(true);
    return SourceText.ToString();
}

// Falls back to the display string when there is no provenance, or when the provenance has no
// source string.
FTextDisplayStringRef FText::GetSourceRef() const
{
    if (Provenance.IsValid())
    {
        FTextDisplayStringRef Source = Provenance->GetSourceStringRef();
        if (Source.IsValid())
        {
            return Source;
        }
    }
    return Display;
}

// Gathering is wanted only when the text is flagged neither transient nor culture invariant and
// its source has at least one non-whitespace character. A source of "  " gives false.
bool FText::NeedsLocalizationGather() const
{
    if ((StateFlags & (ETextStateFlag::Transient | ETextStateFlag::CultureInvariant)) != 0)
    {
        return false;
    }
    const FTextDisplayStringRef Source = GetSourceRef();
    for (int32 Index = 0; Index < Source->Len(); ++Index)
    {
        if (!IsTextWhitespace((*Source)[Index]))
        {
            return true;
        }
    }
    return false;
}

// The active culture's collation order; neither display string is refreshed first.
int32 FText::Compare(const FText& Other, ETextCompareStrength Strength) const
{
    FCultureService* Service = FCultureService::Get();
    const FCulturePtr Culture = Service ? Service->GetActiveCulture() : FCulturePtr();
    // A missing service, culture or collator leads to the plain comparison below.
    const FIcuCollatorHandle Collator = Culture.IsValid() ? Culture->GetCollator(Strength) : FIcuCollatorHandle();
    if (!Collator.IsValid())
    {
        // Without ICU only code-unit order is left.
        const int32 Result = Display->Compare(*Other.Display, ESearchCase::CaseSensitive);
        // Folded to -1, 0 or 1 so the result matches the form of the collator's results.
        return Result < 0 ? -1 : (Result > 0 ? 1 : 0);
    }

    // The pointer constructors iterate the shared strings without copying them.
    FTextCharacterIterator OwnCharacters(Display.Get());
    FTextCharacterIterator OtherCharacters(Other.Display.Get());
    UCharIterator OwnIterator;
    UCharIterator OtherIterator;
    uiter_setCharacterIterator(&OwnIterator, &OwnCharacters);
    uiter_setCharacterIterator(&OtherIterator, &OtherCharacters);
    UErrorCode Status = U_ZERO_ERROR;
    return int32(Collator->compare(OwnIterator, OtherIterator, Status));
}

FText FText::TrimPreceding(const FText& InText)
{
    return MakeTrimmedText(InText, true, false);
}

FText FText::TrimTrailing(const FText& InText)
{
    return MakeTrimmedText(InText, false, true);
}

FText FText::TrimPrecedingAndTrailing(const FText& InText)
{
    return MakeTrimmedText(InText, true, true);
}

// --- FTextFormatArgument ---------------------------------------------------------------

FTextFormatArgument::FTextFormatArgument(const FText& Value)
    : Kind(ETextArgumentType::Text)
{
    // A Text argument owns a heap copy of the text, which Release deletes.
    Payload.TextValue = new FText(Value);
}

FTextFormatArgument::FTextFormatArgument(const FTextFormatArgument& Other)
{
    CopyFrom(Other);
}

FTextFormatArgument::FTextFormatArgument(FTextFormatArgument&& Other)
    : Kind(Other.Kind)
    , Payload(Other.Payload)
{
    // The moved-from argument keeps a valid value that owns nothing.
    Other.Kind = ETextArgumentType::Int;
    Other.Payload.IntValue = 0;
}

// Release runs before CopyFrom, so a held text is freed before the payload is overwritten. The
// self check stops a text from being deleted and then copied from.
FTextFormatArgument& FTextFormatArgument::operator=(const FTextFormatArgument& Other)
{
    if (this != &Other)
    {
        Release();
        CopyFrom(Other);
    }
    return *this;
}

// Ownership of any heap text passes to this argument. Other is reset so its destructor frees
// nothing.
FTextFormatArgument& FTextFormatArgument::operator=(FTextFormatArgument&& Other)
{
    if (this != &Other)
    {
        Release();
        Kind = Other.Kind;
        Payload = Other.Payload;
        Other.Kind = ETextArgumentType::Int;
        Other.Payload.IntValue = 0;
    }
    return *this;
}

FTextFormatArgument::~FTextFormatArgument()
{
    Release();
}

// Only a Text payload owns memory. After release the argument is the integer 0, so a second
// Release does nothing.
void FTextFormatArgument::Release()
{
    if (Kind == ETextArgumentType::Text)
    {
        delete Payload.TextValue;
        Kind = ETextArgumentType::Int;
        Payload.IntValue = 0;
    }
}

// A text payload is deep-copied into a new heap FText. Other kinds copy the payload bits.
void FTextFormatArgument::CopyFrom(const FTextFormatArgument& Other)
{
    Kind = Other.Kind;
    if (Other.Kind == ETextArgumentType::Text)
    {
        Payload.TextValue = new FText(*Other.Payload.TextValue);
    }
    else
    {
        Payload = Other.Payload;
    }
}

// Non-text arguments give the shared empty text.
const FText& FTextFormatArgument::GetTextValue() const
{
    return Kind == ETextArgumentType::Text ? *Payload.TextValue : FText::GetEmptyText();
}

// --- FTextStamp ------------------------------------------------------------------------

namespace
{
    // -1 stands for a text with no provenance.
    int32 GetTextRevision(const FTextProvenanceRef& Provenance)
    {
        return Provenance.IsValid() ? Provenance->GetLocRevision() : -1;
    }
}

// Records the display string pointer rather than its contents, along with the revision and flags,
// so later checks can tell whether the text changed.
FTextStamp::FTextStamp(const FText& InText)
    : DisplayString(InText.Display)
    , Revision(GetTextRevision(InText.Provenance))
    , Flags(InText.StateFlags)
{
}

// The text is refreshed first so the comparison sees its current state. Then the same string
// object, the same revision and the same flags must all match.
bool FTextStamp::MatchesExactly(const FText& InText) const
{
    InText.Refresh();
    return DisplayString.IsValid() && DisplayString.Get() == InText.Display.Get()
        && Revision == GetTextRevision(InText.Provenance) && Flags == InText.StateFlags;
}

// Looser than MatchesExactly. The revision must still match, but the display strings need only be
// equal in content (case-sensitive), and flags are ignored.
bool FTextStamp::HasSameDisplayString(const FText& InText) const
{
    InText.Refresh();
    if (Revision != GetTextRevision(InText.Provenance) || !DisplayString.IsValid())
    {
        return false;
    }
    return DisplayString->Equals(*InText.Display, ESearchCase::CaseSensitive);
}
