// Log suppression: the category registry, its boot settings and the "LOG" command.
//
// A stored verbosity byte keeps the level in bits 0-3 and the break flag in bit 7; boot
// settings, category defaults and the working value of a command all use that form.
// Namesake categories (one category declared in several files) are separate objects that
// every operation treats alike, so they keep one state.
#include "Logging/LogSuppressionRegistry.h"

#include "Containers/Array.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FatalError.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"

namespace
{
    // A stored byte splits into its level (LevelMask) and its break flag (BreakBit).
    enum : uint8
    {
        LevelMask = ELogVerbosity::VerbosityMask,
        BreakBit = ELogVerbosity::BreakOnLog,
    };

    FORCEINLINE uint8 MinLevel(uint8 A, uint8 B)
    {
        return A < B ? A : B;
    }

    // Replaces only the level bits and keeps the break flag, so a byte with the flag set and level
    // Log, given Warning, still has the flag and now has level Warning.
    FORCEINLINE uint8 WithLevel(uint8 Stored, uint8 Level)
    {
        return uint8((Stored & ~LevelMask) | (Level & LevelMask));
    }

    // A function-local static is built on its first call, so it is ready even when a category
    // constructor reaches SetupCategory during static initialization.
    const FName& GetBootGlobalName()
    {
        static const FName BootGlobal(TEXT("BootGlobal"));
        return BootGlobal;
    }

    // Removes leading and trailing whitespace.
    FString TrimBoth(const FString& Text)
    {
        FString Result = Text;
        Result.Trim();
        Result.TrimTrailing();
        return Result;
    }

    // The usage text of a bare "LOG", one line per entry.
    const TCHAR* const LogHelpLines[] = {
        TEXT("------- Log conventions"),
        TEXT("[cat]   = a category for the command to operate on, or 'global' for all categories."),
        TEXT("[level] = verbosity level, one of: none, error, warning, display, log, verbose, all, default"),
        TEXT("At boot time, compiled in default is overridden by ini files setting, which is overridden by command line"),
        TEXT("------- Log console command usage"),
        TEXT("Log list            - list all log categories"),
        TEXT("Log list [string]   - list all log categories containing a substring"),
        TEXT("Log reset           - reset all log categories to their boot-time default"),
        TEXT("Log [cat]           - toggle the display of the category [cat]"),
        TEXT("Log [cat] off       - disable display of the category [cat]"),
        TEXT("Log [cat] on        - resume display of the category [cat]"),
        TEXT("Log [cat] [level]   - set the verbosity level of the category [cat]"),
        TEXT("Log [cat] break     - toggle the debug break on display of the category [cat]"),
        TEXT("------- Log command line"),
        TEXT("-LogCmds=\"[arguments],[arguments]...\"           - applies a list of console commands at boot time"),
        TEXT("-LogCmds=\"foo verbose, bar off\"         - turns on the foo category and turns off the bar category"),
        TEXT("------- Environment variables"),
        TEXT("Any command line option can be set via the environment variable VT-CmdLineArgs"),
        TEXT("set VT-CmdLineArgs=\"-LogCmds=foo verbose breakon, bar off\""),
        TEXT("------- Config file"),
        TEXT("[Core.Log]"),
        TEXT("global=[default verbosity for things not listed later]"),
        TEXT("[cat]=[level]"),
        TEXT("foo=verbose break"),
    };
}

// The runtime "Global" category; its level and break flag are what ApplyGlobalChanges spreads to
// every category.
FLogCategory GGlobalLogCategory(TEXT("Global"), ELogVerbosity::VeryVerbose, ELogVerbosity::VeryVerbose);
// Boot-time "global" lines are stored under this name, and SetupCategory falls back to that entry
// for categories with no entry of their own.
FLogCategory GBootGlobalLogCategory(TEXT("BootGlobal"), ELogVerbosity::VeryVerbose, ELogVerbosity::VeryVerbose);

// Built on the first call, which may come from a category constructor during static
// initialization.
FLogSuppressionRegistry& FLogSuppressionRegistry::Get()
{
    // Never destroyed: categories in static objects leave it at exit in any order.
    static FLogSuppressionRegistry* Instance = new FLogSuppressionRegistry();
    return *Instance;
}

// These match GGlobalLogCategory's construction, so the first spread of "Global" measures its
// change against that starting point.
FLogSuppressionRegistry::FLogSuppressionRegistry()
    : GlobalVerbosity(ELogVerbosity::VeryVerbose)
    , bGlobalDebugBreak(false)
{
}

FLogSuppressionRegistry::~FLogSuppressionRegistry() = default;

// Registering the same object twice is fatal, and so are namesakes with different compile-time
// limits. A new namesake copies the state of those already registered; only the first of a name is
// set up from boot settings.
void FLogSuppressionRegistry::AssociateCategory(FLogCategory* Category)
{
    const FName Name = Category->GetCategoryName();
    if (CategoryNames.Contains(Category))
    {
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Log suppression category %s was somehow declared twice with the same data."), *Name.ToString());
    }
    CategoryNames.Add(Category, Name);

    TArray<FLogCategory*> Namesakes;
    CategoriesByName.MultiFind(Name, Namesakes);
    for (FLogCategory* Existing : Namesakes)
    {
        if (Existing->CompileTimeVerbosity != Category->CompileTimeVerbosity)
        {
            LowLevelFatalError(__FILE__, __LINE__, TEXT("Log suppression category %s is defined multiple times with different compile time verbosity."), *Name.ToString());
        }
        // Every namesake holds the same state, so whichever is copied last gives the same result.
        Category->Verbosity.store(Existing->Verbosity.load(std::memory_order_relaxed), std::memory_order_relaxed);
        Category->bDebugBreak = Existing->bDebugBreak;
        Category->DefaultVerbosity = Existing->DefaultVerbosity;
    }

    CategoriesByName.Add(Name, Category);
    // Later namesakes already took the first one's state; applying boot settings again would undo
    // any runtime commands given since.
    if (Namesakes.Num() == 0)
    {
        SetupCategory(Category, Name);
    }
}

// An unknown pointer is ignored, and only this object leaves the name map, so its namesakes stay
// registered.
void FLogSuppressionRegistry::DisassociateCategory(FLogCategory* Category)
{
    FName Name;
    if (CategoryNames.RemoveAndCopyValue(Category, Name))
    {
        CategoriesByName.RemoveSingle(Name, Category);
    }
}

void FLogSuppressionRegistry::ApplyBootSettings()
{
    // The engine ini's "Core.Log" section, one command per key, in the section's order.
    TArray<TPair<FString, FString>> SectionLines;
    // Without a config system only the command line applies.
    if (GConfig != nullptr)
    {
        if (const FIniSection* Section = GConfig->FindSection(TEXT("Core.Log"), false, true, GEngineIniPath))
        {
            for (const auto& Entry : *Section)
            {
                SectionLines.Add(TPair<FString, FString>(Entry.Key.ToString(), Entry.Value));
            }
        }
    }
    // -LogCmds="foo verbose, bar off": the whole list, commas included.
    FString CommandLineCommands;
    FParser::Value(FCommandLine::Get(), TEXT("LogCmds="), CommandLineCommands, false);
    ApplyBootSettings(SectionLines, CommandLineCommands);
}

// Ini lines run before the command line, so a later command for the same category overwrites its
// boot entry. A "global" line empties every earlier entry: with ini "foo=verbose" and command line
// "global log", only BootGlobal=Log remains and foo gets Log. Every registered object is then set
// up again.
void FLogSuppressionRegistry::ApplyBootSettings(const TArray<TPair<FString, FString>>& SectionLines,
                                                const FString& CommandLineCommands)
{
    for (const TPair<FString, FString>& Line : SectionLines)
    {
        // Rebuilds the ini line "foo=verbose break" as the command "foo verbose break".
        const FString Command = Line.Key + TEXT(" ") + Line.Value;
        ProcessLogSuppressionCommand(*Command, true);
    }
    if (!CommandLineCommands.IsEmpty())
    {
        ProcessLogSuppressionCommand(*CommandLineCommands, true);
    }
    for (const auto& Pair : CategoriesByName)
    {
        SetupCategory(Pair.Value, Pair.Key);
    }
}

// The category's own boot entry is used first, then BootGlobal's; with neither, its compiled
// default stays. A boot value also becomes DefaultVerbosity, which "reset" and "default" return
// to. The resulting level is remembered for a later "on".
void FLogSuppressionRegistry::SetupCategory(FLogCategory* Category, const FName& Name)
{
    const uint8* Boot = BootSettings.Find(Name);
    if (Boot == nullptr)
    {
        Boot = BootSettings.Find(GetBootGlobalName());
    }
    if (Boot != nullptr)
    {
        Category->DefaultVerbosity = *Boot;
        Category->ApplyStoredVerbosity(*Boot);
    }
    RememberVerbosity(Name, Category->Verbosity.load(std::memory_order_relaxed));
}

void FLogSuppressionRegistry::RememberVerbosity(const FName& Name, uint8 Level)
{
    // "Off" is level Fatal: remembering it would make a later "on" resume at Fatal, so
    // only levels that display something are kept.
    if ((Level & LevelMask) > ELogVerbosity::Fatal)
    {
        // Only the level is remembered, without the break flag.
        RememberedVerbosity.Add(Name, uint8(Level & LevelMask));
    }
}

uint8 FLogSuppressionRegistry::GetRememberedVerbosity(const FName& Name) const
{
    const uint8* Remembered = RememberedVerbosity.Find(Name);
    // With nothing remembered, "on" asks for VeryVerbose, and ApplyStoredVerbosity then clamps
    // that to the category's compile-time limit.
    return (Remembered != nullptr && *Remembered != 0) ? *Remembered : uint8(ELogVerbosity::VeryVerbose);
}

// Compares Global's level with the one from the last spread. Lowering caps every category, so Log
// to Warning takes a Verbose category to Warning and leaves an Error category at Error. Raising
// lifts lower categories up to the new level but never past their compile-time limit. With no
// change, levels stay as they are but are still remembered. The break flag is written to every
// category only when Global's flag changed.
void FLogSuppressionRegistry::ApplyGlobalChanges()
{
    TArray<FLogCategory*> GlobalCategories;
    CategoriesByName.MultiFind(FName(NAME_Global), GlobalCategories);
    if (GlobalCategories.Num() == 0)
    {
        return;
    }
    // Namesakes share one state, so the first stands for all.
    const FLogCategory* Global = GlobalCategories[0];
    const uint8 NewVerbosity = Global->Verbosity.load(std::memory_order_relaxed);
    const bool bLowered = NewVerbosity < GlobalVerbosity;
    const bool bRaised = NewVerbosity > GlobalVerbosity;
    GlobalVerbosity = NewVerbosity;
    const bool bNewBreak = Global->bDebugBreak != 0;
    const bool bBreakChanged = bNewBreak != bGlobalDebugBreak;
    bGlobalDebugBreak = bNewBreak;

    // This includes Global itself, whose level equals NewVerbosity in every case.
    for (const auto& Pair : CategoryNames)
    {
        FLogCategory* Category = Pair.Key;
        const uint8 Current = Category->Verbosity.load(std::memory_order_relaxed);
        uint8 Level = Current;
        if (bLowered)
        {
            Level = MinLevel(Current, NewVerbosity);
        }
        else if (bRaised)
        {
            Level = MinLevel(Current > NewVerbosity ? Current : NewVerbosity, Category->CompileTimeVerbosity);
        }
        RememberVerbosity(Pair.Value, Level);
        Category->Verbosity.store(Level, std::memory_order_relaxed);
        if (bBreakChanged)
        {
            Category->bDebugBreak = bNewBreak ? 1 : 0;
        }
    }
}

void FLogSuppressionRegistry::ProcessLogSuppressionCommand(const TCHAR* Command, bool bAtBoot)
{
    // Quotes are stripped for the command-line form, then trimmed again for whitespace inside
    // them.
    FString Text = TrimBoth(FString(Command));
    Text = TrimBoth(Text.StripQuotes());

    TArray<FString> Pieces;
    // Empty pieces are dropped, so "foo off,,bar on" gives two commands.
    Text.ParseIntoArray(Pieces, TEXT(","), true);
    for (const FString& RawPiece : Pieces)
    {
        FString Piece = TrimBoth(RawPiece);
        // "Log foo off" becomes "foo off"; the prefix match ignores case.
        if (Piece.StartsWith(TEXT("Log "), ESearchCase::IgnoreCase))
        {
            Piece = Piece.Mid(4);
        }

        TArray<FString> Tokens;
        Piece.ParseIntoArrayWhitespace(Tokens);
        if (Tokens.Num() == 0)
        {
            continue;
        }

        // Unknown names are added, so boot lines can name categories that are not constructed yet.
        FName Name(*Tokens[0], ENameFindMode::Add);
        if (bAtBoot && Name == FName(NAME_Global))
        {
            Name = GetBootGlobalName();
        }
        // At boot a "reset" line changes nothing: it reaches the skip below.
        const bool bIsReset = Name == TEXT("Reset");

        // Value starts from the current state: at runtime the last namesake's flag and level, at
        // boot its boot entry or else BootGlobal's. Each word then edits it, so later words win
        // and "break" toggles relative to that start.
        uint8 Value = 0;
        TArray<FLogCategory*> Collected;
        if (!bAtBoot)
        {
            CategoriesByName.MultiFind(Name, Collected);
            if (Collected.Num() > 0)
            {
                const FLogCategory* Last = Collected.Last();
                Value = uint8((Last->bDebugBreak ? BreakBit : 0) + Last->Verbosity.load(std::memory_order_relaxed));
            }
        }
        else if (const uint8* Boot = BootSettings.Find(Name))
        {
            Value = *Boot;
        }
        else if (const uint8* BootGlobal = BootSettings.Find(GetBootGlobalName()))
        {
            Value = *BootGlobal;
        }

        // A bare category name toggles at runtime; at boot it keeps the existing entry unchanged.
        if (Tokens.Num() == 1)
        {
            if (!bAtBoot)
            {
                if (bIsReset)
                {
                    for (const auto& Pair : CategoryNames)
                    {
                        FLogCategory* Category = Pair.Key;
                        Category->ApplyStoredVerbosity(Category->DefaultVerbosity);
                        RememberVerbosity(Pair.Value, Category->Verbosity.load(std::memory_order_relaxed));
                    }
                    // The categories no longer reflect the last spread of "Global": start
                    // the next one from where "Global" stands now.
                    TArray<FLogCategory*> GlobalCategories;
                    CategoriesByName.MultiFind(FName(NAME_Global), GlobalCategories);
                    if (GlobalCategories.Num() > 0)
                    {
                        GlobalVerbosity = GlobalCategories[0]->Verbosity.load(std::memory_order_relaxed);
                        bGlobalDebugBreak = GlobalCategories[0]->bDebugBreak != 0;
                    }
                    continue;
                }
                // Any nonzero level goes to 0, and 0 returns to the remembered level: foo at Log
                // becomes 0, then Log again. Level 0 is never remembered, so the Log stays on
                // record.
                if ((Value & LevelMask) != 0)
                {
                    Value = WithLevel(Value, 0);
                }
                else
                {
                    Value = WithLevel(Value, GetRememberedVerbosity(Name));
                }
            }
        }
        else
        {
            // Words apply left to right; unrecognised words are ignored.
            for (int32 TokenIndex = 1; TokenIndex < Tokens.Num(); ++TokenIndex)
            {
                const TCHAR* Word = *Tokens[TokenIndex];
                auto Is = [Word](const TCHAR* Candidate) { return FCharStringOps::Stricmp(Word, Candidate) == 0; };
                if (Is(TEXT("None")) || Is(TEXT("Fatal")) || Is(TEXT("Off")))
                {
                    Value = WithLevel(Value, ELogVerbosity::Fatal);
                }
                else if (Is(TEXT("Error")))
                {
                    Value = WithLevel(Value, ELogVerbosity::Error);
                }
                else if (Is(TEXT("Warning")))
                {
                    Value = WithLevel(Value, ELogVerbosity::Warning);
                }
                else if (Is(TEXT("Display")))
                {
                    Value = WithLevel(Value, ELogVerbosity::Display);
                }
                else if (Is(TEXT("Log")))
                {
                    Value = WithLevel(Value, ELogVerbosity::Log);
                }
                else if (Is(TEXT("Verbose")))
                {
                    Value = WithLevel(Value, ELogVerbosity::Verbose);
                }
                else if (Is(TEXT("VeryVerbose")) || Is(TEXT("All")))
                {
                    Value = WithLevel(Value, ELogVerbosity::VeryVerbose);
                }
                else if (Is(TEXT("Default")))
                {
                    // Replaces the whole byte, break flag included, with the first namesake's
                    // default; at boot or for an unregistered name the value stays as it was.
                    if (!bAtBoot && Collected.Num() > 0)
                    {
                        Value = Collected[0]->DefaultVerbosity;
                    }
                }
                else if (Is(TEXT("On")))
                {
                    Value = WithLevel(Value, GetRememberedVerbosity(Name));
                }
                else if (Is(TEXT("Break")))
                {
                    // A toggle, so "foo break break" leaves the flag as it started.
                    Value = uint8(Value ^ BreakBit);
                }
            }
        }

        if (bIsReset)
        {
            continue;
        }
        if (!bAtBoot)
        {
            // Each namesake gets the same byte, clamped by ApplyStoredVerbosity to its own
            // compile-time limit; with none registered only the remembering below takes effect.
            for (FLogCategory* Category : Collected)
            {
                Category->ApplyStoredVerbosity(Value);
            }
            // Global itself is set first, so ApplyGlobalChanges reads its new level.
            if (Name == FName(NAME_Global))
            {
                ApplyGlobalChanges();
            }
        }
        else
        {
            // A boot "global" line drops every earlier boot entry, so per-category lines must
            // follow it to survive.
            if (Name == GetBootGlobalName())
            {
                BootSettings.Empty();
            }
            // No level word and nothing set before: the line is not a valid setting, and
            // storing level 0 would silence the category.
            if ((Value & LevelMask) != 0)
            {
                BootSettings.Add(Name, Value);
            }
        }
        // Also kept for unregistered names, so a later "on" for them resumes at this level.
        RememberVerbosity(Name, Value);
    }
}

// The name is padded to 40 columns and the level name to 12.
void FLogSuppressionRegistry::WriteCategoryRow(FOutputDevice& Out, const FString& Name, int32 Verbosity, bool bDebugBreak)
{
    Out.Logf(TEXT("%-40s  %-12s  %s"), *Name, LogVerbosityToString(ELogVerbosity::Type(Verbosity)), bDebugBreak ? TEXT(" - DebugBreak") : TEXT(""));
}

// "LOG LIST [substring]" lists categories in case-insensitive name order, a bare "LOG" prints the
// usage text, and anything else runs as a runtime command and prints rows only for categories
// whose level changed; a change to the break flag alone prints nothing.
bool FLogSuppressionRegistry::Exec(UWorld* World, const TCHAR* Cmd, FOutputDevice& Out)
{
    (void)World;
    const TCHAR* Rest = Cmd;
    // Command advances Rest past the matched word; returning false leaves the command for other
    // handlers.
    if (!FParser::Command(&Rest, TEXT("LOG")))
    {
        return false;
    }

    if (FParser::Command(&Rest, TEXT("LIST")))
    {
        const FString Substring = TrimBoth(FString(Rest));
        TArray<FLogCategoryListEntry> Rows;
        // Every registered object is listed, so namesakes give several rows with the same name.
        for (const auto& Pair : CategoryNames)
        {
            FString Name = Pair.Value.ToString();
            if (!Substring.IsEmpty() && !Name.Contains(Substring, ESearchCase::IgnoreCase))
            {
                continue;
            }
            Rows.Add(FLogCategoryListEntry{ Name, int32(Pair.Key->GetVerbosity()), Pair.Key->GetDebugBreak() });
        }
        Rows.Sort([](const FLogCategoryListEntry& A, const FLogCategoryListEntry& B)
        {
            return A.Name.Compare(B.Name, ESearchCase::IgnoreCase) < 0;
        });
        for (const FLogCategoryListEntry& Row : Rows)
        {
            WriteCategoryRow(Out, Row.Name, Row.Verbosity, Row.bDebugBreak);
        }
        return true;
    }

    const FString Arguments = TrimBoth(FString(Rest));
    if (Arguments.IsEmpty())
    {
        for (const TCHAR* Line : LogHelpLines)
        {
            Out.Logf(TEXT("%s"), Line);
        }
        return true;
    }

    // Levels before the command, to find the categories it changed.
    TMap<FLogCategory*, uint8> Before;
    for (const auto& Pair : CategoryNames)
    {
        Before.Add(Pair.Key, uint8(Pair.Key->GetVerbosity()));
    }
    ProcessLogSuppressionCommand(*Arguments, false);
    for (const auto& Pair : CategoryNames)
    {
        const uint8* Old = Before.Find(Pair.Key);
        if (Old != nullptr && *Old != uint8(Pair.Key->GetVerbosity()))
        {
            WriteCategoryRow(Out, Pair.Value.ToString(), int32(Pair.Key->GetVerbosity()), Pair.Key->GetDebugBreak());
        }
    }
    return true;
}

// Forwards to the single registry instance.
void ProcessLogSuppressionCommand(const TCHAR* Command, bool bAtBoot)
{
    FLogSuppressionRegistry::Get().ProcessLogSuppressionCommand(Command, bAtBoot);
}
