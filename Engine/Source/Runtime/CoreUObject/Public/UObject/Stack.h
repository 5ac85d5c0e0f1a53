// The script execution frame: one per active call of a script or native function. Native
// thunks unpack their parameters from it with Step / StepExplicitProperty.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/OutputDevice.h"
#include "UObject/ObjectMacros.h"

class UObject;
class UStruct;
class UField;
class UFunction;
class UProperty;
class FFrame;

// One out parameter of a call; lives on the machine stack of the routine that builds the call.
struct FOutParamRecord
{
    UProperty* Property = nullptr;
    // Where the callee reads and writes the parameter.
    uint8* StorageAddress = nullptr;
    FOutParamRecord* NextRecord = nullptr;
};

// The binding of one out parameter to the caller's storage (the same record).
typedef FOutParamRecord FOutParamBinding;

// Entry point of one or more script-callable natives: (context object, frame, result address).
typedef FNativeFuncPtr NativeThunk;

// A script error report broadcast to GScriptErrorEvent.
struct FScriptExceptionInfo
{
    // 3: an access through None.
    int32 Kind = 3;
    FString Message;

    FScriptExceptionInfo() = default;
    FScriptExceptionInfo(int32 InKind, const FString& InMessage) : Kind(InKind), Message(InMessage) {}
};

// Listeners of script error reports: (active object, frame, info).
typedef void (*FScriptErrorListener)(UObject* ActiveObject, const FFrame& Stack, const FScriptExceptionInfo& Info);

// A multicast of script error reports. Nothing in the engine subscribes; tests may.
class FScriptErrorEvent
{
public:
    // Returns a handle (> 0) for Remove.
    int32 Add(FScriptErrorListener Listener);
    void Remove(int32 Handle);
    void Broadcast(UObject* ActiveObject, const FFrame& Stack, const FScriptExceptionInfo& Info) const;

private:
    struct FEntry
    {
        int32 Handle;
        FScriptErrorListener Listener;
    };
    TArray<FEntry> Entries;
    int32 NextHandle = 1;
};

extern FScriptErrorEvent GScriptErrorEvent;

// Flow-stack offsets: 8 entries inside the frame, heap storage only beyond that.
class FFlowOffsetStack
{
public:
    enum { InlineCount = 8 };

    FFlowOffsetStack() = default;
    ~FFlowOffsetStack();
    FFlowOffsetStack(const FFlowOffsetStack&) = delete;
    FFlowOffsetStack& operator=(const FFlowOffsetStack&) = delete;

    int32 Num() const { return Count; }
    void Push(uint32 Offset);
    // The last entry, removed. The stack must not be empty.
    uint32 Pop();
    // True while the entries are stored inside the frame.
    bool IsInline() const { return Heap == nullptr; }

private:
    uint32 Inline[InlineCount] = {};
    uint32* Heap = nullptr;
    int32 Count = 0;
    int32 HeapCapacity = 0;
};

// Several fields answer to two names: the interpreter's own and the one native thunks use.
// Each pair is one storage slot (an anonymous union of the same type).
class FFrame : public FOutputDevice
{
public:
    // The function (or other code owner) whose bytecode runs in this frame.
    union
    {
        UStruct* Node;
        UFunction* Function;
    };
    UObject* Object;
    // Next bytecode byte; null for a native function called without bytecode.
    union
    {
        uint8* Code;
        uint8* CodePointer;
    };
    // The parameter and local block of the call.
    uint8* Locals;
    UProperty* LastProperty;
    uint8* LastPropertyAddress;
    FFlowOffsetStack FlowOffsets;
    FFlowOffsetStack& ExecutionFlowStack = FlowOffsets;
    FFrame* CallerFrame;
    union
    {
        FOutParamRecord* OutParms;
        FOutParamBinding* OutParams;
    };
    // Next parameter to unpack when Code is null.
    union
    {
        UField* NextNativeParameter;
        UField* NativeParamChain;
    };
    union
    {
        UFunction* ActiveNativeFunction;
        UFunction* CurrentNative;
    };

    // Code starts at InNode's Script (null when it has none). PropertyChain is the first
    // parameter to unpack when there is no bytecode (the node's Children when null).
    FFrame(UObject* InObject, UStruct* InNode, void* InLocals, FFrame* InPreviousFrame = nullptr,
           UField* InPropertyChain = nullptr);
    virtual ~FFrame() override = default;

    // Error-verbosity messages become a fatal error with the frame's position and call stack;
    // all others are discarded.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
    virtual void Flush() override {}
    virtual void Shutdown() override {}
    virtual bool IsUsableFromAnyThread() const override { return false; }

    // Reads one opcode and runs its handler with (Context, this frame, Result).
    void Step(UObject* Context, void* Result);
    // Steps a parameter without bytecode: out parameters resolve to the caller's storage, others
    // are copied from Locals into Result (when not null).
    void StepExplicitProperty(void* Result, UProperty* Property);
    // Reads the next value parameter into Temporary: with bytecode, steps the next parameter
    // expression on the frame's own Object; without, copies the next property of
    // NativeParamChain from Locals (advancing the chain).
    void StepParamValue(void* Temporary)
    {
        if (Code != nullptr)
        {
            Step(Object, Temporary);
            return;
        }
        StepNextNativeParameter(Temporary);
    }
    // Reads the next reference parameter and yields the address of its storage: the variable
    // the expression names (bytecode) or the out-parameter binding (no bytecode). Null when
    // the expression names no storage; a value expression in its place (damaged bytecode) is
    // evaluated into scratch memory and yields null too.
    void* StepParamRef();
    // Past the end-of-parameters token (one byte) when there is bytecode.
    void FinishParams()
    {
        if (Code != nullptr)
        {
            ++Code;
        }
    }

    // Older names of the same steps. StepCompiledInRef falls back to Result when the
    // parameter names no storage.
    void StepCompiledIn(void* Result) { StepParamValue(Result); }
    void* StepCompiledInRef(void* Result);
    void FinishParameters() { FinishParams(); }

    // Size of the value of an 8-byte field reference and 1-byte type code read from Code.
    int32 ReadVariableSize();
    // Error verbosity: fatal with the text; otherwise nothing.
    static void ReportScriptMessage(const TCHAR* Text, ELogVerbosity::Type Verbosity);
    FString BuildCallStackText() const;

    // Offset of Code from the start of the node's Script.
    int32 GetCodeOffset() const;
    uint8* GetScriptStart() const;

    // Inline operand readers (unaligned, little-endian).
    template <class T>
    T Read()
    {
        T Value;
        __builtin_memcpy(&Value, Code, sizeof(T));
        Code += sizeof(T);
        return Value;
    }
    int32 ReadInt32() { return Read<int32>(); }
    uint32 ReadCodeSkipCount() { return Read<uint32>(); }
    float ReadFloat() { return Read<float>(); }
    uint8 ReadByte() { return *Code++; }
    // An 8-byte reference holding the pointer.
    template <class T>
    T* ReadObject()
    {
        return reinterpret_cast<T*>(Read<uint64>());
    }
    UProperty* ReadProperty() { return ReadObject<UProperty>(); }
    FName ReadName();

private:
    // Takes the property at NativeParamChain, advances the chain and steps it explicitly.
    void StepNextNativeParameter(void* Result);
};

// Runs the frame's statements until the return opcode 0x04 (consumed), each into a scratch
// area of GetScriptScratchSize bytes; statement values are discarded.
void ExecuteScriptStatements(UObject* Context, FFrame& Stack);

// Size in bytes of a scratch area that holds any value a statement of Node's bytecode may
// produce: the largest property of Node or referenced by its bytecode, at least 64.
int32 GetScriptScratchSize(const UStruct* Node);

// Every jump and flow-stack push of Script lands on an instruction start inside the script.
// Returns false with a reason in OutError when not; Node is the owner of the bytecode.
bool VerifyScriptBytecode(const UStruct* Node, FString* OutError = nullptr);

// The process-wide reason of a refused remote call: a validated procedure's thunk sets it to
// "<name>_Validate" when its validation fails; the network receive path clears it before
// each received call and fails the call when it is set afterwards.
namespace RpcValidationFailure
{
    void Set(const TCHAR* Reason);
    void Clear();
    const TCHAR* Get();
}
