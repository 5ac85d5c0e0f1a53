/*
 * Tracks modules by name. Static FModuleRegistrant objects link in initializers, and a record for
 * each known name holds the loaded interface and the order in which the name became known.
 * LoadModuleReporting creates the record, runs the linked initializer once, calls OnStartup and
 * announces the load. ReleaseModule calls OnShutdown and drops the record's reference, and
 * ShutdownAllModules releases every module that allows it, newest record first. The directory and
 * file queries report only linked initializers; no files are involved.
 */
#include "Modules/ModuleManager.h"

#include "Containers/Sort.h"
#include "Misc/CharStringOps.h"

namespace
{
    // Every record takes the next number when it is created, loaded or not.
    int32 GNextModuleLoadOrder = 1;

    // Lower-cases both sides so the match ignores case.
    bool MatchesWildcardIgnoringCase(const TCHAR* Wildcard, const FString& Name)
    {
        const FString LowerWildcard = FString(Wildcard).ToLower();
        const FString LowerName = Name.ToLower();
        return FCharStringOps::MatchWildcard(*LowerWildcard, *LowerName);
    }
}

FLoadedObjectsEvent FModuleManager::LoadedObjectsEvent;
FIsPackageLoadedQuery FModuleManager::IsPackageLoadedQuery;

FModuleManager& FModuleManager::Get()
{
    // Built by the first registrant's static initializer and never destroyed, so modules
    // can still be asked for while other statics are torn down.
    static FModuleManager* Instance = new FModuleManager();
    return *Instance;
}

bool FModuleManager::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    return false;
}

void FModuleManager::AddLinkedModuleInitializer(FName Name, const FInitializeModuleDelegate& Initializer)
{
    // A later initializer for the same name replaces the earlier one.
    LinkedModuleInitializers.FindOrAdd(Name) = Initializer;
}

TSharedPtr<FModuleRecord> FModuleManager::FindRecord(FName Name) const
{
    const TSharedPtr<FModuleRecord>* Record = Modules.Find(Name);
    return Record ? *Record : TSharedPtr<FModuleRecord>();
}

// Each name is registered once: None and names already known are ignored, and the Known event
// fires only for a new name.
void FModuleManager::RegisterModuleName(FName Name)
{
    if (Name.IsNone() || Modules.Contains(Name))
    {
        return;
    }
    TSharedPtr<FModuleRecord> Record = MakeShared<FModuleRecord>();
    // The number is taken when the name becomes known, not when it loads. If A becomes known
    // before B, shutdown releases B first, even if A loaded later.
    Record->LoadOrder = GNextModuleLoadOrder++;
    Modules.Add(Name, Record);
    ModulesChangedEvent.Broadcast(Name, EModuleChange::Known);
}

TSharedPtr<IModule> FModuleManager::LoadModule(FName Name)
{
    EModuleLoadOutcome Reason;
    return LoadModuleReporting(Name, Reason);
}

TSharedPtr<IModule> FModuleManager::LoadModuleReporting(FName Name, EModuleLoadOutcome& OutReason)
{
    OutReason = EModuleLoadOutcome::Loaded;
    RegisterModuleName(Name);
    // Held for the whole load: a start-up hook may touch the module map.
    const TSharedPtr<FModuleRecord> Record = FindRecord(Name);
    if (!Record.IsValid())
    {
        // Only None has no record.
        OutReason = EModuleLoadOutcome::NotFound;
        return TSharedPtr<IModule>();
    }
    // An already loaded module is returned with the outcome Loaded, and its initializer does not
    // run again.
    if (Record->Interface.IsValid())
    {
        return Record->Interface;
    }

    const FInitializeModuleDelegate* Initializer = LinkedModuleInitializers.Find(Name);
    // A known name without a bound initializer stays known but reports NotFound.
    if (Initializer == nullptr || !Initializer->IsBound())
    {
        OutReason = EModuleLoadOutcome::NotFound;
        return TSharedPtr<IModule>();
    }

    // When this yields nothing, the record stays without an interface, so a later call runs the
    // initializer again.
    Record->Interface = TSharedPtr<IModule>(Initializer->Execute());
    if (!Record->Interface.IsValid())
    {
        OutReason = EModuleLoadOutcome::InitializerFailed;
        return TSharedPtr<IModule>();
    }

    // A copy, so the object outlives a start-up hook that releases its own module.
    TSharedPtr<IModule> Interface = Record->Interface;
    // OnStartup runs after the interface is stored, so the module already counts as loaded during
    // its own start-up.
    Interface->OnStartup();
    ModulesChangedEvent.Broadcast(Name, EModuleChange::Loaded);
    LoadedObjectsEvent.Broadcast();
    return Interface;
}

bool FModuleManager::IsModuleLoaded(FName Name) const
{
    const TSharedPtr<FModuleRecord>* Record = Modules.Find(Name);
    return Record != nullptr && (*Record)->Interface.IsValid();
}

TSharedPtr<IModule> FModuleManager::GetModule(FName Name) const
{
    const TSharedPtr<FModuleRecord>* Record = Modules.Find(Name);
    return Record ? (*Record)->Interface : TSharedPtr<IModule>();
}

// Returns a raw pointer; the record's shared reference keeps the module alive until it is
// released.
IModule* FModuleManager::GetOrLoadModule(FName Name)
{
    if (IModule* Loaded = GetLoadedModuleInterface(Name))
    {
        return Loaded;
    }
    return LoadModule(Name).Get();
}

IModule* FModuleManager::LoadModuleInterface(FName Name)
{
    if (!IsModuleLoaded(Name))
    {
        LoadModule(Name);
    }
    return GetLoadedModuleInterface(Name);
}

IModule* FModuleManager::GetLoadedModuleInterface(FName Name) const
{
    const TSharedPtr<FModuleRecord>* Record = Modules.Find(Name);
    return Record ? (*Record)->Interface.Get() : nullptr;
}

// Returns false when the module is unknown or not loaded. During exit no Unloaded event is
// broadcast; the record is flagged instead.
bool FModuleManager::ReleaseModule(FName Name, bool bDuringExit)
{
    const TSharedPtr<FModuleRecord> Record = FindRecord(Name);
    if (!Record.IsValid() || !Record->Interface.IsValid())
    {
        return false;
    }
    Record->Interface->OnShutdown();
    // Other holders of the interface keep the object alive until they let go.
    Record->Interface.Reset();
    if (bDuringExit)
    {
        Record->bWasUnloadedAtShutdown = true;
    }
    else
    {
        ModulesChangedEvent.Broadcast(Name, EModuleChange::Unloaded);
    }
    return true;
}

void FModuleManager::ShutdownAllModules()
{
    struct FModuleToRelease
    {
        FName Name;
        int32 LoadOrder;
    };
    // Names are collected first, so no shutdown hook runs while the module map is being iterated.
    // Modules that refuse automatic shutdown stay loaded.
    TArray<FModuleToRelease> ToRelease;
    for (const auto& Pair : Modules)
    {
        const TSharedPtr<FModuleRecord>& Record = Pair.Value;
        if (Record->Interface.IsValid() && Record->Interface->CanShutDownAutomatically())
        {
            ToRelease.Add(FModuleToRelease{ Pair.Key, Record->LoadOrder });
        }
    }
    // Sorts by descending record number, so the most recently known module shuts down first.
    Sort(ToRelease.GetData(), ToRelease.Num(),
        [](const FModuleToRelease& A, const FModuleToRelease& B) { return A.LoadOrder > B.LoadOrder; });
    for (const FModuleToRelease& Module : ToRelease)
    {
        ReleaseModule(Module.Name, true);
    }
}

void FModuleManager::ListLinkedModules(const TCHAR* Wildcard, TArray<FName>& OutNames) const
{
    // Lists linked initializers whether or not they are loaded; matches are appended to OutNames
    // without clearing it.
    for (const auto& Pair : LinkedModuleInitializers)
    {
        if (MatchesWildcardIgnoringCase(Wildcard, Pair.Key.ToString()))
        {
            OutNames.Add(Pair.Key);
        }
    }
}

void FModuleManager::AddModuleDirectory(const FString& Path, bool bIsGameDirectory)
{
    // Nothing is loaded from these directories: the lists only tell where module files
    // of the project would live.
    (bIsGameDirectory ? GameModuleDirectories : EngineModuleDirectories).Add(Path);
}

void FModuleManager::LocateModuleFiles(const TCHAR* NamePattern, TMap<FName, FString>& OutModulePaths) const
{
    for (const auto& Pair : LinkedModuleInitializers)
    {
        if (MatchesWildcardIgnoringCase(NamePattern, Pair.Key.ToString()))
        {
            // Every match maps to an empty path, which replaces any path the caller already had
            // for that name.
            OutModulePaths.FindOrAdd(Pair.Key) = FString();
        }
    }
}

bool FModuleManager::IsModuleFileCompatible(FName Name) const
{
    // True exactly when an initializer for the name is linked in.
    return LinkedModuleInitializers.Contains(Name);
}

// Without an explicit initializer, the module is an FDefaultModule.
FModuleRegistrant::FModuleRegistrant(const ANSICHAR* ModuleName)
    : FModuleRegistrant(ModuleName, FInitializeModuleDelegate::CreateStatic(+[]() -> IModule* { return new FDefaultModule(); }))
{
}

FModuleRegistrant::FModuleRegistrant(const ANSICHAR* ModuleName, const FInitializeModuleDelegate& Initializer)
{
    // Adds the name to the name table when it is not there yet.
    FModuleManager::Get().AddLinkedModuleInitializer(FName(ModuleName, ENameFindMode::Add), Initializer);
}
