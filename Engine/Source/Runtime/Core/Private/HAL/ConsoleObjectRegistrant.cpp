/*
 * Each constructor registers a console variable with the console manager singleton and hands the
 * returned object to the FAutoRegisteredConsoleObject base. The overload picked decides the kind:
 * int, float or string with a default value, or an int or float variable bound to the caller's
 * storage. The IConsoleObject constructor adopts an object that already exists. The two Register
 * specialisations do the same registration for int32 and float, but return the variable to the
 * caller.
 */
#include "HAL/ConsoleObjectRegistrant.h"
#include "HAL/ConsoleManager.h"

FConsoleObjectRegistrant::FConsoleObjectRegistrant(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterIntVariable(Name, DefaultValue, Help, Flags))
{
}

FConsoleObjectRegistrant::FConsoleObjectRegistrant(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterFloatVariable(Name, DefaultValue, Help, Flags))
{
}

// A bare nullptr argument is ambiguous here, because it converts equally to const TCHAR*, int32*,
// float* and IConsoleObject*, so callers must pass a typed pointer.
FConsoleObjectRegistrant::FConsoleObjectRegistrant(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterStringVariable(Name, DefaultValue, Help, Flags))
{
}

// Global is handed to the manager as the variable's storage rather than as a starting value.
FConsoleObjectRegistrant::FConsoleObjectRegistrant(const TCHAR* Name, int32* Global, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterBoundIntVariable(Name, Global, Help, Flags))
{
}

FConsoleObjectRegistrant::FConsoleObjectRegistrant(const TCHAR* Name, float* Global, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterBoundFloatVariable(Name, Global, Help, Flags))
{
}

FConsoleObjectRegistrant::FConsoleObjectRegistrant(IConsoleObject* Object)
    : FAutoRegisteredConsoleObject(Object)
{
}

template <>
IConsoleVariable* TConsoleVariableRegistrant<int32>::Register(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags)
{
    return FConsoleManager::Get().RegisterIntVariable(Name, DefaultValue, Help, Flags);
}

template <>
IConsoleVariable* TConsoleVariableRegistrant<float>::Register(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags)
{
    return FConsoleManager::Get().RegisterFloatVariable(Name, DefaultValue, Help, Flags);
}
