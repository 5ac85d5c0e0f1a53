// Copying and comparing a structure of 20 mixed members through its reflected properties
// against the plain C++ copy and comparison.
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace
{
// Twenty members of mixed sizes, including three FStrings and two FNames. The defaults make any
// two default-built instances equal.
struct FMixed
{
    int32 A0 = 1;
    float A1 = 2.0f;
    double A2 = 3.0;
    FString A3 = FString(TEXT("three"));
    int64 A4 = 4;
    uint8 A5 = 5;
    FName A6 = FName(TEXT("Six"));
    int16 A7 = 7;
    uint32 A8 = 8;
    FString A9 = FString(TEXT("a longer string that lives on the heap"));
    double A10 = 10.0;
    int32 A11 = 11;
    uint16 A12 = 12;
    float A13 = 13.0f;
    FName A14 = FName(TEXT("Fourteen"));
    uint64 A15 = 15;
    int8 A16 = 16;
    int32 A17 = 17;
    FString A18 = FString(TEXT("eighteen"));
    double A19 = 19.0;

    // The defaulted comparison checks members in declaration order and stops at the first
    // difference.
    bool operator==(const FMixed&) const = default;
};

template <class T>
FPropertyDeclaration Declare(const ANSICHAR* Name, size_t Offset)
{
    // The offset is narrowed to int32; FMixed is small enough for every offset to fit.
    return VtReflection::MakePropertyDeclaration<T>(Name, int32(Offset), 0);
}

UStruct* MixedStruct()
{
    // The lambda runs once, on the first call. Later calls return the same struct.
    static UStruct* Struct = [] {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ReflectionCopyBenchmark"));
        UStruct* Result = NewObject<UStruct>(Package, UStruct::StaticClass(),
                                             FName(TEXT("Mixed")));
        TArray<FPropertyDeclaration> Declarations;
// Each use declares a property with the member's own type, its name as text and its offset in
// FMixed. Reflected access therefore touches the real fields of an FMixed.
#define VT_MIXED_MEMBER(Member) Declarations.Add(Declare<decltype(FMixed::Member)>(#Member, offsetof(FMixed, Member)));
        VT_MIXED_MEMBER(A0) VT_MIXED_MEMBER(A1) VT_MIXED_MEMBER(A2) VT_MIXED_MEMBER(A3) VT_MIXED_MEMBER(A4)
        VT_MIXED_MEMBER(A5) VT_MIXED_MEMBER(A6) VT_MIXED_MEMBER(A7) VT_MIXED_MEMBER(A8) VT_MIXED_MEMBER(A9)
        VT_MIXED_MEMBER(A10) VT_MIXED_MEMBER(A11) VT_MIXED_MEMBER(A12) VT_MIXED_MEMBER(A13) VT_MIXED_MEMBER(A14)
        VT_MIXED_MEMBER(A15) VT_MIXED_MEMBER(A16) VT_MIXED_MEMBER(A17) VT_MIXED_MEMBER(A18) VT_MIXED_MEMBER(A19)
#undef VT_MIXED_MEMBER
        CreatePropertiesFromDeclarations(Result, Declarations);
        // The struct is linked only after every property is added; the copy and compare loops walk
        // its PropertyChain.
        Result->StaticLink(false);
        return Result;
    }();
    return Struct;
}

void ReflectedCopy(UStruct* Struct, void* Dest, const void* Src)
{
    for (UProperty* Property = Struct->PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        // Each property maps both containers to its value and copies one complete value, so
        // strings go through their own copy rather than a byte copy.
        Property->CopyCompleteValue(Property->ContainerPtrToValuePtr<void>(Dest),
                                    Property->ContainerPtrToValuePtr<void>(Src));
    }
}

bool ReflectedIdentical(UStruct* Struct, const void* A, const void* B)
{
    for (UProperty* Property = Struct->PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        // Every element of each property is compared, and the function returns false at the first
        // mismatch.
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
        {
            if (!Property->CompareContainerElements(A, B, Index))
            {
                return false;
            }
        }
    }
    return true;
}

void BM_ReflectedCopy(benchmark::State& State)
{
    UStruct* Struct = MixedStruct();
    FMixed Source;
    FMixed Dest;
    // A different A9 makes the first copy replace a heap string. After that, Dest equals Source,
    // and later copies write equal values.
    Dest.A9 = FString(TEXT("different"));
    for (auto _ : State)
    {
        ReflectedCopy(Struct, &Dest, &Source);
        benchmark::DoNotOptimize(Dest);
    }
}
BENCHMARK(BM_ReflectedCopy);

void BM_PlainCopy(benchmark::State& State)
{
    FMixed Source;
    FMixed Dest;
    // Set up as in the reflected copy, so both measure the same sequence of copies.
    Dest.A9 = FString(TEXT("different"));
    for (auto _ : State)
    {
        Dest = Source;
        benchmark::DoNotOptimize(Dest);
    }
}
BENCHMARK(BM_PlainCopy);

void BM_ReflectedCompare(benchmark::State& State)
{
    UStruct* Struct = MixedStruct();
    FMixed A;
    // Both are default-built and equal, so every comparison walks all members without an early
    // exit.
    FMixed B;
    for (auto _ : State)
    {
        bool bSame = ReflectedIdentical(Struct, &A, &B);
        benchmark::DoNotOptimize(bSame);
    }
}
BENCHMARK(BM_ReflectedCompare);

void BM_PlainCompare(benchmark::State& State)
{
    FMixed A;
    FMixed B;
    for (auto _ : State)
    {
        // Equal inputs, as in the reflected comparison, so the defaulted operator also checks all
        // 20 members.
        bool bSame = A == B;
        benchmark::DoNotOptimize(bSame);
    }
}
BENCHMARK(BM_PlainCompare);
} // namespace
