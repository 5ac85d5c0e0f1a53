// The archive form of texts and format arguments.
//
// A text is stored by what it was made from, never by its display string (except the
// source string of a localized text): loading rebuilds every derived text in the active
// culture. Older package versions lack fields; the thresholds below say which.
#include "Internationalization/Text.h"

#include "LocalizedTextRegistry.h"
#include "Serialization/Archive.h"
#include "TextProvenance.h"

namespace
{
    constexpr int32 VersionLocalizedTextKeys = 226;   // namespace and key stored
    constexpr int32 VersionTextProvenance = 368;      // kind byte and provenance fields stored
}

// Save and load must follow the same fixed order of steps: legacy fields for old packages, the
// state flags, the provenance kind and fields, then a refresh and the gather check.
FArchive& SerializeText(FArchive& Ar, FText& Value)
{
    const int32 Version = Ar.GetPackageFileVersion();

    // Packages older than the provenance threshold hold a source string, and from the key
    // threshold onward also a namespace and key. The text is rebuilt with a source provenance and,
    // when keys are present, a registry display string.
    if (Ar.IsLoading() && Version < VersionTextProvenance)
    {
        FString Source;
        Ar << Source;
        FTextDisplayStringRef SourceRef = MakeShared<FString, ESPMode::ThreadSafe>(Source);
        Value.Provenance = FTextProvenanceRef(new FTextProvenance_Source(SourceRef));
        if (Version >= VersionLocalizedTextKeys)
        {
            FString Namespace;
            FString Key;
            Ar << Namespace << Key;
            Value.Display = FLocalizedTextRegistry::Get().FindOrAddDisplayString(Namespace, Key, &Source);
        }
    }

    // ConvertedFromString is cleared before persistent writes, so it is never stored. On load, the
    // read below overwrites the flags anyway.
    if (Ar.IsPersistent())
    {
        Value.StateFlags &= ~ETextStateFlag::ConvertedFromString;
    }
    Ar << Value.StateFlags;

    if (Version >= VersionTextProvenance)
    {
        // A text without a provenance is written as the None kind, with nothing after it.
        if (Ar.IsSaving())
        {
            if (!Value.Provenance.IsValid())
            {
                int8 NoKind = int8(ETextProvenanceKind::None);
                Ar << NoKind;
            }
        }
        else if (Ar.IsLoading())
        {
            // The stored kind selects an empty provenance, which then reads its own fields and
            // display string. If none is created, only the kind byte is consumed.
            int8 Kind = int8(ETextProvenanceKind::None);
            Ar << Kind;
            Value.Provenance = FTextProvenanceRef(FTextProvenance::CreateEmpty(Kind));
        }

        if (Value.Provenance.IsValid())
        {
            Value.Provenance->SerializeFields(Ar);
            Value.Provenance->SerializeDisplayString(Ar, Value.Display);
        }
    }

    // Loading ends with the provenance writing the display string. This also fills in texts from
    // old packages that stored only a source.
    if (Ar.IsLoading() && Value.Provenance.IsValid())
    {
        Value.Provenance->Refresh(*Value.Display);
    }

    // Runs on both save and load, so any archive that touches a gatherable text is marked.
    if (Value.NeedsLocalizationGather())
    {
        Ar.SetRequiresLocalizationGather(true);
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FText& Value)
{
    return SerializeText(Ar, Value);
}

// The type byte comes first and selects the payload's width. Loading replaces the whole argument,
// which frees any text it held.
FArchive& SerializeFormatArgument(FArchive& Ar, FTextFormatArgument& Value)
{
    int8 TypeByte = int8(Value.GetType());
    Ar << TypeByte;

    if (Ar.IsLoading())
    {
        switch (ETextArgumentType(TypeByte))
        {
        case ETextArgumentType::Int:
        {
            int64 Number = 0;
            Ar << Number;
            Value = FTextFormatArgument(Number);
            break;
        }
        case ETextArgumentType::UInt:
        {
            uint64 Number = 0;
            Ar << Number;
            Value = FTextFormatArgument(Number);
            break;
        }
        case ETextArgumentType::Float:
        {
            float Number = 0.0f;
            Ar << Number;
            Value = FTextFormatArgument(Number);
            break;
        }
        case ETextArgumentType::Double:
        {
            double Number = 0.0;
            Ar << Number;
            Value = FTextFormatArgument(Number);
            break;
        }
        case ETextArgumentType::Text:
        {
            FText Text;
            SerializeText(Ar, Text);
            Value = FTextFormatArgument(Text);
            break;
        }
        default:
            // An unknown type carries no value; the argument stays the integer 0.
            Value = FTextFormatArgument();
            break;
        }
        return Ar;
    }

    // Saving has no default case: an unknown type writes only its byte. This matches the load
    // side, which reads nothing more for an unknown type.
    switch (Value.GetType())
    {
    case ETextArgumentType::Int:
    {
        int64 Number = Value.GetIntValue();
        Ar << Number;
        break;
    }
    case ETextArgumentType::UInt:
    {
        uint64 Number = Value.GetUIntValue();
        Ar << Number;
        break;
    }
    case ETextArgumentType::Float:
    {
        float Number = Value.GetFloatValue();
        Ar << Number;
        break;
    }
    case ETextArgumentType::Double:
    {
        double Number = Value.GetDoubleValue();
        Ar << Number;
        break;
    }
    case ETextArgumentType::Text:
    {
        // Serialised through a copy because SerializeText may clear flags on the text it is given,
        // and the argument's own text must stay unchanged.
        FText Text = Value.GetTextValue();
        SerializeText(Ar, Text);
        break;
    }
    }
    return Ar;
}

// Grouping is stored as a 32-bit 0 or 1 and the rounding mode as one byte. Loading reads into the
// temporaries first and converts them back afterwards, so the field order here defines the format.
FArchive& SerializeNumberFormatOptions(FArchive& Ar, FNumberDisplayOptions& Options)
{
    int32 bUseGrouping = Options.bUseGrouping ? 1 : 0;
    Ar << bUseGrouping;
    int8 RoundingMode = int8(Options.RoundingMode);
    Ar << RoundingMode;
    Ar << Options.MinimumIntegralDigits << Options.MaximumIntegralDigits;
    Ar << Options.MinimumFractionalDigits << Options.MaximumFractionalDigits;
    if (Ar.IsLoading())
    {
        Options.bUseGrouping = bUseGrouping != 0;
        Options.RoundingMode = ERoundingMode(int32(RoundingMode));
    }
    return Ar;
}
