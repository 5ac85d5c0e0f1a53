// Formats arbitrary patterns with ordered, named and listed arguments of every kind: a
// pattern that does not parse must give an empty text, never a crash or a read outside the
// pattern, and formatting the same pattern twice must give the same text.
//
// Input: byte 0 picks the argument form and the string form of the pattern; the rest is the
// pattern, as bytes of a text file (UTF-8 or UTF-16 by its mark) or one character per byte.
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/FileContents.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
    [[noreturn]] void Fail(const char* What)
    {
        std::fprintf(stderr, "text format fault: %s\n", What);
        std::abort();
    }

    FTextOrderedArguments OrderedArguments()
    {
        FTextOrderedArguments Arguments;
        Arguments.Add(FTextFormatArgument(int32(-42)));
        Arguments.Add(FTextFormatArgument(uint64(0xFFFFFFFFFFFFFFFFull)));
        Arguments.Add(FTextFormatArgument(1.5f));
        Arguments.Add(FTextFormatArgument(-0.000125));
        Arguments.Add(FTextFormatArgument(FText::FromString(TEXT("{1} it's"))));
        Arguments.Add(FTextFormatArgument(int64(-9223372036854775807ll - 1)));
        return Arguments;
    }

    FTextNamedArguments NamedArguments()
    {
        FTextNamedArguments Arguments;
        Arguments.Add(TEXT("Count"), FTextFormatArgument(int32(3)));
        Arguments.Add(TEXT("Name"), FTextFormatArgument(FText::FromString(TEXT("Vel'a {x}"))));
        Arguments.Add(TEXT("Ratio"), FTextFormatArgument(0.25f));
        Arguments.Add(TEXT("0"), FTextFormatArgument(uint32(7)));
        Arguments.Add(TEXT("Gender"), FTextFormatArgument(FText::FromString(TEXT("feminine"))));
        return Arguments;
    }

    FText FormatOnce(uint8_t Mode, const FText& Pattern)
    {
        const bool bRefresh = (Mode & 4) != 0;
        const bool bSource = (Mode & 8) != 0;
        switch (Mode & 3)
        {
        case 0:
            return FText::FormatOrdered(Pattern, OrderedArguments(), bRefresh, bSource);
        case 1:
            return FText::FormatNamed(Pattern, NamedArguments(), bRefresh, bSource);
        case 2:
        {
            TArray<FFormatTextArgument> Arguments;
            Arguments.Add(FFormatTextArgument{FText::FromString(TEXT("Who")), FText::FromString(TEXT("{0}"))});
            Arguments.Add(FFormatTextArgument{FText::FromString(TEXT("")), FText::FromString(TEXT("empty name"))});
            return FText::FormatArgumentList(Pattern, Arguments, bRefresh, bSource);
        }
        default:
            return FText::Format(Pattern, FText::FromString(TEXT("a")), FText::FromString(TEXT("}{")));
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 4096)
    {
        return 0;
    }
    const uint8_t Mode = Data[0];
    FString PatternText;
    if (Mode & 16)
    {
        FFileContents::BytesToString(PatternText, Data + 1, int32(Size - 1));
    }
    else
    {
        for (size_t Index = 1; Index < Size; ++Index)
        {
            if (Data[Index] != 0)
            {
                PatternText.AppendChar(TCHAR(Data[Index]));
            }
        }
    }
    const FText Pattern = FText::FromString(PatternText);
    const FText First = FormatOnce(Mode, Pattern);
    const FText Second = FormatOnce(Mode, Pattern);
    if (!First.ToString().Equals(Second.ToString(), ESearchCase::CaseSensitive))
    {
        Fail("the same pattern formatted two ways");
    }
    return 0;
}
