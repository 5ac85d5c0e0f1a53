// Writes a value tree back out through an emitter, field by field in the record's order.
// Shared by the JSON reader fuzzer and the JSON benchmark, which both need a tree written.
#pragma once

#include "Json.h"

namespace JsonTreeWriter
{
    inline void WriteItem(FJsonEmitter& Writer, const FString* Identifier, const FJsonItem& Item);

    inline void WriteRecord(FJsonEmitter& Writer, const FJsonRecord& Record)
    {
        for (const FJsonField& Field : Record.GetFields())
        {
            WriteItem(Writer, &Field.Name, *Field.Value);
        }
    }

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
        default:
            Identifier ? Writer.WriteNull(*Identifier) : Writer.WriteNull();
            break;
        }
    }
}
