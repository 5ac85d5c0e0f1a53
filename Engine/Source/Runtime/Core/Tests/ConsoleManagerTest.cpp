// Console variables and commands, the console input, the history file and the ini text
// model behind it. Every test works on the process-wide manager with names of its own.
#include "HAL/ConsoleManager.h"
#include "QueuedConsolePropagation.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "CoreGlobals.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileContents.h"
#include "Misc/OutputDevice.h"
#include "Misc/Paths.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Collects the lines written to it.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        // Each call adds one captured entry, and the verbosity and category are dropped. Help
        // output with an embedded newline therefore counts as one line.
        void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            Lines.Add(FString(Text));
        }
        TArray<FString> Lines;
    };

    // Every test shares this one manager, and names stay registered until they are removed. That
    // is why tests use names of their own and remove them at the end.
    FConsoleManager& Console()
    {
        return FConsoleManager::Get();
    }

    // Removes the object with this name for good, so a test can start from a clean name.
    void Forget(const TCHAR* Name)
    {
        Console().RemoveObjectByName(Name, false);
    }

    // Runs Body on a new thread and waits for it to end.
    void RunOnOtherThread(const std::function<void()>& Body)
    {
        // Joining before returning keeps the locals that Body captures by reference alive, and
        // makes everything Body wrote visible to the caller.
        std::thread Thread(Body);
        Thread.join();
    }

    std::string ToUtf8(const FString& Text)
    {
        // Used for gtest failure messages and for the native paths handed to std::fopen.
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return std::string(Utf8.Get());
    }

    // Makes the folder and every missing folder above it.
    void MakeDirectories(const std::string& Path)
    {
        // The search starts at index 1 so the leading slash of an absolute path does not yield an
        // empty prefix. For example, "/a/b/c" makes "/a", then "/a/b", then the full path. Errors
        // such as an already existing folder are ignored.
        for (size_t Slash = Path.find('/', 1); Slash != std::string::npos; Slash = Path.find('/', Slash + 1))
        {
            ::mkdir(Path.substr(0, Slash).c_str(), 0755);
        }
        ::mkdir(Path.c_str(), 0755);
    }

    // Points the user folders at a new empty folder for the life of the object.
    class FScopedUserRoot
    {
    public:
        // Makes a new folder under the current VT_USER_ROOT (or /tmp) and points the variable at
        // it. The previous value is kept so the destructor can restore it exactly.
        FScopedUserRoot()
        {
            // The user folders follow the command line's switches, so one must be stored.
            if (!FCommandLine::IsInitialized())
            {
                FCommandLine::Set(TEXT(""));
            }
            const char* Base = std::getenv("VT_USER_ROOT");
            // The previous value is kept even when it is empty, so the destructor sets the
            // variable back rather than unsetting it.
            if (const char* Previous = Base)
            {
                bHadPrevious = true;
                PreviousValue = Previous;
            }
            std::string Template = std::string(Base && *Base ? Base : "/tmp") + "/ConsoleTest.XXXXXX";
            // mkdtemp does not create parent folders, so the base folder is made first.
            MakeDirectories(Base && *Base ? Base : "/tmp");
            // mkdtemp rewrites the X characters in place, so it needs a writable, zero-terminated
            // buffer.
            std::vector<char> Buffer(Template.begin(), Template.end());
            Buffer.push_back(0);
            const char* Made = ::mkdtemp(Buffer.data());
            // When mkdtemp fails, the root falls back to /tmp, and the destructor then leaves that
            // folder in place.
            Root = Made ? Made : "/tmp";
            ::setenv("VT_USER_ROOT", Root.c_str(), 1);
        }
        ~FScopedUserRoot()
        {
            if (Root != "/tmp")
            {
                std::error_code Ignored;
                // The error_code overload reports failures through Ignored instead of throwing
                // from a destructor.
                std::filesystem::remove_all(Root, Ignored);
            }
            if (bHadPrevious)
            {
                ::setenv("VT_USER_ROOT", PreviousValue.c_str(), 1);
            }
            else
            {
                ::unsetenv("VT_USER_ROOT");
            }
        }
        std::string Root;

    private:
        bool bHadPrevious = false;
        std::string PreviousValue;
    };

    // Writes the bytes unchanged in binary mode, so byte-order marks, carriage returns and zero
    // bytes reach the file as given. The parent folders are made first. A short write is not
    // reported.
    bool WriteBytes(const FString& Path, const std::string& Bytes)
    {
        const std::string NativePath = ToUtf8(Path);
        const std::string Folder = NativePath.substr(0, NativePath.rfind('/'));
        MakeDirectories(Folder);
        FILE* File = std::fopen(NativePath.c_str(), "wb");
        if (!File)
        {
            return false;
        }
        std::fwrite(Bytes.data(), 1, Bytes.size(), File);
        std::fclose(File);
        return true;
    }

    // A missing or unreadable file gives an empty string.
    std::string ReadBytes(const FString& Path)
    {
        std::string Bytes;
        if (FILE* File = std::fopen(ToUtf8(Path).c_str(), "rb"))
        {
            char Buffer[4096];
            size_t Count;
            while ((Count = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0)
            {
                Bytes.append(Buffer, Count);
            }
            std::fclose(File);
        }
        return Bytes;
    }

    // The values of every "History" key of the history file, in file order.
    TArray<FString> ReadHistoryFileEntries()
    {
        // The file goes through the normal ini reader, so each value is what that parser makes of
        // its line, with quotes removed.
        FConfigFile Ini;
        Ini.ReadFile(FConsoleManager::GetHistoryFilePath());
        TArray<FString> Entries;
        if (const FIniSection* Section = Ini.FindSection(TEXT("ConsoleHistory")))
        {
            for (const auto& Entry : *Section)
            {
                if (Entry.Key == TEXT("History"))
                {
                    Entries.Add(Entry.Value);
                }
            }
        }
        return Entries;
    }

    // The priority values. LowerPriorityNeverOverridesHigher tries every ordered pair of them,
    // each value paired with itself included.
    const uint32 AllPriorities[] = {
        EConsoleSetBy::Constructor, EConsoleSetBy::Scalability, EConsoleSetBy::GameSetting, EConsoleSetBy::ProjectSetting,
        EConsoleSetBy::DeviceProfile, EConsoleSetBy::SystemSettingsIni, EConsoleSetBy::ConsoleVariablesIni,
        EConsoleSetBy::Commandline, EConsoleSetBy::Code, EConsoleSetBy::Console,
    };
}

// Only the top byte picks the name. The Cheat, IniPlaceholder and all-ones low bits change
// nothing, and top-byte values outside the list give "<UNKNOWN>".
TEST(ConsoleManager, SetByNamesCoverTheTopByteOnly)
{
    struct FCase { uint32 Flags; const TCHAR* Expected; };
    const FCase Cases[] = {
        { EConsoleSetBy::Constructor, TEXT("Constructor") },
        { EConsoleSetBy::Scalability | EConsoleObjectFlags::Cheat, TEXT("Scalability") },
        { EConsoleSetBy::GameSetting, TEXT("GameSetting") },
        { EConsoleSetBy::ProjectSetting, TEXT("ProjectSetting") },
        { EConsoleSetBy::DeviceProfile | 0x00FFFFFF, TEXT("DeviceProfile") },
        { EConsoleSetBy::SystemSettingsIni, TEXT("SystemSettingsIni") },
        { EConsoleSetBy::ConsoleVariablesIni | EConsoleObjectFlags::IniPlaceholder, TEXT("ConsoleVariablesIni") },
        { EConsoleSetBy::Commandline, TEXT("Commandline") },
        { EConsoleSetBy::Code, TEXT("Code") },
        { EConsoleSetBy::Console, TEXT("Console") },
        { 0x0A000000, TEXT("<UNKNOWN>") },
        { 0xFF000000, TEXT("<UNKNOWN>") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(FConsoleManager::GetSetByName(C.Flags), C.Expected) << std::hex << C.Flags;
    }
}

TEST(ConsoleManager, LowerPriorityNeverOverridesHigher)
{
    const TCHAR* Name = TEXT("Test.SetBy.Priority");
    for (uint32 First : AllPriorities)
    {
        for (uint32 Second : AllPriorities)
        {
            // A new variable is registered for each pair, so the priority left by the previous
            // pair cannot refuse the first set.
            Forget(Name);
            IConsoleVariable* Variable = Console().RegisterIntVariable(Name, 0, TEXT("priority"), EConsoleObjectFlags::RenderThreadCopy);
            ASSERT_NE(Variable, nullptr);
            Variable->SetValue(TEXT("1"), First);
            Variable->SetValue(TEXT("2"), Second);
            // An equal priority also replaces the value; only a strictly lower one is refused.
            const bool bSecondWins = Second >= First;
            EXPECT_EQ(Variable->GetIntValue(), bSecondWins ? 2 : 1) << std::hex << First << " then " << Second;
            // The top byte records the priority of the set that won.
            EXPECT_EQ(Variable->GetFlagWord() & EConsoleSetBy::Mask, bSecondWins ? Second : First);
            // The flag bits survive every set, and a set marks the value as set.
            EXPECT_EQ(Variable->GetFlagWord() & 0x00FFFFFFu, uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::ValueWasSet));
        }
    }
    Forget(Name);
}

// For ints, text is parsed like atoi: leading blanks are skipped, parsing stops at the first
// non-digit, and text without digits gives 0. A float becomes an int by truncation toward zero, so
// "-2.75" reads as -2 and "0.5" as 0.
TEST(ConsoleManager, ValueKindsParseAndConvert)
{
    struct FCase { const TCHAR* Text; int32 Int; float Float; const TCHAR* IntString; const TCHAR* FloatString; };
    const FCase Cases[] = {
        { TEXT("42"), 42, 42.0f, TEXT("42"), TEXT("42") },
        { TEXT("  -12xyz"), -12, -12.0f, TEXT("-12"), TEXT("-12") },
        { TEXT("abc"), 0, 0.0f, TEXT("0"), TEXT("0") },
        { TEXT("-2.75"), -2, -2.75f, TEXT("-2"), TEXT("-2.75") },
        { TEXT("0.5"), 0, 0.5f, TEXT("0"), TEXT("0.5") },
        { TEXT(""), 0, 0.0f, TEXT("0"), TEXT("0") },
    };
    const TCHAR* IntName = TEXT("Test.Kinds.Int");
    const TCHAR* FloatName = TEXT("Test.Kinds.Float");
    const TCHAR* StringName = TEXT("Test.Kinds.String");
    IConsoleVariable* IntVariable = Console().RegisterIntVariable(IntName, 0, TEXT(""), 0);
    IConsoleVariable* FloatVariable = Console().RegisterFloatVariable(FloatName, 0.0f, TEXT(""), 0);
    IConsoleVariable* StringVariable = Console().RegisterStringVariable(StringName, TEXT(""), TEXT(""), 0);
    for (const FCase& C : Cases)
    {
        IntVariable->SetValue(C.Text, EConsoleSetBy::Code);
        FloatVariable->SetValue(C.Text, EConsoleSetBy::Code);
        StringVariable->SetValue(C.Text, EConsoleSetBy::Code);
        // C.Int is what the float variable reports as an int after truncation.
        const int32 IntOfText = C.Int;
        // The int variable is checked against FCharStringOps::Atoi rather than the table, so the
        // variable and that parser must agree in every case.
        EXPECT_EQ(IntVariable->GetIntValue(), FCharStringOps::Atoi(C.Text)) << ToUtf8(C.Text);
        EXPECT_TEXT_EQ(IntVariable->GetStringValue(), FString::Printf(TEXT("%d"), FCharStringOps::Atoi(C.Text)));
        EXPECT_FLOAT_EQ(FloatVariable->GetFloatValue(), C.Float) << ToUtf8(C.Text);
        EXPECT_EQ(FloatVariable->GetIntValue(), IntOfText) << ToUtf8(C.Text);
        EXPECT_TEXT_EQ(FloatVariable->GetStringValue(), C.FloatString);
        // A string variable keeps the text exactly, blanks and trailing letters included.
        EXPECT_TEXT_EQ(StringVariable->GetStringValue(), C.Text);
        EXPECT_EQ(StringVariable->GetIntValue(), FCharStringOps::Atoi(C.Text));
        EXPECT_FLOAT_EQ(StringVariable->GetFloatValue(), C.Float);
    }
    // An out-of-range float has no int32 value: it reads as the integer-indefinite value
    // instead of undefined behaviour.
    FloatVariable->SetValue(TEXT("1e20"), EConsoleSetBy::Code);
    EXPECT_EQ(FloatVariable->GetIntValue(), static_cast<int32>(0x80000000u));
    // These names are removed for good, so a later test or run starts them from the registration
    // defaults.
    Forget(IntName);
    Forget(FloatName);
    Forget(StringName);
}

TEST(ConsoleManager, LinksWriteTheCallersVariable)
{
    int32 LinkedInt = 7;
    float LinkedFloat = 1.5f;
    // A link registration takes its start value from the caller's variable (7 and 1.5), not from a
    // default argument.
    IConsoleVariable* IntLink = Console().RegisterIntVariableLink(TEXT("Test.Link.Int"), LinkedInt, TEXT(""), 0);
    IConsoleVariable* FloatLink = Console().RegisterFloatVariableLink(TEXT("Test.Link.Float"), LinkedFloat, TEXT(""), 0);
    EXPECT_EQ(IntLink->GetIntValue(), 7);
    EXPECT_FLOAT_EQ(FloatLink->GetFloatValue(), 1.5f);
    // A link keeps no value pair of its own; its value lives in the caller's variable.
    EXPECT_EQ(IntLink->IntValuePair(), nullptr);

    IntLink->SetValue(TEXT("12"), EConsoleSetBy::Code);
    FloatLink->SetValue(TEXT("-3.25"), EConsoleSetBy::Code);
    // The set wrote straight into LinkedInt.
    EXPECT_EQ(LinkedInt, 12);
    EXPECT_EQ(IntLink->GetIntValue(), 12);
    EXPECT_TEXT_EQ(IntLink->GetStringValue(), TEXT("12"));
    EXPECT_FLOAT_EQ(LinkedFloat, -3.25f);
    // The int view of -3.25 truncates toward zero, giving -3.
    EXPECT_EQ(FloatLink->GetIntValue(), -3);
    EXPECT_TEXT_EQ(FloatLink->GetStringValue(), TEXT("-3.25"));
    LinkedFloat = 2.0f;
    // The text shows the linked variable itself, through the float sanitiser.
    EXPECT_TEXT_EQ(FloatLink->GetStringValue(), TEXT("2.0"));
    Forget(TEXT("Test.Link.Int"));
    Forget(TEXT("Test.Link.Float"));
}

TEST(ConsoleManager, BitLinkForcesOrLeavesTheBit)
{
    uint8 Force0[2] = { 0, 0 };
    uint8 Force1[2] = { 0, 0 };
    // Bit 10 lives in byte 1, mask 0x04.
    IConsoleVariable* Bit = Console().RegisterBitVariableLink(TEXT("Test.Bit"), TEXT("Feature"), 10, Force0, Force1, TEXT(""), 0);
    // Both arrays start with the bit clear, which reads as 2: neither forced on nor forced off.
    EXPECT_EQ(Bit->GetIntValue(), 2);
    struct FCase { const TCHAR* Text; int32 Read; uint8 Force0Byte; uint8 Force1Byte; };
    // Each set writes both arrays. 1 sets the bit in Force1 and clears it in Force0, 0 does the
    // opposite, and 2 clears it in both. Any other number, such as 5, acts like 2.
    const FCase Cases[] = {
        { TEXT("1"), 1, 0x00, 0x04 },
        { TEXT("0"), 0, 0x04, 0x00 },
        { TEXT("2"), 2, 0x00, 0x00 },
        { TEXT("1"), 1, 0x00, 0x04 },
        { TEXT("5"), 2, 0x00, 0x00 },
    };
    for (const FCase& C : Cases)
    {
        Bit->SetValue(C.Text, EConsoleSetBy::Code);
        EXPECT_EQ(Bit->GetIntValue(), C.Read) << ToUtf8(C.Text);
        EXPECT_EQ(Force0[1], C.Force0Byte) << ToUtf8(C.Text);
        EXPECT_EQ(Force1[1], C.Force1Byte) << ToUtf8(C.Text);
        // Byte 0 holds bits 0 to 7, which no case touches.
        EXPECT_EQ(Force0[0] | Force1[0], 0) << "other bits stay untouched";
    }
    Forget(TEXT("Test.Bit"));
}

TEST(ConsoleManager, ReRegistrationKeepsTheFirstObjectAndValue)
{
    const TCHAR* Name = TEXT("Test.Register.Twice");
    IConsoleVariable* First = Console().RegisterIntVariable(Name, 1, TEXT("first help"), EConsoleObjectFlags::RenderThreadCopy);
    First->SetValue(TEXT("5"), EConsoleSetBy::Code);
    // The name differs only in case, so the manager returns the existing object instead of making
    // a second one.
    IConsoleVariable* Second = Console().RegisterIntVariable(TEXT("test.register.TWICE"), 9, TEXT("second help"), EConsoleObjectFlags::ReadOnly);
    EXPECT_EQ(Second, First);
    // The new default 9 is ignored; the value set before the second registration stays.
    EXPECT_EQ(First->GetIntValue(), 5);
    // The whole flag word of the second registration wins, priority byte included.
    EXPECT_EQ(First->GetFlagWord(), uint32(EConsoleObjectFlags::ReadOnly));
    EXPECT_TEXT_EQ(First->GetHelpText(), TEXT("second help"));
    // Lookup ignores case as well.
    EXPECT_EQ(Console().FindVariable(TEXT("TEST.REGISTER.TWICE")), First);
    Forget(Name);
}

// A holder's destructor unregisters with keep-state. The object stays behind under its name with
// its value, hidden from lookup and from console input, and a later registration of the same name
// revives it.
TEST(ConsoleManager, StaticHolderUnregistersWithKeepStateAndRevives)
{
    const TCHAR* Name = TEXT("Test.Holder.Int");
    Forget(Name);
    IConsoleVariable* Object = nullptr;
    {
        FAutoConsoleVariable Holder(Name, 4, TEXT("holder help"), EConsoleObjectFlags::Scalability);
        Object = Holder.AsVariable();
        // An int holder exposes an int value pair and no float pair.
        ASSERT_NE(Holder.GetIntPair(), nullptr);
        EXPECT_EQ(Holder.GetFloatPair(), nullptr);
        Holder->SetValue(TEXT("6"), EConsoleSetBy::Code);
        EXPECT_EQ(Holder.GetIntPair()->GetValueForCurrentThread(), 6);
    }
    EXPECT_EQ(Console().FindVariable(Name), nullptr);
    EXPECT_TRUE(Console().IsNameTaken(Name));
    // The flag word holds nothing but Unregistered: the Scalability flag and the priority byte
    // were cleared.
    EXPECT_EQ(Object->GetFlagWord(), uint32(EConsoleObjectFlags::Unregistered));
    FCaptureDevice Output;
    // An unregistered variable does not answer console input.
    EXPECT_FALSE(Console().ProcessConsoleInput(Name, Output, nullptr));

    // The new default 8 does not replace the kept value 6.
    FAutoConsoleVariable Again(Name, 8, TEXT("again"), 0);
    EXPECT_EQ(Again.AsVariable(), Object);
    EXPECT_EQ(Again->GetIntValue(), 6);
    EXPECT_EQ(Console().FindVariable(Name), Object);
}

TEST(ConsoleManager, CommandsAreReplacedAndRemoved)
{
    const TCHAR* Name = TEXT("Test.Command.Replace");
    std::atomic<int32> FirstRuns{0};
    std::atomic<int32> SecondRuns{0};
    Console().RegisterNoArgsCommand(Name, TEXT("first"), FConsoleCommandDelegate::CreateLambda([&]() { ++FirstRuns; }), 0);
    // Registering a command under a taken name replaces the first: only the second delegate runs.
    IConsoleCommand* Second = Console().RegisterNoArgsCommand(Name, TEXT("second"), FConsoleCommandDelegate::CreateLambda([&]() { ++SecondRuns; }), 0);
    FCaptureDevice Output;
    // Input that names a command without arguments runs it and counts as handled.
    EXPECT_TRUE(Console().ProcessConsoleInput(Name, Output, nullptr));
    EXPECT_EQ(FirstRuns.load(), 0);
    EXPECT_EQ(SecondRuns.load(), 1);
    EXPECT_EQ(Console().FindVariable(Name), nullptr) << "commands are not variables";

    // Keep-state applies to variables only: a command is removed.
    Console().UnregisterConsoleObject(Second, true);
    EXPECT_FALSE(Console().IsNameTaken(Name));
    EXPECT_FALSE(Console().ProcessConsoleInput(Name, Output, nullptr));
    // Unknown and null objects are ignored.
    Console().UnregisterConsoleObject(nullptr, false);
}

TEST(ConsoleManagerDeathTest, ReplacingAVariableWithACommandIsFatal)
{
    // The clash must end the process, so it runs in a child process, and the parent's manager
    // never sees Test.Kind.Clash. The expected message is a regular expression whose dots also
    // match themselves.
    EXPECT_EXIT(
        {
            Console().RegisterIntVariable(TEXT("Test.Kind.Clash"), 1, TEXT(""), 0);
            Console().RegisterHelpOnlyCommand(TEXT("Test.Kind.Clash"), TEXT(""), 0);
        },
        testing::ExitedWithCode(3), "Console object named 'Test.Kind.Clash' can't be replaced with the new one of different type!");
}

TEST(ConsoleManager, IniPlaceholderHandsItsValueToTheRealVariable)
{
    const TCHAR* Name = TEXT("Test.Ini.LateVariable");
    // What the ini loader does for a name that is not registered yet.
    IConsoleVariable* Placeholder = Console().RegisterStringVariable(TEXT("test.ini.latevariable"), TEXT("7"), TEXT("IAmNoRealVariable"),
        EConsoleObjectFlags::IniPlaceholder | EConsoleObjectFlags::Unregistered | EConsoleSetBy::ConsoleVariablesIni);
    ASSERT_NE(Placeholder, nullptr);
    // The placeholder takes the name but is hidden from lookup. Console input on it is not handled
    // and prints nothing.
    EXPECT_EQ(Console().FindVariable(Name), nullptr);
    EXPECT_TRUE(Console().IsNameTaken(Name));
    FCaptureDevice Output;
    EXPECT_FALSE(Console().ProcessConsoleInput(Name, Output, nullptr));
    EXPECT_EQ(Output.Lines.Num(), 0);
    // A placeholder is never removed by an unregistration.
    Console().UnregisterConsoleObject(Placeholder, false);
    EXPECT_TRUE(Console().IsNameTaken(Name));

    // This spelling differs from the placeholder's only in case, and the registration makes a new
    // object.
    IConsoleVariable* Real = Console().RegisterIntVariable(Name, 3, TEXT("real help"), EConsoleObjectFlags::RenderThreadCopy);
    ASSERT_NE(Real, nullptr);
    EXPECT_NE(Real, Placeholder);
    EXPECT_EQ(Console().FindVariable(Name), Real);
    // The placeholder's text "7" becomes the int value, overriding the default 3, and its
    // ConsoleVariablesIni priority carries over.
    EXPECT_EQ(Real->GetIntValue(), 7);
    EXPECT_EQ(Real->GetFlagWord() & EConsoleSetBy::Mask, uint32(EConsoleSetBy::ConsoleVariablesIni));
    // The real registration's own flags stay, and the placeholder's two marker flags are gone.
    EXPECT_TRUE(Real->TestFlags(EConsoleObjectFlags::RenderThreadCopy));
    EXPECT_FALSE(Real->TestFlags(EConsoleObjectFlags::IniPlaceholder | EConsoleObjectFlags::Unregistered));

    Real->SetValue(TEXT("1"), EConsoleSetBy::Scalability);
    EXPECT_EQ(Real->GetIntValue(), 7) << "a lower priority than the ini's is ignored";
    // Commandline ranks above ConsoleVariablesIni, so this set is taken.
    Real->SetValue(TEXT("2"), EConsoleSetBy::Commandline);
    EXPECT_EQ(Real->GetIntValue(), 2);

    // Messages use the spelling of the real registration.
    EXPECT_TRUE(Console().ProcessConsoleInput(TEXT("TEST.INI.LATEVARIABLE"), Output, nullptr));
    ASSERT_EQ(Output.Lines.Num(), 1);
    // The format is the name, the value in quotes, six blanks, then the name of the last set's
    // priority.
    EXPECT_TEXT_EQ(Output.Lines[0], TEXT("Test.Ini.LateVariable = \"2\"      LastSetBy: Commandline"));
    Forget(Name);
}

TEST(ConsoleManager, ConsoleInputOnVariables)
{
    const TCHAR* SpeedName = TEXT("Test.Input.Speed");
    const TCHAR* LockedName = TEXT("Test.Input.Locked");
    IConsoleVariable* Speed = Console().RegisterIntVariable(SpeedName, 3, TEXT("Speed help"), 0);
    IConsoleVariable* Locked = Console().RegisterIntVariable(LockedName, 1, TEXT("Locked help"), EConsoleObjectFlags::ReadOnly);

    struct FCase
    {
        const TCHAR* Input;
        bool bHandled;
        std::vector<const TCHAR*> Lines;
        int32 SpeedAfter;
    };
    // The cases run in order and share Speed, so a set in one case is the value the next reads. A
    // bare name prints the value and its last priority, "?" (quoted or not) prints the help first,
    // and a set prints only the new value, with quotes stripped and trailing blanks ignored. A
    // refused read-only set still counts as handled. Unknown names, empty input and a leading
    // blank are not handled and print nothing.
    const FCase Cases[] = {
        { TEXT("test.input.speed"), true, { TEXT("Test.Input.Speed = \"3\"      LastSetBy: Constructor") }, 3 },
        { TEXT("Test.Input.Speed ?"), true,
            { TEXT("HELP for 'Test.Input.Speed':\nSpeed help"), TEXT("Test.Input.Speed = \"3\"      LastSetBy: Constructor") }, 3 },
        { TEXT("TEST.INPUT.SPEED \"5\""), true, { TEXT("Test.Input.Speed = \"5\"") }, 5 },
        { TEXT("Test.Input.Speed    8   "), true, { TEXT("Test.Input.Speed = \"8\"") }, 8 },
        { TEXT("Test.Input.Speed"), true, { TEXT("Test.Input.Speed = \"8\"      LastSetBy: Console") }, 8 },
        { TEXT("Test.Input.Locked 2"), true, { TEXT("Error: Test.Input.Locked is read only!") }, 8 },
        { TEXT("Test.Input.Locked \"?\""), true,
            { TEXT("HELP for 'Test.Input.Locked'(ReadOnly):\nLocked help"), TEXT("Test.Input.Locked = \"1\"      LastSetBy: Constructor") }, 8 },
        { TEXT("Test.Input.Unknown 1"), false, {}, 8 },
        { TEXT(""), false, {}, 8 },
        { TEXT(" Test.Input.Speed 1"), false, {}, 8 },
    };
    for (const FCase& C : Cases)
    {
        FCaptureDevice Output;
        EXPECT_EQ(Console().ProcessConsoleInput(C.Input, Output, nullptr), C.bHandled) << ToUtf8(C.Input);
        ASSERT_EQ(Output.Lines.Num(), static_cast<int32>(C.Lines.size())) << ToUtf8(C.Input);
        for (int32 Index = 0; Index < Output.Lines.Num(); ++Index)
        {
            EXPECT_TEXT_EQ(Output.Lines[Index], C.Lines[Index]) << ToUtf8(C.Input);
        }
        EXPECT_EQ(Speed->GetIntValue(), C.SpeedAfter) << ToUtf8(C.Input);
    }
    // Locked still holds 1 after its refused set.
    EXPECT_EQ(Locked->GetIntValue(), 1);

    // A console set refused by priority shows the unchanged value.
    Speed->SetFlagWord(0xFF000000u);
    FCaptureDevice Output;
    EXPECT_TRUE(Console().ProcessConsoleInput(TEXT("Test.Input.Speed 4"), Output, nullptr));
    ASSERT_EQ(Output.Lines.Num(), 1);
    // The refused set still counts as handled and prints the unchanged 8, without the last-set
    // part.
    EXPECT_TEXT_EQ(Output.Lines[0], TEXT("Test.Input.Speed = \"8\""));
    Forget(SpeedName);
    Forget(LockedName);
}

TEST(ConsoleManager, ConsoleInputOnCommands)
{
    TArray<FString> SeenArgs;
    UWorld* SeenWorld = nullptr;
    std::atomic<int32> CheatRuns{0};
    // A made-up pointer value that is only passed along and compared; the shown code never
    // dereferences it.
    UWorld* const FakeWorld = reinterpret_cast<UWorld*>(static_cast<UPTRINT>(0x1000));
    Console().RegisterWorldArgsCommand(TEXT("Test.Cmd.Args"), TEXT("Args help"),
        FConsoleCommandWithWorldAndArgsDelegate::CreateLambda([&](const TArray<FString>& Args, UWorld* World) { SeenArgs = Args; SeenWorld = World; }), 0);
    Console().RegisterOutputCommand(TEXT("Test.Cmd.Output"), TEXT(""),
        FConsoleCommandWithOutputDeviceDelegate::CreateLambda([](FOutputDevice& Out) { Out.LogText(TEXT("from the command")); }), 0);
    Console().RegisterNoArgsCommand(TEXT("Test.Cmd.Cheat"), TEXT(""), FConsoleCommandDelegate::CreateLambda([&]() { ++CheatRuns; }), EConsoleObjectFlags::Cheat);
    Console().RegisterNoArgsCommand(TEXT("Test.Cmd.Unbound"), TEXT(""), FConsoleCommandDelegate(), 0);
    Console().RegisterHelpOnlyCommand(TEXT("Test.Cmd.HelpOnly"), TEXT("Only help"), 0);

    FCaptureDevice Output;
    // The name matches regardless of case. Arguments are split at spaces, tabs and runs of either,
    // and the world pointer reaches the delegate.
    EXPECT_TRUE(Console().ProcessConsoleInput(TEXT("test.cmd.args a\t\"b c\"  d"), Output, FakeWorld));
    ASSERT_EQ(SeenArgs.Num(), 3);
    EXPECT_TEXT_EQ(SeenArgs[0], TEXT("a"));
    EXPECT_TEXT_EQ(SeenArgs[1], TEXT("\"b c\"")) << "a quoted argument stays whole, quotes included";
    EXPECT_TEXT_EQ(SeenArgs[2], TEXT("d"));
    EXPECT_EQ(SeenWorld, FakeWorld);
    // The args command writes nothing to the device itself.
    EXPECT_EQ(Output.Lines.Num(), 0);

    SeenArgs.Empty();
    EXPECT_TRUE(Console().ProcessConsoleInput(TEXT("Test.Cmd.Args ?"), Output, nullptr));
    EXPECT_EQ(SeenArgs.Num(), 0) << "help does not run the command";
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_TEXT_EQ(Output.Lines[0], TEXT("HELP for 'Test.Cmd.Args':\nArgs help"));

    Output.Lines.Empty();
    EXPECT_TRUE(Console().ProcessConsoleInput(TEXT("Test.Cmd.Output"), Output, nullptr));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_TEXT_EQ(Output.Lines[0], TEXT("from the command"));

    Output.Lines.Empty();
    // A command flagged Cheat is not run, and the input counts as not handled.
    EXPECT_FALSE(Console().ProcessConsoleInput(TEXT("Test.Cmd.Cheat"), Output, nullptr));
    EXPECT_EQ(CheatRuns.load(), 0);
    // An unbound delegate and a help-only command have nothing to run without "?". With "?", the
    // help-only command prints its help.
    EXPECT_FALSE(Console().ProcessConsoleInput(TEXT("Test.Cmd.Unbound"), Output, nullptr));
    EXPECT_FALSE(Console().ProcessConsoleInput(TEXT("Test.Cmd.HelpOnly"), Output, nullptr));
    EXPECT_TRUE(Console().ProcessConsoleInput(TEXT("Test.Cmd.HelpOnly ?"), Output, nullptr));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_TEXT_EQ(Output.Lines[0], TEXT("HELP for 'Test.Cmd.HelpOnly':\nOnly help"));

    for (const TCHAR* Name : { TEXT("Test.Cmd.Args"), TEXT("Test.Cmd.Output"), TEXT("Test.Cmd.Cheat"), TEXT("Test.Cmd.Unbound"), TEXT("Test.Cmd.HelpOnly") })
    {
        Forget(Name);
    }
}

TEST(ConsoleManager, TokensAndPrefixes)
{
    struct FTokenCase { const TCHAR* Input; const TCHAR* Token; const TCHAR* Rest; };
    // TakeFirstToken splits only at a space, so a tab stays inside the token, unlike with command
    // arguments. The blanks after the token are skipped, so the rest starts at its next character.
    // A leading blank gives an empty token.
    const FTokenCase TokenCases[] = {
        { TEXT("r.VSync 1"), TEXT("r.VSync"), TEXT("1") },
        { TEXT("name    rest of line"), TEXT("name"), TEXT("rest of line") },
        { TEXT("name\tvalue"), TEXT("name\tvalue"), TEXT("") },
        { TEXT("  leading"), TEXT(""), TEXT("leading") },
        { TEXT(""), TEXT(""), TEXT("") },
    };
    for (const FTokenCase& C : TokenCases)
    {
        const TCHAR* Cursor = C.Input;
        EXPECT_TEXT_EQ(FConsoleManager::TakeFirstToken(Cursor), C.Token) << ToUtf8(C.Input);
        EXPECT_TEXT_EQ(Cursor, C.Rest) << ToUtf8(C.Input);
    }

    struct FPrefixCase { const TCHAR* Name; const TCHAR* Prefix; bool bMatches; };
    // A case-insensitive prefix test. An empty prefix matches every name, and a prefix longer than
    // the name never matches.
    const FPrefixCase PrefixCases[] = {
        { TEXT("r.VSync"), TEXT("R.v"), true },
        { TEXT("r.VSync"), TEXT(""), true },
        { TEXT("r.VSync"), TEXT("r.VSyncX"), false },
        { TEXT("r"), TEXT("r."), false },
        { TEXT("net.Speed"), TEXT("r."), false },
    };
    for (const FPrefixCase& C : PrefixCases)
    {
        EXPECT_EQ(FConsoleManager::NameStartsWith(C.Name, C.Prefix), C.bMatches) << ToUtf8(C.Name) << " / " << ToUtf8(C.Prefix);
    }

    // Visiting includes unregistered objects and placeholders.
    Console().RegisterIntVariable(TEXT("Test.Visit.One"), 1, TEXT(""), 0);
    IConsoleVariable* Two = Console().RegisterIntVariable(TEXT("Test.Visit.Two"), 2, TEXT(""), 0);
    Console().RegisterStringVariable(TEXT("Test.Visit.Three"), TEXT("3"), TEXT("IAmNoRealVariable"),
        EConsoleObjectFlags::IniPlaceholder | EConsoleObjectFlags::Unregistered | EConsoleSetBy::ConsoleVariablesIni);
    Console().RegisterIntVariable(TEXT("Test.Visitor.Other"), 4, TEXT(""), 0);
    // Two is kept under its name with keep-state, so visiting still finds it.
    Console().UnregisterConsoleObject(Two, true);
    TArray<FString> Visited;
    // The prefix matches regardless of case but excludes Test.Visitor.Other, because the dot after
    // "visit" must match too.
    Console().VisitObjects(FConsoleObjectVisitor::CreateLambda([&](const TCHAR* Name, IConsoleObject*) { Visited.Add(FString(Name)); }), TEXT("test.visit."));
    // One, the unregistered Two and the placeholder Three make 3.
    EXPECT_EQ(Visited.Num(), 3);
    for (const TCHAR* Name : { TEXT("Test.Visit.One"), TEXT("Test.Visit.Two"), TEXT("Test.Visit.Three") })
    {
        EXPECT_TRUE(Visited.Contains(FString(Name))) << ToUtf8(Name);
    }
    Forget(TEXT("Test.Visit.One"));
    Forget(TEXT("Test.Visit.Two"));
    Forget(TEXT("Test.Visitor.Other"));
}

namespace
{
    // Sinks bound to a free function and to a method, so that removal by binding can be tested
    // apart from removal by handle.
    std::atomic<int32> GStaticSinkRuns{0};
    void CountStaticSink()
    {
        ++GStaticSinkRuns;
    }

    struct FSinkOwner
    {
        std::atomic<int32> Runs{0};
        void OnSink() { ++Runs; }
    };
}

TEST(ConsoleManager, SinksRunOncePerPendingChangeAndAreRemovable)
{
    IConsoleVariable* Variable = Console().RegisterIntVariable(TEXT("Test.Sink.Value"), 0, TEXT(""), 0);
    std::vector<int32> Order;
    FSinkOwner Owner;
    const FConsoleCommandDelegate StaticSink = FConsoleCommandDelegate::CreateStatic(&CountStaticSink);
    // The same static binding added twice runs twice per batch of pending changes.
    Console().AddSink(StaticSink);
    Console().AddSink(StaticSink);
    Console().AddSink(FConsoleCommandDelegate::CreateRaw(&Owner, &FSinkOwner::OnSink));
    const uint64 FirstHandle = Console().AddSinkWithHandle(FConsoleCommandDelegate::CreateLambda([&]() { Order.push_back(1); }));
    const uint64 SecondHandle = Console().AddSinkWithHandle(FConsoleCommandDelegate::CreateLambda([&]() { Order.push_back(2); }));
    // A bound sink gets a nonzero handle, and each sink gets a different one. 0 is what an unbound
    // sink gets.
    EXPECT_NE(FirstHandle, 0u);
    EXPECT_NE(FirstHandle, SecondHandle);
    // Every sink of this test goes, whatever happens below: they point at locals.
    struct FRemoveSinks
    {
        FSinkOwner& Owner;
        uint64 First;
        uint64 Second;
        // The destructor runs on every exit from the test, a failed ASSERT included, so no sink
        // outlives Order, Owner or the variable.
        ~FRemoveSinks()
        {
            Console().RemoveSinkByHandle(First);
            Console().RemoveSinkByHandle(Second);
            Console().RemoveSink(FConsoleCommandDelegate::CreateStatic(&CountStaticSink));
            Console().RemoveSink(FConsoleCommandDelegate::CreateRaw(&Owner, &FSinkOwner::OnSink));
            Forget(TEXT("Test.Sink.Value"));
        }
    } RemoveSinks{ Owner, FirstHandle, SecondHandle };
    EXPECT_EQ(Console().AddSinkWithHandle(FConsoleCommandDelegate()), 0u) << "an unbound sink has no handle";
    // Removing handle 0 is expected to leave every sink in place, and the counts below show
    // whether it did.
    Console().RemoveSinkByHandle(0);

    // Runs whatever earlier registrations or tests left pending, so the baselines below count only
    // this test's changes.
    Console().CallAllSinks();
    const int32 StaticBase = GStaticSinkRuns.load();
    const int32 OwnerBase = Owner.Runs.load();
    Order.clear();

    // Two value changes, one run of every sink, in the order they were added.
    Variable->SetValue(TEXT("1"), EConsoleSetBy::Code);
    Variable->SetValue(TEXT("2"), EConsoleSetBy::Code);
    EXPECT_TRUE(Order.empty()) << "setting a value runs no sink";
    Console().CallAllSinks();
    EXPECT_EQ(Order, (std::vector<int32>{ 1, 2 }));
    // Both copies of the static sink ran, so the static count rises by 2.
    EXPECT_EQ(GStaticSinkRuns.load() - StaticBase, 2);
    EXPECT_EQ(Owner.Runs.load() - OwnerBase, 1);
    Console().CallAllSinks();
    EXPECT_EQ(Order.size(), 2u) << "nothing changed since the last run";

    // A console set runs the sinks by itself.
    FCaptureDevice Output;
    EXPECT_TRUE(Console().ProcessConsoleInput(TEXT("Test.Sink.Value 3"), Output, nullptr));
    // The console set ran the sinks at once, appending 1 and 2 again.
    EXPECT_EQ(Order, (std::vector<int32>{ 1, 2, 1, 2 }));

    // Removal by handle takes one lambda; removal by binding takes both copies of the
    // static sink and leaves the method sink.
    Console().RemoveSinkByHandle(FirstHandle);
    // One RemoveSink with a new delegate of the same binding takes both copies of the static sink.
    Console().RemoveSink(FConsoleCommandDelegate::CreateStatic(&CountStaticSink));
    const int32 StaticAfterRemoval = GStaticSinkRuns.load();
    Order.clear();
    Variable->SetValue(TEXT("4"), EConsoleSetBy::Console);
    Console().CallAllSinks();
    EXPECT_EQ(Order, (std::vector<int32>{ 2 }));
    EXPECT_EQ(GStaticSinkRuns.load(), StaticAfterRemoval);
    // The method sink ran once per batch: after the first CallAllSinks, after the console set and
    // now, 3 in all.
    EXPECT_EQ(Owner.Runs.load() - OwnerBase, 3);

    Console().RemoveSink(FConsoleCommandDelegate::CreateRaw(&Owner, &FSinkOwner::OnSink));
    Variable->SetValue(TEXT("5"), EConsoleSetBy::Console);
    Console().CallAllSinks();
    // The count is still 3, because the method sink was removed.
    EXPECT_EQ(Owner.Runs.load() - OwnerBase, 3);
}

TEST(ConsoleManager, ChangeCallbackSeesTheVariable)
{
    IConsoleVariable* Variable = Console().RegisterIntVariable(TEXT("Test.Callback"), 0, TEXT(""), 0);
    IConsoleVariable* Seen = nullptr;
    int32 SeenValue = -1;
    // The callback runs inside SetValue, with the changed variable passed in and its new value
    // already readable.
    Variable->SetChangeCallback(FConsoleVariableDelegate::CreateLambda([&](IConsoleVariable* Changed) { Seen = Changed; SeenValue = Changed->GetIntValue(); }));
    Variable->SetValue(TEXT("3"), EConsoleSetBy::Code);
    EXPECT_EQ(Seen, Variable);
    EXPECT_EQ(SeenValue, 3);
    SeenValue = -1;
    // Constructor ranks below Code, so this set is refused.
    Variable->SetValue(TEXT("4"), EConsoleSetBy::Constructor);
    EXPECT_EQ(SeenValue, -1) << "a refused set runs no callback";
    // An unbound delegate removes the callback.
    Variable->SetChangeCallback(FConsoleVariableDelegate());
    Variable->SetValue(TEXT("5"), EConsoleSetBy::Code);
    EXPECT_EQ(SeenValue, -1);
    Forget(TEXT("Test.Callback"));
}

namespace
{

    // Makes the test's thread the game thread for the length of a test.
    class ConsoleThreads : public testing::Test
    {
    protected:
        // Both globals are saved before they are overwritten, so TearDown can restore them for
        // later tests.
        void SetUp() override
        {
            SavedGameThreadId = GameThreadId;
            bSavedInitialized = GIsGameThreadIdInitialized;
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
        }
        void TearDown() override
        {
            // Each test's propagation object is a local, so the manager must not keep pointing at
            // it once the test ends.
            Console().SetThreadPropagation(0, nullptr);
            LoadingThreadId = 0;
            GameThreadId = SavedGameThreadId;
            GIsGameThreadIdInitialized = bSavedInitialized;
        }

        uint32 SavedGameThreadId = 0;
        bool bSavedInitialized = false;
    };
}

TEST_F(ConsoleThreads, RenderingThreadReadsItsCopyThroughThePropagation)
{
    // Holders of an earlier run left their objects behind with keep-state.
    for (const TCHAR* Name : { TEXT("Test.Threads.Copied"), TEXT("Test.Threads.Plain"), TEXT("Test.Threads.Text") })
    {
        Forget(Name);
    }
    // Two variables flagged RenderThreadCopy and one float without the flag, so queued copies can
    // be told apart from direct ones.
    FAutoConsoleVariable Copied(TEXT("Test.Threads.Copied"), 1, TEXT(""), EConsoleObjectFlags::RenderThreadCopy);
    FAutoConsoleVariable Plain(TEXT("Test.Threads.Plain"), 1.5f, TEXT(""), 0);
    FAutoConsoleVariable Text(TEXT("Test.Threads.Text"), TEXT("a"), TEXT(""), EConsoleObjectFlags::RenderThreadCopy);
    FQueuedPropagation Propagation;
    // From here on, a set of a RenderThreadCopy variable queues its copy through Propagation
    // instead of writing it at once.
    Console().SetThreadPropagation(12345, &Propagation);

    Copied->SetValue(TEXT("2"), EConsoleSetBy::Code);
    Plain->SetValue(TEXT("2.5"), EConsoleSetBy::Code);
    Text->SetValue(TEXT("b"), EConsoleSetBy::Code);
    EXPECT_EQ(Copied->GetIntValue(), 2);
    EXPECT_EQ(Propagation.Queue.size(), 2u) << "only flagged variables go through the propagation";

    int32 RenderInt = 0;
    float RenderFloat = 0.0f;
    FString RenderText;
    int32 RenderPairInt = 0;
    // On a thread other than the game thread, reads return the copy; for Copied that is still 1
    // until the queued copy runs.
    RunOnOtherThread([&]() {
        RenderInt = Copied->GetIntValue();
        RenderFloat = Plain->GetFloatValue();
        RenderText = Text->GetStringValue();
        RenderPairInt = Copied.GetIntPair()->GetValueForCurrentThread();
    });
    EXPECT_EQ(RenderInt, 1) << "the copy waits for the rendering thread";
    EXPECT_EQ(RenderPairInt, 1);
    EXPECT_FLOAT_EQ(RenderFloat, 2.5f) << "unflagged variables copy at once";
    EXPECT_TEXT_EQ(RenderText, TEXT("a"));

    // RunQueued writes the queued copies, after which the copies read 2 and "b".
    RunOnOtherThread([&]() {
        Propagation.RunQueued();
        RenderInt = Copied->GetIntValue();
        RenderText = Text->GetStringValue();
    });
    EXPECT_EQ(RenderInt, 2);
    EXPECT_TEXT_EQ(RenderText, TEXT("b"));

    // Without a propagation object flagged values copy at once too.
    Console().SetThreadPropagation(0, nullptr);
    Copied->SetValue(TEXT("3"), EConsoleSetBy::Code);
    // The set wrote the copy directly and queued nothing.
    EXPECT_TRUE(Propagation.Queue.empty());
    RunOnOtherThread([&]() { RenderInt = Copied->GetIntValue(); });
    EXPECT_EQ(RenderInt, 3);
}

TEST_F(ConsoleThreads, ChangesOffTheGameThreadStayInTheMainValue)
{
    // Objects left by the holders of an earlier run are removed first, so these registrations
    // start from their defaults.
    Forget(TEXT("Test.Threads.Owned"));
    Forget(TEXT("Test.Threads.Linked"));
    int32 External = 5;
    FAutoConsoleVariable Owned(TEXT("Test.Threads.Owned"), 1, TEXT(""), 0);
    FAutoConsoleVariableRef Linked(TEXT("Test.Threads.Linked"), External, TEXT(""), 0);
    std::atomic<int32> SinkRuns{0};
    const uint64 Handle = Console().AddSinkWithHandle(FConsoleCommandDelegate::CreateLambda([&]() { ++SinkRuns; }));
    Console().CallAllSinks();
    const int32 SinkBase = SinkRuns.load();

    int32 WorkerRead = 0;
    // Sets made off the game thread change only the main value; the copy and the linked int stay
    // as they were.
    RunOnOtherThread([&]() {
        Owned->SetValue(TEXT("9"), EConsoleSetBy::Code);
        Linked->SetValue(TEXT("8"), EConsoleSetBy::Code);
        WorkerRead = Owned->GetIntValue();
    });
    EXPECT_EQ(Owned->GetIntValue(), 9) << "the game thread reads the main value";
    // Values[1] is the copy that is read off the game thread, and the worker's set never reached
    // it.
    EXPECT_EQ(Owned.GetIntPair()->Values[1], 1) << "the copy is written on the game thread only";
    // The worker itself reads the copy, which is still 1.
    EXPECT_EQ(WorkerRead, 1);
    EXPECT_EQ(Linked->GetIntValue(), 8);
    EXPECT_EQ(External, 5) << "the linked variable is written on the game thread only";
    EXPECT_EQ(SinkRuns.load(), SinkBase);
    Console().CallAllSinks();
    EXPECT_EQ(SinkRuns.load(), SinkBase + 1) << "a change on any thread makes the sinks pending";
    Console().RemoveSinkByHandle(Handle);
}

TEST_F(ConsoleThreads, LoadingThreadCountsAsTheGameThread)
{
    Forget(TEXT("Test.Threads.Loading"));
    FAutoConsoleVariable Owned(TEXT("Test.Threads.Loading"), 1, TEXT(""), 0);
    int32 LoadingRead = 0;
    int32 OtherRead = 0;
    RunOnOtherThread([&]() {
        // While LoadingThreadId holds the worker's id, the worker counts as the game thread, so
        // its set writes the copy too. The id is reset before the thread ends.
        LoadingThreadId = FPlatformTLS::GetCurrentThreadId();
        Owned->SetValue(TEXT("4"), EConsoleSetBy::Code);
        LoadingRead = Owned->GetIntValue();
        LoadingThreadId = 0;
    });
    RunOnOtherThread([&]() { OtherRead = Owned->GetIntValue(); });
    EXPECT_EQ(LoadingRead, 4);
    EXPECT_EQ(OtherRead, 4) << "a set on the loading thread reaches the copy";
}

TEST(ConsoleHistory, AppendKeepsDuplicatesAndTheLimitAndWritesTheFile)
{
    // The history path follows VT_USER_ROOT, which FScopedUserRoot points at a new folder for this
    // test.
    FScopedUserRoot UserRoot;
    const FString Path = FConsoleManager::GetHistoryFilePath();
    EXPECT_TRUE(Path.StartsWith(FString(UserRoot.Root.c_str()))) << ToUtf8(Path);
    // Compared case-sensitively, so every folder name in the tail must match exactly.
    EXPECT_TRUE(Path.EndsWith(TEXT("/QVX/Saved/Config/ConsoleHistory.ini"), ESearchCase::CaseSensitive)) << ToUtf8(Path);

    Console().AppendHistory(TEXT("stat fps"));
    Console().AppendHistory(TEXT("stat fps"));
    Console().AppendHistory(TEXT(""));
    Console().AppendHistory(TEXT("open 127.0.0.1//map"));
    Console().AppendHistory(TEXT("  indented"));
    TArray<FString> History;
    Console().GetHistory(History);
    // The in-memory history may already hold entries from earlier in the process, so only the last
    // five are checked. Duplicates and the empty entry are kept as given.
    ASSERT_GE(History.Num(), 5);
    const int32 Tail = History.Num() - 5;
    EXPECT_TEXT_EQ(History[Tail + 0], TEXT("stat fps"));
    EXPECT_TEXT_EQ(History[Tail + 1], TEXT("stat fps"));
    EXPECT_TEXT_EQ(History[Tail + 2], TEXT(""));
    EXPECT_TEXT_EQ(History[Tail + 3], TEXT("open 127.0.0.1//map"));
    EXPECT_TEXT_EQ(History[Tail + 4], TEXT("  indented"));
    // The file holds the same entries, and values with "//" or a leading blank survive.
    const TArray<FString> FromFile = ReadHistoryFileEntries();
    // After the appends, the file holds the whole history, not just this test's entries.
    ASSERT_EQ(FromFile.Num(), History.Num());
    for (int32 Index = 0; Index < History.Num(); ++Index)
    {
        EXPECT_TEXT_EQ(FromFile[Index], History[Index]);
    }

    // 70 more entries push the history past its limit of 65, and the oldest go first. Entries 0 to
    // 4 drop out and entry 5 to entry 69 remain, whatever was there before.
    for (int32 Index = 0; Index < 70; ++Index)
    {
        Console().AppendHistory(*FString::Printf(TEXT("entry %d"), Index));
    }
    Console().GetHistory(History);
    ASSERT_EQ(History.Num(), 65);
    EXPECT_TEXT_EQ(History[0], TEXT("entry 5"));
    EXPECT_TEXT_EQ(History[64], TEXT("entry 69"));
    const TArray<FString> Limited = ReadHistoryFileEntries();
    ASSERT_EQ(Limited.Num(), 65);
    EXPECT_TEXT_EQ(Limited[0], TEXT("entry 5"));
    EXPECT_TEXT_EQ(Limited[64], TEXT("entry 69"));
}

// Loading happens once per process, so these run in a child process of their own, where
// the manager has not touched its history yet.
class ConsoleHistoryDeathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // "threadsafe" runs the child as a new run of the test program limited to this test. The
        // manager in the child has not loaded a history, and no thread of an earlier test is
        // carried over.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

namespace
{
    // Writes the history file (none for empty bytes), loads it through the manager and,
    // with bCheckEntries, compares. Exits with 0 when the history matches and goes on
    // working afterwards, else prints the history and exits with 1.
    [[noreturn]] void LoadHistoryAndExit(const std::string& FileBytes, bool bCheckEntries, const std::vector<const TCHAR*>& Expected)
    {
        // Each child gets its own user root, so the history file is written where the manager will
        // look.
        FScopedUserRoot UserRoot;
        // Empty bytes stand for no file at all.
        if (!FileBytes.empty())
        {
            WriteBytes(FConsoleManager::GetHistoryFilePath(), FileBytes);
        }
        TArray<FString> History;
        // This is the first history call in the child, so the file had to be in place before it.
        Console().GetHistory(History);
        // With bCheckEntries false, only the appending below is checked.
        bool bMatches = !bCheckEntries || History.Num() == static_cast<int32>(Expected.size());
        for (int32 Index = 0; bCheckEntries && bMatches && Index < History.Num(); ++Index)
        {
            bMatches = History[Index].Equals(FString(Expected[Index]), ESearchCase::CaseSensitive);
        }
        if (!bMatches)
        {
            // Printed to stderr so a failing case shows the loaded entries in the test log.
            std::fprintf(stderr, "history has %d entries:\n", History.Num());
            for (const FString& Entry : History)
            {
                std::fprintf(stderr, "  [%s]\n", ToUtf8(Entry).c_str());
            }
        }
        const int32 Loaded = History.Num();
        Console().AppendHistory(TEXT("after load"));
        Console().GetHistory(History);
        // Appending must still work after any load. Up to 64 loaded entries grow by one, more are
        // held at the limit of 65, and the new entry is last: 5 loaded gives 6, and 65 loaded
        // stays 65.
        bMatches = bMatches && History.Num() == (Loaded > 64 ? 65 : Loaded + 1)
            && History.Last().Equals(TEXT("after load"), ESearchCase::CaseSensitive);
        // The exit code is the only result EXPECT_EXIT checks, since the empty pattern matches any
        // output.
        std::exit(bMatches ? 0 : 1);
    }
}

TEST_F(ConsoleHistoryDeathTest, LoadsEntriesWrittenEarlier)
{
    // Only History keys of the ConsoleHistory section count, matched regardless of case. Other
    // sections, other keys and the comment line are skipped. Quotes are removed, keeping the "//"
    // and the leading blanks inside them, and an empty value is an entry too.
    const std::string Text =
        "; saved by an earlier run\r\n"
        "[Other]\r\nHistory=not mine\r\n\r\n"
        "[consolehistory]\r\n"
        "History=stat unit\r\n"
        "history=r.VSync 0\r\n"
        "Other=skipped\r\n"
        "History=\"open 127.0.0.1//map\"\r\n"
        "History=\"  indented\"\r\n"
        "History=\r\n";
    EXPECT_EXIT(LoadHistoryAndExit(Text, true, { TEXT("stat unit"), TEXT("r.VSync 0"), TEXT("open 127.0.0.1//map"), TEXT("  indented"), TEXT("") }),
        testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleHistoryDeathTest, LoadsUtf16Files)
{
    // The little-endian byte-order mark, then each UTF-16 unit as its low byte followed by its
    // high byte.
    std::string Bytes = "\xFF\xFE";
    const char16_t Text[] = u"[ConsoleHistory]\r\nHistory=caf\u00E9\r\n";
    for (const char16_t* Unit = Text; *Unit; ++Unit)
    {
        Bytes.push_back(static_cast<char>(*Unit & 0xFF));
        Bytes.push_back(static_cast<char>(*Unit >> 8));
    }
    EXPECT_EXIT(LoadHistoryAndExit(Bytes, true, { u"caf\u00E9" }), testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleHistoryDeathTest, DamagedFilesGiveWhatCanBeRead)
{
    // An unterminated quote, invalid UTF-8, a short escape, a trailing backslash, then a
    // zero byte that ends the text.
    std::string Damaged = "[ConsoleHistory]\nHistory=first\nHistory=\"unterminated\\\n";
    Damaged += "History=bad \xC3\x28 utf8\n";
    Damaged += "History=\"\\u12\"\n";
    Damaged += "History=tail\\";
    Damaged.push_back('\0');
    Damaged += "History=hidden\n";
    // The loader keeps what it can read of each damaged line, and the invalid byte becomes "?".
    // The zero byte ends the text, so "hidden" is never loaded.
    EXPECT_EXIT(LoadHistoryAndExit(Damaged, true, { TEXT("first"), TEXT("unterminated"), TEXT("bad ?( utf8"), u"\u00012", TEXT("tail\\") }),
        testing::ExitedWithCode(0), "");

    // A broken header, a key before any section and a block that never closes.
    const std::string Broken = "[ConsoleHistory\nHistory=x\n[ConsoleHistory]\n{ History=y\nHistory=z";
    // The line after the broken header is dropped. The brace block runs to the end of the text
    // with its line break turned into a blank, so y and the next line form one entry.
    EXPECT_EXIT(LoadHistoryAndExit(Broken, true, { TEXT("y History=z") }), testing::ExitedWithCode(0), "");

    // Noise: whatever it yields, loading neither crashes nor stops the history.
    std::string Noise = "[ConsoleHistory]\n";
    uint32 State = 12345;
    for (int32 Index = 0; Index < 65536; ++Index)
    {
        // A fixed seed and a fixed step give the same 64 KiB of bytes on every run, so a failure
        // can be repeated. Each byte is bits 16 to 23 of the state.
        State = State * 1103515245u + 12345u;
        Noise.push_back(static_cast<char>(State >> 16));
    }
    EXPECT_EXIT(LoadHistoryAndExit(Noise, false, {}), testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleHistoryDeathTest, MissingOrEmptyFilesGiveAnEmptyHistory)
{
    // First no file, then a file holding only a UTF-16 byte-order mark.
    EXPECT_EXIT(LoadHistoryAndExit(std::string(), true, {}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(LoadHistoryAndExit(std::string("\xFF\xFE", 2), true, {}), testing::ExitedWithCode(0), "");
}

TEST(IniText, PlainParserLines)
{
    struct FCase { const char16_t* Text; std::vector<std::pair<const TCHAR*, const TCHAR*>> Entries; };
    // An unquoted "//" starts a comment and a quoted one does not, and "|" ends an entry inside a
    // line. A line starting with ";" is a comment but one with a leading blank is not, a repeated
    // header continues its section, and a line without "=" is dropped. Keys before any section
    // stay out of S, blanks around key and value and a trailing CR go, a "+" prefix stays in the
    // key, and a quote inside a quoted value is kept.
    const FCase Cases[] = {
        { u"[S]\nSpeed=a//b", { { TEXT("Speed"), TEXT("a") } } },
        { u"[S]\nSpeed=\"a//b\"", { { TEXT("Speed"), TEXT("a//b") } } },
        { u"[S]\nSpeed=a|Level=b", { { TEXT("Speed"), TEXT("a") }, { TEXT("Level"), TEXT("b") } } },
        { u"  [S]\n[S]\n ;Tag=1\n;Tag=2\nNoEquals", { { TEXT(";Tag"), TEXT("1") } } },
        { u"Before=1\n[S]\n  Speed  =  a  \r\n", { { TEXT("Speed"), TEXT("a") } } },
        { u"[S]\n+Speed=1\n", { { TEXT("+Speed"), TEXT("1") } } },
        { u"[S]\nTag=\"a\"b\"", { { TEXT("Tag"), TEXT("a\"b") } } },
        { u"[S]\nTag=\"\\u0041\\u0000\\41\\n\"", { { TEXT("Tag"), TEXT("AA\n") } } },
        { u"[S]\nTag=one \\\ntwo", { { TEXT("Tag"), TEXT("one  two") } } },
        { u"[S]\nTag={a\nb}", { { TEXT("Tag"), TEXT("a b") } } },
        { u"[S]\nTag=\"", { { TEXT("Tag"), TEXT("") } } },
    };
    // The later cases cover escapes inside quotes. A backslash at a line's end joins the next line
    // after a blank, a brace block joins its lines with a blank, and a lone quote gives an empty
    // value.
    for (const FCase& C : Cases)
    {
        FConfigFile Ini;
        Ini.ParsePlainText(FString(C.Text));
        const FIniSection* Section = Ini.FindSection(TEXT("S"));
        ASSERT_NE(Section, nullptr) << ToUtf8(C.Text);
        ASSERT_EQ(Section->Num(), static_cast<int32>(C.Entries.size())) << ToUtf8(C.Text);
        int32 Index = 0;
        for (const auto& Entry : *Section)
        {
            EXPECT_TEXT_EQ(Entry.Key.ToString(), C.Entries[Index].first) << ToUtf8(C.Text);
            EXPECT_TEXT_EQ(Entry.Value, C.Entries[Index].second) << ToUtf8(C.Text);
            ++Index;
        }
        // Parsing alone never marks the file dirty.
        EXPECT_FALSE(Ini.bDirty);
    }

    FConfigFile Empty;
    Empty.ParsePlainText(FString(TEXT("[]\nKey=1\n[ A b ]\nKey=2")));
    // "[]" makes a section with an empty name.
    EXPECT_NE(Empty.FindSection(TEXT("")), nullptr);
    EXPECT_NE(Empty.FindSection(TEXT(" a B ")), nullptr) << "section names keep their blanks and ignore case";
}

TEST(IniText, SaveWritesOnlyDirtyFilesAndReadsBack)
{
    FScopedUserRoot UserRoot;
    const FString Path = FString(UserRoot.Root.c_str()) + TEXT("/Sub/Dir/Written.ini");
    FConfigFile Ini;
    // Entries are added in the order Key, Other, Key, and the second section stays empty.
    FIniSection& Section = Ini.Add(FString(TEXT("Main")), FIniSection());
    Section.Add(FName(TEXT("Key")), FString(TEXT("plain")));
    Section.Add(FName(TEXT("Other")), FString(TEXT("x")));
    Section.Add(FName(TEXT("Key")), FString(TEXT("with // comment")));
    Ini.Add(FString(TEXT("Empty")), FIniSection());

    // Adding entries directly did not set bDirty, so there is nothing to write yet.
    EXPECT_TRUE(Ini.WriteToFile(Path));
    EXPECT_TRUE(ReadBytes(Path).empty()) << "a clean file is not written";

    Ini.bDirty = true;
    EXPECT_TRUE(Ini.WriteToFile(Path));
    EXPECT_FALSE(Ini.bDirty);
    // Lines end in CRLF. All values of one key are written together in their order, so both Key
    // lines come before Other although Other was added between them. The value holding "//" is
    // quoted so it reads back whole, and the empty section leaves no header. The Sub/Dir folders
    // were made by the write.
    EXPECT_EQ(ReadBytes(Path), "[Main]\r\nKey=plain\r\nKey=\"with // comment\"\r\nOther=x\r\n\r\n\r\n");

    FConfigFile Back;
    Back.ReadFile(Path);
    // Section lookup ignores case.
    const FIniSection* Read = Back.FindSection(TEXT("main"));
    ASSERT_NE(Read, nullptr);
    TArray<FString> Keys;
    for (const auto& Entry : *Read)
    {
        if (Entry.Key == FName(TEXT("Key")))
        {
            Keys.Add(Entry.Value);
        }
    }
    ASSERT_EQ(Keys.Num(), 2);
    EXPECT_TEXT_EQ(Keys[0], TEXT("plain"));
    EXPECT_TEXT_EQ(Keys[1], TEXT("with // comment"));

    // A file that cannot be created leaves the file dirty.
    Ini.bDirty = true;
    // A path under /proc cannot be created, so the write fails and bDirty stays set for a later
    // try.
    EXPECT_FALSE(Ini.WriteToFile(FString(TEXT("/proc/no/such/place.ini"))));
    EXPECT_TRUE(Ini.bDirty);
    Ini.bNoSave = true;
    // With bNoSave, the call reports success without writing.
    EXPECT_TRUE(Ini.WriteToFile(FString(TEXT("/proc/no/such/place.ini"))));
}

TEST(FileContents, DecodesByteOrderMarksAndUtf8)
{
    struct FCase { std::string Bytes; const char16_t* Expected; };
    // A byte-order mark selects UTF-16 little- or big-endian or UTF-8, and bytes without a mark
    // are read as UTF-8. An odd length after the UTF-16 mark makes the bytes count as UTF-8, so
    // each mark byte becomes "?". Malformed or overlong sequences become "?" characters, and a
    // four-byte sequence becomes a surrogate pair.
    const FCase Cases[] = {
        { std::string("\xFF\xFE" "A\0B\0", 6), u"AB" },
        { std::string("\xFE\xFF\0A\0B", 6), u"AB" },
        { "\xEF\xBB\xBF" "AB", u"AB" },
        { "AB", u"AB" },
        { "\xFF\xFE" "A", u"??A" },
        { "\xFF\xFE", u"" },
        { "A\xC3\xA9", u"A\u00E9" },
        { "\xE2\x82\xAC", u"\u20AC" },
        { "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "\xC0\x80", u"??" },
        { "\xED\xA0\x80", u"???" },
        { "\xED\xA0\x81", u"\xD801" },
        { "\xEF\xBF\xBE", u"???" },
        { "\xC3", u"?" },
        { "\xF8\x88\x80\x80\x80", u"?" },
        { "\xF8" "A", u"?A" },
    };
    for (const FCase& C : Cases)
    {
        // Starts non-empty to show the result replaces the old text rather than being appended to
        // it.
        FString Result(TEXT("old"));
        FFileContents::BytesToString(Result, reinterpret_cast<const uint8*>(C.Bytes.data()), static_cast<int32>(C.Bytes.size()));
        EXPECT_TEXT_EQ(Result, C.Expected) << testing::PrintToString(C.Bytes);
    }

    FScopedUserRoot UserRoot;
    const FString Missing = FString(UserRoot.Root.c_str()) + TEXT("/missing.txt");
    FString Unchanged(TEXT("keep"));
    // A missing file returns false and leaves the target as it was.
    EXPECT_FALSE(FFileContents::LoadString(Unchanged, *Missing));
    EXPECT_TEXT_EQ(Unchanged, TEXT("keep"));
    // A folder is not a file that can be loaded either.
    EXPECT_FALSE(FFileContents::LoadString(Unchanged, *FString(UserRoot.Root.c_str())));
}

TEST(FileContents, SavesInTheChosenEncoding)
{
    FScopedUserRoot UserRoot;
    const FString Path = FString(UserRoot.Root.c_str()) + TEXT("/deeper/saved.txt");
    struct FCase { const char16_t* Text; EFileTextEncoding Encoding; std::string Bytes; };
    // Auto saves ASCII-only text as plain bytes and anything else as UTF-16 little-endian with its
    // mark. Ansi turns a character it cannot hold into "?". Empty text gives an empty file.
    const FCase Cases[] = {
        { u"AB", EFileTextEncoding::Auto, "AB" },
        { u"\u00E9", EFileTextEncoding::Auto, std::string("\xFF\xFE\xE9\0", 4) },
        { u"A\u00E9", EFileTextEncoding::Ansi, "A?" },
        { u"A", EFileTextEncoding::Utf16, std::string("\xFF\xFE" "A\0", 4) },
        { u"\u00E9", EFileTextEncoding::Utf8WithMark, "\xEF\xBB\xBF\xC3\xA9" },
        { u"\u00E9", EFileTextEncoding::Utf8, "\xC3\xA9" },
        { u"", EFileTextEncoding::Auto, "" },
    };
    for (const FCase& C : Cases)
    {
        // The deeper folder does not exist before the first save, so SaveString is expected to
        // create it.
        ASSERT_TRUE(FFileContents::SaveString(FString(C.Text), *Path, C.Encoding));
        EXPECT_EQ(ReadBytes(Path), C.Bytes) << ToUtf8(C.Text);
        FString Back;
        ASSERT_TRUE(FFileContents::LoadString(Back, *Path));
        // Ansi loses the "é", so only the other encodings must read back equal.
        if (C.Encoding != EFileTextEncoding::Ansi)
        {
            EXPECT_TEXT_EQ(Back, C.Text);
        }
    }
}
