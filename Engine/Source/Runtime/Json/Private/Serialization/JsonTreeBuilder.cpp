#include "Serialization/JsonTreeBuilder.h"

namespace
{
    // Runs the reader to the end of the document; the outermost scope on success.
    bool BuildTree(FJsonPullReader& Reader, FJsonBuildScope& OutRoot)
    {
        TArray<FJsonBuildScope> Stack;
        FJsonBuildScope Current;
        bool bHasCurrent = false;

        EJsonEvent Event;
        if (!Reader.ReadNext(Event))
        {
            return false;
        }
        do
        {
            const FString& Identifier = Reader.GetIdentifier();
            TSharedPtr<FJsonItem> NewValue;
            switch (Event)
            {
            case EJsonEvent::ObjectBegin:
            case EJsonEvent::ArrayBegin:
                if (bHasCurrent)
                {
                    Stack.Add(std::move(Current));
                }
                Current = FJsonBuildScope();
                Current.Kind = Event == EJsonEvent::ObjectBegin ? EJsonKind::Object : EJsonKind::Array;
                Current.Identifier = Identifier;
                if (Event == EJsonEvent::ObjectBegin)
                {
                    Current.Object = TSharedPtr<FJsonRecord>(new FJsonRecord());
                }
                bHasCurrent = true;
                break;
            case EJsonEvent::ObjectEnd:
            case EJsonEvent::ArrayEnd:
            {
                const EJsonKind Closes = Event == EJsonEvent::ObjectEnd ? EJsonKind::Object : EJsonKind::Array;
                if (!bHasCurrent || Current.Kind != Closes)
                {
                    // The reader refuses mismatched brackets; never wrap the wrong payload.
                    return false;
                }
                if (Stack.Num() > 0)
                {
                    if (Closes == EJsonKind::Object)
                    {
                        NewValue = TSharedPtr<FJsonItem>(new FJsonItemObject(Current.Object));
                    }
                    else
                    {
                        NewValue = TSharedPtr<FJsonItem>(new FJsonItemArray(Current.Array));
                    }
                    FJsonBuildScope Parent = Stack.Pop(false);
                    // The value goes into the parent under the name the closed scope had.
                    const FString ClosedIdentifier = std::move(Current.Identifier);
                    Current = std::move(Parent);
                    if (Current.Kind == EJsonKind::Object)
                    {
                        Current.Object->SetField(ClosedIdentifier, NewValue);
                    }
                    else
                    {
                        Current.Array.Add(NewValue);
                    }
                    NewValue.Reset();
                }
                break;
            }
            case EJsonEvent::Boolean:
                NewValue = TSharedPtr<FJsonItem>(new FJsonItemBoolean(Reader.GetBoolValue()));
                break;
            case EJsonEvent::String:
                NewValue = TSharedPtr<FJsonItem>(new FJsonItemString(Reader.GetStringValue()));
                break;
            case EJsonEvent::Number:
                NewValue = TSharedPtr<FJsonItem>(new FJsonItemNumber(Reader.GetNumberValue()));
                break;
            case EJsonEvent::Null:
                NewValue = TSharedPtr<FJsonItem>(new FJsonItemNull());
                break;
            case EJsonEvent::Error:
            default:
                return false;
            }

            if (NewValue.IsValid())
            {
                if (!bHasCurrent)
                {
                    return false;
                }
                if (Current.Kind == EJsonKind::Object)
                {
                    Current.Object->SetField(Identifier, NewValue);
                }
                else
                {
                    Current.Array.Add(NewValue);
                }
            }
        } while (Reader.ReadNext(Event));

        if (!bHasCurrent || !Reader.GetErrorMessage().IsEmpty())
        {
            return false;
        }
        OutRoot = std::move(Current);
        return true;
    }
}

bool FJsonTreeBuilder::ReadObject(FJsonPullReader& Reader, TSharedPtr<FJsonRecord>& OutObject)
{
    FJsonBuildScope Root;
    if (!BuildTree(Reader, Root) || Root.Kind != EJsonKind::Object || !Root.Object.IsValid())
    {
        return false;
    }
    OutObject = Root.Object;
    return true;
}

bool FJsonTreeBuilder::ReadObject(const TSharedPtr<FJsonPullReader>& Reader, TSharedPtr<FJsonRecord>& OutObject)
{
    return Reader.IsValid() && ReadObject(*Reader, OutObject);
}
