// Calling functions on objects: natives and script functions through a parameter block,
// calls from bytecode with out parameters and return values, call-space decisions, member
// access through None, and lookup by name.
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Stack.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include "ParamBlockTestSupport.h"
#include "ScriptCallTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Test object whose reflected natives Accumulate and Greet count their calls, and whose call-space
// hooks let each test choose where a native called from bytecode runs and record what the remote
// path decoded.
class UEventTestTarget : public UObject
{
    VT_DECLARE_CLASS(UEventTestTarget, UObject, 0, 0, "/Script/EventProcessingTests", "Game")
public:
    explicit UEventTestTarget(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Running sum kept by Accumulate, so a second call sees the first call's result (100 plus 21
    // gives 121, then plus 21 again gives 142).
    int32 Total = 0;
    // Counts every run of Accumulate or Greet; zero after a call shows the native body never ran.
    int32 Calls = 0;
    int32 Value = 0;
    // Object that the member-access bytecode reads Value through; left null, it is the None case.
    UEventTestTarget* Other = nullptr;

    // Call-space answer and what the remote path saw.
    int32 CallSpace = FunctionCallspace_Local;
    // Incremented on every ForwardRemoteCall, whether or not bytecode was present.
    int32 RemoteCalls = 0;
    int32 RemoteFirstArgument = 0;
    // When set, the call-space decision fills the whole block it is given.
    bool bFillDecisionBlock = false;

    // Adds Amount to Total, writes twice Amount through the reference and returns the new Total.
    // With Total 100 and Amount 21 it returns 121 and sets OutDoubled to 42.
    int32 Accumulate(int32 Amount, int32& OutDoubled)
    {
        ++Calls;
        Total += Amount;
        OutDoubled = Amount * 2;
        return Total;
    }

    // Prefixes the name, so "Vantor" gives "Hello Vantor"; Name itself is left unchanged.
    FString Greet(const FString& Name)
    {
        ++Calls;
        return FString(TEXT("Hello ")) + Name;
    }

    // Script functions are always kept local, so a caller's bytecode body runs on this object even
    // when its natives are diverted; only natives get the configured CallSpace.
    virtual int32 DecideCallSpace(UFunction* Function, void* Parms, FFrame* Stack) override
    {
        if (!Function->HasAnyFunctionFlags(FUNC_Native))
        {
            return FunctionCallspace_Local;
        }
        if (bFillDecisionBlock)
        {
            // Writes the full ParamBlockSize bytes of the block it was handed, so the call-space
            // block test can see whether that block really has the function's size.
            std::memset(Parms, 0xAB, Function->ParamBlockSize);
        }
        return CallSpace;
    }

    // Always reports the call as handled. When invoked from bytecode it has to consume the call's
    // arguments itself, so the frame's code is read past them.
    virtual bool ForwardRemoteCall(UFunction* Function, void* Parms, FOutParamRecord* OutParms, FFrame* Stack) override
    {
        ++RemoteCalls;
        if (Stack != nullptr && Stack->Code != nullptr)
        {
            // The remote path reads the arguments from the bytecode itself, up to the
            // end-of-parameters byte.
            Stack->Step(Stack->Object, &RemoteFirstArgument);
            // Each remaining argument is evaluated with no destination until the code reaches the
            // end-of-parameters byte.
            while (*Stack->Code != 0x16)
            {
                Stack->Step(Stack->Object, nullptr);
            }
        }
        return true;
    }
};

// Records the events raised on it before running them.
class UEventTestRecorder : public UEventTestTarget
{
    VT_DECLARE_CLASS(UEventTestRecorder, UEventTestTarget, 0, 0, "/Script/EventProcessingTests", "Game")
public:
    explicit UEventTestRecorder(const FObjectInitializer& ObjectInitializer) : UEventTestTarget(ObjectInitializer) {}

    FName LastEvent;
    int32 LastFirstWord = -1;

    // Stores the event's name and the first four bytes of its parameter block, then runs the call
    // as the base class would. Parms must be non-null and hold at least an int32.
    virtual void InvokeWithParams(UFunction* Function, void* Parms) override
    {
        LastEvent = Function->GetFName();
        std::memcpy(&LastFirstWord, Parms, sizeof(int32));
        UEventTestTarget::InvokeWithParams(Function, Parms);
    }
};

// Registers Total, Value and Other as properties and the two natives with their parameter names;
// Calls, CallSpace and the other counters are not reflected, so bytecode cannot reach them.
VT_IMPLEMENT_CLASS(UEventTestTarget, UObject,
    VT_PROPERTY(Total, 0)
    VT_PROPERTY(Value, 0)
    VT_PROPERTY(Other, 0)
    VT_FUNCTION(Accumulate, 0, "Amount", "OutDoubled")
    VT_FUNCTION(Greet, 0, "Name"))
VT_IMPLEMENT_CLASS(UEventTestRecorder, UObject)

namespace
{
// Makes sure the object system is up before creating. Each call returns a new object, so its
// counters start at zero.
UEventTestTarget* NewTarget()
{
    EnsureObjectSystem();
    return NewObject<UEventTestTarget>(GetTransientPackageObject(), UEventTestTarget::StaticClass());
}

// Returns the address of the static type descriptor that the reflection traits hold for T.
template <class T>
const FPropertyType* TypeOf()
{
    return &VtReflection::TPropertyTypeOf<T>::Type;
}

// One member handed to MakeFunction. ArrayDim gives the element count, so 300 makes a fixed int32
// array.
struct FMemberSpec
{
    const TCHAR* Name;
    const FPropertyType* Type;
    uint64 Flags;
    int32 ArrayDim = 1;
};

// A function under the transient package (so its values are destroyed by the call) with
// Members in order.
UFunction* MakeFunction(uint32 FunctionFlags, std::initializer_list<FMemberSpec> Members)
{
    EnsureObjectSystem();
    UFunction* Function = NewObject<UFunction>(GetTransientPackageObject(), UFunction::StaticClass());
    Function->FunctionFlags = FunctionFlags;
    const FMemberSpec* Specs = Members.begin();
    // Walks Members from last to first; the comment above states that the function ends up with
    // the members in their given order, and the tests' member lookups and block layouts rely on
    // that.
    for (int32 Index = int32(Members.size()) - 1; Index >= 0; --Index)
    {
        CreatePropertyOfType(Function, FName(Specs[Index].Name), *Specs[Index].Type, 0, Specs[Index].Flags,
                             Specs[Index].ArrayDim);
    }
    // Linking comes after the last member is created, so that the layout, including ParamBlockSize
    // as read in the call-space block test, covers every member.
    Function->StaticLink(true);
    Function->Bind();
    return Function;
}

namespace Op
{
// Opcode values used to hand-assemble the test bytecode; EndFunctionParms is the same byte
// ForwardRemoteCall scans for.
constexpr uint8 LocalVariable = 0x00;
constexpr uint8 InstanceVariable = 0x01;
constexpr uint8 Return = 0x04;
constexpr uint8 Nothing = 0x0B;
constexpr uint8 Let = 0x0F;
constexpr uint8 EndFunctionParms = 0x16;
constexpr uint8 Context = 0x19;
constexpr uint8 ContextFailSilent = 0x1A;
constexpr uint8 FinalFunction = 0x1C;
constexpr uint8 IntConst = 0x1D;
constexpr uint8 StringConst = 0x1F;
constexpr uint8 LocalOutVariable = 0x48;
constexpr uint8 EndOfScript = 0x53;
} // namespace Op

// Ends a body: return nothing, then the end-of-script guard.
void EndBody(FCode& Code)
{
    // Every hand-built body ends with a return of nothing, followed by the end-of-script byte.
    Code.Op(Op::Return).Op(Op::Nothing).Op(Op::EndOfScript);
}

// Messages raised through GScriptErrorEvent while an FReportScope is alive.
TArray<FString> GReports;
// Bumped once for each pending-kill object, so each one gets a distinct name that the expected
// message can be formatted with.
int32 GPendingSerial = 0;
void RecordReport(UObject*, const FFrame&, const FScriptExceptionInfo& Info)
{
    // Every report in these tests is expected to carry Kind 3.
    EXPECT_EQ(Info.Kind, 3);
    GReports.Add(Info.Message);
}

// Subscribes RecordReport while it lives.
struct FReportScope
{
    // Handle returned by Add, needed to unsubscribe in the destructor so that later tests do not
    // record into GReports.
    int32 Handle;
    FReportScope()
    {
        // Cleared before subscribing, so each scope sees only the reports raised during its own
        // lifetime.
        GReports.Empty();
        Handle = GScriptErrorEvent.Add(&RecordReport);
    }
    ~FReportScope() { GScriptErrorEvent.Remove(Handle); }
};
} // namespace

TEST(EventProcessingTest, NativeByNameWritesOutParameterAndReturnValueIntoTheBlock)
{
    UEventTestTarget* Target = NewTarget();
    UFunction* Accumulate = Target->FindFunction(FName(TEXT("Accumulate")));
    ASSERT_NE(Accumulate, nullptr);
    // The reference parameter OutDoubled is what makes the registered function carry
    // FUNC_HasOutParms.
    EXPECT_TRUE(Accumulate->HasAnyFunctionFlags(FUNC_HasOutParms));

    FParamBlock Block(Accumulate);
    Block.At<int32>(TEXT("Amount")) = 21;
    Target->Total = 100;
    // With Amount 21 and Total 100, the native writes OutDoubled 42 and ReturnValue 121 into the
    // block, and the input Amount is left as it was.
    Target->ProcessEvent(Accumulate, Block.Bytes);

    EXPECT_EQ(Target->Calls, 1);
    EXPECT_EQ(Target->Total, 121);
    EXPECT_EQ(Block.At<int32>(TEXT("OutDoubled")), 42);
    EXPECT_EQ(Block.At<int32>(TEXT("ReturnValue")), 121);
    EXPECT_EQ(Block.At<int32>(TEXT("Amount")), 21);

    // Same result as the direct call.
    int32 DirectDoubled = 0;
    // Total is already 121 from the call above, so the direct call returns 142 while still
    // doubling to 42.
    EXPECT_EQ(Target->Accumulate(21, DirectDoubled), 142);
    EXPECT_EQ(DirectDoubled, 42);
}

TEST(EventProcessingTest, NativeWithStringParameterAndReturnValue)
{
    UEventTestTarget* Target = NewTarget();
    UFunction* Greet = Target->FindFunction(FName(TEXT("Greet")));
    ASSERT_NE(Greet, nullptr);
    FParamBlock Block(Greet);
    Block.At<FString>(TEXT("Name")) = FString(TEXT("Vantor"));
    // The string travels by value in the block: the return slot gets the greeting, and the Name
    // slot still holds the caller's string.
    Target->InvokeWithParams(Greet, Block.Bytes);
    EXPECT_EQ(Block.At<FString>(TEXT("ReturnValue")), FString(TEXT("Hello Vantor")));
    EXPECT_EQ(Block.At<FString>(TEXT("Name")), FString(TEXT("Vantor")));
}

TEST(EventProcessingTest, CallsThatDoNothingLeaveTheBlockUntouched)
{
    // A pending-kill object drops the call.
    UEventTestTarget* Doomed = NewTarget();
    // A pending-kill object never runs the native: Calls stays 0, the return slot keeps its -7,
    // and OutDoubled keeps the 0 the block started with.
    Doomed->MarkPendingKill();
    UFunction* Accumulate = Doomed->FindFunction(FName(TEXT("Accumulate")));
    FParamBlock NativeBlock(Accumulate);
    NativeBlock.At<int32>(TEXT("Amount")) = 5;
    NativeBlock.At<int32>(TEXT("ReturnValue")) = -7;
    Doomed->InvokeWithParams(Accumulate, NativeBlock.Bytes);
    EXPECT_EQ(Doomed->Calls, 0);
    EXPECT_EQ(NativeBlock.At<int32>(TEXT("ReturnValue")), -7);
    EXPECT_EQ(NativeBlock.At<int32>(TEXT("OutDoubled")), 0);

    // A script function without bytecode returns at once.
    UFunction* Empty = MakeFunction(FUNC_HasOutParms,
                                    {{TEXT("ReturnValue"), TypeOf<int32>(), CPF_Parm | CPF_OutParm | CPF_ReturnParm}});
    FParamBlock EmptyBlock(Empty);
    EmptyBlock.At<int32>(TEXT("ReturnValue")) = 1234;
    NewTarget()->InvokeWithParams(Empty, EmptyBlock.Bytes);
    EXPECT_EQ(EmptyBlock.At<int32>(TEXT("ReturnValue")), 1234);

    // An absorbed native call runs nowhere.
    UEventTestTarget* Absorbing = NewTarget();
    // Absorbed: neither the native body nor ForwardRemoteCall runs.
    Absorbing->CallSpace = FunctionCallspace_Absorbed;
    FParamBlock AbsorbedBlock(Accumulate);
    Absorbing->InvokeWithParams(Accumulate, AbsorbedBlock.Bytes);
    EXPECT_EQ(Absorbing->Calls, 0);
    EXPECT_EQ(Absorbing->RemoteCalls, 0);
}

TEST(EventProcessingTest, ScriptFunctionThroughBlockHandsBackValueAndOutParameters)
{
    UFunction* Function = MakeFunction(FUNC_HasOutParms, {
                                                             {TEXT("Text"), TypeOf<FString>(), CPF_Parm},
                                                             {TEXT("Plain"), TypeOf<int32>(), CPF_Parm},
                                                             {TEXT("Out"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                                         });
    FCode Code;
    // The callee assigns to its own Text and Plain; only the string, which has a destructor, comes
    // back to the caller's block.
    Code.Op(Op::Let).Op(Op::LocalVariable).Ptr(Member(Function, TEXT("Text"))).Op(Op::StringConst).Str("callee");
    Code.Op(Op::Let).Op(Op::LocalVariable).Ptr(Member(Function, TEXT("Plain"))).Op(Op::IntConst).Int(99);
    // The out variant writes through to the caller's Out slot, which is why the caller sees 7
    // there.
    Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Function, TEXT("Out"))).Op(Op::IntConst).Int(7);
    EndBody(Code);
    Function->Script = Code.Bytes;

    FParamBlock Block(Function);
    Block.At<FString>(TEXT("Text")) = FString(TEXT("a caller string long enough to live on the heap"));
    Block.At<int32>(TEXT("Plain")) = 5;
    NewTarget()->InvokeWithParams(Function, Block.Bytes);

    // The caller's block now owns the callee's string (and destroys it once, in ~FParamBlock).
    EXPECT_EQ(Block.At<FString>(TEXT("Text")), FString(TEXT("callee")));
    // A plain value without destructor keeps the caller's value.
    EXPECT_EQ(Block.At<int32>(TEXT("Plain")), 5);
    // The out parameter was written in place.
    EXPECT_EQ(Block.At<int32>(TEXT("Out")), 7);
}

// Caller(out Result, out Extra): Result = Callee(5, <out argument>)
// Callee(A, out Out) -> int32: Out = 42; return A
TEST(EventProcessingTest, ScriptCallFromBytecodeWithOutParameterAndReturnValue)
{
    UFunction* Callee = MakeFunction(FUNC_HasOutParms,
                                     {
                                         {TEXT("A"), TypeOf<int32>(), CPF_Parm},
                                         {TEXT("Out"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                         {TEXT("ReturnValue"), TypeOf<int32>(), CPF_Parm | CPF_OutParm | CPF_ReturnParm},
                                     });
    FCode CalleeCode;
    // Callee body: Out = 42, then return A.
    CalleeCode.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Callee, TEXT("Out"))).Op(Op::IntConst).Int(42);
    CalleeCode.Op(Op::Return).Op(Op::LocalVariable).Ptr(Member(Callee, TEXT("A"))).Op(Op::EndOfScript);
    Callee->Script = CalleeCode.Bytes;

    struct FCase
    {
        const char* Label;
        bool bOutArgumentHasStorage;
        int32 ExpectedExtra;
    };
    const FCase Cases[] = {
        {"out argument bound to the caller's storage", true, 42},
        // A constant has no storage: the callee writes its own slot, the caller's stays.
        {"out argument without storage", false, -1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        // A new Caller per case, because its bytecode differs in how the second argument is
        // encoded.
        UFunction* Caller = MakeFunction(FUNC_HasOutParms, {
                                                               {TEXT("Result"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                                               {TEXT("Extra"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                                           });
        FCode Code;
        Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Result")));
        Code.Op(Op::FinalFunction).Ptr(Callee).Op(Op::IntConst).Int(5);
        if (Case.bOutArgumentHasStorage)
        {
            Code.Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Extra")));
        }
        else
        {
            // A constant out argument leaves Extra at the -1 set before the call.
            Code.Op(Op::IntConst).Int(3);
        }
        Code.Op(Op::EndFunctionParms);
        // The statement after the call still decodes.
        Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Result")));
        Code.Op(Op::FinalFunction).Ptr(Callee).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Result")));
        Code.Op(Op::IntConst).Int(0).Op(Op::EndFunctionParms);
        EndBody(Code);
        Caller->Script = Code.Bytes;

        FParamBlock Block(Caller);
        Block.At<int32>(TEXT("Extra")) = -1;
        NewTarget()->InvokeWithParams(Caller, Block.Bytes);
        EXPECT_EQ(Block.At<int32>(TEXT("Result")), 5);
        // 42 arrives only when Extra was bound as the out argument; otherwise Extra keeps -1.
        EXPECT_EQ(Block.At<int32>(TEXT("Extra")), Case.ExpectedExtra);
    }
}

// Caller(out Result, out Doubled): Result = Accumulate(6, Doubled), on targets with different
// call spaces.
TEST(EventProcessingTest, NativeCallFromBytecodeFollowsTheCallSpace)
{
    EnsureObjectSystem();
    UFunction* Accumulate = UEventTestTarget::StaticClass()->FindFunctionByName(FName(TEXT("Accumulate")));
    ASSERT_NE(Accumulate, nullptr);
    UFunction* Caller = MakeFunction(FUNC_HasOutParms, {
                                                           {TEXT("Result"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                                           {TEXT("Doubled"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                                       });
    FCode Code;
    // Result = Accumulate(6, Doubled), followed by Doubled = 0 and Doubled = 12, so the final
    // value shows the code pointer resumed after the call.
    Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Result")));
    Code.Op(Op::FinalFunction).Ptr(Accumulate).Op(Op::IntConst).Int(6);
    Code.Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Doubled"))).Op(Op::EndFunctionParms);
    Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Doubled"))).Op(Op::IntConst).Int(0);
    Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Doubled"))).Op(Op::IntConst).Int(12);
    EndBody(Code);
    Caller->Script = Code.Bytes;

    struct FCase
    {
        const char* Label;
        int32 CallSpace;
        int32 ExpectedCalls;
        int32 ExpectedRemoteCalls;
        int32 ExpectedResult;
    };
    // The expected Result is 6 whenever the native runs locally (Total 0 plus 6). When it does not
    // run, the preset 77 is replaced by 0.
    const FCase Cases[] = {
        {"local", FunctionCallspace_Local, 1, 0, 6},
        // Remote first, then local reading the same arguments again.
        {"remote and local", FunctionCallspace_Remote | FunctionCallspace_Local, 1, 1, 6},
        {"remote only", FunctionCallspace_Remote, 0, 1, 0},
        // Absorbed: arguments consumed, return value zeroed.
        {"absorbed", FunctionCallspace_Absorbed, 0, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        UEventTestTarget* Target = NewTarget();
        Target->CallSpace = Case.CallSpace;
        FParamBlock Block(Caller);
        // Preset to 77, so that a 0 afterwards shows the return slot was overwritten rather than
        // left alone.
        Block.At<int32>(TEXT("Result")) = 77;
        // The script body itself runs locally: only the native is diverted.
        Target->CallSpace = Case.CallSpace;
        Target->InvokeWithParams(Caller, Block.Bytes);
        EXPECT_EQ(Target->Calls, Case.ExpectedCalls);
        EXPECT_EQ(Target->RemoteCalls, Case.ExpectedRemoteCalls);
        // RemoteFirstArgument is only checked when the remote path actually ran.
        if (Case.ExpectedRemoteCalls > 0)
        {
            EXPECT_EQ(Target->RemoteFirstArgument, 6);
        }
        EXPECT_EQ(Block.At<int32>(TEXT("Result")), Case.ExpectedResult);
        // The statements after the call ran (the last one sets 12).
        EXPECT_EQ(Block.At<int32>(TEXT("Doubled")), 12);
    }
}

// Caller(out Got, out After): Got = Other.Value; After = 9
TEST(EventProcessingTest, MemberAccessThroughNoneReportsAndContinues)
{
    EnsureObjectSystem();
    UClass* TargetClass = UEventTestTarget::StaticClass();
    // Properties looked up from the class registration, for use as operands of the member-access
    // bytecode.
    UProperty* OtherProperty = Member(TargetClass, TEXT("Other"));
    UProperty* ValueProperty = Member(TargetClass, TEXT("Value"));
    ASSERT_NE(OtherProperty, nullptr);
    ASSERT_NE(ValueProperty, nullptr);

    auto MakeCaller = [&](uint8 ContextOpcode)
    {
        UFunction* Caller = MakeFunction(FUNC_HasOutParms, {
                                                               {TEXT("Got"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                                               {TEXT("After"), TypeOf<int32>(), CPF_Parm | CPF_OutParm},
                                                           });
        FCode Code;
        Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("Got")));
        // Context expression that takes Other as the object; the raw operand bytes and Value
        // pointer follow, then the expression that reads Value on that object.
        Code.Op(ContextOpcode).Op(Op::InstanceVariable).Ptr(OtherProperty);
        Code.Raw("\x09\x00\x00\x00", 4).Ptr(ValueProperty).Op(0);
        Code.Op(Op::InstanceVariable).Ptr(ValueProperty);
        // After = 9 shows that the statement after a failed access still runs.
        Code.Op(Op::Let).Op(Op::LocalOutVariable).Ptr(Member(Caller, TEXT("After"))).Op(Op::IntConst).Int(9);
        EndBody(Code);
        Caller->Script = Code.Bytes;
        return Caller;
    };
    // The two callers differ only in their context opcode; the fail-silent one must raise no
    // report for None.
    UFunction* Reporting = MakeCaller(Op::Context);
    UFunction* Silent = MakeCaller(Op::ContextFailSilent);

    enum class EOther
    {
        None,
        Live,
        PendingKill
    };
    struct FCase
    {
        const char* Label;
        UFunction* Function;
        EOther Other;
        int32 ExpectedGot;
        const TCHAR* ExpectedReport;
    };
    // A failed access yields 0 even though Got starts at 55; the live object yields its Value of
    // 31.
    const FCase Cases[] = {
        {"None reported", Reporting, EOther::None, 0, TEXT("Accessed None 'Other'")},
        {"None silent", Silent, EOther::None, 0, nullptr},
        {"live object", Reporting, EOther::Live, 31, nullptr},
        {"pending kill", Reporting, EOther::PendingKill, 0,
         TEXT("Cannot access 'PendingOther%d'. It is pending kill. Property: 'Other'")},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        UEventTestTarget* Target = NewTarget();
        if (Case.Other != EOther::None)
        {
            Target->Other = NewObject<UEventTestTarget>(
                GetTransientPackageObject(), UEventTestTarget::StaticClass(),
                Case.Other == EOther::PendingKill ? FName(*FString::Printf(TEXT("PendingOther%d"), ++GPendingSerial))
                                                  : FName());
            Target->Other->Value = 31;
            if (Case.Other == EOther::PendingKill)
            {
                Target->Other->MarkPendingKill();
            }
        }
        // Subscribed after the setup and dropped at the end of each iteration, so GReports holds
        // only what this invocation raised.
        FReportScope Reports;
        FParamBlock Block(Case.Function);
        Block.At<int32>(TEXT("Got")) = 55;
        Target->InvokeWithParams(Case.Function, Block.Bytes);
        EXPECT_EQ(Block.At<int32>(TEXT("Got")), Case.ExpectedGot);
        EXPECT_EQ(Block.At<int32>(TEXT("After")), 9);
        if (Case.ExpectedReport == nullptr)
        {
            EXPECT_EQ(GReports.Num(), 0);
        }
        else
        {
            ASSERT_EQ(GReports.Num(), 1);
            // The serial is passed for every message, but only the pending-kill text has a %d that
            // uses it.
            EXPECT_EQ(GReports[0], FString::Printf(Case.ExpectedReport, GPendingSerial));
        }
    }
}

namespace
{
// Result slot for the native, which has no return value.
int32 GBigNativeSum = 0;
// A native with one int32[300] parameter: sums it.
void ExecSumBig(UObject*, FFrame& Stack, void*)
{
    int32 Values[300] = {};
    Stack.Step(Stack.Object, Values);
    Stack.FinishParameters();
    GBigNativeSum = 0;
    for (int32 Element : Values)
    {
        GBigNativeSum += Element;
    }
}
} // namespace

// The call-space decision of a native called from bytecode gets a block of the native's own
// parameter size, however large.
TEST(EventProcessingTest, CallSpaceBlockIsSizedFromTheFunction)
{
    // 300 int32 elements make a parameter block of at least 1200 bytes, which the assertion checks
    // is above 1024.
    UFunction* SumBig = MakeFunction(FUNC_Native, {{TEXT("Big"), TypeOf<int32>(), CPF_Parm, 300}});
    SumBig->Func = &ExecSumBig;
    ASSERT_GT(int32(SumBig->ParamBlockSize), 1024);

    // Local is a plain local (flags 0), not a parameter; its 300 elements start at zero and are
    // passed to SumBig.
    UFunction* Caller = MakeFunction(0, {{TEXT("Local"), TypeOf<int32>(), 0, 300}});
    FCode Code;
    Code.Op(Op::FinalFunction).Ptr(SumBig).Op(Op::LocalVariable).Ptr(Member(Caller, TEXT("Local")));
    Code.Op(Op::EndFunctionParms);
    EndBody(Code);
    Caller->Script = Code.Bytes;

    UEventTestTarget* Target = NewTarget();
    // Makes the call-space decision write the whole block, sized from SumBig's ParamBlockSize.
    Target->bFillDecisionBlock = true;
    // Starts at -1, so a final 0 shows the native ran and summed the zeroed local.
    GBigNativeSum = -1;
    // Caller has no parameters, so no block is passed.
    Target->InvokeWithParams(Caller, nullptr);
    // The locals start zeroed.
    EXPECT_EQ(GBigNativeSum, 0);
}

TEST(EventProcessingTest, ExecuteUbergraphRaisesTheEventWithItsEntryPoint)
{
    EnsureObjectSystem();
    UEventTestRecorder* Recorder =
        NewObject<UEventTestRecorder>(GetTransientPackageObject(), UEventTestRecorder::StaticClass());
    // The recorder captures the event name and the first int32 of its block, which must be the 17
    // passed in.
    Recorder->ExecuteUbergraph(17);
    EXPECT_EQ(Recorder->LastEvent, FName(TEXT("ExecuteUbergraph")));
    EXPECT_EQ(Recorder->LastFirstWord, 17);
}

TEST(EventProcessingTest, FindFunctionSearchesSuperClasses)
{
    EnsureObjectSystem();
    UEventTestRecorder* Recorder =
        NewObject<UEventTestRecorder>(GetTransientPackageObject(), UEventTestRecorder::StaticClass());
    UFunction* Inherited = Recorder->FindFunction(FName(TEXT("Accumulate")));
    ASSERT_NE(Inherited, nullptr);
    // The function found on the subclass is the one owned by UEventTestTarget's class.
    EXPECT_EQ(Inherited->GetOuter(), UEventTestTarget::StaticClass());
    EXPECT_EQ(Recorder->FindFunction(FName(TEXT("NoSuchFunction"))), nullptr);
    // When the function exists, the checked lookup returns the same pointer as the plain one.
    EXPECT_EQ(Recorder->FindFunctionChecked(FName(TEXT("Greet"))), Recorder->FindFunction(FName(TEXT("Greet"))));
}

TEST(EventProcessingDeathTest, FindFunctionCheckedWithoutFunctionIsFatal)
{
    UEventTestTarget* Target = NewTarget();
    // A missing function ends the process with code 3 and a message naming the class as
    // EventTestTarget.
    EXPECT_EXIT(Target->FindFunctionChecked(FName(TEXT("NoSuchFunction"))), testing::ExitedWithCode(3),
                "Failed to find function NoSuchFunction in EventTestTarget ");
}
