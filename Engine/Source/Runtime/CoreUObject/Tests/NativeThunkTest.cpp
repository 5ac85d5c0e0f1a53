// Native thunks of declared functions, run both ways the interpreter runs them: from bytecode
// on the caller's frame and from native code with a parameter block. Value parameters go
// through temporaries, reference parameters bind to the caller's storage, results are
// written by kind, validated procedures report a refused call through RpcValidationFailure.
#include "Internationalization/Text.h"
#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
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

class UThunkTestTarget : public UObject
{
    VT_DECLARE_CLASS(UThunkTestTarget, UObject, 0, 0, "/Script/NativeThunkTests", "Game")
public:
    explicit UThunkTestTarget(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Calls = 0;
    int32 Health = 0;

    // What Describe saw.
    bool bSeenFlag = false;
    uint8 SeenByte = 0;
    FName SeenTag;
    UObject* SeenObject = nullptr;
    const void* SeenLabelAddress = nullptr;
    const void* SeenOutAddress = nullptr;

    int32 Describe(int32 Amount, bool bFlag, uint8 Byte, const FString& Label, FName Tag, UObject* Object,
                   int32& OutTotal, FString& OutText)
    {
        ++Calls;
        bSeenFlag = bFlag;
        SeenByte = Byte;
        SeenTag = Tag;
        SeenObject = Object;
        SeenLabelAddress = &Label;
        SeenOutAddress = &OutTotal;
        OutTotal += Amount;
        OutText = Label + TEXT("!");
        return Amount * 2;
    }

    // Works on its own copy: the caller's value must stay as it was.
    FString Shout(FString Text)
    {
        Text += TEXT("!!");
        return Text;
    }

    void Ping() { ++Calls; }

    // One result of each kind.
    bool IsPositive(int32 Value) { return Value > 0; }
    uint8 LowByte(int32 Value) { return uint8(Value & 0xFF); }
    float Half(int32 Value) { return float(Value) / 2.0f; }
    FName NameOf(int32 Value) { return Value == 1 ? FName(TEXT("One")) : FName(); }
    UObject* Self() { return this; }
    FVector Scaled(FVector Value, float Scale) { return Value * Scale; }
    FText Caption(const FString& Text) { return FText::FromString(Text); }
    // Records the buffer it hands back, so a test can tell a move from a copy.
    FString Repeat(const FString& Text, int32 Times)
    {
        FString Out;
        for (int32 Index = 0; Index < Times; ++Index)
        {
            Out += Text;
        }
        ReturnedBuffer = Out.GetCharArray().GetData();
        return Out;
    }
    TArray<int32> Range(int32 Count)
    {
        TArray<int32> Out;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Out.Add(Index);
        }
        ReturnedArray = Out.GetData();
        return Out;
    }
    const void* ReturnedBuffer = nullptr;
    const void* ReturnedArray = nullptr;

    // A validated server procedure: negative amounts are refused.
    bool ServerHeal_Validate(int32 Amount, const FString& Reason)
    {
        ValidatedReasons.Add(Reason);
        ValidatedReasonAddress = &Reason;
        return Amount >= 0;
    }
    virtual void ServerHeal_Implementation(int32 Amount, const FString& Reason)
    {
        ImplementedReasonAddress = &Reason;
        Health += Amount;
    }
    // A client procedure: its body is the overridable implementation.
    virtual void ClientNotice_Implementation(int32 Code) { Health = Code; }

    TArray<FString> ValidatedReasons;
    const void* ValidatedReasonAddress = nullptr;
    const void* ImplementedReasonAddress = nullptr;
};

// Overrides the implementations: the thunk must reach the override.
class UThunkTestDerived : public UThunkTestTarget
{
    VT_DECLARE_CLASS(UThunkTestDerived, UThunkTestTarget, 0, 0, "/Script/NativeThunkTests", "Game")
public:
    explicit UThunkTestDerived(const FObjectInitializer& ObjectInitializer) : UThunkTestTarget(ObjectInitializer) {}

    virtual void ServerHeal_Implementation(int32 Amount, const FString& Reason) override
    {
        ImplementedReasonAddress = &Reason;
        Health += Amount * 10;
    }
    virtual void ClientNotice_Implementation(int32 Code) override { Health = -Code; }
};

// Static functions: no context object is needed.
class UThunkTestLibrary : public UObject
{
    VT_DECLARE_CLASS(UThunkTestLibrary, UObject, 0, 0, "/Script/NativeThunkTests", "Game")
public:
    explicit UThunkTestLibrary(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    static int32 Add_IntInt(int32 A, int32 B) { return A + B; }
    static void SplitInt(int32 Value, int32& OutHigh, int32& OutLow)
    {
        OutHigh = Value / 100;
        OutLow = Value % 100;
    }
};

VT_IMPLEMENT_CLASS(UThunkTestTarget, UObject,
    VT_PROPERTY(Health, 0)
    VT_FUNCTION(Describe, 0, "Amount", "bFlag", "Byte", "Label", "Tag", "Object", "OutTotal", "OutText")
    VT_FUNCTION(Shout, 0, "Text")
    VT_FUNCTION(Ping, 0)
    VT_FUNCTION(IsPositive, 0, "Value")
    VT_FUNCTION(LowByte, 0, "Value")
    VT_FUNCTION(Half, 0, "Value")
    VT_FUNCTION(NameOf, 0, "Value")
    VT_FUNCTION(Self, 0)
    VT_FUNCTION(Scaled, 0, "Value", "Scale")
    VT_FUNCTION(Caption, 0, "Text")
    VT_FUNCTION(Repeat, 0, "Text", "Times")
    VT_FUNCTION(Range, 0, "Count")
    VT_VALIDATED_FUNCTION(ServerHeal, FUNC_Net | FUNC_NetServer | FUNC_NetReliable, "Amount", "Reason")
    VT_NET_FUNCTION(ClientNotice, FUNC_Net | FUNC_NetClient, "Code"))
VT_IMPLEMENT_CLASS(UThunkTestDerived, UObject)
VT_IMPLEMENT_CLASS(UThunkTestLibrary, UObject,
    VT_FUNCTION(Add_IntInt, 0, "A", "B")
    VT_FUNCTION(SplitInt, 0, "Value", "OutHigh", "OutLow"))

namespace
{
template <class T = UThunkTestTarget>
T* NewTarget()
{
    EnsureObjectSystem();
    return NewObject<T>(GetTransientPackageObject(), T::StaticClass());
}

UFunction* FunctionOf(UClass* Class, const TCHAR* Name)
{
    EnsureObjectSystem();
    UFunction* Function = Class->FindFunctionByName(FName(Name));
    EXPECT_NE(Function, nullptr) << FString(Name).Len();
    return Function;
}

namespace Op
{
constexpr uint8 LocalVariable = 0x00;
constexpr uint8 InstanceVariable = 0x01;
constexpr uint8 EndFunctionParms = 0x16;
constexpr uint8 Self = 0x17;
constexpr uint8 IntConst = 0x1D;
constexpr uint8 StringConst = 0x1F;
constexpr uint8 NameConst = 0x21;
constexpr uint8 ByteConst = 0x24;
constexpr uint8 True = 0x27;
constexpr uint8 False = 0x28;
constexpr uint8 NoObject = 0x2A;
constexpr uint8 Nothing = 0x0B;
} // namespace Op

// Locals of a hand-made script frame: an int, a string, an int and a string the native
// writes through its reference parameters.
struct FLocals
{
    int32 Amount = 0;
    FString Label;
    int32 Total = 0;
    FString Text;
};

// A frame over bytecode whose locals are FLocals, described by a transient struct so the
// variable expressions can name them.
struct FScriptFrame
{
    UStruct* Owner;
    UProperty* AmountProperty;
    UProperty* LabelProperty;
    UProperty* TotalProperty;
    UProperty* TextProperty;

    FScriptFrame()
    {
        EnsureObjectSystem();
        Owner = NewObject<UStruct>(GetTransientPackageObject(), UStruct::StaticClass());
        AmountProperty = CreatePropertyOfType(Owner, FName(TEXT("Amount")), VtReflection::TPropertyTypeOf<int32>::Type,
                                              int32(offsetof(FLocals, Amount)), 0);
        LabelProperty = CreatePropertyOfType(Owner, FName(TEXT("Label")), VtReflection::TPropertyTypeOf<FString>::Type,
                                             int32(offsetof(FLocals, Label)), 0);
        TotalProperty = CreatePropertyOfType(Owner, FName(TEXT("Total")), VtReflection::TPropertyTypeOf<int32>::Type,
                                             int32(offsetof(FLocals, Total)), 0);
        TextProperty = CreatePropertyOfType(Owner, FName(TEXT("Text")), VtReflection::TPropertyTypeOf<FString>::Type,
                                            int32(offsetof(FLocals, Text)), 0);
    }
};
} // namespace

// Describe(Amount, bFlag, Byte, Label, Tag, Object, out OutTotal, out OutText) in both call
// situations: the values arrive, the reference parameters land in the caller's storage
// without a copy, the string parameter is read into a temporary of the thunk.
TEST(NativeThunkTest, SameThunkServesBytecodeAndParameterBlock)
{
    UThunkTestTarget* Target = NewTarget();
    UFunction* Describe = FunctionOf(UThunkTestTarget::StaticClass(), TEXT("Describe"));
    ASSERT_NE(Describe, nullptr);
    EXPECT_TRUE(Describe->HasAnyFunctionFlags(FUNC_Native | FUNC_HasOutParms));

    // From native code: a block whose out parameters are bound to the block itself.
    {
        FParamBlock Block(Describe);
        Block.At<int32>(TEXT("Amount")) = 7;
        Block.At<bool>(TEXT("bFlag")) = true;
        Block.At<uint8>(TEXT("Byte")) = 200;
        Block.At<FString>(TEXT("Label")) = FString(TEXT("ship"));
        Block.At<FName>(TEXT("Tag")) = FName(TEXT("Red"));
        Block.At<UObject*>(TEXT("Object")) = Target;
        Block.At<int32>(TEXT("OutTotal")) = 100;
        Target->ProcessEvent(Describe, Block.Bytes);

        EXPECT_EQ(Target->Calls, 1);
        EXPECT_TRUE(Target->bSeenFlag);
        EXPECT_EQ(Target->SeenByte, 200);
        EXPECT_EQ(Target->SeenTag, FName(TEXT("Red")));
        EXPECT_EQ(Target->SeenObject, Target);
        EXPECT_EQ(Block.At<int32>(TEXT("OutTotal")), 107);
        EXPECT_EQ(Block.At<FString>(TEXT("OutText")), FString(TEXT("ship!")));
        EXPECT_EQ(Block.At<int32>(TEXT("ReturnValue")), 14);
        // The reference parameter is the caller's slot itself; the value parameter is not.
        EXPECT_EQ(Target->SeenOutAddress, static_cast<const void*>(&Block.At<int32>(TEXT("OutTotal"))));
        EXPECT_NE(Target->SeenLabelAddress, static_cast<const void*>(&Block.At<FString>(TEXT("Label"))));
    }

    // From bytecode: arguments are expressions of the caller's frame.
    {
        FScriptFrame Script;
        FCode Code;
        Code.Op(Op::LocalVariable).Ptr(Script.AmountProperty);
        Code.Op(Op::False);
        Code.Op(Op::ByteConst).Op(9);
        Code.Op(Op::LocalVariable).Ptr(Script.LabelProperty);
        Code.Op(Op::NameConst).Name(FName(TEXT("Blue")));
        Code.Op(Op::NoObject);
        Code.Op(Op::LocalVariable).Ptr(Script.TotalProperty);
        Code.Op(Op::LocalVariable).Ptr(Script.TextProperty);
        Code.Op(Op::EndFunctionParms);
        const int32 AfterCall = Code.Bytes.Num();
        Code.Op(Op::Nothing);
        Script.Owner->Script = Code.Bytes;

        FLocals Locals;
        Locals.Amount = 5;
        Locals.Label = FString(TEXT("hull"));
        Locals.Total = 1;
        FFrame Stack(Target, Script.Owner, &Locals);
        int32 Result = -1;
        Describe->Invoke(Target, Stack, &Result);

        EXPECT_EQ(Target->Calls, 2);
        EXPECT_FALSE(Target->bSeenFlag);
        EXPECT_EQ(Target->SeenByte, 9);
        EXPECT_EQ(Target->SeenTag, FName(TEXT("Blue")));
        EXPECT_EQ(Target->SeenObject, nullptr);
        EXPECT_EQ(Result, 10);
        // Written straight into the script's variables; nothing copied back.
        EXPECT_EQ(Locals.Total, 6);
        EXPECT_EQ(Locals.Text, FString(TEXT("hull!")));
        EXPECT_EQ(Target->SeenOutAddress, static_cast<const void*>(&Locals.Total));
        EXPECT_NE(Target->SeenLabelAddress, static_cast<const void*>(&Locals.Label));
        EXPECT_EQ(Locals.Label, FString(TEXT("hull")));
        // Exactly the parameters and the end-of-parameters token were consumed.
        EXPECT_EQ(Stack.CodePointer, Script.Owner->Script.GetData() + AfterCall);
    }
}

// A native without parameters only steps over the end-of-parameters token; without bytecode
// nothing moves.
TEST(NativeThunkTest, NativeWithoutParametersConsumesOnlyTheEndToken)
{
    UThunkTestTarget* Target = NewTarget();
    UFunction* Ping = FunctionOf(UThunkTestTarget::StaticClass(), TEXT("Ping"));
    ASSERT_NE(Ping, nullptr);

    FScriptFrame Script;
    FCode Code;
    Code.Op(Op::EndFunctionParms).Op(Op::Nothing);
    Script.Owner->Script = Code.Bytes;
    FLocals Locals;
    FFrame Stack(Target, Script.Owner, &Locals);
    Ping->Invoke(Target, Stack, nullptr);
    EXPECT_EQ(Target->Calls, 1);
    EXPECT_EQ(Stack.CodePointer, Script.Owner->Script.GetData() + 1);

    FFrame Native(Target, Ping, nullptr);
    EXPECT_EQ(Native.CodePointer, nullptr);
    Ping->Invoke(Target, Native, nullptr);
    EXPECT_EQ(Target->Calls, 2);
    EXPECT_EQ(Native.CodePointer, nullptr);
}

// Without bytecode the thunk walks NativeParamChain one parameter per read, and the frame
// reports the running native while the body runs.
TEST(NativeThunkTest, ParameterChainAdvancesByTheParametersRead)
{
    UThunkTestTarget* Target = NewTarget();
    UFunction* Shout = FunctionOf(UThunkTestTarget::StaticClass(), TEXT("Shout"));
    ASSERT_NE(Shout, nullptr);
    FParamBlock Block(Shout);
    Block.At<FString>(TEXT("Text")) = FString(TEXT("go"));
    FFrame Stack(Target, Shout, Block.Bytes);
    EXPECT_EQ(Stack.NativeParamChain, Shout->Children);
    EXPECT_EQ(Stack.Function, Shout);
    FString Result(TEXT("stale"));
    Shout->Invoke(Target, Stack, &Result);
    EXPECT_EQ(Result, FString(TEXT("go!!")));
    // The body changed its own copy only.
    EXPECT_EQ(Block.At<FString>(TEXT("Text")), FString(TEXT("go")));
    // One parameter read: the chain stands at the return value.
    EXPECT_EQ(Stack.NativeParamChain, static_cast<UField*>(Member(Shout, TEXT("ReturnValue"))));
    EXPECT_EQ(Stack.CurrentNative, nullptr);
}

// A bool parameter is read through a zeroed 32-bit temporary: any set bit of the source is
// true, a zero source is false, whatever the temporary held before.
TEST(NativeThunkTest, BoolParameterArrivesAsItsSourceByte)
{
    UThunkTestTarget* Target = NewTarget();
    UFunction* Describe = FunctionOf(UThunkTestTarget::StaticClass(), TEXT("Describe"));
    ASSERT_NE(Describe, nullptr);
    const uint8 Sources[] = {1, 0, 1};
    for (uint8 Source : Sources)
    {
        FParamBlock Block(Describe);
        std::memcpy(&Block.At<bool>(TEXT("bFlag")), &Source, 1);
        Target->bSeenFlag = Source == 0;
        Target->ProcessEvent(Describe, Block.Bytes);
        EXPECT_EQ(Target->bSeenFlag, Source != 0) << int32(Source);
    }
}

// Results are written by kind into the caller's storage, from a parameter block.
TEST(NativeThunkTest, ResultsAreWrittenByKind)
{
    UThunkTestTarget* Target = NewTarget();
    UClass* Class = UThunkTestTarget::StaticClass();

    struct FIntCase
    {
        const TCHAR* Function;
        int32 Argument;
    };

    // bool: exactly one byte, 0 or 1; the bytes after it stay.
    {
        UFunction* IsPositive = FunctionOf(Class, TEXT("IsPositive"));
        ASSERT_NE(IsPositive, nullptr);
        const FIntCase Cases[] = {{TEXT("IsPositive"), 5}, {TEXT("IsPositive"), -5}};
        for (const FIntCase& Case : Cases)
        {
            FParamBlock Block(IsPositive);
            Block.At<int32>(TEXT("Value")) = Case.Argument;
            uint8* Slot = &Block.At<uint8>(TEXT("ReturnValue"));
            Slot[0] = 0x7F;
            Slot[1] = 0xEE;
            Target->ProcessEvent(IsPositive, Block.Bytes);
            EXPECT_EQ(Slot[0], Case.Argument > 0 ? 1 : 0) << Case.Argument;
            EXPECT_EQ(Slot[1], 0xEE);
        }
    }
    // byte, float, name, object reference, struct.
    {
        FParamBlock Block(FunctionOf(Class, TEXT("LowByte")));
        Block.At<int32>(TEXT("Value")) = 0x1234;
        Target->ProcessEvent(Block.Function, Block.Bytes);
        EXPECT_EQ(Block.At<uint8>(TEXT("ReturnValue")), 0x34);
    }
    {
        FParamBlock Block(FunctionOf(Class, TEXT("Half")));
        Block.At<int32>(TEXT("Value")) = 9;
        Target->ProcessEvent(Block.Function, Block.Bytes);
        EXPECT_EQ(Block.At<float>(TEXT("ReturnValue")), 4.5f);
    }
    {
        FParamBlock Block(FunctionOf(Class, TEXT("NameOf")));
        Block.At<int32>(TEXT("Value")) = 1;
        Target->ProcessEvent(Block.Function, Block.Bytes);
        EXPECT_EQ(Block.At<FName>(TEXT("ReturnValue")), FName(TEXT("One")));
    }
    {
        FParamBlock Block(FunctionOf(Class, TEXT("Self")));
        Target->ProcessEvent(Block.Function, Block.Bytes);
        EXPECT_EQ(Block.At<UObject*>(TEXT("ReturnValue")), Target);
    }
    {
        FParamBlock Block(FunctionOf(Class, TEXT("Scaled")));
        Block.At<FVector>(TEXT("Value")) = FVector(1.0f, 2.0f, 3.0f);
        Block.At<float>(TEXT("Scale")) = 2.0f;
        Target->ProcessEvent(Block.Function, Block.Bytes);
        const FVector& Got = Block.At<FVector>(TEXT("ReturnValue"));
        EXPECT_EQ(Got.X, 2.0f);
        EXPECT_EQ(Got.Y, 4.0f);
        EXPECT_EQ(Got.Z, 6.0f);
    }
    {
        FParamBlock Block(FunctionOf(Class, TEXT("Caption")));
        Block.At<FString>(TEXT("Text")) = FString(TEXT("Lobby"));
        Block.At<FText>(TEXT("ReturnValue")) = FText::FromString(FString(TEXT("old")));
        Target->ProcessEvent(Block.Function, Block.Bytes);
        EXPECT_EQ(Block.At<FText>(TEXT("ReturnValue")).ToString(), FString(TEXT("Lobby")));
    }
}

// Strings and arrays are moved into the result storage: the storage takes over the buffer
// the body built, and what it held before is released (the sanitizer build sees a leak or
// double free otherwise).
TEST(NativeThunkTest, StringAndArrayResultsTakeOverTheReturnedBuffer)
{
    UThunkTestTarget* Target = NewTarget();
    UClass* Class = UThunkTestTarget::StaticClass();
    {
        FParamBlock Block(FunctionOf(Class, TEXT("Repeat")));
        Block.At<FString>(TEXT("Text")) = FString(TEXT("ab"));
        Block.At<int32>(TEXT("Times")) = 3;
        Block.At<FString>(TEXT("ReturnValue")) = FString(TEXT("previous value of the result storage"));
        Target->ProcessEvent(Block.Function, Block.Bytes);
        EXPECT_EQ(Block.At<FString>(TEXT("ReturnValue")), FString(TEXT("ababab")));
        EXPECT_EQ(static_cast<const void*>(Block.At<FString>(TEXT("ReturnValue")).GetCharArray().GetData()),
                  Target->ReturnedBuffer);
    }
    {
        FParamBlock Block(FunctionOf(Class, TEXT("Range")));
        Block.At<int32>(TEXT("Count")) = 4;
        Block.At<TArray<int32>>(TEXT("ReturnValue")) = TArray<int32>({9, 9});
        Target->ProcessEvent(Block.Function, Block.Bytes);
        EXPECT_EQ(Block.At<TArray<int32>>(TEXT("ReturnValue")), TArray<int32>({0, 1, 2, 3}));
        EXPECT_EQ(static_cast<const void*>(Block.At<TArray<int32>>(TEXT("ReturnValue")).GetData()),
                  Target->ReturnedArray);
    }
}

// A validated procedure runs its validation member with the same arguments; a refusal sets
// "<name>_Validate" and skips the body, whose override would otherwise run.
TEST(NativeThunkTest, ValidatedProcedureRefusesThroughTheFailureText)
{
    UFunction* ServerHeal = FunctionOf(UThunkTestTarget::StaticClass(), TEXT("ServerHeal"));
    ASSERT_NE(ServerHeal, nullptr);
    EXPECT_TRUE(ServerHeal->HasAllFunctionFlags(FUNC_Native | FUNC_Net | FUNC_NetServer | FUNC_NetValidate));

    struct FCase
    {
        bool bDerived;
        int32 Amount;
        bool bRefused;
        int32 ExpectedHealth;
    };
    const FCase Cases[] = {
        {false, 3, false, 3},
        {false, -3, true, 0},
        {true, 3, false, 30},
        {true, -3, true, 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Amount);
        SCOPED_TRACE(Case.bDerived);
        UThunkTestTarget* Target = Case.bDerived ? NewTarget<UThunkTestDerived>() : NewTarget();
        RpcValidationFailure::Clear();
        FParamBlock Block(ServerHeal);
        Block.At<int32>(TEXT("Amount")) = Case.Amount;
        Block.At<FString>(TEXT("Reason")) = FString(TEXT("repair"));
        Target->ProcessEvent(ServerHeal, Block.Bytes);
        EXPECT_EQ(Target->Health, Case.ExpectedHealth);
        ASSERT_EQ(Target->ValidatedReasons.Num(), 1);
        EXPECT_EQ(Target->ValidatedReasons[0], FString(TEXT("repair")));
        // A const reference of a procedure is a value parameter: both members get the thunk's
        // one temporary, not the caller's slot.
        EXPECT_NE(Target->ValidatedReasonAddress, static_cast<const void*>(&Block.At<FString>(TEXT("Reason"))));
        if (Case.bRefused)
        {
            EXPECT_EQ(Target->ImplementedReasonAddress, nullptr);
            ASSERT_NE(RpcValidationFailure::Get(), nullptr);
            EXPECT_EQ(FString(RpcValidationFailure::Get()), FString(TEXT("ServerHeal_Validate")));
        }
        else
        {
            EXPECT_EQ(RpcValidationFailure::Get(), nullptr);
            EXPECT_EQ(Target->ImplementedReasonAddress, Target->ValidatedReasonAddress);
        }
    }
    RpcValidationFailure::Clear();

    // The thunk never clears a failure itself: that is the receiver's job.
    RpcValidationFailure::Set(TEXT("Earlier_Validate"));
    UThunkTestTarget* Target = NewTarget();
    FParamBlock Block(ServerHeal);
    Block.At<int32>(TEXT("Amount")) = 1;
    Target->ProcessEvent(ServerHeal, Block.Bytes);
    EXPECT_EQ(Target->Health, 1);
    EXPECT_EQ(FString(RpcValidationFailure::Get()), FString(TEXT("Earlier_Validate")));
    RpcValidationFailure::Clear();
}

// A procedure declared with its implementation reaches the most derived override.
TEST(NativeThunkTest, ImplementationOfAProcedureIsReachedThroughItsOverride)
{
    UFunction* ClientNotice = FunctionOf(UThunkTestTarget::StaticClass(), TEXT("ClientNotice"));
    ASSERT_NE(ClientNotice, nullptr);
    EXPECT_FALSE(ClientNotice->HasAnyFunctionFlags(FUNC_NetValidate));
    UThunkTestTarget* Base = NewTarget();
    UThunkTestTarget* Derived = NewTarget<UThunkTestDerived>();
    for (UThunkTestTarget* Target : {Base, Derived})
    {
        FParamBlock Block(ClientNotice);
        Block.At<int32>(TEXT("Code")) = 4;
        Target->ProcessEvent(ClientNotice, Block.Bytes);
    }
    EXPECT_EQ(Base->Health, 4);
    EXPECT_EQ(Derived->Health, -4);
}

// Static functions ignore the context object; their out parameters land in the caller's
// block. One entry point registered under two names in two classes behaves the same under
// either.
TEST(NativeThunkTest, StaticFunctionsAndSharedEntryPoints)
{
    EnsureObjectSystem();
    UClass* Library = UThunkTestLibrary::StaticClass();
    UFunction* Add = FunctionOf(Library, TEXT("Add_IntInt"));
    UFunction* Split = FunctionOf(Library, TEXT("SplitInt"));
    ASSERT_NE(Add, nullptr);
    ASSERT_NE(Split, nullptr);
    EXPECT_TRUE(Add->HasAnyFunctionFlags(FUNC_Static));

    UThunkTestTarget* Unrelated = NewTarget();
    {
        FParamBlock Block(Split);
        Block.At<int32>(TEXT("Value")) = 1234;
        Unrelated->ProcessEvent(Split, Block.Bytes);
        EXPECT_EQ(Block.At<int32>(TEXT("OutHigh")), 12);
        EXPECT_EQ(Block.At<int32>(TEXT("OutLow")), 34);
    }

    // The same entry point under another name of another class, bound when that class's
    // function is made.
    UClass* Other = UThunkTestTarget::StaticClass();
    RegisterNativeByName(Other, "IntegerAddEqual", Add->Func);
    UFunction* Alias = NewObject<UFunction>(Other, UFunction::StaticClass(), FName(TEXT("IntegerAddEqual")));
    Alias->FunctionFlags = FUNC_Native;
    CreatePropertyOfType(Alias, FName(TEXT("ReturnValue")), VtReflection::TPropertyTypeOf<int32>::Type, 0,
                         CPF_Parm | CPF_OutParm | CPF_ReturnParm);
    CreatePropertyOfType(Alias, FName(TEXT("B")), VtReflection::TPropertyTypeOf<int32>::Type, 0, CPF_Parm);
    CreatePropertyOfType(Alias, FName(TEXT("A")), VtReflection::TPropertyTypeOf<int32>::Type, 0, CPF_Parm);
    Alias->StaticLink(true);
    Alias->Bind();
    ASSERT_EQ(Alias->Func, Add->Func);

    const int32 Pairs[][2] = {{2, 3}, {-7, 7}, {100, -1}};
    for (const auto& Pair : Pairs)
    {
        FParamBlock Direct(Add);
        Direct.At<int32>(TEXT("A")) = Pair[0];
        Direct.At<int32>(TEXT("B")) = Pair[1];
        Unrelated->ProcessEvent(Add, Direct.Bytes);
        FParamBlock Shared(Alias);
        Shared.At<int32>(TEXT("A")) = Pair[0];
        Shared.At<int32>(TEXT("B")) = Pair[1];
        Unrelated->ProcessEvent(Alias, Shared.Bytes);
        EXPECT_EQ(Direct.At<int32>(TEXT("ReturnValue")), Pair[0] + Pair[1]);
        EXPECT_EQ(Shared.At<int32>(TEXT("ReturnValue")), Pair[0] + Pair[1]);
    }
}

// Damaged bytecode may pass a constant where a reference parameter needs a variable: the
// body then gets a default value of its own instead of a null reference, and the call and
// the statement after it still decode.
TEST(NativeThunkTest, ReferenceArgumentWithoutStorageGetsAValueOfItsOwn)
{
    UThunkTestTarget* Target = NewTarget();
    UFunction* Describe = FunctionOf(UThunkTestTarget::StaticClass(), TEXT("Describe"));
    ASSERT_NE(Describe, nullptr);
    FScriptFrame Script;
    FCode Code;
    Code.Op(Op::IntConst).Int(4).Op(Op::True).Op(Op::ByteConst).Op(1);
    Code.Op(Op::StringConst).Str("x").Op(Op::NameConst).Name(FName()).Op(Op::Self);
    Code.Op(Op::IntConst).Int(50);
    Code.Op(Op::LocalVariable).Ptr(Script.TextProperty);
    Code.Op(Op::EndFunctionParms);
    Code.Op(Op::Nothing);
    Script.Owner->Script = Code.Bytes;

    FLocals Locals;
    FFrame Stack(Target, Script.Owner, &Locals);
    int32 Result = 0;
    Describe->Invoke(Target, Stack, &Result);
    EXPECT_EQ(Result, 8);
    EXPECT_EQ(Target->SeenObject, Target);
    EXPECT_EQ(Locals.Text, FString(TEXT("x!")));
    EXPECT_EQ(Locals.Total, 0);
    EXPECT_EQ(*Stack.CodePointer, Op::Nothing);
}
