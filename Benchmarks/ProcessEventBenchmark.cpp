// Calling a native function by its function object with a parameter block (ProcessEvent)
// against calling the same member function directly.
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <cstring>

// A target with one reflected native function, reached both directly and through ProcessEvent.
class UBenchEventTarget : public UObject
{
    VT_DECLARE_CLASS(UBenchEventTarget, UObject, 0, 0, "/Script/ProcessEventBenchmark", "Game")
public:
    explicit UBenchEventTarget(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Grows by 3 on every call in either benchmark, so its value depends on how many iterations
    // ran.
    int32 Total = 0;

    // Not inlined, so the direct call is a real call.
    [[gnu::noinline]] int32 Accumulate(int32 Amount, int32& OutDoubled)
    {
        Total += Amount;
        OutDoubled = Amount * 2;
        return Total;
    }
};

// Registers Accumulate with the parameter names Amount and OutDoubled, which BM_ProcessEventNative
// looks up by name.
VT_IMPLEMENT_CLASS(UBenchEventTarget, UObject,
    VT_FUNCTION(Accumulate, 0, "Amount", "OutDoubled"))

namespace
{
UBenchEventTarget* MakeTarget()
{
    // Queued classes are registered only before the first start of the object system. Compiled-in
    // registrations are processed on every call.
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    return NewObject<UBenchEventTarget>(GetTransientPackageObject(), UBenchEventTarget::StaticClass());
}

void BM_DirectCall(benchmark::State& State)
{
    UBenchEventTarget* Target = MakeTarget();
    int32 Doubled = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Target->Accumulate(3, Doubled));
        benchmark::DoNotOptimize(Doubled);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_DirectCall);

void BM_ProcessEventNative(benchmark::State& State)
{
    UBenchEventTarget* Target = MakeTarget();
    UFunction* Function = Target->FindFunctionChecked(FName(TEXT("Accumulate")));
    // These are byte offsets into the parameter block that ProcessEvent reads arguments from and
    // writes results to.
    const int32 AmountOffset = Function->LookUpProperty(FName(TEXT("Amount")))->Offset;
    const int32 DoubledOffset = Function->LookUpProperty(FName(TEXT("OutDoubled")))->Offset;
    // A fixed 64-byte block, aligned to 16. The check below skips the run if the function needs
    // more than that.
    alignas(16) uint8 Block[64] = {};
    if (Function->ParamBlockSize > sizeof(Block))
    {
        State.SkipWithError("parameter block larger than expected");
        return;
    }
    for (auto _ : State)
    {
        const int32 Amount = 3;
        // Only the input is written on each pass. OutDoubled and the return value are filled in by
        // the call itself.
        std::memcpy(Block + AmountOffset, &Amount, sizeof(Amount));
        Target->ProcessEvent(Function, Block);
        // Only the first byte of each output is passed to DoNotOptimize, which is enough to keep
        // the writes.
        benchmark::DoNotOptimize(Block[DoubledOffset]);
        benchmark::DoNotOptimize(Block[Function->ReturnOffset]);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ProcessEventNative);
} // namespace
