// Calling reflected functions on objects: from native code with a parameter block, from
// bytecode with parameters read from the calling frame, the body of script functions, the
// call-space decision and member access through another object.
#include "UObject/Object.h"

#include "HAL/Memory.h"
#include "UObject/Interface.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/ClassFlags.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/Stack.h"

// Runs reflected functions on objects. InvokeWithParams copies a caller-built parameter block into
// a frame and calls through UFunction::Invoke. The frame is the class's persistent uber-graph
// frame if one exists, otherwise stack memory, and out-parameter records point back into the
// caller's block. CallFunctionFromFrame instead evaluates each argument expression of the calling
// bytecode into the new frame. Functions without a native body reach ExecuteScriptBody through
// GScriptFunctionEntry, set during static initialization. UObject's DecideCallSpace reports local
// and ForwardRemoteCall does nothing; the remote branches act on what those return.
// EvaluateContext runs a member expression against another object, skipping it when that object is
// null or pending kill.
bool GAllowScriptExecutionInEditor = false;

namespace
{
// Terminator of a call's parameter expressions and the return statement of a body.
constexpr uint8 EndFunctionParmsToken = 0x16;
// Bytes between a context expression and its member expression: skip count, field
// reference, type code.
constexpr int32 ContextHeaderBytes = 4 + 8 + 1;

// Machine-stack memory of Size bytes, 16-byte aligned; valid until the calling function
// returns, so it must be expanded in the caller.
#define VT_STACK_BLOCK(Size) static_cast<uint8*>(__builtin_alloca_with_align(SIZE_T(Size) > 0 ? SIZE_T(Size) : 1, 128))

// Installed as GScriptFunctionEntry; runs the body with the frame the caller built.
void ScriptFunctionEntry(UObject* Context, FFrame& Stack, void* Result)
{
    Context->ExecuteScriptBody(Stack, Result);
}

// Functions without a native body run their bytecode.
const bool GScriptFunctionEntryInstalled = (GScriptFunctionEntry = &ScriptFunctionEntry, true);

// Constructs the locals that need it, starting at the function's first such local.
void InitializeLocals(UFunction* Function, uint8* Frame)
{
    // Follows Next from LocalsToInit; fields that are not properties are skipped rather than
    // ending the walk.
    for (UField* Field = Function->LocalsToInit; Field; Field = Field->Next)
    {
        UProperty* Local = Cast<UProperty>(Field);
        if (Local == nullptr)
        {
            continue;
        }
        // Zero-constructible values get their size in zero bytes; others are built in place by
        // InitValueOfKind.
        if (Local->HasAnyPropertyFlags(CPF_ZeroConstructor))
        {
            FMemory::Memzero(Frame + Local->Offset, SIZE_T(Local->GetSize()));
        }
        else
        {
            Local->InitValueOfKind(Frame + Local->Offset);
        }
    }
}

// Destroys the non-out values of a frame's destructor chain.
void DestroyLocals(UFunction* Function, uint8* Frame)
{
    // Out parameters and properties flagged with no destructor are skipped.
    for (UProperty* Property = Function->DestructorChain; Property; Property = Property->NextInDestructorChain)
    {
        if (!Property->HasAnyPropertyFlags(CPF_OutParm | CPF_NoDestructor))
        {
            Property->DestroyValueOfKind(Frame + Property->Offset);
        }
    }
}

// The number of parameter properties at the head of Function's members.
int32 CountParameters(const UFunction* Function)
{
    int32 Count = 0;
    // Stops at the first member that is not a parameter, so parameters must lead Children; the
    // count sizes the out-record arrays.
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_Parm))
        {
            break;
        }
        ++Count;
    }
    return Count;
}

// The return value of an absorbed call: destroyed, then zeroed.
void ClearAbsorbedReturnValue(UFunction* Function, void* Result)
{
    UProperty* ReturnProperty = Function != nullptr ? Function->FindReturnParam() : nullptr;
    if (ReturnProperty == nullptr || Result == nullptr)
    {
        return;
    }
    // Destroyed before zeroing so an owned value is released; the caller then sees all zero bytes.
    // Without a return property or a Result nothing happens.
    if (!ReturnProperty->HasAnyPropertyFlags(CPF_NoDestructor))
    {
        ReturnProperty->DestroyValueOfKind(Result);
    }
    FMemory::Memzero(Result, SIZE_T(ReturnProperty->GetSize()));
}

// The parameter property that the next argument expression of a call fills. Bytecode with
// more arguments than the function has members is damaged.
UProperty* NextArgumentProperty(UField* Field, UFunction* Function, const FFrame& Stack)
{
    // A null or non-property Field means the bytecode holds more argument expressions than the
    // function has members, and a fatal error is reported.
    UProperty* Property = Cast<UProperty>(Field);
    if (Property == nullptr)
    {
        VT_FATAL_ERROR(TEXT("Too many arguments in a call of %s from %s"),
                           *Function->GetFullName(), *GetFullNameSafe(Stack.Node));
    }
    return Property;
}

const FScriptExceptionInfo& AccessedNoneInfo()
{
    // Built on first use and shared by every accessed-None report that has no property name.
    static const FScriptExceptionInfo Info(3, FString(TEXT("Accessed None")));
    return Info;
}
} // namespace

// ---------------------------------------------------------------------------------------
// UFunction

void UFunction::Invoke(UObject* Object, FFrame& Stack, void* Result)
{
    // For a function declared on an interface class, Object becomes its interface address before
    // Func runs.
    UClass* OuterClass = Cast<UClass>(GetOuter());
    if (OuterClass != nullptr && OuterClass->IsChildOf(UInterface::StaticClass()))
    {
        Object = static_cast<UObject*>(Object->GetInterfaceAddress(OuterClass));
    }
    // Restored after Func returns, so a nested Invoke leaves the outer value in place.
    UFunction* SavedFunction = Stack.ActiveNativeFunction;
    Stack.ActiveNativeFunction = this;
    Func(Object, Stack, Result);
    Stack.ActiveNativeFunction = SavedFunction;
}

// ---------------------------------------------------------------------------------------
// UObject

int32 UObject::DecideCallSpace(UFunction* Function, void* Parms, FFrame* Stack)
{
    (void)Function;
    (void)Parms;
    (void)Stack;
    // Every call is local here; the arguments are unused.
    return FunctionCallspace_Local;
}

bool UObject::ForwardRemoteCall(UFunction* Function, void* Parms, FOutParamRecord* OutParms, FFrame* Stack)
{
    (void)Function;
    (void)Parms;
    (void)OutParms;
    (void)Stack;
    // Forwards nothing and reports false.
    return false;
}

void UObject::InvokeWithParams(UFunction* Function, void* Parms)
{
    // A pending-kill object ignores the call and Parms is left unchanged.
    if (IsPendingKill())
    {
        return;
    }
    // Only native functions consult the call space here; a script function with no bytecode
    // returns without running.
    if (Function->HasAnyFunctionFlags(FUNC_Native))
    {
        const int32 CallSpace = DecideCallSpace(Function, Parms, nullptr);
        if ((CallSpace & FunctionCallspace_Remote) != 0)
        {
            ForwardRemoteCall(Function, Parms, nullptr, nullptr);
        }
        if ((CallSpace & FunctionCallspace_Local) == 0)
        {
            return;
        }
    }
    else if (Function->Script.Num() == 0)
    {
        return;
    }

    const int32 ParamBlockSize = Function->ParamBlockSize;
    uint8* Block = static_cast<uint8*>(Parms);
    uint8* Frame = GetClass()->GetPersistentUberGraphFrame(this, Function);
    // A persistent frame is used as is: parameters are copied into it, but locals are neither
    // constructed nor destroyed.
    const bool bPersistent = Frame != nullptr;
    if (!bPersistent)
    {
        // Example: InstanceSize 48 and ParamBlockSize 16 give a 48-byte frame; bytes 16 to 47 are
        // zeroed and bytes 0 to 15 are then copied from Parms.
        const int32 FrameSize = Function->InstanceSize > ParamBlockSize ? Function->InstanceSize : ParamBlockSize;
        Frame = VT_STACK_BLOCK(FrameSize);
        FMemory::Memzero(Frame + ParamBlockSize, SIZE_T(FrameSize - ParamBlockSize));
    }
    if (ParamBlockSize > 0)
    {
        FMemory::Memcpy(Frame, Block, SIZE_T(ParamBlockSize));
    }

    FFrame NewStack(this, Function, Frame, nullptr, Function->Children);

    if (Function->HasAnyFunctionFlags(FUNC_HasOutParms))
    {
        // At most one record per parameter, so CountParameters bounds the array.
        FOutParamRecord* Records =
            reinterpret_cast<FOutParamRecord*>(VT_STACK_BLOCK(sizeof(FOutParamRecord) * SIZE_T(CountParameters(Function))));
        FOutParamRecord** Tail = &NewStack.OutParms;
        for (UField* Field = Function->Children; Field; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_Parm))
            {
                break;
            }
            if (Property->HasAnyPropertyFlags(CPF_OutParm))
            {
                FOutParamRecord* Record = Records++;
                Record->Property = Property;
                // Records point into the caller's block, so the callee's writes through them land
                // in Parms.
                Record->StorageAddress = Block + Property->Offset;
                Record->NextRecord = nullptr;
                *Tail = Record;
                Tail = &Record->NextRecord;
            }
        }
    }

    if (!bPersistent)
    {
        InitializeLocals(Function, Frame);
    }

    // A ReturnOffset of 0xFFFF means no return value, and Result is null.
    void* Result = Function->ReturnOffset != 0xFFFF ? Block + Function->ReturnOffset : nullptr;
    Function->Invoke(this, NewStack, Result);

    if (!bPersistent)
    {
        for (UProperty* Property = Function->DestructorChain; Property; Property = Property->NextInDestructorChain)
        {
            // A property ending within the parameter block is a parameter, and the rest are
            // locals, which are destroyed. Example: offset 8 and size 8 with a 16-byte block ends
            // at 16 and is copied back bitwise, not destroyed.
            const int32 End = Property->Offset + Property->GetSize();
            if (End <= ParamBlockSize)
            {
                // The caller's block takes over what the callee left in a value parameter.
                if (!Property->HasAnyPropertyFlags(CPF_OutParm))
                {
                    FMemory::Memcpy(Block + Property->Offset, Frame + Property->Offset, SIZE_T(Property->GetSize()));
                }
            }
            else if (!Property->HasAnyPropertyFlags(CPF_NoDestructor))
            {
                Property->DestroyValueOfKind(Frame + Property->Offset);
            }
        }
    }
}

void UObject::CallFunctionFromFrame(FFrame& Stack, void* Result, UFunction* Function)
{
    if (Function->HasAnyFunctionFlags(FUNC_Native))
    {
        // The remote path sees a zeroed block of the function's parameter size.
        uint8* Scratch = VT_STACK_BLOCK(Function->ParamBlockSize);
        FMemory::Memzero(Scratch, SIZE_T(Function->ParamBlockSize));
        const int32 CallSpace = DecideCallSpace(Function, Scratch, &Stack);
        uint8* SavedCode = nullptr;
        bool bCodeSaved = false;
        if ((CallSpace & FunctionCallspace_Remote) != 0)
        {
            // Code is saved before forwarding and restored before the local call, so Invoke reads
            // the argument expressions from the same position.
            SavedCode = Stack.Code;
            bCodeSaved = true;
            ForwardRemoteCall(Function, Scratch, Stack.OutParms, &Stack);
        }
        if ((CallSpace & FunctionCallspace_Local) != 0)
        {
            if (bCodeSaved)
            {
                Stack.Code = SavedCode;
            }
            Function->Invoke(this, Stack, Result);
        }
        else
        {
            // A call not run here must still consume its argument expressions so the caller's
            // bytecode continues after them.
            SkipFunctionCall(Stack, Result, Function);
        }
        return;
    }

    uint8* Frame = GetClass()->GetPersistentUberGraphFrame(this, Function);
    const bool bPersistent = Frame != nullptr;
    if (!bPersistent)
    {
        // Zeroed in full so parameters without an argument and the locals start at zero.
        Frame = VT_STACK_BLOCK(Function->InstanceSize);
        FMemory::Memzero(Frame, SIZE_T(Function->InstanceSize));
    }
    // NewStack links back to the calling Stack, whose code supplies the arguments.
    FFrame NewStack(this, Function, Frame, &Stack, Function->Children);

    // One record per parameter at most, plus the return value.
    FOutParamRecord* Records =
        reinterpret_cast<FOutParamRecord*>(VT_STACK_BLOCK(sizeof(FOutParamRecord) * SIZE_T(CountParameters(Function) + 1)));
    FOutParamRecord** Tail = &NewStack.OutParms;
    // Appends to NewStack.OutParms in order; Records advances through the stack array.
    auto AppendRecord = [&Records, &Tail](UProperty* Property, uint8* Address)
    {
        FOutParamRecord* Record = Records++;
        Record->Property = Property;
        Record->StorageAddress = Address;
        Record->NextRecord = nullptr;
        *Tail = Record;
        Tail = &Record->NextRecord;
    };

    if (Function->HasAnyFunctionFlags(FUNC_HasOutParms))
    {
        // With out parameters, the return value takes the first record, bound to Result.
        for (UProperty* Property = Function->PropertyChain; Property; Property = Property->NextInPropertyChain)
        {
            if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
            {
                AppendRecord(Property, static_cast<uint8*>(Result));
                break;
            }
        }
    }

    UField* Field = Function->Children;
    // Each argument expression fills the next parameter in Children order until the end token.
    while (*Stack.Code != EndFunctionParmsToken)
    {
        UProperty* Property = NextArgumentProperty(Field, Function, Stack);
        // Cleared so an expression that is not a variable leaves it null, which the out branch
        // tests.
        Stack.LastPropertyAddress = nullptr;
        if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
        {
            // The return value takes no argument expression.
        }
        else if (Property->HasAnyPropertyFlags(CPF_OutParm))
        {
            // The expression's value lands in the callee's own slot, so an argument that is
            // not a variable (damaged or hand-made bytecode) still has somewhere to go.
            Stack.Step(Stack.Object, Frame + Property->Offset);
            // An argument without storage binds the parameter to the callee's own slot.
            uint8* Storage = Stack.LastPropertyAddress != nullptr ? Stack.LastPropertyAddress : Frame + Property->Offset;
            AppendRecord(Property, Storage);
        }
        else
        {
            Stack.Step(Stack.Object, Frame + Property->Offset);
        }
        Field = Property->Next;
    }
    // Steps past the end token so the caller's bytecode resumes after the call.
    ++Stack.Code;

    if (!bPersistent)
    {
        // Locals are constructed only after the arguments have been written into the frame.
        InitializeLocals(Function, Frame);
    }
    // Without bytecode the body is skipped, but the frame is still cleaned up below.
    if (Function->Script.Num() > 0)
    {
        ExecuteScriptBody(NewStack, Result);
    }
    if (!bPersistent)
    {
        DestroyLocals(Function, Frame);
    }
}

void UObject::ExecuteScriptBody(FFrame& Stack, void* Result)
{
    // Classes with script disabled run nothing and leave Result as it was.
    if (GetClass()->HasAnyClassFlags(CLASS_ScriptDisabled))
    {
        return;
    }
    UFunction* Function = Cast<UFunction>(Stack.Node);
    const int32 CallSpace = DecideCallSpace(Function, Stack.Locals, nullptr);
    if ((CallSpace & FunctionCallspace_Remote) != 0)
    {
        ForwardRemoteCall(Function, Stack.Locals, Stack.OutParms, nullptr);
    }
    if ((CallSpace & FunctionCallspace_Local) != 0)
    {
        // Statements run into a scratch sized from the function's values.
        ExecuteScriptStatements(Stack.Object, Stack);
        // After the statements, the next expression is evaluated into Result as the return value.
        Stack.Step(Stack.Object, Result);
    }
    else
    {
        ClearAbsorbedReturnValue(Function, Result);
    }
}

void UObject::SkipFunctionCall(FFrame& Stack, void* Result, UFunction* Function)
{
    // Arguments are evaluated into a zeroed scratch shaped like the frame, so their side effects
    // run and Stack.Code moves past them; the values are then destroyed.
    uint8* Scratch = VT_STACK_BLOCK(Function->InstanceSize);
    FMemory::Memzero(Scratch, SIZE_T(Function->InstanceSize));
    UField* Field = Function->Children;
    while (*Stack.Code != EndFunctionParmsToken)
    {
        UProperty* Property = NextArgumentProperty(Field, Function, Stack);
        Stack.LastPropertyAddress = nullptr;
        Stack.Step(Stack.Object, Scratch + Property->Offset);
        Field = Property->Next;
    }
    ++Stack.Code;
    DestroyLocals(Function, Scratch);
    ClearAbsorbedReturnValue(Function, Result);
}

void UObject::EvaluateContext(FFrame& Stack, void* Result, bool bFailSilently)
{
    // Cleared so that afterwards LastProperty names the property the context expression read, for
    // the error text.
    Stack.LastProperty = nullptr;
    UObject* ContextObject = nullptr;
    Stack.Step(this, &ContextObject);

    // A pending-kill object is handled like null.
    if (ContextObject != nullptr && !ContextObject->IsPendingKill())
    {
        // Jumps the 13 header bytes to reach the member expression.
        Stack.Code += ContextHeaderBytes;
        Stack.Step(ContextObject, Result);
        return;
    }

    if (!bFailSilently)
    {
        if (ContextObject != nullptr)
        {
            const FScriptExceptionInfo Info(
                3, FString::Printf(TEXT("Cannot access '%s'. It is pending kill. Property: '%s'"),
                                   *ContextObject->GetName(),
                                   Stack.LastProperty != nullptr ? *Stack.LastProperty->GetName() : TEXT("None")));
            GScriptErrorEvent.Broadcast(this, Stack, Info);
        }
        else if (Stack.LastProperty != nullptr)
        {
            const FScriptExceptionInfo Info(
                3, FString::Printf(TEXT("Accessed None '%s'"), *Stack.LastProperty->GetName()));
            GScriptErrorEvent.Broadcast(this, Stack, Info);
        }
        else
        {
            GScriptErrorEvent.Broadcast(this, Stack, AccessedNoneInfo());
        }
    }

    // On failure the member expression is skipped by its stored byte count, and Result gets
    // ValueSize zero bytes in place of a value.
    const uint32 SkipCount = Stack.ReadCodeSkipCount();
    const int32 ValueSize = Stack.ReadVariableSize();
    Stack.Code += SkipCount;
    // Cleared so a following out argument does not bind to stale storage.
    Stack.LastPropertyAddress = nullptr;
    Stack.LastProperty = nullptr;
    if (Result != nullptr)
    {
        FMemory::Memzero(Result, SIZE_T(ValueSize));
    }
}

UFunction* UObject::FindFunction(FName InName) const
{
    return GetClass()->FindFunctionByName(InName);
}

UFunction* UObject::FindFunctionChecked(FName InName) const
{
    UFunction* Function = FindFunction(InName);
    if (Function == nullptr)
    {
        // A missing function is a fatal error, so callers get a non-null result.
        VT_FATAL_ERROR(TEXT("Failed to find function %s in %s"), *InName.ToString(),
                           *GetFullName());
    }
    return Function;
}

void UObject::ExecuteUbergraph(int32 EntryPoint)
{
    UFunction* Function = FindFunctionChecked(FName(TEXT("ExecuteUbergraph")));
    // The block is the function's own size, with EntryPoint in its first parameter.
    const int32 BlockSize = Function->ParamBlockSize > int32(sizeof(int32)) ? Function->ParamBlockSize : int32(sizeof(int32));
    uint8* Block = VT_STACK_BLOCK(BlockSize);
    FMemory::Memzero(Block, SIZE_T(BlockSize));
    FMemory::Memcpy(Block, &EntryPoint, sizeof(EntryPoint));
    InvokeWithParams(Function, Block);
}
