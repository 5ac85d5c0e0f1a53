// Band and order of the nine spherical-harmonics coefficients of bands 0 to 2, with their
// normalisation factors. Filled once during static initialisation.
#pragma once

#include "CoreTypes.h"

constexpr int32 ShBasisCount = 9;

// Coefficient i is (band GShBasisL[i], order GShBasisM[i]) in the order (0,0), (1,-1),
// (1,0), (1,1), (2,-2), (2,-1), (2,0), (2,1), (2,2).
extern int32 GShBasisL[ShBasisCount];
extern int32 GShBasisM[ShBasisCount];
// sqrt((2L + 1) / (4 pi) x (L - |M|)! / (L + |M|)!), times sqrt(2) when M is not 0.
extern float GShNormalization[ShBasisCount];

// Fills the three tables; answers 0.
int32 BuildShBasisTables();
