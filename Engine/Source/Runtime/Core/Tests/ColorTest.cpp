// Colour conversions, checked to the exact byte and float, and the named colour list.
#include "Math/Color.h"
#include "Math/ColorList.h"
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>

// Found by the test framework through argument-dependent look-up; internal to this file.
static void PrintTo(const FColor& C, std::ostream* Out)
{
    *Out << "(R=" << int(C.R) << ",G=" << int(C.G) << ",B=" << int(C.B) << ",A=" << int(C.A) << ")";
}

// Prints floats at the stream's default six significant digits, so two channels that fail
// EXPECT_EQ by a few ulps can print identically.
static void PrintTo(const FLinearColor& C, std::ostream* Out)
{
    *Out << "(R=" << C.R << ",G=" << C.G << ",B=" << C.B << ",A=" << C.A << ")";
}

namespace
{
    // Takes plain ints so callers can write literals; each is cast to uint8, so values above 255
    // would wrap. The whole colour is compared with operator==, so alpha is checked too, and What
    // labels the failure.
    void ExpectColor(const FColor& Actual, int R, int G, int B, int A, const char* What)
    {
        EXPECT_EQ(Actual, FColor(uint8(R), uint8(G), uint8(B), uint8(A))) << What;
    }
}

TEST(Color, LayoutIsBGRA)
{
    // The constructor takes R, G, B, A, but memory holds B, G, R, A.
    const FColor Color(0x11, 0x22, 0x33, 0x44);
    uint8 Raw[4];
    std::memcpy(Raw, &Color, sizeof(Raw));
    EXPECT_EQ(Raw[0], 0x33);
    EXPECT_EQ(Raw[1], 0x22);
    EXPECT_EQ(Raw[2], 0x11);
    EXPECT_EQ(Raw[3], 0x44);
    // Read as one word the bytes give 0x44112233 only on a little-endian host, where byte 0 (B =
    // 0x33) is the low byte; that word is A, R, G, B from high to low, the same as ToPackedARGB.
    uint32 Word;
    std::memcpy(&Word, &Color, sizeof(Word));
    EXPECT_EQ(Word, 0x44112233u);
    EXPECT_EQ(Color.ToPackedARGB(), 0x44112233u);
}

TEST(Color, ByteToLinearTableMatchesPowerCurve)
{
    // Exact equality: each table entry must match pow in double precision rounded once to float,
    // so a table built in float arithmetic would fail here.
    for (int32 Index = 0; Index < 256; ++Index)
    {
        const float Expected = float(std::pow(double(Index) / 255.0, 2.2));
        EXPECT_EQ(FLinearColor::ByteToLinearTable[Index], Expected) << Index;
    }
    // Entry 128 is pinned as a literal, so the check does not rest only on std::pow.
    EXPECT_EQ(FLinearColor::ByteToLinearTable[128], 0.21951972f);
}

TEST(Color, DecodeFromBytes)
{
    EXPECT_EQ(FLinearColor(FColor(255, 255, 255, 255)), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Colour channels go through the table (128 gives the table's 0.2195...), while alpha 0
    // decodes linearly to 0.
    EXPECT_EQ(FLinearColor(FColor(128, 128, 128, 0)), FLinearColor(0.21951972f, 0.21951972f, 0.21951972f, 0.0f));
    // Alpha is a multiplication by the single-precision 1/255, not a division.
    const FLinearColor Decoded(FColor(0, 64, 255, 77));
    EXPECT_EQ(Decoded.A, 77.0f * (1.0f / 255.0f));
    EXPECT_EQ(Decoded.G, FLinearColor::ByteToLinearTable[64]);
    EXPECT_EQ(Decoded.B, 1.0f);
    EXPECT_EQ(Decoded.R, 0.0f);
}

TEST(Color, EncodeConversions)
{
    // The gamma-encoding constructor does not clamp first and truncates.
    ExpectColor(FColor(FLinearColor(0.5f, 1.0f, 2.0f, 0.5f)), 186, 255, 255, 127, "FColor(0.5,1,2,0.5)");
    // For the first case above: 0.5^(1/2.2) is 0.7297, times 255 is 186.08, truncated to 186.
    // Alpha is not curved, so 127.5 truncates to 127, and the over-range 2.0 still ends at 255.
    ExpectColor(FColor(FLinearColor(-1.0f, 0.0f, 0.0f, -1.0f)), 0, 0, 0, 0, "FColor(-1,0,0,-1)");
    // Expected: the huge and infinite channels saturate at 255 and the NaN channel gives 0.
    ExpectColor(FColor(FLinearColor(1e30f, INFINITY, NAN, 1e30f)), 255, 255, 0, 255, "FColor of huge, infinite and NaN channels");

    // ToColor clamps first, then quantizes by 255.999 with the power curve on R, G, B only.
    ExpectColor(FLinearColor(0.5f, 0.5f, 0.5f, 0.5f).ToColor(false), 127, 127, 127, 127, "ToColor(0.5, linear)");
    // With 255.999: 0.7297 * 255.999 = 186.8 gives 186 in sRGB, and 0.5 * 255.999 = 127.99 gives
    // 127 both for linear channels and for alpha.
    ExpectColor(FLinearColor(0.5f, 0.5f, 0.5f, 0.5f).ToColor(true), 186, 186, 186, 127, "ToColor(0.5, sRGB)");
    // Clamping comes before scaling, so 1.5 becomes 1 and then 255, and -2 becomes 0.
    ExpectColor(FLinearColor(1.5f, -2.0f, 1.0f, 1.0f).ToColor(false), 255, 0, 255, 255, "ToColor(1.5,-2,1,1)");
    ExpectColor(FLinearColor(1.5f, -2.0f, 1.0f, 1.0f).ToColor(true), 255, 0, 255, 255, "ToColor(1.5,-2,1,1, sRGB)");

    // 0.999 * 255 = 254.7 truncates to 254; 1.2 and -0.1 end at 255 and 0; alpha 0.5 gives 127.
    ExpectColor(FLinearColor(0.999f, 1.2f, -0.1f, 0.5f).TruncateToColor(), 254, 255, 0, 127, "TruncateToColor");
}

TEST(Color, EncodingExponentIsSinglePrecisionQuotient)
{
    // 1/2.2 in single precision is one ulp below the float nearest to 1/2.2; the byte where
    // the two differ shows which one the encoder uses.
    const float Exponent = 1.0f / 2.2f;
    ASSERT_EQ(Exponent, 0.454545438f);
    ASSERT_NE(Exponent, float(1.0 / 2.2));
    for (int32 Index = 0; Index < 256; ++Index)
    {
        // The expected byte copies the encoder's order of steps in float: divide by 255, powf with
        // the float exponent, multiply by 255, truncate through int32.
        const float Linear = float(Index) / 255.0f;
        const float Scaled = powf(Linear, Exponent) * 255.0f;
        EXPECT_EQ(FColor(FLinearColor(Linear, 0.0f, 0.0f, 1.0f)).R, uint8(int32(Scaled))) << Index;
    }
}

TEST(Color, HalfColorWidensExactly)
{
    struct FCase { uint16 Half; float Expected; };
    // Infinity and NaN do not widen to infinity or NaN but to the largest finite half, 65504,
    // keeping the sign bit (0xFE01 gives -65504). Subnormals are mantissa times 2^-24, e.g. 0x0155
    // is 341 * 2^-24. 0x3555 has exponent 2^-2 and mantissa 341, so (1 + 341/1024) / 4 =
    // 0.333251953125.
    const FCase Cases[] = {
        { 0x3C00, 1.0f },
        { 0xC000, -2.0f },
        { 0x7BFF, 65504.0f },
        { 0x0400, 6.103515625e-05f },        // smallest normal
        { 0x0001, 5.9604644775390625e-08f }, // smallest subnormal, 2^-24
        { 0x03FF, 1023.0f * 5.9604644775390625e-08f },
        { 0x0155, 341.0f * 5.9604644775390625e-08f },
        { 0x7C00, 65504.0f },                // +infinity
        { 0xFC00, -65504.0f },               // -infinity
        { 0x7E00, 65504.0f },                // NaN
        { 0xFE01, -65504.0f },
        { 0x3555, 0.333251953125f },
    };
    for (const FCase& C : Cases)
    {
        // The same half goes into all four channels, so R and A check that colour and alpha widen
        // alike.
        const FLinearColor Color(FHalfColor(C.Half, C.Half, C.Half, C.Half));
        EXPECT_EQ(Color.R, C.Expected) << std::hex << C.Half;
        EXPECT_EQ(Color.A, C.Expected) << std::hex << C.Half;
    }
    // 0x8000 is negative zero and must keep its sign; 0x3800 and 0x4000 are 0.5 and 2.0.
    const FLinearColor Zeros(FHalfColor(0x0000, 0x8000, 0x3800, 0x4000));
    EXPECT_EQ(Zeros.R, 0.0f);
    EXPECT_FALSE(std::signbit(Zeros.R));
    EXPECT_EQ(Zeros.G, 0.0f);
    EXPECT_TRUE(std::signbit(Zeros.G));
    EXPECT_EQ(Zeros.B, 0.5f);
    EXPECT_EQ(Zeros.A, 2.0f);
}

TEST(Color, LinearColorArchivesAsFourFloats)
{
    TArray<uint8> Data;
    FLinearColor Saved(0.25f, -1.5f, 3.0f, 1.0f);
    FMemoryWriter Writer(Data);
    Writer << Saved;
    // Four floats of four bytes each, with no header.
    ASSERT_EQ(Data.Num(), 16);
    float Second;
    // Bytes 4 to 7 hold G, the second channel, in the host's own float layout.
    std::memcpy(&Second, Data.GetData() + 4, sizeof(Second));
    EXPECT_EQ(Second, -1.5f);

    FLinearColor Loaded;
    FMemoryReader Reader(Data);
    Reader << Loaded;
    EXPECT_EQ(Loaded, Saved);
    // Reading exactly 16 bytes must not run past the end of the data.
    EXPECT_FALSE(Reader.HasError());
}

TEST(Color, FromVector)
{
    // A vector has no alpha; the conversion sets it to 1.
    EXPECT_EQ(FLinearColor(FVector(0.25f, -3.0f, 7.5f)), FLinearColor(0.25f, -3.0f, 7.5f, 1.0f));
}

TEST(Color, RgbToHsv)
{
    struct FCase { FLinearColor Rgb; FLinearColor Hsv; };
    // Hue in degrees lands in R, saturation in G, value in B, and alpha passes through. For (0.8,
    // 0.4, 0.2): max 0.8, min 0.2, delta 0.6, so S = 0.6 / 0.8 = 0.75, V = 0.8, and with R largest
    // the hue is 60 * (0.4 - 0.2) / 0.6 = 20.
    const FCase Cases[] = {
        { FLinearColor(1, 0, 0, 0.3f), FLinearColor(0, 1, 1, 0.3f) },
        { FLinearColor(0, 1, 0, 0.3f), FLinearColor(120, 1, 1, 0.3f) },
        { FLinearColor(0, 0, 1, 0.3f), FLinearColor(240, 1, 1, 0.3f) },
        { FLinearColor(1, 0, 1, 0.7f), FLinearColor(300, 1, 1, 0.7f) }, // R wins the tie
        { FLinearColor(0, 1, 1, 1), FLinearColor(180, 1, 1, 1) },       // G wins over B
        { FLinearColor(1, 1, 0, 1), FLinearColor(60, 1, 1, 1) },
        { FLinearColor(0.5f, 0.5f, 0.5f, 1), FLinearColor(0, 0, 0.5f, 1) },
        { FLinearColor(0, 0, 0, 1), FLinearColor(0, 0, 0, 1) },
        { FLinearColor(1, 0.5f, 0, 1), FLinearColor(30, 1, 1, 1) },
        { FLinearColor(0.8f, 0.4f, 0.2f, 1), FLinearColor(20, 0.75f, 0.8f, 1) },
    };
    for (const FCase& C : Cases)
    {
        const FLinearColor Hsv = C.Rgb.RgbToHsv();
        EXPECT_NEAR(Hsv.R, C.Hsv.R, 1e-4f) << C.Rgb.R << "," << C.Rgb.G << "," << C.Rgb.B;
        EXPECT_NEAR(Hsv.G, C.Hsv.G, 1e-6f) << C.Rgb.R << "," << C.Rgb.G << "," << C.Rgb.B;
        // Value is the largest channel copied unchanged, so it is compared exactly.
        EXPECT_EQ(Hsv.B, C.Hsv.B);
        EXPECT_EQ(Hsv.A, C.Hsv.A);
        // Hue stays in [0, 360): magenta gives 300, not -60.
        EXPECT_GE(Hsv.R, 0.0f);
        EXPECT_LT(Hsv.R, 360.0f);
    }
}

TEST(Color, HsvToRgb)
{
    EXPECT_EQ(FLinearColor(120, 1, 1, 0.25f).HsvToRgb(), FLinearColor(0, 1, 0, 0.25f));
    EXPECT_EQ(FLinearColor(0, 1, 1, 0.25f).HsvToRgb(), FLinearColor(1, 0, 0, 0.25f));
    EXPECT_EQ(FLinearColor(240, 1, 1, 1).HsvToRgb(), FLinearColor(0, 0, 1, 1));

    // 360 * (1/60 in single precision) rounds to 6.0000005: sector 0 with a tiny green.
    const FLinearColor Wrapped = FLinearColor(360, 1, 1, 1).HsvToRgb();
    EXPECT_EQ(Wrapped.R, 1.0f);
    EXPECT_GT(Wrapped.G, 0.0f);
    EXPECT_NEAR(Wrapped.G, 0.00000048f, 0.00000002f);
    EXPECT_EQ(Wrapped.B, 0.0f);

    // With zero saturation every channel equals the value whatever the hue, even 725, beyond a
    // full turn.
    for (float Hue : { 0.0f, 45.0f, 130.0f, 200.0f, 299.0f, 359.0f, 725.0f })
    {
        EXPECT_EQ(FLinearColor(Hue, 0, 0.4f, 1).HsvToRgb(), FLinearColor(0.4f, 0.4f, 0.4f, 1)) << Hue;
    }

    // Each sector in turn, and back through RgbToHsv.
    for (float Hue = 10.0f; Hue < 360.0f; Hue += 50.0f)
    {
        const FLinearColor Hsv(Hue, 0.6f, 0.9f, 0.5f);
        const FLinearColor Back = Hsv.HsvToRgb().RgbToHsv();
        // Hue passes through a division by 60 and back, so it gets the loosest tolerance.
        EXPECT_NEAR(Back.R, Hue, 1e-3f);
        EXPECT_NEAR(Back.G, 0.6f, 1e-5f);
        EXPECT_NEAR(Back.B, 0.9f, 1e-6f);
        EXPECT_EQ(Back.A, 0.5f);
    }

    // A hue one turn further lands in the same sector.
    const FLinearColor Turned = FLinearColor(370, 1, 1, 1).HsvToRgb();
    const FLinearColor Plain = FLinearColor(10, 1, 1, 1).HsvToRgb();
    // 370 / 60 and 10 / 60 round differently, so only the sector's fixed channels are compared
    // exactly.
    EXPECT_NEAR(Turned.G, Plain.G, 1e-4f);
    EXPECT_EQ(Turned.R, Plain.R);
    EXPECT_EQ(Turned.B, Plain.B);

    // Hues no caller should pass still give a colour from the candidates, never a crash.
    for (float Hue : { -30.0f, -1e20f, 1e20f, NAN, INFINITY })
    {
        // Zero saturation makes every candidate channel equal to the value 0.3, so R must be 0.3
        // whichever sector the odd hue selects.
        const FLinearColor Odd = FLinearColor(Hue, 0, 0.3f, 1).HsvToRgb();
        EXPECT_EQ(Odd.R, 0.3f) << Hue;
    }
}

TEST(Color, FromHsvBytes)
{
    const float Full = 0.82131f;
    struct FCase { uint8 H, S, V; float R, G, B; };
    const FCase Cases[] = {
        { 0, 0, 255, Full, 0, 0 },
        { 85, 0, 255, 0, Full, 0 },
        { 170, 0, 255, 0, 0, Full },
        { 0, 255, 255, Full, Full, Full },
        { 128, 0, 0, 0, 0, 0 },
        { 255, 0, 255, Full, 0, 0 },
        // Last segment divides its blue by 84: H 171 has blue (255-171)/84 = 1.
        { 171, 0, 255, Full * (1.0f / 85.0f), 0, Full },
    };
    for (const FCase& C : Cases)
    {
        // The second byte at 0 gives a pure hue and at 255 gives three equal channels; a value
        // byte of 0 gives black whatever the hue.
        const FLinearColor Color = FLinearColor::FromHsvBytes(C.H, C.S, C.V);
        EXPECT_NEAR(Color.R, C.R, 1e-5f) << int(C.H) << "," << int(C.S) << "," << int(C.V);
        EXPECT_NEAR(Color.G, C.G, 1e-5f) << int(C.H) << "," << int(C.S) << "," << int(C.V);
        EXPECT_NEAR(Color.B, C.B, 1e-5f) << int(C.H) << "," << int(C.S) << "," << int(C.V);
        // Alpha is 1 for every input.
        EXPECT_EQ(Color.A, 1.0f);
    }
}

TEST(Color, ParseHex)
{
    struct FCase { const TCHAR* Text; int R, G, B, A; };
    // An optional single '#' is followed by 3, 6 or 8 hex digits in either case. Three digits each
    // repeat ("a" becomes 0xAA), and a missing alpha is 255. Any other length gives all zeros,
    // alpha included ("##FFF" leaves four characters after one '#'), while a bad digit in a valid
    // length zeroes only its channels and keeps alpha 255.
    const FCase Cases[] = {
        { TEXT("#FFF"), 255, 255, 255, 255 },
        { TEXT("fff"), 255, 255, 255, 255 },
        { TEXT("#a3c"), 0xAA, 0x33, 0xCC, 255 },
        { TEXT("#80ff00"), 128, 255, 0, 255 },
        { TEXT("11AA33CC"), 0x11, 0xAA, 0x33, 0xCC },
        { TEXT("#11aA33Cc"), 0x11, 0xAA, 0x33, 0xCC },
        { TEXT("#zz0000"), 0, 0, 0, 255 },
        { TEXT("#12"), 0, 0, 0, 0 },
        { TEXT("12345"), 0, 0, 0, 0 },
        { TEXT(""), 0, 0, 0, 0 },
        { TEXT("#"), 0, 0, 0, 0 },
        { TEXT("##FFF"), 0, 0, 0, 0 },
        { TEXT("#FFFFFFFFF"), 0, 0, 0, 0 },
    };
    for (const FCase& C : Cases)
    {
        ExpectColor(FColor::ParseHex(FString(C.Text)), C.R, C.G, C.B, C.A, "ParseHex");
    }
}

TEST(Color, RedToGreenRamp)
{
    struct FCase { float Scalar; int R, G; };
    const FCase Cases[] = {
        { 0.0f, 255, 0 }, { 0.25f, 255, 127 }, { 0.5f, 255, 255 }, { 0.75f, 127, 255 },
        { 1.0f, 0, 255 }, { -3.0f, 255, 0 }, { 9.0f, 0, 255 },
    };
    for (const FCase& C : Cases)
    {
        // Below 0.5 red stays 255 and green rises; above it green stays 255 and red falls. 0.25
        // gives 127.5, truncated to 127. Scalars outside [0, 1] clamp.
        ExpectColor(FColor::RedToGreenRamp(C.Scalar), C.R, C.G, 0, 255, "RedToGreenRamp");
    }
}

TEST(Color, RandomHueColorDrawsFromRand)
{
    // Value 255 decodes to 0.82131, which the gamma-encoding constructor turns into 233.
    EXPECT_EQ(FColor(FLinearColor::FromHsvBytes(0, 0, 255)), FColor(233, 0, 0, 255));
    for (int32 Seed : { 1, 7, 12345, 99991 })
    {
        // Seeding once to learn the first draw, then seeding again so MakeRandomHueColor sees that
        // same draw. The hue byte scales it by 1/32767 and 255, then truncates.
        FMath::RandInit(Seed);
        const int32 Drawn = FMath::Rand();
        const uint8 Hue = uint8(int32(float(Drawn) * (1.0f / 32767.0f) * 255.0f));
        FMath::RandInit(Seed);
        const FColor Color = FColor::MakeRandomHueColor();
        EXPECT_EQ(Color, FColor(FLinearColor::FromHsvBytes(Hue, 0, 255))) << Seed;
        EXPECT_EQ(Color.A, 255);
        // Fully saturated: at least one channel is 0.
        EXPECT_TRUE(Color.R == 0 || Color.G == 0 || Color.B == 0) << testing::PrintToString(Color);
    }
}

TEST(ColorList, StandardColors)
{
    FColorList List;
    // The list is empty until the standard colours are registered.
    EXPECT_EQ(List.GetColorsNum(), 0);
    List.RegisterStandardColors();
    // Registration adds 99 entries.
    ASSERT_EQ(List.GetColorsNum(), 99);

    // Names are lower-case, and different names may share a value (coral and orange, darkbrown and
    // verydarkbrown).
    struct FCase { int32 Index; const TCHAR* Name; int R, G, B; };
    const FCase Cases[] = {
        { 0, TEXT("black"), 0, 0, 0 },
        { 7, TEXT("brown"), 166, 42, 42 },
        { 8, TEXT("bronze"), 140, 120, 83 },
        { 13, TEXT("coral"), 255, 127, 0 },
        { 16, TEXT("darkbrown"), 92, 64, 51 },
        { 47, TEXT("mandarianorange"), 228, 120, 51 },
        { 67, TEXT("orange"), 255, 127, 0 },
        { 91, TEXT("verydarkbrown"), 92, 64, 51 },
        { 96, TEXT("white"), 255, 255, 255 },
        { 98, TEXT("yellowgreen"), 153, 204, 50 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(List.GetNameAt(C.Index), FString(C.Name)) << C.Index;
        // Names must match exactly, case included.
        EXPECT_TRUE(List.GetNameAt(C.Index).Equals(FString(C.Name), ESearchCase::CaseSensitive)) << C.Index;
        ExpectColor(List.GetColorAt(C.Index), C.R, C.G, C.B, 255, "GetColorAt");
    }

    // Every name once, every alpha 255, and equal values still map to distinct names.
    for (int32 Index = 0; Index < 99; ++Index)
    {
        EXPECT_EQ(List.GetColorAt(Index).A, 255) << Index;
        for (int32 Other = Index + 1; Other < 99; ++Other)
        {
            EXPECT_FALSE(List.GetNameAt(Index) == List.GetNameAt(Other)) << Index << " " << Other;
        }
    }

    // -2147483647 - 1 is the minimum int32; the literal 2147483648 would not fit in int. Every bad
    // index gives opaque white and the name "BadIndex".
    for (int32 Bad : { -1, 99, 1000, -2147483647 - 1 })
    {
        ExpectColor(List.GetColorAt(Bad), 255, 255, 255, 255, "GetColorAt out of range");
        EXPECT_EQ(List.GetNameAt(Bad), FString(TEXT("BadIndex"))) << Bad;
    }
}

TEST(ColorList, AddColorReplacesAKnownName)
{
    // Static storage keeps both colours alive for as long as the list, which hands back references
    // to these same objects.
    static const FColor First(1, 2, 3, 255);
    static const FColor Second(1, 2, 3, 255);
    FColorList List;
    // Index is an in/out counter that each AddColor call increases, even one that replaces an
    // entry.
    int32 Index = 0;
    List.AddColor(TEXT("same"), &First, Index);
    List.AddColor(TEXT("Other"), &Second, Index);
    EXPECT_EQ(Index, 2);
    // Found by identity: the equal-valued second colour has its own name.
    EXPECT_EQ(List.GetNameAt(0), FString(TEXT("same")));
    EXPECT_EQ(List.GetNameAt(1), FString(TEXT("Other")));

    // Names compare without regard to case: the map keeps one pair, now for Second.
    List.AddColor(TEXT("SAME"), &Second, Index);
    EXPECT_EQ(Index, 3);
    // Replacing the name adds no entry.
    EXPECT_EQ(List.GetColorsNum(), 2);
    EXPECT_EQ(&List.GetColorAt(2), &Second);
}
