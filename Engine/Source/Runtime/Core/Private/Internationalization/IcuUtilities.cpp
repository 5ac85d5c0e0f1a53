// Both directions go through ICU's UTF-16LE converter: engine strings are UTF-16 in
// memory on a little-endian machine, so the converter copies code units unchanged and a
// surrogate pair survives as it is.
#include "Internationalization/IcuUtilities.h"

#include "Internationalization/IcuInitializer.h"

#include <unicode/ucnv.h>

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

        FIcuInitializer::EnsureInitialized();
        UErrorCode Status = U_ZERO_ERROR;
        UConverter* Converter = ucnv_open("UTF-16LE", &Status);
        if (U_FAILURE(Status) || Converter == nullptr)
        {
            return;
        }

        // Room for the characters and the terminator.
        const int32 Capacity = SourceLength * 2;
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
