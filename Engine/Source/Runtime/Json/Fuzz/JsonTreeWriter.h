// Writes a value tree back out through an emitter, field by field in the record's order,
// and compares a tree with the one read back from what was written. Shared by the JSON
// reader fuzzer, the JSON tests and the JSON benchmark.
#pragma once

#include "Json.h"

namespace JsonTreeWriter
{
    // Declared ahead because WriteRecord and WriteItem call each other, once for each nested
    // object.
    inline void WriteItem(FJsonEmitter& Writer, const FString* Identifier, const FJsonItem& Item);

    // Writes only the record's fields, in stored order; the caller writes the surrounding braces,
    // as WriteItem does for a nested object.
    inline void WriteRecord(FJsonEmitter& Writer, const FJsonRecord& Record)
    {
        for (const FJsonField& Field : Record.GetFields())
        {
            WriteItem(Writer, &Field.Name, *Field.Value);
        }
    }

    // Identifier is the field name for a record member and null for an array element, which is
    // written without a name.
    inline void WriteItem(FJsonEmitter& Writer, const FString* Identifier, const FJsonItem& Item)
    {
        switch (Item.GetKind())
        {
        case EJsonKind::String:
            Identifier ? Writer.WriteValue(*Identifier, Item.AsString()) : Writer.WriteValue(Item.AsString());
            break;
        case EJsonKind::Number:
            Identifier ? Writer.WriteValue(*Identifier, Item.AsNumber()) : Writer.WriteValue(Item.AsNumber());
            break;
        case EJsonKind::Boolean:
            Identifier ? Writer.WriteValue(*Identifier, Item.AsBool()) : Writer.WriteValue(Item.AsBool());
            break;
        case EJsonKind::Array:
            Identifier ? Writer.WriteArrayStart(*Identifier) : Writer.WriteArrayStart();
            // Elements pass a null identifier and recurse, so nested arrays and objects are
            // written in place.
            for (const TSharedPtr<FJsonItem>& Element : Item.AsArray())
            {
                WriteItem(Writer, nullptr, *Element);
            }
            Writer.WriteArrayEnd();
            break;
        case EJsonKind::Object:
            Identifier ? Writer.WriteObjectStart(*Identifier) : Writer.WriteObjectStart();
            WriteRecord(Writer, *Item.AsObject());
            Writer.WriteObjectEnd();
            break;
        // Any other kind, the null item included, is written as a null.
        default:
            Identifier ? Writer.WriteNull(*Identifier) : Writer.WriteNull();
            break;
        }
    }
}

namespace JsonTreeCompare
{
    // Declared ahead for the same mutual recursion as the writer.
    inline bool IsSameRecord(const FJsonRecord& Written, const FJsonRecord& ReadBack);

    // True when ReadBack holds what writing Written gives: the same kinds, texts (letter
    // case included) and numbers (the sign of zero included), with an infinity written
    // as the largest finite double of its sign.
    inline bool IsSameItem(const FJsonItem& Written, const FJsonItem& ReadBack)
    {
        if (Written.GetKind() != ReadBack.GetKind())
        {
            return false;
        }
        // Kinds are equal from here on, so each branch reads both sides the same way.
        switch (Written.GetKind())
        {
        case EJsonKind::String:
            return Written.AsString().Equals(ReadBack.AsString(), ESearchCase::CaseSensitive);
        case EJsonKind::Number:
        {
            double Expected = Written.AsNumber();
            if (__builtin_isinf(Expected))
            {
                Expected = Expected > 0.0 ? 1.7976931348623157e308 : -1.7976931348623157e308;
            }
            const double Actual = ReadBack.AsNumber();
            // == alone counts 0.0 and -0.0 as equal, so signbit tells them apart: writing -0.0 and
            // reading back 0.0 fails.
            return Expected == Actual && __builtin_signbit(Expected) == __builtin_signbit(Actual);
        }
        case EJsonKind::Boolean:
            return Written.AsBool() == ReadBack.AsBool();
        case EJsonKind::Array:
        {
            const TArray<TSharedPtr<FJsonItem>>& WrittenElements = Written.AsArray();
            const TArray<TSharedPtr<FJsonItem>>& ReadElements = ReadBack.AsArray();
            // The length check comes first, so the indexed loop never reads past the shorter
            // array.
            if (WrittenElements.Num() != ReadElements.Num())
            {
                return false;
            }
            for (int32 Index = 0; Index < WrittenElements.Num(); ++Index)
            {
                if (!IsSameItem(*WrittenElements[Index], *ReadElements[Index]))
                {
                    return false;
                }
            }
            return true;
        }
        case EJsonKind::Object:
            return IsSameRecord(*Written.AsObject(), *ReadBack.AsObject());
        // The remaining kinds, null among them, carry nothing to compare beyond the kind.
        default:
            return true;
        }
    }

    // Fields are compared pairwise by position, so a read-back that reorders fields fails even
    // with the same contents; names are compared with letter case kept.
    inline bool IsSameRecord(const FJsonRecord& Written, const FJsonRecord& ReadBack)
    {
        const TArray<FJsonField>& WrittenFields = Written.GetFields();
        const TArray<FJsonField>& ReadFields = ReadBack.GetFields();
        if (WrittenFields.Num() != ReadFields.Num())
        {
            return false;
        }
        for (int32 Index = 0; Index < WrittenFields.Num(); ++Index)
        {
            if (!WrittenFields[Index].Name.Equals(ReadFields[Index].Name, ESearchCase::CaseSensitive)
                || !IsSameItem(*WrittenFields[Index].Value, *ReadFields[Index].Value))
            {
                return false;
            }
        }
        return true;
    }
}
