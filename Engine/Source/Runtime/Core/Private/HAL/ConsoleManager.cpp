// The console manager and the console object kinds.
//
// Variables that own their value keep it in a TThreadValuePair; a change writes element 0
// and hands the value on to element 1 (PropagateValue). Links keep a copy that the getters
// read and hand the value on to the caller's variable. Bound variables are the other way
// round: the caller's global is the main value and the object keeps the rendering thread's
// copy. Changes made off the game thread reach element 0, the link's copy or the global
// only: the rendering thread's copy and a link's variable are written on the game thread
// alone.
#include "HAL/ConsoleManager.h"
#include "HAL/ThreadingBase.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FatalError.h"
#include "Misc/OutputDevice.h"
#include "Misc/Paths.h"

#include <type_traits>
#include <typeinfo>
#include <utility>

namespace
{
    // The history keeps this many entries before a new one is appended.
    constexpr int32 MaxHistoryEntriesBeforeAppend = 64;

    // Section and key of the history ini; each entry is written as another value under the same
    // key, and loading keeps only values under this key.
    const TCHAR* const HistorySectionName = TEXT("ConsoleHistory");
    const TCHAR* const HistoryKeyName = TEXT("History");

    // Every flag bit except the set-by field, so FinishSet can replace who set the value without
    // touching the object's other flags.
    constexpr uint32 ObjectFlagsMask = ~static_cast<uint32>(EConsoleSetBy::Mask);

    // The set-by priority sits in the bits from 24 up; e.g. a flag word of 0x07000000 gives 7,
    // which GetSetByName shows as Commandline.
    FORCEINLINE uint32 GetSetByPriority(uint32 Flags)
    {
        return Flags >> 24;
    }

    // Float to int32 as the x86 truncating conversion does it: toward zero, with the
    // integer-indefinite value for NaN and values outside the range.
    FORCEINLINE int32 TruncateToInt32(float Value)
    {
        // The range is half-open because -2^31 fits an int32 and 2^31 does not; NaN fails both
        // comparisons. E.g. -2.7f gives -2, and 3.0e9f gives -2147483648.
        if (Value >= -2147483648.0f && Value < 2147483648.0f)
        {
            return static_cast<int32>(Value);
        }
        return static_cast<int32>(0x80000000u);
    }

    // Shared state of every variable kind: help text, a flag word holding both object flags and
    // the set-by priority, and the change callback. Each SetValue calls CanSetWith before writing
    // and FinishSet after.
    class FConsoleVariableCommon : public IConsoleVariable
    {
    public:
        FConsoleVariableCommon(const TCHAR* Help, uint32 Flags)
            : HelpText(Help)
            , FlagWord(Flags)
        {
        }

        const TCHAR* GetHelpText() const override { return *HelpText; }
        void SetHelpText(const TCHAR* Value) override { HelpText = Value; }
        uint32 GetFlagWord() const override { return FlagWord; }
        void SetFlagWord(uint32 Value) override { FlagWord = Value; }
        // A non-null result is what AddConsoleObject, RemoveObjectByName and ProcessConsoleInput
        // use to treat the object as a variable.
        IConsoleVariable* ToVariable() override { return this; }
        // In this file the manager frees console objects only through Destroy, after taking them
        // out of the map or out of the way of a newer registration.
        void Destroy() override { delete this; }
        void SetChangeCallback(const FConsoleVariableDelegate& Callback) override { ChangeCallback = Callback; }

    protected:
        // Equal priorities may overwrite each other; a lower one is ignored.
        bool CanSetWith(uint32 SetBy) const
        {
            // E.g. with a flag word of priority 6 (ConsoleVariablesIni), a set by 7 (Commandline)
            // passes and a set by 4 (DeviceProfile) is dropped without any change.
            return GetSetByPriority(SetBy) >= GetSetByPriority(FlagWord);
        }

        // Records who set the value, then runs the change callback.
        void FinishSet(uint32 SetBy)
        {
            // The set-by field is replaced even if the text gave the same value, so any later set
            // needs at least this priority; ValueWasSet is added on each successful set.
            FlagWord = (FlagWord & ObjectFlagsMask) | (SetBy & EConsoleSetBy::Mask) | EConsoleObjectFlags::ValueWasSet;
            // Runs after the flag word is updated, so the callback already sees the new set-by
            // priority.
            ChangeCallback.ExecuteIfBound(this);
        }

        FString HelpText;
        uint32 FlagWord;
        FConsoleVariableDelegate ChangeCallback;
    };

    // Int variable whose text is parsed with Atoi; Data holds the value for both threads.
    class FIntConsoleVariable final : public FConsoleVariableCommon
    {
    public:
        FIntConsoleVariable(int32 DefaultValue, const TCHAR* Help, uint32 Flags)
            : FConsoleVariableCommon(Help, Flags)
            , Data(DefaultValue)
        {
        }

        void SetValue(const TCHAR* Value, uint32 SetBy) override
        {
            if (!CanSetWith(SetBy))
            {
                return;
            }
            // Null text is parsed as the empty string; element 0 is written on any thread, while
            // PropagateValue leaves element 1 alone off the game thread.
            Data.Values[0] = FCharStringOps::Atoi(Value ? Value : TEXT(""));
            // FlagWord decides whether element 1 is handed the value through the installed thread
            // propagation (RenderThreadCopy flag) or by plain assignment.
            FConsoleManager::Get().PropagateValue(Data.Values[1], Data.Values[0], FlagWord);
            FinishSet(SetBy);
        }
        int32 GetIntValue() const override { return Data.GetValueForCurrentThread(); }
        float GetFloatValue() const override { return static_cast<float>(GetIntValue()); }
        FString GetStringValue() const override { return FString::Printf(TEXT("%d"), GetIntValue()); }
        // FAutoConsoleVariable keeps this pointer after registration to reach the pair directly.
        TThreadValuePair<int32>* IntValuePair() override { return &Data; }

    private:
        TThreadValuePair<int32> Data;
    };

    // Same flow as the int kind, parsed with Atof; the int getter truncates toward zero, e.g. 2.9
    // gives 2 and -2.9 gives -2.
    class FFloatConsoleVariable final : public FConsoleVariableCommon
    {
    public:
        FFloatConsoleVariable(float DefaultValue, const TCHAR* Help, uint32 Flags)
            : FConsoleVariableCommon(Help, Flags)
            , Data(DefaultValue)
        {
        }

        void SetValue(const TCHAR* Value, uint32 SetBy) override
        {
            if (!CanSetWith(SetBy))
            {
                return;
            }
            Data.Values[0] = FCharStringOps::Atof(Value ? Value : TEXT(""));
            FConsoleManager::Get().PropagateValue(Data.Values[1], Data.Values[0], FlagWord);
            FinishSet(SetBy);
        }
        int32 GetIntValue() const override { return TruncateToInt32(GetFloatValue()); }
        float GetFloatValue() const override { return Data.GetValueForCurrentThread(); }
        // With %g at most six significant digits are printed, e.g. 1234567 shows as 1.23457e+06.
        FString GetStringValue() const override { return FString::Printf(TEXT("%g"), static_cast<double>(GetFloatValue())); }
        TThreadValuePair<float>* FloatValuePair() override { return &Data; }

    private:
        TThreadValuePair<float> Data;
    };

    // Keeps the text itself; the numeric getters parse it again on every read.
    class FStringConsoleVariable final : public FConsoleVariableCommon
    {
    public:
        FStringConsoleVariable(const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags)
            : FConsoleVariableCommon(Help, Flags)
            , Data(FString(DefaultValue))
        {
        }

        void SetValue(const TCHAR* Value, uint32 SetBy) override
        {
            if (!CanSetWith(SetBy))
            {
                return;
            }
            Data.Values[0] = Value;
            FConsoleManager::Get().PropagateValue(Data.Values[1], Data.Values[0], FlagWord);
            FinishSet(SetBy);
        }
        // Parsed from the current thread's copy on each call, so the number always follows the
        // stored text.
        int32 GetIntValue() const override { return FCharStringOps::Atoi(*Data.GetValueForCurrentThread()); }
        float GetFloatValue() const override { return FCharStringOps::Atof(*Data.GetValueForCurrentThread()); }
        FString GetStringValue() const override { return Data.GetValueForCurrentThread(); }
        TThreadValuePair<FString>* StringValuePair() override { return &Data; }

    private:
        TThreadValuePair<FString> Data;
    };

    // Holds the caller's int by pointer plus its own Copy; getters return Copy and the caller's
    // variable is written only through PropagateValue, so it must stay valid while the variable
    // can be set.
    class FIntConsoleVariableLink final : public FConsoleVariableCommon
    {
    public:
        FIntConsoleVariableLink(int32& InExternal, const TCHAR* Help, uint32 Flags)
            : FConsoleVariableCommon(Help, Flags)
            , External(&InExternal)
            , Copy(InExternal)
        {
        }

        void SetValue(const TCHAR* Value, uint32 SetBy) override
        {
            if (!CanSetWith(SetBy))
            {
                return;
            }
            Copy = FCharStringOps::Atoi(Value ? Value : TEXT(""));
            // Copy takes the new value on any thread; *External changes only on the game thread,
            // directly or through the thread propagation.
            FConsoleManager::Get().PropagateValue(*External, Copy, FlagWord);
            FinishSet(SetBy);
        }
        // Returns Copy, so writes the caller makes straight to its own variable are not seen here.
        int32 GetIntValue() const override { return Copy; }
        float GetFloatValue() const override { return static_cast<float>(Copy); }
        FString GetStringValue() const override { return FString::Printf(TEXT("%d"), Copy); }

    private:
        int32* External;
        int32 Copy;
    };

    // Like the int link with Atof; because the text getter reads *External, after a set made off
    // the game thread GetFloatValue gives the new Copy while GetStringValue still gives the old
    // value.
    class FFloatConsoleVariableLink final : public FConsoleVariableCommon
    {
    public:
        FFloatConsoleVariableLink(float& InExternal, const TCHAR* Help, uint32 Flags)
            : FConsoleVariableCommon(Help, Flags)
            , External(&InExternal)
            , Copy(InExternal)
        {
        }

        void SetValue(const TCHAR* Value, uint32 SetBy) override
        {
            if (!CanSetWith(SetBy))
            {
                return;
            }
            Copy = FCharStringOps::Atof(Value ? Value : TEXT(""));
            FConsoleManager::Get().PropagateValue(*External, Copy, FlagWord);
            FinishSet(SetBy);
        }
        // Truncates toward zero, e.g. a Copy of 7.8 gives 7.
        int32 GetIntValue() const override { return TruncateToInt32(Copy); }
        float GetFloatValue() const override { return Copy; }
        // The text shows the linked variable itself.
        FString GetStringValue() const override { return FString::FromFloat(*External); }

    private:
        float* External;
        float Copy;
    };

    // A variable over a global of the caller: the global is the main value, Copy the
    // rendering thread's. Code may write the global directly; only changes made through the
    // variable reach the copy.
    template <typename T>
    class TBoundConsoleVariable final : public FConsoleVariableCommon
    {
    public:
        // RenderThreadCopy starts equal to the global, so both threads read the same value before
        // the first set.
        TBoundConsoleVariable(T* InMain, const TCHAR* Help, uint32 Flags)
            : FConsoleVariableCommon(Help, Flags)
            , Main(InMain)
            , RenderThreadCopy(*InMain)
        {
        }

        void SetValue(const TCHAR* Value, uint32 SetBy) override
        {
            if (!CanSetWith(SetBy))
            {
                return;
            }
            const TCHAR* Text = Value ? Value : TEXT("");
            // Chosen at compile time: int32 parses with Atoi, any other T with Atof.
            if constexpr (std::is_same_v<T, int32>)
            {
                *Main = FCharStringOps::Atoi(Text);
            }
            else
            {
                *Main = FCharStringOps::Atof(Text);
            }
            // The global is written first on any thread; only on the game thread is it then handed
            // to RenderThreadCopy, directly or through the propagation.
            FConsoleManager::Get().PropagateValue(RenderThreadCopy, *Main, FlagWord);
            FinishSet(SetBy);
        }
        int32 GetIntValue() const override
        {
            if constexpr (std::is_same_v<T, int32>)
            {
                return Read();
            }
            else
            {
                // E.g. a float global of -1.5 reads as -1.
                return TruncateToInt32(Read());
            }
        }
        float GetFloatValue() const override { return static_cast<float>(Read()); }
        FString GetStringValue() const override
        {
            if constexpr (std::is_same_v<T, int32>)
            {
                return FString::Printf(TEXT("%d"), Read());
            }
            else
            {
                return FString::Printf(TEXT("%g"), static_cast<double>(Read()));
            }
        }

    private:
        // The game thread sees the global itself, direct writes by other code included; every
        // other thread sees RenderThreadCopy, which only SetValue on the game thread updates.
        T Read() const { return OnGameThread() ? *Main : RenderThreadCopy; }

        T* Main;
        T RenderThreadCopy;
    };

    // One bit of a force-0 and a force-1 byte-mask array: 0 forces the feature off, 1 on,
    // and 2 (neither bit) leaves it to the code that reads the masks.
    class FBitConsoleVariableLink final : public FConsoleVariableCommon
    {
    public:
        // BitIndex picks byte BitIndex/8 and bit BitIndex%8 in both arrays, so each array must
        // hold at least BitIndex/8+1 bytes; the masks are not touched here, so the first read
        // reports whatever they already hold.
        FBitConsoleVariableLink(uint32 InBitIndex, uint8* InForce0MaskPtr, uint8* InForce1MaskPtr, const TCHAR* Help, uint32 Flags)
            : FConsoleVariableCommon(Help, Flags)
            , Force0MaskPtr(InForce0MaskPtr)
            , Force1MaskPtr(InForce1MaskPtr)
            , BitIndex(InBitIndex)
        {
        }

        void SetValue(const TCHAR* Value, uint32 SetBy) override
        {
            if (!CanSetWith(SetBy))
            {
                return;
            }
            const int32 NewValue = FCharStringOps::Atoi(Value ? Value : TEXT(""));
            const uint32 ByteIndex = BitIndex / 8;
            const uint8 Mask = static_cast<uint8>(1u << (BitIndex % 8));
            // Any nonzero value clears the force-0 bit; only 0 sets it.
            Force0MaskPtr[ByteIndex] = NewValue != 0 ? uint8(Force0MaskPtr[ByteIndex] & ~Mask) : uint8(Force0MaskPtr[ByteIndex] | Mask);
            // Only exactly 1 sets the force-1 bit. Traced: 0 leaves force-0 set and force-1 clear
            // and reads 0; 1 reads 1; 2, 5 or -1 clear both bits and read 2.
            Force1MaskPtr[ByteIndex] = NewValue == 1 ? uint8(Force1MaskPtr[ByteIndex] | Mask) : uint8(Force1MaskPtr[ByteIndex] & ~Mask);
            // No PropagateValue here: the masks are written directly on whatever thread makes the
            // set.
            FinishSet(SetBy);
        }
        int32 GetIntValue() const override
        {
            const uint32 ByteIndex = BitIndex / 8;
            const uint8 Mask = static_cast<uint8>(1u << (BitIndex % 8));
            const bool bForce0 = (Force0MaskPtr[ByteIndex] & Mask) != 0;
            const bool bForce1 = (Force1MaskPtr[ByteIndex] & Mask) != 0;
            // Neither bit set is the "leave it" state that SetValue stores for values other than 0
            // and 1.
            if (!bForce0 && !bForce1)
            {
                return 2;
            }
            // If both bits are set, which SetValue never leaves behind, force-1 wins and 1 is
            // read.
            return bForce1 ? 1 : 0;
        }
        float GetFloatValue() const override { return static_cast<float>(GetIntValue()); }
        FString GetStringValue() const override { return FString::Printf(TEXT("%d"), GetIntValue()); }

    private:
        uint8* Force0MaskPtr;
        uint8* Force1MaskPtr;
        uint32 BitIndex;
    };

    // Shared help text and flag word of every command kind; commands have no set-by handling and
    // no change callback.
    class FConsoleCommandCommon : public IConsoleCommand
    {
    public:
        FConsoleCommandCommon(const TCHAR* Help, uint32 Flags)
            : HelpText(Help)
            , FlagWord(Flags)
        {
        }

        const TCHAR* GetHelpText() const override { return *HelpText; }
        void SetHelpText(const TCHAR* Value) override { HelpText = Value; }
        uint32 GetFlagWord() const override { return FlagWord; }
        void SetFlagWord(uint32 Value) override { FlagWord = Value; }
        // A non-null result marks the object as a command for AddConsoleObject, RemoveObjectByName
        // and ProcessConsoleInput.
        IConsoleCommand* ToCommand() override { return this; }
        void Destroy() override { delete this; }

    private:
        FString HelpText;
        uint32 FlagWord;
    };

    // Ignores Args, World and Output; Invoke returns what ExecuteIfBound returns, and
    // ProcessConsoleInput passes that on as whether the line was handled.
    class FConsoleCommandNoArgs final : public FConsoleCommandCommon
    {
    public:
        FConsoleCommandNoArgs(const FConsoleCommandDelegate& InDelegate, const TCHAR* Help, uint32 Flags)
            : FConsoleCommandCommon(Help, Flags), Delegate(InDelegate) {}
        bool Invoke(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) override { return Delegate.ExecuteIfBound(); }

    private:
        FConsoleCommandDelegate Delegate;
    };

    // Passes only the whitespace-split arguments.
    class FConsoleCommandArgs final : public FConsoleCommandCommon
    {
    public:
        FConsoleCommandArgs(const FConsoleCommandWithArgsDelegate& InDelegate, const TCHAR* Help, uint32 Flags)
            : FConsoleCommandCommon(Help, Flags), Delegate(InDelegate) {}
        bool Invoke(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) override { return Delegate.ExecuteIfBound(Args); }

    private:
        FConsoleCommandWithArgsDelegate Delegate;
    };

    // Passes only the World given to ProcessConsoleInput; arguments are dropped.
    class FConsoleCommandWorld final : public FConsoleCommandCommon
    {
    public:
        FConsoleCommandWorld(const FConsoleCommandWithWorldDelegate& InDelegate, const TCHAR* Help, uint32 Flags)
            : FConsoleCommandCommon(Help, Flags), Delegate(InDelegate) {}
        bool Invoke(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) override { return Delegate.ExecuteIfBound(World); }

    private:
        FConsoleCommandWithWorldDelegate Delegate;
    };

    // Passes the arguments and the world, arguments first.
    class FConsoleCommandWorldArgs final : public FConsoleCommandCommon
    {
    public:
        FConsoleCommandWorldArgs(const FConsoleCommandWithWorldAndArgsDelegate& InDelegate, const TCHAR* Help, uint32 Flags)
            : FConsoleCommandCommon(Help, Flags), Delegate(InDelegate) {}
        bool Invoke(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) override { return Delegate.ExecuteIfBound(Args, World); }

    private:
        FConsoleCommandWithWorldAndArgsDelegate Delegate;
    };

    // Passes only the output device, so the command can write its reply where the console line
    // came from.
    class FConsoleCommandOutput final : public FConsoleCommandCommon
    {
    public:
        FConsoleCommandOutput(const FConsoleCommandWithOutputDeviceDelegate& InDelegate, const TCHAR* Help, uint32 Flags)
            : FConsoleCommandCommon(Help, Flags), Delegate(InDelegate) {}
        bool Invoke(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) override { return Delegate.ExecuteIfBound(Output); }

    private:
        FConsoleCommandWithOutputDeviceDelegate Delegate;
    };

    // Makes a name and its help known; the line is left to the other command handlers.
    class FConsoleCommandHelpOnly final : public FConsoleCommandCommon
    {
    public:
        FConsoleCommandHelpOnly(const TCHAR* Help, uint32 Flags)
            : FConsoleCommandCommon(Help, Flags) {}
        // A lone '?' is answered by ProcessConsoleInput before Invoke, so this command still
        // prints its help; every other line reports false.
        bool Invoke(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) override { return false; }
    };

    // Two unbound delegates count as the same sink, an unbound and a bound one never do, and two
    // bound ones are compared by their bindings.
    bool IsSameSink(const FConsoleCommandDelegate& A, const FConsoleCommandDelegate& B)
    {
        const IDelegateBinding* BindingA = A.GetBinding();
        const IDelegateBinding* BindingB = B.GetBinding();
        if (!BindingA || !BindingB)
        {
            return BindingA == BindingB;
        }
        return BindingA->IsSameBinding(*BindingB);
    }
}

// The first call creates the manager; C++ runs a function-local static's initialiser once even
// when several threads make that first call together.
FConsoleManager& FConsoleManager::Get()
{
    // Never destroyed: the static holders unregister through it at exit.
    static FConsoleManager* const Singleton = new FConsoleManager();
    return *Singleton;
}

FConsoleManager::FConsoleManager() = default;

// Returns the object registered under the name, which can be an earlier variable; in that case
// Variable has already been destroyed, so callers must use the result only.
IConsoleVariable* FConsoleManager::AddVariable(const TCHAR* Name, IConsoleVariable* Variable)
{
    IConsoleObject* Result = AddConsoleObject(Name, Variable);
    return Result ? Result->ToVariable() : nullptr;
}

// Returns Command itself: an earlier command of the same name is destroyed and replaced, and a
// variable of that name is a fatal error.
IConsoleCommand* FConsoleManager::AddCommand(const TCHAR* Name, IConsoleCommand* Command)
{
    IConsoleObject* Result = AddConsoleObject(Name, Command);
    return Result ? Result->ToCommand() : nullptr;
}

// Each Register function creates the object and hands ownership to the manager through AddVariable
// or AddCommand; the pointer returned stays owned by the manager.
IConsoleVariable* FConsoleManager::RegisterStringVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new FStringConsoleVariable(DefaultValue, Help, Flags));
}

IConsoleVariable* FConsoleManager::RegisterFloatVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new FFloatConsoleVariable(DefaultValue, Help, Flags));
}

IConsoleVariable* FConsoleManager::RegisterIntVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new FIntConsoleVariable(DefaultValue, Help, Flags));
}

// External is kept by pointer, so it must stay valid while the variable can be set.
IConsoleVariable* FConsoleManager::RegisterFloatVariableLink(const TCHAR* Name, float& External, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new FFloatConsoleVariableLink(External, Help, Flags));
}

IConsoleVariable* FConsoleManager::RegisterIntVariableLink(const TCHAR* Name, int32& External, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new FIntConsoleVariableLink(External, Help, Flags));
}

// Global must not be null: it is read when the variable is built and on every game-thread read.
IConsoleVariable* FConsoleManager::RegisterBoundIntVariable(const TCHAR* Name, int32* Global, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new TBoundConsoleVariable<int32>(Global, Help, Flags));
}

IConsoleVariable* FConsoleManager::RegisterBoundFloatVariable(const TCHAR* Name, float* Global, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new TBoundConsoleVariable<float>(Global, Help, Flags));
}

IConsoleVariable* FConsoleManager::RegisterBitVariableLink(const TCHAR* Name, const TCHAR* FlagName, uint32 BitIndex,
    uint8* Force0MaskPtr, uint8* Force1MaskPtr, const TCHAR* Help, uint32 Flags)
{
    return AddVariable(Name, new FBitConsoleVariableLink(BitIndex, Force0MaskPtr, Force1MaskPtr, Help, Flags));
}

// Registers a name whose only reply is its help for a lone '?'; every other line is reported as
// not handled.
IConsoleCommand* FConsoleManager::RegisterHelpOnlyCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags)
{
    return AddCommand(Name, new FConsoleCommandHelpOnly(Help, Flags));
}

IConsoleCommand* FConsoleManager::RegisterOutputCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags)
{
    return AddCommand(Name, new FConsoleCommandOutput(Command, Help, Flags));
}

IConsoleCommand* FConsoleManager::RegisterWorldArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags)
{
    return AddCommand(Name, new FConsoleCommandWorldArgs(Command, Help, Flags));
}

IConsoleCommand* FConsoleManager::RegisterWorldCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags)
{
    return AddCommand(Name, new FConsoleCommandWorld(Command, Help, Flags));
}

IConsoleCommand* FConsoleManager::RegisterArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags)
{
    return AddCommand(Name, new FConsoleCommandArgs(Command, Help, Flags));
}

IConsoleCommand* FConsoleManager::RegisterNoArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags)
{
    return AddCommand(Name, new FConsoleCommandNoArgs(Command, Help, Flags));
}

IConsoleObject* FConsoleManager::AddConsoleObject(const TCHAR* Name, IConsoleObject* Object)
{
    // The lock covers look-up, replacement and destruction, so two registrations of one name
    // cannot both insert.
    FScopeLock Lock(&ConsoleObjectsLock);

    FString Key(Name);
    IConsoleObject** ExistingEntry = ConsoleObjects.Find(Key);
    if (!ExistingEntry)
    {
        // A new name: the map takes ownership of Object, which is returned.
        ConsoleObjects.Add(std::move(Key), Object);
        return Object;
    }

    IConsoleObject* Existing = *ExistingEntry;
    IConsoleVariable* ExistingVariable = Existing->ToVariable();
    IConsoleVariable* NewVariable = Object->ToVariable();
    // Each variable kind is its own class. Ini placeholders (string variables) meet any kind;
    // two registered variables of different kinds would leave holders of the name with
    // storage of the wrong type.
    const bool bOtherVariableKind = ExistingVariable != nullptr && NewVariable != nullptr
        && !Existing->TestFlags(EConsoleObjectFlags::IniPlaceholder) && !Object->TestFlags(EConsoleObjectFlags::IniPlaceholder)
        && typeid(*Existing) != typeid(*Object);
    // Fatal when one side is a variable and the other a command, or both are registered variables
    // of different classes; e.g. an int variable over a float one of the same name stops here, an
    // int over an ini placeholder does not.
    if ((ExistingVariable != nullptr) != (NewVariable != nullptr) || bOtherVariableKind)
    {
        LowLevelFatalError("Runtime/Core/Private/HAL/ConsoleManager", 1106,
            TEXT("Console object named '%s' can't be replaced with the new one of different type!"), Name);
    }

    if (NewVariable)
    {
        // The placeholder is a string variable holding the ini text; the new variable parses it
        // with the placeholder's set-by priority, so the value is dropped if the new
        // registration's flags carry a higher priority.
        if (Existing->TestFlags(EConsoleObjectFlags::IniPlaceholder))
        {
            // A value read from an ini before the variable existed survives, with the ini's priority.
            const FString Value = ExistingVariable->GetStringValue();
            const uint32 SetBy = Existing->GetFlagWord() & EConsoleSetBy::Mask;
            NewVariable->SetValue(*Value, SetBy);
            // Re-adding the key points the name at the new variable; only then is the placeholder
            // destroyed.
            ConsoleObjects.Add(Key, Object);
            ExistingVariable->Destroy();
            return Object;
        }

        // The first registration keeps its value (and its external variable); the new one
        // brings flags and help.
        Existing->SetFlagWord(Object->GetFlagWord());
        // The flag word just copied is the whole word, so the earlier variable's set-by bits,
        // ValueWasSet and any Unregistered mark are replaced by the new registration's; a variable
        // kept after unregistering becomes visible again with its old value.
        Existing->SetHelpText(Object->GetHelpText());
        NewVariable->Destroy();
        return Existing;
    }

    // Only commands get here; the old command is destroyed after the new one has taken its name.
    ConsoleObjects.Add(Key, Object);
    Existing->ToCommand()->Destroy();
    return Object;
}

// Returns placeholders and unregistered objects as well; callers filter by flag. The lock must
// allow re-entry, as RemoveObjectByName calls this while holding it.
IConsoleObject* FConsoleManager::FindObjectRaw(const TCHAR* Name) const
{
    FScopeLock Lock(&ConsoleObjectsLock);
    IConsoleObject* const* Entry = ConsoleObjects.Find(FString(Name));
    return Entry ? *Entry : nullptr;
}

// Linear search by pointer over every entry; the key returned is the spelling stored at
// registration, and an empty string means the object is not in the map.
FString FConsoleManager::FindObjectName(const IConsoleObject* Object) const
{
    FScopeLock Lock(&ConsoleObjectsLock);
    for (const auto& Pair : ConsoleObjects)
    {
        if (Pair.Value == Object)
        {
            return Pair.Key;
        }
    }
    return FString();
}

// Placeholders and objects unregistered with kept state are hidden, so callers only get variables
// that are currently registered.
IConsoleVariable* FConsoleManager::FindVariable(const TCHAR* Name) const
{
    IConsoleObject* Object = FindObjectRaw(Name);
    if (!Object || Object->TestFlags(EConsoleObjectFlags::IniPlaceholder | EConsoleObjectFlags::Unregistered))
    {
        return nullptr;
    }
    return Object->ToVariable();
}

// Counts placeholders and unregistered entries too, since they still occupy the name.
bool FConsoleManager::IsNameTaken(const TCHAR* Name) const
{
    return FindObjectRaw(Name) != nullptr;
}

// Removal works by name, so the name is looked up first; a null or unknown object is ignored.
void FConsoleManager::UnregisterConsoleObject(IConsoleObject* Object, bool bKeepState)
{
    if (!Object)
    {
        return;
    }
    const FString Name = FindObjectName(Object);
    if (Name.Len() < 1)
    {
        return;
    }
    RemoveObjectByName(*Name, bKeepState);
}

// Placeholders are never removed here; with bKeepState a variable stays in the map marked
// Unregistered, otherwise the entry is removed and the object destroyed.
void FConsoleManager::RemoveObjectByName(const TCHAR* Name, bool bKeepState)
{
    FScopeLock Lock(&ConsoleObjectsLock);
    IConsoleObject* Object = FindObjectRaw(Name);
    if (!Object || Object->TestFlags(EConsoleObjectFlags::IniPlaceholder))
    {
        return;
    }
    IConsoleVariable* Variable = Object->ToVariable();
    if (Variable && bKeepState)
    {
        // The object, its value and its name stay; look-ups no longer see it.
        Object->SetFlagWord(EConsoleObjectFlags::Unregistered);
        return;
    }
    // Removed from the map before it is destroyed, under the lock, so no look-up returns a freed
    // object.
    ConsoleObjects.Remove(FString(Name));
    if (Variable)
    {
        Variable->Destroy();
    }
    else
    {
        Object->ToCommand()->Destroy();
    }
}

// Visits in map order under the lock, placeholders and unregistered entries included; a null
// Prefix visits all. The visitor must not add or remove names, as the map is being iterated.
void FConsoleManager::VisitObjects(const FConsoleObjectVisitor& Visitor, const TCHAR* Prefix)
{
    FScopeLock Lock(&ConsoleObjectsLock);
    for (const auto& Pair : ConsoleObjects)
    {
        if (NameStartsWith(*Pair.Key, Prefix))
        {
            Visitor.ExecuteIfBound(*Pair.Key, Pair.Value);
        }
    }
}

// Installs what PropagateValue uses for RenderThreadCopy variables; a null propagation makes them
// assign directly.
void FConsoleManager::SetThreadPropagation(uint32 ThreadId, IConsoleThreadPropagation* Propagation)
{
    ThreadPropagationThreadId.store(ThreadId);
    ThreadPropagation.store(Propagation);
}

// Marks sinks pending on every call from any thread; returns false off the game thread so the
// destination is left alone, and otherwise returns the propagation only for variables flagged
// RenderThreadCopy.
bool FConsoleManager::BeginPropagation(uint32 Flags, IConsoleThreadPropagation*& OutPropagation)
{
    bSinksPending.store(true);
    if (!OnGameThread())
    {
        return false;
    }
    OutPropagation = (Flags & EConsoleObjectFlags::RenderThreadCopy) ? ThreadPropagation.load() : nullptr;
    return true;
}

// E.g. setting a RenderThreadCopy int to 5 on the game thread calls OnIntChange(Dest, 5) when a
// propagation is installed; without the flag or a propagation Dest becomes 5 at once.
void FConsoleManager::PropagateValue(int32& Dest, int32 Value, uint32 Flags)
{
    IConsoleThreadPropagation* Propagation = nullptr;
    if (!BeginPropagation(Flags, Propagation))
    {
        return;
    }
    if (Propagation)
    {
        Propagation->OnIntChange(Dest, Value);
    }
    else
    {
        Dest = Value;
    }
}

// Same rule as the int overload.
void FConsoleManager::PropagateValue(float& Dest, float Value, uint32 Flags)
{
    IConsoleThreadPropagation* Propagation = nullptr;
    if (!BeginPropagation(Flags, Propagation))
    {
        return;
    }
    if (Propagation)
    {
        Propagation->OnFloatChange(Dest, Value);
    }
    else
    {
        Dest = Value;
    }
}

// Same rule as the int overload.
void FConsoleManager::PropagateValue(FString& Dest, const FString& Value, uint32 Flags)
{
    IConsoleThreadPropagation* Propagation = nullptr;
    if (!BeginPropagation(Flags, Propagation))
    {
        return;
    }
    if (Propagation)
    {
        Propagation->OnStringChange(Dest, Value);
    }
    else
    {
        Dest = Value;
    }
}

// Skips all sinks when no value has been propagated since the last run; the pending mark is
// cleared only after the loop.
void FConsoleManager::CallAllSinks()
{
    if (!bSinksPending.load())
    {
        return;
    }
    // By index: a sink may add another.
    for (int32 Index = 0; Index < Sinks.Num(); ++Index)
    {
        Sinks[Index].ExecuteIfBound();
    }
    bSinksPending.store(false);
}

// Duplicates are allowed and each copy runs.
void FConsoleManager::AddSink(const FConsoleCommandDelegate& Sink)
{
    Sinks.Add(Sink);
}

// Removes every entry bound the same way as Sink, duplicates included.
void FConsoleManager::RemoveSink(const FConsoleCommandDelegate& Sink)
{
    Sinks.RemoveAll([&Sink](const FConsoleCommandDelegate& Entry) { return IsSameSink(Entry, Sink); });
}

// RemoveSinkByHandle later removes every stored entry whose handle equals the one returned.
uint64 FConsoleManager::AddSinkWithHandle(const FConsoleCommandDelegate& Sink)
{
    Sinks.Add(Sink);
    return Sink.GetHandle();
}

void FConsoleManager::RemoveSinkByHandle(uint64 Handle)
{
    Sinks.RemoveAll([Handle](const FConsoleCommandDelegate& Entry) { return Entry.GetHandle() == Handle; });
}

// Priorities 0 to 9 run from lowest to highest; anything above prints <UNKNOWN>.
const TCHAR* FConsoleManager::GetSetByName(uint32 Flags)
{
    switch (GetSetByPriority(Flags))
    {
    case 0: return TEXT("Constructor");
    case 1: return TEXT("Scalability");
    case 2: return TEXT("GameSetting");
    case 3: return TEXT("ProjectSetting");
    case 4: return TEXT("DeviceProfile");
    case 5: return TEXT("SystemSettingsIni");
    case 6: return TEXT("ConsoleVariablesIni");
    case 7: return TEXT("Commandline");
    case 8: return TEXT("Code");
    case 9: return TEXT("Console");
    default: return TEXT("<UNKNOWN>");
    }
}

// Case-insensitive prefix test; a null or empty prefix matches everything and a null name counts
// as empty. A shorter Name stops at its terminator: "r.A" against prefix "r.AB" compares 0 with
// 'b' and fails.
bool FConsoleManager::NameStartsWith(const TCHAR* Name, const TCHAR* Prefix)
{
    if (!Prefix)
    {
        return true;
    }
    if (!Name)
    {
        Name = TEXT("");
    }
    for (; *Prefix; ++Prefix, ++Name)
    {
        if (FCharStringOps::ToLower(*Name) != FCharStringOps::ToLower(*Prefix))
        {
            return false;
        }
    }
    return true;
}

FString FConsoleManager::TakeFirstToken(const TCHAR*& Cursor)
{
    const TCHAR* Start = Cursor;
    while (*Cursor && *Cursor != ' ')
    {
        ++Cursor;
    }
    FString Token(static_cast<int32>(Cursor - Start), Start);
    while (*Cursor == ' ')
    {
        ++Cursor;
    }
    return Token;
}

// Returns false for an empty first token, an unknown name, or a placeholder, cheat or unregistered
// object; any line that reaches a variable returns true.
bool FConsoleManager::ProcessConsoleInput(const TCHAR* Input, FOutputDevice& Output, UWorld* World)
{
    const TCHAR* Cursor = Input ? Input : TEXT("");
    const FString Token = TakeFirstToken(Cursor);
    if (Token.IsEmpty())
    {
        return false;
    }
    IConsoleObject* Object = FindObjectRaw(*Token);
    if (!Object || Object->TestFlags(EConsoleObjectFlags::IniPlaceholder | EConsoleObjectFlags::Cheat | EConsoleObjectFlags::Unregistered))
    {
        return false;
    }
    // Messages show the registered spelling of the name.
    const FString Name = FindObjectName(Object);

    if (IConsoleCommand* Command = Object->ToCommand())
    {
        TArray<FString> Args;
        // The rest of the line, split on whitespace, becomes the arguments; a lone '?' asks for
        // help instead of running the command.
        FString(Cursor).ParseIntoArrayWhitespace(Args);
        if (Args.Num() == 1 && Args[0] == TEXT("?"))
        {
            Output.Logf(TEXT("HELP for '%s':\n%s"), *Name, Object->GetHelpText());
            return true;
        }
        return Command->Invoke(Args, World, Output);
    }

    IConsoleVariable* Variable = Object->ToVariable();
    // Nothing after the name, trailing spaces included, prints the value and who last set it.
    if (*Cursor == 0)
    {
        Output.Logf(TEXT("%s = \"%s\"      LastSetBy: %s"), *Name, *Variable->GetStringValue(), GetSetByName(Variable->GetFlagWord()));
        return true;
    }

    FString Value(Cursor);
    Value.Trim();
    Value.TrimTrailing();
    // After trimming, one pair of enclosing double quotes is stripped, so a quoted "1 2" becomes 1
    // 2; a lone quote mark is kept because the check needs two characters.
    if (Value.Len() >= 2 && Value[0] == '"' && Value[Value.Len() - 1] == '"')
    {
        Value = Value.Mid(1, Value.Len() - 2);
    }

    // A lone '?' prints help and the current value without setting; read-only variables reject any
    // other value with an error yet still report the line as handled.
    if (Value == TEXT("?"))
    {
        const bool bReadOnly = Variable->TestFlags(EConsoleObjectFlags::ReadOnly);
        Output.Logf(TEXT("HELP for '%s'%s:\n%s"), *Name, bReadOnly ? TEXT("(ReadOnly)") : TEXT(""), Variable->GetHelpText());
        Output.Logf(TEXT("%s = \"%s\"      LastSetBy: %s"), *Name, *Variable->GetStringValue(), GetSetByName(Variable->GetFlagWord()));
    }
    else if (Variable->TestFlags(EConsoleObjectFlags::ReadOnly))
    {
        Output.Logf(TEXT("Error: %s is read only!"), *Name);
    }
    else
    {
        // Console is the highest named priority, so the set passes CanSetWith unless the flag word
        // holds a higher, unnamed one; the value printed is read back, so a dropped set shows the
        // old value.
        Variable->SetValue(*Value, EConsoleSetBy::Console);
        Output.Logf(TEXT("%s = \"%s\""), *Name, *Variable->GetStringValue());
        // Sinks run on this same call, so they react to the console change before
        // ProcessConsoleInput returns.
        CallAllSinks();
    }
    return true;
}

FString FConsoleManager::GetHistoryFilePath()
{
    return FPathHelpers::GeneratedConfigDir() + TEXT("ConsoleHistory.ini");
}

// Reads the file at most once; bHistoryLoaded is set before reading, so a failed read is not
// retried. Only values under the History key of the ConsoleHistory section are kept, in file
// order.
void FConsoleManager::LoadHistoryIfNeeded()
{
    if (bHistoryLoaded)
    {
        return;
    }
    bHistoryLoaded = true;
    History.Empty();

    // The file is optional and untrusted: a missing or damaged file gives an empty or
    // partial history.
    FConfigFile Ini;
    Ini.ReadFile(GetHistoryFilePath());
    if (const FIniSection* Section = Ini.FindSection(HistorySectionName))
    {
        for (const auto& Entry : *Section)
        {
            if (Entry.Key == HistoryKeyName)
            {
                History.Add(Entry.Value);
            }
        }
    }
}

// Rewrites the whole file from the list each time, one History value per entry, in order.
void FConsoleManager::SaveHistory()
{
    FConfigFile Ini;
    FIniSection& Section = Ini.Add(FString(HistorySectionName), FIniSection());
    const FName Key(HistoryKeyName);
    for (const FString& Entry : History)
    {
        Section.Add(Key, Entry);
    }
    Ini.bDirty = true;
    Ini.WriteToFile(GetHistoryFilePath());
}

// Trims the oldest entries down to 64 before appending, so the list holds at most 65 afterwards;
// e.g. 70 loaded entries lose 6 and then gain one, giving 65.
void FConsoleManager::AppendHistory(const TCHAR* Input)
{
    // The console-object lock also guards History and the load flag.
    FScopeLock Lock(&ConsoleObjectsLock);
    LoadHistoryIfNeeded();
    if (History.Num() > MaxHistoryEntriesBeforeAppend)
    {
        History.RemoveAt(0, History.Num() - MaxHistoryEntriesBeforeAppend);
    }
    History.Add(FString(Input));
    SaveHistory();
}

// Copies the list, loading it from disk on first use.
void FConsoleManager::GetHistory(TArray<FString>& Out)
{
    FScopeLock Lock(&ConsoleObjectsLock);
    LoadHistoryIfNeeded();
    Out = History;
}

// With kept state a variable stays in the map marked Unregistered, so its value survives and a
// later registration of the name reuses it; commands are removed and destroyed.
FAutoRegisteredConsoleObject::~FAutoRegisteredConsoleObject()
{
    FConsoleManager::Get().UnregisterConsoleObject(Target, true);
}

// Target is whatever object ends up registered under the name, possibly an earlier variable, and
// the pair pointer is taken from it.
FAutoConsoleVariable::FAutoConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterIntVariable(Name, DefaultValue, Help, Flags))
{
    IntPair = Target->IntValuePair();
}

FAutoConsoleVariable::FAutoConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterFloatVariable(Name, DefaultValue, Help, Flags))
{
    FloatPair = Target->FloatValuePair();
}

// String variables keep no pair pointer here.
FAutoConsoleVariable::FAutoConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterStringVariable(Name, DefaultValue, Help, Flags))
{
}

// External must stay valid while the registered variable can be set.
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const TCHAR* Name, int32& External, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterIntVariableLink(Name, External, Help, Flags))
{
}

FAutoConsoleVariableRef::FAutoConsoleVariableRef(const TCHAR* Name, float& External, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterFloatVariableLink(Name, External, Help, Flags))
{
}

// Both mask arrays must stay valid and hold the byte that BitIndex selects.
FAutoConsoleVariableBitRef::FAutoConsoleVariableBitRef(const TCHAR* Name, const TCHAR* FlagName, uint32 BitIndex,
    uint8* Force0MaskPtr, uint8* Force1MaskPtr, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterBitVariableLink(Name, FlagName, BitIndex, Force0MaskPtr, Force1MaskPtr, Help, Flags))
{
}

// Each command holder registers through the matching Register function, which replaces any earlier
// command of the same name.
FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterNoArgsCommand(Name, Help, Command, Flags))
{
}

FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterArgsCommand(Name, Help, Command, Flags))
{
}

FAutoConsoleCommandWithWorld::FAutoConsoleCommandWithWorld(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterWorldCommand(Name, Help, Command, Flags))
{
}

FAutoConsoleCommandWithWorldAndArgs::FAutoConsoleCommandWithWorldAndArgs(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterWorldArgsCommand(Name, Help, Command, Flags))
{
}

FAutoConsoleCommandWithOutputDevice::FAutoConsoleCommandWithOutputDevice(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterOutputCommand(Name, Help, Command, Flags))
{
}

// Registers a name that only answers '?' with its help.
FAutoConsoleHelpOnlyCommand::FAutoConsoleHelpOnlyCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags)
    : FAutoRegisteredConsoleObject(FConsoleManager::Get().RegisterHelpOnlyCommand(Name, Help, Flags))
{
}
