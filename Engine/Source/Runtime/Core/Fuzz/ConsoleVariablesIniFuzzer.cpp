// Applies console variables from arbitrary ini text: the text serves as ConsoleVariables.ini,
// as the engine ini and as a scalability ini at once, so the start-up overrides, the
// [ConsoleVariables] section and a group section all read it. Variables of every type are
// registered, with and without the cheat flag; values must be taken or refused without a
// crash, and every variable must still answer its value afterwards. Placeholders
// the text creates are removed after each input so that memory stays flat.
#include "Containers/String.h"
#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariablesFromIni.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"

#include <cstddef>
#include <cstdint>

namespace
{
    FConfigCacheIni* GCache = nullptr;
    IConsoleVariable* GVariables[5] = {};
    int32 GLinkedInt = 0;
    float GLinkedFloat = 0;
    const TCHAR* const ScalabilityIni = TEXT("FuzzScalability.ini");

    void AddText(const FString& Path, const FString& Text)
    {
        FConfigFile File;
        File.MergeText(Text);
        File.bDirty = false;
        GCache->Add(Path, std::move(File));
    }

    // Names of the section's entries, in order.
    void CollectNames(const FString& Path, const TCHAR* Section, TArray<FString>& Out)
    {
        if (const FIniSection* Found = GCache->FindSection(Section, false, true, Path))
        {
            for (const auto& Entry : *Found)
            {
                Out.Add(Entry.Key.ToString());
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    GCache = new FConfigCacheIni(EConfigCacheKind::InMemory);
    GConfig = GCache;
    GEngineIniPath = TEXT("FuzzEngine.ini");
    FConsoleManager& Manager = FConsoleManager::Get();
    GVariables[0] = Manager.RegisterIntVariable(TEXT("fz.Int"), 1, TEXT(""), EConsoleObjectFlags::None);
    GVariables[1] = Manager.RegisterFloatVariable(TEXT("fz.Float"), 0.5f, TEXT(""), EConsoleObjectFlags::None);
    GVariables[2] = Manager.RegisterStringVariable(TEXT("fz.Str"), TEXT("s"), TEXT(""), EConsoleObjectFlags::None);
    GVariables[3] = Manager.RegisterIntVariable(TEXT("fz.Cheat"), 2, TEXT(""), EConsoleObjectFlags::Cheat);
    GVariables[4] = Manager.RegisterIntVariableLink(TEXT("fz.Linked"), GLinkedInt, TEXT(""), EConsoleObjectFlags::None);
    Manager.RegisterFloatVariableLink(TEXT("fz.LinkedFloat"), GLinkedFloat, TEXT(""), EConsoleObjectFlags::ReadOnly);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > (1 << 16))
    {
        return 0;
    }
    FString Text;
    FFileContents::BytesToString(Text, Data, int32(Size));
    const FString StartupIni = FPathHelpers::EngineDir() + TEXT("Config/ConsoleVariables.ini");
    AddText(StartupIni, Text);
    AddText(GEngineIniPath, Text);
    AddText(ScalabilityIni, Text);

    LoadConsoleVariablesFromIni();
    ApplyConsoleVariableGroupFromIni(TEXT("Quality"), 3, ScalabilityIni, EConsoleSetBy::Scalability);
    ApplyConsoleVariableSectionFromIni(TEXT("Fz"), ScalabilityIni, EConsoleSetBy::Code);

    // Every variable still answers in each form.
    for (IConsoleVariable* Variable : GVariables)
    {
        (void)Variable->GetStringValue();
        (void)Variable->GetFloatValue();
        (void)Variable->GetIntValue();
    }

    // Remove the placeholders the text made.
    FConsoleManager& Manager = FConsoleManager::Get();
    TArray<FString> Names;
    CollectNames(StartupIni, TEXT("Startup"), Names);
    CollectNames(GEngineIniPath, TEXT("ConsoleVariables"), Names);
    for (const FString& Name : Names)
    {
        IConsoleObject* Object = Manager.FindObjectRaw(*Name);
        if (Object != nullptr && Object->TestFlags(EConsoleObjectFlags::IniPlaceholder))
        {
            Manager.UnregisterConsoleObject(Object, false);
        }
    }
    return 0;
}
