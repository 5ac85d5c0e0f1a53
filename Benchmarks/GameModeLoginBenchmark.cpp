// Players joining a running match in a standalone world.
//
//   LoginSpawnAndPossess   100 players through the game mode's Login and PostLogin: each gets
//                          its controller and player state, a player start, and a default pawn
//                          spawned and possessed. Controllers and pawns are destroyed and the
//                          garbage collected outside the timing.
//   SpawnPawnsOnly         the same 100 default pawns spawned with SpawnActor at the start, the
//                          part of a login a game cannot avoid.
#include "CoreGlobals.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"

#include "EngineBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr int32 NumPlayers = 100;

    struct FLoginSetup
    {
        UWorld* World = nullptr;
        AGameMode* Mode = nullptr;
        APlayerStart* Start = nullptr;

        FLoginSetup()
        {
            EngineBenchmark::StartEngineObjects();
            World = EngineBenchmark::MakePlayingWorld();
            Mode = World->SpawnActor<AGameMode>();
            World->AuthorityGameMode = Mode;
            FString Error;
            Mode->InitGame(TEXT("Bench"), FString(), Error);
            const FVector Location(0.f, 0.f, 100.f);
            const FRotator Rotation(0.f, 90.f, 0.f);
            Start = static_cast<APlayerStart*>(World->SpawnActor(APlayerStart::StaticClass(), &Location, &Rotation));
            Mode->StartGamePlay();
            Mode->BeginMatch();
        }

        // Destroys what the iteration made and collects it.
        void Clear(std::vector<AActor*>& Actors)
        {
            for (AActor* Actor : Actors)
            {
                if (Actor != nullptr && !Actor->IsPendingKill())
                {
                    World->DestroyActor(Actor);
                }
            }
            Actors.clear();
            World->PersistentLevel->Actors.Remove(nullptr);
            CollectGarbage(RF_NoFlags);
        }
    };

    FLoginSetup& Setup()
    {
        static FLoginSetup Instance;
        return Instance;
    }

    void LoginSpawnAndPossess(benchmark::State& State)
    {
        FLoginSetup& S = Setup();
        std::vector<AActor*> Made;
        Made.reserve(NumPlayers * 3);
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumPlayers; ++Index)
            {
                FString Error;
                APlayerController* PC = S.Mode->Login(nullptr, FString(), TEXT("?Name=Bench"), FUniqueNetIdRepl(), Error);
                S.Mode->PostLogin(PC);
                Made.push_back(PC->Pawn);
                Made.push_back(PC);
            }
            State.PauseTiming();
            if (Made[0] == nullptr)
            {
                State.SkipWithError("the login spawned no pawn");
            }
            S.Clear(Made);
            State.ResumeTiming();
        }
        State.SetItemsProcessed(State.iterations() * NumPlayers);
    }

    void SpawnPawnsOnly(benchmark::State& State)
    {
        FLoginSetup& S = Setup();
        UClass* PawnClass = S.Mode->DefaultPawnClass;
        const FVector Location(0.f, 0.f, 100.f);
        const FRotator Rotation(0.f, 90.f, 0.f);
        std::vector<AActor*> Made;
        Made.reserve(NumPlayers);
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumPlayers; ++Index)
            {
                Made.push_back(S.World->SpawnActor(PawnClass, &Location, &Rotation));
            }
            State.PauseTiming();
            S.Clear(Made);
            State.ResumeTiming();
        }
        State.SetItemsProcessed(State.iterations() * NumPlayers);
    }
}

BENCHMARK(LoginSpawnAndPossess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SpawnPawnsOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
