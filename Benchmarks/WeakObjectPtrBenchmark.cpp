#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32 NumObjects = 100000;

// Live objects and weak pointers to them, made once for all runs.
struct FWeakFixture
{
    TArray<UObject*> Objects;
    TArray<TWeakObjectPtr<UObject>> Weak;

    FWeakFixture()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/BenchWeak"));
        Objects.Reserve(NumObjects);
        Weak.Reserve(NumObjects);
        for (int32 Index = 0; Index < NumObjects; ++Index)
        {
            UObject* Object = ConstructObject(UObject::StaticClass(), Package, FName(TEXT("Weak"), Index + 1));
            Objects.Add(Object);
            Weak.Add(TWeakObjectPtr<UObject>(Object));
        }
    }
};

FWeakFixture& Fixture()
{
    static FWeakFixture Instance;
    return Instance;
}

// Resolves weak pointers to live objects (index and serial-number check per pointer).
void BM_ResolveWeakObjectPtr(benchmark::State& State)
{
    FWeakFixture& Data = Fixture();
    for (auto _ : State)
    {
        int32 Live = 0;
        for (const TWeakObjectPtr<UObject>& Ptr : Data.Weak)
        {
            Live += Ptr.Get() != nullptr;
        }
        benchmark::DoNotOptimize(Live);
    }
    State.SetItemsProcessed(State.iterations() * NumObjects);
}
BENCHMARK(BM_ResolveWeakObjectPtr);

// The reference point: the same walk through raw pointers with no validity check.
void BM_ResolveRawPointer(benchmark::State& State)
{
    FWeakFixture& Data = Fixture();
    for (auto _ : State)
    {
        int32 Live = 0;
        for (UObject* Object : Data.Objects)
        {
            benchmark::DoNotOptimize(Object);
            Live += Object != nullptr;
        }
        benchmark::DoNotOptimize(Live);
    }
    State.SetItemsProcessed(State.iterations() * NumObjects);
}
BENCHMARK(BM_ResolveRawPointer);

// Making a weak pointer allocates the slot's serial number on first use.
void BM_MakeWeakObjectPtr(benchmark::State& State)
{
    FWeakFixture& Data = Fixture();
    for (auto _ : State)
    {
        for (UObject* Object : Data.Objects)
        {
            TWeakObjectPtr<UObject> Ptr(Object);
            benchmark::DoNotOptimize(Ptr);
        }
    }
    State.SetItemsProcessed(State.iterations() * NumObjects);
}
BENCHMARK(BM_MakeWeakObjectPtr);
}
