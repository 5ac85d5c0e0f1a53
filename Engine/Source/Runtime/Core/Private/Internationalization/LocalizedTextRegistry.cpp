#include "LocalizedTextRegistry.h"

#include "Misc/Checksums.h"

namespace
{
    // Shown by a text registered without a source string before translations are loaded.
    const TCHAR* const NotYetLocalizedText = TEXT("Can't access string. Loc System hasn't been initialized yet!");
}

FLocalizedTextRegistry& FLocalizedTextRegistry::Get()
{
    // Never destroyed: texts in other statics may outlive any destruction order.
    static FLocalizedTextRegistry* Registry = new FLocalizedTextRegistry();
    return *Registry;
}

uint32 FLocalizedTextRegistry::HashSourceString(const FString& Source)
{
    if (Source.IsEmpty())
    {
        return 0;
    }
    uint32 Crc = 0xFFFFFFFFu;
    for (int32 Index = 0; Index < Source.Len(); ++Index)
    {
        const uint16 CodeUnit = uint16(Source[Index]);
        const uint8 Bytes[4] = { uint8(CodeUnit & 0xFF), uint8(CodeUnit >> 8), 0, 0 };
        for (uint8 Byte : Bytes)
        {
            Crc = (Crc >> 8) ^ FChecksums::CrcTableLsb[(Crc ^ Byte) & 0xFF];
        }
    }
    return ~Crc;
}

FTextDisplayStringRef FLocalizedTextRegistry::FindOrAddDisplayString(const FString& Namespace, const FString& Key,
                                                                      const FString* Source)
{
    FScopeLock ScopeLock(&Lock);

    if (Namespace.IsEmpty() && Key.IsEmpty())
    {
        return MakeShared<FString, ESPMode::ThreadSafe>(Source ? *Source : FString());
    }

    if (TMap<FString, FDisplayStringEntry>* KeyTable = LiveTable.Find(Namespace))
    {
        if (FDisplayStringEntry* Entry = KeyTable->Find(Key))
        {
            if (Source != nullptr)
            {
                const uint32 Hash = HashSourceString(*Source);
                if (Hash != 0 && Hash != Entry->SourceHash)
                {
                    Entry->SourceHash = Hash;
                    *Entry->DisplayString = *Source;
                    Entry->bLocalized = false;
                }
            }
            return Entry->DisplayString;
        }
    }

    FTextDisplayStringRef DisplayString = MakeShared<FString, ESPMode::ThreadSafe>(Source ? *Source : FString());
    if (!bReady)
    {
        if (DisplayString->IsEmpty())
        {
            *DisplayString = NotYetLocalizedText;
        }
        FDisplayStringEntry Entry;
        Entry.SourceHash = Source ? HashSourceString(*Source) : 0;
        Entry.DisplayString = DisplayString;
        LiveTable.FindOrAdd(Namespace).Add(Key, std::move(Entry));
    }
    return DisplayString;
}

FTextDisplayStringRef FLocalizedTextRegistry::FindDisplayString(const FString& Namespace, const FString& Key,
                                                                 const FString* Source)
{
    FScopeLock ScopeLock(&Lock);

    const TMap<FString, FDisplayStringEntry>* KeyTable = LiveTable.Find(Namespace);
    const FDisplayStringEntry* Entry = KeyTable ? KeyTable->Find(Key) : nullptr;
    if (Entry == nullptr)
    {
        return FTextDisplayStringRef();
    }
    if (Source != nullptr && HashSourceString(*Source) != Entry->SourceHash)
    {
        return FTextDisplayStringRef();
    }
    return Entry->DisplayString;
}
