// Shared set-up of the game module's tests: the object system with every compiled-in class
// of the engine and the game.
#pragma once

#include "QVX.h"
#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

inline void StartObjectSystemForGameTests()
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
