// The spherical-harmonics basis tables.
#include "Math/SHBasis.h"

#include <cmath>

int32 GShBasisL[ShBasisCount];
int32 GShBasisM[ShBasisCount];
float GShNormalization[ShBasisCount];

namespace
{
    float Factorial(int32 N)
    {
        float Result = 1.f;
        // The loop starts at 2, so N of 0 or 1 yields 1, which happens whenever L equals |M|.
        for (int32 Index = 2; Index <= N; ++Index)
        {
            Result *= float(Index);
        }
        return Result;
    }

    // This constant's initialiser calls BuildShBasisTables while this file's statics are
    // initialised; only that call's effect on the tables matters.
    const int32 GShTablesBuilt = BuildShBasisTables();
}

int32 BuildShBasisTables()
{
    int32 Index = 0;
    // Band order fills the indices: L 0 takes 0, L 1 takes 1 to 3 for M -1 to 1, and L 2 takes 4
    // to 8.
    for (int32 L = 0; L <= 2; ++L)
    {
        for (int32 M = -L; M <= L; ++M, ++Index)
        {
            const int32 AbsM = M < 0 ? -M : M;
            float Factor = std::sqrt(float(2 * L + 1) * 0.07957747f * Factorial(L - AbsM) / Factorial(L + AbsM));
            if (M != 0)
            {
                Factor *= std::sqrt(2.f);
            }
            GShBasisL[Index] = L;
            GShBasisM[Index] = M;
            GShNormalization[Index] = Factor;
        }
    }
    return 0;
}
