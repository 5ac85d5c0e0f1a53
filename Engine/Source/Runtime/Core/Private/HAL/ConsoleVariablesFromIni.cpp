// Console variables take their start-up values from ini sections: the renderer settings,
// the scalability groups and, last and therefore winning, the overrides of
// ConsoleVariables.ini and the engine ini.
#include "HAL/ConsoleVariablesFromIni.h"
#include "HAL/ConsoleManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Paths.h"

namespace
{
    // Compares ignoring case, so "yes", "ON" and "True" all match the first set that the section
    // loader maps to 1.
    bool IsOneOf(const FString& Value, const TCHAR* A, const TCHAR* B, const TCHAR* C)
    {
        return Value.Equals(A, ESearchCase::IgnoreCase) || Value.Equals(B, ESearchCase::IgnoreCase)
            || Value.Equals(C, ESearchCase::IgnoreCase);
    }

    // Applies one override section; false when the section is missing.
    bool ApplyStartupSection(const TCHAR* Section, const FString& IniPath)
    {
        const FIniSection* Found = GConfig->FindSection(Section, false, true, IniPath);
        if (Found == nullptr)
        {
            return false;
        }
        FConsoleManager& Manager = FConsoleManager::Get();
        for (const auto& Entry : *Found)
        {
            // An ini name with no registered variable yet is not dropped, unlike in
            // ApplyConsoleVariableSectionFromIni, which skips it.
            const FString Name = Entry.Key.GetEntry()->GetPlainString();
            if (IConsoleVariable* Variable = Manager.FindVariable(*Name))
            {
                Variable->SetValue(*Entry.Value, EConsoleSetBy::ConsoleVariablesIni);
            }
            else
            {
                // The unknown name gets a string variable flagged IniPlaceholder and Unregistered,
                // so the ini value is held under that name; the help text marks it as not a real
                // variable.
                Manager.RegisterStringVariable(*Name, *Entry.Value, TEXT("IAmNoRealVariable"),
                    EConsoleSetBy::ConsoleVariablesIni | EConsoleObjectFlags::IniPlaceholder
                        | static_cast<uint32>(EConsoleObjectFlags::Unregistered));
            }
        }
        return true;
    }
}

void ApplyConsoleVariableSectionFromIni(const TCHAR* Section, const FString& IniPath, uint32 SetByPriority)
{
    if (GConfig == nullptr)
    {
        return;
    }
    TArray<FString> Lines;
    // A missing section leaves every variable as it was.
    if (!GConfig->GetSectionLines(Section, Lines, IniPath))
    {
        return;
    }
    FConsoleManager& Manager = FConsoleManager::Get();
    for (const FString& Line : Lines)
    {
        FString Name;
        FString Value;
        // Lines with no "=" are skipped, and the split is at the first "=", so "a=b=c" gives name
        // "a" and value "b=c".
        if (!Line.Split(TEXT("="), &Name, &Value))
        {
            continue;
        }
        IConsoleVariable* Variable = Manager.FindVariable(*Name);
        // Unknown names and variables flagged Cheat are never set from a section.
        if (Variable == nullptr || Variable->TestFlags(EConsoleObjectFlags::Cheat))
        {
            continue;
        }
        // Boolean words become 1 or 0; anything else, such as "2" or "0.5", is passed on as text.
        if (IsOneOf(Value, TEXT("True"), TEXT("Yes"), TEXT("On")))
        {
            Variable->SetFromInt(1, SetByPriority);
        }
        else if (IsOneOf(Value, TEXT("False"), TEXT("No"), TEXT("Off")))
        {
            Variable->SetFromInt(0, SetByPriority);
        }
        else
        {
            Variable->SetValue(*Value, SetByPriority);
        }
    }
}

void ApplyConsoleVariableGroupFromIni(const TCHAR* GroupName, int32 Level, const FString& IniPath, uint32 SetByPriority)
{
    // For example, group "Shadow" at level 2 reads section "Shadow@2".
    const FString Section = FString::Printf(TEXT("%s@%d"), GroupName, Level);
    ApplyConsoleVariableSectionFromIni(*Section, IniPath, SetByPriority);
}

void LoadConsoleVariablesFromIni()
{
    if (GConfig == nullptr)
    {
        return;
    }
    const FString ConsoleVariablesIni = FPathHelpers::EngineDir() + TEXT("Config/ConsoleVariables.ini");
    // Both sections are always applied, Startup first, so the engine ini wins for a name set in
    // both; the sinks run once, and only if either section exists.
    const bool bFoundStartup = ApplyStartupSection(TEXT("Startup"), ConsoleVariablesIni);
    const bool bFoundEngine = ApplyStartupSection(TEXT("ConsoleVariables"), GEngineIniPath);
    if (bFoundStartup || bFoundEngine)
    {
        FConsoleManager::Get().CallAllSinks();
    }
}
