/*
 * Measures the script interpreter's dispatch cost with a hand-assembled bytecode function that
 * loops a million times. UVmBenchCounter is the native side: the loop's condition calls its
 * reflected Advance, which counts up to Limit. BM_BytecodeLoop starts the object system when
 * needed and assembles the script bytes with the Append helpers. It then resets Count and Limit
 * and runs the script on a fresh frame each iteration.
 */
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Stack.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// Counts the iterations of the script loop; the loop runs while Advance answers true.
class UVmBenchCounter : public UObject
{
    VT_DECLARE_CLASS(UVmBenchCounter, UObject, 0, 0, "/Script/VmBench", "Game")
public:
    explicit UVmBenchCounter(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Count = 0;
    int32 Limit = 0;

    // Increments before comparing. With Limit 1,000,000 it answers true 999,999 times and false on
    // the millionth call, leaving Count at 1,000,000.
    bool Advance() { return ++Count < Limit; }
};

VT_IMPLEMENT_CLASS(UVmBenchCounter, UObject,
    VT_PROPERTY(Count, 0)
    VT_PROPERTY(Limit, 0)
    VT_FUNCTION(Advance, 0))

namespace
{
constexpr int32 NumIterations = 1000000;

// Appends the four bytes of Value, lowest byte first.
void Append32(std::vector<uint8>& Bytes, uint32 Value)
{
    for (int32 Shift = 0; Shift < 32; Shift += 8)
    {
        Bytes.push_back(uint8(Value >> Shift));
    }
}

// Writes the pointer as eight bytes, low 32-bit half first.
void Append64(std::vector<uint8>& Bytes, const void* Pointer)
{
    const uint64 Value = uint64(reinterpret_cast<uintptr_t>(Pointer));
    Append32(Bytes, uint32(Value));
    Append32(Bytes, uint32(Value >> 32));
}

// A loop of a million iterations in bytecode: each iteration is a conditional jump on a
// native call, then a jump back to the start.
void BM_BytecodeLoop(benchmark::State& State)
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    UVmBenchCounter* Counter = NewObject<UVmBenchCounter>(GetTransientPackageObject(), UVmBenchCounter::StaticClass());
    UFunction* Advance = UVmBenchCounter::StaticClass()->FindFunctionByName(FName(TEXT("Advance")));

    // 0: JumpIfNot(20, FinalFunction(Advance)); 15: Jump(0); 20: Return.
    std::vector<uint8> Bytes = {0x07};
    // Target 20 is the byte after the loop: 1 + 4 + 1 + 8 + 1 = 15 bytes up to the jump back, plus
    // 1 + 4 for the jump itself.
    Append32(Bytes, 20);
    Bytes.push_back(0x1C);
    Append64(Bytes, Advance);
    Bytes.push_back(0x16);
    Bytes.push_back(0x06);
    Append32(Bytes, 0);
    Bytes.push_back(0x04);
    UFunction* Loop = NewObject<UFunction>(GetTransientPackageObject(), UFunction::StaticClass());
    Loop->StaticLink(true);
    Loop->Script.SetNum(int32(Bytes.size()));
    std::memcpy(Loop->Script.GetData(), Bytes.data(), Bytes.size());

    alignas(16) uint8 Locals[16] = {};
    for (auto _ : State)
    {
        Counter->Count = 0;
        Counter->Limit = NumIterations;
        // A fresh frame starts the script at its first byte. Count and Limit are reset just before
        // it, so every iteration runs the full million.
        FFrame Stack(Counter, Loop, Locals);
        ExecuteScriptStatements(Counter, Stack);
        benchmark::DoNotOptimize(Counter->Count);
    }
    State.SetItemsProcessed(State.iterations() * NumIterations);
}
BENCHMARK(BM_BytecodeLoop)->Unit(benchmark::kMillisecond);
}
