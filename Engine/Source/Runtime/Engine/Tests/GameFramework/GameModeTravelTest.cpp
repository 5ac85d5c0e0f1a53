// The game mode's side of travel: the hand-over of controllers that arrived by seamless travel,
// restart requests (and a server that restarts its map), level reset, the return to the main
// menu, broadcasts and the streaming status sent to a joining client.
#include "GameFramework/GameModeTestSupport.h"
#include "Engine/TravelTestSupport.h"

#include "Engine/ChildConnection.h"
#include "Engine/LevelScriptActor.h"
#include "Engine/LevelStreaming.h"
#include "Engine/LocalPlayer.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <algorithm>

namespace
{
// The shared log that the fixture's SetUp points at its own Log and TearDown clears. Test actors
// write to it only while it is set, so entries from several actors interleave in call order, which
// the reset and main-menu tests compare.
std::vector<std::string>* GCallLog = nullptr;
}

// Records the client procedures it is sent (as "Name(arg,arg)") and the bodies that run here,
// in its own list and in the shared log of the test.
class AGameModeTravelTestController : public AGameModeTestController
{
    VT_DECLARE_CLASS(AGameModeTravelTestController, AGameModeTestController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeTravelTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Formats an outgoing client procedure as Name(arg,arg), using each parameter's exported text,
    // so booleans come out as True or False, e.g.
    // "ClientUpdateLevelStreamingStatus(/Game/Maps/Sub_A,True,True,False,2)". Returning true
    // reports the call as handled here.
    bool ForwardRemoteCall(UFunction* Function, void* Parameters, FOutParamRecord*, FFrame*) override
    {
        std::string Text = Utf8(Function->GetName()) + "(";
        bool bFirst = true;
        // The walk stops at the first child that is not a parameter property, so only the leading
        // parameters are formatted.
        for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_Parm))
            {
                break;
            }
            FString Value;
            Property->ExportTextItem(Value, Property->ContainerPtrToValuePtr<void>(Parameters), nullptr, nullptr, 0);
            Text += (bFirst ? "" : ",") + Utf8(Value);
            bFirst = false;
        }
        Record(Text + ")");
        return true;
    }
    void ClientTeamMessage_Implementation(APlayerState* SenderPlayerState, const FString& S, FName Type,
                                          float MsgLifeTime) override
    {
        TeamSenders.push_back(SenderPlayerState);
        // The lifetime goes through std::to_string, which writes six decimals: 0 becomes
        // "0.000000".
        Record("TeamMessage(" + Utf8(S) + "," + Utf8(Type.ToString()) + "," + std::to_string(MsgLifeTime) + ")");
    }
    void ClientReceiveLocalizedMessage_Implementation(UClass* Message, int32 Switch, APlayerState* State1,
                                                      APlayerState* State2, UObject* Object) override
    {
        // The fields are stored unchanged so the broadcast test can compare each of them.
        LocalizedMessages.push_back({Message, Switch, State1, State2, Object});
    }
    void ClientReturnToMainMenu_Implementation(const FString& ReturnReason) override
    {
        Record("ReturnToMainMenu(" + Utf8(ReturnReason) + ")");
    }
    void ClientReset_Implementation() override
    {
        // Recorded before Super so the log shows the client being told before any reset it
        // triggers.
        Record("ClientReset");
        Super::ClientReset_Implementation();
    }
    void Reset() override
    {
        Record("Reset");
        Super::Reset();
    }

    // Every entry goes to this controller's Calls and, when a test log is set, to the shared log
    // prefixed with the object's name.
    void Record(const std::string& Text)
    {
        Calls.push_back(Text);
        if (GCallLog != nullptr)
        {
            GCallLog->push_back(Utf8(GetName()) + ": " + Text);
        }
    }

    struct FLocalized
    {
        UClass* Message;
        int32 Switch;
        APlayerState* State1;
        APlayerState* State2;
        UObject* Object;
    };
    std::vector<std::string> Calls;
    std::vector<APlayerState*> TeamSenders;
    std::vector<FLocalized> LocalizedMessages;
};

// Counts its resets.
class AGameModeResetProbe : public AActor
{
    VT_DECLARE_CLASS(AGameModeResetProbe, AActor, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeResetProbe(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Reset() override
    {
        ++Resets;
        if (GCallLog != nullptr)
        {
            GCallLog->push_back(Utf8(GetName()) + ": Reset");
        }
        Super::Reset();
    }
    int32 Resets = 0;
};

// Keeps actors tagged "Keep" out of a level reset, records its own reset.
class AGameModeResettingMode : public AGameModeTestMode
{
    VT_DECLARE_CLASS(AGameModeResettingMode, AGameModeTestMode, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeResettingMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Actors tagged Keep are left out of ResetLevel; the test counts their resets to confirm it.
    bool ShouldResetActor(AActor* ActorToReset) override { return !ActorToReset->ActorHasTag(FName(TEXT("Keep"))); }
    void Reset() override
    {
        if (GCallLog != nullptr)
        {
            // Without an object name, so the test can look for this exact entry near the end of
            // the log.
            GCallLog->push_back("mode: Reset");
        }
        Super::Reset();
    }
};

// A level script whose LevelReset event is a script function of its class.
class AGameModeTestLevelScript : public ALevelScriptActor
{
    VT_DECLARE_CLASS(AGameModeTestLevelScript, ALevelScriptActor, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeTestLevelScript(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Registered as a script function through VT_FUNCTION below; the reset test expects it to be
    // the very last entry.
    void LevelReset()
    {
        if (GCallLog != nullptr)
        {
            GCallLog->push_back("script: LevelReset");
        }
    }
};

// A session that refuses to restart.
class AGameModeNoRestartSession : public AGameSession
{
    VT_DECLARE_CLASS(AGameModeNoRestartSession, AGameSession, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeNoRestartSession(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Makes RequestRestart do nothing even while the match is in progress.
    bool CanRestartGame() override { return false; }
};

VT_IMPLEMENT_CLASS(AGameModeTravelTestController, UObject)
VT_IMPLEMENT_CLASS(AGameModeResetProbe, UObject)
VT_IMPLEMENT_CLASS(AGameModeResettingMode, UObject)
VT_IMPLEMENT_CLASS(AGameModeTestLevelScript, UObject, VT_FUNCTION(LevelReset, 0))
VT_IMPLEMENT_CLASS(AGameModeNoRestartSession, UObject)

namespace
{
class GameModeTravelTest : public GameModeTest::GameModeTestBase
{
protected:
    // The base SetUp has already made a mode that uses AGameModeTestController; this switches it
    // to the recording class before any player is spawned.
    void SetUp() override
    {
        GameModeTestBase::SetUp();
        Mode->PlayerControllerClass = AGameModeTravelTestController::StaticClass();
        GCallLog = &Log;
    }

    // The log pointer is cleared first so actors destroyed during teardown no longer write to a
    // log that is about to go away.
    void TearDown() override
    {
        GCallLog = nullptr;
        if (Driver != nullptr)
        {
            // Undoes ServeWorld before the base teardown clears the world's driver.
            Driver->World = nullptr;
        }
        GameModeTestBase::TearDown();
    }

    AGameModeTravelTestController* Spawn()
    {
        // A direct spawn with no login; PostInitializeComponents still gives the controller a
        // player state.
        AGameModeTravelTestController* PC = World->SpawnActor<AGameModeTravelTestController>();
        EXPECT_NE(PC, nullptr);
        return PC;
    }

    // Procedures for clients go out only through a driver that serves the world; the test
    // controllers record them instead of handing them to it.
    void ServeWorld() { Driver->World = World; }

    // A controller of a remote client on the (listening) world's driver.
    AGameModeTravelTestController* SpawnRemote(UNetConnection* Parent = nullptr)
    {
        // Uses the driver from BecomeServer, so that has to run first. Without a parent this makes
        // a ready test connection registered on the driver; with a parent it makes a child
        // connection, as a split-screen guest has, which is not registered.
        AGameModeTravelTestController* PC = Spawn();
        UNetConnection* Connection = nullptr;
        if (Parent == nullptr)
        {
            UNetTestConnection* Own = NewObject<UNetTestConnection>(Driver, UNetTestConnection::StaticClass());
            Own->InitWithoutSocket(Driver, USOCK_Ready, FURL(nullptr, TEXT("127.0.0.1:7777"), TRAVEL_Absolute), 10000);
            Driver->RegisterClientConnection(Own);
            Connection = Own;
        }
        else
        {
            UChildConnection* Child = NewObject<UChildConnection>(Driver, UChildConnection::StaticClass());
            Child->Parent = Parent;
            Connection = Child;
        }
        // Player, NetConnection and the connection's own controller link all point at each other,
        // which is how the mode tells a remote controller and its connection.
        PC->Player = Connection;
        PC->NetConnection = Connection;
        // As the world's login leaves a remote player's controller.
        PC->RemoteRole = ROLE_AutonomousProxy;
        Connection->PlayerController = PC;
        return PC;
    }

    std::vector<std::string> Log;
};
}

TEST_F(GameModeTravelTest, TravelledControllersStartAtAPlayerStartAndJoinTheCounts)
{
    APlayerStart* Start = AddStart(FVector(100.f, 200.f, 300.f), FRotator(30.f, 90.f, 10.f));
    ASSERT_NE(Start, nullptr);
    AGameModeTravelTestController* Player = Spawn();
    AGameModeTravelTestController* Watcher = Spawn();
    AController* Bot = World->SpawnActor<AController>();
    ASSERT_NE(Bot, nullptr);
    // A plain controller with a player state; after the travel it is counted as a bot.
    Bot->CreatePlayerState();
    // No player state, so it is expected to be left alone.
    AController* Unnamed = World->SpawnActor<AController>();
    ASSERT_NE(Unnamed, nullptr);
    ASSERT_NE(Player->PlayerState, nullptr);
    ASSERT_NE(Bot->PlayerState, nullptr);
    ASSERT_EQ(Unnamed->PlayerState, nullptr);
    Player->PlayerState->PlayerName = TEXT("Ace");
    Player->PlayerState->Score = 12.0f;
    // Expected to be copied to LastCompletedSeamlessTravelCount after the hand-over.
    Player->SeamlessTravelCount = 4;
    Watcher->PlayerState->bOnlySpectator = true;
    APlayerState* OldPlayerState = Player->PlayerState;

    // Takes over every controller present, as after a seamless travel.
    Mode->ResumeAfterSeamlessTravel();

    // The player: a fresh state carrying the old one's values, placed at the start with only
    // its yaw, and waiting to play as a spectator.
    ASSERT_NE(Player->PlayerState, nullptr);
    EXPECT_NE(Player->PlayerState, OldPlayerState);
    EXPECT_TRUE(OldPlayerState->IsPendingKill());
    EXPECT_EQ(Player->PlayerState->PlayerName, FString(TEXT("Ace")));
    // The old state was reset before it handed its values on.
    EXPECT_FLOAT_EQ(Player->PlayerState->Score, 0.0f);
    // The start's rotation is (30, 90, 10), but only its yaw reaches the control rotation: (0, 90,
    // 0).
    EXPECT_EQ(Player->SpawnSpot.Get(), Start);
    EXPECT_EQ(Player->K2_GetActorLocation(), FVector(100.f, 200.f, 300.f));
    const FRotator Rotation = Player->GetControlRotation();
    EXPECT_NEAR(Rotation.Pitch, 0.f, 1e-3f);
    EXPECT_NEAR(Rotation.Yaw, 90.f, 1e-3f);
    EXPECT_NEAR(Rotation.Roll, 0.f, 1e-3f);
    EXPECT_EQ(Player->LastCompletedSeamlessTravelCount, 4);
    EXPECT_TRUE(Player->bWaitingToPlay);
    EXPECT_EQ(Player->GetStateName(), APlayerController::NAME_Spectating());
    EXPECT_NE(Player->PlayerCameraManager, nullptr);
    // The spectator stays one.
    EXPECT_EQ(Watcher->SpectatorOnlyCalls, 1);
    EXPECT_EQ(Watcher->SpawnSpot.Get(), Start);

    // One player, one spectator and one bot; the travelling count has gone back to zero.
    EXPECT_EQ(Mode->NumPlayers, 1);
    EXPECT_EQ(Mode->NumTravellingPlayers, 0);
    EXPECT_EQ(Mode->NumSpectators, 1);
    // A controller without a player state is not taken over.
    EXPECT_EQ(Mode->NumBots, 1);
    EXPECT_EQ(Unnamed->SpawnSpot.Get(), nullptr);
}

TEST_F(GameModeTravelTest, ATravelledControllerOfAnotherClassIsReplacedOrDropped)
{
    // Needed for SpawnRemote, which uses the server's driver.
    BecomeServer(true);
    AddStart(FVector(0.f, 0.f, 0.f));
    AGameModeTravelTestController* Remote = SpawnRemote();
    UNetConnection* Connection = Remote->NetConnection;
    Remote->PlayerState->PlayerName = TEXT("Ace");
    // The arriving controller is now of a different class than the mode wants, which forces a
    // replacement.
    Mode->PlayerControllerClass = AGameModeTestController::StaticClass();

    AController* C = Remote;
    // C is passed by reference and comes back pointing at the replacement.
    Mode->HandleTravelledPlayer(C);
    AGameModeTestController* Replacement = Cast<AGameModeTestController>(C);
    ASSERT_NE(Replacement, nullptr);
    ASSERT_NE(Replacement, Remote);
    EXPECT_EQ(Replacement->GetClass(), AGameModeTestController::StaticClass());
    EXPECT_EQ(Replacement->Player, Connection);
    EXPECT_EQ(Replacement->NetConnection, Connection);
    ASSERT_NE(Replacement->PlayerState, nullptr);
    EXPECT_EQ(Replacement->PlayerState->PlayerName, FString(TEXT("Ace")));
    // The connection finishes the swap; the old controller waits for it.
    EXPECT_EQ(Remote->PendingSwapConnection, Connection);
    EXPECT_EQ(Mode->NumPlayers, 1);

    // When no replacement can be spawned the arriving controller goes and nobody is counted.
    ULocalPlayer* LocalPlayer = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    AGameModeTravelTestController* Stranded = Spawn();
    Stranded->Player = LocalPlayer;
    // A pawn class cannot serve as a controller, so no replacement can be spawned.
    Mode->PlayerControllerClass = APawn::StaticClass();
    C = Stranded;
    Mode->HandleTravelledPlayer(C);
    EXPECT_TRUE(Stranded->IsPendingKill());
    // Still 1: the player counted in the first half, with nobody added.
    EXPECT_EQ(Mode->NumPlayers, 1);
    Stranded->Player = nullptr;
}

TEST_F(GameModeTravelTest, ALocalPlayersOldControllerGoesAtOnce)
{
    AddStart(FVector(0.f, 0.f, 0.f));
    ULocalPlayer* LocalPlayer = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    AGameModeTravelTestController* Old = Spawn();
    Old->Player = LocalPlayer;
    // Expected to carry over to the replacement unchanged.
    Old->NetPlayerIndex = 2;
    Mode->PlayerControllerClass = AGameModeTestController::StaticClass();

    AController* C = Old;
    Mode->HandleTravelledPlayer(C);
    APlayerController* Replacement = Cast<APlayerController>(C);
    ASSERT_NE(Replacement, nullptr);
    ASSERT_NE(Replacement, Old);
    EXPECT_EQ(Replacement->Player, LocalPlayer);
    EXPECT_EQ(Replacement->NetPlayerIndex, 2);
    // A local player has no connection to finish a swap, so the old controller is destroyed at
    // once instead of waiting.
    EXPECT_EQ(Old->PendingSwapConnection, nullptr);
    EXPECT_TRUE(Old->IsPendingKill());
    EXPECT_EQ(Mode->NumPlayers, 1);
}

TEST_F(GameModeTravelTest, PlayerStatesTravelAndOnTheFirstLegTheGameStateAndSessionToo)
{
    AGameModeTravelTestController* First = Spawn();
    AGameModeTravelTestController* Second = Spawn();
    AActor* Already = World->SpawnActor<AGameModeResetProbe>();
    // Set directly so the expected order of the player states is known.
    Mode->GameState->PlayerArray = {First->PlayerState, Second->PlayerState};

    TArray<AActor*> ToTransition = {Already};
    // New entries are appended after what the list already holds: the player states in PlayerArray
    // order, then the game state and the game session on the first leg.
    Mode->CollectTravellingActors(true, ToTransition);
    const TArray<AActor*> ExpectedFirstLeg = {Already, First->PlayerState, Second->PlayerState, Mode->GameState, Mode->GameSession};
    EXPECT_EQ(ToTransition, ExpectedFirstLeg);

    TArray<AActor*> ToDestination;
    // On the second leg only the player states travel.
    Mode->CollectTravellingActors(false, ToDestination);
    const TArray<AActor*> ExpectedSecondLeg = {First->PlayerState, Second->PlayerState};
    EXPECT_EQ(ToDestination, ExpectedSecondLeg);
}

TEST_F(GameModeTravelTest, ClientTravelSendsRemotePlayersAndAnswersTheLastLocalController)
{
    BecomeServer(true);
    ATravelTestPlayerController* FirstLocal = World->SpawnActor<ATravelTestPlayerController>();
    ATravelTestPlayerController* Remote = World->SpawnActor<ATravelTestPlayerController>();
    ATravelTestPlayerController* LastLocal = World->SpawnActor<ATravelTestPlayerController>();
    UNetTestConnection* Connection = NewObject<UNetTestConnection>(Driver, UNetTestConnection::StaticClass());
    // Only this controller has a player object that is a connection; the other two have none and
    // count as local.
    Remote->Player = Connection;
    const FGuid Guid(1, 2, 3, 4);

    FString URL = TEXT("/Game/Maps/Next?Team=2");
    // Remote players get a client travel that carries the GUID; local ones travel themselves, and
    // the last local controller visited is returned.
    EXPECT_EQ(Mode->ProcessClientTravel(URL, Guid, true, true), LastLocal);
    ASSERT_EQ(Remote->ClientTravels.Num(), 1);
    EXPECT_EQ(Remote->ClientTravels[0].Guid, Guid);
    EXPECT_TRUE(Remote->LocalTravels.IsEmpty());
    for (ATravelTestPlayerController* Local : {FirstLocal, LastLocal})
    {
        ASSERT_EQ(Local->LocalTravels.Num(), 1);
        EXPECT_EQ(Local->LocalTravels[0].Type, TRAVEL_Absolute);
        EXPECT_TRUE(Local->LocalTravels[0].bSeamless);
        EXPECT_TRUE(Local->ClientTravels.IsEmpty());
    }

    // Without a local player there is no controller to answer.
    for (ATravelTestPlayerController* Local : {FirstLocal, LastLocal})
    {
        // With every controller on a connection there is no local one left to return.
        Local->Player = Connection;
    }
    EXPECT_EQ(Mode->ProcessClientTravel(URL, Guid, false, false), nullptr);
    for (ATravelTestPlayerController* Each : {FirstLocal, Remote, LastLocal})
    {
        Each->Player = nullptr;
    }
}

TEST_F(GameModeTravelTest, RestartIsAServerTravelToTheCurrentMapUnlessRefused)
{
    struct FCase { const TCHAR* Name; FName MatchState; bool bSessionRefuses; bool bExpectTravel; };
    const FCase Cases[] = {
        {TEXT("in progress"), EngineNames::MatchState::InProgress, false, true},
        {TEXT("leaving the map"), EngineNames::MatchState::LeavingMap, false, false},
        {TEXT("the session refuses"), EngineNames::MatchState::InProgress, true, false},
    };
    AGameSession* OwnSession = Mode->GameSession;
    AGameSession* Refusing = World->SpawnActor<AGameModeNoRestartSession>();
    ASSERT_NE(Refusing, nullptr);
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        // Cleared in every case so a travel from an earlier case cannot pass for this one's.
        World->NextTravelURL.Empty();
        Mode->MatchState = C.MatchState;
        Mode->GameSession = C.bSessionRefuses ? Refusing : OwnSession;
        // Sets NextTravelURL to "?Restart" only while the match is in progress and the session
        // allows a restart.
        Mode->RequestRestart();
        EXPECT_EQ(World->NextTravelURL, C.bExpectTravel ? FString(TEXT("?Restart")) : FString());
    }
    // Puts the mode's own session back.
    Mode->GameSession = OwnSession;
}

TEST_F(GameModeTravelTest, ResetLevelResetsControllersActorsTheModeThenTheLevelScript)
{
    // MakeMode sets PlayerControllerClass back to AGameModeTestController, so it has to be set
    // again on the next line.
    MakeMode(AGameModeResettingMode::StaticClass());
    Mode->PlayerControllerClass = AGameModeTravelTestController::StaticClass();
    AGameModeTravelTestController* PC = Spawn();
    AGameModeResetProbe* Reset = World->SpawnActor<AGameModeResetProbe>();
    AGameModeResetProbe* Kept = World->SpawnActor<AGameModeResetProbe>();
    AGameModeTestLevelScript* Script = World->SpawnActor<AGameModeTestLevelScript>();
    ASSERT_NE(Reset, nullptr);
    ASSERT_NE(Kept, nullptr);
    ASSERT_NE(Script, nullptr);
    Kept->Tags.Add(FName(TEXT("Keep")));
    World->PersistentLevel->LevelScriptActor = Script;
    // Drops the entries written while spawning, so the log holds only what ResetLevel does.
    Log.clear();

    Mode->ResetLevel();

    EXPECT_EQ(Reset->Resets, 1);
    EXPECT_EQ(Kept->Resets, 0);
    // Controllers first (the client told before the reset), the level script last.
    const std::string Name = Utf8(PC->GetName());
    // Only the first three and the last two entries are checked; any other resets may come in
    // between.
    ASSERT_GE(Log.size(), 5u) << ::testing::PrintToString(Log);
    EXPECT_EQ(Log[0], Name + ": ClientReset");
    EXPECT_EQ(Log[1], Name + ": Reset");
    EXPECT_EQ(Log[2], Utf8(Reset->GetName()) + ": Reset");
    EXPECT_EQ(Log[Log.size() - 2], "mode: Reset");
    EXPECT_EQ(Log.back(), "script: LevelReset");
    // Controllers are not reset a second time as actors.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), Name + ": Reset"), 1);
}

TEST_F(GameModeTravelTest, ReturnAllToMainMenuTellsRemotePlayersBeforeTheFirstLocalOne)
{
    BecomeServer(true);
    // With the world served, client procedures to remote players go through ForwardRemoteCall and
    // keep their Client prefix; the local controller runs the body itself and records it without
    // the prefix.
    ServeWorld();
    ULocalPlayer* LocalPlayer = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    AGameModeTravelTestController* Local = Spawn();
    Local->Player = LocalPlayer;
    AGameModeTravelTestController* SecondLocal = Spawn();
    // Both local controllers share one local player, and only the first of them is told.
    SecondLocal->Player = LocalPlayer;
    AGameModeTravelTestController* Remote = SpawnRemote();
    // A guest on Remote's connection gets nothing; only its primary player is told.
    AGameModeTravelTestController* Guest = SpawnRemote(Remote->NetConnection);
    AGameModeTravelTestController* Other = SpawnRemote();
    Log.clear();

    Mode->ReturnAllToMainMenu();

    const std::string Remotely = "ClientReturnToMainMenu(Host has left the game.)";
    const std::string Locally = "ReturnToMainMenu(Host has left the game.)";
    const std::vector<std::string> Expected = {
        Utf8(Remote->GetName()) + ": " + Remotely,
        Utf8(Other->GetName()) + ": " + Remotely,
        Utf8(Local->GetName()) + ": " + Locally,
    };
    EXPECT_EQ(Log, Expected);
    EXPECT_TRUE(Guest->Calls.empty());
    EXPECT_TRUE(SecondLocal->Calls.empty());
    Local->Player = nullptr;
    SecondLocal->Player = nullptr;
}

TEST_F(GameModeTravelTest, BroadcastsReachEveryPlayerController)
{
    AGameModeTravelTestController* First = Spawn();
    AGameModeTravelTestController* Second = Spawn();
    APawn* Pawn = World->SpawnActor<AGameModeTestPawn>();
    ASSERT_NE(Pawn, nullptr);
    // A pawn sender counts through its PlayerState, here the second player's.
    Pawn->PlayerState = Second->PlayerState;
    AActor* Thing = World->SpawnActor<AGameModeResetProbe>();

    struct FCase { const TCHAR* Name; AActor* Sender; APlayerState* Expected; };
    const FCase Cases[] = {
        {TEXT("a controller"), First, First->PlayerState},
        {TEXT("a pawn"), Pawn, Second->PlayerState},
        {TEXT("another actor"), Thing, nullptr},
        {TEXT("nobody"), nullptr, nullptr},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        for (AGameModeTravelTestController* PC : {First, Second})
        {
            PC->Calls.clear();
            PC->TeamSenders.clear();
        }
        // Each player gets the message once, with the sender's state: a controller's own, a
        // pawn's, and otherwise nullptr.
        Mode->Broadcast(C.Sender, TEXT("gg"), FName(TEXT("Say")));
        for (AGameModeTravelTestController* PC : {First, Second})
        {
            EXPECT_EQ(PC->Calls, std::vector<std::string>{"TeamMessage(gg,Say,0.000000)"});
            EXPECT_EQ(PC->TeamSenders, std::vector<APlayerState*>{C.Expected});
        }
    }

    // Every field reaches each player controller unchanged.
    Mode->BroadcastLocalMessage(Thing, AGameModeResetProbe::StaticClass(), 3, First->PlayerState, Second->PlayerState, Pawn);
    for (AGameModeTravelTestController* PC : {First, Second})
    {
        ASSERT_EQ(PC->LocalizedMessages.size(), 1u);
        const auto& M = PC->LocalizedMessages[0];
        EXPECT_EQ(M.Message, AGameModeResetProbe::StaticClass());
        EXPECT_EQ(M.Switch, 3);
        EXPECT_EQ(M.State1, First->PlayerState);
        EXPECT_EQ(M.State2, Second->PlayerState);
        EXPECT_EQ(M.Object, Pawn);
    }
}

TEST_F(GameModeTravelTest, AJoiningRemoteClientGetsTheMapChangeAndStreamingState)
{
    BecomeServer(true);
    ServeWorld();
    World->CommittedPersistentLevelName = FName(TEXT("/Game/Maps/Committed"));
    ULevelStreaming* Loaded = NewObject<ULevelStreamingPersistent>(World, ULevelStreamingPersistent::StaticClass());
    Loaded->SetLevelPackage(FName(TEXT("/Game/Maps/Sub_A")));
    Loaded->bShouldBeLoaded = true;
    Loaded->bShouldBeVisible = true;
    // The expected output shows the level index 2 for this level and -1 for one that sets none.
    Loaded->CurrentLodIndex = 2;
    ULevelStreaming* Blocking = NewObject<ULevelStreamingPersistent>(World, ULevelStreamingPersistent::StaticClass());
    Blocking->SetLevelPackage(FName(TEXT("/Game/Maps/Sub_B")));
    Blocking->bShouldBlockOnLoad = true;
    // The null entry in the middle is skipped.
    World->StreamingLevels = {Loaded, nullptr, Blocking};
    World->PreparingLevelNames = {FName(TEXT("/Game/Maps/P1")), FName(TEXT("/Game/Maps/P2")), FName(TEXT("/Game/Maps/P3"))};

    AGameModeTravelTestController* Remote = SpawnRemote();
    Mode->ReplicateStreamingStatus(Remote);
    // The committed map is prepared and committed first, then each streaming level's loaded,
    // visible and blocking flags and level index, then a flush, then the prepared names. Of those,
    // the first gets True as its second argument and the last gets True as its third: P1 is
    // True,False, P2 False,False and P3 False,True.
    const std::vector<std::string> Expected = {
        "ClientPrepareMapChange(/Game/Maps/Committed,True,True)",
        "ClientCommitMapChange()",
        "ClientUpdateLevelStreamingStatus(/Game/Maps/Sub_A,True,True,False,2)",
        "ClientUpdateLevelStreamingStatus(/Game/Maps/Sub_B,False,False,True,-1)",
        "ClientFlushLevelStreaming()",
        "ClientPrepareMapChange(/Game/Maps/P1,True,False)",
        "ClientPrepareMapChange(/Game/Maps/P2,False,False)",
        "ClientPrepareMapChange(/Game/Maps/P3,False,True)",
    };
    EXPECT_EQ(Remote->Calls, Expected);

    // Nothing committed, streamed or prepared: nothing to send.
    World->CommittedPersistentLevelName = NAME_None;
    World->StreamingLevels.Empty();
    World->PreparingLevelNames.Empty();
    Remote->Calls.clear();
    Mode->ReplicateStreamingStatus(Remote);
    EXPECT_TRUE(Remote->Calls.empty());

    // Split-screen guests and local players learn it through their primary player.
    World->PreparingLevelNames = {FName(TEXT("/Game/Maps/P1"))};
    // A guest on a child connection and a local player get nothing, even with a level being
    // prepared.
    AGameModeTravelTestController* Guest = SpawnRemote(Remote->NetConnection);
    Mode->ReplicateStreamingStatus(Guest);
    EXPECT_TRUE(Guest->Calls.empty());
    ULocalPlayer* LocalPlayer = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    AGameModeTravelTestController* Local = Spawn();
    Local->Player = LocalPlayer;
    Mode->ReplicateStreamingStatus(Local);
    EXPECT_TRUE(Local->Calls.empty());
    Local->Player = nullptr;
    World->PreparingLevelNames.Empty();
}

TEST_F(GameModeTravelTest, TheRestartMapLosesTheEditorPrefixOfItsShortNameOnly)
{
    struct FCase { const TCHAR* Prefix; const TCHAR* In; const TCHAR* Expected; };
    // The prefix comes off only at the start of the short name after the last slash. An empty
    // prefix or a different prefix changes nothing, and a prefix inside a directory name stays.
    const FCase Cases[] = {
        {TEXT(""), TEXT("/Game/Maps/VTDPIE_0_Arena"), TEXT("/Game/Maps/VTDPIE_0_Arena")},
        {TEXT("VTDPIE_0_"), TEXT("/Game/Maps/VTDPIE_0_Arena"), TEXT("/Game/Maps/Arena")},
        {TEXT("VTDPIE_0_"), TEXT("VTDPIE_0_Arena"), TEXT("Arena")},
        {TEXT("VTDPIE_0_"), TEXT("/Game/VTDPIE_0_Maps/Arena"), TEXT("/Game/VTDPIE_0_Maps/Arena")},
        {TEXT("VTDPIE_1_"), TEXT("/Game/Maps/VTDPIE_0_Arena"), TEXT("/Game/Maps/VTDPIE_0_Arena")},
    };
    for (const FCase& C : Cases)
    {
        World->StreamingLevelsPrefix = C.Prefix;
        EXPECT_EQ(World->StripPlayInEditorPrefix(C.In), FString(C.Expected)) << Utf8(C.In) << " / " << Utf8(C.Prefix);
    }
    // Cleared so later tests in this world see no prefix.
    World->StreamingLevelsPrefix.Empty();
}

namespace
{
// Unlike the fixtures above, this one loads real maps through the engine, with no prepared game
// mode.
class GameModeRestartTest : public TravelTest::TravelTestBase
{
};
}

TEST_F(GameModeRestartTest, AServerThatRestartsItsMapGoesOnWithAFreshGameMode)
{
    WriteMap(TEXT("Arena"));
    struct FCase { const TCHAR* Name; const TCHAR* Options; const TCHAR* RestartURL; int32 NetMode; };
    const FCase Cases[] = {
        // RequestRestart's own URL on a listen server with a remote client.
        {TEXT("listen server"), TEXT("?Listen"), nullptr, NM_ListenServer},
        // Any letter case means a restart; a standalone game switches on the next travel tick.
        {TEXT("standalone"), TEXT(""), TEXT("?RESTART?Round=2"), NM_Standalone},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        // Reset per case; a listen server is expected to listen twice, once for the first load and
        // once for the restart.
        UMapLoadTestNetDriver::ListenCount = 0;
        FString Error;
        // The Game option makes the loaded world's mode a plain AGameMode, which the check below
        // relies on.
        const FString Text = Map(TEXT("Arena")) + C.Options + TEXT("?Game=/Script/Engine.GameMode");
        ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Text, TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
        UWorld* World = Context->World();
        ASSERT_NE(World, nullptr);
        ASSERT_EQ(World->GetNetMode(), C.NetMode);
        // Weak, because the restart destroys the old mode.
        TWeakObjectPtr<AGameMode> OldMode(World->AuthorityGameMode);
        ASSERT_TRUE(OldMode.IsValid());
        ASSERT_EQ(OldMode->GetClass(), AGameMode::StaticClass());
        ATravelTestPlayerController* Remote = nullptr;
        if (C.NetMode == NM_ListenServer)
        {
            UNetTestConnection* Connection = nullptr;
            Remote = AddRemotePlayer(World, Connection);
        }
        // With a remote client the server waits this long before it switches.
        World->ServerTravelCountdown = 4.0f;

        if (C.RestartURL == nullptr)
        {
            OldMode->RequestRestart();
        }
        else
        {
            World->BeginServerTravel(C.RestartURL);
        }

        EXPECT_EQ(OldMode->MatchState, EngineNames::MatchState::LeavingMap);
        if (Remote != nullptr)
        {
            // The client is sent to the same map, not seamlessly, with that map's GUID.
            ASSERT_EQ(Remote->ClientTravels.Num(), 1);
            EXPECT_EQ(Remote->ClientTravels[0].URL, FString(TEXT("?Restart")));
            EXPECT_EQ(Remote->ClientTravels[0].Type, TRAVEL_Relative);
            EXPECT_FALSE(Remote->ClientTravels[0].bSeamless);
            EXPECT_EQ(Remote->ClientTravels[0].Guid, Engine->GetPackageGuid(FName(*Map(TEXT("Arena")))));
            // The server waits for its clients before it switches.
            EXPECT_EQ(World->ServerTravelCountdown, 4.0f);
            // 1 of the 4 seconds has passed, so the world is still the old one; the next 3 seconds
            // reach the countdown.
            Engine->TickWorldTravel(*Context, 1.0f);
            EXPECT_EQ(Context->World(), World);
            Engine->TickWorldTravel(*Context, 3.0f);
        }
        else
        {
            // Standalone has no clients to wait for, so the countdown is zero and one tick
            // switches the map.
            EXPECT_EQ(World->ServerTravelCountdown, 0.0f);
            Engine->TickWorldTravel(*Context, 0.0f);
        }

        UWorld* Restarted = Context->World();
        ASSERT_NE(Restarted, nullptr);
        EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Arena")));
        EXPECT_TRUE(!OldMode.IsValid() || OldMode->IsPendingKill());
        AGameMode* Fresh = Restarted->AuthorityGameMode;
        ASSERT_NE(Fresh, nullptr);
        EXPECT_NE(Fresh, OldMode.Get());
        EXPECT_NE(Fresh->MatchState, EngineNames::MatchState::LeavingMap);
        EXPECT_TRUE(Restarted->NextTravelURL.IsEmpty());
        EXPECT_EQ(Restarted->GetNetMode(), C.NetMode);
        // Two listens for the listen server (the first load and the restart), none for standalone.
        EXPECT_EQ(UMapLoadTestNetDriver::ListenCount, C.NetMode == NM_ListenServer ? 2 : 0);
        EXPECT_TRUE(TravelFailures.empty());

        // The fresh mode serves on: it can restart once more.
        Fresh->RequestRestart();
        EXPECT_EQ(Restarted->NextTravelURL, FString(TEXT("?Restart")));
        Restarted->NextTravelURL.Empty();
    }
}
