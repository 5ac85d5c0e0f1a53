/*
 * Tests the default player state: its values after construction and after Initialize, the
 * SetPlayerName override reached through the base class and through reflection, the order of its
 * replicated-property list, and what one replication transfer carries from host to client.
 * Scribble and FieldCases work as a pair: Scribble writes a non-initial value into each field, and
 * each table row names a field, reads it as a double, and gives the value expected after
 * construction and after Scribble followed by Initialize. ListedNames turns a class's lifetime
 * list into property names, so the derived list can be compared with the base list plus the
 * class's own fields.
 */
#include "GameWorldTestSupport.h"

#include "DefaultPlayerState.h"

#include "UObject/Function.h"

#include <functional>

using GameTest::GameWorldTest;

namespace
{
    class DefaultPlayerStateTest : public GameWorldTest
    {
    };

    // Writes a value unlike any initial one into every field.
    void Scribble(ADefaultPlayerState& S)
    {
        // Each value differs from the construction value in FieldCases, so a row whose Initialized
        // value equals the value written here shows that Initialize left that field alone, and a
        // row equal to New shows it was reset.
        S.m_IsFirstSpawn = false;
        S.m_Kill = 7;
        S.m_Death = 8;
        S.m_LastShootingEnemyId = 42;
        S.m_LastShootingEnemyWeaponType = 3;
        S.m_IsOutOfBound = true;
        S.m_TimeOnOutOfBound = 2.5f;
        S.m_Position = FVector(1.f, 2.f, 3.f);
        S.m_Health = 12.f;
        S.m_MaxHealth = 150.f;
        S.m_MeshBounds.m_Origin = FVector(4.f, 5.f, 6.f);
        S.m_MeshBounds.m_BoxExtent = FVector(7.f, 8.f, 9.f);
        S.m_Oxygen = 13.f;
        S.m_MaxOxygen = 140.f;
        S.m_TimerNoOxygen = 4.f;
        S.m_HasShield = true;
        S.m_TimerLastDodge = 1.f;
        S.m_CountLocked = 5;
        S.m_CountCanDodge = 6;
        S.m_CanMove = false;
        S.m_CanFire = false;
        S.m_IsSpectate = true;
        S.m_IsDead = true;
        S.m_TimerRespawn = 2.f;
        S.m_MeshID = 9;
        S.Score = 30.f;
    }

    // One row per checked field; vector fields are covered by one or two components each, not all
    // three.
    struct FFieldCase
    {
        const char* Field;
        // Widens bool, integer and float fields alike to double, so a single loop can compare
        // every row with EXPECT_EQ.
        std::function<double(const ADefaultPlayerState&)> Read;
        double New;         // after construction
        double Initialized; // after Scribble, then Initialize
    };

    const std::vector<FFieldCase>& FieldCases()
    {
        using S = const ADefaultPlayerState&;
        // Built once, on the first call. Worked rows: m_Health is 100 after construction, 12 after
        // Scribble and 100 again after Initialize; m_LastShootingEnemyId is 0, then 42, and stays
        // 42; m_CanMove is 0, then Scribble's false, and Initialize turns it to 1.
        static const std::vector<FFieldCase> Cases = {
            {"m_IsFirstSpawn", [](S P) { return double(P.m_IsFirstSpawn); }, 1, 0},
            {"m_Kill", [](S P) { return double(P.m_Kill); }, 0, 0},
            {"m_Death", [](S P) { return double(P.m_Death); }, 0, 0},
            {"m_LastShootingEnemyId", [](S P) { return double(P.m_LastShootingEnemyId); }, 0, 42},
            {"m_LastShootingEnemyWeaponType", [](S P) { return double(P.m_LastShootingEnemyWeaponType); }, 0, 3},
            {"m_IsOutOfBound", [](S P) { return double(P.m_IsOutOfBound); }, 0, 0},
            {"m_TimeOnOutOfBound", [](S P) { return double(P.m_TimeOnOutOfBound); }, 0, 2.5},
            {"m_Position.X", [](S P) { return double(P.m_Position.X); }, 0, 1},
            {"m_Position.Z", [](S P) { return double(P.m_Position.Z); }, 0, 3},
            {"m_Health", [](S P) { return double(P.m_Health); }, 100, 100},
            {"m_MaxHealth", [](S P) { return double(P.m_MaxHealth); }, 100, 100},
            {"m_MeshBounds.m_Origin.Y", [](S P) { return double(P.m_MeshBounds.m_Origin.Y); }, 0, 5},
            {"m_MeshBounds.m_BoxExtent.Z", [](S P) { return double(P.m_MeshBounds.m_BoxExtent.Z); }, 0, 9},
            {"m_Oxygen", [](S P) { return double(P.m_Oxygen); }, 100, 100},
            {"m_MaxOxygen", [](S P) { return double(P.m_MaxOxygen); }, 100, 100},
            {"m_TimerNoOxygen", [](S P) { return double(P.m_TimerNoOxygen); }, 0, 0},
            {"m_HasShield", [](S P) { return double(P.m_HasShield); }, 0, 0},
            {"m_TimerLastDodge", [](S P) { return double(P.m_TimerLastDodge); }, 10, 10},
            {"m_CountLocked", [](S P) { return double(P.m_CountLocked); }, 0, 0},
            {"m_CountCanDodge", [](S P) { return double(P.m_CountCanDodge); }, 0, 0},
            {"m_CanMove", [](S P) { return double(P.m_CanMove); }, 0, 1},
            {"m_CanFire", [](S P) { return double(P.m_CanFire); }, 0, 1},
            {"m_IsSpectate", [](S P) { return double(P.m_IsSpectate); }, 0, 1},
            {"m_IsDead", [](S P) { return double(P.m_IsDead); }, 0, 0},
            {"m_TimerRespawn", [](S P) { return double(P.m_TimerRespawn); }, 0, 0},
            {"m_MeshID", [](S P) { return double(P.m_MeshID); }, -1, -1},
            {"Score", [](S P) { return double(P.Score); }, 0, 30},
        };
        return Cases;
    }

    // The names of the lifetime list's entries, in order.
    std::vector<std::string> ListedNames(UClass* Class)
    {
        TArray<FLifetimeProperty> Props;
        // The class default object fills Props; each entry's RepIndex indexes the class's
        // ReplicationRecords, which supply the property the entry stands for.
        Class->GetDefaultObject()->GetLifetimeReplicatedProps(Props);
        std::vector<std::string> Names;
        for (const FLifetimeProperty& Prop : Props)
        {
            // Names are converted to UTF-8 std::string so the whole list can be compared with
            // EXPECT_EQ and printed on failure.
            Names.push_back(Utf8(Class->ReplicationRecords[Prop.RepIndex].Property->GetName()));
        }
        return Names;
    }
}

TEST_F(DefaultPlayerStateTest, StartsAsANewPlayerAndInitializeResetsTheMatchValues)
{
    ADefaultPlayerState* State = Spawn<ADefaultPlayerState>();
    ASSERT_NE(State, nullptr);
    // The player state is created with ticking disabled.
    EXPECT_FALSE(State->PrimaryActorTick.bCanEverTick);
    for (const FFieldCase& Case : FieldCases())
    {
        // The field name in the failure message identifies which row failed.
        EXPECT_EQ(Case.Read(*State), Case.New) << Case.Field << " after construction";
    }

    // Initialize keeps the spectator and first-spawn flags, the last shooter, the
    // out-of-bounds time, the content's position and bounds, and the score.
    Scribble(*State);
    // Scribble runs first, so each check afterwards tells a reset field (m_Kill 7 back to 0) from
    // a kept one (m_TimeOnOutOfBound stays 2.5).
    State->Initialize();
    for (const FFieldCase& Case : FieldCases())
    {
        EXPECT_EQ(Case.Read(*State), Case.Initialized) << Case.Field << " after Initialize";
    }
}

TEST_F(DefaultPlayerStateTest, SetPlayerNameOnlyCopiesTheName)
{
    ADefaultPlayerState* State = Spawn<ADefaultPlayerState>();
    ASSERT_NE(State, nullptr);
    // OldName, the welcome flag and the network update time are set to known values here; the
    // checks below show the rename leaves all three as they are.
    State->OldName = TEXT("Before");
    State->bHasBeenWelcomed = false;
    World->GameTime = 5.f;
    State->NetUpdateTime = 100.f;

    // Through the base class, as the game mode's rename calls it.
    APlayerState* Base = State;
    // Calling through an APlayerState pointer reaches the override by virtual dispatch.
    Base->SetPlayerName(TEXT("Nova"));
    EXPECT_EQ(State->PlayerName, FString(TEXT("Nova")));
    // The base's name-change handling does not run.
    EXPECT_EQ(State->OldName, FString(TEXT("Before")));
    EXPECT_FALSE(State->bHasBeenWelcomed);
    // No forced network update: the next regular one carries the name.
    EXPECT_EQ(State->NetUpdateTime, 100.f);

    // Through its reflected function, as a blueprint calls it; an empty name empties it.
    UFunction* Function = State->FindFunction(FName(TEXT("SetPlayerName")));
    ASSERT_NE(Function, nullptr);
    // Parameter block laid out like the reflected function's single FString parameter;
    // ProcessEvent reads the argument from this memory.
    struct FParms
    {
        FString PlayerNameValue;
    } Parms{FString()};
    State->ProcessEvent(Function, &Parms);
    EXPECT_TRUE(State->PlayerName.IsEmpty());
    EXPECT_EQ(State->OldName, FString(TEXT("Before")));
}

TEST_F(DefaultPlayerStateTest, ListsItsReplicatedFieldsAfterTheBase)
{
    // The derived list must begin with every entry of the base list in the same order, followed by
    // exactly the own fields in the order of Own.
    const std::vector<std::string> Base = ListedNames(APlayerState::StaticClass());
    const std::vector<std::string> Listed = ListedNames(ADefaultPlayerState::StaticClass());
    const std::vector<std::string> Own = {
        "m_Health",   "m_MaxHealth", "m_Oxygen",     "m_MaxOxygen",    "m_TimerNoOxygen", "m_HasShield",
        "m_TimerLastDodge", "m_CountLocked", "m_CountCanDodge", "m_Position", "m_MeshBounds", "m_CanMove",
        "m_CanFire", "m_IsSpectate", "m_IsDead", "m_TimerRespawn", "m_Kill", "m_Death", "m_IsOutOfBound",
        "m_TimeOnOutOfBound", "m_MeshID",
    };
    std::vector<std::string> Expected = Base;
    Expected.insert(Expected.end(), Own.begin(), Own.end());
    EXPECT_EQ(Listed, Expected);

    // The first-spawn flag carries the replicated mark without being listed.
    UClass* Class = ADefaultPlayerState::StaticClass();
    // m_IsFirstSpawn is absent from Own yet carries CPF_Net, while m_LastShootingEnemyId carries
    // no net flag at all; FindFieldOrFatal stops the test if either name is missing.
    EXPECT_TRUE(FindFieldOrFatal(Class, FName(TEXT("m_IsFirstSpawn")))->HasAnyPropertyFlags(CPF_Net));
    EXPECT_FALSE(FindFieldOrFatal(Class, FName(TEXT("m_LastShootingEnemyId")))->HasAnyPropertyFlags(CPF_Net));
}

TEST_F(DefaultPlayerStateTest, ClientReceivesTheListedFieldsButNeverTheLastShooter)
{
    ADefaultPlayerState* Host = Spawn<ADefaultPlayerState>();
    ADefaultPlayerState* Client = Spawn<ADefaultPlayerState>();
    ASSERT_NE(Host, nullptr);
    ASSERT_NE(Client, nullptr);
    // Scribble gives the host a non-initial value in every field, so a field that did not travel
    // would still show its construction value on the client.
    Scribble(*Host);
    // Scribble leaves the permissions at their initial off; only changed values travel.
    Host->m_CanMove = Host->m_CanFire = true;
    Host->PlayerName = TEXT("Host");

    // The transfer compares the host against the class defaults, so only fields that differ from
    // them are written into the stream.
    GameTest::FPropertyTransfer Transfer(ADefaultPlayerState::StaticClass());
    ASSERT_TRUE(Transfer.Transfer(Host, Client));

    struct FCase
    {
        const char* Field;
        double HostValue;
        double ClientValue;
    };
    // Host and client values are read after the transfer and widened to double; the loop below
    // expects each pair to be equal.
    const FCase Cases[] = {
        {"m_Health", Host->m_Health, Client->m_Health},
        {"m_MaxHealth", Host->m_MaxHealth, Client->m_MaxHealth},
        {"m_Oxygen", Host->m_Oxygen, Client->m_Oxygen},
        {"m_MaxOxygen", Host->m_MaxOxygen, Client->m_MaxOxygen},
        {"m_TimerNoOxygen", Host->m_TimerNoOxygen, Client->m_TimerNoOxygen},
        {"m_HasShield", double(Host->m_HasShield), double(Client->m_HasShield)},
        {"m_TimerLastDodge", Host->m_TimerLastDodge, Client->m_TimerLastDodge},
        {"m_CountLocked", double(Host->m_CountLocked), double(Client->m_CountLocked)},
        {"m_CountCanDodge", double(Host->m_CountCanDodge), double(Client->m_CountCanDodge)},
        {"m_Position.Y", Host->m_Position.Y, Client->m_Position.Y},
        {"m_MeshBounds.m_Origin.X", Host->m_MeshBounds.m_Origin.X, Client->m_MeshBounds.m_Origin.X},
        {"m_MeshBounds.m_BoxExtent.Z", Host->m_MeshBounds.m_BoxExtent.Z, Client->m_MeshBounds.m_BoxExtent.Z},
        {"m_CanMove", double(Host->m_CanMove), double(Client->m_CanMove)},
        {"m_CanFire", double(Host->m_CanFire), double(Client->m_CanFire)},
        {"m_IsSpectate", double(Host->m_IsSpectate), double(Client->m_IsSpectate)},
        {"m_IsDead", double(Host->m_IsDead), double(Client->m_IsDead)},
        {"m_TimerRespawn", Host->m_TimerRespawn, Client->m_TimerRespawn},
        {"m_Kill", double(Host->m_Kill), double(Client->m_Kill)},
        {"m_Death", double(Host->m_Death), double(Client->m_Death)},
        {"m_IsOutOfBound", double(Host->m_IsOutOfBound), double(Client->m_IsOutOfBound)},
        {"m_TimeOnOutOfBound", Host->m_TimeOnOutOfBound, Client->m_TimeOnOutOfBound},
        {"m_MeshID", double(Host->m_MeshID), double(Client->m_MeshID)},
        {"Score", Host->Score, Client->Score},
    };
    for (const FCase& Case : Cases)
    {
        // The field name in the message points at the field that failed to travel.
        EXPECT_EQ(Case.ClientValue, Case.HostValue) << Case.Field;
    }
    EXPECT_EQ(Client->PlayerName, FString(TEXT("Host")));

    // Host-only values keep the client's own.
    EXPECT_EQ(Client->m_LastShootingEnemyId, 0);
    EXPECT_EQ(Client->m_LastShootingEnemyWeaponType, 0);
    // The host's m_IsFirstSpawn is false, yet the client keeps its constructed true: the flag is
    // marked replicated but is not in the lifetime list, so it is not sent.
    EXPECT_TRUE(Client->m_IsFirstSpawn);
}
