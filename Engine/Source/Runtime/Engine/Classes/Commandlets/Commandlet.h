// A commandlet: a one-shot command object that runs inside start-up in place of the game;
// the process then exits with the result of its Main. The class named on the command line
// ("RUN=Name" or a first word "NameCommandlet") is found by name.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class UCommandlet : public UObject
{
    VT_DECLARE_CLASS(UCommandlet, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UCommandlet(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    FString HelpDescription;
    FString HelpUsage;
    FString HelpWebLink;
    TArray<FString> HelpParamNames;
    TArray<FString> HelpParamDescriptions;
    // What the process acts as while the commandlet runs.
    bool IsServer = true;
    bool IsClient = true;
    // An editor commandlet does not run in this program.
    bool IsEditor = true;
    // Keeps the console log device while the commandlet runs.
    bool LogToConsole = false;
    // A result of 0 becomes 1 when errors were reported during the run.
    bool ShowErrorCount = true;

    // Runs the commandlet with the command line after its name; the process exit code.
    virtual int32 Main(const FString& Params);
    // Creates an engine object of the commandlet's own before the default one would be;
    // the base creates none.
    virtual void CreateCustomEngine(const FString& Params);
};
