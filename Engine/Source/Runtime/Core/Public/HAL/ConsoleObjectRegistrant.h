// Static registration objects for console objects that modules declare at file scope.
//
// Each registers its object while static initializers run, so every variable exists before
// main, and unregisters it with keep-state at exit. TConsoleVariableRegistrant also keeps
// the value pair of its int or float variable, so frequent readers never look a name up.
#pragma once

#include "CoreTypes.h"
#include "HAL/IConsoleManager.h"

#include <type_traits>

// Holds one console object: a variable of any kind, or a command made by the caller.
class FConsoleObjectRegistrant : public FAutoRegisteredConsoleObject
{
public:
    FConsoleObjectRegistrant(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    FConsoleObjectRegistrant(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    FConsoleObjectRegistrant(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    // Bound kinds: the global is the variable's main value; its initial value is the default.
    FConsoleObjectRegistrant(const TCHAR* Name, int32* Global, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    FConsoleObjectRegistrant(const TCHAR* Name, float* Global, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    // An object already registered under its name, such as a command.
    explicit FConsoleObjectRegistrant(IConsoleObject* Object);

    FORCEINLINE IConsoleVariable* AsVariable() const { return Target ? Target->ToVariable() : nullptr; }
    FORCEINLINE IConsoleVariable* operator->() const { return AsVariable(); }
};

// Holds one int32 or float variable that owns its value, with the value pair fetched once
// at registration.
template <typename T>
class TConsoleVariableRegistrant : public FAutoRegisteredConsoleObject
{
    static_assert(std::is_same_v<T, int32> || std::is_same_v<T, float>, "int32 or float variables only");

public:
    TConsoleVariableRegistrant(const TCHAR* Name, T DefaultValue, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None)
        : FAutoRegisteredConsoleObject(Register(Name, DefaultValue, Help, Flags))
        , Storage(PairOf(Target))
    {
    }

    // The value the calling thread sees (the game thread's, or the rendering thread's copy).
    FORCEINLINE T GetValueOnAnyThread() const { return Storage->GetValueForCurrentThread(); }
    FORCEINLINE T GetValueOnGameThread() const { return Storage->Values[0]; }
    FORCEINLINE T GetValueOnRenderThread() const { return Storage->Values[1]; }
    FORCEINLINE const TThreadValuePair<T>* GetStorage() const { return Storage; }
    FORCEINLINE IConsoleVariable* AsVariable() const { return Target->ToVariable(); }
    FORCEINLINE IConsoleVariable* operator->() const { return AsVariable(); }

private:
    static IConsoleVariable* Register(const TCHAR* Name, T DefaultValue, const TCHAR* Help, uint32 Flags);

    static TThreadValuePair<T>* PairOf(IConsoleObject* Object)
    {
        if constexpr (std::is_same_v<T, int32>)
        {
            return Object->IntValuePair();
        }
        else
        {
            return Object->FloatValuePair();
        }
    }

    // Never null: a name held by another kind is fatal at registration.
    TThreadValuePair<T>* Storage;
};

template <>
IConsoleVariable* TConsoleVariableRegistrant<int32>::Register(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags);
template <>
IConsoleVariable* TConsoleVariableRegistrant<float>::Register(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags);
