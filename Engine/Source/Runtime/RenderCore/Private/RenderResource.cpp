// The render-resource life cycle, the global resource list and the mip-bias fade.
#include "RenderResource.h"
#include "RenderCorePrivate.h"
#include "RenderingThread.h"

#include "DynamicRHI.h"
#include "RHICommandList.h"
#include "RHIGlobals.h"

#include "CoreGlobals.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/FatalError.h"

float GMipFadingControl = 1.0f;
double CurrentAppTime = 0.0;
FRenderingRealtimeClock GRenderingRealtimeClock;

// Indexed by FadeSetting: 0 picks the first pair, any nonzero setting the second. UpdateMipCount
// divides 1 by speed times mip delta, so a larger speed gives a longer fade.
const FMipFadeSettings GMipFadeSettings[2] = { { 0.3f, 0.1f }, { 2.0f, 1.0f } };

namespace
{
    // Constant-initialised, so resources constructed at static initialisation can link in.
    FRenderResource* GGlobalResourceListHead = nullptr;
}

FRenderResource::~FRenderResource()
{
    // Skipped while a fatal error is reported, because ReleaseResource then returns early and
    // leaves resources initialized.
    if (bInitialized && !GIsCriticalError)
    {
        LowLevelFatalError("Runtime/RenderCore/Private/RenderResource.cpp", 118, TEXT("A FRenderResource was deleted without being released first!"));
    }
}

FRenderResource* FRenderResource::GetGlobalResourceList()
{
    return GGlobalResourceListHead;
}

FRenderResource* GetGlobalResourceList()
{
    return GGlobalResourceListHead;
}

int32 FRenderResource::GetFeatureLevel() const
{
    // Num is resolved against GMaxFeatureLevel on every call, so the result follows the back end
    // active at that moment.
    return FeatureLevel == ERHIFeatureLevel::Num ? GMaxFeatureLevel : FeatureLevel;
}

void FRenderResource::InitResource()
{
    if (bInitialized)
    {
        return;
    }
    // Pushes at the head of an intrusive doubly linked list. PrevLink points at whichever pointer
    // refers to this node (the head or the previous node's NextResource), so removal needs no
    // search.
    NextResource = GGlobalResourceListHead;
    PrevLink = &GGlobalResourceListHead;
    if (NextResource != nullptr)
    {
        // The old head is now reached through this node's NextResource, so its back link moves
        // there.
        NextResource->PrevLink = &NextResource;
    }
    GGlobalResourceListHead = this;
    // Without a back end the resource is only linked and marked initialized; its RHI objects are
    // not created here.
    if (GRenderInterfaceInitialized.load())
    {
        InitDynamicRHI();
        InitRHI();
    }
    bInitialized = true;
}

void FRenderResource::ReleaseResource()
{
    if (GIsCriticalError || !bInitialized)
    {
        return;
    }
    if (GRenderInterfaceInitialized.load())
    {
        // Released in the reverse of the order InitResource creates them.
        ReleaseRHI();
        ReleaseDynamicRHI();
    }
    *PrevLink = NextResource;
    if (NextResource != nullptr)
    {
        NextResource->PrevLink = PrevLink;
    }
    NextResource = nullptr;
    PrevLink = nullptr;
    bInitialized = false;
}

void FRenderResource::UpdateRHI()
{
    // Releases and re-creates in the same orders as ReleaseResource and InitResource, keeping the
    // list link; a resource that is not initialized, or has no back end, is left alone.
    if (bInitialized && GRenderInterfaceInitialized.load())
    {
        ReleaseRHI();
        ReleaseDynamicRHI();
        InitDynamicRHI();
        InitRHI();
    }
}

void EnqueueInitResource(FRenderResource* Resource)
{
    // The lambda holds a raw pointer, so the resource must stay alive until the queued command has
    // run.
    EnqueueRenderCommand([Resource] { Resource->InitResource(); });
}

void EnqueueReleaseResource(FRenderResource* Resource)
{
    EnqueueRenderCommand([Resource] { Resource->ReleaseResource(); });
}

void EnqueueUpdateRHI(FRenderResource* Resource)
{
    EnqueueRenderCommand([Resource] { Resource->UpdateRHI(); });
}

void ReleaseResourceAndWait(FRenderResource* Resource)
{
    EnqueueReleaseResource(Resource);
    // When rendering is threaded, the flush waits on a fence placed behind the queued release, so
    // the caller may destroy the resource after this returns.
    FlushRenderingCommands();
}

// ------------------------------------------------------------------ texture kinds

void FTexture::ReleaseRHI()
{
    TextureRHI.SafeRelease();
    SamplerStateRHI.SafeRelease();
    DeferredPassSamplerStateRHI.SafeRelease();
}

void FTextureReference::InitRHI()
{
    // Hands the RHI the address of this object's LastRenderTime container.
    TextureReferenceRHI = RHICreateTextureReference(&LastRenderTime);
}

void FTextureReference::BeginInitOnGameThread()
{
    // Set before queuing, so game-thread checks see the reference as initialized while its RHI
    // initialisation may still be pending.
    bInitializedOnGameThread = true;
    EnqueueInitResource(this);
}

void FTextureReference::BeginReleaseOnGameThread()
{
    EnqueueReleaseResource(this);
    // Cleared only after the release is queued; the release itself may not have run yet.
    bInitializedOnGameThread = false;
}

// ------------------------------------------------------------------ mip fade

float FMipLevelFade::CalcMipBias() const
{
    // A negative control turns fading off, giving no bias.
    if (GMipFadingControl < 0.0f)
    {
        return 0.0f;
    }
    // Time is the fade's progress: 0 at StartTime, 1 at its end. Example: BiasOffset 2,
    // MipCountDelta 2, rate 0.25 and 2 s elapsed give Time 0.5 and bias 2 - 2 * 0.5 = 1; from Time
    // 1 on, the bias stays at BiasOffset - MipCountDelta.
    const float Time = (float(GRenderingRealtimeClock.GetCurrentTime()) - StartTime) * MipCountFadingRate;
    return BiasOffset - MipCountDelta * (Time < 1.0f ? Time : 1.0f);
}

bool FMipLevelFade::IsFading() const
{
    // A zero rate means no fade was started, whatever StartTime holds.
    if (MipCountFadingRate == 0.0f)
    {
        return false;
    }
    const float Time = (float(GRenderingRealtimeClock.GetCurrentTime()) - StartTime) * MipCountFadingRate;
    return Time < 1.0f;
}

void FMipLevelFade::UpdateMipCount(float ActualMipCount, float TargetMipCount, double LastRenderTime, int32 FadeSetting)
{
    // Snaps to the actual mip count with no bias on the first update (TotalMipCount 0), when the
    // texture was last rendered 0.5 s or more before CurrentAppTime, or when fading is off.
    if (TotalMipCount == 0.0f || CurrentAppTime - LastRenderTime >= 0.5 || GMipFadingControl < 0.0f)
    {
        TotalMipCount = ActualMipCount;
        MipCountDelta = 0.0f;
        MipCountFadingRate = 0.0f;
        StartTime = float(GRenderingRealtimeClock.GetCurrentTime());
        BiasOffset = 0.0f;
        return;
    }
    const auto NearlyEqual = [](float A, float B) { return (A > B ? A - B : B - A) <= 1e-8f; };
    // TotalMipCount - BiasOffset + MipCountDelta is the mip count the running fade ends at;
    // nothing changes when both the actual count and that end point are the same.
    if (NearlyEqual(TotalMipCount, ActualMipCount) && NearlyEqual(TargetMipCount, TotalMipCount - BiasOffset + MipCountDelta))
    {
        return;
    }

    // The mip count shown right now, clamped to 0..ActualMipCount, becomes the start of the new
    // fade.
    float CurrentMipCount = TotalMipCount - CalcMipBias();
    CurrentMipCount = CurrentMipCount < 0.0f ? 0.0f : (CurrentMipCount > ActualMipCount ? ActualMipCount : CurrentMipCount);

    StartTime = float(GRenderingRealtimeClock.GetCurrentTime());
    TotalMipCount = ActualMipCount;
    MipCountDelta = TargetMipCount - CurrentMipCount;

    if ((MipCountDelta > 0.0f ? MipCountDelta : -MipCountDelta) < 1e-8f)
    {
        MipCountDelta = 0.0f;
        MipCountFadingRate = 0.0f;
        BiasOffset = 0.0f;
        return;
    }
    const FMipFadeSettings& Settings = GMipFadeSettings[FadeSetting != 0 ? 1 : 0];
    // Makes the bias at Time 0 equal Actual - Current, so the shown count does not jump. Example:
    // Actual 10, Current 8, Target 10, setting 1: delta 2, BiasOffset 2, rate 1 / (2.0 * 2) =
    // 0.25, so the bias falls from 2 to 0 over 4 s.
    BiasOffset = ActualMipCount - CurrentMipCount;
    // Both branches give a positive rate, since fade-outs negate their negative delta.
    MipCountFadingRate = MipCountDelta > 0.0f ? 1.0f / (Settings.FadeInSpeed * MipCountDelta) : -1.0f / (Settings.FadeOutSpeed * MipCountDelta);
}

// ------------------------------------------------------------------ the rest

bool IsSimpleDynamicLightingEnabled()
{
    // The lookup runs once, on the first call, and its result, null included, is kept for every
    // later call.
    static IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(TEXT("r.SimpleDynamicLighting"));
    return Variable != nullptr && Variable->GetIntValue() != 0;
}
