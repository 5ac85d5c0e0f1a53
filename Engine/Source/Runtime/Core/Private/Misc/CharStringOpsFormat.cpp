// The engine's printf-style formatter on TCHAR text.
//
// It writes into a caller's buffer and never past it: the result is either complete and
// terminated, or -1 with the buffer holding the part that fitted. Integers are converted
// here; floating-point values go through std::to_chars, which is exact and independent of
// the process locale, and the printf flags are applied around its digits so that the text
// equals what the C library prints for the same format in the "C" locale.
#include "Misc/CharStringOps.h"

#include "HAL/Memory.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

namespace
{
    // Argument width taken from a directive's length letters; Int64 is the I64 form, and for
    // integer conversions L reads like ll.
    enum class ELengthModifier : uint8
    {
        None,
        Char,       // hh
        Short,      // h
        Long,       // l
        LongLong,   // ll
        LongDouble, // L
        SizeT,      // z
        IntMax,     // j
        PtrDiff,    // t
        Int64,      // I64
    };

    // One parsed directive, filled by GetVarArgs in the order flags, width, precision, length,
    // conversion.
    struct FFormatSpec
    {
        bool bLeftJustify = false;
        bool bPlusSign = false;
        bool bSpaceSign = false;
        bool bAlternate = false;
        // Integers zero-pad only without a precision; left justification cancels it for all
        // conversions.
        bool bZeroPad = false;
        int32 Width = 0;
        int32 Precision = -1; // -1: not given
        ELengthModifier Length = ELengthModifier::None;
        // Conversion letter; a value of 0 means the format ended inside the directive.
        TCHAR Conversion = 0;
    };

    // Output with a fixed capacity; writing past it marks the result as truncated.
    struct FFormatSink
    {
        // The caller's buffer. GetVarArgs passes one less than its size as Capacity, so the
        // terminator always fits.
        TCHAR* Dest;
        SIZE_T Capacity;
        SIZE_T Length = 0;
        // Sticky: once set, Put stores nothing more and the repeated writers stop early.
        bool bOverflow = false;

        void Put(TCHAR C)
        {
            if (Length < Capacity)
            {
                Dest[Length++] = C;
            }
            else
            {
                bOverflow = true;
            }
        }

        void PutRepeated(TCHAR C, int64 Count)
        {
            for (; Count > 0 && !bOverflow; --Count)
            {
                Put(C);
            }
        }

        void PutAscii(const char* Text, SIZE_T Count)
        {
            for (SIZE_T Index = 0; Index < Count && !bOverflow; ++Index)
            {
                // Each byte passes through uint8, so a char with the top bit set does not
                // sign-extend into a large TCHAR.
                Put(static_cast<TCHAR>(static_cast<uint8>(Text[Index])));
            }
        }
    };

    // Spaces before (or after, when left-justified) a field of Count characters.
    int64 PaddingFor(const FFormatSpec& Spec, int64 Count)
    {
        return Spec.Width > Count ? Spec.Width - Count : 0;
    }

    template <typename CharType>
    void FormatString(FFormatSink& Sink, const FFormatSpec& Spec, const CharType* Text)
    {
        // Printed for a null pointer, and subject to precision and width like any other text.
        static const CharType NullText[] = { '(', 'n', 'u', 'l', 'l', ')', 0 };
        if (Text == nullptr)
        {
            Text = NullText;
        }
        // Never read past the precision: the text need not be terminated within it.
        int64 Count = 0;
        // Count is the number of characters printed: %.3s of "hello" gives 3.
        while ((Spec.Precision < 0 || Count < Spec.Precision) && Text[Count] != 0)
        {
            ++Count;
        }
        const int64 Padding = PaddingFor(Spec, Count);
        if (!Spec.bLeftJustify)
        {
            Sink.PutRepeated(' ', Padding);
        }
        for (int64 Index = 0; Index < Count && !Sink.bOverflow; ++Index)
        {
            const uint32 Code = sizeof(CharType) == 1 ? static_cast<uint8>(Text[Index]) : static_cast<uint32>(Text[Index]);
            // 8-bit text is ASCII; anything above it cannot cross into UTF-16 as it is.
            Sink.Put(sizeof(CharType) == 1 && Code >= 128 ? TCHAR('?') : static_cast<TCHAR>(Code));
        }
        if (Spec.bLeftJustify)
        {
            Sink.PutRepeated(' ', Padding);
        }
    }

    void FormatInteger(FFormatSink& Sink, const FFormatSpec& Spec, uint64 Magnitude, bool bNegative, bool bSigned)
    {
        const TCHAR Conversion = Spec.Conversion;
        // o selects octal, x and X select hex, and every other letter reaching here (d, i, u)
        // selects decimal.
        const uint32 Base = (Conversion == 'o') ? 8 : (Conversion == 'x' || Conversion == 'X') ? 16 : 10;
        const char* DigitChars = (Conversion == 'X') ? "0123456789ABCDEF" : "0123456789abcdef";

        // Digits are stored least significant first and printed in reverse; 24 slots cover the 22
        // octal digits of a 64-bit value.
        char Digits[24];
        int32 DigitCount = 0;
        // An explicit precision of 0 prints no digit for the value 0.
        if (Magnitude != 0 || Spec.Precision != 0)
        {
            do
            {
                Digits[DigitCount++] = DigitChars[Magnitude % Base];
                Magnitude /= Base;
            } while (Magnitude != 0);
        }
        // True for the value 0, whether it printed as "0" or, with precision 0, as nothing.
        const bool bValueIsZero = DigitCount == 0 || (DigitCount == 1 && Digits[0] == '0');

        char Prefix[2];
        int32 PrefixCount = 0;
        // Signs apply only to d and i. A minus takes precedence over the + flag, and + over the
        // space flag.
        if (bSigned)
        {
            if (bNegative)
            {
                Prefix[PrefixCount++] = '-';
            }
            else if (Spec.bPlusSign)
            {
                Prefix[PrefixCount++] = '+';
            }
            else if (Spec.bSpaceSign)
            {
                Prefix[PrefixCount++] = ' ';
            }
        }
        else if (Spec.bAlternate && Base == 16 && !bValueIsZero)
        {
            // The 0x or 0X prefix is written only for a nonzero value and takes the case of the
            // conversion letter.
            Prefix[PrefixCount++] = '0';
            Prefix[PrefixCount++] = static_cast<char>(Conversion);
        }

        // Precision sets a minimum digit count: %.5d of 42 gives "00042".
        int64 ZeroCount = Spec.Precision > DigitCount ? Spec.Precision - DigitCount : 0;
        if (Spec.Precision < 0 && Spec.bZeroPad && !Spec.bLeftJustify)
        {
            // The 0 flag fills the width with zeros after the sign: %08d of -42 gives '-', 5 zeros
            // and "42", making "-0000042".
            ZeroCount = PaddingFor(Spec, PrefixCount + DigitCount);
        }
        // The alternate octal form starts with a 0 digit.
        if (Spec.bAlternate && Base == 8 && ZeroCount == 0 && (DigitCount == 0 || Digits[DigitCount - 1] != '0'))
        {
            // Digits[DigitCount - 1] is the most significant digit. So %#o of 8 ("10") becomes
            // "010", %#o of 0 stays "0", and %#.0o of 0 prints "0".
            ZeroCount = 1;
        }

        // Spaces fill whatever width is left after the sign, zeros and digits.
        const int64 Padding = PaddingFor(Spec, PrefixCount + ZeroCount + DigitCount);
        if (!Spec.bLeftJustify)
        {
            Sink.PutRepeated(' ', Padding);
        }
        // Output order is spaces, sign or 0x, zeros, digits, then trailing spaces when
        // left-justified.
        Sink.PutAscii(Prefix, PrefixCount);
        Sink.PutRepeated('0', ZeroCount);
        while (DigitCount > 0 && !Sink.bOverflow)
        {
            Sink.Put(static_cast<TCHAR>(Digits[--DigitCount]));
        }
        if (Spec.bLeftJustify)
        {
            Sink.PutRepeated(' ', Padding);
        }
    }

    // A character buffer for std::to_chars: on the stack, on the heap for long results.
    class FDigitBuffer
    {
    public:
        // Frees only heap storage; Data still points at Inline if Grow never ran.
        ~FDigitBuffer()
        {
            if (Data != Inline)
            {
                FMemory::Free(Data);
            }
        }

        template <typename FloatType, typename... ArgTypes>
        int32 Convert(FloatType Value, ArgTypes... Args)
        {
            for (;;)
            {
                // std::to_chars reports an error when the buffer is too small; the capacity then
                // doubles and the conversion repeats until it fits.
                const std::to_chars_result Result = std::to_chars(Data, Data + Capacity, Value, Args...);
                if (Result.ec == std::errc())
                {
                    return static_cast<int32>(Result.ptr - Data);
                }
                Grow(Capacity * 2);
            }
        }

        // Makes room for at least Count characters, keeping the content.
        void Reserve(SIZE_T Count)
        {
            if (Count > Capacity)
            {
                Grow(Count);
            }
        }

        char* Get() { return Data; }

    private:
        // Copies the old contents so text already written survives, which EnsureDecimalPoint
        // relies on when it reserves one more character.
        void Grow(SIZE_T NewCapacity)
        {
            char* NewData = static_cast<char*>(FMemory::Malloc(NewCapacity));
            FMemory::Memcpy(NewData, Data, Capacity);
            if (Data != Inline)
            {
                FMemory::Free(Data);
            }
            Data = NewData;
            Capacity = NewCapacity;
        }

        // Enough for most results; fixed notation of a large value or a long precision can need
        // the heap.
        char Inline[512];
        char* Data = Inline;
        SIZE_T Capacity = sizeof(Inline);
    };

    // Inserts a decimal point after the first digit when the text has none before the
    // exponent (the alternate forms always show the point).
    int32 EnsureDecimalPoint(FDigitBuffer& Buffer, int32 Count, char ExponentChar)
    {
        char* Text = Buffer.Get();
        // The point goes before the exponent letter, or at the end when there is none: "1e+05"
        // becomes "1.e+05" and "3" becomes "3.".
        int32 Insert = Count;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            if (Text[Index] == '.')
            {
                return Count;
            }
            if (Text[Index] == ExponentChar)
            {
                Insert = Index;
                break;
            }
        }
        // Grow keeps the content but may move it, so Text is fetched again.
        Buffer.Reserve(static_cast<SIZE_T>(Count) + 1);
        Text = Buffer.Get();
        std::memmove(Text + Insert + 1, Text + Insert, static_cast<SIZE_T>(Count - Insert));
        Text[Insert] = '.';
        return Count + 1;
    }

    // Removes trailing zeros of the fraction and a point left without fraction (%g).
    int32 StripTrailingZeros(char* Text, int32 Count)
    {
        // Searches for a lowercase 'e', since FormatFloat upper-cases the text only after this
        // step.
        int32 Point = -1;
        int32 FractionEnd = Count;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            if (Text[Index] == '.')
            {
                Point = Index;
            }
            else if (Text[Index] == 'e')
            {
                FractionEnd = Index;
                break;
            }
        }
        if (Point < 0)
        {
            return Count;
        }
        int32 NewEnd = FractionEnd;
        // Trims zeros back to the point, drops the point if no fraction digit is left, and then
        // moves the exponent down. So "1.00000e+06" becomes "1e+06" and "0.500000" becomes "0.5".
        while (NewEnd > Point + 1 && Text[NewEnd - 1] == '0')
        {
            --NewEnd;
        }
        if (NewEnd == Point + 1)
        {
            NewEnd = Point;
        }
        std::memmove(Text + NewEnd, Text + FractionEnd, static_cast<SIZE_T>(Count - FractionEnd));
        return Count - (FractionEnd - NewEnd);
    }

    template <typename FloatType>
    void FormatFloat(FFormatSink& Sink, const FFormatSpec& Spec, FloatType Value)
    {
        const TCHAR Conversion = Spec.Conversion;
        // F, E, G and A ask for upper case; the text is produced in lower case and converted
        // afterwards.
        const bool bUpper = Conversion == 'F' || Conversion == 'E' || Conversion == 'G' || Conversion == 'A';
        const TCHAR Kind = static_cast<TCHAR>(FCharStringOps::ToLower(Conversion));
        // signbit is used instead of Value < 0, so -0.0 and a NaN with its sign bit set still get
        // '-'.
        const bool bNegative = std::signbit(Value);
        const FloatType Magnitude = bNegative ? -Value : Value;

        char Prefix[3];
        int32 PrefixCount = 0;
        if (bNegative)
        {
            Prefix[PrefixCount++] = '-';
        }
        else if (Spec.bPlusSign)
        {
            Prefix[PrefixCount++] = '+';
        }
        else if (Spec.bSpaceSign)
        {
            Prefix[PrefixCount++] = ' ';
        }

        FDigitBuffer Buffer;
        int32 Count = 0;
        // Infinities and NaNs ignore precision and are never zero-padded.
        bool bFinite = std::isfinite(Magnitude);
        if (!bFinite)
        {
            // For an infinite magnitude this gives "inf"; for a NaN the text is overwritten below
            // with exactly three characters.
            Count = Buffer.Convert(Magnitude, std::chars_format::general);
            if (std::isnan(Magnitude))
            {
                // The sign of a NaN is in the prefix already.
                std::memcpy(Buffer.Get(), "nan", 3);
                Count = 3;
            }
        }
        else if (Kind == 'f')
        {
            // Without a precision, six digits follow the point.
            Count = Buffer.Convert(Magnitude, std::chars_format::fixed, Spec.Precision < 0 ? 6 : Spec.Precision);
            if (Spec.bAlternate)
            {
                Count = EnsureDecimalPoint(Buffer, Count, 'e');
            }
        }
        else if (Kind == 'e')
        {
            Count = Buffer.Convert(Magnitude, std::chars_format::scientific, Spec.Precision < 0 ? 6 : Spec.Precision);
            if (Spec.bAlternate)
            {
                Count = EnsureDecimalPoint(Buffer, Count, 'e');
            }
        }
        else if (Kind == 'g')
        {
            // P significant digits; the exponent X of the rounded value picks the style.
            const int32 Significant = Spec.Precision < 0 ? 6 : (Spec.Precision == 0 ? 1 : Spec.Precision);
            // Precision 0 counts as one significant digit. Converting to scientific form first
            // rounds the value, so its exponent is the X that decides the style: 0.00001234 gives
            // "1.23400e-05" and X = -5.
            Count = Buffer.Convert(Magnitude, std::chars_format::scientific, Significant - 1);
            const char* Text = Buffer.Get();
            const char* Exponent = static_cast<const char*>(std::memchr(Text, 'e', static_cast<SIZE_T>(Count)));
            int32 X = 0;
            // The exponent is parsed after an optional '+'; a '-' is left for from_chars to read.
            std::from_chars(Exponent + (Exponent[1] == '+' ? 2 : 1), Text + Count, X);
            // Fixed notation is used when -4 <= X < P, with P - 1 - X fraction digits so that P
            // significant digits remain. For example, 0.5 has X = -1 and prints "0.500000", while
            // X = -5 keeps the scientific form.
            if (Significant > X && X >= -4)
            {
                Count = Buffer.Convert(Magnitude, std::chars_format::fixed, Significant - 1 - X);
            }
            if (Spec.bAlternate)
            {
                Count = EnsureDecimalPoint(Buffer, Count, 'e');
            }
            else
            {
                // Without #, %g drops trailing fraction zeros, so "1.23400e-05" becomes
                // "1.234e-05". With #, the zeros stay and a point is forced.
                Count = StripTrailingZeros(Buffer.Get(), Count);
            }
        }
        else
        {
            // For a and A, to_chars writes the hex digits without 0x, so the 0x goes into the
            // prefix after any sign.
            Prefix[PrefixCount++] = '0';
            Prefix[PrefixCount++] = bUpper ? 'X' : 'x';
            // Without a precision, to_chars gives the shortest exact hex form.
            Count = Spec.Precision < 0 ? Buffer.Convert(Magnitude, std::chars_format::hex)
                                       : Buffer.Convert(Magnitude, std::chars_format::hex, Spec.Precision);
            if (Spec.bAlternate)
            {
                // The hex exponent letter is p.
                Count = EnsureDecimalPoint(Buffer, Count, 'p');
            }
        }

        char* Text = Buffer.Get();
        if (bUpper)
        {
            // Upper-cases hex digits and the e, p, inf and nan letters; the 0X prefix was already
            // chosen above.
            for (int32 Index = 0; Index < Count; ++Index)
            {
                Text[Index] = FCharStringOps::ToUpper(Text[Index]);
            }
        }

        // Zero padding goes between the sign (and 0x) and the digits; infinities and NaNs
        // are padded with spaces.
        const int64 Padding = PaddingFor(Spec, PrefixCount + Count);
        // Zero padding goes after the sign even when a precision is given: %08.2f of -3.14159
        // gives '-', 3 zeros and "3.14", making "-0003.14".
        const bool bPadWithZeros = Spec.bZeroPad && !Spec.bLeftJustify && bFinite;
        if (!Spec.bLeftJustify && !bPadWithZeros)
        {
            Sink.PutRepeated(' ', Padding);
        }
        Sink.PutAscii(Prefix, PrefixCount);
        if (bPadWithZeros)
        {
            Sink.PutRepeated('0', Padding);
        }
        Sink.PutAscii(Text, static_cast<SIZE_T>(Count));
        if (Spec.bLeftJustify)
        {
            Sink.PutRepeated(' ', Padding);
        }
    }

    // Reads a decimal field width or precision; values beyond the int32 range are clamped.
    int32 ReadDecimal(const TCHAR*& Format)
    {
        // Accumulates in 64 bits and clamps after each digit, so an over-long width or precision
        // never overflows.
        int64 Value = 0;
        while (FCharStringOps::IsDigit(*Format))
        {
            Value = Value * 10 + (*Format - '0');
            if (Value > INT32_MAX)
            {
                Value = INT32_MAX;
            }
            ++Format;
        }
        return static_cast<int32>(Value);
    }
}

int32 FCharStringOps::GetVarArgs(TCHAR* Dest, SIZE_T DestCount, const TCHAR* Format, va_list ArgPtr)
{
    // Without a buffer there is nowhere to write a terminator, so the call returns -1 and writes
    // nothing.
    if (Dest == nullptr || DestCount == 0)
    {
        return -1;
    }
    // Capacity excludes the last slot, which is kept for the terminator written at the end.
    FFormatSink Sink{ Dest, DestCount - 1 };
    if (Format == nullptr)
    {
        Format = TEXT("");
    }

    // Formatting stops at the first overflow; the text written so far stays in Dest.
    while (*Format && !Sink.bOverflow)
    {
        if (*Format != '%')
        {
            Sink.Put(*Format++);
            continue;
        }

        const TCHAR* SpecStart = Format++;
        FFormatSpec Spec;
        // Flags may repeat and come in any order; each one only sets its own field.
        for (;; ++Format)
        {
            if (*Format == '-')
            {
                Spec.bLeftJustify = true;
            }
            else if (*Format == '+')
            {
                Spec.bPlusSign = true;
            }
            else if (*Format == ' ')
            {
                Spec.bSpaceSign = true;
            }
            else if (*Format == '#')
            {
                Spec.bAlternate = true;
            }
            else if (*Format == '0')
            {
                Spec.bZeroPad = true;
            }
            else
            {
                break;
            }
        }

        if (*Format == '*')
        {
            ++Format;
            const int32 Width = va_arg(ArgPtr, int);
            // A negative * width means left justification with the absolute value. INT32_MIN,
            // whose negation overflows, is taken as INT32_MAX.
            if (Width < 0)
            {
                Spec.bLeftJustify = true;
                Spec.Width = Width == INT32_MIN ? INT32_MAX : -Width;
            }
            else
            {
                Spec.Width = Width;
            }
        }
        else
        {
            Spec.Width = ReadDecimal(Format);
        }

        if (*Format == '.')
        {
            ++Format;
            if (*Format == '*')
            {
                ++Format;
                const int32 Precision = va_arg(ArgPtr, int);
                // A negative * precision counts as not given.
                Spec.Precision = Precision < 0 ? -1 : Precision;
            }
            else
            {
                // A bare '.' reads no digits and gives precision 0.
                Spec.Precision = ReadDecimal(Format);
            }
        }

        switch (*Format)
        {
        case 'h':
            ++Format;
            Spec.Length = ELengthModifier::Short;
            if (*Format == 'h')
            {
                ++Format;
                Spec.Length = ELengthModifier::Char;
            }
            break;
        case 'l':
            ++Format;
            Spec.Length = ELengthModifier::Long;
            if (*Format == 'l')
            {
                ++Format;
                Spec.Length = ELengthModifier::LongLong;
            }
            break;
        case 'L':
            ++Format;
            Spec.Length = ELengthModifier::LongDouble;
            break;
        case 'z':
            ++Format;
            Spec.Length = ELengthModifier::SizeT;
            break;
        case 'j':
            ++Format;
            Spec.Length = ELengthModifier::IntMax;
            break;
        case 't':
            ++Format;
            Spec.Length = ELengthModifier::PtrDiff;
            break;
        case 'I':
            if (Format[1] == '6' && Format[2] == '4')
            {
                Format += 3;
                Spec.Length = ELengthModifier::Int64;
            }
            break;
        default:
            break;
        }

        Spec.Conversion = *Format;
        if (Spec.Conversion == 0)
        {
            // A directive cut off by the end of the format is written as it stands.
            while (SpecStart < Format)
            {
                Sink.Put(*SpecStart++);
            }
            break;
        }
        ++Format;

        switch (Spec.Conversion)
        {
        case 'd':
        case 'i':
        {
            int64 Value;
            switch (Spec.Length)
            {
            // Narrow lengths arrive promoted to int and are truncated here, so %hhd of 300 prints
            // 44.
            case ELengthModifier::Char: Value = static_cast<signed char>(va_arg(ArgPtr, int)); break;
            case ELengthModifier::Short: Value = static_cast<short>(va_arg(ArgPtr, int)); break;
            case ELengthModifier::Long: Value = va_arg(ArgPtr, long); break;
            case ELengthModifier::LongLong:
            case ELengthModifier::LongDouble: Value = va_arg(ArgPtr, long long); break;
            case ELengthModifier::SizeT: Value = va_arg(ArgPtr, ssize_t); break;
            case ELengthModifier::IntMax: Value = va_arg(ArgPtr, intmax_t); break;
            case ELengthModifier::PtrDiff: Value = va_arg(ArgPtr, ptrdiff_t); break;
            case ELengthModifier::Int64: Value = va_arg(ArgPtr, int64); break;
            default: Value = va_arg(ArgPtr, int); break;
            }
            const bool bNegative = Value < 0;
            // Negating in unsigned arithmetic keeps INT64_MIN representable: its magnitude is
            // 9223372036854775808.
            const uint64 Magnitude = bNegative ? 0 - static_cast<uint64>(Value) : static_cast<uint64>(Value);
            FormatInteger(Sink, Spec, Magnitude, bNegative, true);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        {
            uint64 Value;
            switch (Spec.Length)
            {
            case ELengthModifier::Char: Value = static_cast<unsigned char>(va_arg(ArgPtr, unsigned int)); break;
            case ELengthModifier::Short: Value = static_cast<unsigned short>(va_arg(ArgPtr, unsigned int)); break;
            case ELengthModifier::Long: Value = va_arg(ArgPtr, unsigned long); break;
            case ELengthModifier::LongLong:
            case ELengthModifier::LongDouble: Value = va_arg(ArgPtr, unsigned long long); break;
            case ELengthModifier::SizeT: Value = va_arg(ArgPtr, size_t); break;
            case ELengthModifier::IntMax: Value = va_arg(ArgPtr, uintmax_t); break;
            case ELengthModifier::PtrDiff: Value = static_cast<uint64>(va_arg(ArgPtr, ptrdiff_t)); break;
            case ELengthModifier::Int64: Value = va_arg(ArgPtr, uint64); break;
            default: Value = va_arg(ArgPtr, unsigned int); break;
            }
            FormatInteger(Sink, Spec, Value, false, false);
            break;
        }
        case 'c':
        {
            const int Value = va_arg(ArgPtr, int);
            TCHAR Char = static_cast<TCHAR>(Value);
            // %hc takes the low byte, and bytes of 128 or more print as '?'.
            if (Spec.Length == ELengthModifier::Short)
            {
                const uint8 Byte = static_cast<uint8>(Value);
                Char = Byte >= 128 ? TCHAR('?') : TCHAR(Byte);
            }
            // A zero character is still one character of the field.
            const int64 Padding = PaddingFor(Spec, 1);
            if (!Spec.bLeftJustify)
            {
                Sink.PutRepeated(' ', Padding);
            }
            Sink.Put(Char);
            if (Spec.bLeftJustify)
            {
                Sink.PutRepeated(' ', Padding);
            }
            break;
        }
        case 's':
            // %hs reads 8-bit text; s without h reads TCHAR text.
            if (Spec.Length == ELengthModifier::Short)
            {
                FormatString(Sink, Spec, va_arg(ArgPtr, const ANSICHAR*));
            }
            else
            {
                FormatString(Sink, Spec, va_arg(ArgPtr, const TCHAR*));
            }
            break;
        case 'S':
            // S reads 8-bit text by default; %lS reads TCHAR text.
            if (Spec.Length == ELengthModifier::Long)
            {
                FormatString(Sink, Spec, va_arg(ArgPtr, const TCHAR*));
            }
            else
            {
                FormatString(Sink, Spec, va_arg(ArgPtr, const ANSICHAR*));
            }
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // Only L reads a long double; float arguments arrive promoted to double.
            if (Spec.Length == ELengthModifier::LongDouble)
            {
                FormatFloat(Sink, Spec, va_arg(ArgPtr, long double));
            }
            else
            {
                FormatFloat(Sink, Spec, va_arg(ArgPtr, double));
            }
            break;
        case 'p':
        {
            const void* Pointer = va_arg(ArgPtr, const void*);
            // Only width and left justification carry over. A non-null pointer prints as a
            // lowercase hex number with 0x, and a null one prints as "(nil)".
            FFormatSpec PointerSpec;
            PointerSpec.bLeftJustify = Spec.bLeftJustify;
            PointerSpec.Width = Spec.Width;
            if (Pointer == nullptr)
            {
                FormatString(Sink, PointerSpec, "(nil)");
            }
            else
            {
                PointerSpec.bAlternate = true;
                PointerSpec.Conversion = 'x';
                FormatInteger(Sink, PointerSpec, reinterpret_cast<UPTRINT>(Pointer), false, false);
            }
            break;
        }
        case '%':
            // %% prints one percent sign and ignores any flags, width or precision.
            Sink.Put('%');
            break;
        case 'n':
            // Refused: writing through an argument pointer is never wanted.
            break;
        default:
            // Unknown directives are written as they stand.
            while (SpecStart < Format)
            {
                Sink.Put(*SpecStart++);
            }
            break;
        }
    }

    // Length never exceeds DestCount - 1, so the terminator lands inside Dest even after an
    // overflow.
    Dest[Sink.Length] = 0;
    // The count excludes the terminator; -1 means the output was cut short.
    return Sink.bOverflow ? -1 : static_cast<int32>(Sink.Length);
}

int32 FCharStringOps::Snprintf(TCHAR* Dest, SIZE_T DestCount, const TCHAR* Format, ...)
{
    va_list ArgPtr;
    va_start(ArgPtr, Format);
    // Snprintf only packs the variadic arguments; all formatting and return rules are those of
    // GetVarArgs.
    const int32 Result = GetVarArgs(Dest, DestCount, Format, ArgPtr);
    va_end(ArgPtr);
    return Result;
}
