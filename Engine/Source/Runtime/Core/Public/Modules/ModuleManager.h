// The module manager: the registry of module names and their interface objects.
//
// Every module is linked into the executable. Its static initializer hands the manager a
// factory under the module's name (FModuleRegistrant, VT_IMPLEMENT_MODULE); nothing is
// created until the module is loaded by name. Loading creates the interface object and
// calls its start-up; the exit sequence shuts modules down in the reverse of their load
// order. Module libraries are never opened: the linked-module factories are the only
// source of modules, also where module files are asked for.
//
// The manager belongs to the game thread (and to static initializers before threads
// exist); it takes no locks.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "Misc/AutoRegisteredExec.h"
#include "Modules/ModuleInterface.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

// What happened to a module, as told by the modules-changed event.
enum class EModuleChange : int32
{
    // After a successful load.
    Loaded = 0,
    // After an unload outside the exit sequence.
    Unloaded = 1,
    // When the manager first hears of the name.
    Known = 2,
};

// The result of a load; the values are shared with the project and plugin loader.
enum class EModuleLoadOutcome : int32
{
    // Success, also when the module was loaded before.
    Loaded = 0,
    // No linked-module factory has that name.
    NotFound = 1,
    Incompatible = 2,
    OsLoadFailed = 3,
    // The factory returned no object.
    InitializerFailed = 4,
};

// Creates a module's interface object; null when it cannot.
typedef FSingleDelegate<IModule*()> FInitializeModuleDelegate;
// (module name, change).
typedef FMulticastDelegate<void(FName, EModuleChange)> FModulesChangedEvent;
// Raised after each successful module load: the module may have brought compiled-in types.
typedef FMulticastDelegate<void()> FLoadedObjectsEvent;
// Whether a package of the given long name is in memory.
typedef FSingleDelegate<bool(const TCHAR*)> FIsPackageLoadedQuery;

// What the manager knows of one module name.
struct FModuleRecord
{
    // Both empty for linked modules.
    FString RequestedFileName;
    FString FileName;
    // Null for linked modules.
    void* LibraryHandle = nullptr;
    // Null until loaded.
    TSharedPtr<IModule> Interface;
    // Set when the exit sequence shut the module down.
    bool bWasUnloadedAtShutdown = false;
    // Order in which the name was first seen, from 1.
    int32 LoadOrder = 0;
};

class FModuleManager : public FAutoRegisteredExec
{
public:
    // The singleton, created on first use and never destroyed.
    static FModuleManager& Get();

    // Stores a copy of Initializer under Name; an existing entry gets the new one.
    void AddLinkedModuleInitializer(FName Name, const FInitializeModuleDelegate& Initializer);

    // The module's interface, loading it when needed; empty on failure.
    TSharedPtr<IModule> LoadModule(FName Name);
    // The same, telling why a load failed. A failed load still leaves a record.
    TSharedPtr<IModule> LoadModuleReporting(FName Name, EModuleLoadOutcome& OutReason);

    // True when the name has a record with an interface.
    bool IsModuleLoaded(FName Name) const;
    // The record's interface; empty when the name is unknown or not loaded.
    TSharedPtr<IModule> GetModule(FName Name) const;
    // Loads when not loaded; null when the load failed.
    IModule* GetOrLoadModule(FName Name);
    IModule* LoadModuleInterface(FName Name);
    // Never loads; null when not loaded.
    IModule* GetLoadedModuleInterface(FName Name) const;

    // Creates a record for a name not known yet (None is ignored) and raises Known.
    void RegisterModuleName(FName Name);
    // Shuts the module down and lets go of its object. During exit the record is marked
    // unloaded at shut-down; otherwise Unloaded is raised. False when it was not loaded.
    bool ReleaseModule(FName Name, bool bDuringExit);
    // Releases, highest load order first, every loaded module that agrees to shut down
    // automatically; the others stay loaded.
    void ShutdownAllModules();

    // Appends the name of every linked module that matches Wildcard ("*", "?"; ignoring case).
    void ListLinkedModules(const TCHAR* Wildcard, TArray<FName>& OutNames) const;
    // Appends the path to the game or the engine module directories.
    void AddModuleDirectory(const FString& Path, bool bIsGameDirectory);
    const TArray<FString>& GetEngineModuleDirectories() const { return EngineModuleDirectories; }
    const TArray<FString>& GetGameModuleDirectories() const { return GameModuleDirectories; }
    // Module name -> library path of every module matching NamePattern. Linked modules are
    // the only modules there are, so each match maps to an empty path.
    void LocateModuleFiles(const TCHAR* NamePattern, TMap<FName, FString>& OutModulePaths) const;
    // True when exactly one module matches the name: a linked module always carries this
    // build's module interface.
    bool IsModuleFileCompatible(FName Name) const;

    FModulesChangedEvent& OnModulesChanged() { return ModulesChangedEvent; }

    // Raised after the start-up of every module that a load created (the object system
    // registers the new module's compiled-in types from it).
    static FLoadedObjectsEvent LoadedObjectsEvent;
    // Answers whether a package is in memory; bound by the object system when it starts.
    static FIsPackageLoadedQuery IsPackageLoadedQuery;

    // Console commands are not handled by the module manager.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    FModuleManager(const FModuleManager&) = delete;
    FModuleManager& operator=(const FModuleManager&) = delete;

private:
    FModuleManager() = default;
    ~FModuleManager() override = default;

    TSharedPtr<FModuleRecord> FindRecord(FName Name) const;

    TMap<FName, TSharedPtr<FModuleRecord>> Modules;
    TMap<FName, FInitializeModuleDelegate> LinkedModuleInitializers;
    FModulesChangedEvent ModulesChangedEvent;
    TArray<FString> EngineModuleDirectories;
    TArray<FString> GameModuleDirectories;
};

// Registers a linked module's factory under its name while static initializers run. This
// form registers the default module object.
class FModuleRegistrant
{
public:
    explicit FModuleRegistrant(const ANSICHAR* ModuleName);

protected:
    FModuleRegistrant(const ANSICHAR* ModuleName, const FInitializeModuleDelegate& Initializer);
};

// Registers a module whose object is a ModuleClass.
template <typename ModuleClass>
class TModuleRegistrant : public FModuleRegistrant
{
public:
    explicit TModuleRegistrant(const ANSICHAR* ModuleName)
        : FModuleRegistrant(ModuleName, FInitializeModuleDelegate::CreateStatic(&TModuleRegistrant::CreateModule))
    {
    }

private:
    static IModule* CreateModule()
    {
        return new ModuleClass();
    }
};

// Registers the module ModuleName (an identifier) whose object is a ModuleClass; use
// FDefaultModule for a module without a class of its own. One line in one source file of
// the module.
#define VT_IMPLEMENT_MODULE(ModuleClass, ModuleName) \
    static ::TModuleRegistrant<ModuleClass> GModuleRegistrant##ModuleName(#ModuleName);

// The same for the game module; a game module without a class uses FDefaultGameModule.
#define VT_IMPLEMENT_GAME_MODULE(ModuleClass, ModuleName) VT_IMPLEMENT_MODULE(ModuleClass, ModuleName)
