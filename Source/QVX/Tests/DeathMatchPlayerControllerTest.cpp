#include "GameWorldTestSupport.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_PlayerController.h"
#include "StandIns/QVX_Player_Controller_C.h"

#include "UObject/Function.h"

#include <functional>

using GameTest::FScopedLogLines;
using GameTest::GameWorldTest;

namespace
{
    class DeathMatchPlayerControllerTest : public GameWorldTest
    {
    };

    // The stand-in's line for Event on Controller.
    FString EventLine(AActor* Controller, const TCHAR* Event)
    {
        return Controller->GetName() + TEXT(": ") + Event;
    }
}

TEST_F(DeathMatchPlayerControllerTest, EachClientProcedureRaisesItsEventOnThePlayersMachine)
{
    AQVX_Player_Controller_C* Controller = Spawn<AQVX_Player_Controller_C>();
    ASSERT_NE(Controller, nullptr);
    using FCall = std::function<void(ADeathMatch_PlayerController*)>;
    struct FCase
    {
        const TCHAR* Procedure;
        FCall Call;
        const TCHAR* Event;
    };
    // Each row pairs a reflected procedure name with a lambda that calls it and the event it must
    // raise. RPC_Die raises EventClientDie rather than an event named after itself. RPC_Respawn is
    // called with a zero location and rotation.
    const FCase Cases[] = {
        {TEXT("RPC_GameStart"), [](ADeathMatch_PlayerController* C) { C->RPC_GameStart(); }, TEXT("EventGameStart")},
        {TEXT("RPC_GameTerminate"), [](ADeathMatch_PlayerController* C) { C->RPC_GameTerminate(); },
         TEXT("EventGameTerminate")},
        {TEXT("RPC_GameChangeLevel"), [](ADeathMatch_PlayerController* C) { C->RPC_GameChangeLevel(); },
         TEXT("EventGameChangeLevel")},
        {TEXT("RPC_Die"), [](ADeathMatch_PlayerController* C) { C->RPC_Die(); }, TEXT("EventClientDie")},
        {TEXT("RPC_Respawn"), [](ADeathMatch_PlayerController* C) { C->RPC_Respawn(FVector(), FRotator()); },
         TEXT("EventRespawn")},
        {TEXT("RPC_OutOfBound"), [](ADeathMatch_PlayerController* C) { C->RPC_OutOfBound(); },
         TEXT("EventOutOfBound")},
        {TEXT("RPC_InBound"), [](ADeathMatch_PlayerController* C) { C->RPC_InBound(); }, TEXT("EventInBound")},
    };
    for (const FCase& Case : Cases)
    {
        // A reliable procedure that runs on the owning client.
        UFunction* Function = Controller->FindFunction(FName(Case.Procedure));
        ASSERT_NE(Function, nullptr) << Utf8(Case.Procedure);
        // HasAllFunctionFlags needs all three flags, so a procedure that is unreliable or not
        // client-bound fails here.
        EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Net | FUNC_NetReliable | FUNC_NetClient)) << Utf8(Case.Procedure);

        FScopedLogLines Log;
        Case.Call(Controller);
        const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
        // Requiring one line makes a procedure that raises its event twice, or raises another
        // event too, fail before the text is compared.
        ASSERT_EQ(Lines.size(), 1u) << Utf8(Case.Procedure);
        EXPECT_EQ(Lines[0], EventLine(Controller, Case.Event)) << Utf8(Case.Procedure);
    }
}

TEST_F(DeathMatchPlayerControllerTest, RespawnPlacesThePawnWhenThereIsOne)
{
    AQVX_Player_Controller_C* Controller = Spawn<AQVX_Player_Controller_C>();
    AGameTestPawn* Pawn = Spawn<AGameTestPawn>();
    ASSERT_NE(Controller, nullptr);
    ASSERT_NE(Pawn, nullptr);
    const FVector Target(120.f, -40.f, 300.f);
    const FRotator Facing(10.f, 90.f, -5.f);

    // Without a pawn nothing moves and the event is still raised.
    {
        FScopedLogLines Log;
        Controller->RPC_Respawn(Target, Facing);
        const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_EQ(Lines[0], EventLine(Controller, TEXT("EventRespawn")));
        // The pawn was spawned at the origin and is not yet possessed, so it must still be there.
        EXPECT_EQ(Pawn->K2_GetActorLocation(), FVector(0.f, 0.f, 0.f));
    }

    // Once possessed, Controller->Pawn is this pawn, and the same respawn must now move it to
    // Target and turn it to Facing.
    Controller->Possess(Pawn);
    ASSERT_EQ(Controller->Pawn, Pawn);
    {
        FScopedLogLines Log;
        Controller->RPC_Respawn(Target, Facing);
        EXPECT_EQ(Log.LinesOf(TEXT("LogStandIn")).size(), 1u);
    }
    EXPECT_EQ(Pawn->K2_GetActorLocation(), Target);
    const FRotator Rotation = Pawn->K2_GetActorRotation();
    // The rotation is compared per axis within 1e-3, while the location above is compared exactly.
    EXPECT_NEAR(Rotation.Pitch, Facing.Pitch, 1e-3f);
    EXPECT_NEAR(Rotation.Yaw, Facing.Yaw, 1e-3f);
    EXPECT_NEAR(Rotation.Roll, Facing.Roll, 1e-3f);
}

TEST_F(DeathMatchPlayerControllerTest, EventsWithoutContentDoNothing)
{
    // The native class implements no event: every procedure and event is a quiet no-op.
    ADeathMatch_PlayerController* Controller = Spawn<ADeathMatch_PlayerController>();
    AGameTestPawn* Pawn = Spawn<AGameTestPawn>();
    ASSERT_NE(Controller, nullptr);
    Controller->Possess(Pawn);
    FScopedLogLines Log;
    Controller->RPC_GameStart();
    Controller->RPC_Die();
    Controller->RPC_Respawn(FVector(5.f, 6.f, 7.f), FRotator());
    Controller->EventServerDie();
    Controller->EventKillMessage(1, TEXT("A"), 2, TEXT("B"), 0, false);
    Controller->EventConnectionMessage(1, TEXT("A"));
    // The pawn is possessed here, yet the native class must still log nothing for any procedure or
    // event.
    EXPECT_TRUE(Log.LinesOf(TEXT("LogStandIn")).empty());
    // The respawn still places the pawn.
    EXPECT_EQ(Pawn->K2_GetActorLocation(), FVector(5.f, 6.f, 7.f));
}

TEST_F(DeathMatchPlayerControllerTest, EventParametersReachTheContent)
{
    AQVX_Player_Controller_C* Controller = Spawn<AQVX_Player_Controller_C>();
    ASSERT_NE(Controller, nullptr);
    FScopedLogLines Log;
    Controller->EventKillMessage(3, TEXT("Vega"), 5, TEXT("Orion"), 2, false);
    // This call passes killer -1, an empty name, weapon -1 and true, and its line ends in "
    // suicide". The first call, with weapon 2 and false, has no suffix.
    Controller->EventKillMessage(-1, FString(), 5, TEXT("Orion"), -1, true);
    Controller->EventConnectionMessage(7, TEXT("Lyra"));
    const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[0], EventLine(Controller, TEXT("EventKillMessage killer 3 \"Vega\" killed 5 \"Orion\" weapon 2")));
    EXPECT_EQ(Lines[1], EventLine(Controller, TEXT("EventKillMessage killer -1 \"\" killed 5 \"Orion\" weapon -1 suicide")));
    EXPECT_EQ(Lines[2], EventLine(Controller, TEXT("EventConnectionMessage player 7 \"Lyra\"")));
}

TEST_F(DeathMatchPlayerControllerTest, ContentServerDieRestoresHealthAndOxygenOnTheHost)
{
    struct FCase
    {
        const char* What;
        ENetRole Role;
        bool bGivePlayerState;
        float ExpectedHealth;
        float ExpectedOxygen;
        const TCHAR* Line;
    };
    // Only the authority case with a player state changes health and oxygen, from 0 to 100. An
    // autonomous proxy or a missing player state leaves both at 0 and logs "nothing to restore".
    const FCase Cases[] = {
        {"host", ROLE_Authority, true, 100.f, 100.f, TEXT("EventServerDie (health and oxygen restored)")},
        {"client copy", ROLE_AutonomousProxy, true, 0.f, 0.f, TEXT("EventServerDie (nothing to restore)")},
        {"no player state", ROLE_Authority, false, 0.f, 0.f, TEXT("EventServerDie (nothing to restore)")},
    };
    for (const FCase& Case : Cases)
    {
        AQVX_Player_Controller_C* Controller = Spawn<AQVX_Player_Controller_C>();
        ADefaultPlayerState* State = Spawn<ADefaultPlayerState>();
        ASSERT_NE(Controller, nullptr);
        ASSERT_NE(State, nullptr);
        // Zeroing both values first makes a restore show as a change to 100.
        State->m_Health = 0.f;
        State->m_Oxygen = 0.f;
        // In the no-player-state case, State is spawned but never attached, so its unchanged zeros
        // show the event did not touch it.
        Controller->PlayerState = Case.bGivePlayerState ? State : nullptr;
        // Role is set directly so the same content runs once as host and once as client copy.
        Controller->Role = Case.Role;

        FScopedLogLines Log;
        Controller->EventServerDie();
        EXPECT_EQ(State->m_Health, Case.ExpectedHealth) << Case.What;
        EXPECT_EQ(State->m_Oxygen, Case.ExpectedOxygen) << Case.What;
        const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
        ASSERT_EQ(Lines.size(), 1u) << Case.What;
        EXPECT_EQ(Lines[0], EventLine(Controller, Case.Line)) << Case.What;
    }
}
