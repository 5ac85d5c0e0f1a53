// Matrix products and inverses, relative transforms and vector normalisation: the engine's
// single-precision math types against glm's. Each iteration works through a small array of
// inputs so that the compiler cannot fold the work away; items per second are reported.
#include "Math/Matrix.h"
#include "Math/RotationMatrix.h"
#include "Math/Transform.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace
{
    // Number of inputs each iteration walks through. Products and relative transforms pair
    // neighbours, giving 255 items per iteration; the other benchmarks process all 256.
    constexpr int32 Count = 256;

    // Advances a linear congruential state that wraps modulo 2^32. The top 24 bits, scaled by
    // 1/2^24, lie in [0, 1) and are mapped to [-1, 1): State >> 8 = 8388608 gives 0.5, which
    // returns 0.
    float Pseudo(uint32& State)
    {
        State = State * 1664525u + 1013904223u;
        return float(State >> 8) * (1.f / 16777216.f) * 2.f - 1.f;
    }

    // Parallel arrays: entry i of every engine and glm array comes from the same rotation,
    // translation and scale, so both libraries work on equal data.
    struct FInputs
    {
        std::vector<FMatrix> Matrices;
        std::vector<glm::mat4> GlmMatrices;
        std::vector<FTransform> Transforms;
        std::vector<glm::quat> GlmRotations;
        std::vector<glm::vec3> GlmTranslations;
        std::vector<glm::vec3> GlmScales;
        std::vector<FVector> Vectors;
        std::vector<glm::vec3> GlmVectors;

        FInputs()
        {
            // A fixed seed gives every run and every benchmark the same inputs.
            uint32 State = 0x2545F491u;
            for (int32 Index = 0; Index < Count; ++Index)
            {
                // Pitch stays within ±89, short of ±90, while yaw and roll span ±180.
                const FRotator Rot(Pseudo(State) * 89.f, Pseudo(State) * 180.f, Pseudo(State) * 180.f);
                const FVector Translation(Pseudo(State) * 100.f, Pseudo(State) * 100.f, Pseudo(State) * 100.f);
                // Scales lie in [0.5, 2.5) and are never zero, so the 1 / scale in the glm
                // relative transform stays finite.
                const FVector Scale(1.5f + Pseudo(State), 1.5f + Pseudo(State), 1.5f + Pseudo(State));

                FMatrix M = FRotatorMatrix(Rot);
                M.M[3][0] = Translation.X;
                M.M[3][1] = Translation.Y;
                M.M[3][2] = Translation.Z;
                Matrices.push_back(M);
                glm::mat4 G;
                // Copies element by element. glm's G[i] is column i, so the translation in the
                // engine's M[3][0..2] lands in glm's column 3, where glm keeps translation. Both
                // matrices hold the same 16 floats in the same order.
                for (int32 Row = 0; Row < 4; ++Row)
                {
                    for (int32 Col = 0; Col < 4; ++Col)
                    {
                        G[Row][Col] = M.M[Row][Col];
                    }
                }
                GlmMatrices.push_back(G);

                const FQuat Q = Rot.Quaternion();
                Transforms.emplace_back(Q, Translation, Scale);
                // This glm::quat constructor takes W first, so the components are passed in
                // reordered.
                GlmRotations.emplace_back(Q.W, Q.X, Q.Y, Q.Z);
                GlmTranslations.emplace_back(Translation.X, Translation.Y, Translation.Z);
                GlmScales.emplace_back(Scale.X, Scale.Y, Scale.Z);

                // The translations double as the vectors to normalise.
                Vectors.emplace_back(Translation.X, Translation.Y, Translation.Z);
                GlmVectors.emplace_back(Translation.X, Translation.Y, Translation.Z);
            }
        }
    };

    // Built on the first call, before any timed loop begins, and shared by all eight benchmarks.
    const FInputs& Inputs()
    {
        static const FInputs Instance;
        return Instance;
    }

    void MatrixProduct_Engine(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            // Multiplies each matrix by its neighbour; Index + 1 < Count stops at the pair 254 and
            // 255, giving Count - 1 products.
            for (int32 Index = 0; Index + 1 < Count; ++Index)
            {
                FMatrix Product = In.Matrices[Index] * In.Matrices[Index + 1];
                // Keeps every product observable so the compiler cannot drop the loop.
                benchmark::DoNotOptimize(Product);
            }
        }
        State.SetItemsProcessed(State.iterations() * (Count - 1));
    }

    void MatrixProduct_Glm(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            for (int32 Index = 0; Index + 1 < Count; ++Index)
            {
                glm::mat4 Product = In.GlmMatrices[Index] * In.GlmMatrices[Index + 1];
                benchmark::DoNotOptimize(Product);
            }
        }
        State.SetItemsProcessed(State.iterations() * (Count - 1));
    }

    void MatrixInverse_Engine(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                FMatrix Inverse = In.Matrices[Index].Inverse();
                benchmark::DoNotOptimize(Inverse);
            }
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    void MatrixInverse_Glm(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                glm::mat4 Inverse = glm::inverse(In.GlmMatrices[Index]);
                benchmark::DoNotOptimize(Inverse);
            }
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    // Child relative to parent: the inverse of the parent composed with the child.
    void RelativeTransform_Engine(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            for (int32 Index = 0; Index + 1 < Count; ++Index)
            {
                // Child Index relative to parent Index + 1.
                FTransform Relative = In.Transforms[Index].GetRelativeTransform(In.Transforms[Index + 1]);
                benchmark::DoNotOptimize(Relative);
            }
        }
        State.SetItemsProcessed(State.iterations() * (Count - 1));
    }

    void RelativeTransform_Glm(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            for (int32 Index = 0; Index + 1 < Count; ++Index)
            {
                // The conjugate serves as the parent's inverse rotation because rotation
                // quaternions are unit length. It is computed once and used for both the rotation
                // and the translation.
                const glm::quat ParentInverse = glm::conjugate(In.GlmRotations[Index + 1]);
                const glm::vec3 InverseScale = 1.f / In.GlmScales[Index + 1];
                glm::quat Rotation = ParentInverse * In.GlmRotations[Index];
                // The child's offset from the parent is rotated into the parent's frame and
                // divided by the parent's scale. The scale is the child's over the parent's,
                // component by component.
                glm::vec3 Translation = (ParentInverse * (In.GlmTranslations[Index] - In.GlmTranslations[Index + 1])) * InverseScale;
                glm::vec3 Scale = In.GlmScales[Index] * InverseScale;
                // All three parts are kept observable, as the engine's single FTransform result
                // is.
                benchmark::DoNotOptimize(Rotation);
                benchmark::DoNotOptimize(Translation);
                benchmark::DoNotOptimize(Scale);
            }
        }
        State.SetItemsProcessed(State.iterations() * (Count - 1));
    }

    void VectorNormalize_Engine(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                FVector Normal = In.Vectors[Index].GetSafeNormal();
                benchmark::DoNotOptimize(Normal);
            }
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }

    void VectorNormalize_Glm(benchmark::State& State)
    {
        const FInputs& In = Inputs();
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                glm::vec3 Normal = glm::normalize(In.GlmVectors[Index]);
                benchmark::DoNotOptimize(Normal);
            }
        }
        State.SetItemsProcessed(State.iterations() * Count);
    }
}

BENCHMARK(MatrixProduct_Engine);
BENCHMARK(MatrixProduct_Glm);
BENCHMARK(MatrixInverse_Engine);
BENCHMARK(MatrixInverse_Glm);
BENCHMARK(RelativeTransform_Engine);
BENCHMARK(RelativeTransform_Glm);
BENCHMARK(VectorNormalize_Engine);
BENCHMARK(VectorNormalize_Glm);
