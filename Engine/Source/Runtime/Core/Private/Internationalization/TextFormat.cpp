// Filling the placeholders of a text pattern through ICU's message formatter.
//
// The pattern syntax is ICU's message format: "{0}" takes an ordered argument, "{Name}" a
// named one (names match case-sensitively), apostrophes quote special characters, and
// argument styles (number, date, plural, select, choice) are understood. A placeholder
// without a value is copied out as written. A pattern that does not parse, or a value
// that does not fit its placeholder's style, gives an empty text without provenance.
//
// A formatter is built for every call in ICU's default locale, which follows the active
// culture; nothing is cached, so formatting is safe from any thread.
#include "Internationalization/Text.h"

#include "Internationalization/IcuInitializer.h"
#include "Internationalization/IcuUtilities.h"
#include "TextProvenance.h"

#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <vector>

namespace
{
    icu::UnicodeString ToIcuString(const FString& String)
    {
        return IcuUtilities::ConvertToIcuString(String, false);
    }

    icu::UnicodeString TextArgumentString(const FText& Text, bool bRefreshArguments, bool bUseSourceStrings)
    {
        if (bRefreshArguments)
        {
            // Reading the display string rebuilds a stale text in place.
            Text.ToString();
        }
        return ToIcuString(bUseSourceStrings ? Text.MakeSourceString() : Text.ToString());
    }

    icu::Formattable ToIcuValue(const FTextFormatArgument& Argument, bool bRefreshArguments, bool bUseSourceStrings)
    {
        switch (Argument.GetType())
        {
        case ETextArgumentType::Int:
            return icu::Formattable(int64_t(Argument.GetIntValue()));
        case ETextArgumentType::UInt:
            // The same 64 bits read as signed.
            return icu::Formattable(int64_t(Argument.GetUIntValue()));
        case ETextArgumentType::Float:
            return icu::Formattable(double(Argument.GetFloatValue()));
        case ETextArgumentType::Double:
            return icu::Formattable(Argument.GetDoubleValue());
        case ETextArgumentType::Text:
            return icu::Formattable(TextArgumentString(Argument.GetTextValue(), bRefreshArguments, bUseSourceStrings));
        default:
            // An unknown kind (only a damaged archive makes one) is shown as an empty string.
            return icu::Formattable(icu::UnicodeString());
        }
    }

    icu::UnicodeString ArgumentNumberName(int32 Number)
    {
        char16_t Digits[12];
        int32 Count = 0;
        do
        {
            Digits[Count++] = char16_t(u'0' + Number % 10);
            Number /= 10;
        } while (Number > 0);
        icu::UnicodeString Name;
        while (Count > 0)
        {
            Name.append(Digits[--Count]);
        }
        return Name;
    }

    // Formats the pattern with values looked up by name; false when ICU reports an error.
    // Ordered arguments are named "0", "1", ... so that a named placeholder finds no value
    // and is copied out as written.
    bool FormatPattern(const FText& Pattern, bool bUseSourceStrings, const icu::UnicodeString* Names,
                       const icu::Formattable* Values, int32 Count, FString& Out)
    {
        const FString PatternString = bUseSourceStrings ? Pattern.MakeSourceString() : Pattern.ToString();

        if (!FIcuInitializer::EnsureInitialized())
        {
            return false;
        }
        UErrorCode Status = U_ZERO_ERROR;
        icu::MessageFormat Formatter(ToIcuString(PatternString), icu::Locale::getDefault(), Status);
        if (U_FAILURE(Status))
        {
            return false;
        }

        icu::UnicodeString Result;
        Formatter.format(Names, Values, Count, Result, Status);
        if (U_FAILURE(Status))
        {
            return false;
        }
        Out = IcuUtilities::ConvertFromIcuString(Result);
        return true;
    }
}

FText FText::FormatOrdered(const FText& Pattern, const FTextOrderedArguments& Arguments, bool bRefreshArguments,
                           bool bUseSourceStrings)
{
    const int32 Count = Arguments.Num();
    std::vector<icu::UnicodeString> Names;
    std::vector<icu::Formattable> Values;
    Names.reserve(Count);
    Values.reserve(Count);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Names.push_back(ArgumentNumberName(Index));
        Values.push_back(ToIcuValue(Arguments[Index], bRefreshArguments, bUseSourceStrings));
    }

    FString Out;
    if (!FormatPattern(Pattern, bUseSourceStrings, Names.data(), Values.data(), Count, Out))
    {
        return FText();
    }
    FText Result = MakeTransient(std::move(Out));
    Result.Provenance = FTextProvenanceRef(new FTextProvenance_OrderedFormat(Pattern, Arguments));
    return Result;
}

FText FText::FormatNamed(const FText& Pattern, const FTextNamedArguments& Arguments, bool bRefreshArguments,
                         bool bUseSourceStrings)
{
    std::vector<icu::UnicodeString> Names;
    std::vector<icu::Formattable> Values;
    Names.reserve(Arguments.Num());
    Values.reserve(Arguments.Num());
    for (const auto& Pair : Arguments)
    {
        Names.push_back(ToIcuString(Pair.Key));
        Values.push_back(ToIcuValue(Pair.Value, bRefreshArguments, bUseSourceStrings));
    }

    FString Out;
    if (!FormatPattern(Pattern, bUseSourceStrings, Names.data(), Values.data(), int32(Names.size()), Out))
    {
        return FText();
    }
    FText Result = MakeTransient(std::move(Out));
    Result.Provenance = FTextProvenanceRef(new FTextProvenance_NamedFormat(Pattern, Arguments));
    return Result;
}

FText FText::FormatArgumentList(const FText& Pattern, const TArray<FFormatTextArgument>& Arguments,
                                bool bRefreshArguments, bool bUseSourceStrings)
{
    std::vector<icu::UnicodeString> Names;
    std::vector<icu::Formattable> Values;
    Names.reserve(Arguments.Num());
    Values.reserve(Arguments.Num());
    for (const FFormatTextArgument& Argument : Arguments)
    {
        // The name is always the name text's display string; the value is always a string.
        Names.push_back(ToIcuString(Argument.ArgumentName.ToString()));
        Values.push_back(icu::Formattable(TextArgumentString(Argument.TextValue, bRefreshArguments, bUseSourceStrings)));
    }

    FString Out;
    if (!FormatPattern(Pattern, bUseSourceStrings, Names.data(), Values.data(), int32(Names.size()), Out))
    {
        return FText();
    }
    FText Result = MakeTransient(std::move(Out));
    Result.Provenance = FTextProvenanceRef(new FTextProvenance_ArgumentListFormat(Pattern, Arguments));
    return Result;
}

FText FText::Format(const FText& Pattern, const FText& Arg0)
{
    return FormatOrdered(Pattern, FTextOrderedArguments{ FTextFormatArgument(Arg0) }, false, false);
}

FText FText::Format(const FText& Pattern, const FText& Arg0, const FText& Arg1)
{
    return FormatOrdered(Pattern, FTextOrderedArguments{ FTextFormatArgument(Arg0), FTextFormatArgument(Arg1) },
                         false, false);
}

FText FText::Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2)
{
    return FormatOrdered(Pattern,
                         FTextOrderedArguments{ FTextFormatArgument(Arg0), FTextFormatArgument(Arg1),
                                                FTextFormatArgument(Arg2) },
                         false, false);
}

FText FText::Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2, const FText& Arg3)
{
    return FormatOrdered(Pattern,
                         FTextOrderedArguments{ FTextFormatArgument(Arg0), FTextFormatArgument(Arg1),
                                                FTextFormatArgument(Arg2), FTextFormatArgument(Arg3) },
                         false, false);
}

FText FText::Format(const FText& Pattern, const FTextOrderedArguments& Arguments)
{
    return FormatOrdered(Pattern, Arguments, false, false);
}

FText FText::Format(const FText& Pattern, const FTextNamedArguments& Arguments)
{
    return FormatNamed(Pattern, Arguments, false, false);
}

FText FText::Format(const FText& Pattern, TArray<FFormatTextArgument> Arguments)
{
    return FormatArgumentList(Pattern, Arguments, false, false);
}

// --- Rebuilding formatted texts --------------------------------------------------------

FText FTextProvenance_NamedFormat::MakeText(bool bInvariant) const
{
    return FText::FormatNamed(Pattern, Arguments, true, bInvariant);
}

FText FTextProvenance_OrderedFormat::MakeText(bool bInvariant) const
{
    return FText::FormatOrdered(Pattern, Arguments, true, bInvariant);
}

FText FTextProvenance_ArgumentListFormat::MakeText(bool bInvariant) const
{
    // A fresh copy of the list is formatted.
    const TArray<FFormatTextArgument> ArgumentsCopy(Arguments);
    return FText::FormatArgumentList(Pattern, ArgumentsCopy, true, bInvariant);
}
