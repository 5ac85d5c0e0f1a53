/*
 * Saves and loads a baked lighting volume: a validity flag, the bounds, an unused float and two
 * sample lists, with some fields present only from certain package versions. On load, the sample
 * count is checked against the bytes left before any memory is reserved, and any failure leaves
 * the volume uninitialized and empty. When counting memory, it reports used and reserved sample
 * storage without reading or writing data.
 */
#include "Lighting/BakedLightVolume.h"

#include "Logging/LogMacros.h"
#include "Serialization/Archive.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogBakedLight, Log, VeryVerbose);

namespace
{
// Package file versions at which sample fields appear.
constexpr int32 VER_BAKED_LIGHT_SHADOWING_AND_LOW_QUALITY = 296;
constexpr int32 VER_BAKED_LIGHT_SKY_BENT_NORMAL = 346;

int64 StoredSampleSize(int32 Version)
{
    // A minimum stored size per sample, used to vet counts: 64 bytes, plus 4 from version 296 and
    // 4 more from 346, so 72 bytes for current data; 1000 samples then need 72000 bytes left.
    int64 Size = 16 * 4;
    if (Version >= VER_BAKED_LIGHT_SKY_BENT_NORMAL)
    {
        Size += 4;
    }
    if (Version >= VER_BAKED_LIGHT_SHADOWING_AND_LOW_QUALITY)
    {
        Size += 4;
    }
    return Size;
}

void SerializeSample(FArchive& Ar, FBakedLightSample& Sample)
{
    const int32 Version = Ar.GetPackageFileVersion();
    Ar << Sample.Position << Sample.Radius;
    for (float(&Channel)[4] : Sample.RadianceSH)
    {
        for (float& Coefficient : Channel)
        {
            Ar << Coefficient;
        }
    }
    // Versioned fields are read or written only for versions that store them; on older data they
    // keep the values of a fresh FBakedLightSample.
    if (Version >= VER_BAKED_LIGHT_SKY_BENT_NORMAL)
    {
        Ar.Serialize(Sample.SkyBentNormalBytes, 4);
    }
    if (Version >= VER_BAKED_LIGHT_SHADOWING_AND_LOW_QUALITY)
    {
        Ar << Sample.DirectionalShadowing;
    }
}

bool SerializeSamples(FArchive& Ar, TArray<FBakedLightSample>& Samples)
{
    int32 Count = Samples.Num();
    // On save the current count is written; on load Count is replaced by the stored value.
    Ar << Count;
    if (Ar.IsLoading())
    {
        const int64 Remaining = Ar.GetRemainingBytes();
        // A negative count, an archive error, or a count whose minimum size exceeds the bytes left
        // rejects the list. An unknown remaining size (negative) skips the size check. The product
        // is taken in int64, so it cannot overflow.
        if (Ar.HasError() || Count < 0 || (Remaining >= 0 && int64(Count) * StoredSampleSize(Ar.GetPackageFileVersion()) > Remaining))
        {
            VT_LOG(LogBakedLight, Warning, TEXT("%s: baked light volume holds %d samples, more than its data"), *Ar.GetDebugName(), Count);
            Ar.SetError();
            return false;
        }
        // Default samples are created first, then filled in by the loop below.
        Samples.Empty(Count);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Samples.Add(FBakedLightSample());
        }
    }
    for (FBakedLightSample& Sample : Samples)
    {
        SerializeSample(Ar, Sample);
    }
    return !Ar.HasError();
}

// Bools are stored as 32-bit values; anything but 0 is true.
void SerializeStoredBool(FArchive& Ar, bool& Value)
{
    uint32 Stored = Value ? 1u : 0u;
    Ar << Stored;
    Value = Stored != 0;
}
}

void FBakedLightVolume::Setup(const FBox& InBounds)
{
    // Drops any old samples before marking the volume live with its new bounds.
    ClearSamples();
    bInitialized = true;
    Bounds = InBounds;
}

void FBakedLightVolume::ClearSamples()
{
    // An uninitialized volume is left as it is.
    if (!bInitialized)
    {
        return;
    }
    HighQualitySamples.Empty();
    LowQualitySamples.Empty();
    bInitialized = false;
}

FArchive& operator<<(FArchive& Ar, FBakedLightVolume& Volume)
{
    if (Ar.IsCountingMemory())
    {
        // Counts used entries against reserved capacity for both lists and returns without
        // serializing anything.
        Ar.CountBytes(SIZE_T(Volume.HighQualitySamples.Num() + Volume.LowQualitySamples.Num()) * sizeof(FBakedLightSample),
                      SIZE_T(Volume.HighQualitySamples.Max() + Volume.LowQualitySamples.Max()) * sizeof(FBakedLightSample));
        return Ar;
    }
    if (Ar.IsLoading())
    {
        bool bValid = false;
        SerializeStoredBool(Ar, bValid);
        // A stored false, or an error, leaves the volume as it was before the load.
        if (!bValid || Ar.HasError())
        {
            return Ar;
        }
        FBox StoredBounds;
        Ar << StoredBounds.Min << StoredBounds.Max << StoredBounds.IsValid;
        // Read and discarded to stay aligned with the stored layout; saving writes 0 in its place.
        float Unused = 0.0f;
        Ar << Unused;
        Volume.Setup(StoredBounds);
        if (!SerializeSamples(Ar, Volume.HighQualitySamples)
            || (Ar.GetPackageFileVersion() >= VER_BAKED_LIGHT_SHADOWING_AND_LOW_QUALITY && !SerializeSamples(Ar, Volume.LowQualitySamples)))
        {
            // A failed list undoes Setup, leaving no samples and bInitialized false.
            Volume.ClearSamples();
        }
        return Ar;
    }

    bool bValid = Volume.bInitialized;
    SerializeStoredBool(Ar, bValid);
    if (bValid)
    {
        Ar << Volume.Bounds.Min << Volume.Bounds.Max << Volume.Bounds.IsValid;
        float Unused = 0.0f;
        Ar << Unused;
        SerializeSamples(Ar, Volume.HighQualitySamples);
        if (Ar.GetPackageFileVersion() >= VER_BAKED_LIGHT_SHADOWING_AND_LOW_QUALITY)
        {
            SerializeSamples(Ar, Volume.LowQualitySamples);
        }
    }
    return Ar;
}
