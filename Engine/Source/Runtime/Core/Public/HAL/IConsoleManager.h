// Console objects: named variables and commands held by the console manager.
//
// Every object has a help text and a 32-bit flag word. The low 24 bits are the flags of
// EConsoleObjectFlags; the top byte records who set the current value (EConsoleSetBy), and
// a set with a lower priority than the recorded one is ignored.
//
// Variables that own their value keep it twice (TThreadValuePair): element 0 belongs to the
// game thread, element 1 is the rendering thread's copy, which receives changes through the
// registered IConsoleThreadPropagation in order with the rendering commands. Readers on the
// game thread (or the loading-screen thread, or before the game thread is known) read
// element 0; every other thread reads element 1.
//
// Static holders (FAutoConsoleVariable and the others below) register their object while
// static initializers run and unregister it with keep-state at exit, so late readers still
// find valid memory.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "HAL/ThreadingBase.h"

class IConsoleVariable;
class IConsoleCommand;

// Who set a value, lowest priority first; values are flag-word values (priority << 24).
namespace EConsoleSetBy
{
    enum Type : uint32
    {
        Constructor = 0x00000000,
        Scalability = 0x01000000,
        GameSetting = 0x02000000,
        ProjectSetting = 0x03000000,
        DeviceProfile = 0x04000000,
        SystemSettingsIni = 0x05000000,
        ConsoleVariablesIni = 0x06000000,
        Commandline = 0x07000000,
        Code = 0x08000000,
        Console = 0x09000000,
        // The bits of the flag word that hold the priority.
        Mask = 0xFF000000,
    };
}

namespace EConsoleObjectFlags
{
    enum Type : uint32
    {
        None = 0x0,
        // The console refuses the object.
        Cheat = 0x1,
        // Set by every successful value change.
        ValueWasSet = 0x2,
        // The console refuses to set the value; code and ini loaders still can.
        ReadOnly = 0x4,
        // Kept with its value, invisible to look-up and to the console.
        Unregistered = 0x8,
        // A string variable made by an ini loader for a name not registered yet; its value
        // goes to the real variable when that registers.
        IniPlaceholder = 0x10,
        // Changes reach the rendering thread's copy through the thread propagation.
        RenderThreadCopy = 0x20,
        // Driven by the scalability groups.
        Scalability = 0x40,
        // A scalability group state itself.
        ScalabilityGroup = 0x80,
    };
}

// A flag word from flags and a set-by priority.
constexpr uint32 operator|(EConsoleObjectFlags::Type Flags, EConsoleSetBy::Type SetBy)
{
    return static_cast<uint32>(Flags) | static_cast<uint32>(SetBy);
}
constexpr uint32 operator|(EConsoleSetBy::Type SetBy, EConsoleObjectFlags::Type Flags)
{
    return static_cast<uint32>(Flags) | static_cast<uint32>(SetBy);
}

// The main value (element 0, game thread) and the rendering thread's copy (element 1).
template <typename T>
struct TThreadValuePair
{
    T Values[2];

    TThreadValuePair() = default;
    explicit TThreadValuePair(const T& Value)
    {
        Values[0] = Value;
        Values[1] = Value;
    }

    // The value the calling thread sees.
    FORCEINLINE const T& GetValueForCurrentThread() const;
};

typedef FSingleDelegate<void(IConsoleVariable*)> FConsoleVariableDelegate;
typedef FSingleDelegate<void()> FConsoleCommandDelegate;
typedef FSingleDelegate<void(const TArray<FString>&)> FConsoleCommandWithArgsDelegate;
typedef FSingleDelegate<void(UWorld*)> FConsoleCommandWithWorldDelegate;
typedef FSingleDelegate<void(const TArray<FString>&, UWorld*)> FConsoleCommandWithWorldAndArgsDelegate;
typedef FSingleDelegate<void(FOutputDevice&)> FConsoleCommandWithOutputDeviceDelegate;
// Called with (name, object) for each visited object.
typedef FSingleDelegate<void(const TCHAR*, class IConsoleObject*)> FConsoleObjectVisitor;

class IConsoleObject
{
public:
    virtual ~IConsoleObject() = default;

    // Never null; empty when there is no help.
    virtual const TCHAR* GetHelpText() const = 0;
    virtual void SetHelpText(const TCHAR* Value) = 0;
    virtual uint32 GetFlagWord() const = 0;
    // Replaces the whole word, priority byte included.
    virtual void SetFlagWord(uint32 Value) = 0;
    virtual IConsoleVariable* ToVariable() { return nullptr; }
    // The pair of a variable that owns an int, float or string value; null otherwise.
    virtual TThreadValuePair<int32>* IntValuePair() { return nullptr; }
    virtual TThreadValuePair<float>* FloatValuePair() { return nullptr; }
    virtual TThreadValuePair<FString>* StringValuePair() { return nullptr; }
    virtual IConsoleCommand* ToCommand() { return nullptr; }

    FORCEINLINE bool TestFlags(uint32 Flags) const { return (GetFlagWord() & Flags) != 0; }
};

class IConsoleVariable : public IConsoleObject
{
public:
    // Deletes the object.
    virtual void Destroy() = 0;
    // Parses the text for the variable's type and stores it unless SetBy (an EConsoleSetBy
    // value) is lower than the priority of the current value.
    virtual void SetValue(const TCHAR* Value, uint32 SetBy) = 0;
    // The value as the calling thread sees it.
    virtual int32 GetIntValue() const = 0;
    virtual float GetFloatValue() const = 0;
    virtual FString GetStringValue() const = 0;
    // Replaces the single change callback; an unbound delegate clears it.
    virtual void SetChangeCallback(const FConsoleVariableDelegate& Callback) = 0;
    // Sets the decimal text of Value, with SetValue's priority rule.
    void SetFromInt(int32 Value, uint32 SetBy)
    {
        SetValue(*FString::Printf(TEXT("%d"), Value), SetBy);
    }
};

class IConsoleCommand : public IConsoleObject
{
public:
    virtual void Destroy() = 0;
    // True when the command handled the line. World may be null.
    virtual bool Invoke(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) = 0;
};

// Hands value changes of variables flagged RenderThreadCopy to the rendering thread. Each
// operation writes NewValue into Dest there, in order with the rendering commands.
class IConsoleThreadPropagation
{
public:
    virtual void OnStringChange(FString& Dest, const FString& NewValue) = 0;
    virtual void OnFloatChange(float& Dest, float NewValue) = 0;
    virtual void OnIntChange(int32& Dest, int32 NewValue) = 0;
    virtual ~IConsoleThreadPropagation() = default;
};

// The registry of console objects. Every registration returns the object that owns the
// name afterwards, which may be an older one: callers keep the returned pointer.
class IConsoleManager
{
public:
    virtual IConsoleVariable* RegisterStringVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags) = 0;
    virtual IConsoleVariable* RegisterFloatVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags) = 0;
    virtual IConsoleVariable* RegisterIntVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags) = 0;
    // The external variable stays owned by the caller and must outlive the registration.
    virtual IConsoleVariable* RegisterFloatVariableLink(const TCHAR* Name, float& External, const TCHAR* Help, uint32 Flags) = 0;
    virtual IConsoleVariable* RegisterIntVariableLink(const TCHAR* Name, int32& External, const TCHAR* Help, uint32 Flags) = 0;
    // Bound variables: the global is the main value itself (code that writes it is what the
    // console shows); the rendering thread's copy is a word of the object, started from the
    // global and refreshed only by changes made through the variable.
    virtual IConsoleVariable* RegisterBoundIntVariable(const TCHAR* Name, int32* Global, const TCHAR* Help, uint32 Flags) = 0;
    virtual IConsoleVariable* RegisterBoundFloatVariable(const TCHAR* Name, float* Global, const TCHAR* Help, uint32 Flags) = 0;
    // The value lives in bit BitIndex of the two byte-mask arrays: 0 forces the feature off,
    // 1 forces it on, 2 leaves it to the reader of the masks. FlagName is not stored.
    virtual IConsoleVariable* RegisterBitVariableLink(const TCHAR* Name, const TCHAR* FlagName, uint32 BitIndex,
        uint8* Force0MaskPtr, uint8* Force1MaskPtr, const TCHAR* Help, uint32 Flags) = 0;

    // Runs every bound sink once when a value changed since the last call.
    virtual void CallAllSinks() = 0;
    virtual void AddSink(const FConsoleCommandDelegate& Sink) = 0;
    // Removes every sink with the same binding as Sink.
    virtual void RemoveSink(const FConsoleCommandDelegate& Sink) = 0;
    // Returns the sink's handle (0 for an unbound delegate).
    virtual uint64 AddSinkWithHandle(const FConsoleCommandDelegate& Sink) = 0;
    virtual void RemoveSinkByHandle(uint64 Handle) = 0;

    // Makes the name and its help known; invoking it always answers false, so the caller
    // hands the line to other command handlers.
    virtual IConsoleCommand* RegisterHelpOnlyCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags) = 0;
    virtual IConsoleCommand* RegisterOutputCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags) = 0;
    virtual IConsoleCommand* RegisterWorldArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags) = 0;
    virtual IConsoleCommand* RegisterWorldCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags) = 0;
    virtual IConsoleCommand* RegisterArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags) = 0;
    virtual IConsoleCommand* RegisterNoArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags) = 0;

    // With KeepState a variable stays in the registry with its value, invisible until it is
    // registered again; otherwise the object is removed and destroyed.
    virtual void UnregisterConsoleObject(IConsoleObject* Object, bool bKeepState = true) = 0;
    // Null for unknown names, commands, ini placeholders and unregistered variables.
    virtual IConsoleVariable* FindVariable(const TCHAR* Name) const = 0;
    // Visits every object whose name starts with Prefix (ignoring case), in any state.
    virtual void VisitObjects(const FConsoleObjectVisitor& Visitor, const TCHAR* Prefix) = 0;
    // Runs one line typed at the console; false when no console object handled it.
    virtual bool ProcessConsoleInput(const TCHAR* Input, FOutputDevice& Output, UWorld* World) = 0;
    virtual void AppendHistory(const TCHAR* Input) = 0;
    virtual void GetHistory(TArray<FString>& Out) = 0;
    // True when any object, in any state, has the name.
    virtual bool IsNameTaken(const TCHAR* Name) const = 0;
    // Registered by the rendering thread when it starts; (0, null) clears it.
    virtual void SetThreadPropagation(uint32 ThreadId, IConsoleThreadPropagation* Propagation) = 0;

protected:
    virtual ~IConsoleManager() = default;
};

template <typename T>
FORCEINLINE const T& TThreadValuePair<T>::GetValueForCurrentThread() const
{
    return Values[OnGameThread() ? 0 : 1];
}

// Holds one statically registered console object; unregisters it with keep-state at exit.
class FAutoRegisteredConsoleObject
{
public:
    explicit FAutoRegisteredConsoleObject(IConsoleObject* InTarget)
        : Target(InTarget)
    {
    }
    ~FAutoRegisteredConsoleObject();

    FAutoRegisteredConsoleObject(const FAutoRegisteredConsoleObject&) = delete;
    FAutoRegisteredConsoleObject& operator=(const FAutoRegisteredConsoleObject&) = delete;

    FORCEINLINE IConsoleObject* GetObject() const { return Target; }

protected:
    IConsoleObject* Target;
};

// A statically registered variable that owns its value. Int and float variables also keep
// their value pair, so readers need no look-up.
class FAutoConsoleVariable : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    FAutoConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    FAutoConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);

    FORCEINLINE IConsoleVariable* AsVariable() const { return Target->ToVariable(); }
    FORCEINLINE IConsoleVariable* operator->() const { return AsVariable(); }
    // The pair of an int (float) variable; null for the other kinds.
    FORCEINLINE const TThreadValuePair<int32>* GetIntPair() const { return IntPair; }
    FORCEINLINE const TThreadValuePair<float>* GetFloatPair() const { return FloatPair; }

private:
    TThreadValuePair<int32>* IntPair = nullptr;
    TThreadValuePair<float>* FloatPair = nullptr;
};

// A statically registered variable whose value lives in a variable of the caller.
class FAutoConsoleVariableRef : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleVariableRef(const TCHAR* Name, int32& External, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
    FAutoConsoleVariableRef(const TCHAR* Name, float& External, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);

    FORCEINLINE IConsoleVariable* AsVariable() const { return Target->ToVariable(); }
    FORCEINLINE IConsoleVariable* operator->() const { return AsVariable(); }
};

// A statically registered bit in a pair of force-0 / force-1 byte masks.
class FAutoConsoleVariableBitRef : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleVariableBitRef(const TCHAR* Name, const TCHAR* FlagName, uint32 BitIndex, uint8* Force0MaskPtr,
        uint8* Force1MaskPtr, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);

    FORCEINLINE IConsoleVariable* AsVariable() const { return Target->ToVariable(); }
};

// Statically registered commands, one holder per delegate kind.
class FAutoConsoleCommand : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags = EConsoleObjectFlags::None);
    FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags = EConsoleObjectFlags::None);
};

class FAutoConsoleCommandWithWorld : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleCommandWithWorld(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags = EConsoleObjectFlags::None);
};

class FAutoConsoleCommandWithWorldAndArgs : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleCommandWithWorldAndArgs(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = EConsoleObjectFlags::None);
};

class FAutoConsoleCommandWithOutputDevice : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleCommandWithOutputDevice(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags = EConsoleObjectFlags::None);
};

// A statically registered help-only command: the name and help are known to the console,
// the line itself is handled elsewhere.
class FAutoConsoleHelpOnlyCommand : public FAutoRegisteredConsoleObject
{
public:
    FAutoConsoleHelpOnlyCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags = EConsoleObjectFlags::None);
};
