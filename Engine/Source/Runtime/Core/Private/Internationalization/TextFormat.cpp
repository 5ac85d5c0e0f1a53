// Filling the placeholders of a text pattern.
//
// The pattern syntax is the message-format one: "{0}" takes an ordered argument, "{Name}"
// a named one (names match case-sensitively); an apostrophe quotes literal text only when
// it comes right before a brace, and two apostrophes stand for one; a lone "}" is literal.
// A placeholder without a value is copied out as "{id}". An unclosed or malformed
// placeholder is a parse error and gives an empty text. Argument styles ("{0, number}")
// are not understood here and count as an error as well.
//
// Numbers are written in the root form: thousands grouped with ",", at most three
// fraction digits rounded half to even.
#include "Internationalization/Text.h"

#include "TextProvenance.h"

#include <cmath>
#include <cstdio>

namespace
{
    // One argument converted for output: a string or a number.
    struct FFormatValue
    {
        enum class EKind { String, Int, Double } Kind = EKind::String;
        FString String;
        int64 IntValue = 0;
        double DoubleValue = 0.0;
    };

    struct FNamedFormatValue
    {
        FString Name;
        FFormatValue Value;
    };

    // Reading a display string rebuilds a stale text anyway, so text arguments are always
    // current whether or not the caller asked for a refresh.
    FString TextArgumentString(const FText& Text, bool bUseSourceStrings)
    {
        return bUseSourceStrings ? Text.MakeSourceString() : Text.ToString();
    }

    FFormatValue ConvertArgument(const FTextFormatArgument& Argument, bool bUseSourceStrings)
    {
        FFormatValue Value;
        switch (Argument.GetType())
        {
        case ETextArgumentType::Int:
            Value.Kind = FFormatValue::EKind::Int;
            Value.IntValue = Argument.GetIntValue();
            break;
        case ETextArgumentType::UInt:
            // The same 64 bits read as signed.
            Value.Kind = FFormatValue::EKind::Int;
            Value.IntValue = int64(Argument.GetUIntValue());
            break;
        case ETextArgumentType::Float:
            Value.Kind = FFormatValue::EKind::Double;
            Value.DoubleValue = double(Argument.GetFloatValue());
            break;
        case ETextArgumentType::Double:
            Value.Kind = FFormatValue::EKind::Double;
            Value.DoubleValue = Argument.GetDoubleValue();
            break;
        case ETextArgumentType::Text:
            Value.String = TextArgumentString(Argument.GetTextValue(), bUseSourceStrings);
            break;
        default:
            // An unknown kind (only a damaged archive makes one) is shown as an empty string.
            break;
        }
        return Value;
    }

    void AppendAscii(FString& Out, const char* Text)
    {
        for (; *Text; ++Text)
        {
            Out.AppendChar(TCHAR(*Text));
        }
    }

    // Appends Digits (ASCII, no sign) with a "," before every group of three.
    void AppendGroupedDigits(FString& Out, const char* Digits, int32 Count)
    {
        for (int32 Index = 0; Index < Count; ++Index)
        {
            if (Index > 0 && (Count - Index) % 3 == 0)
            {
                Out.AppendChar(TEXT(','));
            }
            Out.AppendChar(TCHAR(Digits[Index]));
        }
    }

    void AppendInt(FString& Out, int64 Value)
    {
        uint64 Magnitude = Value < 0 ? uint64(0) - uint64(Value) : uint64(Value);
        char Digits[24];
        int32 Count = 0;
        do
        {
            Digits[Count++] = char('0' + Magnitude % 10);
            Magnitude /= 10;
        } while (Magnitude != 0);
        for (int32 Index = 0; Index < Count / 2; ++Index)
        {
            const char Swap = Digits[Index];
            Digits[Index] = Digits[Count - 1 - Index];
            Digits[Count - 1 - Index] = Swap;
        }
        if (Value < 0)
        {
            Out.AppendChar(TEXT('-'));
        }
        AppendGroupedDigits(Out, Digits, Count);
    }

    void AppendDouble(FString& Out, double Value)
    {
        if (std::isnan(Value))
        {
            AppendAscii(Out, "NaN");
            return;
        }
        if (std::signbit(Value))
        {
            Out.AppendChar(TEXT('-'));
        }
        if (std::isinf(Value))
        {
            Out.AppendChar(TCHAR(0x221E));
            return;
        }
        // The exact binary value rounded to three decimals; ties round to even.
        char Buffer[400];
        const int Written = std::snprintf(Buffer, sizeof(Buffer), "%.3f", std::fabs(Value));
        if (Written <= 0 || Written >= int(sizeof(Buffer)))
        {
            return;
        }
        int32 Length = Written;
        int32 Dot = 0;
        while (Buffer[Dot] != '.')
        {
            ++Dot;
        }
        while (Length > Dot + 1 && Buffer[Length - 1] == '0')
        {
            --Length;
        }
        if (Length == Dot + 1)
        {
            Length = Dot;
        }
        AppendGroupedDigits(Out, Buffer, Dot);
        for (int32 Index = Dot; Index < Length; ++Index)
        {
            Out.AppendChar(TCHAR(Buffer[Index]));
        }
    }

    void AppendValue(FString& Out, const FFormatValue& Value)
    {
        switch (Value.Kind)
        {
        case FFormatValue::EKind::String: Out += Value.String; break;
        case FFormatValue::EKind::Int: AppendInt(Out, Value.IntValue); break;
        case FFormatValue::EKind::Double: AppendDouble(Out, Value.DoubleValue); break;
        }
    }

    bool IsPatternWhitespace(TCHAR C)
    {
        return C == ' ' || (C >= 0x09 && C <= 0x0D) || C == 0x85 || C == 0x200E || C == 0x200F || C == 0x2028
            || C == 0x2029;
    }

    // ASCII characters that may not appear in an argument name.
    bool IsPatternSyntax(TCHAR C)
    {
        return (C >= 0x21 && C <= 0x2F) || (C >= 0x3A && C <= 0x40) || (C >= 0x5B && C <= 0x5E) || C == 0x60
            || (C >= 0x7B && C <= 0x7E);
    }

    // Where the values of one formatting call come from.
    struct FValueSource
    {
        const TArray<FFormatValue>* Ordered = nullptr;
        const TArray<FNamedFormatValue>* Named = nullptr;

        const FFormatValue* FindByNumber(int64 Number) const
        {
            return (Ordered && Number < Ordered->Num()) ? &(*Ordered)[int32(Number)] : nullptr;
        }

        const FFormatValue* FindByName(const FString& Name) const
        {
            if (Named)
            {
                for (const FNamedFormatValue& Pair : *Named)
                {
                    if (Pair.Name.Equals(Name, ESearchCase::CaseSensitive))
                    {
                        return &Pair.Value;
                    }
                }
            }
            return nullptr;
        }
    };

    // Writes Pattern with its placeholders filled into Out; false when the pattern does
    // not parse.
    bool FormatPattern(const FString& Pattern, const FValueSource& Values, FString& Out)
    {
        const int32 Len = Pattern.Len();
        int32 Index = 0;
        while (Index < Len)
        {
            const TCHAR C = Pattern[Index];
            if (C == TEXT('\''))
            {
                const TCHAR Next = Index + 1 < Len ? Pattern[Index + 1] : TCHAR(0);
                if (Next == TEXT('\''))
                {
                    Out.AppendChar(C);
                    Index += 2;
                }
                else if (Next == TEXT('{') || Next == TEXT('}'))
                {
                    // Quoted literal up to the next lone apostrophe (or the end).
                    Index += 1;
                    while (Index < Len)
                    {
                        if (Pattern[Index] == TEXT('\''))
                        {
                            if (Index + 1 < Len && Pattern[Index + 1] == TEXT('\''))
                            {
                                Out.AppendChar(TEXT('\''));
                                Index += 2;
                                continue;
                            }
                            Index += 1;
                            break;
                        }
                        Out.AppendChar(Pattern[Index++]);
                    }
                }
                else
                {
                    Out.AppendChar(C);
                    Index += 1;
                }
                continue;
            }
            if (C != TEXT('{'))
            {
                Out.AppendChar(C);
                Index += 1;
                continue;
            }

            // A placeholder: "{" white? id white? "}".
            Index += 1;
            while (Index < Len && IsPatternWhitespace(Pattern[Index]))
            {
                ++Index;
            }
            const int32 IdStart = Index;
            while (Index < Len && !IsPatternWhitespace(Pattern[Index]) && !IsPatternSyntax(Pattern[Index]))
            {
                ++Index;
            }
            const FString Id = Pattern.Mid(IdStart, Index - IdStart);
            while (Index < Len && IsPatternWhitespace(Pattern[Index]))
            {
                ++Index;
            }
            if (Id.IsEmpty() || Index >= Len || Pattern[Index] != TEXT('}'))
            {
                return false;
            }
            Index += 1;

            const FFormatValue* Value = nullptr;
            if (Id[0] >= '0' && Id[0] <= '9')
            {
                if (Id.Len() > 1 && Id[0] == '0')
                {
                    return false;
                }
                int64 Number = 0;
                for (int32 Digit = 0; Digit < Id.Len(); ++Digit)
                {
                    if (Id[Digit] < '0' || Id[Digit] > '9' || Number > (int64(0x7FFFFFFF) - 9) / 10)
                    {
                        return false;
                    }
                    Number = Number * 10 + (Id[Digit] - '0');
                }
                Value = Values.FindByNumber(Number);
            }
            else
            {
                Value = Values.FindByName(Id);
            }

            if (Value)
            {
                AppendValue(Out, *Value);
            }
            else
            {
                Out.AppendChar(TEXT('{'));
                Out += Id;
                Out.AppendChar(TEXT('}'));
            }
        }
        return true;
    }

    FString PatternString(const FText& Pattern, bool bUseSourceStrings)
    {
        return bUseSourceStrings ? Pattern.MakeSourceString() : Pattern.ToString();
    }
}

FText FText::FormatOrdered(const FText& Pattern, const FTextOrderedArguments& Arguments, bool /*bRefreshArguments*/,
                           bool bUseSourceStrings)
{
    TArray<FFormatValue> Values;
    for (const FTextFormatArgument& Argument : Arguments)
    {
        Values.Add(ConvertArgument(Argument, bUseSourceStrings));
    }
    FValueSource Source;
    Source.Ordered = &Values;

    FString Out;
    if (!FormatPattern(PatternString(Pattern, bUseSourceStrings), Source, Out))
    {
        return FText();
    }
    FText Result = MakeTransient(std::move(Out));
    Result.Provenance = FTextProvenanceRef(new FTextProvenance_OrderedFormat(Pattern, Arguments));
    return Result;
}

FText FText::FormatNamed(const FText& Pattern, const FTextNamedArguments& Arguments, bool /*bRefreshArguments*/,
                         bool bUseSourceStrings)
{
    TArray<FNamedFormatValue> Values;
    for (const auto& Pair : Arguments)
    {
        Values.Add(FNamedFormatValue{ Pair.Key, ConvertArgument(Pair.Value, bUseSourceStrings) });
    }
    FValueSource Source;
    Source.Named = &Values;

    FString Out;
    if (!FormatPattern(PatternString(Pattern, bUseSourceStrings), Source, Out))
    {
        return FText();
    }
    FText Result = MakeTransient(std::move(Out));
    Result.Provenance = FTextProvenanceRef(new FTextProvenance_NamedFormat(Pattern, Arguments));
    return Result;
}

FText FText::FormatArgumentList(const FText& Pattern, const TArray<FFormatTextArgument>& Arguments,
                                bool /*bRefreshArguments*/, bool bUseSourceStrings)
{
    TArray<FNamedFormatValue> Values;
    for (const FFormatTextArgument& Argument : Arguments)
    {
        FNamedFormatValue Value;
        Value.Name = Argument.ArgumentName.ToString();
        Value.Value.String = TextArgumentString(Argument.TextValue, bUseSourceStrings);
        Values.Add(std::move(Value));
    }
    FValueSource Source;
    Source.Named = &Values;

    FString Out;
    if (!FormatPattern(PatternString(Pattern, bUseSourceStrings), Source, Out))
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
    return FText::FormatArgumentList(Pattern, Arguments, true, bInvariant);
}
