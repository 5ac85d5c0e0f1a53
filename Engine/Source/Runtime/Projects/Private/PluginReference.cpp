/*
 * Reads and writes a descriptor's plugin references as JSON objects. Name and Enabled are required
 * when reading, while Description and the platform lists are optional and are left out of the
 * output when empty.
 */
#include "PluginReference.h"

#include "Json.h"

namespace
{
FText PluginText(const TCHAR* Key, const TCHAR* Source)
{
    return FText::CreateLocalizedText(Source, TEXT("PluginDescriptor"), Key);
}

void WriteStringList(FJsonEmitter& Emitter, const TCHAR* FieldName, const TArray<FString>& List)
{
    if (List.Num() > 0)
    {
        Emitter.WriteArrayStart(FieldName);
        for (const FString& Item : List)
        {
            Emitter.WriteValue(Item);
        }
        Emitter.WriteArrayEnd();
    }
}
}

bool FPluginReference::Read(const FJsonRecord& Record, FText& OutFailReason)
{
    // Both Name and Enabled are required, and Name is assigned before Enabled is checked.
    if (!Record.TryGetStringField(TEXT("Name"), Name))
    {
        OutFailReason = PluginText(TEXT("PluginReferenceWithoutName"), TEXT("Plugin references must have a 'Name' field"));
        return false;
    }
    if (!Record.TryGetBoolField(TEXT("Enabled"), bEnabled))
    {
        OutFailReason =
            PluginText(TEXT("PluginReferenceWithoutEnabled"), TEXT("Plugin references must have an 'Enabled' field"));
        return false;
    }
    // Description and both platform lists are optional, and their absence is not an error.
    Record.TryGetStringField(TEXT("Description"), Description);
    Record.TryGetStringArrayField(TEXT("WhitelistPlatforms"), WhitelistPlatforms);
    Record.TryGetStringArrayField(TEXT("BlacklistPlatforms"), BlacklistPlatforms);
    return true;
}

bool FPluginReference::ReadList(const FJsonRecord& Record, const TCHAR* FieldName,
    TArray<FPluginReference>& OutReferences, FText& OutFailReason)
{
    const TArray<TSharedPtr<FJsonItem>>* Elements = nullptr;
    if (!Record.TryGetArrayField(FieldName, Elements) || Elements == nullptr)
    {
        // A missing array field is not an error and adds nothing.
        return true;
    }
    for (const TSharedPtr<FJsonItem>& Element : *Elements)
    {
        const TSharedPtr<FJsonRecord>* Object = nullptr;
        if (!Element.IsValid() || !Element->TryGetObject(Object) || Object == nullptr || !Object->IsValid())
        {
            // Elements that are not valid objects are skipped without any error, unlike module
            // entries.
            continue;
        }
        FPluginReference Reference(FString(), false);
        if (!Reference.Read(**Object, OutFailReason))
        {
            // The first invalid reference stops the read, while references before it remain
            // appended to OutReferences.
            return false;
        }
        OutReferences.Add(Reference);
    }
    return true;
}

void FPluginReference::Write(FJsonEmitter& Emitter) const
{
    Emitter.WriteObjectStart();
    Emitter.WriteValue(TEXT("Name"), Name);
    Emitter.WriteValue(TEXT("Enabled"), bEnabled);
    // An empty description is left out, matching its optional handling on read.
    if (!Description.IsEmpty())
    {
        Emitter.WriteValue(TEXT("Description"), Description);
    }
    WriteStringList(Emitter, TEXT("WhitelistPlatforms"), WhitelistPlatforms);
    WriteStringList(Emitter, TEXT("BlacklistPlatforms"), BlacklistPlatforms);
    Emitter.WriteObjectEnd();
}

void FPluginReference::WriteList(FJsonEmitter& Emitter, const TCHAR* FieldName,
    const TArray<FPluginReference>& References)
{
    // An empty list writes no field at all.
    if (References.Num() == 0)
    {
        return;
    }
    Emitter.WriteArrayStart(FieldName);
    for (const FPluginReference& Reference : References)
    {
        Reference.Write(Emitter);
    }
    Emitter.WriteArrayEnd();
}
