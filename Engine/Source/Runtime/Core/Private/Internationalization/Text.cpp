#include "Internationalization/Text.h"

#include "LocalizedTextRegistry.h"
#include "TextProvenance.h"
#include "UObject/NameTypes.h"

namespace
{
    // Unicode white space without the no-break spaces (U+00A0, U+2007, U+202F).
    bool IsTextWhitespace(TCHAR C)
    {
        return (C >= 0x0009 && C <= 0x000D) || (C >= 0x001C && C <= 0x0020) || C == 0x1680
            || (C >= 0x2000 && C <= 0x2006) || (C >= 0x2008 && C <= 0x200A) || C == 0x2028 || C == 0x2029
            || C == 0x205F || C == 0x3000;
    }

    TCHAR FoldCase(TCHAR C)
    {
        return (C >= 'A' && C <= 'Z') ? TCHAR(C + ('a' - 'A')) : C;
    }

    bool IsUpperCaseLetter(TCHAR C)
    {
        return C >= 'A' && C <= 'Z';
    }

    int32 Sign(int32 Value)
    {
        return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
    }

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

    FText MakeTrimmedText(const FText& InText, bool bLeading, bool bTrailing)
    {
        FText Result(TrimText(InText.ToString(), bLeading, bTrailing));
        Result.AddStateFlags((InText.GetStateFlags() & ETextStateFlag::ConvertedFromString) != 0
                                 ? ETextStateFlag::Transient
                                 : ETextStateFlag::CultureInvariant);
        return Result;
    }
}

// --- FTextProvenance -------------------------------------------------------------------

FTextProvenance::FTextProvenance()
    : LocRevision(FLocalizedTextRegistry::Get().GetRevision())
{
}

bool FTextProvenance::IsStale() const
{
    return LocRevision < FLocalizedTextRegistry::Get().GetRevision();
}

void FTextProvenance::Refresh(FString& DisplayString)
{
    const bool bStale = IsStale();
    LocRevision = FLocalizedTextRegistry::Get().GetRevision();
    if (bStale)
    {
        DisplayString = MakeText(false).PeekDisplayString();
    }
}

FText FTextProvenance_Source::MakeText(bool bInvariant) const
{
    if (bInvariant && UntranslatedString.IsValid())
    {
        return FText::FromString(*UntranslatedString);
    }
    return FText::GetEmptyText();
}

// --- FText -----------------------------------------------------------------------------

FText::FText()
    : Display(GetEmptyText().Display)
{
}

FText::FText(FTextDisplayStringRef&& InDisplay, FTextProvenanceRef&& InProvenance, int32 InFlags)
    : Display(std::move(InDisplay))
    , Provenance(std::move(InProvenance))
    , StateFlags(InFlags)
{
}

FText::FText(FString&& InSourceString)
    : Display(MakeShared<FString, ESPMode::ThreadSafe>(std::move(InSourceString)))
{
    Provenance = FTextProvenanceRef(new FTextProvenance_Source(Display));
}

FText::FText(FString&& InSourceString, FString&& InNamespace, FString&& InKey, int32 InFlags)
    : Display(FLocalizedTextRegistry::Get().FindOrAddDisplayString(InNamespace, InKey, &InSourceString))
    , StateFlags(InFlags)
{
    Provenance = FTextProvenanceRef(
        new FTextProvenance_Source(MakeShared<FString, ESPMode::ThreadSafe>(std::move(InSourceString))));
}

FText::FText(const FText& Other) = default;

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

FText FText::MakeFreshEmpty()
{
    return FText(MakeShared<FString, ESPMode::ThreadSafe>(), FTextProvenanceRef(), 0);
}

const FText& FText::GetEmptyText()
{
    static const FText EmptyText = MakeFreshEmpty();
    return EmptyText;
}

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

FText FText::MakeTransient(FString InString)
{
    FText Result(std::move(InString));
    Result.StateFlags |= ETextStateFlag::Transient;
    return Result;
}

FText FText::CreateLocalizedText(const TCHAR* InSource, const TCHAR* InNamespace, const TCHAR* InKey)
{
    return FText(FString(InSource ? InSource : TEXT("")), FString(InNamespace ? InNamespace : TEXT("")),
                 FString(InKey ? InKey : TEXT("")), 0);
}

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

void FText::Refresh() const
{
    if (Provenance.IsValid())
    {
        Provenance->Refresh(*Display);
    }
}

const FString& FText::ToString() const
{
    Refresh();
    return *Display;
}

FString FText::MakeSourceString() const
{
    if (!Provenance.IsValid())
    {
        return *Display;
    }
    const FText SourceText = Provenance->MakeText(true);
    return SourceText.ToString();
}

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

// Orders letters alphabetically first; only stronger comparisons then tell case apart,
// lower case before upper case at the first difference.
int32 FText::Compare(const FText& Other, ETextCompareStrength Strength) const
{
    const FString& A = *Display;
    const FString& B = *Other.Display;
    const int32 CommonLen = A.Len() < B.Len() ? A.Len() : B.Len();

    int32 CaseOrder = 0;
    for (int32 Index = 0; Index < CommonLen; ++Index)
    {
        const TCHAR FoldedA = FoldCase(A[Index]);
        const TCHAR FoldedB = FoldCase(B[Index]);
        if (FoldedA != FoldedB)
        {
            return FoldedA < FoldedB ? -1 : 1;
        }
        if (CaseOrder == 0 && A[Index] != B[Index])
        {
            CaseOrder = IsUpperCaseLetter(A[Index]) ? 1 : -1;
        }
    }
    if (A.Len() != B.Len())
    {
        return Sign(A.Len() - B.Len());
    }
    const bool bIgnoresCase = Strength == ETextCompareStrength::Primary || Strength == ETextCompareStrength::Secondary;
    return bIgnoresCase ? 0 : CaseOrder;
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

FTextFormatArgument& FTextFormatArgument::operator=(const FTextFormatArgument& Other)
{
    if (this != &Other)
    {
        Release();
        CopyFrom(Other);
    }
    return *this;
}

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

void FTextFormatArgument::Release()
{
    if (Kind == ETextArgumentType::Text)
    {
        delete Payload.TextValue;
        Kind = ETextArgumentType::Int;
        Payload.IntValue = 0;
    }
}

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

const FText& FTextFormatArgument::GetTextValue() const
{
    return Kind == ETextArgumentType::Text ? *Payload.TextValue : FText::GetEmptyText();
}

// --- FTextStamp ------------------------------------------------------------------------

namespace
{
    int32 GetTextRevision(const FTextProvenanceRef& Provenance)
    {
        return Provenance.IsValid() ? Provenance->GetLocRevision() : -1;
    }
}

FTextStamp::FTextStamp(const FText& InText)
    : DisplayString(InText.Display)
    , Revision(GetTextRevision(InText.Provenance))
    , Flags(InText.StateFlags)
{
}

bool FTextStamp::MatchesExactly(const FText& InText) const
{
    InText.Refresh();
    return DisplayString.IsValid() && DisplayString.Get() == InText.Display.Get()
        && Revision == GetTextRevision(InText.Provenance) && Flags == InText.StateFlags;
}

bool FTextStamp::HasSameDisplayString(const FText& InText) const
{
    InText.Refresh();
    if (Revision != GetTextRevision(InText.Provenance) || !DisplayString.IsValid())
    {
        return false;
    }
    return DisplayString->Equals(*InText.Display, ESearchCase::CaseSensitive);
}
