// The colour types: FColor (8 bits per channel, gamma-encoded) and FLinearColor (floats,
// linear). One gamma model holds throughout: a pure power curve of exponent 2.2 with no
// linear toe, decoded through a 256-entry table and encoded with the power function.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class FArchive;
struct FVector;
struct FColor;

// Four IEEE 754 half-precision channels, each held as its 16-bit pattern, in the order
// R, G, B, A.
struct FHalfColor
{
    uint16 R;
    uint16 G;
    uint16 B;
    uint16 A;

    FHalfColor() : R(0), G(0), B(0), A(0) {}
    FHalfColor(uint16 InR, uint16 InG, uint16 InB, uint16 InA) : R(InR), G(InG), B(InB), A(InA) {}
};

static_assert(sizeof(FHalfColor) == 8, "FHalfColor is four 16-bit channels");

struct FLinearColor
{
    float R;
    float G;
    float B;
    float A;

    // Entry i is (i / 255) ^ 2.2, computed in double precision and stored as a float.
    static const float ByteToLinearTable[256];

    FLinearColor() : R(0.0f), G(0.0f), B(0.0f), A(0.0f) {}
    FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
    // Decodes R, G, B through the table; A is the byte times 1/255.
    FLinearColor(const FColor& Color);
    // R, G, B = X, Y, Z; A = 1.
    FLinearColor(const FVector& Vector);
    // Exact widening; a half infinity or NaN becomes +-65504.
    FLinearColor(const FHalfColor& Color);

    // Clamps every channel to [0, 1], encodes R, G, B when bSRGB, then floor(x * 255.999).
    FColor ToColor(bool bSRGB) const;
    // x * 255 truncated and clamped to 0..255 for every channel; no gamma.
    FColor TruncateToColor() const;

    // A colour holding hue in degrees [0, 360), saturation, value and alpha in R, G, B, A.
    FLinearColor RgbToHsv() const;
    // The inverse of RgbToHsv on a colour holding hue, saturation, value and alpha.
    FLinearColor HsvToRgb() const;
    // Hue, saturation and value as bytes with a brightness curve; alpha is 1.
    static FLinearColor FromHsvBytes(uint8 H, uint8 S, uint8 V);

    // Perceived brightness: R, G, B weighed 0.3, 0.59, 0.11 in single precision; alpha ignored.
    FORCEINLINE float GetLuminance() const { return R * 0.3f + G * 0.59f + B * 0.11f; }

    FORCEINLINE bool operator==(const FLinearColor& Other) const
    {
        return R == Other.R && G == Other.G && B == Other.B && A == Other.A;
    }
    FORCEINLINE bool operator!=(const FLinearColor& Other) const { return !(*this == Other); }
};

static_assert(sizeof(FLinearColor) == 16, "FLinearColor is four floats");

// R, G, B, A as four floats, each with the archive's byte-order rule.
FArchive& operator<<(FArchive& Ar, FLinearColor& Color);

// Stored B, G, R, A: read as one little-endian 32-bit word the colour is 0xAARRGGBB.
struct FColor
{
    uint8 B;
    uint8 G;
    uint8 R;
    uint8 A;

    FColor() : B(0), G(0), R(0), A(0) {}
    constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
    // Gamma-encodes R, G, B (no clamp before the power curve; the result saturates at
    // 0 and 255); A is scaled linearly. Every channel truncates.
    explicit FColor(const FLinearColor& Color);

    // The colour as the word 0xAARRGGBB.
    FORCEINLINE uint32 ToPackedARGB() const { return (uint32(A) << 24) | (uint32(R) << 16) | (uint32(G) << 8) | uint32(B); }

    // "#RGB", "#RRGGBB" or "#RRGGBBAA" (the '#' optional, digits in either case, any other
    // character reads as 0). Any other length gives 0, 0, 0, 0.
    static FColor ParseHex(const FString& HexString);
    // A fully saturated colour of a random hue, drawn from FMath::Rand.
    static FColor MakeRandomHueColor();
    // Red at 0, yellow at 0.5, green at 1.
    static FColor RedToGreenRamp(float Scalar);

    FORCEINLINE bool operator==(const FColor& Other) const
    {
        return B == Other.B && G == Other.G && R == Other.R && A == Other.A;
    }
    FORCEINLINE bool operator!=(const FColor& Other) const { return !(*this == Other); }
};

static_assert(sizeof(FColor) == 4, "FColor is four bytes");
