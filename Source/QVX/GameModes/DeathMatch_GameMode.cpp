// Random draws (respawn starts) use the process-wide 15-bit source FMath::Rand, never seeded by
// the game, so an index is always below the candidate count.
#include "GameModes/DeathMatch_GameMode.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"
#include "GameModes/DeathMatch_PlayerController.h"
#include "Session_Finder/Session_Manager.h"

#include "Components/SceneComponent.h"
#include "Containers/Map.h"
#include "Engine/World.h"
#include "EngineStaticNames.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "Math/MathUtility.h"
#include "Misc/CharStringOps.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

// Log category for the tally lines written by LogPlayerRecord below.
VT_DEFINE_LOG_CATEGORY_STATIC(LogDeathMatch, Log, VeryVerbose)

namespace
{
    // One line with a player's tally, written whenever it changes.
    void LogPlayerRecord(const ADefaultPlayerState& State)
    {
        // Score is cast to int32 for the %d format, so any fractional part is dropped; for
        // example, 25.0 prints as 25.
        VT_LOG(LogDeathMatch, Log, TEXT("Player %s: kills %d, deaths %d, score %d"), *State.PlayerName, State.m_Kill,
               State.m_Death, int32(State.Score));
    }

    // Class paths looked up once by the constructor. If a lookup gives null, the base class's
    // default pawn, controller or HUD class stays in place.
    constexpr const TCHAR* PawnClassPath = TEXT("/Game/Props/Blueprints/QVX_Original_Controller.QVX_Original_Controller_C");
    constexpr const TCHAR* ControllerClassPath =
        TEXT("/Game/Props/Blueprints/QVX_Player_Controller.QVX_Player_Controller_C");
    constexpr const TCHAR* HUDClassPath = TEXT("Zedurerud'/Game/Props/Blueprints/Hud/BP_HUD.BP_HUD_C'");

    // Longest player name taken from the join options.
    constexpr int32 MaxJoinNameLength = 20;

    // Fills the place a ship is put at from the start's root component. A null start, or one
    // without a root, gives the origin and a zero rotation, so callers always get defined values.
    void GetStartPlacement(const AActor* Start, FVector& OutLocation, FRotator& OutRotation)
    {
        const USceneComponent* Root = Start != nullptr ? Start->GetRootComponent() : nullptr;
        OutLocation = Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
        OutRotation = Root != nullptr ? Root->GetComponentRotation() : FRotator(0.f, 0.f, 0.f);
    }

    // The world's controllers in list order, without those that are gone. A copy, since the
    // calls made on them may add or remove controllers.
    TArray<AController*> LiveControllers(UWorld* World)
    {
        TArray<AController*> Result;
        if (World == nullptr)
        {
            return Result;
        }
        const TArray<TWeakObjectPtr<AController>> Refs = World->ControllerRefs;
        for (const TWeakObjectPtr<AController>& Ref : Refs)
        {
            AController* Controller = Ref.Get();
            // Weak references that no longer resolve are left out, and so are controllers marked
            // for destruction. Every returned entry is therefore non-null.
            if (Controller != nullptr && !Controller->IsPendingKill())
            {
                Result.Add(Controller);
            }
        }
        return Result;
    }

    // Compares case-insensitively, character by character, and the first lowered pair that differs
    // decides. If one tag is a prefix of the other, the shorter one comes first. Example: "ps2"
    // against "PS10" matches on 'p' and 's', then '2' > '1', so "PS10" sorts before "ps2": the
    // order is textual, not numeric.
    bool IsPlayerStartTagLess(const APlayerStart* A, const APlayerStart* B)
    {
        const FString TagA = A->PlayerStartTag.ToString();
        const FString TagB = B->PlayerStartTag.ToString();
        const int32 Common = FMath::Min(TagA.Len(), TagB.Len());
        for (int32 Index = 0; Index < Common; ++Index)
        {
            const TCHAR CharA = FCharStringOps::ToLower(TagA[Index]);
            const TCHAR CharB = FCharStringOps::ToLower(TagB[Index]);
            if (CharA != CharB)
            {
                return CharA < CharB;
            }
        }
        // Equal tags return false, which is the strict ordering a sort comparator needs.
        return TagA.Len() < TagB.Len();
    }
}

ADeathMatch_GameMode::ADeathMatch_GameMode(const FObjectInitializer& ObjectInitializer) : AGameMode(ObjectInitializer)
{
    // These are function-local statics, so the three lookups run only on the first construction of
    // this class. Every later instance reuses those results.
    static UClass* const PawnClass = FindClassAtConstruction(PawnClassPath, APawn::StaticClass());
    static UClass* const ControllerClass = FindClassAtConstruction(ControllerClassPath, APlayerController::StaticClass());
    static UClass* const HUDClassFound = FindClassAtConstruction(HUDClassPath, AHUD::StaticClass());
    if (PawnClass != nullptr)
    {
        DefaultPawnClass = PawnClass;
    }
    if (ControllerClass != nullptr)
    {
        PlayerControllerClass = ControllerClass;
    }
    if (HUDClassFound != nullptr)
    {
        HUDClass = HUDClassFound;
    }
    PlayerStateClass = ADefaultPlayerState::StaticClass();
    GameStateClass = ADeathMatch_GameState::StaticClass();
    bUseSeamlessTravel = true;
    bPauseable = false;
    bDelayedStart = true;
}

ADeathMatch_GameMode::~ADeathMatch_GameMode() = default;

void ADeathMatch_GameMode::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    // Update returns at once unless a match is in progress, so this call only matters during a
    // match.
    Update(DeltaSeconds);
}

// ---------------------------------------------------------------- options and admission

void ADeathMatch_GameMode::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
    Super::InitGame(MapName, Options, ErrorMessage);
    // Each option gets the current config value as its fallback. For RoundTime that fallback is
    // passed in whole minutes by integer division, so a configured 90 goes in as 1 and comes back
    // as 60 when the fallback is used.
    NumberMaxOfPlayers = OptionAsInt(Options, TEXT("Zaduv_Players_Count"), NumberMaxOfPlayers);
    // The option is in whole minutes.
    RoundTime = 60 * OptionAsInt(Options, TEXT("Zaduv_Game_Time"), RoundTime / 60);
    NumberMaxOfKills = OptionAsInt(Options, TEXT("Zaduv_Max_Frags"), NumberMaxOfKills);
}

void ADeathMatch_GameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                                    FString& ErrorMessage)
{
    const ADeathMatch_GameState* DeathMatchState = Cast<ADeathMatch_GameState>(GameState);
    // Joins are refused both in the pause after a match and while the map is being left for the
    // restart.
    if (DeathMatchState != nullptr && (DeathMatchState->MatchState == EngineNames::MatchState::WaitingPostMatch ||
                                       DeathMatchState->MatchState == EngineNames::MatchState::LeavingMap))
    {
        ErrorMessage = TEXT("Match is over!");
        return;
    }
    // At or above: joins admitted together, or a limit lowered below the count, must not
    // push the count further.
    if (GetNumPlayers() >= NumberMaxOfPlayers)
    {
        ErrorMessage = TEXT("Match is full !");
        return;
    }
    // Only joins that pass both checks reach the base PreLogin, which can still set its own error.
    Super::PreLogin(Options, Address, UniqueId, ErrorMessage);
}

APlayerController* ADeathMatch_GameMode::Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                                               const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
    APlayerController* Controller = Super::Login(NewPlayer, Portal, Options, UniqueId, ErrorMessage);
    // If the base login gives no controller, the spectator flag and name are skipped, but the
    // advert below is still updated.
    ADefaultPlayerState* State = Controller != nullptr ? Cast<ADefaultPlayerState>(Controller->PlayerState) : nullptr;
    if (State != nullptr)
    {
        // Anywhere in the text, any case, with or without a value.
        if (Options.Contains(TEXT("Zaduv_Spectator"), ESearchCase::IgnoreCase))
        {
            State->m_IsSpectate = true;
        }
        // Only the first MaxJoinNameLength (20) characters of the option's value are kept; a
        // 25-character name loses its last 5.
        ChangeName(Controller, OptionValue(Options, TEXT("Zaduv_Name")).Left(MaxJoinNameLength), true);
    }
    // The LAN advert follows the logins (a logout leaves it until the next one).
    USession_Manager::Update_Advertiser(GetNumPlayers());
    return Controller;
}

void ADeathMatch_GameMode::PostLogin(APlayerController* NewPlayer)
{
    Super::PostLogin(NewPlayer);
    // Players who join during the warm-up are started by HandleMatchHasStarted.
    if (IsMatchInProgress())
    {
        StartPlayerForMatch(NewPlayer);
    }
}

void ADeathMatch_GameMode::Logout(AController* Exiting)
{
    Super::Logout(Exiting);
}

// ---------------------------------------------------------------- player starts

int32 ADeathMatch_GameMode::FirstSpawnStartIndex(int32 FirstSpawnIndex)
{
    // Consecutive players land far apart in the arena.
    static constexpr int32 SpreadOrder[FirstSpawnStartCount] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15};
    // Any index outside 0..15, negative ones included, maps to start 0, so the table is never read
    // out of range.
    if (FirstSpawnIndex < 0 || FirstSpawnIndex >= FirstSpawnStartCount)
    {
        return 0;
    }
    // Example: the third first spawn (index 2) goes to start 4, and the fourth to start 12. Each
    // of 0..15 appears once, so the first 16 first spawns land on distinct starts.
    return SpreadOrder[FirstSpawnIndex];
}

void ADeathMatch_GameMode::SortPlayerStartsByTag(TArray<APlayerStart*>& Starts)
{
    Starts.Sort([](const APlayerStart* A, const APlayerStart* B) { return IsPlayerStartTagLess(A, B); });
}

void ADeathMatch_GameMode::SortPlayerStartsIntoArrays()
{
    // Null entries are dropped. Starts are appended, so this relies on being called only while
    // both arrays are empty.
    for (APlayerStart* Start : PlayerStarts)
    {
        if (Start == nullptr)
        {
            continue;
        }
        // This is a case-insensitive substring match, so tags such as "ps3" or "MyPS" both go to
        // the ordered list. Every other tag, including an empty one, makes a respawn start.
        if (Start->PlayerStartTag.ToString().Contains(TEXT("PS"), ESearchCase::IgnoreCase))
        {
            OrderedPlayerStarts.Add(Start);
        }
        else
        {
            RespawnPlayerStarts.Add(Start);
        }
    }
    SortPlayerStartsByTag(OrderedPlayerStarts);
    SortPlayerStartsByTag(RespawnPlayerStarts);
}

AActor* ADeathMatch_GameMode::ChoosePlayerStart(AController* Player)
{
    // In a level with no starts at all, both arrays stay empty, so the split is retried on every
    // call.
    if (OrderedPlayerStarts.Num() == 0 && RespawnPlayerStarts.Num() == 0)
    {
        SortPlayerStartsIntoArrays();
    }
    ADefaultPlayerState* State = Player != nullptr ? Cast<ADefaultPlayerState>(Player->PlayerState) : nullptr;
    // The ordered path is used only when there are exactly 16 "PS" starts. With any other count,
    // every spawn, first spawns included, goes through ChooseRespawnStart. Clearing m_IsFirstSpawn
    // sends the same player's later spawns down the random path.
    if (State != nullptr && State->m_IsFirstSpawn && OrderedPlayerStarts.Num() == FirstSpawnStartCount)
    {
        State->m_IsFirstSpawn = false;
        // Post-increment: the first first spawn uses index 0, the next index 1. The count is not
        // reset here, so it runs for the whole life of this game mode.
        const int32 FirstSpawnIndex = FirstSpawnCount++;
        return OrderedPlayerStarts[FirstSpawnStartIndex(FirstSpawnIndex)];
    }
    // Can return null when no respawn start fits; RespawnPlayer then sends nothing.
    return ChooseRespawnStart();
}

APlayerStart* ADeathMatch_GameMode::ChooseRespawnStart()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    APawn* PawnToFit = nullptr;
    // The encroachment tests use the default pawn class's default object for the shape. PawnToFit
    // stays null when no pawn class is set.
    if (DefaultPawnClass != nullptr && DefaultPawnClass->IsChildOf(APawn::StaticClass()))
    {
        PawnToFit = DefaultPawnClass->GetDefaultObject<APawn>();
    }
    TArray<APlayerStart*> FreeStarts;
    TArray<APlayerStart*> UsableStarts;
    for (APlayerStart* Start : RespawnPlayerStarts)
    {
        if (Start == nullptr || Start->IsPendingKill())
        {
            continue;
        }
        FVector Location;
        FRotator Rotation;
        GetStartPlacement(Start, Location, Rotation);
        // An unblocked start counts as free. A blocked one is kept as usable only if a free spot
        // can be found for the pawn there. Starts that are neither are dropped.
        if (!World->EncroachingBlockingGeometry(PawnToFit, Location, Rotation))
        {
            FreeStarts.Add(Start);
        }
        else if (World->FindFreeSpotForActor(PawnToFit, Location, Rotation))
        {
            UsableStarts.Add(Start);
        }
    }
    // Usable starts are drawn from only when no free start exists. With 3 free and 5 usable
    // starts, the draw is among the 3.
    const TArray<APlayerStart*>& Candidates = FreeStarts.Num() > 0 ? FreeStarts : UsableStarts;
    if (Candidates.Num() == 0)
    {
        return nullptr;
    }
    return Candidates[RandomIndexFromValue(FMath::Rand(), Candidates.Num())];
}

// ---------------------------------------------------------------- match states and clock

void ADeathMatch_GameMode::HandleMatchIsWaitingToStart()
{
    // The base's handling is left out: the level's actors begin play when the match starts.
    ADeathMatch_GameState* DeathMatchState = Cast<ADeathMatch_GameState>(GameState);
    // The warm-up is armed only when the clock reads 0 and WarmupTime is positive; otherwise the
    // clock is left as it is.
    if (bDelayedStart && DeathMatchState != nullptr && DeathMatchState->RemainingTime == 0 && WarmupTime > 0)
    {
        DeathMatchState->RemainingTime = WarmupTime;
    }
}

void ADeathMatch_GameMode::HandleMatchHasStarted()
{
    Super::HandleMatchHasStarted();
    if (ADeathMatch_GameState* DeathMatchState = Cast<ADeathMatch_GameState>(GameState))
    {
        // The round's length replaces whatever is left of the warm-up, so TickMatchClock now
        // counts down the match itself.
        DeathMatchState->RemainingTime = RoundTime;
    }
    // Each live player controller gets the start call and a reset; controllers that are not player
    // controllers are skipped.
    for (AController* Controller : LiveControllers(GetWorld()))
    {
        if (Cast<APlayerController>(Controller) != nullptr)
        {
            StartPlayerForMatch(Controller);
        }
    }
}

void ADeathMatch_GameMode::StartPlayerForMatch(AController* Controller)
{
    // Controllers of another class skip the client call but still have their player state reset.
    if (ADeathMatch_PlayerController* DeathMatchController = Cast<ADeathMatch_PlayerController>(Controller))
    {
        DeathMatchController->RPC_GameStart();
    }
    ADefaultPlayerState* State = Controller != nullptr ? Cast<ADefaultPlayerState>(Controller->PlayerState) : nullptr;
    if (State != nullptr)
    {
        State->Initialize();
    }
}

void ADeathMatch_GameMode::TickMatchClock()
{
    ADeathMatch_GameState* DeathMatchState = Cast<ADeathMatch_GameState>(GameState);
    // At 0 or below the clock is idle. This is what makes each countdown act only once.
    if (DeathMatchState == nullptr || DeathMatchState->RemainingTime <= 0)
    {
        return;
    }
    // Each call removes one second, and only the call that brings the clock to exactly 0 acts.
    // From 3, successive calls leave 2, 1 and then 0, and the third call triggers the action.
    if (--DeathMatchState->RemainingTime > 0)
    {
        return;
    }
    // The warm-up ends in the match, the match ends in FinishMatch, and the pause ends in a level
    // change announced to every client.
    if (MatchState == EngineNames::MatchState::WaitingToStart)
    {
        BeginMatch();
    }
    else if (MatchState == EngineNames::MatchState::InProgress)
    {
        FinishMatch();
    }
    else if (MatchState == EngineNames::MatchState::WaitingPostMatch)
    {
        for (AController* Controller : LiveControllers(GetWorld()))
        {
            if (ADeathMatch_PlayerController* DeathMatchController = Cast<ADeathMatch_PlayerController>(Controller))
            {
                DeathMatchController->RPC_GameChangeLevel();
            }
        }
        RestartLevel();
    }
}

void ADeathMatch_GameMode::RestartLevel()
{
    // Seamless, since bUseSeamlessTravel is set.
    RequestRestart();
}

void ADeathMatch_GameMode::FinishMatch()
{
    // Calls outside a running match, such as the console command or a repeat call, do nothing.
    // This also keeps the pause clock from being set again.
    if (!IsMatchInProgress())
    {
        return;
    }
    EnterPostMatch();
    for (AController* Controller : LiveControllers(GetWorld()))
    {
        if (ADeathMatch_PlayerController* DeathMatchController = Cast<ADeathMatch_PlayerController>(Controller))
        {
            DeathMatchController->RPC_GameTerminate();
        }
        if (ADefaultPlayerState* State = Cast<ADefaultPlayerState>(Controller->PlayerState))
        {
            // Every player is marked dead with movement and firing off. Clearing m_IsOutOfBound
            // ends any pending out-of-bounds warning.
            State->m_IsDead = true;
            State->m_IsOutOfBound = false;
            State->m_CanMove = false;
            State->m_CanFire = false;
        }
    }
    if (ADeathMatch_GameState* DeathMatchState = Cast<ADeathMatch_GameState>(GameState))
    {
        // The pause length goes into the same clock that TickMatchClock counts down to the level
        // restart.
        DeathMatchState->RemainingTime = TimeBetweenMatches;
    }
}

void ADeathMatch_GameMode::RespawnPlayer(AController* Controller)
{
    AActor* Start = ChoosePlayerStart(Controller);
    if (Start == nullptr)
    {
        return;
    }
    if (ADeathMatch_PlayerController* DeathMatchController = Cast<ADeathMatch_PlayerController>(Controller))
    {
        // The owning client places its ship; the ship's own replication tells everyone.
        FVector Location;
        FRotator Rotation;
        GetStartPlacement(Start, Location, Rotation);
        DeathMatchController->RPC_Respawn(Location, Rotation);
    }
}

FString ADeathMatch_GameMode::FindPlayerNameById(int32 PlayerId) const
{
    if (GameState != nullptr)
    {
        // Linear search in which the first matching state wins. An id of -1, or any id with no
        // player, gives the empty string below.
        for (const APlayerState* State : GameState->PlayerArray)
        {
            if (State != nullptr && State->PlayerId == PlayerId)
            {
                return State->PlayerName;
            }
        }
    }
    return FString();
}

// ---------------------------------------------------------------- per-frame rules

void ADeathMatch_GameMode::Update(float DeltaSeconds)
{
    // Outside a running match (warm-up or pause) no rule runs here, so dead players' respawn
    // timers also stop.
    if (!IsMatchInProgress())
    {
        return;
    }
    // May be null; kill messages are then skipped, but deaths, kills and scores are still
    // recorded.
    ADeathMatch_GameState* DeathMatchState = Cast<ADeathMatch_GameState>(GameState);
    // Kills of this frame by killer id, awarded after every player's rules have run.
    TMap<int32, uint32> KillTally;

    for (AController* Controller : LiveControllers(GetWorld()))
    {
        ADefaultPlayerState* State = Cast<ADefaultPlayerState>(Controller->PlayerState);
        ADeathMatch_PlayerController* DeathMatchController = Cast<ADeathMatch_PlayerController>(Controller);
        // Spectators, and controllers without this game's player state, are skipped entirely: no
        // bounds, oxygen or death rules apply to them.
        if (State == nullptr || State->m_IsSpectate)
        {
            continue;
        }

        // Out of bounds: warned on the first frame outside, destroyed after the grace time.
        if (!State->m_IsDead && Controller->Pawn != nullptr)
        {
            const USceneComponent* Root = Controller->Pawn->GetRootComponent();
            // Distance is measured from the world origin, so the arena is a sphere around it. A
            // pawn without a root counts as being at the origin and is in bounds.
            const float DistanceSquared = Root != nullptr ? Root->GetComponentLocation().SizeSquared() : 0.f;
            if (DistanceSquared > ArenaRadiusSquared)
            {
                // The warning frame only sets the flag and adds no time, so the countdown starts
                // on the next frame. At 60 frames per second the ship goes after roughly 300 more
                // frames.
                if (!State->m_IsOutOfBound)
                {
                    State->m_IsOutOfBound = true;
                    if (DeathMatchController != nullptr)
                    {
                        DeathMatchController->RPC_OutOfBound();
                    }
                }
                else
                {
                    State->m_TimeOnOutOfBound += DeltaSeconds;
                    if (State->m_TimeOnOutOfBound > OutOfBoundGrace)
                    {
                        // Health is set to 0 rather than killing here, so the death rule below
                        // handles it in this same pass. Because the last shooter is cleared, the
                        // death is credited to nobody.
                        State->m_IsOutOfBound = false;
                        State->m_TimeOnOutOfBound = 0.f;
                        State->m_Health = 0.f;
                        State->m_LastShootingEnemyId = -1;
                        if (DeathMatchController != nullptr)
                        {
                            DeathMatchController->RPC_InBound();
                        }
                    }
                }
            }
            else if (State->m_IsOutOfBound)
            {
                State->m_IsOutOfBound = false;
                State->m_TimeOnOutOfBound = 0.f;
                if (DeathMatchController != nullptr)
                {
                    DeathMatchController->RPC_InBound();
                }
            }
        }

        // A dead player only counts down to the respawn; at 3 s and 60 fps that is about 180
        // frames. Their other rules resume from the next frame.
        if (State->m_IsDead)
        {
            State->m_TimerRespawn -= DeltaSeconds;
            if (State->m_TimerRespawn <= 0.f)
            {
                State->m_IsDead = false;
                RespawnPlayer(Controller);
            }
            continue;
        }

        // Health and oxygen at or below 0 count as 0, so a value driven below 0 still kills
        // and still suffocates.
        if (State->m_Health > 0.f)
        {
            // m_TimerNoOxygen accumulates across frames without oxygen and goes back to 0 as soon
            // as oxygen is above 0.
            if (State->m_Oxygen <= 0.f)
            {
                State->m_TimerNoOxygen += DeltaSeconds;
                // Example: with MaxHealth 100 and a rate of 0.1, a 0.5 s frame removes 5 health,
                // so a full ship suffocates in 10 s.
                State->m_Health -= State->m_MaxHealth * SuffocationRate * DeltaSeconds;
                // The last shooter is cleared only when health drops strictly below 0. A hit that
                // lands exactly on 0 keeps the last shooter, who is then credited with the kill.
                if (State->m_Health < 0.f)
                {
                    State->m_Health = 0.f;
                    State->m_LastShootingEnemyId = -1;
                }
            }
            else
            {
                State->m_TimerNoOxygen = 0.f;
            }
        }

        if (State->m_Health <= 0.f)
        {
            // A death is recorded in the same frame that health reaches 0, whatever the source.
            State->m_Health = 0.f;
            State->m_Death += 1;
            State->m_IsDead = true;
            State->m_TimerRespawn = RespawnDelay;
            State->Score += float(DeathScore);
            LogPlayerRecord(*State);

            const int32 KillerId = State->m_LastShootingEnemyId;
            // -1 means there is no killer: the message then names nobody and no weapon, and no
            // kill is counted.
            if (KillerId != -1)
            {
                // Several victims of one killer in the same frame add up; two victims give an
                // entry of 2.
                KillTally.FindOrAdd(KillerId) += 1;
                if (DeathMatchState != nullptr)
                {
                    DeathMatchState->RPC_KillMessage(KillerId, FindPlayerNameById(KillerId), State->PlayerId,
                                                     State->PlayerName, State->m_LastShootingEnemyWeaponType);
                }
            }
            else if (DeathMatchState != nullptr)
            {
                DeathMatchState->RPC_KillMessage(-1, FString(), State->PlayerId, State->PlayerName, -1);
            }
            if (DeathMatchController != nullptr)
            {
                DeathMatchController->EventServerDie();
                DeathMatchController->RPC_Die();
            }
        }
    }

    bool bKillLimitReached = false;
    if (GameState != nullptr)
    {
        // Each killer id is matched against the game state's players. An id with no matching
        // player gets no credit.
        for (const auto& Entry : KillTally)
        {
            for (APlayerState* Candidate : GameState->PlayerArray)
            {
                ADefaultPlayerState* Killer = Cast<ADefaultPlayerState>(Candidate);
                if (Killer == nullptr || Killer->PlayerId != Entry.Key)
                {
                    continue;
                }
                Killer->m_Kill += int32(Entry.Value);
                // Example: 2 kills in one frame with KillScore 10 add 20 to Score.
                Killer->Score += float(Entry.Value * uint32(KillScore));
                LogPlayerRecord(*Killer);
                // Equality only: a killer who passes the limit in one frame does not end the match.
                if (NumberMaxOfKills != 0 && Killer->m_Kill == NumberMaxOfKills)
                {
                    bKillLimitReached = true;
                }
                // Only the first player state with this id is credited.
                break;
            }
        }
    }
    // FinishMatch runs once, after every kill of the frame has been credited, even when the limit
    // was reached part-way through the tally.
    if (bKillLimitReached)
    {
        FinishMatch();
    }
}

// Registers the seven config fields for reflection and marks FinishMatch as an exec function, the
// one the header calls a console command.
VT_IMPLEMENT_CLASS(ADeathMatch_GameMode, UObject,
    VT_PROPERTY(NumberMaxOfPlayers, CPF_Config | CPF_Protected)
    VT_PROPERTY(WarmupTime, CPF_Config | CPF_Protected)
    VT_PROPERTY(RoundTime, CPF_Config | CPF_Protected)
    VT_PROPERTY(TimeBetweenMatches, CPF_Config | CPF_Protected)
    VT_PROPERTY(NumberMaxOfKills, CPF_Config | CPF_Protected)
    VT_PROPERTY(KillScore, CPF_Config | CPF_Protected)
    VT_PROPERTY(DeathScore, CPF_Config | CPF_Protected)
    VT_FUNCTION(FinishMatch, FUNC_Exec))
