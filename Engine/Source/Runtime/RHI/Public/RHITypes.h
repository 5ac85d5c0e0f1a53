// Value types passed to the operations of the dynamic RHI: creation descriptions, state
// descriptions, update regions, resolve and read-back parameters.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Color.h"
#include "Math/IntRect.h"
#include "RHIResources.h"

// Initial contents of a buffer, consumed by the back end that creates it.
class FResourceArrayInterface
{
public:
    virtual ~FResourceArrayInterface() = default;
    virtual const void* GetResourceData() const = 0;
    virtual uint32 GetResourceDataSize() const = 0;
    // Drops the CPU copy once the back end has what it needs.
    virtual void Discard() = 0;
};

// Initial contents of a texture, consumed by the back end that creates it.
class FResourceBulkDataInterface
{
public:
    virtual ~FResourceBulkDataInterface() = default;
    virtual const void* GetResourceBulkData() const = 0;
    virtual uint32 GetResourceBulkDataSize() const = 0;
    virtual void Discard() = 0;
};

// An array of elements handed to a back end as initial buffer contents.
template <typename ElementType>
class TResourceArray : public FResourceArrayInterface
{
public:
    TArray<ElementType> Elements;

    const void* GetResourceData() const override { return Elements.GetData(); }
    uint32 GetResourceDataSize() const override { return uint32(Elements.Num() * sizeof(ElementType)); }
    void Discard() override { Elements.Empty(); }
};

struct FRHIResourceCreateInfo
{
    FResourceArrayInterface* ResourceArray = nullptr;
    FResourceBulkDataInterface* BulkData = nullptr;

    FRHIResourceCreateInfo() = default;
    explicit FRHIResourceCreateInfo(FResourceArrayInterface* InResourceArray) : ResourceArray(InResourceArray) {}
    explicit FRHIResourceCreateInfo(FResourceBulkDataInterface* InBulkData) : BulkData(InBulkData) {}
};

// ------------------------------------------------------------------ state descriptions

struct FSamplerStateInitializerRHI
{
    uint8 Filter = 0;
    uint8 AddressU = 0;
    uint8 AddressV = 0;
    uint8 AddressW = 0;
    int32 MipBias = 0;
    float MinMipLevel = 0.0f;
    float MaxMipLevel = 3.4028235e+38f;
    // 0 or less: the engine default.
    int32 MaxAnisotropy = 0;
    FColor BorderColor;
    uint8 SamplerComparisonFunction = 0;
};

struct FRasterizerStateInitializerRHI
{
    uint8 FillMode = 0;
    uint8 CullMode = 0;
    float DepthBias = 0.0f;
    float SlopeScaleDepthBias = 0.0f;
    bool bAllowMSAA = false;
};

struct FDepthStencilStateInitializerRHI
{
    uint8 bEnableDepthWrite = 0;
    uint8 DepthTest = 0;
    uint8 bEnableFrontFaceStencil = 0;
    uint8 FrontFaceStencilTest = 0;
    uint8 FrontFaceStencilFailStencilOp = 0;
    uint8 FrontFaceDepthFailStencilOp = 0;
    uint8 FrontFacePassStencilOp = 0;
    uint8 bEnableBackFaceStencil = 0;
    uint8 BackFaceStencilTest = 0;
    uint8 BackFaceStencilFailStencilOp = 0;
    uint8 BackFaceDepthFailStencilOp = 0;
    uint8 BackFacePassStencilOp = 0;
    uint8 StencilReadMask = 0;
    uint8 StencilWriteMask = 0;
};

struct FBlendStateInitializerRHI
{
    struct FRenderTarget
    {
        uint8 ColorBlendOp = 0;
        uint8 ColorSrcBlend = 0;
        uint8 ColorDestBlend = 0;
        uint8 AlphaBlendOp = 0;
        uint8 AlphaSrcBlend = 0;
        uint8 AlphaDestBlend = 0;
        // Bit 0 red, 1 green, 2 blue, 3 alpha.
        uint8 ColorWriteMask = 0;
    };
    static constexpr int32 MaxSimultaneousRenderTargets = 8;

    FRenderTarget RenderTargets[MaxSimultaneousRenderTargets];
    bool bUseIndependentRenderTargetBlendStates = false;

    FBlendStateInitializerRHI() = default;
    // Copies the eight entries and turns independent blending on.
    explicit FBlendStateInitializerRHI(const FRenderTarget (&InRenderTargets)[MaxSimultaneousRenderTargets])
        : bUseIndependentRenderTargetBlendStates(true)
    {
        for (int32 Index = 0; Index < MaxSimultaneousRenderTargets; ++Index)
        {
            RenderTargets[Index] = InRenderTargets[Index];
        }
    }
};

// One vertex input. Type is a vertex element type code.
struct FVertexElement
{
    uint8 StreamIndex = 0;
    uint8 Offset = 0;
    uint8 Type = 0;
    uint8 AttributeIndex = 0;
    uint16 Stride = 0;
    uint16 bUseInstanceIndex = 0;

    FVertexElement() = default;
    FVertexElement(uint8 InStreamIndex, uint8 InOffset, uint8 InType, uint8 InAttributeIndex, uint16 InStride, bool bInUseInstanceIndex = false)
        : StreamIndex(InStreamIndex), Offset(InOffset), Type(InType), AttributeIndex(InAttributeIndex), Stride(InStride), bUseInstanceIndex(bInUseInstanceIndex)
    {
    }
};

// At most 16 elements.
typedef TArray<FVertexElement> FVertexDeclarationElementList;

// ------------------------------------------------------------------ regions and parameters

struct FUpdateTextureRegion2D
{
    uint32 DestX = 0;
    uint32 DestY = 0;
    uint32 SrcX = 0;
    uint32 SrcY = 0;
    uint32 Width = 0;
    uint32 Height = 0;
};

struct FUpdateTextureRegion3D
{
    uint32 DestX = 0;
    uint32 DestY = 0;
    uint32 DestZ = 0;
    uint32 SrcX = 0;
    uint32 SrcY = 0;
    uint32 SrcZ = 0;
    uint32 Width = 0;
    uint32 Height = 0;
    uint32 Depth = 0;
};

struct FResolveRect
{
    int32 X1 = -1;
    int32 Y1 = -1;
    int32 X2 = -1;
    int32 Y2 = -1;
};

struct FResolveParams
{
    int32 CubeFace = 0;
    FResolveRect Rect;
    int32 MipIndex = 0;
    int32 SourceArrayIndex = 0;
    int32 DestArrayIndex = 0;
};

// Five 32-bit words, in this order.
struct FReadSurfaceDataFlags
{
    int32 CubeFace = 0;
    int32 CompressionMode = 0;
    uint32 bLinearToGamma = 0;
    float MaxDepthRange = 0.0f;
    uint32 bOutputStencil = 0;
};

// A half-float colour as the read-back operations deliver it.
struct FFloat16Color
{
    uint16 R = 0;
    uint16 G = 0;
    uint16 B = 0;
    uint16 A = 0;
};

struct FRHIRenderTargetView
{
    FRHITexture* Texture = nullptr;
    uint32 MipIndex = 0;
    // -1: every slice.
    uint32 ArraySliceIndex = uint32(-1);
    uint8 LoadAction = 0;
    uint8 StoreAction = 0;
};

// What RHISetRenderTargetsAndClear binds and clears.
struct FRHISetRenderTargetsInfo
{
    static constexpr int32 MaxSimultaneousRenderTargets = 8;
    FRHIRenderTargetView ColorRenderTarget[MaxSimultaneousRenderTargets];
    int32 NumColorRenderTargets = 0;
    bool bClearColor = false;
    FLinearColor ClearColors[MaxSimultaneousRenderTargets];
    FRHITexture* DepthStencilTexture = nullptr;
    bool bClearDepth = false;
    float DepthClearValue = 0.0f;
    bool bClearStencil = false;
    uint32 StencilClearValue = 0;
};

struct FViewportBounds
{
    float TopLeftX = 0.0f;
    float TopLeftY = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    float MinDepth = 0.0f;
    float MaxDepth = 1.0f;
};

struct FTextureMemoryStats
{
    int64 DedicatedVideoMemory = 0;
    int64 DedicatedSystemMemory = 0;
    int64 SharedSystemMemory = 0;
    // -1 when unknown.
    int64 TotalGraphicsMemory = -1;
    // Texture bytes, render targets excluded.
    int64 AllocatedMemorySize = 0;
    int64 TexturePoolSize = 0;
    int32 PendingMemoryAdjustment = 0;
};

struct FScreenResolutionRHI
{
    uint32 Width = 0;
    uint32 Height = 0;
    uint32 RefreshRate = 0;
};

typedef TArray<FScreenResolutionRHI> FScreenResolutionArray;

// One output of a geometry shader with stream output.
struct FStreamOutElement
{
    uint32 Stream = 0;
    const ANSICHAR* SemanticName = nullptr;
    uint32 SemanticIndex = 0;
    uint8 StartComponent = 0;
    uint8 ComponentCount = 0;
    uint8 OutputSlot = 0;
};

typedef TArray<FStreamOutElement> FStreamOutElementList;
