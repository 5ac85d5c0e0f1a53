// The built-in textures, the white colour vertex buffer and the position declarations that
// many renderers share. Each is created at static initialisation; with no back end yet that
// only links it into the global list, and the back end's Init gives it its RHI objects.
#include "RenderResource.h"

#include "DynamicRHI.h"
#include "RHICommandList.h"
#include "RHIGlobals.h"
#include "RHITypes.h"

#include <cstring>

namespace
{
    // Flags the built-in textures carry; no back end reads them.
    constexpr uint32 BuiltInTextureFlags = 0x8;

    // Each built-in texture calls this for its own SamplerStateRHI, so all of them are sampled
    // with the same settings.
    FRHISamplerStateRef CreateBuiltInSampler()
    {
        FSamplerStateInitializerRHI Initializer;
        Initializer.Filter = 0;
        Initializer.AddressU = 0;
        Initializer.AddressV = 0;
        Initializer.AddressW = 0;
        Initializer.MaxMipLevel = 3.4028235e+38f;
        return RHICreateSamplerState(Initializer);
    }

    // A lock may hand back null, and then nothing is written. Four bytes are copied whatever the
    // row stride, which covers the single texel of these textures.
    void WriteTexel(void* Destination, uint32 Texel)
    {
        if (Destination != nullptr)
        {
            std::memcpy(Destination, &Texel, sizeof(Texel));
        }
    }

    // A 1 x 1 texture of one colour (B, G, R, A packed as 0xAARRGGBB).
    class FColoredTexture : public FTexture
    {
    public:
        explicit FColoredTexture(uint32 InTexel) : Texel(InTexel) {}

        void InitRHI() override
        {
            FRHIResourceCreateInfo CreateInfo;
            // One texel, one mip and one sample; TextureRHI keeps the reference after Texture2D
            // goes out of scope.
            FRHITexture2DRef Texture2D = RHICreateTexture2D(1, 1, PF_B8G8R8A8, 1, 1, BuiltInTextureFlags, CreateInfo);
            TextureRHI = Texture2D.GetReference();
            // The immediate list is flushed before each lock, here and in the textures below, so
            // the lock comes after commands already recorded.
            GetImmediateRHICommandList().ImmediateFlush();
            uint32 Stride = 0;
            // The reported stride is not needed for a single texel.
            WriteTexel(RHILockTexture2D(Texture2D, 0, RLM_WriteOnly, Stride, false), Texel);
            RHIUnlockTexture2D(Texture2D, 0, false);
            SamplerStateRHI = CreateBuiltInSampler();
        }
        uint32 GetSizeX() const override { return 1; }
        uint32 GetSizeY() const override { return 1; }

    private:
        uint32 Texel;
    };

    // The volume texture's single texel, handed over as initial data.
    class FSingleTexelBulkData final : public FResourceBulkDataInterface
    {
    public:
        // The bulk data is a local of InitRHI, so the texture must take the texel during
        // RHICreateTexture3D; Discard has nothing to free.
        const void* GetResourceBulkData() const override { return &Texel; }
        uint32 GetResourceBulkDataSize() const override { return sizeof(Texel); }
        void Discard() override {}

        uint32 Texel = 0;
    };

    class FBlackVolumeTexture : public FTexture
    {
    public:
        void InitRHI() override
        {
            // Below ES3_1 no volume texture is made and TextureRHI stays unset.
            if (GetFeatureLevel() < ERHIFeatureLevel::ES3_1)
            {
                return;
            }
            FSingleTexelBulkData BulkData;
            FRHIResourceCreateInfo CreateInfo(&BulkData);
            FRHITexture3DRef Texture3D = RHICreateTexture3D(1, 1, 1, PF_B8G8R8A8, 1, BuiltInTextureFlags, CreateInfo);
            TextureRHI = Texture3D.GetReference();
            SamplerStateRHI = CreateBuiltInSampler();
        }
        uint32 GetSizeX() const override { return 1; }
        uint32 GetSizeY() const override { return 1; }
    };

    class FBlackArrayTexture : public FTexture
    {
    public:
        void InitRHI() override
        {
            // The array texture is likewise skipped below SM4.
            if (GetFeatureLevel() < ERHIFeatureLevel::SM4)
            {
                return;
            }
            FRHIResourceCreateInfo CreateInfo;
            FRHITexture2DArrayRef TextureArray = RHICreateTexture2DArray(1, 1, 1, PF_B8G8R8A8, 1, BuiltInTextureFlags, CreateInfo);
            TextureRHI = TextureArray.GetReference();
            GetImmediateRHICommandList().ImmediateFlush();
            uint32 Stride = 0;
            WriteTexel(RHILockTexture2DArray(TextureArray, 0, 0, RLM_WriteOnly, Stride, false), 0);
            RHIUnlockTexture2DArray(TextureArray, 0, 0, false);
            SamplerStateRHI = CreateBuiltInSampler();
        }
        uint32 GetSizeX() const override { return 1; }
        uint32 GetSizeY() const override { return 1; }
    };

    // A cube (or a one-slice cube array) whose six faces hold one colour.
    class FColoredCubeTexture : public FTexture
    {
    public:
        FColoredCubeTexture(uint32 InTexel, bool bInArray) : Texel(InTexel), bArray(bInArray) {}

        void InitRHI() override
        {
            // Only the cube array is gated, at SM5; the plain cube is made at every feature level.
            if (bArray && GetFeatureLevel() < ERHIFeatureLevel::SM5)
            {
                return;
            }
            FRHIResourceCreateInfo CreateInfo;
            // The array form is one slice of one cube and carries the built-in flags; the plain
            // cube passes flags of 0.
            FRHITextureCubeRef TextureCube = bArray ? RHICreateTextureCubeArray(1, 1, PF_B8G8R8A8, 1, BuiltInTextureFlags, CreateInfo)
                                                    : RHICreateTextureCube(1, PF_B8G8R8A8, 1, 0, CreateInfo);
            TextureRHI = TextureCube.GetReference();
            GetImmediateRHICommandList().ImmediateFlush();
            // The faces are locked and filled one at a time, each at mip 0 of slice 0.
            for (uint32 Face = 0; Face < 6; ++Face)
            {
                uint32 Stride = 0;
                WriteTexel(RHILockTextureCubeFace(TextureCube, Face, 0, 0, RLM_WriteOnly, Stride, false), Texel);
                RHIUnlockTextureCubeFace(TextureCube, Face, 0, 0, false);
            }
            SamplerStateRHI = CreateBuiltInSampler();
        }
        uint32 GetSizeX() const override { return 1; }
        uint32 GetSizeY() const override { return 1; }

    private:
        uint32 Texel;
        bool bArray;
    };

    // Mip i is filled with colour i of the table (alpha 0), so mip selection shows on screen.
    class FMipColorTexture : public FTexture
    {
    public:
        // 2048 >> 11 is 1, so the 12 mips run from 2048 x 2048 down to a single texel.
        static constexpr uint32 NumMips = 12;
        static constexpr uint32 TextureSize = 2048;

        void InitRHI() override
        {
            static const uint8 MipColors[NumMips][3] = {
                { 255, 130, 0 }, { 255, 0, 0 }, { 255, 0, 255 }, { 60, 60, 255 }, { 0, 170, 170 }, { 0, 255, 200 },
                { 0, 255, 0 }, { 160, 255, 40 }, { 255, 255, 0 }, { 200, 200, 0 }, { 200, 200, 200 }, { 80, 80, 80 },
            };
            FRHIResourceCreateInfo CreateInfo;
            FRHITexture2DRef Texture2D = RHICreateTexture2D(TextureSize, TextureSize, PF_B8G8R8A8, NumMips, 1, BuiltInTextureFlags, CreateInfo);
            TextureRHI = Texture2D.GetReference();
            GetImmediateRHICommandList().ImmediateFlush();
            for (uint32 Mip = 0; Mip < NumMips; ++Mip)
            {
                uint32 Stride = 0;
                uint8* Data = static_cast<uint8*>(RHILockTexture2D(Texture2D, Mip, RLM_WriteOnly, Stride, false));
                // Mip 3, for example, is 256 x 256.
                const uint32 MipSize = TextureSize >> Mip;
                // A back end without row strides (0) gets tightly packed rows.
                const uint32 RowStride = Stride != 0 ? Stride : MipSize * 4;
                // Red, green and blue go into the low three bytes and the alpha byte stays 0; the
                // first entry gives 0x00FF8200.
                const uint32 Texel = (uint32(MipColors[Mip][0]) << 16) | (uint32(MipColors[Mip][1]) << 8) | uint32(MipColors[Mip][2]);
                // If the lock gives no memory, the mip is left unwritten but is still unlocked.
                for (uint32 Y = 0; Data != nullptr && Y < MipSize; ++Y)
                {
                    uint8* Row = Data + SIZE_T(Y) * RowStride;
                    for (uint32 X = 0; X < MipSize; ++X)
                    {
                        // memcpy writes the texel without assuming the row pointer is 4-byte
                        // aligned.
                        std::memcpy(Row + X * 4, &Texel, 4);
                    }
                }
                RHIUnlockTexture2D(Texture2D, Mip, false);
            }
            SamplerStateRHI = CreateBuiltInSampler();
        }
        uint32 GetSizeX() const override { return TextureSize; }
        uint32 GetSizeY() const override { return TextureSize; }
    };

    class FWhiteColorVertexBuffer : public FVertexBuffer
    {
    public:
        void InitRHI() override
        {
            FRHIResourceCreateInfo CreateInfo;
            // Usage 0x801: bits no back end here reads.
            VertexBufferRHI = RHICreateVertexBuffer(sizeof(uint32), 0x801, CreateInfo);
            GetImmediateRHICommandList().ImmediateFlush();
            // The single vertex colour has every byte at its maximum.
            WriteTexel(RHILockVertexBuffer(VertexBufferRHI, 0, sizeof(uint32), RLM_WriteOnly), 0xFFFFFFFFu);
            RHIUnlockVertexBuffer(VertexBufferRHI);
        }
    };

    class FPositionVertexDeclaration : public FRenderResource
    {
    public:
        FPositionVertexDeclaration(uint8 InElementType, uint16 InStride) : ElementType(InElementType), Stride(InStride) {}

        void InitRHI() override
        {
            FVertexDeclarationElementList Elements;
            // This one element, with the type and stride from the constructor, makes up the whole
            // declaration.
            Elements.Add(FVertexElement(0, 0, ElementType, 0, Stride, false));
            VertexDeclarationRHI = RHICreateVertexDeclaration(Elements);
        }
        // Only the declaration is released; the element type and stride stay, so InitRHI can build
        // it again.
        void ReleaseRHI() override { VertexDeclarationRHI.SafeRelease(); }

        FRHIVertexDeclarationRef VertexDeclarationRHI;

    private:
        uint8 ElementType;
        uint16 Stride;
    };

    TGlobalRenderResource<FColoredTexture> BlackTexture(0xFF000000u);
    TGlobalRenderResource<FColoredTexture> WhiteTexture(0xFFFFFFFFu);
    TGlobalRenderResource<FBlackVolumeTexture> BlackVolumeTexture;
    TGlobalRenderResource<FBlackArrayTexture> BlackArrayTexture;
    // The cube array is filled with 0 rather than 0xFF000000, so unlike the black cube its alpha
    // is 0 as well.
    TGlobalRenderResource<FColoredCubeTexture> BlackCubeArrayTexture(0u, true);
    TGlobalRenderResource<FColoredCubeTexture> BlackTextureCube(0xFF000000u, false);
    TGlobalRenderResource<FColoredCubeTexture> WhiteTextureCube(0xFFFFFFFFu, false);
    TGlobalRenderResource<FWhiteColorVertexBuffer> WhiteColorVertexBuffer;
    // Strides of 12 and 16 bytes per vertex; the element types are passed through unchanged.
    TGlobalRenderResource<FPositionVertexDeclaration> Vector3VertexDeclaration(uint8(3), uint16(12));
    TGlobalRenderResource<FPositionVertexDeclaration> Vector4VertexDeclaration(uint8(4), uint16(16));

    // Created now, initialised by its first user; released at exit if it was.
    struct FMipColorTextureHolder
    {
        // Unlike the resources above, the texture is held directly and not through
        // TGlobalRenderResource, so only this destructor ties it to shutdown.
        FMipColorTexture Texture;
        ~FMipColorTextureHolder() { Texture.ReleaseResource(); }
    } MipColorTexture;
}

// These globals point at this file's static objects and stay valid until static destruction; a
// gated texture may still have no TextureRHI.
FTexture* GBlackTexture = &BlackTexture;
FTexture* GWhiteTexture = &WhiteTexture;
FTexture* GBlackVolumeTexture = &BlackVolumeTexture;
FTexture* GBlackArrayTexture = &BlackArrayTexture;
FTexture* GBlackCubeArrayTexture = &BlackCubeArrayTexture;
FTexture* GBlackTextureCube = &BlackTextureCube;
FTexture* GWhiteTextureCube = &WhiteTextureCube;
FTexture* GMipColorTexture = &MipColorTexture.Texture;
FVertexBuffer* GWhiteColorVertexBuffer = &WhiteColorVertexBuffer;

FRHIVertexDeclaration* GetVector3VertexDeclaration()
{
    // The declaration's reference holds the object, and this raw pointer adds no reference of its
    // own, so it must not be kept past ReleaseRHI.
    return Vector3VertexDeclaration.VertexDeclarationRHI;
}

FRHIVertexDeclaration* GetVector4VertexDeclaration()
{
    return Vector4VertexDeclaration.VertexDeclarationRHI;
}
