// Which game and project file the process serves, and whether it runs as a regular client or
// as a commandlet, decided from the first words of the command line.
#include "LaunchEngineLoop.h"
#include "Launch.h"

#include "Core.h"
#include "CoreUObject.h"
#include "Engine.h"
#include "Projects.h"
#include "Windows/ConsoleWindowDevice.h"
#include "Windows/WindowsPlatformMisc.h"
#include "Win32System.h"

#include <cstdio>
#include <cstdlib>

VT_DEFINE_LOG_CATEGORY_STATIC(LogLaunch, Log, VeryVerbose);

namespace
{
    const TCHAR CommandletSuffix[] = TEXT("Commandlet");

    // The first word of the text, leading blanks skipped; empty when there is none.
    FString FirstWord(const TCHAR* Text)
    {
        FString Word;
        FParser::Token(&Text, Word, false);
        return Word;
    }

    // The text after the first word and the blanks that follow it.
    FString AfterFirstWord(const TCHAR* Text)
    {
        FString Word;
        FParser::Token(&Text, Word, false);
        while (*Text == TEXT(' ') || *Text == TEXT('\t'))
        {
            ++Text;
        }
        return FString(Text);
    }

    // "run=Name" becomes "NameCommandlet"; a name that already ends in the suffix keeps it.
    FString CommandletClassFromRunSwitch(const FString& Token)
    {
        // Strips a leading "run=" (its four characters) and keeps any other token whole, so
        // "run=Cook" and "Cook" both give "CookCommandlet", while "run=CookCommandlet" gives
        // "CookCommandlet" unchanged.
        FString Name = Token.StartsWith(TEXT("run=")) ? Token.Mid(4) : Token;
        if (!Name.EndsWith(CommandletSuffix))
        {
            Name += CommandletSuffix;
        }
        return Name;
    }

    UClass* FindClassAnywhere(const FString& Name)
    {
        // The search covers every package but only objects of class UClass, which is what makes
        // the static_cast to UClass* hold; a name with no such class gives nullptr.
        return static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *Name));
    }

    void SetGameName(const FString& Name)
    {
        // The copy into the process-wide name is bounded by 64, so a longer name is cut short.
        FCharStringOps::Strncpy(GProcessGameName, *Name, 64);
    }
}

// Looks only at the first word: it counts as a project file when it is not a switch and its
// extension matches the manifest extension in any case. For "Games/Shooter/Shooter" plus that
// extension, the path is the word and the game name is "Shooter"; for "-log" or an empty line
// nothing is set and false comes back.
bool FMainLoop::ParseProjectArgument(const TCHAR* Arguments, FString& OutProjectFilePath, FString& OutGameName)
{
    const FString Word = FirstWord(Arguments);
    if (!Word.IsEmpty() && !Word.StartsWith(TEXT("-"))
        && FPathHelpers::GetExtension(Word).Equals(FProjectManifest::GetExtension(), ESearchCase::IgnoreCase))
    {
        OutProjectFilePath = Word;
        OutGameName = FPathHelpers::GetBaseFilename(Word);
        return true;
    }
    return false;
}

bool FMainLoop::ResolveGameAndProject(const TCHAR* Arguments)
{
    FString ProjectFilePath;
    FString GameName;
    if (ParseProjectArgument(Arguments, ProjectFilePath, GameName))
    {
        // A project may only name the game this process was built for; case differences are
        // allowed, and SetGameName then adopts the file's spelling.
        if (!GameName.Equals(GProcessGameName, ESearchCase::IgnoreCase))
        {
            VT_FATAL_ERROR(TEXT("Non-agnostic games cannot load projects on cooked platforms - try running VT4Game."));
        }
        SetGameName(GameName);
        FPathHelpers::SetProjectFilePath(ProjectFilePath);
    }
    const FString Active(GProcessGameName);
    // Whether or not a project was given, an empty name or "None" is fatal, so every path that
    // reaches the end returns true.
    if (Active.IsEmpty() || Active == TEXT("None"))
    {
        VT_FATAL_ERROR(TEXT("Could not set game name!"));
    }
    return true;
}

bool FMainLoop::CheckProjectNameMatchesGame()
{
    if (!FPathHelpers::IsProjectFilePathSet())
    {
        return false;
    }
    const FString ProjectPath = FPathHelpers::GetProjectFilePath();
    // GetNameAsStored yields the file name as the file system spells it, so the comparisons below
    // see the on-disk casing rather than the casing typed on the command line.
    const FString ProjectName = FPathHelpers::GetBaseFilename(IFileManager::Get().GetNameAsStored(*ProjectPath));
    if (ProjectName.Equals(GProcessGameName, ESearchCase::CaseSensitive))
    {
        return true;
    }
    // A difference in case only is repaired by taking the on-disk spelling, for example "shooter"
    // becomes "Shooter", yet false still reports that the names were not identical.
    if (ProjectName.Equals(GProcessGameName, ESearchCase::IgnoreCase))
    {
        SetGameName(ProjectName);
        return false;
    }
    const FText Message = FText::Format(
        FText::CreateLocalizedText(TEXT("The name of the .vproject file ('{0}') must match the name of the project passed in the command line ('{1}')."),
            TEXT("Core"), TEXT("MismatchedGameNames")),
        FText::FromString(ProjectName), FText::FromString(FString(GProcessGameName)));
    SetGameName(FString());
    if (!FAppInfo::RunsUnattended())
    {
        FMessageDialog::Open(EMessageDialogKind::Ok, Message);
        // std::exit skips the engine's own shutdown, so buffered log lines are flushed first.
        GLogRedirector->Flush();
        std::exit(1);
    }
    VT_FATAL_ERROR(TEXT("%s"), *Message.ToString());
}

// Words starting with "-" lose the dash and become switches; all others are tokens. Both arrays
// are appended to and never cleared, so for "Cook map -run=X" the tokens are Cook and map and the
// switch is run=X.
void FMainLoop::SplitCommandLineArguments(const TCHAR* Arguments, TArray<FString>& OutTokens, TArray<FString>& OutSwitches)
{
    FString Word;
    while (FParser::Token(&Arguments, Word, false))
    {
        if (Word.StartsWith(TEXT("-")))
        {
            OutSwitches.Add(Word.Mid(1));
        }
        else
        {
            OutTokens.Add(Word);
        }
    }
}

void FMainLoop::PrepareStartupToken(const TCHAR* Arguments)
{
    // Clearing the whole token first means that no flag from an earlier call survives.
    StartupToken = FStartupToken();
    StartupToken.Arguments = Arguments;
    StartupToken.Token = FirstWord(Arguments);

    TArray<FString> Tokens;
    TArray<FString> Switches;
    SplitCommandLineArguments(Arguments, Tokens, Switches);
    // The first non-switch word that ends in the suffix wins over any run switch; only when there
    // is none does the first switch starting with "RUN=" become the token, without its dash.
    for (const FString& Word : Tokens)
    {
        if (Word.EndsWith(CommandletSuffix))
        {
            StartupToken.Token = Word;
            StartupToken.bHasCommandletToken = true;
            break;
        }
    }
    if (!StartupToken.bHasCommandletToken)
    {
        for (const FString& Switch : Switches)
        {
            if (Switch.StartsWith(TEXT("RUN=")))
            {
                StartupToken.Token = Switch;
                StartupToken.bHasCommandletToken = true;
                break;
            }
        }
    }
    StartupToken.Token = StartupToken.Token.Trim();

    const FString GameName(GProcessGameName);
    // The token counts as naming the game only when a real game name is set, so an empty or "None"
    // name never matches.
    StartupToken.bTokenNamesGame = !GameName.IsEmpty() && GameName != TEXT("None") && StartupToken.Token.Equals(GameName, ESearchCase::IgnoreCase);
    if (FPathHelpers::IsProjectFilePathSet())
    {
        const FString ProjectPath = FPathHelpers::GetProjectFilePath();
        // The token's backslashes become forward slashes before it is compared with the stored
        // project path.
        StartupToken.bTokenIsProjectPath = ProjectPath.Equals(StartupToken.Token.Replace(TEXT("\\"), TEXT("/")), ESearchCase::IgnoreCase);
        StartupToken.bTokenIsProjectFileName = FPathHelpers::GetCleanFilename(ProjectPath).Equals(StartupToken.Token, ESearchCase::IgnoreCase);
    }
    if (StartupToken.bTokenNamesGame || StartupToken.bTokenIsProjectPath || StartupToken.bTokenIsProjectFileName)
    {
        // When the first word named the game or the project, the engine's command line loses that
        // word, and the token becomes the next word.
        const FString Rest = AfterFirstWord(Arguments);
        FCommandLine::Set(*Rest);
        StartupToken.Token = FirstWord(*Rest).Trim();
        if (StartupToken.bTokenIsProjectPath || StartupToken.bTokenIsProjectFileName)
        {
            FString Relative = FPathHelpers::ConvertRelativePathToFull(FPathHelpers::GetProjectFilePath());
            // The project path is rewritten relative to the executable directory, but only when
            // that conversion succeeds and actually changes the path.
            if (FPathHelpers::MakePathRelativeTo(Relative, FPlatformProcess::GetExecutableDir())
                && !Relative.Equals(FPathHelpers::GetProjectFilePath(), ESearchCase::IgnoreCase))
            {
                FPathHelpers::SetProjectFilePath(Relative);
            }
        }
    }
    if (StartupToken.bHasCommandletToken && StartupToken.Token.StartsWith(TEXT("run=")))
    {
        StartupToken.Token = CommandletClassFromRunSwitch(StartupToken.Token);
    }
    // This is always the text after the original first word, whether or not that word was the game
    // or the project.
    StartupToken.CommandletArguments = AfterFirstWord(Arguments);
}

void FMainLoop::NoteTokenWithoutDash()
{
    // Called after PrepareStartupToken; an empty token leaves the flag false.
    StartupToken.bTokenDoesNotBeginWithDash = !StartupToken.Token.IsEmpty() && !StartupToken.Token.StartsWith(TEXT("-"));
}

void FMainLoop::SelectClientOrCommandlet()
{
    // Every flag starts in the commandlet state, so each early return below leaves the process
    // marked as a commandlet; only the fall-through at the end switches to a regular client.
    GRunsAsClient = true;
    GRunsAsServer = true;
    GRunningCommandlet = true;
    StartupToken.bRegularClient = false;

    FString& Token = StartupToken.Token;
    if (StartupToken.bTokenDoesNotBeginWithDash)
    {
        if (Token.EndsWith(CommandletSuffix))
        {
            return;
        }
        // A bare word such as "Cook" becomes a commandlet only if a class "CookCommandlet" is
        // loaded already; the token is then rewritten to that class name for RunCommandlet.
        if (FindClassAnywhere(Token + CommandletSuffix) != nullptr)
        {
            Token += CommandletSuffix;
            return;
        }
    }
    else if (Token.StartsWith(TEXT("run=")))
    {
        Token = CommandletClassFromRunSwitch(Token);
        return;
    }
    StartupToken.bRegularClient = true;
    GRunsAsServer = false;
    GRunningCommandlet = false;
    GRunsAsClient = true;
}

int32 FMainLoop::RunCommandlet()
{
    UClass* CommandletClass = FindClassAnywhere(StartupToken.Token);
    // The found class must derive from UCommandlet. Otherwise the console is shown so the error
    // stays visible, and exit is requested.
    if (CommandletClass == nullptr || !CommandletClass->IsChildOf(UCommandlet::StaticClass()))
    {
        VT_LOG(LogLaunch, Error, TEXT("%s looked like a commandlet, but no commandlet class of that name exists."), *StartupToken.Token);
        if (GConsoleLogDevice)
        {
            GConsoleLogDevice->Show(true);
        }
        GExitRequested = true;
        return 1;
    }
    if (GIsConsoleProgram)
    {
        if (GConsoleLogDevice && GConsoleLogDevice->IsAttached())
        {
            GLogRedirector->RemoveDevice(GConsoleLogDevice);
        }
        // For a console program, log output to the console window device is dropped, and a Win32
        // control handler is added for Ctrl+C and similar events.
        SetConsoleCtrlHandler(&ConsoleControlHandler, TRUE);
    }
    else if (GConsoleLogDevice)
    {
        GConsoleLogDevice->Show(true);
    }
    // Standard output is made unbuffered, so the commandlet's output appears as soon as it is
    // written.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    UCommandlet* Default = CommandletClass->GetDefaultObject<UCommandlet>();
    // Building the default object can itself ask for exit; in that case the commandlet does not
    // run.
    if (GExitRequested)
    {
        return 1;
    }
    GRunsAsClient = Default->IsClient;
    GRunsAsServer = Default->IsServer;
    if (Default->IsEditor)
    {
        VT_LOG(LogLaunch, Error, TEXT("%s is an editor commandlet; it does not run in this program."), *StartupToken.Token);
        GExitRequested = true;
        return 1;
    }
    GRunningCommandlet = true;
    if (!Default->LogToConsole && GConsoleLogDevice)
    {
        GLogRedirector->RemoveDevice(GConsoleLogDevice);
    }
    // Set before the commandlet runs, so that after PreInitialize returns, RunMainBody skips
    // Initialize and the frame loop and goes straight to shutdown.
    GExitRequested = true;

    // The commandlet may make its own engine; only when GEngine is still null is the game engine
    // class from the engine ini created and initialised.
    Default->CreateCustomEngine(StartupToken.CommandletArguments);
    if (GEngine == nullptr)
    {
        UClass* EngineClass = LoadClassOfBase(UEngine::StaticClass(), nullptr, TEXT("engine-ini:/Script/Engine.Engine.GameEngine"),
            nullptr, LoadFlag_None, nullptr);
        if (EngineClass == nullptr)
        {
            VT_LOG(LogLaunch, Fatal, TEXT("The engine class named by /Script/Engine.Engine GameEngine could not be loaded."));
        }
        GEngine = NewObject<UEngine>(GetTransientPackageObject(), EngineClass);
        GEngine->ParseCommandline();
        GEngine->Init(this);
    }
    FAutomationTestHarness::Get().RunSmokeSuite();

    UCommandlet* Commandlet = NewObject<UCommandlet>(GetTransientPackageObject(), CommandletClass);
    // Rooting the commandlet keeps it alive while Main runs.
    Commandlet->AddToRoot();
    ImportPropertiesFromParameters(Commandlet, *StartupToken.CommandletArguments);
    int32 ErrorLevel = Commandlet->Main(StartupToken.CommandletArguments);
    // With ShowErrorCount, a zero result becomes 1 when any errors were recorded in the warning
    // context.
    if (Default->ShowErrorCount && ErrorLevel == 0 && GWarningContext && GWarningContext->Errors.Num() > 0)
    {
        ErrorLevel = 1;
    }
    VT_LOG(LogLaunch, Display, TEXT("Commandlet %s finished with result %d."), *StartupToken.Token, ErrorLevel);
    return ErrorLevel;
}
