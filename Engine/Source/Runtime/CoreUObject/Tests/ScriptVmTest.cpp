/*
 * Drives the script virtual machine one expression at a time and checks its bytecode verifier.
 * Each test builds a transient UFunction with one int32 local named Counter, copies hand-assembled
 * bytes into its Script, and wraps it in an FFrame over a zeroed 16-byte locals buffer. Each Step
 * call runs one expression, including any nested operand expressions, and writes the result to the
 * pointer it is given. GetCodeOffset, FlowOffsets, LastProperty and LastPropertyAddress are read
 * back to see how far the frame advanced and what it touched. Reported errors are counted through
 * a GScriptErrorEvent hook, and fatal ones are caught by death tests that expect exit code 3.
 */
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Stack.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Registers queued classes and runs initialisation only when the object system is not yet up, but
// runs the compiled-in registration pass on every call.
void EnsureVmObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

// A function with one int32 local "Counter" and the given bytecode.
UFunction* MakeScriptFunction(const std::vector<uint8>& Bytes)
{
    EnsureVmObjectSystem();
    UFunction* Function = NewObject<UFunction>(GetTransientPackageObject(), UFunction::StaticClass());
    UProperty* Counter = CreatePropertyOfType(Function, FName(TEXT("Counter")), VtReflection::TPropertyTypeOf<int32>::Type, 0, 0);
    EXPECT_NE(Counter, nullptr);
    // Linking after Counter is added gives it the Offset that the tests later add to the locals
    // buffer to find its slot.
    Function->StaticLink(true);
    Function->Script.SetNum(int32(Bytes.size()));
    // The memcpy is skipped for an empty vector, whose data() may be null; Script is still sized
    // to zero.
    if (!Bytes.empty())
    {
        std::memcpy(Function->Script.GetData(), Bytes.data(), Bytes.size());
    }
    return Function;
}

// Writes Value low byte first, so 41 becomes 29 00 00 00; this matches the 4-byte operands the
// constant tests expect, such as 78 56 34 12 read as 0x12345678.
void Append32(std::vector<uint8>& Bytes, uint32 Value)
{
    for (int32 Shift = 0; Shift < 32; Shift += 8)
    {
        Bytes.push_back(uint8(Value >> Shift));
    }
}

// Emits a pointer as 8 bytes, low 32 bits then high 32 bits, on any pointer width; the Let test
// uses this to embed Counter's address as an operand.
void Append64(std::vector<uint8>& Bytes, const void* Pointer)
{
    const uint64 Value = uint64(reinterpret_cast<uintptr_t>(Pointer));
    Append32(Bytes, uint32(Value));
    Append32(Bytes, uint32(Value >> 32));
}

// Shared by the handler below and the assignment test, which zeroes the count before attaching the
// hook; the message is only overwritten, never cleared.
int32 GErrorReports = 0;
FString GLastErrorMessage;
// Handler for GScriptErrorEvent: it counts each report and keeps only the latest message.
void CountScriptError(UObject*, const FFrame&, const FScriptExceptionInfo& Info)
{
    ++GErrorReports;
    GLastErrorMessage = Info.Message;
}
} // namespace

TEST(ScriptVm, ConstantOpcodesReadTheirOperands)
{
    struct FCase
    {
        std::vector<uint8> Bytes;
        int32 ExpectedInt;
        int32 OperandBytes;
    };
    // Each case gives the opcode bytes, the int32 expected, and how many operand bytes follow the
    // opcode, so the offset after one step must be 1 + OperandBytes, for example 1 + 4 = 5 for the
    // 0x12345678 constant.
    const FCase Cases[] = {
        {{0x1D, 0x78, 0x56, 0x34, 0x12}, 0x12345678, 4},
        {{0x2C, 0xFF}, 255, 1},
        {{0x5B, 0x10, 0x00, 0x00, 0x00}, 16, 4},
        {{0x25}, 0, 0},
        {{0x26}, 1, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "opcode " << int32(Case.Bytes[0]));
        UFunction* Function = MakeScriptFunction(Case.Bytes);
        alignas(16) uint8 Locals[16] = {};
        FFrame Stack(nullptr, Function, Locals);
        // Seeded with -7 so that the cases with no operand prove a write of 0 or 1 actually
        // happened.
        int32 Value = -7;
        Stack.Step(nullptr, &Value);
        EXPECT_EQ(Value, Case.ExpectedInt);
        // The one-byte 0xFF case widens to 255 and leaves the offset at 2, showing each opcode
        // consumes exactly its operand.
        EXPECT_EQ(Stack.GetCodeOffset(), 1 + Case.OperandBytes);
    }

    // Six expressions in one script, each stepped into a differently typed result; the narrow
    // string ends at one zero byte, and the wide one uses two-byte characters ending at a two-byte
    // zero.
    UFunction* Mixed = MakeScriptFunction({0x1E, 0x00, 0x00, 0xC0, 0x3F, 0x24, 0xAB, 0x27, 0x28, 0x1F, 'h', 'i', 0x00,
                                           0x34, 'o', 0x00, 'k', 0x00, 0x00, 0x00});
    alignas(16) uint8 Locals[16] = {};
    FFrame Stack(nullptr, Mixed, Locals);
    float Float = 0.0f;
    uint8 Byte = 0;
    uint8 True = 0;
    uint8 False = 1;
    FString Narrow;
    FString Wide;
    Stack.Step(nullptr, &Float);
    Stack.Step(nullptr, &Byte);
    Stack.Step(nullptr, &True);
    Stack.Step(nullptr, &False);
    Stack.Step(nullptr, &Narrow);
    Stack.Step(nullptr, &Wide);
    EXPECT_EQ(Float, 1.5f);
    EXPECT_EQ(Byte, 0xAB);
    EXPECT_EQ(True, 1);
    EXPECT_EQ(False, 0);
    EXPECT_EQ(Narrow, FString(TEXT("hi")));
    EXPECT_EQ(Wide, FString(TEXT("ok")));
    // Ending exactly at Script.Num() shows that no step read past or stopped short of its
    // operands.
    EXPECT_EQ(Stack.GetCodeOffset(), Mixed->Script.Num());
}

TEST(ScriptVm, ZeroWritesAnInt32AndNoObjectAWholeNullPointer)
{
    struct alignas(8) FSlots
    {
        int32 Value;
        int32 Neighbour;
    };
    // The neighbour's sentinel value catches a zero write wider than the four bytes of an int32.
    FSlots Slots = {-7, 0x5A5A5A5A};
    UFunction* IntZero = MakeScriptFunction({0x25});
    alignas(16) uint8 Locals[16] = {};
    FFrame ZeroStack(nullptr, IntZero, Locals);
    ZeroStack.Step(nullptr, &Slots.Value);
    EXPECT_EQ(Slots.Value, 0);
    EXPECT_EQ(Slots.Neighbour, 0x5A5A5A5A);

    // All bits are set, so a write of fewer zero bytes than a pointer's width would leave a
    // non-null result.
    UObject* Object = reinterpret_cast<UObject*>(~UPTRINT(0));
    UFunction* NoObject = MakeScriptFunction({0x2A});
    FFrame NoObjectStack(nullptr, NoObject, Locals);
    NoObjectStack.Step(nullptr, &Object);
    EXPECT_EQ(Object, nullptr);
}

TEST(ScriptVm, LetStoresIntoALocalAndLocalVariableReportsItsStorage)
{
    // Built empty so that Counter's address is known before the bytes that embed it are assembled.
    UFunction* Function = MakeScriptFunction({});
    UProperty* Counter = Function->PropertyChain;
    // The script is Let(LocalVariable Counter, IntConst 41) followed by a bare LocalVariable
    // Counter; each 0x00 token precedes an 8-byte property pointer, giving 24 bytes in all.
    std::vector<uint8> Bytes = {0x0F, 0x00};
    Append64(Bytes, Counter);
    Bytes.push_back(0x1D);
    Append32(Bytes, 41);
    Bytes.push_back(0x00);
    Append64(Bytes, Counter);
    Function->Script.SetNum(int32(Bytes.size()));
    std::memcpy(Function->Script.GetData(), Bytes.data(), Bytes.size());

    alignas(16) uint8 Locals[16] = {};
    FFrame Stack(nullptr, Function, Locals);
    // With a null result pointer the Let still stores 41 into Counter's slot in one step.
    Stack.Step(nullptr, nullptr);
    int32 Stored = 0;
    std::memcpy(&Stored, Locals + Counter->Offset, sizeof(Stored));
    EXPECT_EQ(Stored, 41);

    // A null result still reports the storage, without copying.
    Stack.LastPropertyAddress = nullptr;
    Stack.Step(nullptr, nullptr);
    EXPECT_EQ(Stack.LastProperty, Counter);
    EXPECT_EQ(Stack.LastPropertyAddress, Locals + Counter->Offset);
}

TEST(ScriptVm, AssignmentThroughNoneReportsAndConsumesTheValue)
{
    // Let(<no storage>, IntConst 5) then IntOne: the value expression is consumed, not run as code.
    UFunction* Function = MakeScriptFunction({0x0F, 0x0B, 0x1D, 0x05, 0x00, 0x00, 0x00, 0x26});
    alignas(16) uint8 Locals[16] = {};
    FFrame Stack(nullptr, Function, Locals);
    // Reset because the counter is shared with the handler across tests.
    GErrorReports = 0;
    // The hook is attached around this one step only, so no other step adds to the count.
    const int32 Handle = GScriptErrorEvent.Add(&CountScriptError);
    Stack.Step(nullptr, nullptr);
    GScriptErrorEvent.Remove(Handle);
    EXPECT_EQ(GErrorReports, 1);
    EXPECT_EQ(GLastErrorMessage, FString(TEXT("Attempt to assign variable through None")));
    // 7 is the Let token, the Nothing standing for no storage, and the 5-byte IntConst, so the
    // value expression was skipped as a whole.
    EXPECT_EQ(Stack.GetCodeOffset(), 7);
    int32 Next = 0;
    Stack.Step(nullptr, &Next);
    EXPECT_EQ(Next, 1);
}

TEST(ScriptVm, JumpsAndTheFlowStack)
{
    // 0: Push 13; 5: Jump 11; 10: Nothing; 11: PopExecutionFlow; 12: Nothing; 13: IntOne
    UFunction* Function = MakeScriptFunction({0x4C, 13, 0, 0, 0, 0x06, 11, 0, 0, 0, 0x0B, 0x4D, 0x0B, 0x26});
    // Both targets, 13 and 11, land on instruction starts, so the verifier accepts the script.
    EXPECT_TRUE(VerifyScriptBytecode(Function));
    alignas(16) uint8 Locals[16] = {};
    FFrame Stack(nullptr, Function, Locals);
    // The first step pushes 13 onto FlowOffsets, and the second takes the jump over the Nothing at
    // 10.
    Stack.Step(nullptr, nullptr);
    Stack.Step(nullptr, nullptr);
    EXPECT_EQ(Stack.GetCodeOffset(), 11);
    // PopExecutionFlow resumes at the pushed 13, skipping the Nothing at 12, and leaves the flow
    // stack empty.
    Stack.Step(nullptr, nullptr);
    EXPECT_EQ(Stack.GetCodeOffset(), 13);
    EXPECT_EQ(Stack.FlowOffsets.Num(), 0);

    // Nine pushes outgrow the stack's inline storage; the pops come back last in, first out, and
    // the drained stack reports itself inline again.
    FFlowOffsetStack Flow;
    for (uint32 Index = 0; Index < 9; ++Index)
    {
        Flow.Push(Index);
    }
    EXPECT_FALSE(Flow.IsInline());
    for (uint32 Index = 9; Index-- > 0;)
    {
        EXPECT_EQ(Flow.Pop(), Index);
    }
    EXPECT_TRUE(Flow.IsInline());
}

TEST(ScriptVm, VerifierRefusesJumpsThatLeaveTheScriptOrLandInsideAnOperand)
{
    struct FCase
    {
        const char* Label;
        std::vector<uint8> Bytes;
        bool bValid;
    };
    // The scripts are 6, 6, 6, 6, 7, 6, 8 and 3 bytes long; a target equal to the length, beyond
    // it, or between an opcode and its operand is refused, while the Let case shows that a jump
    // nested in a Let's operands may target offset 0.
    const FCase Cases[] = {
        {"jump to the last instruction", {0x06, 5, 0, 0, 0, 0x0B}, true},
        {"jump past the end", {0x06, 6, 0, 0, 0, 0x0B}, false},
        {"jump far away", {0x06, 0xFF, 0xFF, 0xFF, 0x7F, 0x0B}, false},
        {"jump into an operand", {0x06, 2, 0, 0, 0, 0x0B}, false},
        {"conditional jump past the end", {0x07, 9, 0, 0, 0, 0x27, 0x0B}, false},
        {"flow push past the end", {0x4C, 40, 0, 0, 0, 0x0B}, false},
        {"nested jump target inside a let", {0x0F, 0x2A, 0x06, 0, 0, 0, 0, 0x0B}, true},
        {"truncated operand", {0x1D, 1, 2}, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        UFunction* Function = MakeScriptFunction(Case.Bytes);
        FString Error;
        EXPECT_EQ(VerifyScriptBytecode(Function, &Error), Case.bValid);
        // An error message is produced exactly when verification fails, and the string stays empty
        // when it passes.
        EXPECT_EQ(Error.IsEmpty(), Case.bValid);
    }
}

TEST(ScriptVmDeathTest, RuntimeFaultsEndInTheFrameError)
{
    // The threadsafe style re-runs the test binary in each child, so every death check starts with
    // a fresh object system.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UFunction* Unknown = MakeScriptFunction({0x02});
    UFunction* EmptyPop = MakeScriptFunction({0x4D});
    // A computed jump whose target expression is IntConst 4096, bytes 00 10 00 00, which lies past
    // the 6-byte script.
    UFunction* ComputedOut = MakeScriptFunction({0x4E, 0x1D, 0x00, 0x10, 0x00, 0x00});
    auto Run = [](UFunction* Function) {
        alignas(16) uint8 Locals[16] = {};
        FFrame Stack(nullptr, Function, Locals);
        Stack.Step(nullptr, nullptr);
    };
    // Each of these runtime errors ends the process with exit code 3 after printing its message,
    // which is matched against stderr as a regular expression.
    EXPECT_EXIT(Run(Unknown), testing::ExitedWithCode(3), "Unknown code token 02");
    EXPECT_EXIT(Run(EmptyPop), testing::ExitedWithCode(3), "Tried to pop from an empty flow stack");
    EXPECT_EXIT(Run(ComputedOut), testing::ExitedWithCode(3), "Jump target 4096 is outside the script");
}
