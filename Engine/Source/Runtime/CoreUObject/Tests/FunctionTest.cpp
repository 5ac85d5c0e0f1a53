// Reflected functions: objects built from declarations, parameter layout, binding to natives
// and the stored form.
#include "FunctionTestArchives.h"

#include "Containers/StringConv.h"
#include "Internationalization/Text.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>

// Reflected test class whose three methods are registered with reflection by the
// VT_IMPLEMENT_CLASS below; Mix gets FUNC_Net and named parameters, and Ping and Count get no
// flags.
class UFuncTestWidget : public UObject
{
    VT_DECLARE_CLASS(UFuncTestWidget, UObject, 0, 0, "/Script/FunctionTests", "Game")
public:
    explicit UFuncTestWidget(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Pings = 0;

    void Ping() { ++Pings; }
    int32 Count() const { return Pings; }
    // Gives the layout tests one of each parameter kind: an int32 by value, a const reference
    // string, a non-const reference bool used as an output, and a double, plus a float return. The
    // bool is set from whether Label is non-empty, and the result is Amount times Scale narrowed
    // to float; for example, 3 and 0.5 give 1.5f.
    float Mix(int32 Amount, const FString& Label, bool& bFlag, double Scale)
    {
        bFlag = Label.Len() > 0;
        return float(Amount * Scale);
    }
};

// Declares no functions of its own, so only a lookup that walks the super chain finds the widget's
// functions from here.
class UFuncTestDerived : public UFuncTestWidget
{
    VT_DECLARE_CLASS(UFuncTestDerived, UFuncTestWidget, 0, 0, "/Script/FunctionTests", "Game")
public:
    explicit UFuncTestDerived(const FObjectInitializer& ObjectInitializer) : UFuncTestWidget(ObjectInitializer) {}
};

VT_IMPLEMENT_CLASS(UFuncTestWidget, UObject,
    VT_FUNCTION(Ping, 0)
    VT_FUNCTION(Count, 0)
    VT_FUNCTION(Mix, FUNC_Net, "Amount", "Label", "bFlag", "Scale"))
VT_IMPLEMENT_CLASS(UFuncTestDerived, UObject)

namespace
{
// Registration of queued classes and StaticUObjectInit run only on the first call, while
// compiled-in registrations are processed on every call; calling this first lets any test run
// first.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

// The false argument keeps the search to UFuncTestWidget itself, without walking supers.
UFunction* FindDeclared(const TCHAR* Name)
{
    EnsureObjectSystem();
    return UFuncTestWidget::StaticClass()->FindFunctionByName(FName(Name), false);
}

// The properties of a function's member list, in order.
TArray<UProperty*> MembersOf(const UStruct* Struct)
{
    TArray<UProperty*> Members;
    // Walks the child list through Next and skips fields that are not properties, so the result
    // keeps link order.
    for (UField* Field = Struct->Children; Field; Field = Field->Next)
    {
        if (UProperty* Property = Cast<UProperty>(Field))
        {
            Members.Add(Property);
        }
    }
    return Members;
}

// One member for MakeFunction: the property type to create and its property flags, such as
// CPF_Parm or none for a local.
struct FMemberSpec
{
    const FPropertyType* Type;
    uint64 Flags;
};

// A function under the transient package whose members are Members, in order, linked.
UFunction* MakeFunction(uint32 FunctionFlags, std::initializer_list<FMemberSpec> Members)
{
    EnsureObjectSystem();
    UFunction* Function = NewObject<UFunction>(GetTransientPackageObject(), UFunction::StaticClass());
    Function->FunctionFlags = FunctionFlags;
    const FMemberSpec* Specs = Members.begin();
    // Members are created last to first so that, with each new property going to the head of the
    // child list, the linked list ends up in the order given, which MembersOf and the index checks
    // in the tests rely on.
    for (int32 Index = int32(Members.size()) - 1; Index >= 0; --Index)
    {
        // Names come from the original index, so Member0 is always the first spec whatever the
        // creation order.
        UProperty* Property = CreatePropertyOfType(Function, FName(*FString::Printf(TEXT("Member%d"), Index)),
                                                   *Specs[Index].Type, 0, Specs[Index].Flags);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(Property, nullptr);
    }
    // Linking fills in the derived members the tests read: ParamCount, ParamBlockSize,
    // ReturnOffset and LocalsToInit.
    Function->StaticLink(true);
    return Function;
}

// Returns the address of the static type descriptor for T, for use in FMemberSpec.
template <class T>
const FPropertyType* TypeOf()
{
    return &VtReflection::TPropertyTypeOf<T>::Type;
}

// Each handler is a distinct function, so comparing Func with their addresses shows which one Bind
// chose.
int32 GHandlerCalls = 0;
void HandlerA(UObject*, FFrame&, void*) { ++GHandlerCalls; }
void HandlerB(UObject*, FFrame&, void*) { GHandlerCalls += 10; }
void HandlerC(UObject*, FFrame&, void*) { GHandlerCalls += 100; }
} // namespace

TEST(FunctionTest, DeclaredFunctionsBecomeMembersOfTheirClass)
{
    EnsureObjectSystem();
    UClass* Class = UFuncTestWidget::StaticClass();
    const FClassDeclarations* Declarations = FindClassDeclarations(Class);
    ASSERT_NE(Declarations, nullptr);

    for (const TCHAR* Name : {TEXT("Ping"), TEXT("Count"), TEXT("Mix")})
    {
        UFunction* Function = Class->FindFunctionByName(FName(Name), false);
        ASSERT_NE(Function, nullptr);
        EXPECT_EQ(Function->GetOuter(), Class);
        EXPECT_EQ(Function->GetOwnerClass(), Class);
        // The names are declared only on the widget, so UObject's own lookup must find none of
        // them.
        EXPECT_EQ(UObject::StaticClass()->FindFunctionByName(FName(Name)), nullptr);
        // Calling the UStruct version explicitly must reach the same function object as the class
        // lookup above.
        EXPECT_EQ(Class->UStruct::FindFunctionByName(FName(Name)), Function);
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Native));
        // Declarations are keyed by narrow strings, so the object's wide name is converted before
        // the lookup.
        const FFunctionDeclaration* Declaration = Declarations->FindFunction(FWideToAnsi(*Function->GetName()).Get());
        ASSERT_NE(Declaration, nullptr);
        EXPECT_EQ(Function->Func, Declaration->NativeHandler);
        EXPECT_EQ(Function->ParamBlockSize, Declaration->ParameterBlockSize);
        EXPECT_EQ(Function->ReturnOffset, Declaration->ReturnValueOffset);
    }
    // Found through the super chain from a derived class.
    EXPECT_EQ(UFuncTestDerived::StaticClass()->FindFunctionByName(FName(TEXT("Mix"))),
              Class->FindFunctionByName(FName(TEXT("Mix"))));
    EXPECT_EQ(UFuncTestDerived::StaticClass()->FindFunctionByName(FName(TEXT("Mix")), false), nullptr);
}

TEST(FunctionTest, ParametersStandInDeclarationOrderWithTheirLayout)
{
    UFunction* Mix = FindDeclared(TEXT("Mix"));
    ASSERT_NE(Mix, nullptr);
    const FFunctionDeclaration* Declaration = FindClassDeclarations(UFuncTestWidget::StaticClass())->FindFunction("Mix");
    ASSERT_NE(Declaration, nullptr);

    const TArray<UProperty*> Members = MembersOf(Mix);
    // Mix's four declared parameters plus its return value give five members, in declaration order
    // with the return value last.
    ASSERT_EQ(Members.Num(), Declaration->Parameters.Num());
    EXPECT_EQ(Mix->ParamCount, 5);
    for (int32 Index = 0; Index < Members.Num(); ++Index)
    {
        SCOPED_TRACE(Index);
        const FParameterDeclaration& Parameter = Declaration->Parameters[Index];
        EXPECT_EQ(Members[Index]->GetName(), FString(FAnsiToWide(Parameter.Name).Get()));
        EXPECT_EQ(Members[Index]->Offset, Parameter.Offset);
        // HasAll rather than equality, so the members may carry flags beyond those in the
        // declaration.
        EXPECT_TRUE(Members[Index]->HasAllPropertyFlags(Parameter.PropertyFlags));
        EXPECT_EQ(Members[Index]->GetOuter(), Mix);
    }
    // bFlag is a non-const reference, so it is an output passed by reference; Label, at index 1,
    // is a const reference and so gets CPF_ConstParm.
    EXPECT_TRUE(Members[2]->HasAllPropertyFlags(CPF_Parm | CPF_OutParm | CPF_ReferenceParm));
    EXPECT_TRUE(Members[1]->HasAllPropertyFlags(CPF_Parm | CPF_ConstParm));
    EXPECT_EQ(Mix->FindReturnParam(), Members[4]);
    EXPECT_EQ(Mix->ReturnOffset, Members[4]->Offset);
    // The block ends where the return value ends, so nothing is laid out after the return value.
    EXPECT_EQ(Mix->ParamBlockSize, Members[4]->Offset + Members[4]->ElementSize);
    EXPECT_TRUE(Mix->HasAllFunctionFlags(FUNC_Net | FUNC_Native));

    UFunction* Ping = FindDeclared(TEXT("Ping"));
    ASSERT_NE(Ping, nullptr);
    EXPECT_EQ(Ping->ParamCount, 0);
    EXPECT_EQ(Ping->ParamBlockSize, 0);
    // 0xFFFF is the ReturnOffset used when there is no return value.
    EXPECT_EQ(Ping->ReturnOffset, 0xFFFF);
    EXPECT_EQ(Ping->FindReturnParam(), nullptr);

    UFunction* Count = FindDeclared(TEXT("Count"));
    ASSERT_NE(Count, nullptr);
    EXPECT_EQ(Count->ParamCount, 1);
    // Count's only member is its int32 return value, at offset 0, making a four-byte block.
    EXPECT_EQ(Count->ReturnOffset, 0);
    EXPECT_EQ(Count->ParamBlockSize, 4);
    ASSERT_NE(Count->FindReturnParam(), nullptr);
    EXPECT_EQ(Count->FindReturnParam()->GetName(), FString(TEXT("ReturnValue")));
}

TEST(FunctionTest, LayoutOfParametersAndLocals)
{
    const uint64 Parm = CPF_Parm;
    const uint64 Ret = CPF_Parm | CPF_OutParm | CPF_ReturnParm;
    // A member with no flags at all is a local, not a parameter.
    const uint64 Local = 0;

    // Only the return value.
    UFunction* OnlyReturn = MakeFunction(0, {{TypeOf<double>(), Ret}});
    // A lone double return value sits at offset 0 and fills an eight-byte block.
    EXPECT_EQ(OnlyReturn->ParamCount, 1);
    EXPECT_EQ(OnlyReturn->ReturnOffset, 0);
    EXPECT_EQ(OnlyReturn->ParamBlockSize, 8);

    // The first local ends the parameters; a later return flag is not a parameter.
    UFunction* LocalFirst = MakeFunction(0, {{TypeOf<int32>(), Parm}, {TypeOf<int32>(), Local}, {TypeOf<int32>(), Ret}});
    // Counting stops at Member1, the first member without CPF_Parm, so the return flags on Member2
    // are never seen: one parameter, a four-byte block and no return value.
    EXPECT_EQ(LocalFirst->ParamCount, 1);
    EXPECT_EQ(LocalFirst->ParamBlockSize, 4);
    EXPECT_EQ(LocalFirst->ReturnOffset, 0xFFFF);
    EXPECT_EQ(LocalFirst->FindReturnParam(), nullptr);

    // Locals that need construction: only found with the has-defaults flag.
    const std::initializer_list<FMemberSpec> WithLocals = {
        {TypeOf<int32>(), Parm}, {TypeOf<int32>(), Local}, {TypeOf<FText>(), Local}, {TypeOf<FText>(), Local}};
    UFunction* NoDefaults = MakeFunction(0, WithLocals);
    const TArray<UProperty*> NoDefaultsMembers = MembersOf(NoDefaults);
    ASSERT_EQ(NoDefaultsMembers.Num(), 4);
    // These two asserts guard the premise: the int32 local needs no construction, and the FText
    // local does.
    ASSERT_TRUE(NoDefaultsMembers[1]->HasAnyPropertyFlags(CPF_ZeroConstructor));
    ASSERT_FALSE(NoDefaultsMembers[2]->HasAnyPropertyFlags(CPF_ZeroConstructor));
    // Without FUNC_HasDefaults no list of locals to initialise is built, even though FText locals
    // exist.
    EXPECT_EQ(NoDefaults->LocalsToInit, nullptr);

    UFunction* HasDefaults = MakeFunction(FUNC_HasDefaults, WithLocals);
    EXPECT_EQ(HasDefaults->ParamCount, 1);
    // With the flag, the list starts at Member2, the first local that is not zero-constructible;
    // the int32 at Member1 is skipped.
    EXPECT_EQ(HasDefaults->LocalsToInit, MembersOf(HasDefaults)[2]);

    // A float local is zero-constructible, so even with the flag there is nothing to initialise.
    UFunction* ZeroLocals = MakeFunction(FUNC_HasDefaults, {{TypeOf<int32>(), Parm}, {TypeOf<float>(), Local}});
    EXPECT_EQ(ZeroLocals->LocalsToInit, nullptr);

    // Recomputing clears what a previous layout found.
    HasDefaults->FunctionFlags &= ~FUNC_HasDefaults;
    // After the flag is cleared, recomputing resets LocalsToInit to null rather than keeping the
    // pointer from the earlier layout.
    HasDefaults->ComputeParamLayout();
    EXPECT_EQ(HasDefaults->LocalsToInit, nullptr);
}

TEST(FunctionTest, BindTakesTheFirstNativeOfThatName)
{
    EnsureObjectSystem();
    UClass* Class = UFuncTestWidget::StaticClass();
    // Two natives are registered under one name; the test expects Bind to pick the one added
    // first.
    Class->AddNativeFunction("BoundTwice", &HandlerA);
    Class->AddNativeFunction("BoundTwice", &HandlerB);

    UFunction* Twice = NewObject<UFunction>(Class, UFunction::StaticClass(), FName(TEXT("BoundTwice")));
    Twice->FunctionFlags = FUNC_Native;
    Twice->Bind();
    EXPECT_EQ(Twice->Func, &HandlerA);

    // No native of that name: Func stays as it was.
    UFunction* Missing = NewObject<UFunction>(Class, UFunction::StaticClass(), FName(TEXT("NeverRegistered")));
    Missing->FunctionFlags = FUNC_Native;
    Missing->Bind();
    // A new UFunction starts with a null Func, and Bind leaves whatever value Func already holds
    // when no native matches, as the HandlerC case shows.
    EXPECT_EQ(Missing->Func, nullptr);
    Missing->Func = &HandlerC;
    Missing->Bind();
    EXPECT_EQ(Missing->Func, &HandlerC);

    // Without the native flag the interpreter entry is taken, even when a native exists.
    FNativeFuncPtr SavedEntry = GScriptFunctionEntry;
    GScriptFunctionEntry = &HandlerC;
    // Same name as the registered natives, but FUNC_Native is not set, so Bind takes
    // GScriptFunctionEntry.
    UFunction* Script = NewObject<UFunction>(Class, UFunction::StaticClass(), FName(TEXT("BoundTwice")));
    Script->Bind();
    EXPECT_EQ(Script->Func, &HandlerC);
    GScriptFunctionEntry = SavedEntry;
}

TEST(FunctionTest, StoredFormCarriesDerivedMembersOnlyForDuplication)
{
    // Two int32 members: the parameter at offset 0 and the return value at 4, so the block is 8
    // bytes and ReturnOffset is 4.
    UFunction* Source = MakeFunction(FUNC_Net, {{TypeOf<int32>(), CPF_Parm}, {TypeOf<int32>(), CPF_Parm | CPF_OutParm | CPF_ReturnParm}});
    Source->ReplicationOffset = 7;
    ASSERT_EQ(Source->ParamCount, 2);
    // Derived members that disagree with the members: only duplication carries them.
    Source->ParamCount = 9;
    Source->ParamBlockSize = 99;

    for (const bool bDuplicate : {false, true})
    {
        SCOPED_TRACE(bDuplicate);
        TArray<uint8> Bytes;
        FRawObjectWriter Writer(Bytes);
        // The writer and the reader get the same port flags so that both agree on which members
        // are in the stream.
        Writer.SetPortFlags(bDuplicate ? uint32(PORT_Duplicate) : 0u);
        Source->Serialize(Writer);
        EXPECT_TRUE(Writer.ContainsCode());

        UFunction* Loaded = NewObject<UFunction>(GetTransientPackageObject(), UFunction::StaticClass());
        FRawObjectReader Reader(Bytes);
        Reader.SetPortFlags(bDuplicate ? uint32(PORT_Duplicate) : 0u);
        Loaded->Serialize(Reader);
        EXPECT_FALSE(Reader.HasError());
        // The reader must consume exactly the bytes that were written, no more and no fewer.
        EXPECT_EQ(Reader.GetPosition(), Bytes.Num());
        EXPECT_EQ(Loaded->FunctionFlags, uint32(FUNC_Net));
        EXPECT_EQ(Loaded->ReplicationOffset, 7);
        // The raw archives store member addresses, so the loaded function points at Source's own
        // member objects.
        EXPECT_EQ(Loaded->Children, Source->Children);
        // Without duplication the count and size are recomputed from the two members as 2 and 8;
        // with it the stored 9 and 99 come back.
        EXPECT_EQ(Loaded->ParamCount, bDuplicate ? 9 : 2);
        EXPECT_EQ(Loaded->ParamBlockSize, bDuplicate ? 99 : 8);
        EXPECT_EQ(Loaded->ReturnOffset, 4);
    }

    // Without the network flag the replication offset is not stored.
    UFunction* Local = MakeFunction(0, {});
    Local->ReplicationOffset = 7;
    TArray<uint8> NetBytes;
    TArray<uint8> LocalBytes;
    FRawObjectWriter NetWriter(NetBytes);
    FRawObjectWriter LocalWriter(LocalBytes);
    UFunction* Net = MakeFunction(FUNC_Net, {});
    Net->ReplicationOffset = 7;
    Net->Serialize(NetWriter);
    Local->Serialize(LocalWriter);
    // The extra two bytes are the replication offset, which is written only when FUNC_Net is set.
    EXPECT_EQ(NetBytes.Num() - LocalBytes.Num(), 2);
}
