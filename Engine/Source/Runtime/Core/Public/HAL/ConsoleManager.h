// FConsoleManager: the process-wide registry of console variables and commands.
//
// Names hash and compare ignoring case. One critical section guards the object map and the
// console history; value reads and writes take no lock (a variable is written by one thread,
// normally the game thread, and the rendering thread reads only its own copy). The sink list
// is not locked either: sinks are added at start-up and run on the game thread.
//
// The manager is created by the first call of Get, normally from a static initializer, and is
// never destroyed, so it outlives every static holder.
#pragma once

#include "CoreTypes.h"
#include "HAL/IConsoleManager.h"
#include "HAL/CriticalSection.h"
#include "Containers/Map.h"

#include <atomic>

class FConsoleManager final : public IConsoleManager
{
public:
    static FConsoleManager& Get();

    IConsoleVariable* RegisterStringVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags) override;
    IConsoleVariable* RegisterFloatVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags) override;
    IConsoleVariable* RegisterIntVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags) override;
    IConsoleVariable* RegisterFloatVariableLink(const TCHAR* Name, float& External, const TCHAR* Help, uint32 Flags) override;
    IConsoleVariable* RegisterIntVariableLink(const TCHAR* Name, int32& External, const TCHAR* Help, uint32 Flags) override;
    IConsoleVariable* RegisterBoundIntVariable(const TCHAR* Name, int32* Global, const TCHAR* Help, uint32 Flags) override;
    IConsoleVariable* RegisterBoundFloatVariable(const TCHAR* Name, float* Global, const TCHAR* Help, uint32 Flags) override;
    IConsoleVariable* RegisterBitVariableLink(const TCHAR* Name, const TCHAR* FlagName, uint32 BitIndex,
        uint8* Force0MaskPtr, uint8* Force1MaskPtr, const TCHAR* Help, uint32 Flags) override;
    void CallAllSinks() override;
    void AddSink(const FConsoleCommandDelegate& Sink) override;
    void RemoveSink(const FConsoleCommandDelegate& Sink) override;
    uint64 AddSinkWithHandle(const FConsoleCommandDelegate& Sink) override;
    void RemoveSinkByHandle(uint64 Handle) override;
    IConsoleCommand* RegisterHelpOnlyCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags) override;
    IConsoleCommand* RegisterOutputCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags) override;
    IConsoleCommand* RegisterWorldArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags) override;
    IConsoleCommand* RegisterWorldCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags) override;
    IConsoleCommand* RegisterArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags) override;
    IConsoleCommand* RegisterNoArgsCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags) override;
    void UnregisterConsoleObject(IConsoleObject* Object, bool bKeepState = true) override;
    IConsoleVariable* FindVariable(const TCHAR* Name) const override;
    void VisitObjects(const FConsoleObjectVisitor& Visitor, const TCHAR* Prefix) override;
    bool ProcessConsoleInput(const TCHAR* Input, FOutputDevice& Output, UWorld* World) override;
    void AppendHistory(const TCHAR* Input) override;
    void GetHistory(TArray<FString>& Out) override;
    bool IsNameTaken(const TCHAR* Name) const override;
    void SetThreadPropagation(uint32 ThreadId, IConsoleThreadPropagation* Propagation) override;

    // Stores the object under the name, or merges it with the object already there (an ini
    // placeholder hands over its value; a real variable of the same kind keeps its value and
    // takes the new flags and help; any other kind is fatal). Returns the object that owns
    // the name afterwards.
    IConsoleObject* AddConsoleObject(const TCHAR* Name, IConsoleObject* Object);
    // The object with the name in any state, or null.
    IConsoleObject* FindObjectRaw(const TCHAR* Name) const;
    // The name the object is stored under, or an empty string.
    FString FindObjectName(const IConsoleObject* Object) const;
    void RemoveObjectByName(const TCHAR* Name, bool bKeepState);

    // Hands a new value to its destination: directly, through the thread propagation for
    // RenderThreadCopy variables, or not at all when called off the game thread. Marks the
    // sinks pending in every case.
    void PropagateValue(int32& Dest, int32 Value, uint32 Flags);
    void PropagateValue(float& Dest, float Value, uint32 Flags);
    void PropagateValue(FString& Dest, const FString& Value, uint32 Flags);

    // The display name of the set-by priority in the top byte of Flags.
    static const TCHAR* GetSetByName(uint32 Flags);
    // True when Prefix (compared ignoring case) begins Name; an empty prefix matches.
    static bool NameStartsWith(const TCHAR* Name, const TCHAR* Prefix);
    // The characters up to the first blank; Cursor moves past them and the blanks after.
    static FString TakeFirstToken(const TCHAR*& Cursor);

    // The path of the console history file.
    static FString GetHistoryFilePath();

private:
    FConsoleManager();
    ~FConsoleManager() override = default;

    IConsoleVariable* AddVariable(const TCHAR* Name, IConsoleVariable* Variable);
    IConsoleCommand* AddCommand(const TCHAR* Name, IConsoleCommand* Command);
    // Ready for a change from this thread: false when the value must not reach the copy.
    bool BeginPropagation(uint32 Flags, IConsoleThreadPropagation*& OutPropagation);
    // Both under the lock.
    void LoadHistoryIfNeeded();
    void SaveHistory();

    TMap<FString, IConsoleObject*> ConsoleObjects;
    TArray<FString> History;
    bool bHistoryLoaded = false;
    TArray<FConsoleCommandDelegate> Sinks;
    std::atomic<IConsoleThreadPropagation*> ThreadPropagation{nullptr};
    std::atomic<uint32> ThreadPropagationThreadId{0};
    std::atomic<bool> bSinksPending{true};
    mutable FCriticalSection ConsoleObjectsLock;
};
