// The process-wide registry of log categories: boot settings, namesake categories kept in
// step, the "Global" category propagated to every category, and the "LOG" console command.
//
// Every FLogCategory registers with Get() when it is constructed. The registry takes no
// lock: it is used during static initialisation, by start-up on the main thread and by
// console commands on the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Logging/LogCategory.h"
#include "Misc/AutoRegisteredExec.h"
#include "UObject/NameTypes.h"

// The three operations categories and start-up use.
class ILogSuppression
{
public:
    virtual void AssociateCategory(FLogCategory* Category) = 0;
    virtual void DisassociateCategory(FLogCategory* Category) = 0;
    virtual void ApplyBootSettings() = 0;

protected:
    ~ILogSuppression() = default;
};

// One row of "Log list".
struct FLogCategoryListEntry
{
    FString Name;
    int32 Verbosity;
    bool bDebugBreak;
};

class FLogSuppressionRegistry : public ILogSuppression, public FAutoRegisteredExec
{
public:
    // The process's registry, made on first use and kept until the process ends.
    static FLogSuppressionRegistry& Get();

    // A registry of its own: categories still register with Get(); one made here serves
    // only the categories handed to its AssociateCategory.
    FLogSuppressionRegistry();
    virtual ~FLogSuppressionRegistry();

    // Adds the category. A namesake already registered hands its state to the new one;
    // a category without namesake is set up from the boot settings. Registering the same
    // object twice, or namesakes of different compile-time verbosity, is a fatal error.
    virtual void AssociateCategory(FLogCategory* Category) override;
    // Forgets the category; nothing when it is not registered.
    virtual void DisassociateCategory(FLogCategory* Category) override;
    // Applies the engine ini section "Core.Log" (none is read yet: the configuration
    // system comes later) and then the command line's "-LogCmds=" list, which overrides
    // it; then sets every registered category up from the boot settings.
    virtual void ApplyBootSettings() override;
    // The same with the section's key/value lines given, in the section's order: each
    // line runs as the boot command "<key> <value>"; CommandLineCommands runs after them.
    void ApplyBootSettings(const TArray<TPair<FString, FString>>& SectionLines,
                           const FString& CommandLineCommands = FString());

    // Applies one command line of comma-separated category commands ("foo verbose,
    // bar off"); at boot the results go to the boot settings instead of the categories.
    void ProcessLogSuppressionCommand(const TCHAR* Command, bool bAtBoot);

    // The "LOG" command: help, "LIST [substring]", or a command line for the categories.
    // False for any other command.
    virtual bool Exec(UWorld* World, const TCHAR* Cmd, FOutputDevice& Out) override;

private:
    // Default, level and break flag from the boot settings of Name (or of "BootGlobal").
    void SetupCategory(FLogCategory* Category, const FName& Name);
    // Spreads a change of the "Global" category's level or break flag to every category.
    void ApplyGlobalChanges();
    // Notes a level above Fatal as the one "on" and toggling return to.
    void RememberVerbosity(const FName& Name, uint8 Level);
    // The level remembered for Name, or VeryVerbose when none is.
    uint8 GetRememberedVerbosity(const FName& Name) const;
    // Writes "%-40s  %-12s  %s" for the category.
    static void WriteCategoryRow(FOutputDevice& Out, const FString& Name, int32 Verbosity, bool bDebugBreak);

    TMap<FLogCategory*, FName> CategoryNames;
    TMultiMap<FName, FLogCategory*> CategoriesByName;
    // Level in bits 0-3, break flag in bit 7.
    TMap<FName, uint8> BootSettings;
    TMap<FName, uint8> RememberedVerbosity;
    // The "Global" level and break flag last spread to the categories.
    uint8 GlobalVerbosity;
    bool bGlobalDebugBreak;
};

// Runs the command line on the process's registry.
void ProcessLogSuppressionCommand(const TCHAR* Command, bool bAtBoot);

// The program's own categories, registered at static initialisation.
extern FLogCategory GGlobalLogCategory;
extern FLogCategory GBootGlobalLogCategory;
