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
    TMap<FBoundShaderStateCacheKey, FBoundShaderStateCacheLink*>& GetBoundShaderStateCache()
    {
        static TMap<FBoundShaderStateCacheKey, FBoundShaderStateCacheLink*>* Cache = new TMap<FBoundShaderStateCacheKey, FBoundShaderStateCacheLink*>();
        return *Cache;
    }

    uint32 HashReference(const void* Pointer)
    {
        return HashCombine(uint32(UPTRINT(Pointer)), 0);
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
    GetBoundShaderStateCache().Add(Key, this);
}

FBoundShaderStateCacheLink::~FBoundShaderStateCacheLink()
{
    TMap<FBoundShaderStateCacheKey, FBoundShaderStateCacheLink*>& Cache = GetBoundShaderStateCache();
    FBoundShaderStateCacheLink** Found = Cache.Find(Key);
    // A later link with equal inputs may have replaced this one; leave that one in place.
    if (Found != nullptr && *Found == this)
    {
        Cache.Remove(Key);
    }
}

FBoundShaderStateCacheLink* FindCachedBoundShaderState(FRHIVertexDeclaration* VertexDeclaration, FRHIVertexShader* VertexShader,
    FRHIPixelShader* PixelShader, FRHIHullShader* HullShader, FRHIDomainShader* DomainShader, FRHIGeometryShader* GeometryShader)
{
    const FBoundShaderStateCacheKey Key(VertexDeclaration, VertexShader, HullShader, DomainShader, PixelShader, GeometryShader);
    FBoundShaderStateCacheLink** Found = GetBoundShaderStateCache().Find(Key);
    return Found != nullptr ? *Found : nullptr;
}

int32 GetNumCachedBoundShaderStates()
{
    return GetBoundShaderStateCache().Num();
}
