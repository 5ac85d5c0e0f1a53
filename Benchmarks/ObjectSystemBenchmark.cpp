/*
 * Times two things: creating a million named objects in one package, with their destruction paused
 * out of the timing, and finding a million objects by package and name. Both start the object
 * system on first use. The find benchmark builds its objects once and keeps them for later calls.
 */
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32 NumObjects = 1000000;

void EnsureObjectSystem()
{
    // Started only once; later calls reuse the running object system.
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
}

// Creates a million named objects in one package, then destroys them.
void BM_CreateObjects(benchmark::State& State)
{
    EnsureObjectSystem();
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/BenchCreate"));
    TArray<UObject*> Objects;
    // Reserved up front so that array growth is not timed.
    Objects.Reserve(NumObjects);
    for (auto _ : State)
    {
        for (int32 Index = 0; Index < NumObjects; ++Index)
        {
            Objects.Add(ConstructObject(UObject::StaticClass(), Package, FName(TEXT("Bench"), Index + 1)));
        }
        State.PauseTiming();
        // Each object goes through BeginDestroy, then FinishDestroy, then DestroyObject, in that
        // order, while timing is paused.
        for (UObject* Object : Objects)
        {
            Object->ConditionalBeginDestroy();
            Object->ConditionalFinishDestroy();
            DestroyObject(Object);
        }
        Objects.Reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * NumObjects);
}
BENCHMARK(BM_CreateObjects)->Unit(benchmark::kMillisecond);

// Finds each of a million objects by outer and name.
void BM_FindObjects(benchmark::State& State)
{
    EnsureObjectSystem();
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/BenchFind"));
    // The function can be called more than once per run. The flag stops a second set of objects
    // with the same names from being built.
    static bool bMade = false;
    if (!bMade)
    {
        for (int32 Index = 0; Index < NumObjects; ++Index)
        {
            ConstructObject(UObject::StaticClass(), Package, FName(TEXT("Find"), Index + 1));
        }
        bMade = true;
    }
    for (auto _ : State)
    {
        int32 Found = 0;
        for (int32 Index = 0; Index < NumObjects; ++Index)
        {
            // Found counts the hits and is kept observable so the look-ups are not removed.
            Found += StaticFindObjectFast(nullptr, Package, FName(TEXT("Find"), Index + 1)) != nullptr;
        }
        benchmark::DoNotOptimize(Found);
    }
    State.SetItemsProcessed(State.iterations() * NumObjects);
}
BENCHMARK(BM_FindObjects)->Unit(benchmark::kMillisecond);
}
