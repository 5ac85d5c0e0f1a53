// The bound-shader-state cache: live bound shader states by their six inputs.
//
// The cache does not own the states: each state owns its link, and the link leaves the cache
// when the state is destroyed. The map is never freed, so links destroyed late at exit still
// find it.
#include "RHICommandList.h"

#include "Containers/Map.h"
#include "Templates/TypeHash.h"

namespace
{
    uint32 HashReference(const void* Pointer)
    {
        return HashCombine(uint32(UPTRINT(Pointer)), 0);
    }

    // The six inputs by address: the references themselves live in each link's key, so the
    // cache adds none of its own.
    struct FRawKey
    {
        const void* Inputs[6];

        explicit FRawKey(const FBoundShaderStateCacheKey& Key)
            : Inputs{ Key.VertexDeclaration.GetReference(), Key.VertexShader.GetReference(), Key.HullShader.GetReference(),
                      Key.DomainShader.GetReference(), Key.PixelShader.GetReference(), Key.GeometryShader.GetReference() }
        {
        }

        bool operator==(const FRawKey& Other) const
        {
            for (int32 Index = 0; Index < 6; ++Index)
            {
                if (Inputs[Index] != Other.Inputs[Index])
                {
                    return false;
                }
            }
            return true;
        }

        friend uint32 GetTypeHash(const FRawKey& Key)
        {
            uint32 Hash = 0;
            for (const void* Input : Key.Inputs)
            {
                Hash ^= HashReference(Input);
            }
            return Hash;
        }
    };

    TMap<FRawKey, FBoundShaderStateCacheLink*>& GetBoundShaderStateCache()
    {
        static TMap<FRawKey, FBoundShaderStateCacheLink*>* Cache = new TMap<FRawKey, FBoundShaderStateCacheLink*>();
        return *Cache;
    }
}

uint32 GetTypeHash(const FBoundShaderStateCacheKey& Key)
{
    return HashReference(Key.VertexDeclaration.GetReference()) ^ HashReference(Key.VertexShader.GetReference())
        ^ HashReference(Key.HullShader.GetReference()) ^ HashReference(Key.DomainShader.GetReference())
        ^ HashReference(Key.PixelShader.GetReference()) ^ HashReference(Key.GeometryShader.GetReference());
}

FBoundShaderStateCacheLink::FBoundShaderStateCacheLink(FRHIVertexDeclaration* InVertexDeclaration, FRHIVertexShader* InVertexShader,
    FRHIPixelShader* InPixelShader, FRHIHullShader* InHullShader, FRHIDomainShader* InDomainShader, FRHIGeometryShader* InGeometryShader,
    FRHIBoundShaderState* InBoundShaderState)
    : BoundShaderState(InBoundShaderState)
    , Key(InVertexDeclaration, InVertexShader, InHullShader, InDomainShader, InPixelShader, InGeometryShader)
{
    GetBoundShaderStateCache().Add(FRawKey(Key), this);
}

FBoundShaderStateCacheLink::~FBoundShaderStateCacheLink()
{
    TMap<FRawKey, FBoundShaderStateCacheLink*>& Cache = GetBoundShaderStateCache();
    FBoundShaderStateCacheLink** Found = Cache.Find(FRawKey(Key));
    // A later link with equal inputs may have replaced this one; leave that one in place.
    if (Found != nullptr && *Found == this)
    {
        Cache.Remove(FRawKey(Key));
    }
}

FBoundShaderStateCacheLink* FindCachedBoundShaderState(FRHIVertexDeclaration* VertexDeclaration, FRHIVertexShader* VertexShader,
    FRHIPixelShader* PixelShader, FRHIHullShader* HullShader, FRHIDomainShader* DomainShader, FRHIGeometryShader* GeometryShader)
{
    const FBoundShaderStateCacheKey Key(VertexDeclaration, VertexShader, HullShader, DomainShader, PixelShader, GeometryShader);
    FBoundShaderStateCacheLink** Found = GetBoundShaderStateCache().Find(FRawKey(Key));
    return Found != nullptr ? *Found : nullptr;
}

int32 GetNumCachedBoundShaderStates()
{
    return GetBoundShaderStateCache().Num();
}
