// The Engine module's console variables, registered while static initializers run.
//
// Int and float variables that code reads often are TConsoleVariableRegistrant holders: read
// them through the holder (GetValueOnGameThread, GetValueOnRenderThread), never by name.
// Bound variables keep their value in the G globals below, which their readers use directly.
// The string variables, the bound ones and "net.ContextDebug" and "p.AllowCachedOverlaps" are
// FConsoleObjectRegistrant holders read through their console object.
#pragma once

#include "CoreTypes.h"
#include "HAL/ConsoleObjectRegistrant.h"

// Globals of the bound variables: rendering ("r.").
extern int32 GAllowPointLightCubemapShadows;
// Plain storage of a bound variable, as is every global in this block. Readers use it directly,
// and a value set at the console lands here rather than in a typed holder.
extern int32 GAOAsyncBuildQueue;
// Float-valued, as are GMaxCSMRadiusToAllowPerObjectShadows, GFXGPUCollisionDepthBounds and
// GFXParticleSlackGPU. The other bound globals are int32, so a reader must use the declared type.
extern float GCatmullRomEndParamOffset;
extern int32 GCreateShadersOnLoad;
extern int32 GDumpShaderDebugInfo;
extern float GMaxCSMRadiusToAllowPerObjectShadows;
extern int32 GMaxGPUSkinCacheElementsPerFrame;
extern int32 GParticleLODBias;
extern int32 GSkeletalMeshLODBias;
extern int32 GSkinCaching;

// Globals of the bound variables: particle effects ("FX.").
extern int32 GFXAllowAsyncTick;
// The twelve FX globals pair with the twelve FX variables below that are FConsoleObjectRegistrant
// holders. CVarFXTestGPUSort is the only FX variable with a typed holder and no global.
extern int32 GFXAllowCulling;
extern int32 GFXAllowGPUSorting;
extern int32 GFXFreezeGPUSimulation;
extern int32 GFXFreezeParticleSimulation;
extern float GFXGPUCollisionDepthBounds;
extern int32 GFXGPUSpawnWarningThreshold;
extern int32 GFXMaxCPUParticlesPerEmitter;
extern int32 GFXMaxGPUParticlesSpawnedPerFrame;
extern int32 GFXMaxParticleTilePreAllocation;
extern float GFXParticleSlackGPU;
extern int32 GFXVisualizeGPUSimulation;

namespace EngineConsoleVariables
{
    // Rendering variables ("r.").
    extern FConsoleObjectRegistrant CVarRAllowPointLightCubemapShadows;
    // A typed float holder. Rendering variables may be read from either thread, each thread
    // through its own getter, and the getter returns float here and int32 for the int32 holders
    // around it.
    extern TConsoleVariableRegistrant<float> CVarRAmbientOcclusionFadeRadiusScale;
    // Bound: its value lives in GAOAsyncBuildQueue above. The registrant serves the console, and
    // the global serves the code that reads the value.
    extern FConsoleObjectRegistrant CVarRAOAsyncBuildQueue;
    extern TConsoleVariableRegistrant<int32> CVarRAtmosphere;
    extern TConsoleVariableRegistrant<int32> CVarRBlackBorders;
    extern TConsoleVariableRegistrant<int32> CVarRBufferVisualizationDumpFrames;
    extern TConsoleVariableRegistrant<int32> CVarRBufferVisualizationDumpFramesAsHDR;
    extern FConsoleObjectRegistrant CVarRCatmullRomEndParamOffset;
    // The rendering block has twelve FConsoleObjectRegistrant holders and ten bound globals, which
    // leaves two: this one and CVarRSetRes. Neither has a global, so their value is only reachable
    // through the console object.
    extern FConsoleObjectRegistrant CVarRCompileMaterialsForShaderFormat;
    extern FConsoleObjectRegistrant CVarRCreateShadersOnLoad;
    extern TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAmbientOcclusion;
    extern TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAmbientOcclusionStaticFraction;
    extern TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAntiAliasing;
    extern TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAutoExposure;
    extern TConsoleVariableRegistrant<int32> CVarRDefaultFeatureBloom;
    extern TConsoleVariableRegistrant<int32> CVarRDefaultFeatureLensFlare;
    extern TConsoleVariableRegistrant<int32> CVarRDefaultFeatureMotionBlur;
    extern TConsoleVariableRegistrant<float> CVarRDepthOfFieldNearBlurSizeThreshold;
    extern FConsoleObjectRegistrant CVarRDumpShaderDebugInfo;
    extern TConsoleVariableRegistrant<int32> CVarRHighQualityLightMaps;
    extern FConsoleObjectRegistrant CVarRMaxCSMRadiusToAllowPerObjectShadows;
    extern FConsoleObjectRegistrant CVarRMaxGPUSkinCacheElementsPerFrame;
    extern TConsoleVariableRegistrant<int32> CVarRMaxQualityMode;
    extern TConsoleVariableRegistrant<float> CVarRMipMapLODBias;
    extern TConsoleVariableRegistrant<float> CVarRMotionBlurMax;
    extern TConsoleVariableRegistrant<float> CVarRMotionBlurScale;
    extern TConsoleVariableRegistrant<int32> CVarROneFrameThreadLag;
    extern FConsoleObjectRegistrant CVarRParticleLODBias;
    extern TConsoleVariableRegistrant<float> CVarRSceneColorFringeMax;
    // One of the two rendering console objects with no G global. A reader gets its value from the
    // registered console object, not from a getter on the holder.
    extern FConsoleObjectRegistrant CVarRSetRes;
    extern TConsoleVariableRegistrant<int32> CVarRShadersKeepDebugInfo;
    extern TConsoleVariableRegistrant<int32> CVarRShadersOptimize;
    extern TConsoleVariableRegistrant<int32> CVarRShadowUnbuiltNumWholeSceneDynamicShadowCascades;
    extern TConsoleVariableRegistrant<float> CVarRShadowUnbuiltWholeSceneDynamicShadowRadius;
    extern FConsoleObjectRegistrant CVarRSkeletalMeshLODBias;
    extern FConsoleObjectRegistrant CVarRSkinCaching;
    extern TConsoleVariableRegistrant<float> CVarRStreamingBoost;
    extern TConsoleVariableRegistrant<float> CVarRStreamingMipBias;
    extern TConsoleVariableRegistrant<int32> CVarRStreamingPoolSize;
    extern TConsoleVariableRegistrant<int32> CVarRStreamingUseFixedPoolSize;
    extern TConsoleVariableRegistrant<int32> CVarRTextureStreaming;
    extern TConsoleVariableRegistrant<int32> CVarRVirtualTexture;

    // Physics ("p."), networking ("net."), demo ("demo."), frame time ("t."), animation ("lod.", "a.")
    // and the unprefixed tick and diagnostic variables. None has a rendering-thread copy.
    extern TConsoleVariableRegistrant<int32> CVarAllowAsyncComponentTicks;
    // Since this block has no rendering-thread copy, GetValueOnGameThread is the getter for each
    // typed holder in it.
    extern TConsoleVariableRegistrant<int32> CVarAllowAsyncRenderThreadUpdates;
    extern TConsoleVariableRegistrant<int32> CVarAllowConcurrentTickQueue;
    extern TConsoleVariableRegistrant<int32> CVarCauseHitches;
    extern TConsoleVariableRegistrant<int32> CVarDumpCopyPropertiesForUnrelatedObjects;
    extern TConsoleVariableRegistrant<int32> CVarLogTicks;
    extern TConsoleVariableRegistrant<int32> CVarAParallelAnimEvaluation;
    extern TConsoleVariableRegistrant<float> CVarDemoRecordHz;
    extern TConsoleVariableRegistrant<float> CVarDemoTimeDilation;
    extern TConsoleVariableRegistrant<float> CVarLodTemporalLag;
    extern TConsoleVariableRegistrant<int32> CVarNetAllowAsyncLoading;
    extern TConsoleVariableRegistrant<int32> CVarNetAllowPropertySkipping;
    // Neither bound nor typed. Like CVarPAllowCachedOverlaps, it is read by asking its console
    // object for a value of the wanted type.
    extern FConsoleObjectRegistrant CVarNetContextDebug;
    extern TConsoleVariableRegistrant<int32> CVarNetDoPropertyChecksum;
    extern TConsoleVariableRegistrant<int32> CVarNetDormancyDraw;
    extern TConsoleVariableRegistrant<float> CVarNetDormancyDrawCullDistance;
    extern TConsoleVariableRegistrant<int32> CVarNetDormancyEnable;
    extern TConsoleVariableRegistrant<int32> CVarNetDormancyValidate;
    extern TConsoleVariableRegistrant<int32> CVarNetIgnorePackageMismatch;
    extern TConsoleVariableRegistrant<int32> CVarNetMaxPlayersOverride;
    extern TConsoleVariableRegistrant<int32> CVarNetReliableDebug;
    // The other console-object holder of this block. No global stands behind it, so each read goes
    // through the console object.
    extern FConsoleObjectRegistrant CVarPAllowCachedOverlaps;
    extern TConsoleVariableRegistrant<int32> CVarPAPEXMaxDestructibleDynamicChunkCount;
    extern TConsoleVariableRegistrant<int32> CVarPAPEXMaxDestructibleDynamicChunkIslandCount;
    extern TConsoleVariableRegistrant<int32> CVarPBAPEXSortDynamicChunksByBenefit;
    // Float holder, as are the other physics tolerance, offset, scale and shrink variables. The
    // "p." variables with integer settings are int32 holders.
    extern TConsoleVariableRegistrant<float> CVarPBounceThresholdVelocity;
    extern TConsoleVariableRegistrant<float> CVarPConstraintDampingScale;
    extern TConsoleVariableRegistrant<float> CVarPConstraintStiffnessScale;
    extern TConsoleVariableRegistrant<float> CVarPContactOffsetFactor;
    extern TConsoleVariableRegistrant<float> CVarPEncroachEpsilon;
    extern TConsoleVariableRegistrant<float> CVarPInitialOverlapTolerance;
    extern TConsoleVariableRegistrant<float> CVarPMaxContactOffset;
    extern TConsoleVariableRegistrant<int32> CVarPNetEnableMoveCombining;
    extern TConsoleVariableRegistrant<float> CVarPNetProxyShrinkHalfHeight;
    extern TConsoleVariableRegistrant<float> CVarPNetProxyShrinkRadius;
    extern TConsoleVariableRegistrant<float> CVarPPenetrationPullbackDistance;
    extern TConsoleVariableRegistrant<float> CVarPToleranceScale_Length;
    extern TConsoleVariableRegistrant<float> CVarPToleranceScale_Mass;
    extern TConsoleVariableRegistrant<float> CVarPToleranceScale_Speed;
    // The two frame-time float holders. CVarTUnsteadyFPS below is an int32 holder, so its getter
    // returns an integer.
    extern TConsoleVariableRegistrant<float> CVarTHitchThreshold;
    extern TConsoleVariableRegistrant<float> CVarTMaxFPS;
    extern TConsoleVariableRegistrant<int32> CVarTUnsteadyFPS;

    // Particle effects ("FX.", all cheats, twelve bound to globals of the particle code), foliage,
    // GPU sort and the scalability group levels ("sg.").
    extern TConsoleVariableRegistrant<int32> CVarFoliageCullAll;
    // Foliage variables mix holder types. CVarFoliageGuardBand, CVarFoliageLODDistanceScale,
    // CVarFoliageMinimumScreenSize and CVarFoliageOrthoGuardBand are float, and the rest are
    // int32.
    extern TConsoleVariableRegistrant<int32> CVarFoliageDisableCull;
    extern TConsoleVariableRegistrant<int32> CVarFoliageDitheredLOD;
    extern TConsoleVariableRegistrant<int32> CVarFoliageForceLOD;
    extern TConsoleVariableRegistrant<float> CVarFoliageGuardBand;
    extern TConsoleVariableRegistrant<float> CVarFoliageLODDistanceScale;
    extern TConsoleVariableRegistrant<int32> CVarFoliageMaxTrianglesToRender;
    extern TConsoleVariableRegistrant<float> CVarFoliageMinimumScreenSize;
    extern TConsoleVariableRegistrant<float> CVarFoliageOrthoGuardBand;
    extern TConsoleVariableRegistrant<int32> CVarFoliageSplitFactor;
    // Bound to GFXAllowAsyncTick. The FX console-object holders from here through
    // CVarFXVisualizeGPUSimulation each pair with the FX global of the same suffix, except
    // CVarFXTestGPUSort.
    extern FConsoleObjectRegistrant CVarFXAllowAsyncTick;
    extern FConsoleObjectRegistrant CVarFXAllowCulling;
    extern FConsoleObjectRegistrant CVarFXAllowGPUSorting;
    extern FConsoleObjectRegistrant CVarFXFreezeGPUSimulation;
    extern FConsoleObjectRegistrant CVarFXFreezeParticleSimulation;
    extern FConsoleObjectRegistrant CVarFXGPUCollisionDepthBounds;
    extern FConsoleObjectRegistrant CVarFXGPUSpawnWarningThreshold;
    extern FConsoleObjectRegistrant CVarFXMaxCPUParticlesPerEmitter;
    extern FConsoleObjectRegistrant CVarFXMaxGPUParticlesSpawnedPerFrame;
    extern FConsoleObjectRegistrant CVarFXMaxParticleTilePreAllocation;
    extern FConsoleObjectRegistrant CVarFXParticleSlackGPU;
    // The one FX variable with a typed int32 holder instead of a bound global. It is read through
    // its holder's getter rather than a G variable.
    extern TConsoleVariableRegistrant<int32> CVarFXTestGPUSort;
    extern FConsoleObjectRegistrant CVarFXVisualizeGPUSimulation;
    // GPU sort debug variables are int32 holders, not bound. Their values come from the holder's
    // getter.
    extern TConsoleVariableRegistrant<int32> CVarGPUSortDebugOffsets;
    extern TConsoleVariableRegistrant<int32> CVarGPUSortDebugSort;
    // Scalability group levels are int32 holders and none is bound. Code reads each level through
    // the holder's getter, never through a global.
    extern TConsoleVariableRegistrant<int32> CVarSgAntiAliasingQuality;
    extern TConsoleVariableRegistrant<int32> CVarSgEffectsQuality;
    extern TConsoleVariableRegistrant<int32> CVarSgPostProcessQuality;
    extern TConsoleVariableRegistrant<int32> CVarSgResolutionQuality;
    extern TConsoleVariableRegistrant<int32> CVarSgShadowQuality;
    extern TConsoleVariableRegistrant<int32> CVarSgTextureQuality;
    extern TConsoleVariableRegistrant<int32> CVarSgViewDistanceQuality;
}
