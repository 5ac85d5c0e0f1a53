/*
 * Holds one shared display string per namespace and key, which texts keep and read. When
 * translations are reloaded the strings are rewritten in place, so existing holders see the new
 * text. ReloadResourcesFromPaths reads one table per fallback culture. ApplyResourceTables writes
 * the first matching translation into each live string under Lock, adds keys that only the files
 * know, and then broadcasts TableUpdated. A reverse table maps registered strings back to their
 * namespace and key.
 */
#include "LocalizedTextRegistry.h"

#include <atomic>

#include "Internationalization/Culture.h"
#include "Misc/Checksums.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Paths.h"

namespace
{
    // Shown by a text registered without a source string before translations are loaded.
    const TCHAR* const NotYetLocalizedText = TEXT("Can't access string. Loc System hasn't been initialized yet!");

    // An empty name is stored as a null pointer, and FindNamespaceAndKey turns it back into an
    // empty string.
    TSharedPtr<FString, ESPMode::ThreadSafe> CopyOrNull(const FString& Text)
    {
        if (Text.IsEmpty())
        {
            return TSharedPtr<FString, ESPMode::ThreadSafe>();
        }
        return MakeShared<FString, ESPMode::ThreadSafe>(Text);
    }

    FString JoinPath(const FString& Folder, const FString& Name)
    {
        if (Folder.EndsWith(TEXT("/")) || Folder.EndsWith(TEXT("\\")))
        {
            return Folder + Name;
        }
        return Folder + TEXT("/") + Name;
    }

    void AppendPaths(TArray<FString>& Out, const TArray<FString>& Paths)
    {
        for (const FString& Path : Paths)
        {
            Out.Add(Path);
        }
    }
}

FLocalizedTextRegistry& FLocalizedTextRegistry::Get()
{
    // Never destroyed: texts in other statics may outlive any destruction order.
    static FLocalizedTextRegistry* Registry = new FLocalizedTextRegistry();
    return *Registry;
}

const TCHAR* FLocalizedTextRegistry::GetPlaceholderText()
{
    return NotYetLocalizedText;
}

// An empty source hashes to 0, which callers treat as having no source. Each UTF-16 code unit is
// fed as four bytes (low byte, high byte, then two zeros) through a byte-wise table CRC that
// starts at all ones and is inverted at the end.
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

void FLocalizedTextRegistry::RegisterReverse(const FTextDisplayStringRef& DisplayString, const FString& Namespace, const FString& Key)
{
    FNamespaceAndKey Names;
    Names.Namespace = CopyOrNull(Namespace);
    Names.Key = CopyOrNull(Key);
    ReverseTable.Add(DisplayString.Get(), std::move(Names));
}

FTextDisplayStringRef FLocalizedTextRegistry::FindOrAddDisplayString(const FString& Namespace, const FString& Key,
                                                                      const FString* Source)
{
    FScopeLock ScopeLock(&Lock);

    // A text with neither a namespace nor a key is never registered; each call gives it a fresh
    // string holding its source.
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
                // A non-empty source whose hash differs from the stored one means the source
                // changed. The live string reverts to that source and stays unlocalized until a
                // translation made for it is applied. With a null Source, the entry is returned as
                // it is.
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
    // A new key is stored only while IsReady() is false; otherwise the new string is returned
    // without being added to either table.
    if (!IsReady())
    {
        // A key registered with no source or an empty one shows the placeholder, and a full reload
        // that finds no translation for it empties that placeholder.
        if (DisplayString->IsEmpty())
        {
            *DisplayString = NotYetLocalizedText;
        }
        FDisplayStringEntry Entry;
        Entry.SourceHash = Source ? HashSourceString(*Source) : 0;
        Entry.DisplayString = DisplayString;
        LiveTable.FindOrAdd(Namespace).Add(Key, std::move(Entry));
        RegisterReverse(DisplayString, Namespace, Key);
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
    // A Source whose hash differs from the stored one counts as not found; an empty Source hashes
    // to 0 and matches only entries stored with hash 0.
    if (Source != nullptr && HashSourceString(*Source) != Entry->SourceHash)
    {
        return FTextDisplayStringRef();
    }
    return Entry->DisplayString;
}

bool FLocalizedTextRegistry::FindNamespaceAndKey(const FTextDisplayStringRef& DisplayString, FString& OutNamespace, FString& OutKey)
{
    FScopeLock ScopeLock(&Lock);

    const FNamespaceAndKey* Names = ReverseTable.Find(DisplayString.Get());
    if (Names == nullptr)
    {
        return false;
    }
    OutNamespace = Names->Namespace.IsValid() ? *Names->Namespace : FString();
    OutKey = Names->Key.IsValid() ? *Names->Key : FString();
    return true;
}

void FLocalizedTextRegistry::ReloadResources(bool bWithEditorPaths, bool bWithGamePaths)
{
    TArray<FString> Paths;
    if (bWithGamePaths)
    {
        AppendPaths(Paths, FPathHelpers::GameLocalizationPaths());
    }
    if (bWithEditorPaths)
    {
        AppendPaths(Paths, FPathHelpers::EditorLocalizationPaths());
        AppendPaths(Paths, FPathHelpers::ToolTipLocalizationPaths());
        // The program has no editor ini of its own; the engine's answers, true when unset.
        bool bLoadPropertyNames = true;
        if (GConfig != nullptr)
        {
            GConfig->GetBool(TEXT("Internationalization"), TEXT("ShouldLoadLocalizedPropertyNames"), bLoadPropertyNames, GEngineIniPath);
        }
        if (bLoadPropertyNames)
        {
            AppendPaths(Paths, FPathHelpers::PropertyNameLocalizationPaths());
        }
    }
    // Engine paths come last, so for each culture their files are read last and their entries
    // count only for keys that earlier paths lack.
    AppendPaths(Paths, FPathHelpers::EngineLocalizationPaths());
    ReloadResourcesFromPaths(Paths);
}

void FLocalizedTextRegistry::ReloadResourcesFromPaths(const TArray<FString>& LocalizationPaths)
{
    Revision.fetch_add(1, std::memory_order_relaxed);

    TArray<TMap<FString, FString>> CultureFolders;
    for (const FString& Path : LocalizationPaths)
    {
        CultureFolders.Add(FLocalizationResourceFiles::ListCultureFolders(Path));
    }

    TArray<FString> CultureNames;
    if (FCultureService* Service = FCultureService::Get())
    {
        if (FCulturePtr Active = Service->GetActiveCulture())
        {
            // With no service or no active culture, no tables are read, and applying none marks
            // every live entry unlocalized.
            CultureNames = Active->GetFallbackNames();
        }
    }

    TArray<FResourceEntryTable> Tables;
    for (const FString& CultureName : CultureNames)
    {
        // Emplace returns the new index. There is one table per culture, in fallback order, each
        // filled from every path that has a folder for that culture's canonical name.
        FResourceEntryTable& Table = Tables[Tables.Emplace()];
        const FString CanonicalName = FLocalizationResourceFiles::CanonicalizeCultureName(CultureName);
        for (int32 PathIndex = 0; PathIndex < LocalizationPaths.Num(); ++PathIndex)
        {
            if (const FString* FolderName = CultureFolders[PathIndex].Find(CanonicalName))
            {
                FLocalizationResourceFiles::ReadResourceFolder(Table, JoinPath(LocalizationPaths[PathIndex], *FolderName));
            }
        }
        // Collisions are only logged; the count isn't used and the table keeps every entry.
        FLocalizationResourceFiles::CheckCollisions(Table);
    }

    ApplyResourceTables(Tables, false);
}

void FLocalizedTextRegistry::ApplyResourceTables(const TArray<FResourceEntryTable>& Tables, bool bMatchResourcePath)
{
    {
        FScopeLock ScopeLock(&Lock);

        for (auto& NamespacePair : LiveTable)
        {
            for (auto& KeyPair : NamespacePair.Value)
            {
                FDisplayStringEntry& Live = KeyPair.Value;

                const FResourceEntry* Candidate = nullptr;
                // Tables are searched in fallback-culture order, and the first one with entries
                // for the key wins. With bMatchResourcePath, a table whose first entry came from a
                // different file is skipped and the search goes on.
                for (const FResourceEntryTable& Table : Tables)
                {
                    const TMap<FString, TArray<FResourceEntry>>* KeyTable = Table.Find(NamespacePair.Key);
                    const TArray<FResourceEntry>* Entries = KeyTable ? KeyTable->Find(KeyPair.Key) : nullptr;
                    if (Entries == nullptr || Entries->IsEmpty())
                    {
                        continue;
                    }
                    if (bMatchResourcePath && !(*Entries)[0].ResourcePath.Equals(Live.ResourcePath, ESearchCase::IgnoreCase))
                    {
                        continue;
                    }
                    Candidate = &(*Entries)[0];
                    break;
                }

                if (Candidate != nullptr)
                {
                    // An unlocalized entry only takes a translation made for its own source.
                    if (Live.bLocalized || Live.SourceHash == Candidate->SourceHash)
                    {
                        // Example: an unlocalized live entry stored with hash 5 takes a candidate
                        // with hash 5 but not one with hash 9. Once localized, it takes any later
                        // candidate and adopts that candidate's hash.
                        Live.bLocalized = true;
                        *Live.DisplayString = Candidate->LocalizedString;
                        Live.SourceHash = Candidate->SourceHash;
                    }
                }
                else if (!bMatchResourcePath)
                {
                    if (!Live.bLocalized && Live.DisplayString->Equals(FString(NotYetLocalizedText), ESearchCase::IgnoreCase))
                    {
                        Live.DisplayString->Empty();
                    }
                    Live.bLocalized = false;
                }
            }
        }

        for (const FResourceEntryTable& Table : Tables)
        {
            for (const auto& NamespacePair : Table)
            {
                for (const auto& KeyPair : NamespacePair.Value)
                {
                    if (KeyPair.Value.IsEmpty())
                    {
                        continue;
                    }
                    TMap<FString, FDisplayStringEntry>& LiveKeys = LiveTable.FindOrAdd(NamespacePair.Key);
                    // Keys that are already live were handled by the first pass. Because tables go
                    // in fallback order, a key found in several tables is created from the
                    // earliest one.
                    if (LiveKeys.Contains(KeyPair.Key))
                    {
                        continue;
                    }
                    const FResourceEntry& First = KeyPair.Value[0];
                    FDisplayStringEntry Entry;
                    Entry.bLocalized = true;
                    Entry.ResourcePath = First.ResourcePath;
                    Entry.SourceHash = First.SourceHash;
                    Entry.DisplayString = MakeShared<FString, ESPMode::ThreadSafe>(First.LocalizedString);
                    RegisterReverse(Entry.DisplayString, NamespacePair.Key, KeyPair.Key);
                    LiveKeys.Add(KeyPair.Key, std::move(Entry));
                }
            }
        }
    }

    // The broadcast comes after the scope releases Lock, so handlers run without holding it.
    TableUpdated.Broadcast();
}

void FLocalizedTextRegistry::HandleCultureSwitched()
{
    // Editor paths are never reloaded here, and game paths only when IsReady() is true.
    ReloadResources(false, IsReady());
}

void FLocalizedTextRegistry::BindCultureSwitchHandler()
{
    // Bound once for the process: a second binding would reload the resources twice.
    static std::atomic<bool> bBound{false};
    FCultureService* Service = FCultureService::Get();
    FLocalizedTextRegistry& Registry = Get();
    // bBound is set only once the service exists, so a call made before the service is created
    // binds nothing and a later call can still bind.
    if (Service != nullptr && !bBound.exchange(true))
    {
        Service->CultureSwitched.AddRaw(&Registry, &FLocalizedTextRegistry::HandleCultureSwitched);
    }
}
