// The engine loop: pre-initialisation, initialisation, one frame, shutdown; and the choice of
// game, project file and commandlet made during pre-initialisation.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "EngineLoopInterface.h"
#include "RenderingThread.h"

// The two fences that keep the game thread at most one frame ahead of the rendering thread.
class FFrameEndFences
{
public:
    // Begins this frame's fence and waits for the previous frame's (with lag) or this one's.
    void SyncFrameEnd(bool bAllowOneFrameThreadLag);
    int32 GetFenceIndex() const { return FenceIndex; }

private:
    FRenderCommandFence Fences[2];
    int32 FenceIndex = 0;
};

// What pre-initialisation learns from the first words of the command line.
struct FStartupToken
{
    // The arguments as given.
    FString Arguments;
    // The word that names a commandlet, the game or the project, or the map URL.
    FString Token;
    // The words after the first one: the commandlet's arguments.
    FString CommandletArguments;
    bool bTokenNamesGame = false;
    bool bTokenIsProjectPath = false;
    bool bTokenIsProjectFileName = false;
    bool bHasCommandletToken = false;
    bool bTokenDoesNotBeginWithDash = false;
    bool bRegularClient = false;
};

class FMainLoop : public IEngineLoop
{
public:
    // From the bare process to a state where the engine object can be made. Arguments are
    // the command line after the program path. 0 to go on, else the error level.
    int32 PreInitialize(const TCHAR* Arguments);
    int32 Initialize() override;
    void RunFrame() override;
    void ClearPendingCleanupObjects() override;
    // Takes the engine down; runs once on every path out of the main body.
    void Shutdown();

    // Game, project and commandlet selection.
    static bool ResolveGameAndProject(const TCHAR* Arguments);
    static bool ParseProjectArgument(const TCHAR* Arguments, FString& OutProjectFilePath, FString& OutGameName);
    static bool CheckProjectNameMatchesGame();
    // Words beginning with '-' go, without it, to OutSwitches; the others to OutTokens.
    static void SplitCommandLineArguments(const TCHAR* Arguments, TArray<FString>& OutTokens, TArray<FString>& OutSwitches);
    void PrepareStartupToken(const TCHAR* Arguments);
    // Notes whether the token is non-empty and does not begin with a dash.
    void NoteTokenWithoutDash();
    void SelectClientOrCommandlet();
    int32 RunCommandlet();

    const FStartupToken& GetStartupToken() const { return StartupToken; }

    // The seconds clock of the frame average; tests drive their own.
    double (*SecondsClock)() = nullptr;

    FPendingCleanupObjects* PendingCleanupObjects = nullptr;
    FFrameEndFences FrameEndFences;

private:
    void UpdateFrameAverage();

    FStartupToken StartupToken;
    double PreviousFrameAverageTime = 0.0;
};

// The engine loop of the process.
extern FMainLoop GMainLoop;

// The application's pre-exit step: the exit events, the pool's threads.
void PrepareApplicationExit();
// True when the program may idle: "t.IdleWhenNotForeground" set and the program in the
// background.
bool IsIdleWhenNotForeground();
// Whether the online layer should see this process as a server.
bool IsServerForOnlineSubsystems(FName WorldContextName);
