/*
 * Converts module entries between JSON records and FModuleEntry values, and drives their loading
 * and staleness checks. Type and LoadingPhase are stored as names that are looked up
 * case-insensitively in two fixed six-entry tables, where a name's position is its enum value.
 * Read rejects unknown names, while Write turns out-of-range values into empty strings. ReadList
 * and WriteList apply the single-entry Read and Write to a named array field. LoadModulesOfPhase
 * and CheckModulesUpToDate first filter entries through AppliesToThisBuild, then ask the module
 * manager to load or check each remaining one.
 */
#include "ModuleEntry.h"

#include "Json.h"
#include "CoreGlobals.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "Misc/ProgressScope.h"

#define LOCTEXT_NAMESPACE_MODULE TEXT("ModuleDescriptor")

namespace
{
// Position i holds the name of EModuleKind value i, so this order must follow the enum's order.
const TCHAR* const GModuleKindNames[] = {
    TEXT("Runtime"), TEXT("RuntimeNoCommandlet"), TEXT("Developer"), TEXT("Editor"), TEXT("EditorNoCommandlet"),
    TEXT("Program"),
};

// Position i holds the name of EModuleLoadPhase value i, so this order must follow the enum's
// order.
const TCHAR* const GLoadingPhaseNames[] = {
    TEXT("Default"), TEXT("PostDefault"), TEXT("PreDefault"), TEXT("PostConfigInit"), TEXT("PreLoadingScreen"),
    TEXT("PostEngineInit"),
};

// Entry count shared by both tables. FindName returns it for an unmatched name, and callers
// compare that result with each enum's Max, so Max must equal this count.
constexpr int32 GNumNames = 6;

TCHAR LowerChar(TCHAR C)
{
    // Only ASCII A to Z are lowered; every other character is compared as it is.
    return (C >= TEXT('A') && C <= TEXT('Z')) ? TCHAR(C + (TEXT('a') - TEXT('A'))) : C;
}

// Whole-string comparison with each character lowered.
bool EqualsLowered(const TCHAR* A, const TCHAR* B)
{
    for (; *A && *B; ++A, ++B)
    {
        if (LowerChar(*A) != LowerChar(*B))
        {
            return false;
        }
    }
    // The loop stops at the first terminator, and this test passes only when both strings end
    // together. So "Run" against "Runtime" is false even though every shared character matched.
    return *A == *B;
}

int32 FindName(const TCHAR* const* Names, const TCHAR* Text)
{
    // A null or empty name counts as unknown rather than matching any table entry.
    if (Text == nullptr || *Text == 0)
    {
        return GNumNames;
    }
    for (int32 Index = 0; Index < GNumNames; ++Index)
    {
        if (EqualsLowered(Names[Index], Text))
        {
            return Index;
        }
    }
    return GNumNames;
}

FText ModuleText(const TCHAR* Key, const TCHAR* Source)
{
    return FText::CreateLocalizedText(Source, LOCTEXT_NAMESPACE_MODULE, Key);
}

bool ContainsIgnoringCase(const TArray<FString>& List, const FString& Value)
{
    for (const FString& Item : List)
    {
        if (Item.Equals(Value, ESearchCase::IgnoreCase))
        {
            return true;
        }
    }
    return false;
}

void ReadStringList(const FJsonRecord& Record, const TCHAR* FieldName, TArray<FString>& OutList)
{
    TSharedPtr<FJsonItem> Value = Record.TryGetField(FieldName);
    // A missing or non-array field leaves OutList untouched. Elements are appended, so earlier
    // contents stay, and null elements become empty strings so positions are kept.
    if (Value.IsValid() && Value->GetKind() == EJsonKind::Array)
    {
        for (const TSharedPtr<FJsonItem>& Element : Value->AsArray())
        {
            OutList.Add(Element.IsValid() ? Element->AsString() : FString());
        }
    }
}

void WriteStringList(FJsonEmitter& Emitter, const TCHAR* FieldName, const TArray<FString>& List)
{
    // An empty list writes no field at all, so reading it back yields no entries.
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

EModuleKind ParseModuleKind(const TCHAR* Text)
{
    return EModuleKind(FindName(GModuleKindNames, Text));
}

EModuleLoadPhase ParseLoadingPhase(const TCHAR* Text)
{
    return EModuleLoadPhase(FindName(GLoadingPhaseNames, Text));
}

const TCHAR* ModuleKindName(EModuleKind Kind)
{
    const int32 Index = int32(Kind);
    // Out-of-range values give an empty string instead of indexing past the table.
    return (Index >= 0 && Index < GNumNames) ? GModuleKindNames[Index] : TEXT("");
}

const TCHAR* LoadingPhaseName(EModuleLoadPhase Phase)
{
    const int32 Index = int32(Phase);
    return (Index >= 0 && Index < GNumNames) ? GLoadingPhaseNames[Index] : TEXT("");
}

bool FModuleEntry::Read(const FJsonRecord& Record, FText& OutFailReason)
{
    TSharedPtr<FJsonItem> NameValue = Record.TryGetField(TEXT("Name"));
    if (!NameValue.IsValid() || NameValue->GetKind() != EJsonKind::String)
    {
        OutFailReason = ModuleText(TEXT("ModuleWithoutAName"), TEXT("Found a 'Module' entry with a missing 'Name' field"));
        return false;
    }
    // Name is assigned before Type is checked, so a later failure leaves this entry partly filled;
    // ReadList discards such entries.
    Name = FName(*NameValue->AsString());

    // The apostrophes around the arguments are doubled so that the formatter prints them
    // and still fills the argument between them.
    TSharedPtr<FJsonItem> TypeValue = Record.TryGetField(TEXT("Type"));
    if (!TypeValue.IsValid() || TypeValue->GetKind() != EJsonKind::String)
    {
        OutFailReason = FText::Format(ModuleText(TEXT("ModuleWithoutAType"),
                                          TEXT("Found Module entry ''{0}'' with a missing 'Type' field")),
            FText::FromName(Name));
        return false;
    }
    const FString TypeText = TypeValue->AsString();
    Type = ParseModuleKind(*TypeText);
    // A misspelled type such as "Runtim" makes FindName return the table count, which is caught
    // here.
    if (Type == EModuleKind::Max)
    {
        OutFailReason = FText::Format(ModuleText(TEXT("ModuleWithInvalidType"),
                                          TEXT("Module entry ''{0}'' specified an unrecognized module Type ''{1}''")),
            FText::FromName(Name), FText::FromString(TypeText));
        return false;
    }

    TSharedPtr<FJsonItem> PhaseValue = Record.TryGetField(TEXT("LoadingPhase"));
    // LoadingPhase is optional. When it is absent or not a string, the member keeps the value it
    // already had; only a present but unrecognized name fails.
    if (PhaseValue.IsValid() && PhaseValue->GetKind() == EJsonKind::String)
    {
        const FString PhaseText = PhaseValue->AsString();
        const EModuleLoadPhase Parsed = ParseLoadingPhase(*PhaseText);
        if (Parsed == EModuleLoadPhase::Max)
        {
            OutFailReason = FText::Format(
                ModuleText(TEXT("ModuleWithInvalidLoadingPhase"),
                    TEXT("Module entry ''{0}'' specified an unrecognized module LoadingPhase ''{1}''")),
                FText::FromName(Name), FText::FromString(PhaseText));
            return false;
        }
        LoadingPhase = Parsed;
    }

    // Both platform lists are optional and never cause a failure.
    ReadStringList(Record, TEXT("WhitelistPlatforms"), WhitelistPlatforms);
    ReadStringList(Record, TEXT("BlacklistPlatforms"), BlacklistPlatforms);
    return true;
}

bool FModuleEntry::ReadList(const FJsonRecord& Record, const TCHAR* FieldName, TArray<FModuleEntry>& OutEntries,
    FText& OutFailReason)
{
    TSharedPtr<FJsonItem> Field = Record.TryGetField(FieldName);
    if (!Field.IsValid() || Field->GetKind() != EJsonKind::Array)
    {
        // A missing or non-array field is not an error and adds nothing.
        return true;
    }
    bool bResult = true;
    for (const TSharedPtr<FJsonItem>& Element : Field->AsArray())
    {
        if (Element.IsValid() && Element->GetKind() == EJsonKind::Object)
        {
            FModuleEntry Entry;
            if (Entry.Read(*Element->AsObject(), OutFailReason))
            {
                OutEntries.Add(Entry);
            }
            else
            {
                // A failed entry is dropped, but the loop goes on, so every valid entry is still
                // collected. OutFailReason ends up holding the message of the last failure.
                bResult = false;
            }
        }
        else
        {
            // A null or non-object element also fails the list without stopping the loop.
            OutFailReason = ModuleText(TEXT("ModuleWithInvalidModulesArray"),
                TEXT("The 'Modules' array has invalid contents and was not able to be loaded."));
            bResult = false;
        }
    }
    return bResult;
}

void FModuleEntry::Write(FJsonEmitter& Emitter) const
{
    Emitter.WriteObjectStart();
    Emitter.WriteValue(TEXT("Name"), Name.ToString());
    Emitter.WriteValue(TEXT("Type"), FString(ModuleKindName(Type)));
    // LoadingPhase is always written, even when it holds the default, while the platform lists
    // appear only when non-empty.
    Emitter.WriteValue(TEXT("LoadingPhase"), FString(LoadingPhaseName(LoadingPhase)));
    WriteStringList(Emitter, TEXT("WhitelistPlatforms"), WhitelistPlatforms);
    WriteStringList(Emitter, TEXT("BlacklistPlatforms"), BlacklistPlatforms);
    Emitter.WriteObjectEnd();
}

void FModuleEntry::WriteList(FJsonEmitter& Emitter, const TCHAR* FieldName, const TArray<FModuleEntry>& Entries)
{
    // An empty list writes no field, matching ReadList's treatment of a missing field.
    if (Entries.Num() == 0)
    {
        return;
    }
    Emitter.WriteArrayStart(FieldName);
    for (const FModuleEntry& Entry : Entries)
    {
        Entry.Write(Emitter);
    }
    Emitter.WriteArrayEnd();
}

bool FModuleEntry::AppliesToThisBuild() const
{
    // The platform name is fetched once per process and cached in this function-local static.
    static const FString PlatformName(FPlatformMisc::GetBuildPlatformName());
    // A non-empty whitelist must name this platform, and the blacklist is checked after it. So a
    // platform that is whitelisted and also blacklisted is excluded.
    if (WhitelistPlatforms.Num() > 0 && !ContainsIgnoringCase(WhitelistPlatforms, PlatformName))
    {
        return false;
    }
    if (BlacklistPlatforms.Num() > 0 && ContainsIgnoringCase(BlacklistPlatforms, PlatformName))
    {
        return false;
    }
    // Entries that pass the platform lists still apply only when their kind is Runtime or
    // RuntimeNoCommandlet; every other kind returns false.
    return Type == EModuleKind::Runtime || Type == EModuleKind::RuntimeNoCommandlet;
}

void FModuleEntry::LoadModulesOfPhase(EModuleLoadPhase Phase, const TArray<FModuleEntry>& Entries,
    TMap<FName, EModuleLoadOutcome>& OutFailures)
{
    // At least one unit is declared, so an empty list does not give the progress scope a zero
    // total.
    FProgressScope SlowTask(float(Entries.Num() > 0 ? Entries.Num() : 1));
    FModuleManager& Manager = FModuleManager::Get();
    for (const FModuleEntry& Entry : Entries)
    {
        // The step is entered before the skip checks, so every entry advances progress by one.
        SlowTask.EnterStep(1.0f);
        if (Manager.IsModuleLoaded(Entry.Name) || Entry.LoadingPhase != Phase || !Entry.AppliesToThisBuild())
        {
            continue;
        }
        // RuntimeNoCommandlet modules are loaded only when the process is not running a
        // commandlet.
        if (Entry.Type == EModuleKind::Runtime || (Entry.Type == EModuleKind::RuntimeNoCommandlet && !GRunningCommandlet))
        {
            EModuleLoadOutcome Outcome = EModuleLoadOutcome::Loaded;
            // An invalid returned pointer marks a failure. The reported outcome is recorded under
            // the module name, and loading continues with the next entry.
            if (!Manager.LoadModuleReporting(Entry.Name, Outcome).IsValid())
            {
                OutFailures.Add(Entry.Name, Outcome);
            }
        }
    }
}

bool FModuleEntry::CheckModulesUpToDate(const TArray<FModuleEntry>& Entries, bool bGameModules,
    TArray<FString>& OutIncompatibleFiles)
{
    // Modules are linked in; one is current when exactly one linked module carries its name.
    // There are no library files, so a stale module is reported by its name.
    bool bResult = true;
    FModuleManager& Manager = FModuleManager::Get();
    for (const FModuleEntry& Entry : Entries)
    {
        // Entries that do not apply to this build are not checked. Every stale name is collected
        // rather than stopping at the first one.
        if (Entry.AppliesToThisBuild() && !Manager.IsModuleFileCompatible(Entry.Name))
        {
            OutIncompatibleFiles.Add(Entry.Name.ToString());
            bResult = false;
        }
    }
    return bResult;
}
