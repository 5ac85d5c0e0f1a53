// The tree builder keeps the values of every open object and array on one stack, the
// innermost scope's last; a closing scope takes its values off the top and builds its
// record or array at the size it needs. Records are filled with SetField in document
// order, so a repeated field name replaces the earlier value in place as it would when
// set one by one. Every value is made with MakeShared: one allocation per value.
#include "Serialization/JsonTreeBuilder.h"

namespace
{
    // An open object or array: where its values begin on the value stack, and the field
    // name it will be stored under in its parent.
    struct FOpenScope
    {
        EJsonKind Kind = EJsonKind::None;
        int32 FirstValue = 0;
        FString Identifier;
    };
}

bool FJsonTreeBuilder::BuildTree(FJsonPullReader& Reader, TSharedPtr<FJsonRecord>& OutObject)
{
    TArray<FOpenScope> Scopes;
    // Values of the open scopes; array elements carry no name.
    TArray<FJsonField> Values;
    EJsonKind RootKind = EJsonKind::None;
    TSharedPtr<FJsonRecord> RootObject;

    EJsonEvent Event;
    if (!Reader.ReadNext(Event))
    {
        return false;
    }
    do
    {
        TSharedPtr<FJsonItem> NewValue;
        switch (Event)
        {
        case EJsonEvent::ObjectBegin:
        case EJsonEvent::ArrayBegin:
        {
            if (RootKind != EJsonKind::None)
            {
                return false;
            }
            Scopes.Add(FOpenScope{ Event == EJsonEvent::ObjectBegin ? EJsonKind::Object : EJsonKind::Array, Values.Num(),
                                   Reader.GetIdentifier() });
            break;
        }
        case EJsonEvent::ObjectEnd:
        case EJsonEvent::ArrayEnd:
        {
            const EJsonKind Closes = Event == EJsonEvent::ObjectEnd ? EJsonKind::Object : EJsonKind::Array;
            if (Scopes.Num() == 0 || Scopes.Last().Kind != Closes)
            {
                // The reader refuses mismatched brackets; never wrap the wrong payload.
                return false;
            }
            FOpenScope Closed = Scopes.Pop(false);
            const int32 Count = Values.Num() - Closed.FirstValue;
            FJsonField* First = Values.GetData() + Closed.FirstValue;
            TSharedPtr<FJsonRecord> Record;
            if (Closes == EJsonKind::Object)
            {
                Record = MakeShared<FJsonRecord>();
                Record->Fields.Reserve(Count);
                for (int32 Index = 0; Index < Count; ++Index)
                {
                    Record->SetField(std::move(First[Index].Name), std::move(First[Index].Value));
                }
            }
            else
            {
                TArray<TSharedPtr<FJsonItem>> Elements;
                Elements.Reserve(Count);
                for (int32 Index = 0; Index < Count; ++Index)
                {
                    Elements.Add(std::move(First[Index].Value));
                }
                NewValue = MakeShared<FJsonItemArray>(std::move(Elements));
            }
            Values.SetNum(Closed.FirstValue, false);

            if (Scopes.Num() == 0)
            {
                // The root closed; it stays the result.
                RootKind = Closes;
                RootObject = std::move(Record);
                NewValue.Reset();
                break;
            }
            if (Record.IsValid())
            {
                NewValue = MakeShared<FJsonItemObject>(std::move(Record));
            }
            // The value goes into the parent under the name the closed scope had.
            Values.Add(FJsonField{ Scopes.Last().Kind == EJsonKind::Object ? std::move(Closed.Identifier) : FString(),
                                   std::move(NewValue) });
            break;
        }
        case EJsonEvent::Boolean:
            NewValue = MakeShared<FJsonItemBoolean>(Reader.GetBoolValue());
            break;
        case EJsonEvent::String:
            NewValue = MakeShared<FJsonItemString>(Reader.GetStringValue());
            break;
        case EJsonEvent::Number:
            NewValue = MakeShared<FJsonItemNumber>(Reader.GetNumberValue());
            break;
        case EJsonEvent::Null:
            NewValue = MakeShared<FJsonItemNull>();
            break;
        case EJsonEvent::Error:
        default:
            return false;
        }

        if (NewValue.IsValid())
        {
            if (Scopes.Num() == 0)
            {
                return false;
            }
            Values.Add(FJsonField{ Scopes.Last().Kind == EJsonKind::Object ? Reader.GetIdentifier() : FString(), std::move(NewValue) });
        }
    } while (Reader.ReadNext(Event));

    if (RootKind == EJsonKind::None || !Reader.GetErrorMessage().IsEmpty())
    {
        return false;
    }
    if (RootKind != EJsonKind::Object)
    {
        return false;
    }
    OutObject = std::move(RootObject);
    return true;
}

bool FJsonTreeBuilder::ReadObject(FJsonPullReader& Reader, TSharedPtr<FJsonRecord>& OutObject)
{
    return BuildTree(Reader, OutObject);
}

bool FJsonTreeBuilder::ReadObject(const TSharedPtr<FJsonPullReader>& Reader, TSharedPtr<FJsonRecord>& OutObject)
{
    return Reader.IsValid() && ReadObject(*Reader, OutObject);
}
