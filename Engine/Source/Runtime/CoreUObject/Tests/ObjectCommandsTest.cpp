/*
 * Tests the console object commands, run through ObjectCommandExec with a capturing output device,
 * together with the lookup, parsing and path-archive helpers they rely on. Small reflected fixture
 * classes supply properties with known defaults, offsets and names. EnsureObjectCommandTestClasses
 * starts the object system once and builds those classes before any command looks them up. Each
 * test works in its own package created in SetUp, and TearDown marks everything it made pending
 * kill, which hides those objects from the listings of later tests. Output is compared line by
 * line as ASCII text.
 */
#include "UObject/ObjectCommands.h"

#include "Misc/AutoRegisteredExec.h"
#include "Misc/CommandLine.h"
#include "Misc/OutputDevice.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/CoreStructs.h"
#include "UObject/ObjectAssetQueries.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// ---- fixture classes ----

struct FObjCmdPoint
{
    int32 X = 0;
    int32 Y = 0;
};

class UObjCmdThing : public UObject
{
    VT_DECLARE_CLASS(UObjCmdThing, UObject, 0, 0, "/Script/ObjectCommandsTests", "Engine")
public:
    explicit UObjCmdThing(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // GET reads these from the default object, so the GET test expects 100 and 0.500000, and for
    // the fixed array only its first element, 3.
    int32 Health = 100;
    float Ratio = 0.5f;
    TArray<int32> Values;
    int32 Slots[2] = {3, 4};
};

class UObjCmdChild : public UObjCmdThing
{
    VT_DECLARE_CLASS(UObjCmdChild, UObjCmdThing, 0, 0, "/Script/ObjectCommandsTests", "Engine")
public:
    explicit UObjCmdChild(const FObjectInitializer& ObjectInitializer) : UObjCmdThing(ObjectInitializer) {}

    // Extra is the only property of its own, so LISTPROPS ObjCmdChild * lists five: Extra plus
    // Health, Ratio, Values and Slots.
    int32 Extra = 0;
};

// Property names chosen for the LISTPROPS patterns.
class UObjCmdPattern : public UObject
{
    VT_DECLARE_CLASS(UObjCmdPattern, UObject, 0, 0, "/Script/ObjectCommandsTests", "Engine")
public:
    explicit UObjCmdPattern(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Health = 0;
    int32 MaxHealth = 0;
    int32 HealthBarHealth = 0;
    int32 abc = 0;
    int32 ac = 0;
    int32 abbc = 0;
    // Point, ClassRef, Ref and Values supply the struct, class-reference, object-reference and
    // array type texts checked in the LISTPROPS type test.
    FObjCmdPoint Point;
    UClass* ClassRef = nullptr;
    UObjCmdPattern* Ref = nullptr;
    TArray<int32> Values;
};

// Used only by the GETALLSTATE test, so that no other test leaves instances of it behind.
class UObjCmdState : public UObject
{
    VT_DECLARE_CLASS(UObjCmdState, UObject, 0, 0, "/Script/ObjectCommandsTests", "Engine")
public:
    explicit UObjCmdState(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
};

// Used only by the SET tests (SET on a class also changes the class default objects).
class UObjCmdSetBase : public UObject
{
    VT_DECLARE_CLASS(UObjCmdSetBase, UObject, 0, 0, "/Script/ObjectCommandsTests", "Engine")
public:
    explicit UObjCmdSetBase(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Health = 10;
};

class UObjCmdSetChild : public UObjCmdSetBase
{
    VT_DECLARE_CLASS(UObjCmdSetChild, UObjCmdSetBase, 0, 0, "/Script/ObjectCommandsTests", "Engine")
public:
    explicit UObjCmdSetChild(const FObjectInitializer& ObjectInitializer) : UObjCmdSetBase(ObjectInitializer) {}
};

// Only members named in these property macros become reflected properties, each with CPF_Edit. The
// LISTPROPS dump test expects that flag's first name after each property line.
VT_REFLECTED_STRUCT(FObjCmdPoint)
VT_IMPLEMENT_STRUCT(FObjCmdPoint, "/Script/ObjectCommandsTests", 0,
    VT_PROPERTY(X, CPF_Edit)
    VT_PROPERTY(Y, CPF_Edit))

VT_IMPLEMENT_CLASS(UObjCmdThing, UObject,
    VT_PROPERTY(Health, CPF_Edit)
    VT_PROPERTY(Ratio, CPF_Edit)
    VT_PROPERTY(Values, CPF_Edit)
    VT_PROPERTY(Slots, CPF_Edit))
VT_IMPLEMENT_CLASS(UObjCmdChild, UObject,
    VT_PROPERTY(Extra, CPF_Edit))
VT_IMPLEMENT_CLASS(UObjCmdPattern, UObject,
    VT_PROPERTY(Health, CPF_Edit)
    VT_PROPERTY(MaxHealth, CPF_Edit)
    VT_PROPERTY(HealthBarHealth, CPF_Edit)
    VT_PROPERTY(abc, CPF_Edit)
    VT_PROPERTY(ac, CPF_Edit)
    VT_PROPERTY(abbc, CPF_Edit)
    VT_PROPERTY(Point, CPF_Edit)
    VT_PROPERTY(ClassRef, CPF_Edit)
    VT_PROPERTY(Ref, CPF_Edit)
    VT_PROPERTY(Values, CPF_Edit))
VT_IMPLEMENT_CLASS(UObjCmdState, UObject)
VT_IMPLEMENT_CLASS(UObjCmdSetBase, UObject,
    VT_PROPERTY(Health, CPF_Edit))
VT_IMPLEMENT_CLASS(UObjCmdSetChild, UObject)

namespace
{
// Any character at or above 0x80 becomes '?', so every comparison works on one byte per character.
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        Out += Text[Index] < 0x80 ? char(Text[Index]) : '?';
    }
    return Out;
}

class FCapturingDevice : public FOutputDevice
{
public:
    // Each Write becomes one entry, so tests can index and compare single output lines.
    void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.push_back(Utf8(FString(Text))); }
    std::vector<std::string> Lines;
};

void EnsureObjectCommandTestClasses()
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    // The object system is started only once per process; later calls still process newly queued
    // registrations and touch every fixture class.
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    GetReflectedStruct<FObjCmdPoint>();
    UObjCmdThing::StaticClass()->GetDefaultObject();
    UObjCmdChild::StaticClass()->GetDefaultObject();
    UObjCmdPattern::StaticClass()->GetDefaultObject();
    // Only the class is requested here, not its default object.
    UObjCmdState::StaticClass();
    UObjCmdSetBase::StaticClass()->GetDefaultObject();
    UObjCmdSetChild::StaticClass()->GetDefaultObject();
}

// Runs one command line and returns what it wrote.
std::vector<std::string> RunCommand(const FString& Command, bool* bOutHandled = nullptr)
{
    FCapturingDevice Device;
    // No world is passed. The return value tells whether any handler took the command, whether or
    // not anything was written.
    const bool bHandled = ObjectCommandExec(nullptr, *Command, Device);
    if (bOutHandled != nullptr)
    {
        *bOutHandled = bHandled;
    }
    return Device.Lines;
}

std::vector<std::string> RunCommand(const char* Command, bool* bOutHandled = nullptr)
{
    return RunCommand(FString(Command), bOutHandled);
}

// The lines of a LISTPROPS output after the property dump.
std::vector<std::string> MatchLines(const std::vector<std::string>& Lines)
{
    // Dump lines begin with spaces; match lines and the '- No matches' line do not, and empty
    // lines are dropped.
    std::vector<std::string> Matches;
    for (const std::string& Line : Lines)
    {
        if (!Line.empty() && Line[0] != ' ')
        {
            Matches.push_back(Line);
        }
    }
    return Matches;
}

// Each test gets its own package; its objects are marked pending kill afterwards, so the
// listings of later tests (which hide pending-kill objects) see only their own.
class ObjectCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectCommandTestClasses();
        // The static counter gives each test a new package name, /Temp/ObjCmd/Run1, Run2 and so
        // on, so equal object names in different tests never collide.
        static int32 Counter = 0;
        PackageName = FString::Printf(TEXT("/Temp/ObjCmd/Run%d"), ++Counter);
        Package = CreatePackage(nullptr, *PackageName);
    }

    void TearDown() override
    {
        for (UObject* Object : Created)
        {
            Object->MarkPendingKill();
        }
        Package->MarkPendingKill();
        // One test sets the play-in-editor flag; clearing it here keeps it from reaching later
        // tests.
        GPlayInEditorFlag = false;
    }

    template <class T>
    T* Make(const TCHAR* Name, UObject* Outer = nullptr)
    {
        // Objects go into the test package unless an outer is given, and are recorded so TearDown
        // can mark them pending kill.
        T* Object = NewObject<T>(Outer != nullptr ? Outer : Package, T::StaticClass(), FName(Name), RF_Public);
        Created.Add(Object);
        return Object;
    }

    std::string Full(const UObject* Object) const { return Utf8(Object->GetFullName()); }
    // Appended to GETALL commands to limit the listing to this test's package.
    std::string OuterArg() const { return " OUTER=" + Utf8(PackageName); }

    FString PackageName;
    UPackage* Package = nullptr;
    TArray<UObject*> Created;
};
} // namespace

TEST_F(ObjectCommandsTest, GetWritesTheDefaultObjectsValueAlone)
{
    // A class without a default object: its property is found through the super class.
    UClass* Bare = NewObject<UClass>(Package, UClass::StaticClass(), FName(TEXT("ObjCmdBare")));
    // Bare has a super class but no default object. The case built from its path expects a single
    // empty line, not the super class's 100.
    Bare->SuperStruct = UObjCmdThing::StaticClass();
    ASSERT_EQ(Bare->GetDefaultObject(false), nullptr);

    struct FCase
    {
        std::string Command;
        std::vector<std::string> Expected;
    };
    const FCase Cases[] = {
        {"GET ObjCmdThing Health", {"100"}},
        {"get objcmdthing health", {"100"}},
        {"GET ObjCmdChild Health", {"100"}},
        {"GET ObjCmdThing Slots", {"3"}},
        {"GET ObjCmdThing Ratio", {"0.500000"}},
        {"GET " + Utf8(Bare->GetPathName()) + " Health", {""}},
        {"GET ObjCmdThing NoSuchProperty", {}},
        {"GET NoSuchClass Health", {}},
        {"GET ObjCmdThing", {}},
        {"GET", {}},
        {"GET \"ObjCmdThing", {}},
        // Tokens longer than the console's 256 characters are cut, never overrun.
        {"GET " + std::string(3000, 'x') + " Health", {}},
        {"GET ObjCmdThing " + std::string(3000, 'y'), {}},
    };
    // Every case must count as handled, including those that print nothing because the class,
    // property or token is missing, malformed or overlong.
    for (const FCase& Case : Cases)
    {
        bool bHandled = false;
        EXPECT_EQ(RunCommand(FString(Case.Command.c_str()), &bHandled), Case.Expected) << Case.Command;
        EXPECT_TRUE(bHandled) << Case.Command;
    }
}

TEST_F(ObjectCommandsTest, ListPropsDumpsLayoutAndFlagsOfEveryProperty)
{
    const std::vector<std::string> Lines = RunCommand("LISTPROPS ObjCmdChild Extra");
    const std::string HealthLine = "    Prop Health at offset " +
                                   std::to_string(VT_MEMBER_OFFSET(UObjCmdThing, Health)) +
                                   "; 1x 4 bytes of type IntProperty";
    const std::string SlotsLine = "    Prop Slots at offset " + std::to_string(VT_MEMBER_OFFSET(UObjCmdThing, Slots)) +
                                  "; 2x 4 bytes of type IntProperty";
    const std::string ExtraLine = "    Prop Extra at offset " + std::to_string(VT_MEMBER_OFFSET(UObjCmdChild, Extra)) +
                                  "; 1x 4 bytes of type IntProperty";
    // Uses the first name that ListPropertyFlagNames returns for CPF_Edit.
    const std::string FlagLine = "      Flag " + Utf8(ListPropertyFlagNames(CPF_Edit)[0]);

    // Position returns Lines.size() for an absent line, which the checks below treat as not found.
    auto Position = [&](const std::string& Line) { return std::find(Lines.begin(), Lines.end(), Line) - Lines.begin(); };
    const auto Extra = Position(ExtraLine);
    const auto Health = Position(HealthLine);
    ASSERT_LT(Extra, std::ptrdiff_t(Lines.size()));
    ASSERT_LT(Health, std::ptrdiff_t(Lines.size()));
    EXPECT_NE(Position(SlotsLine), std::ptrdiff_t(Lines.size()));
    // Own properties before inherited ones; each Prop line is followed by its flags.
    EXPECT_LT(Extra, Health);
    EXPECT_EQ(Lines[Extra + 1], FlagLine);
    EXPECT_EQ(Lines[Health + 1], FlagLine);
    // After the dump, the single match for the Extra pattern is numbered from 0.
    EXPECT_EQ(Lines.back(), "0) Extra (IntProperty)");
}

TEST_F(ObjectCommandsTest, ListPropsMatchesWildcardPatterns)
{
    struct FCase
    {
        const char* Pattern;
        std::vector<std::string> Names;
    };
    // Matching ignores case, as the hEALTH case shows. A pattern that matches nothing yields the
    // one '- No matches' line.
    const FCase Cases[] = {
        {"Health", {"Health"}},
        {"hEALTH", {"Health"}},
        {"*Health", {"Health", "MaxHealth"}},
        {"a?c", {"abc"}},
        {"a??c", {"abc"}},
        {"Max*", {"MaxHealth"}},
        {"?c", {"ac"}},
        {"Hea?", {}},
        {"NoSuchName", {}},
    };
    for (const FCase& Case : Cases)
    {
        const std::vector<std::string> Matches =
            MatchLines(RunCommand(FString("LISTPROPS ObjCmdPattern ") + FString(Case.Pattern)));
        std::vector<std::string> Expected;
        for (size_t Index = 0; Index < Case.Names.size(); ++Index)
        {
            Expected.push_back(std::to_string(Index) + ") " + Case.Names[Index] + " (IntProperty)");
        }
        if (Expected.empty())
        {
            Expected.push_back("- No matches");
        }
        // MaxHealth and Health may come in either order of declaration; compare as sets.
        std::vector<std::string> Names;
        for (const std::string& Line : Matches)
        {
            // Strips the 'N) ' prefix. For '- No matches', find returns npos, npos + 2 wraps to 1,
            // and both sides reduce to the same ' No matches' tail.
            Names.push_back(Line.substr(Line.find(')') + 2));
        }
        std::vector<std::string> ExpectedNames;
        for (const std::string& Line : Expected)
        {
            ExpectedNames.push_back(Line.substr(Line.find(')') + 2));
        }
        std::sort(Names.begin(), Names.end());
        std::sort(ExpectedNames.begin(), ExpectedNames.end());
        EXPECT_EQ(Names, ExpectedNames) << Case.Pattern;
        // Numbering is checked apart from the names: whatever the order, the lines must run 0, 1,
        // 2 and so on.
        for (size_t Index = 0; Index < Matches.size() && !Case.Names.empty(); ++Index)
        {
            EXPECT_EQ(Matches[Index].substr(0, Matches[Index].find(')')), std::to_string(Index)) << Case.Pattern;
        }
    }

    // A single star matches every property, inherited ones included.
    const std::vector<std::string> All = MatchLines(RunCommand("LISTPROPS ObjCmdChild *"));
    EXPECT_EQ(All.size(), 5u);
}

TEST_F(ObjectCommandsTest, ListPropsTypeTextsAndFailures)
{
    struct FCase
    {
        const char* Command;
        std::vector<std::string> Matches;
    };
    // Struct and object properties show their type name without its leading letter, a class
    // reference shows class<Object>, and an array shows ArrayProperty. A missing pattern, class or
    // class token gives '- No matches'.
    const FCase Cases[] = {
        {"LISTPROPS ObjCmdPattern Point", {"0) Point (ObjCmdPoint)"}},
        {"LISTPROPS ObjCmdPattern ClassRef", {"0) ClassRef (class<Object>)"}},
        {"LISTPROPS ObjCmdPattern Ref", {"0) Ref (ObjCmdPattern)"}},
        {"LISTPROPS ObjCmdPattern Values", {"0) Values (ArrayProperty)"}},
        {"LISTPROPS ObjCmdPattern", {"- No matches"}},
        {"LISTPROPS NoSuchClass *", {"- No matches"}},
        {"LISTPROPS", {"- No matches"}},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(MatchLines(RunCommand(Case.Command)), Case.Matches) << Case.Command;
    }
    // Failures write the one line and no dump.
    EXPECT_EQ(RunCommand("LISTPROPS NoSuchClass *").size(), 1u);
}

TEST_F(ObjectCommandsTest, GetAllListsInstancesWithValues)
{
    // Three instances, one of a subclass, with distinct Health values so each GETALL line can be
    // told apart.
    UObjCmdThing* A = Make<UObjCmdThing>(TEXT("A"));
    UObjCmdThing* B = Make<UObjCmdThing>(TEXT("B"));
    UObjCmdChild* C = Make<UObjCmdChild>(TEXT("C"));
    A->Health = 1;
    B->Health = 2;
    C->Health = 3;
    A->Values = {5, 6};
    // Slots keeps its default 3 in element 0, so B's Slots lines read 3 and then 9.
    B->Slots[1] = 9;
    const std::string Outer = OuterArg();

    struct FCase
    {
        std::string Command;
        std::vector<std::string> Expected;
    };
    // GETALL on a class includes subclass instances. Without a property, or with one the class
    // lacks, only numbered full names appear. Arrays print a header ending in '=' and one
    // tab-indented 'index: value' line per element, so an empty array prints the header alone.
    // DETAILED appends DetailedInfoOf. An outer that names nothing, None, an empty outer or an
    // overlong outer or name gives no output.
    const FCase Cases[] = {
        {"GETALL ObjCmdThing Health" + Outer,
         {"0) " + Full(A) + ".Health = 1", "1) " + Full(B) + ".Health = 2", "2) " + Full(C) + ".Health = 3"}},
        {"GETALL ObjCmdChild Health" + Outer, {"0) " + Full(C) + ".Health = 3"}},
        {"GETALL ObjCmdThing" + Outer, {"0) " + Full(A), "1) " + Full(B), "2) " + Full(C)}},
        {"GETALL ObjCmdThing NoSuchProperty" + Outer, {"0) " + Full(A), "1) " + Full(B), "2) " + Full(C)}},
        {"GETALL ObjCmdThing Health NAME=B" + Outer, {"0) " + Full(B) + ".Health = 2"}},
        {"GETALL ObjCmdThing Values NAME=A" + Outer, {"0) " + Full(A) + ".Values =", "\t0: 5", "\t1: 6"}},
        {"GETALL ObjCmdThing Values NAME=B" + Outer, {"0) " + Full(B) + ".Values ="}},
        {"GETALL ObjCmdThing Slots NAME=B" + Outer, {"0) " + Full(B) + ".Slots =", "\t0: 3", "\t1: 9"}},
        {"GETALL ObjCmdThing Health DETAILED NAME=A" + Outer,
         {"0) " + Full(A) + ".Health = 1 " + Utf8(DetailedInfoOf(A))}},
        // The switches follow the property token; directly after the class DETAILED is that token.
        {"GETALL ObjCmdThing NoSuchProperty DETAILED NAME=A" + Outer, {"0) " + Full(A) + " " + Utf8(DetailedInfoOf(A))}},
        {"GETALL ObjCmdThing DETAILED NAME=A" + Outer, {"0) " + Full(A)}},
        {"GETALL ObjCmdThing Health OUTER=NoSuchOuter", {}},
        {"GETALL ObjCmdThing Health OUTER=None", {}},
        {"GETALL ObjCmdThing Health OUTER=", {}},
        {"GETALL ObjCmdThing Health OUTER=" + std::string(5000, 'z'), {}},
        {"GETALL ObjCmdThing Health NAME=" + std::string(5000, 'z') + Outer, {}},
        {"GETALL NoSuchClass Health" + Outer, {}},
        {"GETALL", {}},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RunCommand(FString(Case.Command.c_str())), Case.Expected) << Case.Command;
    }
}

TEST_F(ObjectCommandsTest, GetAllSwitchesForDefaultsAndPendingKills)
{
    // The default object and the pending-kill instance stay hidden unless SHOWDEFAULTS or
    // SHOWPENDINGKILLS is given.
    UObjCmdChild* Live = Make<UObjCmdChild>(TEXT("Live"));
    UObjCmdChild* Dying = Make<UObjCmdChild>(TEXT("Dying"));
    Dying->MarkPendingKill();
    const UObject* Default = UObjCmdChild::StaticClass()->GetDefaultObject();
    const std::string Outer = OuterArg();

    EXPECT_EQ(RunCommand(FString(("GETALL ObjCmdChild Extra" + Outer).c_str())), (std::vector<std::string>{"0) " + Full(Live) + ".Extra = 0"}));
    // Numbered in object-array order, which follows creation only while no freed slot is
    // reused: earlier tests free slots, so compare the listed objects without their order.
    std::vector<std::string> WithPending = RunCommand(FString(("GETALL ObjCmdChild Extra SHOWPENDINGKILLS" + Outer).c_str()));
    ASSERT_EQ(WithPending.size(), 2u);
    // Only the number prefixes are checked in place; the rest of each line is compared after
    // sorting.
    EXPECT_EQ(WithPending[0].compare(0, 3, "0) "), 0) << WithPending[0];
    EXPECT_EQ(WithPending[1].compare(0, 3, "1) "), 0) << WithPending[1];
    std::vector<std::string> Listed = {WithPending[0].substr(3), WithPending[1].substr(3)};
    std::sort(Listed.begin(), Listed.end());
    std::vector<std::string> Expected = {Full(Live) + ".Extra = 0", Full(Dying) + ".Extra = 0"};
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Listed, Expected);

    // Without an outer the default object shows with SHOWDEFAULTS (other tests' instances are
    // pending kill by now).
    EXPECT_EQ(RunCommand("GETALL ObjCmdChild Extra SHOWDEFAULTS"),
              (std::vector<std::string>{"0) " + Full(Default) + ".Extra = 0", "1) " + Full(Live) + ".Extra = 0"}));
    // Directly after the class the switch is read as the property token: no values, and the
    // default object stays hidden.
    EXPECT_EQ(RunCommand("GETALL ObjCmdChild SHOWDEFAULTS"), (std::vector<std::string>{"0) " + Full(Live)}));
}

TEST_F(ObjectCommandsTest, GetAllStateListsLiveInstances)
{
    // Second is marked pending kill between creating First and Third, so the plain listing must
    // skip it.
    UObjCmdState* First = Make<UObjCmdState>(TEXT("First"));
    UObjCmdState* Second = Make<UObjCmdState>(TEXT("Second"));
    Second->MarkPendingKill();
    UObjCmdState* Third = Make<UObjCmdState>(TEXT("Third"));

    // Lines are numbered from 0 in object-array order, which follows creation only while no
    // slot has been freed and reused. Pending-kill objects of this class left by earlier runs
    // also show with SHOWPENDINGKILLS: only this run's package is compared.
    auto Listed = [this](const char* Command) {
        const std::vector<std::string> Lines = RunCommand(Command);
        std::vector<std::string> Own;
        for (size_t Index = 0; Index < Lines.size(); ++Index)
        {
            const std::string Number = std::to_string(Index) + ") ";
            EXPECT_EQ(Lines[Index].compare(0, Number.size(), Number), 0) << Lines[Index];
            // The min keeps substr from starting past the end of a line shorter than its expected
            // prefix, which would throw.
            const std::string Name = Lines[Index].substr(std::min(Number.size(), Lines[Index].size()));
            // Keeps only lines naming an object inside this test's package, matched by the package
            // name followed by the '.' separator.
            if (Name.find(Utf8(PackageName) + ".") != std::string::npos)
            {
                Own.push_back(Name);
            }
        }
        std::sort(Own.begin(), Own.end());
        return Own;
    };
    auto Sorted = [](std::vector<std::string> Names) {
        std::sort(Names.begin(), Names.end());
        return Names;
    };
    EXPECT_EQ(Listed("GETALLSTATE ObjCmdState"), Sorted({Full(First), Full(Third)}));
    EXPECT_EQ(Listed("GETALLSTATE ObjCmdState SHOWPENDINGKILLS"), Sorted({Full(First), Full(Second), Full(Third)}));
    // An unknown or missing class prints nothing.
    EXPECT_TRUE(RunCommand("GETALLSTATE NoSuchClass").empty());
    EXPECT_TRUE(RunCommand("GETALLSTATE").empty());
}

TEST_F(ObjectCommandsTest, SetOnAClassChangesEveryLiveInstanceOfItAndItsSubclasses)
{
    // Both command words run the same checks. Object names carry the word as a suffix, so the
    // second pass makes new objects.
    for (const char* Word : {"SET", "SETNOPEC"})
    {
        UObjCmdSetBase* Base = Make<UObjCmdSetBase>(*FString::Printf(TEXT("Base%s"), *FString(Word)));
        UObjCmdSetChild* Child = Make<UObjCmdSetChild>(*FString::Printf(TEXT("Child%s"), *FString(Word)));
        UObjCmdSetBase* Dying = Make<UObjCmdSetBase>(*FString::Printf(TEXT("Dying%s"), *FString(Word)));
        Dying->MarkPendingKill();
        UObjCmdSetBase* Default = static_cast<UObjCmdSetBase*>(UObjCmdSetBase::StaticClass()->GetDefaultObject());

        bool bHandled = false;
        // Extra spaces before the value are accepted, and a successful SET prints nothing.
        EXPECT_TRUE(RunCommand(FString(Word) + TEXT(" ObjCmdSetBase Health    42"), &bHandled).empty());
        EXPECT_TRUE(bHandled);
        EXPECT_EQ(Base->Health, 42) << Word;
        EXPECT_EQ(Child->Health, 42) << Word;
        EXPECT_EQ(Default->Health, 42) << Word;
        // Live instances, the subclass instance and the class's default object take 42, while the
        // pending-kill instance keeps its declared 10.
        EXPECT_EQ(Dying->Health, 10) << Word;

        // On an object name only that object changes.
        RunCommand(FString(Word) + TEXT(" ") + Child->GetPathName() + TEXT(" Health 7"));
        EXPECT_EQ(Child->Health, 7) << Word;
        EXPECT_EQ(Base->Health, 42) << Word;

        // Both default objects are set back to 10, so the next word and later tests start from the
        // declared value.
        Default->Health = 10;
        static_cast<UObjCmdSetBase*>(UObjCmdSetChild::StaticClass()->GetDefaultObject())->Health = 10;
    }
}

TEST_F(ObjectCommandsTest, SetWhilePlayingInEditorChangesOnlyPlayInEditorPackages)
{
    UPackage* PiePackage = CreatePackage(nullptr, *(PackageName + TEXT("Pie")));
    PiePackage->SetPackageFlags(PackageFlag_PlayInEditor);
    // Recorded so TearDown also marks the extra package pending kill.
    Created.Add(PiePackage);
    UObjCmdSetBase* Editor = Make<UObjCmdSetBase>(TEXT("EditorObject"));
    UObjCmdSetBase* Playing = Make<UObjCmdSetBase>(TEXT("PlayingObject"), PiePackage);

    GPlayInEditorFlag = true;
    // With the flag set, only the object whose outer carries PackageFlag_PlayInEditor changes; the
    // editor object and the default object keep 10.
    RunCommand("SET ObjCmdSetBase Health 55");
    EXPECT_EQ(Playing->Health, 55);
    EXPECT_EQ(Editor->Health, 10);
    EXPECT_EQ(static_cast<UObjCmdSetBase*>(UObjCmdSetBase::StaticClass()->GetDefaultObject())->Health, 10);
}

TEST_F(ObjectCommandsTest, MalformedSetCommandsChangeNothing)
{
    UObjCmdSetBase* Target = Make<UObjCmdSetBase>(TEXT("Target"));
    const FString Path = Target->GetPathName();
    // Each command lacks the object, property or value, names something absent, or opens a quote
    // that never closes. Every one must be handled without output or change.
    const FString Commands[] = {
        TEXT("SET"),
        TEXT("SET ObjCmdSetBase"),
        TEXT("SET ObjCmdSetBase NoSuchProperty 5"),
        TEXT("SET NoSuchObject Health 5"),
        TEXT("SETNOPEC ") + Path,
        TEXT("SET ") + Path + TEXT(" Health"),
        TEXT("SET ObjCmdSetBase Health"),
        TEXT("SET ") + Path + TEXT(" NoSuchProperty 5"),
        TEXT("SET \"") + Path + TEXT(" Health 5"),
    };
    for (const FString& Command : Commands)
    {
        bool bHandled = false;
        EXPECT_TRUE(RunCommand(Command, &bHandled).empty()) << Utf8(Command);
        EXPECT_TRUE(bHandled) << Utf8(Command);
        EXPECT_EQ(Target->Health, 10) << Utf8(Command);
    }
}

namespace
{
FString GLastForwarded;
// Records every command it is offered, so tests can see what reached the other handlers. It claims
// only commands starting with OBJCMDPING.
bool ForwardedHandler(UWorld*, const TCHAR* Cmd, FOutputDevice& Ar)
{
    GLastForwarded = Cmd;
    if (FString(Cmd).StartsWith(TEXT("OBJCMDPING")))
    {
        Ar.Logf(TEXT("pong"));
        return true;
    }
    return false;
}
} // namespace

TEST_F(ObjectCommandsTest, SetImportsObjectReferencesByPath)
{
    UObjCmdPattern* Holder = Make<UObjCmdPattern>(TEXT("Holder"));
    UObjCmdPattern* Target = Make<UObjCmdPattern>(TEXT("Target"));
    const FString Prefix = TEXT("SET ") + Holder->GetPathName() + TEXT(" Ref ");
    RunCommand(Prefix + Target->GetPathName());
    EXPECT_EQ(Holder->Ref, Target);
    // Each text names no object: a malformed path, a path rooted at None, a lone quote, or a path
    // where nothing was created.
    for (const TCHAR* Bad : {TEXT("/Temp//Bad.Thing"), TEXT("None.Thing"), TEXT("'"),
                             TEXT("/Temp/ObjCmdSet/Missing.Thing")})
    {
        Holder->Ref = Target;
        RunCommand(Prefix + Bad);
        // A path that names no object clears the reference; nothing else happens.
        EXPECT_EQ(Holder->Ref, nullptr) << Utf8(Bad);
    }
    ResetPackageLoaders(nullptr);
}

TEST_F(ObjectCommandsTest, OtherCommandsGoToTheSelfRegisteringHandlers)
{
    // Registers ForwardedHandler among the handlers that commands fall through to, for as long as
    // this object lives.
    FStaticFunctionExec Handler(&ForwardedHandler);
    struct FCase
    {
        const char* Command;
        bool bHandled;
        std::vector<std::string> Output;
    };
    // GETX and SETTINGS begin with table command words but are not those commands, so they pass
    // through unhandled with their text intact.
    const FCase Cases[] = {
        {"OBJCMDPING now", true, {"pong"}},
        {"GETX ObjCmdThing Health", false, {}},
        {"SETTINGS ObjCmdThing", false, {}},
    };
    for (const FCase& Case : Cases)
    {
        GLastForwarded.Empty();
        // Starting from the opposite value proves that RunCommand wrote the result.
        bool bHandled = !Case.bHandled;
        EXPECT_EQ(RunCommand(Case.Command, &bHandled), Case.Output) << Case.Command;
        EXPECT_EQ(bHandled, Case.bHandled) << Case.Command;
        EXPECT_EQ(Utf8(GLastForwarded), Case.Command);
    }
    // A table command is never offered to the other handlers.
    GLastForwarded.Empty();
    RunCommand("GET ObjCmdThing Health");
    // GET was answered by the table commands, so the forwarding handler never saw it.
    EXPECT_TRUE(GLastForwarded.IsEmpty());
}

TEST_F(ObjectCommandsTest, ParseObjectValueFindsNamedObjects)
{
    UObjCmdThing* Thing = Make<UObjCmdThing>(TEXT("Parsed"));
    const FString Path = Thing->GetPathName();
    // The package serves as a sentinel: an output still equal to it means ParseObjectValue left
    // the object untouched.
    UObject* const Marker = Package;

    struct FCase
    {
        FString Text;
        UClass* Class;
        bool bResult;
        UObject* Object;
        bool bInvalid;
    };
    // The key can follow other text, and its value ends at a comma. 'none' yields null with
    // success. A wrong class or unknown name fails, leaves the output alone and sets bInvalid,
    // while a missing key fails without setting it.
    const FCase Cases[] = {
        {TEXT("Obj=") + Path, UObject::StaticClass(), true, Thing, false},
        {TEXT("x Obj=") + Path + TEXT(",Other=1"), UObjCmdThing::StaticClass(), true, Thing, false},
        {TEXT("Obj=none"), UObject::StaticClass(), true, nullptr, false},
        {TEXT("Obj=") + Path, UObjCmdChild::StaticClass(), false, Marker, true},
        {TEXT("Obj=NoSuchObjectAnywhere"), UObject::StaticClass(), false, Marker, true},
        {TEXT("Other=") + Path, UObject::StaticClass(), false, Marker, false},
    };
    for (const FCase& Case : Cases)
    {
        UObject* Object = Marker;
        bool bInvalid = false;
        EXPECT_EQ(ParseObjectValue(*Case.Text, TEXT("Obj="), Case.Class, Object, reinterpret_cast<UObject*>(ANY_PACKAGE),
                                   &bInvalid),
                  Case.bResult)
            << Utf8(Case.Text);
        EXPECT_EQ(Object, Case.Object) << Utf8(Case.Text);
        EXPECT_EQ(bInvalid, Case.bInvalid) << Utf8(Case.Text);
    }

    // The form without a class, and within an outer.
    UObject* Found = nullptr;
    // This form searches within the given outer, so the bare object name is enough.
    EXPECT_TRUE(ParseObjectValue(TEXT("Obj=Parsed"), TEXT("Obj="), Found, Package));
    EXPECT_EQ(Found, Thing);
    EXPECT_FALSE(ParseObjectValue(TEXT("Obj=NoSuchObjectAnywhere"), TEXT("Obj="), Found, Package));
}

TEST_F(ObjectCommandsTest, FindFieldAndTypedLookups)
{
    UClass* Child = UObjCmdChild::StaticClass();
    EXPECT_EQ(FindField(Child, FName(TEXT("Extra")))->GetOwnerStruct(), Child);
    EXPECT_EQ(FindField(Child, TEXT("Health"))->GetOwnerStruct(), UObjCmdThing::StaticClass());
    // Lookups ignore case and search inherited properties, reporting the declaring class as owner;
    // a parent class does not see the child's Extra.
    EXPECT_EQ(FindField(Child, TEXT("health")), FindField(Child, TEXT("Health")));
    EXPECT_EQ(FindField(Child, FName()), nullptr);
    EXPECT_EQ(FindField(nullptr, TEXT("Health")), nullptr);
    EXPECT_EQ(FindField(UObjCmdThing::StaticClass(), TEXT("Extra")), nullptr);
    // The text form neither finds nor adds a text that is not yet a name.
    const TCHAR* Unknown = TEXT("ObjCmdNeverANameBefore");
    EXPECT_EQ(FindField(Child, Unknown), nullptr);
    EXPECT_TRUE(FName(Unknown, ENameFindMode::Find).IsNone());

    UObjectRedirector* Redirector = Make<UObjectRedirector>(TEXT("Moved"));
    UObjCmdThing* Thing = Make<UObjCmdThing>(TEXT("Found"));
    EXPECT_EQ(FindPackage(nullptr, *PackageName), Package);
    EXPECT_EQ(FindPackageFast(nullptr, FName(*PackageName), true), Package);
    EXPECT_EQ(FindPackage(nullptr, TEXT("/Temp/ObjCmdFind/NeverMade")), nullptr);
    EXPECT_EQ(FindRedirectorFast(Package, FName(TEXT("Moved"))), Redirector);
    EXPECT_EQ(FindRedirectorFast(Package, FName(TEXT("Found"))), nullptr);
    EXPECT_EQ(FindObjectFast<UObjCmdThing>(Package, FName(TEXT("Found"))), Thing);
    EXPECT_EQ(FindObjectFast<UObjCmdChild>(Package, FName(TEXT("Found"))), nullptr);
    EXPECT_EQ(FindObjectFast<UObjCmdThing>(nullptr, FName(TEXT("Found")), false, true), Thing);
    EXPECT_EQ(FindEnum(reinterpret_cast<UObject*>(ANY_PACKAGE), TEXT("ObjCmdNoSuchEnum")), nullptr);

    // Objects still being loaded asynchronously are found only while the loader runs.
    Thing->SetFlags(RF_AsyncLoading);
    EXPECT_EQ(FindObjectFast<UObjCmdThing>(Package, FName(TEXT("Found"))), nullptr);
    GIsAsyncLoading = true;
    EXPECT_EQ(FindObjectFast<UObjCmdThing>(Package, FName(TEXT("Found"))), Thing);
    GIsAsyncLoading = false;
    Thing->ClearFlags(RF_AsyncLoading);

    // The fallback structure is the core one, and the same on every call.
    EXPECT_NE(FallbackStructure(), nullptr);
    EXPECT_EQ(FallbackStructure(), GetFallbackStruct());
}

TEST_F(ObjectCommandsTest, FastLookupsAreFatalWhileCollecting)
{
    const struct
    {
        const char* Form;
        void (*Call)();
    } Cases[] = {
        {"object", [] { FindObjectFast<UObjCmdThing>(nullptr, FName(TEXT("Any")), false, true); }},
        {"package", [] { FindPackageFast(nullptr, FName(TEXT("Any"))); }},
        {"redirector", [] { FindRedirectorFast(nullptr, FName(TEXT("Any")), false, true); }},
    };
    for (const auto& Case : Cases)
    {
        // EXPECT_EXIT runs the block in a child process, so setting GCollectorActive there never
        // reaches other tests. Each lookup form must exit with code 3 and this message.
        EXPECT_EXIT(
            {
                GCollectorActive = true;
                Case.Call();
            },
            testing::ExitedWithCode(3), "Illegal call to StaticFindObjectFast\\(\\) while serializing object data or garbage collecting!")
            << Case.Form;
    }
}

TEST_F(ObjectCommandsTest, ObjectAsPathArchiveStoresObjectsAndNamesAsText)
{
    UObjCmdThing* Thing = Make<UObjCmdThing>(TEXT("Pathed"));
    TArray<uint8> Bytes;
    {
        FMemoryWriter Writer(Bytes);
        FObjectAsPathArchive Ar(Writer, false);
        UObject* Object = Thing;
        UObject* Null = nullptr;
        FName Name(TEXT("SomeName"));
        // Written in the order object, null, name; the plain reader below reads the first two back
        // as ordinary strings.
        Ar << Object << Null << Name;
    }
    // The object went out as its path text.
    {
        FMemoryReader Reader(Bytes);
        FString First;
        FString Second;
        Reader << First << Second;
        EXPECT_EQ(First, Thing->GetPathName());
        EXPECT_EQ(Second, FString(TEXT("None")));
    }
    {
        FMemoryReader Reader(Bytes);
        FObjectAsPathArchive Ar(Reader, false);
        UObject* Object = nullptr;
        // Preset to values the read must replace: None has to become null and the path the same
        // object.
        UObject* Null = Thing;
        FName Name;
        Ar << Object << Null << Name;
        EXPECT_EQ(Object, Thing);
        EXPECT_EQ(Null, nullptr);
        EXPECT_EQ(Name, FName(TEXT("SomeName")));
    }

    // Paths that find nothing load nothing; loading is not even tried for names that
    // would be package-creation errors.
    for (bool bLoad : {false, true})
    {
        const FString Paths[] = {TEXT("/Temp/ObjCmdPath/Missing.Thing"), TEXT("/Temp//Bad.Thing"),
                                 TEXT("/Temp/ObjCmd/A./Temp//B.C"), TEXT("")};
        for (const FString& Path : Paths)
        {
            TArray<uint8> PathBytes;
            FMemoryWriter Writer(PathBytes);
            FString Text = Path;
            Writer << Text;
            FMemoryReader Reader(PathBytes);
            FObjectAsPathArchive Ar(Reader, bLoad);
            // Starting from Thing shows that each failed lookup writes null, with loading both off
            // and on, even for an empty path.
            UObject* Object = Thing;
            Ar << Object;
            EXPECT_EQ(Object, nullptr) << Utf8(Path) << bLoad;
        }
    }
    ResetPackageLoaders(nullptr);
}
