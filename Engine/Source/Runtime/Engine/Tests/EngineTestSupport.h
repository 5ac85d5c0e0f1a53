// Shared set-up of the engine tests: the object system with every compiled-in class, and a
// console variable set back to its value after each test.
#pragma once

#include "Core.h"
#include "CoreUObject.h"
#include "Containers/StringConv.h"
#include "HAL/ConsoleManager.h"
#include "Misc/CommandLine.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

inline void StartObjectSystemForEngineTests()
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

inline std::string Utf8(const FString& Text)
{
    const FWideToUtf8 Converted(*Text, Text.Len(), 0);
    return std::string(Converted.Get(), Converted.Length());
}

// Sets a console variable for the life of the object; its value and flags return after.
class FScopedConsoleValue
{
public:
    FScopedConsoleValue(const TCHAR* Name, const TCHAR* Value)
        : Variable(FConsoleManager::Get().FindVariable(Name))
    {
        if (Variable != nullptr)
        {
            Saved = Variable->GetStringValue();
            SavedFlags = Variable->GetFlagWord();
            Variable->SetValue(Value, EConsoleSetBy::Console);
        }
    }
    ~FScopedConsoleValue()
    {
        if (Variable != nullptr)
        {
            Variable->SetValue(*Saved, EConsoleSetBy::Console);
            // Who set it goes back too: other tests check the untouched registration.
            Variable->SetFlagWord(SavedFlags);
        }
    }
    FScopedConsoleValue(const FScopedConsoleValue&) = delete;
    FScopedConsoleValue& operator=(const FScopedConsoleValue&) = delete;

    IConsoleVariable* Variable;
    FString Saved;
    uint32 SavedFlags = 0;
};
