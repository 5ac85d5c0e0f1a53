// Moving the root of a tree of 1,000 attached scene components, against the same world
// transforms computed by transform products in a plain loop.
//
//   MoveRootOfTree        SetRelativeLocation on the root; every component recomputes its
//                         world transform from its parent and its bounds.
//   PlainTransformLoop    world[i] = relative[i] x world[parent[i]] over the same tree in
//                         breadth-first order, with the same quaternion and vector operations.
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "Misc/CommandLine.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr int32 NumComponents = 1000;
    // Each component has up to this many children, filled breadth first.
    constexpr int32 Branching = 4;

    // The relative transform of component Index: a small offset, a turn and a scale near 1.
    FTransform RelativeOf(int32 Index)
    {
        const float F = float(Index % 17);
        return FTransform(FRotator(F, 3.f * F, 0.5f * F).Quaternion(), FVector(10.f + F, 2.f * F, -F),
                          FVector(1.f + 0.001f * F));
    }

    int32 ParentOf(int32 Index) { return (Index - 1) / Branching; }

    struct FTreeSetup
    {
        std::vector<USceneComponent*> Components;

        FTreeSetup()
        {
            FCommandLine::Set(TEXT(""));
            StaticUObjectInit();
            ProcessCompiledInRegistrations();
            for (int32 Index = 0; Index < NumComponents; ++Index)
            {
                USceneComponent* Component = NewObject<USceneComponent>(GetTransientPackageObject());
                Component->SetRelativeTransform(RelativeOf(Index));
                if (Index > 0)
                {
                    Component->AttachTo(Components[ParentOf(Index)]);
                }
                Components.push_back(Component);
            }
        }
    };

    FTreeSetup& Tree()
    {
        static FTreeSetup Setup;
        return Setup;
    }

    void MoveRootOfTree(benchmark::State& State)
    {
        USceneComponent* Root = Tree().Components[0];
        float X = 0.f;
        for (auto _ : State)
        {
            X = X == 0.f ? 1.f : 0.f;
            Root->SetRelativeLocation(FVector(X, 0.f, 0.f));
            benchmark::DoNotOptimize(Tree().Components.back()->ComponentToWorld);
        }
        State.SetItemsProcessed(State.iterations() * NumComponents);
    }
    BENCHMARK(MoveRootOfTree);

    void PlainTransformLoop(benchmark::State& State)
    {
        std::vector<FTransform> Relative;
        std::vector<FTransform> World(NumComponents);
        for (int32 Index = 0; Index < NumComponents; ++Index)
        {
            Relative.push_back(RelativeOf(Index));
        }
        float X = 0.f;
        for (auto _ : State)
        {
            X = X == 0.f ? 1.f : 0.f;
            Relative[0].SetTranslation(FVector(X, 0.f, 0.f));
            World[0] = Relative[0];
            for (int32 Index = 1; Index < NumComponents; ++Index)
            {
                const FTransform& Parent = World[ParentOf(Index)];
                const FTransform& Child = Relative[Index];
                const FQuat ParentRotation = Parent.GetRotation();
                const FVector ParentScale = Parent.GetScale3D();
                World[Index] = FTransform(ParentRotation * Child.GetRotation(),
                                          ParentRotation.RotateVector(Child.GetTranslation() * ParentScale)
                                              + Parent.GetTranslation(),
                                          Child.GetScale3D() * ParentScale);
            }
            benchmark::DoNotOptimize(World.back());
        }
        State.SetItemsProcessed(State.iterations() * NumComponents);
    }
    BENCHMARK(PlainTransformLoop);
}
