// Property values from text: member assignments with subscripts and array operations, the
// Name=Value parameter string of an object, and console calls of functions by name.
#include "UObject/DefaultPropertiesImport.h"

#include "Misc/OutputDevice.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyDelegate.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

// A reflected struct with a dynamic array, a fixed array, a scalar and a string, which the
// subscript and array-operation parsing treat differently. The tests pass its address as raw
// bytes, and the reflected struct describes the layout.
struct FDefPropsHolder
{
    TArray<int32> Numbers;
    // Exactly two elements, so subscript 2 is the first one out of bounds, as the "(2/2)" message
    // in the cases shows.
    int32 Fixed[2] = {0, 0};
    int32 Single = 0;
    FString Text;
};
// The importer finds members by the names registered here; a name not in this list, such as
// "Nope", is reported as an unknown property.
VT_REFLECTED_STRUCT(FDefPropsHolder)
VT_IMPLEMENT_STRUCT(FDefPropsHolder, "/Script/DefPropsTests", 0,
    VT_PROPERTY(Numbers, CPF_Edit)
    VT_PROPERTY(Fixed, CPF_Edit)
    VT_PROPERTY(Single, CPF_Edit)
    VT_PROPERTY(Text, CPF_Edit))

class UDefPropsConsole : public UObject
{
    // Level and Title are the targets for ImportPropertiesFromParameters; the four functions are
    // the targets for CallFunctionByNameWithArguments. Calls and Total record every invocation, so
    // a test can tell whether a call happened and which arguments arrived.
    VT_DECLARE_CLASS(UDefPropsConsole, UObject, 0, 0, "/Script/DefPropsTests", "Game")
public:
    explicit UDefPropsConsole(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Level = 0;
    FString Title;

    int32 Calls = 0;
    int32 Total = 0;
    FString LastNote;
    UDefPropsConsole* LastWho = nullptr;

    void Accumulate(int32 Amount, const FString& Note)
    {
        ++Calls;
        Total += Amount;
        LastNote = Note;
    }
    // Adds A * 10 + B, so the argument order shows in Total: "Pair 3, 4" adds 34, not 43.
    void Pair(int32 A, int32 B)
    {
        ++Calls;
        Total += A * 10 + B;
    }
    // Registered below without FUNC_Exec, so a console call reaches it only when forced.
    void Hidden(int32 A)
    {
        ++Calls;
        Total += A;
    }
    // Who is an object of this same class, so the executor object passed to the console call can
    // fill it in place of text.
    void Greet(UDefPropsConsole* Who, int32 Times)
    {
        ++Calls;
        LastWho = Who;
        Total += Times;
    }
};

// The parameter names listed here are the ones that appear in the "Bad or missing property"
// messages.
VT_IMPLEMENT_CLASS(UDefPropsConsole, UObject,
    VT_PROPERTY(Level, CPF_Edit)
    VT_PROPERTY(Title, CPF_Edit)
    VT_FUNCTION(Accumulate, FUNC_Exec, "Amount", "Note")
    VT_FUNCTION(Pair, FUNC_Exec, "A", "B")
    VT_FUNCTION(Hidden, 0, "A")
    VT_FUNCTION(Greet, FUNC_Exec, "Who", "Times"))

namespace
{
// Called at the start of every test, directly or through NewConsoleObject, so that each test also
// works alone. The one-time initialization runs only when the object system is not yet up. The
// class build and struct lookup run on every call.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    UDefPropsConsole::StaticBuildClass();
    GetReflectedStruct<FDefPropsHolder>();
}

// Truncates each character to char, which is enough for the ASCII texts used here; the result only
// labels gtest failures.
std::string Narrow(const FString& Text)
{
    std::string Result;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        Result += char(Text[Index]);
    }
    return Result;
}

// Records every write as one line plus its verbosity, in parallel arrays: index i of Lines and
// index i of Verbosities belong to the same write.
class FLines final : public FOutputDevice
{
public:
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName&) override
    {
        Lines.Add(FString(Text));
        Verbosities.Add(Verbosity);
    }
    // Puts a newline after every line, including the last one; used only in failure messages.
    FString Joined() const
    {
        FString All;
        for (const FString& Line : Lines)
        {
            All += Line;
            All += TEXT("\n");
        }
        return All;
    }
    TArray<FString> Lines;
    TArray<ELogVerbosity::Type> Verbosities;
};

// Lets the case tables write expected arrays as braced lists.
TArray<int32> Ints(std::initializer_list<int32> Values)
{
    TArray<int32> Result;
    for (int32 Value : Values)
    {
        Result.Add(Value);
    }
    return Result;
}

// One assignment into a fresh holder; returns the remaining text.
FString Assign(FDefPropsHolder& Holder, const TCHAR* Text, FLines& Warn)
{
    // A fresh list on each call, so the redundant-assignment check cannot trigger across cases
    // that use this helper.
    TArray<FDefinedProperty> Defined;
    const TCHAR* End = ImportMemberAssignment(Text, reinterpret_cast<uint8*>(&Holder),
                                              GetReflectedStruct<FDefPropsHolder>(), nullptr, 0, &Warn, Defined);
    // A null end pointer becomes the text "<null>", so it can still be compared as an FString with
    // a case's expected remainder.
    return End != nullptr ? FString(End) : FString(TEXT("<null>"));
}

// Each call creates a distinct object in the transient package; ConsoleCallPassesExecutor relies
// on that to get two of them.
UDefPropsConsole* NewConsoleObject()
{
    EnsureObjectSystem();
    return NewObject<UDefPropsConsole>(GetTransientPackageObject(), UDefPropsConsole::StaticClass());
}
} // namespace

// Each case starts from Numbers {1, 2}, Fixed {0, 0} and Single 0, and checks every field, the one
// warning or its absence, and the unparsed remainder. For example, "Numbers[3]=5" grows {1, 2} to
// four elements, with the new slot 2 left at zero, giving {1, 2, 0, 5}.
TEST(DefaultPropertiesImport, SubscriptsInAndOutOfBounds)
{
    EnsureObjectSystem();
    struct FCase
    {
        const TCHAR* Text;
        TArray<int32> Numbers;
        int32 Fixed0;
        int32 Fixed1;
        int32 Single;
        const TCHAR* Message; // null: no message
        // When this is null, the remainder check below is skipped.
        const TCHAR* Rest;
    };
    // One call parses one assignment and stops at a comma or other trailer, so
    // "Numbers(0)=9,Single=1" leaves Single at 0 and returns ",Single=1". "Fixed[1=7" treats its
    // subscript as 0, so it sets Fixed[0] to 7. "Single[-1]=6" drops the bad subscript and sets
    // Single to 6. Too-large or out-of-bound subscripts leave all values unchanged and stop before
    // "=".
    const FCase Cases[] = {
        // A dynamic array grows to hold the subscript.
        {TEXT("Numbers[3]=5"), Ints({1, 2, 0, 5}), 0, 0, 0, nullptr, TEXT("")},
        {TEXT("Numbers(0)=9,Single=1"), Ints({9, 2}), 0, 0, 0, nullptr, TEXT(",Single=1")},
        {TEXT("Fixed[1]=4"), Ints({1, 2}), 0, 4, 0, nullptr, TEXT("")},
        // Text may not grow a dynamic array without limit.
        {TEXT("Numbers[2000000000]=5"), Ints({1, 2}), 0, 0, 0,
         TEXT("Array default property subscript too large (2000000000): Numbers[2000000000]=5"), TEXT("=5")},
        {TEXT("Numbers[2147483647]=5"), Ints({1, 2}), 0, 0, 0,
         TEXT("Array default property subscript too large (2147483647): Numbers[2147483647]=5"), TEXT("=5")},
        // Either closing bracket ends either opening one.
        {TEXT("Fixed(1]=3"), Ints({1, 2}), 0, 3, 0, nullptr, TEXT("")},
        {TEXT("Fixed[2]=1"), Ints({1, 2}), 0, 0, 0, TEXT("Out of bound array default property (2/2): Fixed[2]=1"),
         TEXT("=1")},
        // A subscript that is not a number is reported and then counts as none.
        {TEXT("Single[-1]=6"), Ints({1, 2}), 0, 0, 6, TEXT("Invalid subscript in default properties: [-1]=6"),
         TEXT("")},
        {TEXT("Fixed[]=7"), Ints({1, 2}), 7, 0, 0, TEXT("Invalid subscript in default properties: []=7"), TEXT("")},
        // An unclosed subscript is reported and counts as 0.
        {TEXT("Fixed[1=7"), Ints({1, 2}), 7, 0, 0, TEXT("Missing ')' in default properties subscript: [1=7"),
         TEXT("")},
        {TEXT("Single[0] 5"), Ints({1, 2}), 0, 0, 0, TEXT("Missing '=' in default properties assignment: Single[0] 5"),
         TEXT("")},
        {TEXT("Nope=1"), Ints({1, 2}), 0, 0, 0, TEXT("Unknown property in DefPropsHolder: Nope=1 "), TEXT("=1")},
        {TEXT("Single=abc"), Ints({1, 2}), 0, 0, 0, TEXT("Invalid property value in defaults: Single=abc"),
         TEXT("abc")},
        // An empty value assigns nothing.
        {TEXT("Single=,Fixed[0]=1"), Ints({1, 2}), 0, 0, 0, nullptr, TEXT(",Fixed[0]=1")},
        {TEXT("Single= )"), Ints({1, 2}), 0, 0, 0, nullptr, TEXT(")")},
        {TEXT("  \tSingle = 8"), Ints({1, 2}), 0, 0, 8, nullptr, TEXT("")},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh holder per case, so no case sees another case's writes.
        FDefPropsHolder Holder;
        Holder.Numbers = Ints({1, 2});
        FLines Warn;
        const FString Rest = Assign(Holder, Case.Text, Warn);
        const std::string Label = Narrow(FString(Case.Text));
        EXPECT_EQ(Holder.Numbers, Case.Numbers) << Label;
        EXPECT_EQ(Holder.Fixed[0], Case.Fixed0) << Label;
        EXPECT_EQ(Holder.Fixed[1], Case.Fixed1) << Label;
        EXPECT_EQ(Holder.Single, Case.Single) << Label;
        if (Case.Message == nullptr)
        {
            EXPECT_EQ(Warn.Lines.Num(), 0) << Label << ": " << Narrow(Warn.Joined());
        }
        else
        {
            // ASSERT rather than EXPECT, so that Lines[0] is never read when no line was written.
            ASSERT_EQ(Warn.Lines.Num(), 1) << Label << ": " << Narrow(Warn.Joined());
            EXPECT_EQ(Warn.Lines[0], FString(Case.Message)) << Label;
            EXPECT_EQ(Warn.Verbosities[0], ELogVerbosity::Warning) << Label;
        }
        if (Case.Rest != nullptr)
        {
            EXPECT_EQ(Rest, FString(Case.Rest)) << Label;
        }
    }
}

// A single Defined list is shared by all five calls. It records each property element once
// assigned, so the second Single and the second Fixed[1] are rejected as redundant and their first
// values stay. Fixed[0] and Fixed[1] count as separate elements.
TEST(DefaultPropertiesImport, SecondAssignmentToAnElementIsRedundant)
{
    EnsureObjectSystem();
    UScriptStruct* Struct = GetReflectedStruct<FDefPropsHolder>();
    FDefPropsHolder Holder;
    FLines Warn;
    TArray<FDefinedProperty> Defined;
    const TCHAR* Texts[] = {TEXT("Single=1"), TEXT("Fixed[0]=2"), TEXT("Fixed[1]=3"), TEXT("Single=4"),
                            TEXT("Fixed[1]=5")};
    for (const TCHAR* Text : Texts)
    {
        ImportMemberAssignment(Text, reinterpret_cast<uint8*>(&Holder), Struct, nullptr, 0, &Warn, Defined);
    }
    EXPECT_EQ(Holder.Single, 1);
    EXPECT_EQ(Holder.Fixed[0], 2);
    EXPECT_EQ(Holder.Fixed[1], 3);
    ASSERT_EQ(Warn.Lines.Num(), 2) << Narrow(Warn.Joined());
    EXPECT_EQ(Warn.Lines[0], FString(TEXT("redundant data: Single=4")));
    EXPECT_EQ(Warn.Lines[1], FString(TEXT("redundant data: Fixed[1]=5")));
}

// Each case starts from {3, 4, 3}. Remove(3) drops every matching element, leaving {4}.
// RemoveIndex() with no index removes element 0, leaving {4, 3}. RemoveIndex(7) is past the end
// and changes nothing, with no message. A value that fails to parse is a Warning for Add but an
// Error for Remove.
TEST(DefaultPropertiesImport, ArrayOperations)
{
    EnsureObjectSystem();
    struct FCase
    {
        const TCHAR* Text;
        TArray<int32> Expected;
        const TCHAR* Message; // null: no message
        ELogVerbosity::Type Verbosity;
        const TCHAR* Rest;
    };
    // Filler verbosity for cases with no message; the verbosity is checked only when a message is
    // expected.
    const ELogVerbosity::Type Warning = ELogVerbosity::Warning;
    const FCase Cases[] = {
        {TEXT("Numbers.Add(8),Single=1"), Ints({3, 4, 3, 8}), nullptr, Warning, TEXT(",Single=1")},
        {TEXT("Numbers.Add ( 8 ) "), Ints({3, 4, 3, 8}), nullptr, Warning, TEXT(" ")},
        // The appended element stays when its value does not parse.
        {TEXT("Numbers.Add(x)"), Ints({3, 4, 3, 0}),
         TEXT("Unable to parse parameter value 'x)' in defaultproperties array operation: Numbers.Add(x)"), Warning,
         TEXT("x)")},
        {TEXT("Numbers.Remove(3)"), Ints({4}), nullptr, Warning, TEXT("")},
        {TEXT("Numbers.Remove(9)"), Ints({3, 4, 3}), TEXT("Numbers.Remove(): Value not found in array"), Warning,
         TEXT("")},
        {TEXT("Numbers.Remove(y)"), Ints({3, 4, 3}),
         TEXT("Unable to parse parameter value 'y)' in defaultproperties array operation: Numbers.Remove(y)"),
         ELogVerbosity::Error, TEXT("y)")},
        {TEXT("Numbers.RemoveIndex(1)"), Ints({3, 3}), nullptr, Warning, TEXT("")},
        {TEXT("Numbers.RemoveIndex(7)"), Ints({3, 4, 3}), nullptr, Warning, TEXT("")},
        {TEXT("Numbers.RemoveIndex()"), Ints({4, 3}), nullptr, Warning, TEXT("")},
        {TEXT("Numbers.RemoveIndex(1"), Ints({3, 4, 3}), nullptr, Warning, TEXT("")},
        {TEXT("Numbers.Empty()"), Ints({}), nullptr, Warning, TEXT("")},
        // Without "(" the operation stops after the character in its place.
        {TEXT("Numbers.Add 8"), Ints({3, 4, 3}), nullptr, Warning, TEXT("")},
        // Operations belong to arrays and multicast delegates only.
        {TEXT("Single.Add(1)"), Ints({3, 4, 3}), nullptr, Warning, TEXT("(1)")},
    };
    for (const FCase& Case : Cases)
    {
        FDefPropsHolder Holder;
        Holder.Numbers = Ints({3, 4, 3});
        FLines Warn;
        const FString Rest = Assign(Holder, Case.Text, Warn);
        const std::string Label = Narrow(FString(Case.Text));
        EXPECT_EQ(Holder.Numbers, Case.Expected) << Label;
        // Single stays 0 in every case: nothing after the operation is parsed, and "Single.Add(1)"
        // assigns nothing.
        EXPECT_EQ(Holder.Single, 0) << Label;
        EXPECT_EQ(Rest, FString(Case.Rest)) << Label;
        if (Case.Message == nullptr)
        {
            EXPECT_EQ(Warn.Lines.Num(), 0) << Label << ": " << Narrow(Warn.Joined());
        }
        else
        {
            ASSERT_EQ(Warn.Lines.Num(), 1) << Label << ": " << Narrow(Warn.Joined());
            EXPECT_EQ(Warn.Lines[0], FString(Case.Message)) << Label;
            EXPECT_EQ(Warn.Verbosities[0], Case.Verbosity) << Label;
        }
    }
}

// The leading "-" on "-Level" still matches the property, and the quoted value keeps its blank.
TEST(DefaultPropertiesImport, ParametersAssignNamedProperties)
{
    UDefPropsConsole* Object = NewConsoleObject();
    ImportPropertiesFromParameters(Object, TEXT("-Level=7 Title=\"Grand Boss\""));
    EXPECT_EQ(Object->Level, 7);
    EXPECT_EQ(Object->Title, FString(TEXT("Grand Boss")));

    // Missing keys and a null parameter string leave the values alone.
    ImportPropertiesFromParameters(Object, TEXT("Other=1"));
    // A null parameter string is accepted and assigns nothing.
    ImportPropertiesFromParameters(Object, nullptr);
    EXPECT_EQ(Object->Level, 7);
    EXPECT_EQ(Object->Title, FString(TEXT("Grand Boss")));
}

// The return value is true only when the function was actually invoked.
TEST(DefaultPropertiesImport, ConsoleCallReadsParameters)
{
    UDefPropsConsole* Object = NewConsoleObject();
    FLines Ar;

    // The last string parameter takes the rest of the line, blanks included.
    EXPECT_TRUE(CallFunctionByNameWithArguments(Object, TEXT("Accumulate 5 hello  big world "), Ar));
    EXPECT_EQ(Object->Total, 5);
    EXPECT_EQ(Object->LastNote, FString(TEXT("hello  big world ")));

    // A comma may separate the arguments; Total goes from 5 to 5 + 34 = 39.
    EXPECT_TRUE(CallFunctionByNameWithArguments(Object, TEXT("Pair 3, 4"), Ar));
    EXPECT_EQ(Object->Total, 5 + 34);
    EXPECT_EQ(Object->Calls, 2);
    EXPECT_EQ(Ar.Lines.Num(), 0) << Narrow(Ar.Joined());

    // Functions without the exec flag are called only when forced.
    EXPECT_FALSE(CallFunctionByNameWithArguments(Object, TEXT("Hidden 1"), Ar));
    EXPECT_EQ(Object->Calls, 2);
    EXPECT_TRUE(CallFunctionByNameWithArguments(Object, TEXT("Hidden 1"), Ar, nullptr, true));
    EXPECT_EQ(Object->Calls, 3);

    // An unknown name and a blank command both return false, and neither calls anything.
    EXPECT_FALSE(CallFunctionByNameWithArguments(Object, TEXT("NoSuchConsoleFunctionName 1"), Ar));
    EXPECT_FALSE(CallFunctionByNameWithArguments(Object, TEXT("   "), Ar));
    EXPECT_EQ(Object->Calls, 3);
}

// Each case uses a fresh object. When an argument is missing or does not parse, nothing is called
// (Calls stays 0), the call returns false, and exactly one line names the function and the
// parameter. "Pair x 4" blames A, the first bad parameter.
TEST(DefaultPropertiesImport, ConsoleCallWithBadParameterIsSkippedAndFails)
{
    struct FCase
    {
        const TCHAR* Command;
        const TCHAR* Message;
    };
    const FCase Cases[] = {
        {TEXT("Pair 3"), TEXT("'Pair': Bad or missing property 'B'")},
        {TEXT("Pair x 4"), TEXT("'Pair': Bad or missing property 'A'")},
        {TEXT("Accumulate 5"), TEXT("'Accumulate': Bad or missing property 'Note'")},
    };
    for (const FCase& Case : Cases)
    {
        UDefPropsConsole* Object = NewConsoleObject();
        FLines Ar;
        EXPECT_FALSE(CallFunctionByNameWithArguments(Object, Case.Command, Ar)) << Narrow(FString(Case.Command));
        EXPECT_EQ(Object->Calls, 0) << Narrow(FString(Case.Command));
        ASSERT_EQ(Ar.Lines.Num(), 1) << Narrow(Ar.Joined());
        EXPECT_EQ(Ar.Lines[0], FString(Case.Message));
    }
}

// "Greet 2" supplies only Times; Who comes from Executor because Executor is a UDefPropsConsole.
TEST(DefaultPropertiesImport, ConsoleCallPassesExecutor)
{
    UDefPropsConsole* Object = NewConsoleObject();
    UDefPropsConsole* Executor = NewConsoleObject();
    FLines Ar;
    EXPECT_TRUE(CallFunctionByNameWithArguments(Object, TEXT("Greet 2"), Ar, Executor));
    EXPECT_EQ(Object->LastWho, Executor);
    EXPECT_EQ(Object->Total, 2);

    // An executor of another class leaves the parameter to the text.
    EXPECT_FALSE(CallFunctionByNameWithArguments(Object, TEXT("Greet 2"), Ar, GetTransientPackageObject()));
    EXPECT_EQ(Object->Calls, 1);
}

// Builds a UFunction as a container holding one multicast delegate property, then imports into a
// bare FMulticastScriptDelegate whose address is given as the container memory.
TEST(DefaultPropertiesImport, MulticastDelegateOperations)
{
    EnsureObjectSystem();
    UPackage* Package = GetTransientPackageObject();
    // Hidden is the signature for the delegate property, so a binding to the target's Hidden
    // matches it.
    UFunction* Signature = UDefPropsConsole::StaticClass()->FindFunctionByName(FName(TEXT("Hidden")));
    ASSERT_NE(Signature, nullptr);
    // A container whose only member is a multicast delegate at offset 0.
    UFunction* Holder = NewObject<UFunction>(Package, UFunction::StaticClass(), FName(TEXT("DefPropsDelegateHolder")));
    UMulticastDelegateProperty* Handlers = new (Holder, FName(TEXT("Handlers")), RF_Public)
        UMulticastDelegateProperty(FObjectInitializer(), EC_CppProperty, 0, 0, Signature);
    // Adding the property to the container is what lets the importer find "Handlers" by name.
    Holder->AddCppProperty(Handlers);
    // The case texts name this object as "DefPropsDelegateTarget", so the importer has to resolve
    // the target by that name.
    UDefPropsConsole* Target = NewObject<UDefPropsConsole>(Package, UDefPropsConsole::StaticClass(),
                                                           FName(TEXT("DefPropsDelegateTarget")));

    struct FCase
    {
        const TCHAR* Text;
        int32 Initial; // bindings to Target before the operation
        int32 Expected;
        const TCHAR* Message; // null: none; otherwise the start of the only line
        const TCHAR* Rest;
    };
    // "Remove" clears both existing bindings to the same target function, going from 2 to 0. A
    // failed Add leaves the remainder at its argument, and an unsupported RemoveIndex leaves "(0)"
    // unparsed with the count unchanged.
    const FCase Cases[] = {
        {TEXT("Handlers.Add(DefPropsDelegateTarget.Hidden),X"), 0, 1, nullptr, TEXT(",X")},
        {TEXT("Handlers.Remove(DefPropsDelegateTarget.Hidden)"), 2, 0, nullptr, TEXT("")},
        {TEXT("Handlers.Empty()"), 2, 0, nullptr, TEXT("")},
        // RemoveIndex belongs to arrays only.
        {TEXT("Handlers.RemoveIndex(0)"), 1, 1, nullptr, TEXT("(0)")},
        // The delegate's own complaint is passed on in place of the generic one.
        {TEXT("Handlers.Add(DefPropsDelegateTarget.Missing)"), 0, 0,
         TEXT("Unable to find function Missing in object DefPropsDelegateTarget"), TEXT("DefPropsDelegateTarget.Missing)")},
        {TEXT("Handlers.Add(Hidden)"), 0, 0, TEXT("Cannot import unqualified delegate name; no object to search"),
         TEXT("Hidden)")},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh list per case, preloaded with Initial identical bindings to Target.Hidden.
        FMulticastScriptDelegate List;
        for (int32 Index = 0; Index < Case.Initial; ++Index)
        {
            List.Add(FScriptDelegate(Target, FName(TEXT("Hidden"))));
        }
        FLines Warn;
        TArray<FDefinedProperty> Defined;
        const TCHAR* End =
            ImportMemberAssignment(Case.Text, reinterpret_cast<uint8*>(&List), Holder, nullptr, 0, &Warn, Defined);
        const std::string Label = Narrow(FString(Case.Text));
        EXPECT_EQ(List.Num(), Case.Expected) << Label;
        ASSERT_NE(End, nullptr) << Label;
        EXPECT_EQ(FString(End), FString(Case.Rest)) << Label;
        if (Case.Message == nullptr)
        {
            EXPECT_EQ(Warn.Lines.Num(), 0) << Label << ": " << Narrow(Warn.Joined());
        }
        else
        {
            ASSERT_EQ(Warn.Lines.Num(), 1) << Label << ": " << Narrow(Warn.Joined());
            // Only the start of the line is compared, because the delegate's message may go on
            // past it.
            EXPECT_TRUE(Warn.Lines[0].StartsWith(Case.Message)) << Label << ": " << Narrow(Warn.Joined());
        }
    }
}
