// Colour conversions. Every constant below is the single-precision value the conversions
// are defined with; the exact bytes they produce reach vertex buffers and screenshots, so
// the order of the float operations matters as much as the constants.
#include "Math/Color.h"

#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Serialization/Archive.h"

#include <cmath>
#include <cstring>

namespace
{
// 1 / 2.2 evaluated in single precision (0.454545438), one ulp below the nearest float.
constexpr float GammaEncodeExponent = 1.0f / 2.2f;
constexpr float OneOver255 = 1.0f / 255.0f;
// The quantizing multiplier of ToColor: 255.999 as a float (255.998993).
constexpr float QuantizeScale = 255.999f;

// x truncated toward zero and clamped to 0..255. NaN and negative values give 0; values of
// 255 or more give 255 however large (the float never reaches a 32-bit conversion).
FORCEINLINE uint8 TruncateToByte(float X)
{
    if (!(X > 0.0f))
    {
        return 0;
    }
    if (X >= 255.0f)
    {
        return 255;
    }
    return uint8(int32(X));
}

FORCEINLINE float ClampUnit(float X)
{
    return X < 0.0f ? 0.0f : (X > 1.0f ? 1.0f : X);
}

float HalfToFloat(uint16 Half)
{
    const uint32 Sign = uint32(Half >> 15) << 31;
    // Half layout is 1 sign bit, 5 exponent bits and 10 mantissa bits; the mantissa is moved up 13
    // places to fill float's 23-bit field.
    const uint32 Exponent = (Half >> 10) & 0x1F;
    const uint32 Mantissa = Half & 0x3FF;
    uint32 Bits;
    if (Exponent == 31)
    {
        // Infinity and NaN become the largest finite half value with the half's sign.
        Bits = Sign | 0x477FE000u;
    }
    else if (Exponent != 0)
    {
        // Rebias from half's 15 to float's 127 by adding 112: 0x3C00 has exponent 15 and mantissa
        // 0, giving float exponent 127, which is 1.0.
        Bits = Sign | ((Exponent + 112) << 23) | (Mantissa << 13);
    }
    else if (Mantissa == 0)
    {
        Bits = Sign;
    }
    else
    {
        // Subnormal: value = Mantissa * 2^-24. Normalise around the highest set bit.
        int32 HighBit = 9;
        // Ends because Mantissa is non-zero here. Example: Mantissa 1 gives HighBit 0, float
        // exponent 103 and the value 2^-24.
        while ((Mantissa & (1u << HighBit)) == 0)
        {
            --HighBit;
        }
        const uint32 FloatExponent = uint32(HighBit - 24 + 127);
        // The highest set bit becomes float's implicit leading one, so it is cleared and the bits
        // below it moved to the top of the 23-bit field.
        const uint32 FloatMantissa = (Mantissa & ~(1u << HighBit)) << (23 - HighBit);
        Bits = Sign | (FloatExponent << 23) | FloatMantissa;
    }
    float Result;
    std::memcpy(&Result, &Bits, sizeof(Result));
    return Result;
}
}

const float FLinearColor::ByteToLinearTable[256] = {
    0.0f, 5.07705181e-06f, 2.33280043e-05f, 5.69217664e-05f,
    0.000107187363f, 0.000175123976f, 0.000261543755f, 0.000367136265f,
    0.000492503808f, 0.000638182857f, 0.000804658514f, 0.000992374262f,
    0.00120173953f, 0.00143313454f, 0.00168691529f, 0.00196341611f,
    0.0022629532f, 0.00258582551f, 0.00293231825f, 0.00330270315f,
    0.00369723956f, 0.00411617709f, 0.00455975486f, 0.0050282036f,
    0.00552174496f, 0.00604059361f, 0.00658495724f, 0.00715503702f,
    0.00775102759f, 0.00837311801f, 0.00902149174f, 0.00969632901f,
    0.0103978021f, 0.0111260824f, 0.0118813347f, 0.0126637202f,
    0.0134733971f, 0.0143105192f, 0.0151752383f, 0.0160677005f,
    0.0169880521f, 0.0179364327f, 0.0189129841f, 0.0199178383f,
    0.0209511314f, 0.0220129956f, 0.0231035557f, 0.0242229421f,
    0.0253712777f, 0.0265486836f, 0.0277552791f, 0.028991187f,
    0.0302565191f, 0.0315513909f, 0.0328759179f, 0.0342302062f,
    0.0356143713f, 0.0370285138f, 0.0384727456f, 0.0399471708f,
    0.04145189f, 0.0429870114f, 0.044552628f, 0.0461488441f,
    0.0477757528f, 0.0494334586f, 0.0511220507f, 0.0528416261f,
    0.0545922779f, 0.0563740991f, 0.0581871793f, 0.0600316077f,
    0.061907474f, 0.063814871f, 0.0657538772f, 0.067724593f,
    0.0697270855f, 0.0717614517f, 0.0738277659f, 0.0759261176f,
    0.0780565888f, 0.0802192613f, 0.0824142024f, 0.0846415088f,
    0.086901255f, 0.089193508f, 0.0915183499f, 0.0938758701f,
    0.0962661207f, 0.0986891985f, 0.101145163f, 0.103634097f,
    0.106156066f, 0.108711153f, 0.111299418f, 0.113920934f,
    0.116575778f, 0.119264014f, 0.121985711f, 0.124740943f,
    0.127529785f, 0.130352274f, 0.133208513f, 0.136098549f,
    0.139022455f, 0.14198029f, 0.144972131f, 0.14799802f,
    0.151058048f, 0.154152259f, 0.157280728f, 0.160443515f,
    0.163640678f, 0.166872278f, 0.170138374f, 0.173439041f,
    0.176774323f, 0.180144295f, 0.183549002f, 0.186988503f,
    0.190462872f, 0.19397217f, 0.197516426f, 0.20109573f,
    0.204710126f, 0.208359659f, 0.212044403f, 0.215764403f,
    0.219519719f, 0.223310411f, 0.227136523f, 0.230998129f,
    0.234895259f, 0.238827989f, 0.242796347f, 0.246800423f,
    0.250840247f, 0.254915863f, 0.259027332f, 0.263174713f,
    0.267358065f, 0.271577418f, 0.275832832f, 0.280124366f,
    0.284452051f, 0.288815975f, 0.293216139f, 0.297652632f,
    0.302125484f, 0.306634754f, 0.311180502f, 0.315762758f,
    0.320381552f, 0.325036973f, 0.329729021f, 0.334457815f,
    0.339223325f, 0.344025671f, 0.348864824f, 0.353740901f,
    0.358653903f, 0.36360389f, 0.368590921f, 0.373615026f,
    0.378676265f, 0.383774638f, 0.388910264f, 0.394083112f,
    0.399293303f, 0.404540837f, 0.409825742f, 0.415148079f,
    0.420507938f, 0.425905287f, 0.431340218f, 0.436812758f,
    0.44232294f, 0.447870851f, 0.453456461f, 0.459079891f,
    0.464741141f, 0.470440239f, 0.476177275f, 0.48195225f,
    0.487765193f, 0.493616194f, 0.499505281f, 0.505432487f,
    0.511397839f, 0.517401397f, 0.523443162f, 0.529523194f,
    0.535641611f, 0.541798353f, 0.547993481f, 0.554227114f,
    0.560499132f, 0.566809714f, 0.57315886f, 0.57954663f,
    0.585972965f, 0.592438042f, 0.598941803f, 0.605484307f,
    0.612065613f, 0.618685722f, 0.625344694f, 0.632042646f,
    0.638779461f, 0.645555258f, 0.652370095f, 0.659223974f,
    0.666116953f, 0.673049092f, 0.680020332f, 0.687030792f,
    0.694080532f, 0.701169491f, 0.708297789f, 0.715465426f,
    0.722672462f, 0.729918897f, 0.73720479f, 0.744530201f,
    0.75189507f, 0.759299576f, 0.7667436f, 0.774227321f,
    0.781750679f, 0.789313734f, 0.796916544f, 0.804559112f,
    0.812241495f, 0.819963694f, 0.827725768f, 0.835527778f,
    0.843369722f, 0.851251662f, 0.859173596f, 0.867135525f,
    0.875137568f, 0.883179724f, 0.891262054f, 0.899384499f,
    0.907547176f, 0.915750146f, 0.923993349f, 0.932276845f,
    0.940600693f, 0.948964953f, 0.957369566f, 0.96581465f,
    0.974300206f, 0.982826233f, 0.991392851f, 1.0f,
};

// R, G and B each index the 256-entry table with their byte, while alpha is only scaled by 1/255,
// so alpha 51 gives about 0.2.
FLinearColor::FLinearColor(const FColor& Color)
    : R(ByteToLinearTable[Color.R])
    , G(ByteToLinearTable[Color.G])
    , B(ByteToLinearTable[Color.B])
    , A(float(Color.A) * OneOver255)
{
}

FLinearColor::FLinearColor(const FVector& Vector)
    : R(Vector.X)
    , G(Vector.Y)
    , B(Vector.Z)
    , A(1.0f)
{
}

FLinearColor::FLinearColor(const FHalfColor& Color)
    : R(HalfToFloat(Color.R))
    , G(HalfToFloat(Color.G))
    , B(HalfToFloat(Color.B))
    , A(HalfToFloat(Color.A))
{
}

FArchive& operator<<(FArchive& Ar, FLinearColor& Color)
{
    // The same member order serves loading and saving, so data always travels as R, G, B, A.
    return Ar << Color.R << Color.G << Color.B << Color.A;
}

FColor FLinearColor::ToColor(bool bSRGB) const
{
    // Values below 0 or above 1 are clamped before gamma encoding and quantizing; only R, G and B
    // are gamma-encoded below, alpha stays linear.
    float Channels[4] = { ClampUnit(R), ClampUnit(G), ClampUnit(B), ClampUnit(A) };
    if (bSRGB)
    {
        for (int32 Index = 0; Index < 3; ++Index)
        {
            Channels[Index] = powf(Channels[Index], GammaEncodeExponent);
        }
    }
    uint8 Bytes[4];
    for (int32 Index = 0; Index < 4; ++Index)
    {
        // Multiplying by just under 256 and flooring splits [0, 1] into 256 nearly equal steps
        // while 1.0 still maps to 255: 1.0 gives 255.998993 → 255, 0.5 gives 127.9995 → 127.
        Bytes[Index] = uint8(int32(floorf(Channels[Index] * QuantizeScale)));
    }
    return FColor(Bytes[0], Bytes[1], Bytes[2], Bytes[3]);
}

FColor FLinearColor::TruncateToColor() const
{
    // Truncates rather than rounds and does no clamping before scaling: 0.5 gives 127.5 → 127, and
    // 2.0 gives 510, which TruncateToByte caps at 255.
    return FColor(TruncateToByte(R * 255.0f), TruncateToByte(G * 255.0f), TruncateToByte(B * 255.0f), TruncateToByte(A * 255.0f));
}

FLinearColor FLinearColor::RgbToHsv() const
{
    // The result packs hue in degrees into R, saturation into G and value (the maximum) into B,
    // alpha unchanged. Example (1, 0.5, 0): Max 1, Min 0, the red branch gives 0.5 × 60 + 360 =
    // 390, fmodf makes it 30; saturation 1, value 1.
    const float Max = FMath::Max3(R, G, B);
    const float Min = FMath::Min3(R, G, B);
    const float Range = Max - Min;

    float Hue = 0.0f;
    if (Max != Min)
    {
        // On ties red is tested before green and green before blue; at such edges both branches
        // yield the same hue, e.g. R = B max gives 300 either way.
        if (R == Max)
        {
            Hue = fmodf((G - B) / Range * 60.0f + 360.0f, 360.0f);
        }
        else if (G == Max)
        {
            Hue = (B - R) / Range * 60.0f + 120.0f;
        }
        else
        {
            Hue = (R - G) / Range * 60.0f + 240.0f;
        }
    }
    const float Saturation = (Max == 0.0f) ? 0.0f : Range / Max;
    return FLinearColor(Hue, Saturation, Max, A);
}

FLinearColor FLinearColor::HsvToRgb() const
{
    // Reads its input the way RgbToHsv writes it: hue in R, saturation in G, value in B.
    const float Hue = R;
    const float Saturation = G;
    const float Value = B;

    const float Scaled = Hue * (1.0f / 60.0f);
    const float Whole = floorf(Scaled);
    const float Fraction = Scaled - Whole;

    // Index 0 is the value, 1 the minimum, 2 falls and 3 rises as Fraction runs across the
    // 60-degree sector.
    const float Candidates[4] = {
        Value,
        Value * (1.0f - Saturation),
        Value * (1.0f - Saturation * Fraction),
        Value * (1.0f - Saturation * (1.0f - Fraction)),
    };

    // fmodf is exact, so for hues of 0 or more this matches the unsigned sector modulo 6
    // without converting a float that may not fit; a negative hue takes its geometric
    // sector, and a NaN hue sector 0.
    float SectorFloat = fmodf(Whole, 6.0f);
    if (SectorFloat < 0.0f)
    {
        SectorFloat += 6.0f;
    }
    const uint32 Sector = (SectorFloat >= 0.0f && SectorFloat < 6.0f) ? uint32(SectorFloat) : 0;

    // Candidate index of R, G, B per sector.
    static const uint8 SectorTable[6][3] = {
        { 0, 3, 1 },
        { 2, 0, 1 },
        { 1, 0, 3 },
        { 1, 2, 0 },
        { 3, 1, 0 },
        { 0, 1, 2 },
    };
    // Example hue 30, saturation 1, value 1: Scaled 0.5, Fraction 0.5, sector 0 picks candidates
    // 0, 3, 1, giving (1, 0.5, 0), the colour RgbToHsv turns into hue 30. Hue 360 gives Whole 6,
    // sector 0 and Fraction 0, the same as hue 0.
    const uint8* Pick = SectorTable[Sector];
    return FLinearColor(Candidates[Pick[0]], Candidates[Pick[1]], Candidates[Pick[2]], A);
}

FLinearColor FLinearColor::FromHsvBytes(uint8 H, uint8 S, uint8 V)
{
    constexpr float OneOver85 = 1.0f / 85.0f;
    constexpr float OneOver84 = 1.0f / 84.0f;

    // The value byte goes through 0.7·b/(√b + 0.01) with b = V·1.4/255, then is clamped: V 0 gives
    // 0 and V 255 about 0.82.
    float Brightness = float(V) * 1.4f * OneOver255;
    Brightness = 0.7f / (sqrtf(Brightness) + 0.01f) * Brightness;
    Brightness = ClampUnit(Brightness);

    const float Hue = float(H);
    float HueR;
    float HueG;
    float HueB;
    // Hue bytes 0, 85 and 170 give pure red, green and blue weights with linear blends between;
    // the last span divides by 84, so H 171 already has full blue and H 255 has none, leaving red
    // (255 - 170)/85 = 1.
    if (H <= 85)
    {
        HueR = (85.0f - Hue) * OneOver85;
        HueG = Hue * OneOver85;
        HueB = 0.0f;
    }
    else if (H <= 170)
    {
        HueR = 0.0f;
        HueG = (170.0f - Hue) * OneOver85;
        HueB = (Hue - 85.0f) * OneOver85;
    }
    else
    {
        HueR = (Hue - 170.0f) * OneOver85;
        HueG = 0.0f;
        HueB = (255.0f - Hue) * OneOver84;
    }

    // The saturation byte pulls each weight toward 1: S 0 keeps the pure hue weights and S 255
    // makes all three 1, a grey at the computed brightness.
    const float Saturation = float(S) * OneOver255;
    return FLinearColor(
        (HueR + Saturation * (1.0f - HueR)) * Brightness,
        (HueG + Saturation * (1.0f - HueG)) * Brightness,
        (HueB + Saturation * (1.0f - HueB)) * Brightness,
        1.0f);
}

// Gamma-encodes R, G and B with powf, then scales and truncates; alpha is only scaled. 0.5 gives
// powf ≈ 0.7297, × 255 ≈ 186.08 → 186. There is no clamp first: channels above 1 cap at 255 in
// TruncateToByte, and a negative channel makes powf return NaN, which TruncateToByte turns into 0.
FColor::FColor(const FLinearColor& Color)
    : B(TruncateToByte(powf(Color.B, GammaEncodeExponent) * 255.0f))
    , G(TruncateToByte(powf(Color.G, GammaEncodeExponent) * 255.0f))
    , R(TruncateToByte(powf(Color.R, GammaEncodeExponent) * 255.0f))
    , A(TruncateToByte(Color.A * 255.0f))
{
}

namespace
{
// A hexadecimal digit's value; any other character counts as 0.
FORCEINLINE uint8 HexDigitValue(TCHAR Char)
{
    if (Char >= TEXT('0') && Char <= TEXT('9'))
    {
        return uint8(Char - TEXT('0'));
    }
    if (Char >= TEXT('a') && Char <= TEXT('f'))
    {
        return uint8(Char - TEXT('a') + 10);
    }
    if (Char >= TEXT('A') && Char <= TEXT('F'))
    {
        return uint8(Char - TEXT('A') + 10);
    }
    return 0;
}

FORCEINLINE uint8 HexPair(const TCHAR* Digits)
{
    // The first digit is the high nibble: "8F" gives 8 × 16 + 15 = 143.
    return uint8((HexDigitValue(Digits[0]) << 4) + HexDigitValue(Digits[1]));
}
}

FColor FColor::ParseHex(const FString& HexString)
{
    const TCHAR* Digits = *HexString;
    int32 Length = HexString.Len();
    if (Length > 0 && Digits[0] == TEXT('#'))
    {
        ++Digits;
        --Length;
    }
    switch (Length)
    {
    case 3:
        // Each short digit fills both nibbles through × 17, so "f" gives 255 and "8" gives 136.
        return FColor(uint8(HexDigitValue(Digits[0]) * 17), uint8(HexDigitValue(Digits[1]) * 17), uint8(HexDigitValue(Digits[2]) * 17), 255);
    case 6:
        return FColor(HexPair(Digits), HexPair(Digits + 2), HexPair(Digits + 4), 255);
    case 8:
        // Eight digits add alpha as the last pair: "#FF800080" gives red 255, green 128, blue 0,
        // alpha 128.
        return FColor(HexPair(Digits), HexPair(Digits + 2), HexPair(Digits + 4), HexPair(Digits + 6));
    default:
        return FColor(0, 0, 0, 0);
    }
}

FColor FColor::MakeRandomHueColor()
{
    // Rand() is scaled by 255/32767 and truncated: a draw of 16384 gives about 127.5, so hue 127.
    const uint8 Hue = uint8(int32(float(FMath::Rand()) * (1.0f / 32767.0f) * 255.0f));
    // S 0 and V 255 give the pure hue weights at FromHsvBytes' top brightness, which the FColor
    // constructor then gamma-encodes.
    return FColor(FLinearColor::FromHsvBytes(Hue, 0, 255));
}

FColor FColor::RedToGreenRamp(float Scalar)
{
    // Red stays full up to Scalar 0.5 and then fades, while green reaches full by 0.5: 0 gives
    // (255, 0), 0.25 gives (255, 127), 0.5 gives (255, 255) and 1 gives (0, 255).
    const float Red = ClampUnit(2.0f * (1.0f - Scalar));
    const float Green = ClampUnit(2.0f * Scalar);
    return FColor(uint8(int32(Red * 255.0f)), uint8(int32(Green * 255.0f)), 0, 255);
}
