// Both directions go through ICU's UTF-16LE converter: engine strings are UTF-16 in
// memory on a little-endian machine, so the converter copies code units unchanged and a
// surrogate pair survives as it is. Text without surrogate code units, which the converter
// copies as it stands, is copied directly into the same buffers instead.
#include "Internationalization/IcuInitializer.h"
#include "Internationalization/IcuUtilities.h"

#include <cstring>

#include <unicode/ucnv.h>

namespace
{
    static_assert(sizeof(TCHAR) == sizeof(UChar), "engine and ICU characters are both UTF-16 code units");

    // The UTF-16LE converter's largest output for one character, in bytes.
    constexpr int32 Utf16MaxCharSize = 2;

    bool HasSurrogates(const UChar* Chars, int32 Count)
    {
        uint32 Seen = 0;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Seen |= uint32((Chars[Index] & 0xF800) == 0xD800);
        }
        return Seen != 0;
    }

    // The converter is only known to open once ICU has loaded its data; before that (or
    // when ICU failed) every conversion takes the converter's path and its failure rules.
    bool CanCopyDirectly(const UChar* Chars, int32 Count)
    {
        return FIcuInitializer::EnsureInitialized() && !HasSurrogates(Chars, Count);
    }
}

namespace IcuUtilities
{
    void ConvertToIcuString(const FString& Source, icu::UnicodeString& Destination, bool bNullTerminate)
    {
        const int32 SourceLength = Source.Len();
        if (SourceLength == 0)
        {
            Destination.remove();
            return;
        }

        // Room for the characters and the terminator.
        const int32 Capacity = SourceLength * 2;
        const UChar* SourceChars = reinterpret_cast<const UChar*>(*Source);
        if (CanCopyDirectly(SourceChars, SourceLength))
        {
            UChar* Buffer = Destination.getBuffer(Capacity);
            if (Buffer != nullptr)
            {
                std::memcpy(Buffer, SourceChars, size_t(SourceLength) * sizeof(UChar));
                Buffer[SourceLength] = 0;
                Destination.releaseBuffer(SourceLength);
            }
            return;
        }

        FIcuInitializer::EnsureInitialized();
        UErrorCode Status = U_ZERO_ERROR;
        UConverter* Converter = ucnv_open("UTF-16LE", &Status);
        if (U_FAILURE(Status) || Converter == nullptr)
        {
            return;
        }

        UChar* Buffer = Destination.getBuffer(Capacity);
        if (Buffer == nullptr)
        {
            ucnv_close(Converter);
            return;
        }
        const int32 Converted = ucnv_toUChars(Converter, Buffer, Capacity,
            reinterpret_cast<const char*>(*Source), SourceLength * int32(sizeof(TCHAR)), &Status);
        const int32 Length = U_FAILURE(Status) ? 0 : (Converted < Capacity ? Converted : Capacity - 1);
        if (bNullTerminate)
        {
            Buffer[Length] = 0;
        }
        Destination.releaseBuffer(Length);
        ucnv_close(Converter);
    }

    icu::UnicodeString ConvertToIcuString(const FString& Source, bool bNullTerminate)
    {
        icu::UnicodeString Result;
        ConvertToIcuString(Source, Result, bNullTerminate);
        return Result;
    }

    void ConvertFromIcuString(const icu::UnicodeString& Source, FString& Destination)
    {
        const int32 SourceLength = Source.length();
        if (SourceLength == 0)
        {
            Destination.Empty();
            return;
        }

        const UChar* SourceChars = Source.getBuffer();
        if (CanCopyDirectly(SourceChars, SourceLength))
        {
            // The same storage the converter's path sizes for this length.
            TArray<TCHAR>& Chars = Destination.GetCharArray();
            Chars.SetNumUninitialized(Utf16MaxCharSize * (SourceLength + 10) / int32(sizeof(TCHAR)));
            std::memcpy(Chars.GetData(), SourceChars, size_t(SourceLength) * sizeof(TCHAR));
            Chars[SourceLength] = 0;
            Chars.SetNum(SourceLength + 1, false);
            return;
        }

        FIcuInitializer::EnsureInitialized();
        UErrorCode Status = U_ZERO_ERROR;
        UConverter* Converter = ucnv_open("UTF-16LE", &Status);
        if (U_FAILURE(Status) || Converter == nullptr)
        {
            return;
        }

        const int32 ByteCapacity = int32(ucnv_getMaxCharSize(Converter)) * (SourceLength + 10);
        TArray<TCHAR>& Chars = Destination.GetCharArray();
        Chars.SetNumUninitialized(ByteCapacity / int32(sizeof(TCHAR)));
        const int32 ConvertedBytes = ucnv_fromUChars(Converter, reinterpret_cast<char*>(Chars.GetData()),
            ByteCapacity - int32(sizeof(TCHAR)), Source.getBuffer(), SourceLength, &Status);
        const int32 CharCount = U_FAILURE(Status) ? 0 : ConvertedBytes / int32(sizeof(TCHAR));
        Chars[CharCount] = 0;
        Chars.SetNum(CharCount + 1, false);
        if (CharCount == 0)
        {
            Destination.Empty();
        }
        ucnv_close(Converter);
    }

    FString ConvertFromIcuString(const icu::UnicodeString& Source)
    {
        FString Result;
        ConvertFromIcuString(Source, Result);
        return Result;
    }
}
