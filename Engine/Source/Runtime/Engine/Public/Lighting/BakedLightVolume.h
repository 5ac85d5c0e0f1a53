// A level's baked volume lighting: lighting samples with their bounds, as a level stores them.
// The samples are kept in the two sets the file holds (high and low quality), in file order;
// the spatial index the renderer queries is built over them by the lighting code.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Box.h"
#include "Math/Vector.h"

class FArchive;

struct FBakedLightSample
{
    FVector Position;
    // Influence radius in world units.
    float Radius = 0.0f;
    // Red, green, blue; each the four coefficients of a two-band spherical harmonic.
    float RadianceSH[3][4] = {};
    // Memory order B, G, R, A; the default points straight up.
    uint8 SkyBentNormalBytes[4] = {255, 127, 127, 255};
    float DirectionalShadowing = 1.0f;
};

class FBakedLightVolume
{
public:
    // Empties the samples and marks the volume initialised with Bounds.
    void Setup(const FBox& InBounds);
    // Only for an initialised volume: drops the samples and clears the mark.
    void ClearSamples();

    bool IsInitialized() const { return bInitialized; }
    bool IsAddedToScene() const { return bAddedToScene; }
    void SetAddedToScene(bool bAdded) { bAddedToScene = bAdded; }

    // Reads or writes the stored form. Counts are checked against the bytes left; a damaged
    // volume sets the archive's error flag and leaves the volume empty.
    friend FArchive& operator<<(FArchive& Ar, FBakedLightVolume& Volume);

    FBox Bounds;
    TArray<FBakedLightSample> HighQualitySamples;
    TArray<FBakedLightSample> LowQualitySamples;

private:
    bool bInitialized = false;
    bool bAddedToScene = false;
};
