// Rendering variables ("r.").
// Help texts are kept word for word, double blanks included.
#include "EngineConsoleVariables.h"

// Each bound global's initial value is its variable's default.
int32 GAllowPointLightCubemapShadows = 1;
// Bound to r.AOAsyncBuildQueue, registered ReadOnly; 1 builds distance field volume data
// asynchronously.
int32 GAOAsyncBuildQueue = 1;
// Parameter offset of 0.1 for Catmull-Rom end points, read through r.CatmullRomEndParamOffset.
float GCatmullRomEndParamOffset = 0.1f;
int32 GCreateShadersOnLoad = 0;
int32 GDumpShaderDebugInfo = 0;
// The CSM radius limit: a stationary light with radius 6000 may create per-object shadows for
// dynamic objects, one with 9000 may not.
float GMaxCSMRadiusToAllowPerObjectShadows = 8000.0f;
// At most 1000 skin cache elements are processed by compute per frame.
int32 GMaxGPUSkinCacheElementsPerFrame = 1000;
int32 GParticleLODBias = 0;
int32 GSkeletalMeshLODBias = 0;
// 0 keeps the GPU compute skin cache off; its variable combines ReadOnly with RenderThreadCopy.
int32 GSkinCaching = 0;

namespace EngineConsoleVariables
{
    // Bound globals are registered by address through FConsoleObjectRegistrant; 1 here lets point
    // lights use cube map shadows, 0 leaves them unshadowed.
    FConsoleObjectRegistrant CVarRAllowPointLightCubemapShadows(TEXT("r.AllowPointLightCubemapShadows"), &GAllowPointLightCubemapShadows,
        TEXT("When 0, will prevent point light cube map shadows from being used and the light will be unshadowed."),
        EConsoleObjectFlags::None);
    // Where a variable needs more than one flag, they are OR-ed together and cast to uint32; here
    // Cheat plus RenderThreadCopy.
    TConsoleVariableRegistrant<float> CVarRAmbientOcclusionFadeRadiusScale(TEXT("r.AmbientOcclusion.FadeRadiusScale"), 1.0f,
        TEXT("Allows to scale the ambient occlusion fade radius (SSAO).\n 0.01:smallest .. 1.0:normal (default), <1:smaller, >1:larger"),
        uint32(EConsoleObjectFlags::Cheat | EConsoleObjectFlags::RenderThreadCopy));
    FConsoleObjectRegistrant CVarRAOAsyncBuildQueue(TEXT("r.AOAsyncBuildQueue"), &GAOAsyncBuildQueue,
        TEXT("Whether to asynchronously build distance field volume data from meshes."),
        EConsoleObjectFlags::ReadOnly);
    // Default 1 renders atmosphere; per its help only the r.Atmosphere console command changes it.
    TConsoleVariableRegistrant<int32> CVarRAtmosphere(TEXT("r.Atmosphere"), 1,
        TEXT("Defines atmosphere will render or not. Only changed by r.Atmosphere console command.\nEnable/Disable Atmosphere, Load/Unload related data.\n 0: off\n 1: on (default)"),
        EConsoleObjectFlags::None);
    // Width of the black borders in pixels; 0 draws none.
    TConsoleVariableRegistrant<int32> CVarRBlackBorders(TEXT("r.BlackBorders"), 0,
        TEXT("To draw black borders around the rendered image\n(prevents artifacts from post processing passes that read outside of the image e.g. PostProcessAA)\nin pixels, 0:off"),
        EConsoleObjectFlags::None);
    // Both buffer visualization dump switches carry RenderThreadCopy and default to 0.
    TConsoleVariableRegistrant<int32> CVarRBufferVisualizationDumpFrames(TEXT("r.BufferVisualizationDumpFrames"), 0,
        TEXT("When screenshots or movies dumps are requested, also save out dumps of the current buffer visualization materials\n0:off (default)\n1:on"),
        EConsoleObjectFlags::RenderThreadCopy);
    TConsoleVariableRegistrant<int32> CVarRBufferVisualizationDumpFramesAsHDR(TEXT("r.BufferVisualizationDumpFramesAsHDR"), 0,
        TEXT("When saving out buffer visualization materials in a HDR capable format\n0: Do not override default save format.\n1: Force HDR format for buffer visualization materials."),
        EConsoleObjectFlags::RenderThreadCopy);
    FConsoleObjectRegistrant CVarRCatmullRomEndParamOffset(TEXT("r.CatmullRomEndParamOffset"), &GCatmullRomEndParamOffset,
        TEXT("The parameter offset for catmul rom end points."),
        EConsoleObjectFlags::None);
    // Given a string default through FConsoleObjectRegistrant, like r.SetRes below.
    FConsoleObjectRegistrant CVarRCompileMaterialsForShaderFormat(TEXT("r.CompileMaterialsForShaderFormat"), TEXT(""),
        TEXT("When enabled, compile materials for this shader format in addition to those for the running platform.\nNote that these shaders are compiled and immediately tossed. This is only useful when directly inspecting output via r.DebugDumpShaderInfo."),
        EConsoleObjectFlags::None);
    FConsoleObjectRegistrant CVarRCreateShadersOnLoad(TEXT("r.CreateShadersOnLoad"), &GCreateShadersOnLoad,
        TEXT("Whether to create shaders on load, which can reduce hitching, but use more memory.  Otherwise they will be created as needed."),
        EConsoleObjectFlags::None);
    // The DefaultFeature group sets project defaults that postprocess volume, camera or game
    // settings can still override; none of them carries a flag.
    TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAmbientOcclusion(TEXT("r.DefaultFeature.AmbientOcclusion"), 1,
        TEXT("Engine default (project setting) for AmbientOcclusion is (postprocess volume/camera/game setting still can override)\n 0: off, sets AmbientOcclusionIntensity to 0\n 1: on (default)"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAmbientOcclusionStaticFraction(TEXT("r.DefaultFeature.AmbientOcclusionStaticFraction"), 1,
        TEXT("Engine default (project setting) for AmbientOcclusion is (postprocess volume/camera/game setting still can override)\n 0: off, sets AmbientOcclusionStaticFraction to 0\n 1: on (default, costs extra pass, only useful if there is some baked lighting)"),
        EConsoleObjectFlags::None);
    // Default 2 selects TemporalAA; 1 would pick FXAA and 0 no anti-aliasing.
    TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAntiAliasing(TEXT("r.DefaultFeature.AntiAliasing"), 2,
        TEXT("Engine default (project setting) for AntiAliasingMethod is (postprocess volume/camera/game setting still can override)\n 0: off (no anti-aliasing)\n 1: FXAA (faster than TemporalAA but much more shimmering for non static cases)\n 2: TemporalAA (default)"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarRDefaultFeatureAutoExposure(TEXT("r.DefaultFeature.AutoExposure"), 1,
        TEXT("Engine default (project setting) for AutoExposure is (postprocess volume/camera/game setting still can override)\n 0: off, sets AutoExposureMinBrightness and AutoExposureMaxBrightness to 1\n 1: on (default)"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarRDefaultFeatureBloom(TEXT("r.DefaultFeature.Bloom"), 1,
        TEXT("Engine default (project setting) for Bloom is (postprocess volume/camera/game setting still can override)\n 0: off, set BloomIntensity to 0\n 1: on (default)"),
        EConsoleObjectFlags::None);
    // Default 0 turns lens flare off, which sets LensFlareIntensity to 0.
    TConsoleVariableRegistrant<int32> CVarRDefaultFeatureLensFlare(TEXT("r.DefaultFeature.LensFlare"), 0,
        TEXT("Engine default (project setting) for LensFlare is (postprocess volume/camera/game setting still can override)\n 0: off, sets LensFlareIntensity to 0\n 1: on (default)"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarRDefaultFeatureMotionBlur(TEXT("r.DefaultFeature.MotionBlur"), 1,
        TEXT("Engine default (project setting) for MotionBlur is (postprocess volume/camera/game setting still can override)\n 0: off, sets MotionBlurAmount to 0\n 1: on (default)"),
        EConsoleObjectFlags::None);
    // A near blur size below 0.01 disables the effect; per its help this currently affects
    // Gaussian DOF only.
    TConsoleVariableRegistrant<float> CVarRDepthOfFieldNearBlurSizeThreshold(TEXT("r.DepthOfFieldNearBlurSizeThreshold"), 0.01f,
        TEXT("Sets the minimum near blur size before the effect is forcably disabled. Currently only affects Gaussian DOF.\n (default = 0.01f)"),
        EConsoleObjectFlags::RenderThreadCopy);
    // Only shaders compiled after this is set to 1 dump their debug info.
    FConsoleObjectRegistrant CVarRDumpShaderDebugInfo(TEXT("r.DumpShaderDebugInfo"), &GDumpShaderDebugInfo,
        TEXT("When set to 1, will cause any shaders that are then compiled to dump debug info to GameName/Saved/ShaderDebugInfo\nThe debug info is platform dependent, but usually includes a preprocessed version of the shader source.\nOn iOS, if the PowerVR graphics SDK is installed to the default path, the PowerVR shader compiler will be called and errors will be reported during the cook."),
        EConsoleObjectFlags::None);
    // ReadOnly with a render-thread copy; 1 allows high quality lightmaps.
    TConsoleVariableRegistrant<int32> CVarRHighQualityLightMaps(TEXT("r.HighQualityLightMaps"), 1,
        TEXT("If set to 1, allow high quality lightmaps which don't bake in direct lighting of stationary lights"),
        uint32(EConsoleObjectFlags::ReadOnly | EConsoleObjectFlags::RenderThreadCopy));
    FConsoleObjectRegistrant CVarRMaxCSMRadiusToAllowPerObjectShadows(TEXT("r.MaxCSMRadiusToAllowPerObjectShadows"), &GMaxCSMRadiusToAllowPerObjectShadows,
        TEXT("Only stationary lights with a CSM radius smaller than this will create per object shadows for dynamic objects."),
        EConsoleObjectFlags::None);
    FConsoleObjectRegistrant CVarRMaxGPUSkinCacheElementsPerFrame(TEXT("r.MaxGPUSkinCacheElementsPerFrame"), &GMaxGPUSkinCacheElementsPerFrame,
        TEXT("The maximum compute processed skin cache elements per frame."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarRMaxQualityMode(TEXT("r.MaxQualityMode"), 0,
        TEXT("If set to 1, override certain system settings to highest quality regardless of performance impact"),
        EConsoleObjectFlags::RenderThreadCopy);
    // The help gives -15.0 to 15.0 as the range; 0.0 adds no bias.
    TConsoleVariableRegistrant<float> CVarRMipMapLODBias(TEXT("r.MipMapLODBias"), 0.0f,
        TEXT("Apply additional mip map bias for all 2D textures, range of -15.0 to 15.0"),
        EConsoleObjectFlags::RenderThreadCopy);
    // -1 means no clamp; 5 would clamp motion blur distortion to 5 percent of the screen width.
    TConsoleVariableRegistrant<float> CVarRMotionBlurMax(TEXT("r.MotionBlur.Max"), -1.0f,
        TEXT("Allows to clamp the postprocess setting (max distortion caused by motion blur, in percent of the screen width)\n-1: don't clamp (default)"),
        uint32(EConsoleObjectFlags::Scalability | EConsoleObjectFlags::RenderThreadCopy));
    // 1 leaves the motion blur amount unscaled; 0.5 would halve it.
    TConsoleVariableRegistrant<float> CVarRMotionBlurScale(TEXT("r.MotionBlur.Scale"), 1.0f,
        TEXT("Allows to scale the postprocess intensity/amount setting in the postprocess.\n1: don't do any scaling (default)"),
        uint32(EConsoleObjectFlags::Scalability | EConsoleObjectFlags::RenderThreadCopy));
    // Default 1 lets the rendering thread lag one frame behind the game thread; 0 disables that.
    TConsoleVariableRegistrant<int32> CVarROneFrameThreadLag(TEXT("r.OneFrameThreadLag"), 1,
        TEXT("Whether to allow the rendering thread to lag one frame behind the game thread (0: disabled, otherwise enabled)"),
        EConsoleObjectFlags::None);
    FConsoleObjectRegistrant CVarRParticleLODBias(TEXT("r.ParticleLODBias"), &GParticleLODBias,
        TEXT("LOD bias for particle systems. Development feature, default is 0"),
        EConsoleObjectFlags::Cheat);
    // -1 leaves the color fringe setting unclamped, like r.MotionBlur.Max.
    TConsoleVariableRegistrant<float> CVarRSceneColorFringeMax(TEXT("r.SceneColorFringe.Max"), -1.0f,
        TEXT("Allows to clamp the postprocess setting (in percent, Scene chromatic aberration / color fringe to simulate an artifact that happens in real-world lens, mostly visible in the image corners)\n-1: don't clamp (default)"),
        uint32(EConsoleObjectFlags::Scalability | EConsoleObjectFlags::RenderThreadCopy));
    // String default "1280x720w" reads as 1280 by 720 windowed, by the suffix list in its help.
    FConsoleObjectRegistrant CVarRSetRes(TEXT("r.SetRes"), TEXT("1280x720w"),
        TEXT("Set the display resolution for the current game view. Has no effect in the editor.\ne.g. 1280x720w for windowed\n     1920x1080f for fullscreen\n     1920x1080wf for windowed fullscreen\n     1920x1080wm for windowed mirror"),
        EConsoleObjectFlags::None);
    // KeepDebugInfo 0 strips and Optimize 1 optimizes by default; both are ReadOnly, and their
    // help speaks of changing them on startup.
    TConsoleVariableRegistrant<int32> CVarRShadersKeepDebugInfo(TEXT("r.Shaders.KeepDebugInfo"), 0,
        TEXT("Whether to keep shader reflection and debug data from shader bytecode, default is to strip.  When using graphical debuggers like Nsight it can be useful to enable this on startup."),
        EConsoleObjectFlags::ReadOnly);
    TConsoleVariableRegistrant<int32> CVarRShadersOptimize(TEXT("r.Shaders.Optimize"), 1,
        TEXT("Whether to optimize shaders.  When using graphical debuggers like Nsight it can be useful to disable this on startup."),
        EConsoleObjectFlags::ReadOnly);
    // Four cascades for unbuilt-lighting CSM previews; this one has a render-thread copy, while
    // the radius below, 200000, carries no flags.
    TConsoleVariableRegistrant<int32> CVarRShadowUnbuiltNumWholeSceneDynamicShadowCascades(TEXT("r.Shadow.UnbuiltNumWholeSceneDynamicShadowCascades"), 4,
        TEXT("DynamicShadowCascades to use when using CSM to preview unbuilt lighting from a directional light"),
        EConsoleObjectFlags::RenderThreadCopy);
    TConsoleVariableRegistrant<float> CVarRShadowUnbuiltWholeSceneDynamicShadowRadius(TEXT("r.Shadow.UnbuiltWholeSceneDynamicShadowRadius"), 200000.0f,
        TEXT("WholeSceneDynamicShadowRadius to use when using CSM to preview unbuilt lighting from a directional light"),
        EConsoleObjectFlags::None);
    // Registered with the Scalability flag, not the ScalabilityGroup flag of the sg. levels.
    FConsoleObjectRegistrant CVarRSkeletalMeshLODBias(TEXT("r.SkeletalMeshLODBias"), &GSkeletalMeshLODBias,
        TEXT("LOD bias for skeletal meshes."),
        EConsoleObjectFlags::Scalability);
    FConsoleObjectRegistrant CVarRSkinCaching(TEXT("r.SkinCaching"), &GSkinCaching,
        TEXT("Whether or not to use the GPU compute skinning cache.\nThis will perform skinning on a compute job and not skin on the vertex shader.\nGPUSkinVertexFactory.vsf needs to be touched to cause a recompile if this changes.\n0 is off(default), 1 is on"),
        uint32(EConsoleObjectFlags::ReadOnly | EConsoleObjectFlags::RenderThreadCopy));
    // 1.0 leaves wanted mip levels as they are; 1.5 raises them and 0.5 lowers them.
    TConsoleVariableRegistrant<float> CVarRStreamingBoost(TEXT("r.Streaming.Boost"), 1.0f,
        TEXT("=1.0: normal\n<1.0: decrease wanted mip levels\n>1.0: increase wanted mip levels"),
        EConsoleObjectFlags::None);
    // 0 keeps full resolution; 1 drops one mip and 2 drops two.
    TConsoleVariableRegistrant<float> CVarRStreamingMipBias(TEXT("r.Streaming.MipBias"), 0.0f,
        TEXT("0..x reduce texture quality for streaming by a floating point number.\n0: use full resolution (default)\n1: drop one mip\n2: drop two mips"),
        EConsoleObjectFlags::Scalability);
    // -1 selects the default texture pool; 1000 would ask for a 1000 MB pool.
    TConsoleVariableRegistrant<int32> CVarRStreamingPoolSize(TEXT("r.Streaming.PoolSize"), -1,
        TEXT("-1: Default texture pool size, otherwise the size in MB"),
        EConsoleObjectFlags::Scalability);
    // Non-zero keeps the pool size from changing at run time; the variable itself is ReadOnly.
    TConsoleVariableRegistrant<int32> CVarRStreamingUseFixedPoolSize(TEXT("r.Streaming.UseFixedPoolSize"), 0,
        TEXT("If non-zero, do not allow the pool size to change at run time."),
        EConsoleObjectFlags::ReadOnly);
    // 1 streams textures, can be changed at run time, and has a render-thread copy.
    TConsoleVariableRegistrant<int32> CVarRTextureStreaming(TEXT("r.TextureStreaming"), 1,
        TEXT("Allows to define if texture streaming is enabled, can be changed at run time.\n0: off\n1: on (default)"),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 1 lets textures be partially resident through virtual memory.
    TConsoleVariableRegistrant<int32> CVarRVirtualTexture(TEXT("r.VirtualTexture"), 1,
        TEXT("If set to 1, textures will use virtual memory so they can be partially resident."),
        EConsoleObjectFlags::RenderThreadCopy);
}
