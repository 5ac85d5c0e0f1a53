// The script interpreter: the frame, the opcode and cast handlers and the load-time bytecode
// verifier.
#include "UObject/Stack.h"

#include "Internationalization/Text.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/ClassFlags.h"
#include "UObject/Function.h"
#include "UObject/Object.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/PropertyObject.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/UObjectRegistration.h"

#include <cstring>

// Process-wide list of script error listeners; execLet, execLetObj and execStructMemberContext
// broadcast to it when their target has no storage.
FScriptErrorEvent GScriptErrorEvent;

int32 FScriptErrorEvent::Add(FScriptErrorListener Listener)
{
    // Handles come from a counter rather than from entry positions, so removing one entry does not
    // change the handles held for the others.
    const int32 Handle = NextHandle++;
    Entries.Add(FEntry{Handle, Listener});
    return Handle;
}

void FScriptErrorEvent::Remove(int32 Handle)
{
    // Linear search; only the first entry with this handle is removed, and an unknown handle is
    // ignored.
    for (int32 Index = 0; Index < Entries.Num(); ++Index)
    {
        if (Entries[Index].Handle == Handle)
        {
            Entries.RemoveAt(Index);
            return;
        }
    }
}

void FScriptErrorEvent::Broadcast(UObject* ActiveObject, const FFrame& Stack, const FScriptExceptionInfo& Info) const
{
    // Listeners are called in the order they were added.
    for (int32 Index = 0; Index < Entries.Num(); ++Index)
    {
        Entries[Index].Listener(ActiveObject, Stack, Info);
    }
}

// ---- flow stack ----

FFlowOffsetStack::~FFlowOffsetStack()
{
    // Heap is null while the inline array is in use, and delete[] of null does nothing.
    delete[] Heap;
}

// Offsets live in the inline array until it is full; from then on all of them live in Heap, which
// starts at twice InlineCount and doubles when full. For example, if InlineCount were 8, the ninth
// push would allocate 16 slots and copy the eight inline offsets across.
void FFlowOffsetStack::Push(uint32 Offset)
{
    if (Count < InlineCount && Heap == nullptr)
    {
        Inline[Count++] = Offset;
        return;
    }
    if (Heap == nullptr || Count == HeapCapacity)
    {
        // HeapCapacity is 0 only while no heap exists, which selects the first heap size.
        const int32 NewCapacity = HeapCapacity == 0 ? InlineCount * 2 : HeapCapacity * 2;
        uint32* NewHeap = new uint32[NewCapacity];
        // Copies from whichever array currently holds the Count offsets.
        std::memcpy(NewHeap, Heap != nullptr ? Heap : Inline, sizeof(uint32) * Count);
        delete[] Heap;
        Heap = NewHeap;
        HeapCapacity = NewCapacity;
    }
    Heap[Count++] = Offset;
}

// Count must be above zero; nothing here checks it, so PopAndJump tests Num() before calling.
uint32 FFlowOffsetStack::Pop()
{
    if (Heap == nullptr)
    {
        return Inline[--Count];
    }
    const uint32 Offset = Heap[--Count];
    // Once the remaining offsets fit inline again they move back and the heap is freed. Going from
    // 9 to 8 entries with an InlineCount of 8 returns to the inline array.
    if (Count <= InlineCount)
    {
        std::memcpy(Inline, Heap, sizeof(uint32) * Count);
        delete[] Heap;
        Heap = nullptr;
        HeapCapacity = 0;
    }
    return Offset;
}

namespace
{
// Declared ahead because StepParamRef calls it before its definition below.
void StepDiscarded(UObject* Context, FFrame& Stack, int32 MinimumSize);

// Opcodes of expressions that name storage and accept a null destination: variables, member
// access through another object or a struct.
bool IsStorageExpression(uint8 Opcode)
{
    // StepParamRef consults this before stepping with a null destination. Any opcode not listed,
    // such as execIntConst, writes its value through Result.
    switch (Opcode)
    {
    case 0x00: // execLocalVariable
    case 0x01: // execInstanceVariable
    case 0x19: // execContext
    case 0x1A: // execContext_FailSilent
    case 0x42: // execStructMemberContext
    case 0x48: // execLocalOutVariable
        return true;
    default:
        return false;
    }
}
} // namespace

// ---- frame ----

FFrame::FFrame(UObject* InObject, UStruct* InNode, void* InLocals, FFrame* InPreviousFrame, UField* InPropertyChain)
    : Node(InNode)
    , Object(InObject)
    , Code(InNode != nullptr && InNode->Script.Num() > 0 ? InNode->Script.GetData() : nullptr)
    , Locals(static_cast<uint8*>(InLocals))
    , LastProperty(nullptr)
    , LastPropertyAddress(nullptr)
    , CallerFrame(InPreviousFrame)
    , OutParms(nullptr)
    , NextNativeParameter(InPropertyChain != nullptr ? InPropertyChain : (InNode != nullptr ? InNode->Children : nullptr))
    , ActiveNativeFunction(nullptr)
{
}

// Offsets such as the one reported by GetCodeOffset and the targets given to JumpTo are measured
// from this address.
uint8* FFrame::GetScriptStart() const
{
    return Node != nullptr ? Node->Script.GetData() : nullptr;
}

// Offset of the next unread byte. It is 1 right after a one-byte opcode at the start has been
// stepped, and 0 when the frame has no script.
int32 FFrame::GetCodeOffset() const
{
    const uint8* Start = GetScriptStart();
    return (Code != nullptr && Start != nullptr) ? int32(Code - Start) : 0;
}

// Only error verbosity acts: it raises a fatal error carrying the text, the object, the node, the
// code offset in hex and the call stack. Other verbosities and the category are dropped.
void FFrame::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    (void)Category;
    if ((Verbosity & ELogVerbosity::VerbosityMask) != ELogVerbosity::Error)
    {
        return;
    }
    const FString CallStack = BuildCallStackText();
    VT_FATAL_ERROR(TEXT("%s\r\n\t%s\r\n\t%s:%04X\r\n\t%s"), Text != nullptr ? Text : TEXT(""),
                   *GetFullNameSafe(Object), *GetFullNameSafe(Node), uint32(GetCodeOffset()), *CallStack);
}

// Collects frames from this one back through CallerFrame, then prints them in reverse, so the
// outermost caller comes first and this frame comes last.
FString FFrame::BuildCallStackText() const
{
    TArray<const FFrame*> Frames;
    for (const FFrame* Frame = this; Frame != nullptr; Frame = Frame->CallerFrame)
    {
        Frames.Add(Frame);
    }
    FString Text(TEXT("Script call stack:\n"));
    for (int32 Index = Frames.Num() - 1; Index >= 0; --Index)
    {
        Text += TEXT("\t");
        Text += GetFullNameSafe(Frames[Index]->Node);
        Text += TEXT("\n");
    }
    return Text;
}

// Unlike Write, adds no object, node or call-stack context to the fatal message.
void FFrame::ReportScriptMessage(const TCHAR* Text, ELogVerbosity::Type Verbosity)
{
    if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Error)
    {
        VT_FATAL_ERROR(TEXT("%s"), Text != nullptr ? Text : TEXT(""));
    }
}

// Consumes one opcode byte and dispatches through NativeOpcodeTable. The handler reads its own
// operands from Code, so when Step returns, Code points at whatever follows the whole expression.
void FFrame::Step(UObject* Context, void* Result)
{
    const uint8 Opcode = *Code++;
    NativeOpcodeTable[Opcode](Context, *this, Result);
}

// For an out parameter, the address comes from the frame's out-parameter records and nothing is
// copied; a missing record leaves LastPropertyAddress null. For any other property the address is
// Locals plus the offset, and the value is copied when Result is given.
void FFrame::StepExplicitProperty(void* Result, UProperty* Property)
{
    if (Property->HasAnyPropertyFlags(CPF_OutParm))
    {
        for (FOutParamRecord* Record = OutParms; Record != nullptr; Record = Record->NextRecord)
        {
            if (Record->Property == Property)
            {
                LastPropertyAddress = Record->StorageAddress;
                return;
            }
        }
        LastPropertyAddress = nullptr;
        return;
    }
    LastPropertyAddress = Locals + Property->Offset;
    if (Result != nullptr)
    {
        Property->CopyAllValuesToScript(Result, LastPropertyAddress);
    }
}

// Advances the chain before stepping, so repeated calls walk the parameters in order; an exhausted
// chain does nothing.
void FFrame::StepNextNativeParameter(void* Result)
{
    UProperty* Property = static_cast<UProperty*>(NativeParamChain);
    NativeParamChain = Property != nullptr ? Property->Next : nullptr;
    if (Property != nullptr)
    {
        StepExplicitProperty(Result, Property);
    }
}

// Returns the storage address of the next parameter expression, or null when it names no storage.
// A value expression is still stepped so that Code stays on the next operand.
void* FFrame::StepParamRef()
{
    LastPropertyAddress = nullptr;
    // Code is only peeked here, not consumed, so whichever branch runs steps the full expression.
    if (Code != nullptr && !IsStorageExpression(*Code))
    {
        // Value handlers write through their destination unchecked.
        StepDiscarded(Object, *this, 0);
        return nullptr;
    }
    StepParamValue(nullptr);
    return LastPropertyAddress;
}

// Steps into Result but returns the storage address when the expression names one, so a
// by-reference caller reaches the variable itself; for a plain value the returned pointer is
// Result.
void* FFrame::StepCompiledInRef(void* Result)
{
    LastPropertyAddress = nullptr;
    StepParamValue(Result);
    return LastPropertyAddress != nullptr ? static_cast<void*>(LastPropertyAddress) : Result;
}

// Reads three int32 operands, 12 bytes in all, the same width the verifier skips for name
// operands. The middle word is read and discarded.
FName FFrame::ReadName()
{
    const int32 Index = Read<int32>();
    (void)Read<int32>();
    const int32 Number = Read<int32>();
    // A name is its comparison index followed by its number.
    const int32 Words[2] = {Index, Number};
    // Copying the two words over the name's storage only works while FName is exactly two int32s,
    // which the assert enforces.
    static_assert(sizeof(FName) == sizeof(Words), "a name is two words");
    FName Name;
    std::memcpy(static_cast<void*>(&Name), Words, sizeof(Words));
    return Name;
}

// A property operand gives ArrayDim times ElementSize, truncated to 16 bits: 4 elements of 4 bytes
// give 16, but a product of 70000 would give 4464. An enum gives 1, a function 8 and any other
// field 0. With no field, the type byte picks a fixed size, and an unknown byte is fatal.
int32 FFrame::ReadVariableSize()
{
    UField* Field = ReadObject<UField>();
    // The type byte is read even when the field decides the size, so Code always advances by the
    // same amount.
    const uint8 TypeCode = ReadByte();
    if (Field != nullptr)
    {
        UClass* FieldClass = Field->GetClass();
        if (FieldClass->HasAnyCastFlag(CASTCLASS_UProperty))
        {
            const UProperty* Property = static_cast<const UProperty*>(Field);
            return int32(uint16(Property->ArrayDim * Property->ElementSize));
        }
        if (FieldClass->HasAnyCastFlag(CASTCLASS_UEnum))
        {
            return 1;
        }
        if (FieldClass->HasAnyCastFlag(CASTCLASS_UFunction))
        {
            return 8;
        }
        return 0;
    }
    switch (TypeCode)
    {
    case 0: return 0;
    case 1: case 5: case 9: case 10: return 1;
    case 2: case 6: case 11: return 2;
    case 3: case 7: case 12: case 14: return 4;
    case 4: case 8: case 13: case 26: case 29: return 8;
    case 16: case 21: case 22: case 25: return 12;
    case 17: return 16;
    case 24: return 20;
    case 28: return 24;
    case 27: return 28;
    default: break;
    }
    VT_FATAL_ERROR(TEXT("Unhandled property type in FFrame::ReadVariableSize(): %u"), uint32(TypeCode));
    return 0;
}

// ---- handlers ----

namespace
{
// Function-local static, built on first use and shared by every later broadcast.
const FScriptExceptionInfo& AssignThroughNoneInfo()
{
    static const FScriptExceptionInfo Info(3, FString(TEXT("Attempt to assign variable through None")));
    return Info;
}

const FScriptExceptionInfo& StructNoneInfo()
{
    static const FScriptExceptionInfo Info(3, FString(TEXT("Struct expression was None")));
    return Info;
}

// Tests the cast flag, so every object-reference property class matches, not just one exact class.
bool IsObjectReferenceKind(const UProperty* Property)
{
    return Property != nullptr && Property->GetClass()->HasAnyCastFlag(CASTCLASS_UObjectPropertyBase);
}

// Null for a null or non-array property; execLetBool and execLetObj use it to reach the element
// property of an array target.
const UArrayProperty* AsArrayProperty(const UProperty* Property)
{
    return (Property != nullptr && Property->GetClass()->HasAnyCastFlag(CASTCLASS_UArrayProperty))
               ? static_cast<const UArrayProperty*>(Property)
               : nullptr;
}

// Jumps to Offset from the start of the node's script; an offset outside the script is a
// script error (computed jumps and flow-stack entries are only known at run time).
void JumpTo(FFrame& Stack, uint32 Offset)
{
    const int32 ScriptSize = Stack.Node != nullptr ? Stack.Node->Script.Num() : 0;
    // The offset is unsigned, so a computed -1 arrives as 4294967295 and fails here rather than
    // landing before the script. On failure Code is left where it was.
    if (Offset >= uint32(ScriptSize))
    {
        Stack.LogfAt(ELogVerbosity::Error, TEXT("Jump target %u is outside the script of %i bytes"), Offset, ScriptSize);
        return;
    }
    Stack.Code = Stack.GetScriptStart() + Offset;
}

void PopAndJump(FFrame& Stack)
{
    // FFlowOffsetStack::Pop does no emptiness check of its own, so the count is tested here first.
    if (Stack.FlowOffsets.Num() == 0)
    {
        Stack.LogfAt(ELogVerbosity::Error, TEXT("Tried to pop from an empty flow stack"));
        return;
    }
    JumpTo(Stack, Stack.FlowOffsets.Pop());
}

// Steps a value expression whose storage is unavailable: into a zeroed scratch area large
// enough for any value of the node's bytecode, then discarded.
void StepDiscarded(UObject* Context, FFrame& Stack, int32 MinimumSize)
{
    // Takes the larger of the node's scratch size and MinimumSize; a 64-byte scratch size against
    // a 96-byte last property gives 96.
    const int32 Size = GetScriptScratchSize(Stack.Node) > MinimumSize ? GetScriptScratchSize(Stack.Node) : MinimumSize;
    // Allocates 16 spare bytes and rounds up to a 16-byte boundary, so at most 15 are lost; an
    // address ending in 0x08 becomes one ending in 0x10.
    void* Scratch = __builtin_alloca(size_t(Size) + 16);
    uint8* Aligned = reinterpret_cast<uint8*>((reinterpret_cast<uintptr_t>(Scratch) + 15) & ~uintptr_t(15));
    // The value written here is never read; the space is released when this function returns.
    std::memset(Aligned, 0, size_t(Size));
    Stack.Step(Context, Aligned);
}

// Sets both pointers when Object's class implements InterfaceClass and clears both otherwise, so a
// failed test never leaves one pointer set.
void ImplementsInterfaceResult(UObject* Object, UClass* InterfaceClass, void* Result)
{
    FScriptInterface* Interface = static_cast<FScriptInterface*>(Result);
    if (Object != nullptr && InterfaceClass != nullptr && Object->GetClass()->ImplementsInterface(InterfaceClass))
    {
        Interface->ObjectPointer = Object;
        Interface->InterfacePointer = Object->GetInterfaceAddress(InterfaceClass);
    }
    else
    {
        Interface->ObjectPointer = nullptr;
        Interface->InterfacePointer = nullptr;
    }
}

// Returns the object as a class only when its own class carries the UClass cast flag; any other
// object, or null, gives null.
UClass* AsClass(UObject* Object)
{
    return (Object != nullptr && Object->GetClass()->HasAnyCastFlag(CASTCLASS_UClass)) ? static_cast<UClass*>(Object)
                                                                                         : nullptr;
}
} // namespace

// Gives every handler the FNativeFuncPtr shape of context object, frame and destination, with
// internal linkage; the tables reach them only through the registration at the end of the file.
#define VT_SCRIPT_HANDLER(Name) static void Name(UObject* Context, FFrame& Stack, void* Result)
// Marks all three parameters as used, for handlers that need none of them.
#define VT_UNUSED_HANDLER_ARGS() ((void)Context, (void)Stack, (void)Result)

// Records the property and its address in Locals so that an enclosing assignment can write there;
// the value is copied only when a destination is given.
VT_SCRIPT_HANDLER(execLocalVariable)
{
    (void)Context;
    UProperty* Property = Stack.ReadProperty();
    Stack.LastProperty = Property;
    Stack.LastPropertyAddress = Stack.Locals + Property->Offset;
    if (Result != nullptr)
    {
        Property->CopyCompleteValue(Result, Stack.LastPropertyAddress);
    }
}

// Same as a local, except the storage is Context plus the property offset, so the variable is read
// from the context object.
VT_SCRIPT_HANDLER(execInstanceVariable)
{
    UProperty* Property = Stack.ReadProperty();
    Stack.LastProperty = Property;
    Stack.LastPropertyAddress = reinterpret_cast<uint8*>(Context) + Property->Offset;
    if (Result != nullptr)
    {
        Property->CopyCompleteValue(Result, Stack.LastPropertyAddress);
    }
}

// Out parameters live in storage found by walking the OutParms records. The copy is skipped when
// Result already is that storage, which avoids copying a value onto itself.
VT_SCRIPT_HANDLER(execLocalOutVariable)
{
    (void)Context;
    UProperty* Property = Stack.ReadProperty();
    FOutParamRecord* Record = Stack.OutParms;
    while (Record != nullptr && Record->Property != Property)
    {
        Record = Record->NextRecord;
    }
    if (Record == nullptr)
    {
        // On a missing record, LastProperty and LastPropertyAddress keep whatever values they had
        // before.
        Stack.LogfAt(ELogVerbosity::Error, TEXT("Failed to find out parameter %s"), *Property->GetName());
        return;
    }
    Stack.LastProperty = Property;
    Stack.LastPropertyAddress = Record->StorageAddress;
    if (Result != nullptr && Result != Stack.LastPropertyAddress)
    {
        Property->CopyCompleteValue(Result, Stack.LastPropertyAddress);
    }
}

// The operand is an absolute offset from the script start, not relative to this instruction.
VT_SCRIPT_HANDLER(execJump)
{
    VT_UNUSED_HANDLER_ARGS();
    JumpTo(Stack, Stack.ReadCodeSkipCount());
}

// The offset operand comes before the condition expression, so it must be read first. The
// condition is stepped into a zeroed byte, and any non-zero value falls through.
VT_SCRIPT_HANDLER(execJumpIfNot)
{
    (void)Result;
    const uint32 Offset = Stack.ReadCodeSkipCount();
    uint8 Value = 0;
    Stack.Step(Context, &Value);
    if (!Value)
    {
        JumpTo(Stack, Offset);
    }
}

// Operands are a 16-bit line and a fatal flag, 3 bytes as the verifier skips, followed by the
// condition. A failed non-fatal assertion only logs the call stack.
VT_SCRIPT_HANDLER(execAssert)
{
    (void)Result;
    const uint16 Line = Stack.Read<uint16>();
    const uint8 bFatal = Stack.ReadByte();
    uint8 Value = 0;
    Stack.Step(Context, &Value);
    if (!Value)
    {
        Stack.LogTextAt(ELogVerbosity::Log, Stack.BuildCallStackText());
        if (bFatal)
        {
            Stack.LogfAt(ELogVerbosity::Error, TEXT("Assertion failed, line %i"), int32(Line));
        }
    }
}

VT_SCRIPT_HANDLER(execNothing)
{
    VT_UNUSED_HANDLER_ARGS();
}

// The target expression is stepped first with no destination, only to locate its storage; the
// value expression then writes straight into that storage.
VT_SCRIPT_HANDLER(execLet)
{
    (void)Result;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    uint8* Address = Stack.LastPropertyAddress;
    // With no storage, the value expression must still be consumed to keep Code aligned, so it is
    // stepped into scratch at least as large as the last property seen.
    if (Address == nullptr)
    {
        GScriptErrorEvent.Broadcast(Context, Stack, AssignThroughNoneInfo());
        StepDiscarded(Context, Stack, Stack.LastProperty != nullptr ? Stack.LastProperty->GetSize() : 0);
        return;
    }
    Stack.Step(Context, Address);
}

// Result is the stepped value as a class when it is a class and IsChildOf MetaClass holds;
// otherwise it is null.
VT_SCRIPT_HANDLER(execMetaCast)
{
    UClass* MetaClass = Stack.ReadObject<UClass>();
    UObject* Value = nullptr;
    Stack.Step(Context, &Value);
    UClass* ValueClass = AsClass(Value);
    *static_cast<UObject**>(Result) = (ValueClass != nullptr && ValueClass->IsChildOf(MetaClass)) ? ValueClass : nullptr;
}

// Bools are bits: MaskByteIndex picks the byte, TestMask clears the bit and SetMask sets it. With
// both masks 0x04, byte 0x03 becomes 0x07 for true and stays 0x03 for false.
VT_SCRIPT_HANDLER(execLetBool)
{
    (void)Result;
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    uint8* Address = Stack.LastPropertyAddress;
    const UBoolProperty* BoolProperty = nullptr;
    // When the target is an element of a bool array, the masks come from the array's inner
    // property.
    if (Stack.LastProperty != nullptr)
    {
        if (Stack.LastProperty->GetClass() == UBoolProperty::StaticClass())
        {
            BoolProperty = static_cast<const UBoolProperty*>(Stack.LastProperty);
        }
        else if (const UArrayProperty* Array = AsArrayProperty(Stack.LastProperty))
        {
            if (Array->Inner != nullptr && Array->Inner->GetClass() == UBoolProperty::StaticClass())
            {
                BoolProperty = static_cast<const UBoolProperty*>(Array->Inner);
            }
        }
    }
    uint8 Value = 0;
    // The value is stepped even when the target is unusable, so Code always moves past it.
    Stack.Step(Context, &Value);
    if (Address == nullptr || BoolProperty == nullptr)
    {
        return;
    }
    uint8* Byte = Address + BoolProperty->MaskByteIndex;
    *Byte = Value ? uint8((*Byte & ~BoolProperty->TestMask) | BoolProperty->SetMask) : uint8(*Byte & ~BoolProperty->TestMask);
}

// Steps Code back onto its own opcode, so stepping at the end of a parameter list stays on this
// marker instead of running past it.
VT_SCRIPT_HANDLER(execEndFunctionParms)
{
    VT_UNUSED_HANDLER_ARGS();
    --Stack.Code;
}

// Member access on another object; a None object is reported (Context variant) or not.
VT_SCRIPT_HANDLER(execContext)
{
    Context->EvaluateContext(Stack, Result, false);
}

VT_SCRIPT_HANDLER(execContext_FailSilent)
{
    Context->EvaluateContext(Stack, Result, true);
}

// A call by name on the context object's class; a missing function is fatal.
VT_SCRIPT_HANDLER(execVirtualFunction)
{
    // The lookup goes through Context, so the function found depends on the context object's
    // class.
    const FName FunctionName = Stack.ReadName();
    Context->CallFunctionFromFrame(Stack, Result, Context->FindFunctionChecked(FunctionName));
}

// A call of the function named by the operand.
VT_SCRIPT_HANDLER(execFinalFunction)
{
    // The function object is the operand itself, so no lookup by name happens.
    UFunction* Function = Stack.ReadObject<UFunction>();
    Context->CallFunctionFromFrame(Stack, Result, Function);
}

VT_SCRIPT_HANDLER(execSelf)
{
    (void)Stack;
    *static_cast<UObject**>(Result) = Context;
}

VT_SCRIPT_HANDLER(execIntConst)
{
    (void)Context;
    *static_cast<int32*>(Result) = Stack.ReadInt32();
}

VT_SCRIPT_HANDLER(execFloatConst)
{
    (void)Context;
    *static_cast<float*>(Result) = Stack.ReadFloat();
}

// The operand is an inline zero-terminated 8-bit string. Each byte is widened to a TCHAR without
// decoding, so byte 0xE9 becomes U+00E9, and Code ends past the terminator.
VT_SCRIPT_HANDLER(execStringConst)
{
    (void)Context;
    const char* Text = reinterpret_cast<const char*>(Stack.Code);
    const size_t Length = std::strlen(Text);
    FString Value;
    for (size_t Index = 0; Index < Length; ++Index)
    {
        Value.AppendChar(TCHAR(uint8(Text[Index])));
    }
    *static_cast<FString*>(Result) = Value;
    Stack.Code += Length + 1;
}

// Each 16-bit unit is widened as it stands, with no pairing of surrogates; reading stops after the
// zero unit.
VT_SCRIPT_HANDLER(execUnicodeStringConst)
{
    (void)Context;
    FString Value;
    for (;;)
    {
        const uint16 Unit = Stack.Read<uint16>();
        if (Unit == 0)
        {
            break;
        }
        Value.AppendChar(TCHAR(Unit));
    }
    *static_cast<FString*>(Result) = Value;
}

VT_SCRIPT_HANDLER(execObjectConst)
{
    (void)Context;
    *static_cast<UObject**>(Result) = Stack.ReadObject<UObject>();
}

VT_SCRIPT_HANDLER(execNameConst)
{
    (void)Context;
    *static_cast<FName*>(Result) = Stack.ReadName();
}

// Copies 12 raw bytes. The same handler is registered for rotation constants, which the verifier
// also skips as 12 bytes.
VT_SCRIPT_HANDLER(execVectorConst)
{
    (void)Context;
    std::memcpy(Result, Stack.Code, 12);
    Stack.Code += 12;
}

// Reads ten floats, the 40 bytes the verifier skips, and spreads them over 12 lanes, so Result
// receives 48 bytes.
VT_SCRIPT_HANDLER(execTransformConst)
{
    (void)Context;
    float Values[10];
    std::memcpy(Values, Stack.Code, sizeof(Values));
    Stack.Code += sizeof(Values);
    // Rotation (x, y, z, w), translation (x, y, z, 0), scale (x, y, z, 0).
    float Lanes[12] = {Values[0], Values[1], Values[2], Values[3], Values[4], Values[5],
                       Values[6], 0.0f,      Values[7], Values[8], Values[9], 0.0f};
    std::memcpy(Result, Lanes, sizeof(Lanes));
}

VT_SCRIPT_HANDLER(execByteConst)
{
    (void)Context;
    *static_cast<uint8*>(Result) = Stack.ReadByte();
}

VT_SCRIPT_HANDLER(execIntConstByte)
{
    (void)Context;
    *static_cast<int32*>(Result) = int32(Stack.ReadByte());
}

VT_SCRIPT_HANDLER(execIntZero)
{
    VT_UNUSED_HANDLER_ARGS();
    *static_cast<int32*>(Result) = 0;
}

// Its own handler: a null object reference is pointer-sized, wider than the int32 above.
VT_SCRIPT_HANDLER(execNoObject)
{
    VT_UNUSED_HANDLER_ARGS();
    *static_cast<UObject**>(Result) = nullptr;
}

VT_SCRIPT_HANDLER(execIntOne)
{
    VT_UNUSED_HANDLER_ARGS();
    *static_cast<int32*>(Result) = 1;
}

VT_SCRIPT_HANDLER(execTrue)
{
    VT_UNUSED_HANDLER_ARGS();
    *static_cast<uint8*>(Result) = 1;
}

VT_SCRIPT_HANDLER(execFalse)
{
    VT_UNUSED_HANDLER_ARGS();
    *static_cast<uint8*>(Result) = 0;
}

// The three strings are stepped in the order source, key, namespace, but CreateLocalizedText takes
// namespace before key.
VT_SCRIPT_HANDLER(execTextConst)
{
    FString Source;
    FString Key;
    FString Namespace;
    Stack.Step(Context, &Source);
    Stack.Step(Context, &Key);
    Stack.Step(Context, &Namespace);
    *static_cast<FText*>(Result) = FText::CreateLocalizedText(*Source, *Namespace, *Key);
}

VT_SCRIPT_HANDLER(execNullInterface)
{
    VT_UNUSED_HANDLER_ARGS();
    FScriptInterface* Interface = static_cast<FScriptInterface*>(Result);
    Interface->ObjectPointer = nullptr;
    Interface->InterfacePointer = nullptr;
}

// The class operand is read before the value expression. An interface target writes an
// FScriptInterface to Result; any other target writes an object pointer, which is null when the
// class is missing or IsA fails.
VT_SCRIPT_HANDLER(execDynamicCast)
{
    UClass* TargetClass = AsClass(Stack.ReadObject<UObject>());
    UObject* Value = nullptr;
    Stack.Step(Context, &Value);
    if (TargetClass != nullptr && TargetClass->HasAnyClassFlags(CLASS_Interface))
    {
        ImplementsInterfaceResult(Value, TargetClass, Result);
        return;
    }
    *static_cast<UObject**>(Result) = (Value != nullptr && TargetClass != nullptr && Value->IsA(TargetClass)) ? Value : nullptr;
}

// Operands are the struct, an ignored 32-bit word, and one expression per non-array member in
// chain order, each written at that member's offset in Result. One trailing byte is then skipped;
// in the verifier's walk that byte is what ends the member list.
VT_SCRIPT_HANDLER(execStructConst)
{
    UScriptStruct* Struct = Stack.ReadObject<UScriptStruct>();
    (void)Stack.ReadInt32();
    for (UProperty* Member = reinterpret_cast<UStruct*>(Struct)->PropertyChain; Member != nullptr;
         Member = Member->NextInPropertyChain)
    {
        if (AsArrayProperty(Member) != nullptr)
        {
            continue;
        }
        Stack.Step(Context, static_cast<uint8*>(Result) + Member->Offset);
    }
    ++Stack.Code;
}

// Locates the array's storage and frees its elements, then adds one element per expression until
// the 0x32 byte, which is consumed. Three expressions give a three-element array.
VT_SCRIPT_HANDLER(execSetArray)
{
    (void)Result;
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    const UArrayProperty* ArrayProperty = AsArrayProperty(Stack.LastProperty);
    if (ArrayProperty == nullptr || Stack.LastPropertyAddress == nullptr)
    {
        Stack.LogfAt(ELogVerbosity::Error, TEXT("Array assignment without an array"));
        return;
    }
    FScriptArrayHelper Helper(ArrayProperty, Stack.LastPropertyAddress);
    Helper.EmptyAndFree();
    // Each element is created first, and the expression then writes directly into it.
    while (*Stack.Code != 0x32)
    {
        const int32 Index = Helper.AppendElements(1);
        Stack.Step(Context, Helper.GetRawPtr(Index));
    }
    ++Stack.Code;
}

// Entries registered with bCast true, such as execObjectToBool, are reached only through this
// byte, not through the opcode table.
VT_SCRIPT_HANDLER(execPrimitiveCast)
{
    const uint8 CastCode = Stack.ReadByte();
    if (CastCode >= 255)
    {
        NativeFallbackHandler(Context, Stack, Result);
        return;
    }
    NativeCastTable[CastCode](Context, Stack, Result);
}

// The member operand comes first. The struct expression is stepped only for its address, and the
// member's offset is added to it, so a struct at address A with the member at offset 8 yields A+8.
// Nested accesses chain offsets this way.
VT_SCRIPT_HANDLER(execStructMemberContext)
{
    UProperty* Member = Stack.ReadProperty();
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    if (Stack.LastPropertyAddress != nullptr)
    {
        Stack.LastPropertyAddress += Member->Offset;
        Stack.LastProperty = Member;
        if (Result != nullptr)
        {
            Member->CopyCompleteValue(Result, Stack.LastPropertyAddress);
        }
        return;
    }
    // With no struct storage, listeners are told and both Last fields are cleared, so an enclosing
    // assignment sees no target.
    GScriptErrorEvent.Broadcast(Context, Stack, StructNoneInfo());
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
}

// The value is built in a local and copied afterwards, so the target is written only after the
// whole value expression has run.
VT_SCRIPT_HANDLER(execLetMulticastDelegate)
{
    (void)Result;
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    FMulticastScriptDelegate* Storage = reinterpret_cast<FMulticastScriptDelegate*>(Stack.LastPropertyAddress);
    FMulticastScriptDelegate Value;
    Stack.Step(Context, &Value);
    if (Storage != nullptr && Storage != &Value)
    {
        *Storage = Value;
    }
}

// Only the object and the function name are carried over, by rebinding the target delegate.
VT_SCRIPT_HANDLER(execLetDelegate)
{
    (void)Result;
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    FScriptDelegate* Storage = reinterpret_cast<FScriptDelegate*>(Stack.LastPropertyAddress);
    FScriptDelegate Value;
    Stack.Step(Context, &Value);
    if (Storage != nullptr)
    {
        Storage->BindUFunction(Value.GetUObject(), Value.GetFunctionName());
    }
}

// A None name gives a delegate with no object, so an empty delegate does not refer to Context.
VT_SCRIPT_HANDLER(execInstanceDelegate)
{
    const FName FunctionName = Stack.ReadName();
    *static_cast<FScriptDelegate*>(Result) = FScriptDelegate(FunctionName.IsNone() ? nullptr : Context, FunctionName);
}

// Operands are the function name, the delegate target expression and the object expression. A null
// object still binds, and a target with no storage is skipped only after both expressions are
// stepped.
VT_SCRIPT_HANDLER(execBindDelegate)
{
    (void)Result;
    const FName FunctionName = Stack.ReadName();
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    FScriptDelegate* Storage = reinterpret_cast<FScriptDelegate*>(Stack.LastPropertyAddress);
    UObject* Target = nullptr;
    Stack.Step(Context, &Target);
    if (Storage != nullptr)
    {
        Storage->BindUFunction(Target, FunctionName);
    }
}

// Shared by add and remove: steps the list expression for its address, then the binding expression
// by value. Both are always stepped, so Code advances even when the list has no storage.
static void StepMulticastAndBinding(UObject* Context, FFrame& Stack, FMulticastScriptDelegate*& OutList,
                                    FScriptDelegate& OutBinding)
{
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    OutList = reinterpret_cast<FMulticastScriptDelegate*>(Stack.LastPropertyAddress);
    Stack.Step(Context, &OutBinding);
}

VT_SCRIPT_HANDLER(execAddMulticastDelegate)
{
    (void)Result;
    FMulticastScriptDelegate* List = nullptr;
    FScriptDelegate Binding;
    StepMulticastAndBinding(Context, Stack, List, Binding);
    if (List != nullptr)
    {
        // Adding the same binding twice leaves a single copy.
        List->AddUnique(Binding);
    }
}

VT_SCRIPT_HANDLER(execRemoveMulticastDelegate)
{
    (void)Result;
    FMulticastScriptDelegate* List = nullptr;
    FScriptDelegate Binding;
    StepMulticastAndBinding(Context, Stack, List, Binding);
    if (List != nullptr)
    {
        List->Remove(Binding);
    }
}

// Removes every binding by emptying the invocation list in place.
VT_SCRIPT_HANDLER(execClearMulticastDelegate)
{
    (void)Result;
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    if (FMulticastScriptDelegate* List = reinterpret_cast<FMulticastScriptDelegate*>(Stack.LastPropertyAddress))
    {
        List->GetInvocationList().Empty();
    }
}

// Saves an absolute resume offset; later pops jump to saved offsets in last-in, first-out order.
VT_SCRIPT_HANDLER(execPushExecutionFlow)
{
    VT_UNUSED_HANDLER_ARGS();
    Stack.FlowOffsets.Push(Stack.ReadCodeSkipCount());
}

VT_SCRIPT_HANDLER(execPopExecutionFlow)
{
    VT_UNUSED_HANDLER_ARGS();
    PopAndJump(Stack);
}

// The target is an int32 computed at run time, so the verifier records no target for it and
// JumpTo's range test is the only check.
VT_SCRIPT_HANDLER(execComputedJump)
{
    (void)Result;
    int32 Offset = 0;
    Stack.Step(Context, &Offset);
    JumpTo(Stack, uint32(Offset));
}

// Pops and jumps only when the condition is false; a true condition leaves the flow stack
// untouched.
VT_SCRIPT_HANDLER(execPopExecutionFlowIfNot)
{
    (void)Result;
    uint8 Value = 0;
    Stack.Step(Context, &Value);
    if (!Value)
    {
        PopAndJump(Stack);
    }
}

// Result receives only the object part of the interface value.
VT_SCRIPT_HANDLER(execInterfaceContext)
{
    FScriptInterface Interface;
    Stack.Step(Context, &Interface);
    if (Result != nullptr)
    {
        *static_cast<UObject**>(Result) = Interface.GetObject();
    }
}

VT_SCRIPT_HANDLER(execObjectToInterface)
{
    UClass* InterfaceClass = AsClass(Stack.ReadObject<UObject>());
    UObject* Value = nullptr;
    Stack.Step(Context, &Value);
    ImplementsInterfaceResult(Value, InterfaceClass, Result);
}

VT_SCRIPT_HANDLER(execEndOfScript)
{
    (void)Context;
    (void)Result;
    VT_FATAL_ERROR(TEXT("Execution beyond end of script in %s on %s"), *GetFullNameSafe(Stack.Node),
                   *GetFullNameSafe(Stack.Object));
}

VT_SCRIPT_HANDLER(execInterfaceToInterface)
{
    UClass* InterfaceClass = AsClass(Stack.ReadObject<UObject>());
    FScriptInterface Value;
    Stack.Step(Context, &Value);
    ImplementsInterfaceResult(Value.GetObject(), InterfaceClass, Result);
}

VT_SCRIPT_HANDLER(execInterfaceToObject)
{
    UClass* TargetClass = AsClass(Stack.ReadObject<UObject>());
    FScriptInterface Value;
    Stack.Step(Context, &Value);
    UObject* Object = Value.GetObject();
    *static_cast<UObject**>(Result) = (Object != nullptr && TargetClass != nullptr && Object->IsA(TargetClass)) ? Object : nullptr;
}

// Also registered for the weak-object assignment opcode. The write goes through
// SetObjectPropertyValue, so each object property kind stores the pointer its own way. A missing
// target is broadcast, and the value expression is still stepped.
VT_SCRIPT_HANDLER(execLetObj)
{
    (void)Result;
    Stack.LastProperty = nullptr;
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    uint8* Address = Stack.LastPropertyAddress;
    if (Address == nullptr)
    {
        GScriptErrorEvent.Broadcast(Context, Stack, AssignThroughNoneInfo());
    }
    const UObjectPropertyBase* Target = nullptr;
    if (IsObjectReferenceKind(Stack.LastProperty))
    {
        Target = static_cast<const UObjectPropertyBase*>(Stack.LastProperty);
    }
    else if (const UArrayProperty* Array = AsArrayProperty(Stack.LastProperty))
    {
        if (IsObjectReferenceKind(Array->Inner))
        {
            Target = static_cast<const UObjectPropertyBase*>(Array->Inner);
        }
    }
    UObject* Value = nullptr;
    Stack.Step(Context, &Value);
    if (Address != nullptr && Target != nullptr)
    {
        Target->SetObjectPropertyValue(Address, Value);
    }
}

// The target lives in the persistent frame the class keeps for the function enclosing the
// property, not in this frame's locals; the value expression writes straight to that frame plus
// the offset.
VT_SCRIPT_HANDLER(execLetValueOnPersistentFrame)
{
    (void)Result;
    UProperty* Property = Stack.ReadProperty();
    Stack.LastProperty = Property;
    Stack.LastPropertyAddress = nullptr;
    UStruct* Owner = Property->FirstEnclosingStruct();
    UFunction* OwnerFunction = (Owner != nullptr && Owner->GetClass()->HasAnyCastFlag(CASTCLASS_UFunction))
                                   ? static_cast<UFunction*>(Owner)
                                   : nullptr;
    uint8* Frame = Stack.Object->GetClass()->GetPersistentUberGraphFrame(Stack.Object, OwnerFunction);
    if (Frame == nullptr)
    {
        Stack.LogfAt(ELogVerbosity::Error, TEXT("No persistent frame for %s"), *Property->GetName());
        return;
    }
    Stack.Step(Context, Frame + Property->Offset);
}

VT_SCRIPT_HANDLER(execObjectToBool)
{
    UObject* Value = nullptr;
    Stack.Step(Context, &Value);
    *static_cast<uint8*>(Result) = Value != nullptr ? 1 : 0;
}

VT_SCRIPT_HANDLER(execInterfaceToBool)
{
    FScriptInterface Value;
    Stack.Step(Context, &Value);
    *static_cast<uint8*>(Result) = Value.GetObject() != nullptr ? 1 : 0;
}

// Code[-1] is the byte Step has just consumed; when this is reached through execPrimitiveCast,
// that byte is the cast code rather than an opcode.
void NativeFallbackHandler(UObject* Context, FFrame& Stack, void* Result)
{
    (void)Context;
    (void)Result;
    Stack.LogfAt(ELogVerbosity::Error, TEXT("Unknown code token %02X"), uint32(Stack.Code != nullptr ? Stack.Code[-1] : 0));
}

// ---- bytecode verification ----

namespace
{
// Walks bytecode with the stored operand layout, recording every expression start and every
// code offset it must check.
class FBytecodeWalker
{
public:
    // Starts holds one flag per script byte plus one; a 1 marks a byte where a decoded expression
    // begins.
    FBytecodeWalker(const UStruct* InNode, const TArray<uint8>& InScript) : Node(InNode), Script(InScript)
    {
        Starts.SetNumZeroed(Script.Num() + 1);
    }

    // Decodes top-level expressions from offset 0 and stops at the first failure. Code offsets are
    // checked only afterwards, because a forward jump can point at code not yet decoded. A target
    // passes only if an expression started exactly there, so a jump to 5 fails when an expression
    // began at 4 with a 4-byte operand.
    bool Walk(FString& OutError)
    {
        int32 iCode = 0;
        while (iCode < Script.Num())
        {
            if (!Expr(iCode, nullptr))
            {
                break;
            }
        }
        if (!Error.IsEmpty())
        {
            OutError = Error;
            return false;
        }
        for (const FTarget& Target : Targets)
        {
            if (Target.Offset >= uint32(Script.Num()) || !Starts[int32(Target.Offset)])
            {
                OutError = FString::Printf(TEXT("Code offset %u at %i does not start an instruction of the script of %i bytes"),
                                           Target.Offset, Target.At, Script.Num());
                return false;
            }
        }
        return true;
    }

    // Largest value size met among property operands, struct constants and the return values of
    // called functions; GetScriptScratchSize reads it.
    int32 LargestValue = 0;

private:
    struct FTarget
    {
        uint32 Offset;
        int32 At;
    };

    // The sum is taken in 64 bits so it cannot wrap; 10 bytes at offset 95 of a 100-byte script
    // fail because 105 exceeds 100.
    bool Need(int32 iCode, int32 Bytes)
    {
        if (iCode < 0 || int64(iCode) + Bytes > Script.Num())
        {
            Error = FString::Printf(TEXT("Truncated operand at %i"), iCode);
            return false;
        }
        return true;
    }

    // Copies with memcpy because operands sit unaligned in the byte stream; a null Out consumes
    // the bytes without reading them.
    template <class T>
    bool Take(int32& iCode, T* Out)
    {
        if (!Need(iCode, int32(sizeof(T))))
        {
            return false;
        }
        if (Out != nullptr)
        {
            std::memcpy(Out, Script.GetData() + iCode, sizeof(T));
        }
        iCode += int32(sizeof(T));
        return true;
    }

    bool Skip(int32& iCode, int32 Bytes)
    {
        if (!Need(iCode, Bytes))
        {
            return false;
        }
        iCode += Bytes;
        return true;
    }

    // The operand is a raw 64-bit pointer stored in the bytecode; when it is non-null, its
    // property size feeds LargestValue.
    bool PropertySlot(int32& iCode)
    {
        uint64 Pointer = 0;
        if (!Take(iCode, &Pointer))
        {
            return false;
        }
        if (const UProperty* Property = reinterpret_cast<const UProperty*>(Pointer))
        {
            const int32 Size = Property->GetSize();
            LargestValue = Size > LargestValue ? Size : LargestValue;
        }
        return true;
    }

    // Records the offset and where it was read; Walk checks it once the whole script has been
    // decoded.
    bool CodeOffset(int32& iCode)
    {
        const int32 At = iCode;
        uint32 Offset = 0;
        if (!Take(iCode, &Offset))
        {
            return false;
        }
        Targets.Add(FTarget{Offset, At});
        return true;
    }

    // Decodes expressions until one whose opcode equals End; that expression is consumed too.
    bool ExprsUntil(int32& iCode, uint8 End)
    {
        for (;;)
        {
            uint8 Token = 0;
            if (!Expr(iCode, &Token))
            {
                return false;
            }
            if (Token == End)
            {
                return true;
            }
        }
    }

    // Decodes one expression and, recursively, its sub-expressions, leaving iCode just past them.
    // The operand layout is chosen per opcode, and opcodes that are not listed take no operands.
    bool Expr(int32& iCode, uint8* OutToken)
    {
        uint8 Token = 0;
        if (!Take(iCode, &Token))
        {
            return false;
        }
        // iCode is already past the opcode byte, so iCode - 1 is where this expression starts.
        Starts[iCode - 1] = 1;
        if (OutToken != nullptr)
        {
            *OutToken = Token;
        }
        switch (Token)
        {
        case 0x00: case 0x01: case 0x48:
            return PropertySlot(iCode);
        case 0x04: case 0x4E: case 0x4F: case 0x51: case 0x5D:
            return Expr(iCode, nullptr);
        case 0x06: case 0x4C:
            return CodeOffset(iCode);
        case 0x1D: case 0x1E: case 0x5B:
            return Skip(iCode, 4);
        case 0x07:
            return CodeOffset(iCode) && Expr(iCode, nullptr);
        case 0x18:
            return Skip(iCode, 4) && Expr(iCode, nullptr);
        case 0x09:
            return Skip(iCode, 3) && Expr(iCode, nullptr);
        case 0x0F: case 0x14: case 0x43: case 0x44: case 0x5C: case 0x5F: case 0x60: case 0x62:
            return Expr(iCode, nullptr) && Expr(iCode, nullptr);
        case 0x29:
            return Expr(iCode, nullptr) && Expr(iCode, nullptr) && Expr(iCode, nullptr);
        case 0x13: case 0x2E: case 0x52: case 0x54: case 0x55:
            return Skip(iCode, 8) && Expr(iCode, nullptr);
        // Layout: object expression, 32-bit skip count, property pointer, one byte, then the
        // member expression, whose length must equal the skip count. The -13 backs up over 4 + 8 +
        // 1 bytes to where the skip count was read.
        case 0x19: case 0x1A:
        {
            uint32 SkipCount = 0;
            if (!Expr(iCode, nullptr) || !Take(iCode, &SkipCount) || !PropertySlot(iCode) || !Skip(iCode, 1))
            {
                return false;
            }
            const int32 MemberStart = iCode;
            if (!Expr(iCode, nullptr))
            {
                return false;
            }
            if (int64(MemberStart) + SkipCount != iCode)
            {
                Error = FString::Printf(TEXT("Context skip of %u bytes at %i does not end its member expression"),
                                        SkipCount, MemberStart - 13);
                return false;
            }
            return true;
        }
        // The name is three words; as in FFrame::ReadName, the first and third form the name,
        // which is looked up on the enclosing class for its return size. Parameters follow until
        // the execEndFunctionParms opcode.
        case 0x1B:
        {
            int32 Words[3] = {};
            if (!Take(iCode, &Words))
            {
                return false;
            }
            const UClass* Owner = Node != nullptr ? Node->FirstEnclosingClass() : nullptr;
            if (Owner != nullptr)
            {
                FName Name;
                const int32 NameWords[2] = {Words[0], Words[2]};
                std::memcpy(static_cast<void*>(&Name), NameWords, sizeof(NameWords));
                NoteFunction(Owner->FindFunctionByName(Name));
            }
            return ExprsUntil(iCode, 0x16);
        }
        // The function operand is a raw pointer; its return size feeds LargestValue before the
        // parameters are decoded.
        case 0x1C: case 0x63:
        {
            uint64 Pointer = 0;
            if (!Take(iCode, &Pointer))
            {
                return false;
            }
            NoteFunction(reinterpret_cast<const UFunction*>(Pointer));
            return ExprsUntil(iCode, 0x16);
        }
        // An 8-bit string runs up to and including its zero byte; running off the end fails inside
        // Take.
        case 0x1F:
            for (;;)
            {
                uint8 Char = 0;
                if (!Take(iCode, &Char))
                {
                    return false;
                }
                if (Char == 0)
                {
                    return true;
                }
            }
        case 0x20:
            return Skip(iCode, 8);
        case 0x21: case 0x4B:
            return Skip(iCode, 12);
        case 0x22: case 0x23:
            return Skip(iCode, 12);
        case 0x24: case 0x2C:
            return Skip(iCode, 1);
        case 0x2B:
            return Skip(iCode, 40);
        // A struct pointer and a 4-byte word, matching execStructConst's two operands; the
        // struct's whole size counts toward LargestValue.
        case 0x2F:
        {
            uint64 Pointer = 0;
            if (!Take(iCode, &Pointer) || !Skip(iCode, 4))
            {
                return false;
            }
            if (const UStruct* Struct = reinterpret_cast<const UStruct*>(Pointer))
            {
                LargestValue = Struct->GetPropertiesSize() > LargestValue ? Struct->GetPropertiesSize() : LargestValue;
            }
            return ExprsUntil(iCode, 0x30);
        }
        case 0x31:
            return Expr(iCode, nullptr) && ExprsUntil(iCode, 0x32);
        case 0x34:
            for (;;)
            {
                uint16 Unit = 0;
                if (!Take(iCode, &Unit))
                {
                    return false;
                }
                if (Unit == 0)
                {
                    return true;
                }
            }
        case 0x38:
            return Skip(iCode, 1) && Expr(iCode, nullptr);
        case 0x42: case 0x64:
            return PropertySlot(iCode) && Expr(iCode, nullptr);
        case 0x61:
            // The 12-byte name, then the target and object expressions, in the order
            // execBindDelegate reads them.
            return Skip(iCode, 12) && Expr(iCode, nullptr) && Expr(iCode, nullptr);
        // Any other opcode decodes as a single byte and is accepted.
        default:
            return true;
        }
    }

    // Only the return parameter's size is counted; a function with no return value adds nothing.
    void NoteFunction(const UFunction* Function)
    {
        if (Function != nullptr)
        {
            if (const UProperty* Return = Function->FindReturnParam())
            {
                LargestValue = Return->GetSize() > LargestValue ? Return->GetSize() : LargestValue;
            }
        }
    }

    const UStruct* Node;
    const TArray<uint8>& Script;
    TArray<uint8> Starts;
    TArray<FTarget> Targets;
    FString Error;
};
} // namespace

// An absent or empty script passes. The error text is written only on failure, and OutError may be
// null.
bool VerifyScriptBytecode(const UStruct* Node, FString* OutError)
{
    if (Node == nullptr || Node->Script.Num() == 0)
    {
        return true;
    }
    FBytecodeWalker Walker(Node, Node->Script);
    FString Error;
    if (!Walker.Walk(Error))
    {
        if (OutError != nullptr)
        {
            *OutError = Error;
        }
        return false;
    }
    return true;
}

// Takes the largest of 64, every property on the node's chain and the walker's LargestValue,
// rounded up to a multiple of 16, so 70 gives 80. The walk's error is ignored, so a malformed
// script is still sized from what was decoded before the failure.
int32 GetScriptScratchSize(const UStruct* Node)
{
    int32 Largest = 64;
    if (Node == nullptr)
    {
        return Largest;
    }
    for (const UProperty* Property = Node->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        Largest = Property->GetSize() > Largest ? Property->GetSize() : Largest;
    }
    if (Node->Script.Num() > 0)
    {
        FBytecodeWalker Walker(Node, Node->Script);
        FString Error;
        Walker.Walk(Error);
        Largest = Walker.LargestValue > Largest ? Walker.LargestValue : Largest;
    }
    return (Largest + 15) & ~15;
}

// Steps statements until the byte at Code is 0x04, then consumes it. The scratch is allocated once
// per call and zeroed before each statement.
void ExecuteScriptStatements(UObject* Context, FFrame& Stack)
{
    if (Stack.Node == nullptr || Stack.Code == nullptr)
    {
        return;
    }
    // Sized from this script every time: a cache keyed by address could meet another script
    // allocated where a freed one was.
    const int32 Size = GetScriptScratchSize(Stack.Node);
    uint8* Scratch = static_cast<uint8*>(__builtin_alloca(size_t(Size) + 16));
    Scratch = reinterpret_cast<uint8*>((reinterpret_cast<uintptr_t>(Scratch) + 15) & ~uintptr_t(15));
    while (*Stack.Code != 0x04)
    {
        std::memset(Scratch, 0, size_t(Size));
        Stack.Step(Context, Scratch);
    }
    ++Stack.Code;
}

// ---- registration ----

namespace
{
// A bCast entry goes into the cast table indexed by execPrimitiveCast's byte, and any other entry
// goes into the opcode table. Each entry is also registered by name on UObject, and several codes
// share one handler, such as 0x22 and 0x23 with execVectorConst.
struct FScriptHandlerEntry
{
    int32 Code;
    bool bCast;
    const ANSICHAR* Name;
    FNativeFuncPtr Handler;
};

// Name order is the order the natives are registered on UObject.
const FScriptHandlerEntry GScriptHandlers[] = {
    {0x5C, false, "execAddMulticastDelegate", &execAddMulticastDelegate},
    {0x09, false, "execAssert", &execAssert},
    {0x61, false, "execBindDelegate", &execBindDelegate},
    {0x50, false, "execBreakpoint", &execNothing},
    {0x24, false, "execByteConst", &execByteConst},
    {0x5D, false, "execClearMulticastDelegate", &execClearMulticastDelegate},
    {0x4E, false, "execComputedJump", &execComputedJump},
    {0x19, false, "execContext", &execContext},
    {0x1A, false, "execContext_FailSilent", &execContext_FailSilent},
    {0x2E, false, "execDynamicCast", &execDynamicCast},
    {0x16, false, "execEndFunctionParms", &execEndFunctionParms},
    {0x53, false, "execEndOfScript", &execEndOfScript},
    {0x28, false, "execFalse", &execFalse},
    {0x1C, false, "execFinalFunction", &execFinalFunction},
    {0x1E, false, "execFloatConst", &execFloatConst},
    {0x4B, false, "execInstanceDelegate", &execInstanceDelegate},
    {0x01, false, "execInstanceVariable", &execInstanceVariable},
    {0x2C, false, "execIntConstByte", &execIntConstByte},
    {0x1D, false, "execIntConst", &execIntConst},
    {0x26, false, "execIntOne", &execIntOne},
    {0x25, false, "execIntZero", &execIntZero},
    {0x52, false, "execInterfaceCast", &execObjectToInterface},
    {0x51, false, "execInterfaceContext", &execInterfaceContext},
    {0x49, true, "execInterfaceToBool", &execInterfaceToBool},
    {0x54, false, "execInterfaceToInterface", &execInterfaceToInterface},
    {0x55, false, "execInterfaceToObject", &execInterfaceToObject},
    {0x07, false, "execJumpIfNot", &execJumpIfNot},
    {0x06, false, "execJump", &execJump},
    {0x14, false, "execLetBool", &execLetBool},
    {0x44, false, "execLetDelegate", &execLetDelegate},
    {0x43, false, "execLetMulticastDelegate", &execLetMulticastDelegate},
    {0x5F, false, "execLetObj", &execLetObj},
    {0x0F, false, "execLet", &execLet},
    {0x64, false, "execLetValueOnPersistentFrame", &execLetValueOnPersistentFrame},
    {0x60, false, "execLetWeakObjPtr", &execLetObj},
    {0x48, false, "execLocalOutVariable", &execLocalOutVariable},
    {0x00, false, "execLocalVariable", &execLocalVariable},
    {0x13, false, "execMetaCast", &execMetaCast},
    {0x21, false, "execNameConst", &execNameConst},
    {0x2A, false, "execNoObject", &execNoObject},
    {0x4A, false, "execNothingOp4a", &execNothing},
    {0x0B, false, "execNothing", &execNothing},
    {0x2D, false, "execNullInterface", &execNullInterface},
    {0x20, false, "execObjectConst", &execObjectConst},
    {0x47, true, "execObjectToBool", &execObjectToBool},
    {0x46, true, "execObjectToInterface", &execObjectToInterface},
    {0x4F, false, "execPopExecutionFlowIfNot", &execPopExecutionFlowIfNot},
    {0x4D, false, "execPopExecutionFlow", &execPopExecutionFlow},
    {0x38, false, "execPrimitiveCast", &execPrimitiveCast},
    {0x4C, false, "execPushExecutionFlow", &execPushExecutionFlow},
    {0x62, false, "execRemoveMulticastDelegate", &execRemoveMulticastDelegate},
    {0x22, false, "execRotationConst", &execVectorConst},
    {0x17, false, "execSelf", &execSelf},
    {0x31, false, "execSetArray", &execSetArray},
    {0x5B, false, "execSkipOffsetConst", &execIntConst},
    {0x1F, false, "execStringConst", &execStringConst},
    {0x2F, false, "execStructConst", &execStructConst},
    {0x42, false, "execStructMemberContext", &execStructMemberContext},
    {0x29, false, "execTextConst", &execTextConst},
    {0x5E, false, "execTracepoint", &execNothing},
    {0x2B, false, "execTransformConst", &execTransformConst},
    {0x27, false, "execTrue", &execTrue},
    {0x34, false, "execUnicodeStringConst", &execUnicodeStringConst},
    {0x23, false, "execVectorConst", &execVectorConst},
    {0x1B, false, "execVirtualFunction", &execVirtualFunction},
    {0x5A, false, "execWireTracepoint", &execNothing},
};

// The constructor of the global instance below fills the tables during static initialization,
// before any handler can be dispatched through them.
struct FScriptHandlerRegistration
{
    FScriptHandlerRegistration()
    {
        for (const FScriptHandlerEntry& Entry : GScriptHandlers)
        {
            if (Entry.bCast)
            {
                RegisterNativeCast(Entry.Code, Entry.Handler);
            }
            else
            {
                RegisterNativeOpcode(Entry.Code, Entry.Handler);
            }
            RegisterNativeByName(UObject::StaticClass(), Entry.Name, Entry.Handler);
        }
    }
};
FScriptHandlerRegistration GScriptHandlerRegistration;
} // namespace
