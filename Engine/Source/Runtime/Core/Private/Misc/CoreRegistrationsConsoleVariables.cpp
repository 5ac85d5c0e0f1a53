// The engine-wide console variables that Core owns, registered while static initializers
// run so that every module, ini loader and the console find them by name. Modules read the
// int and float values through the holders' value pairs.
#include "HAL/IConsoleManager.h"

namespace
{
    // Each holder lives in an anonymous namespace, so no other translation unit can name these
    // objects, and the console manager's lookup by name is how they are reached. Static
    // initialization order across translation units is unspecified, so another file's static
    // initializers cannot count on these names being registered yet. Here the int literal 1 makes
    // an int variable that allows static lighting, flagged both ReadOnly and RenderThreadCopy.
    FAutoConsoleVariable CVarRAllowStaticLighting(TEXT("r.AllowStaticLighting"), 1,
        TEXT("Whether to allow any static lighting to be generated and used, like lightmaps and shadowmaps."),
        uint32(EConsoleObjectFlags::ReadOnly | EConsoleObjectFlags::RenderThreadCopy));
    // Default 3 asks for three mip levels out of the 0..4 the help lists. Two flags are or-ed and
    // wrapped in uint32 here, while a single flag, as for r.ClearWithExcludeRects, is passed as
    // the enum itself.
    FAutoConsoleVariable CVarRAmbientOcclusionLevels(TEXT("r.AmbientOcclusionLevels"), 3,
        TEXT("Defines how many mip levels are using during the ambient occlusion calculation. This is useful when tweaking the algorithm.\n 0:none, 1:one, 2:two, 3:three(default), 4:four(larger at little cost but can flicker)"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // A float literal, so the variable holds a float. 1.0 leaves the SSAO radius unscaled.
    FAutoConsoleVariable CVarRAmbientOcclusionRadiusScale(TEXT("r.AmbientOcclusionRadiusScale"), 1.0f,
        TEXT("Allows to scale the ambient occlusion radius (SSAO)."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default -1.0 is below 0, so the post process volume's static fraction is used until a value
    // of 0 or more is set. No flags are passed.
    FAutoConsoleVariable CVarRAmbientOcclusionStaticFraction(TEXT("r.AmbientOcclusionStaticFraction"), -1.0f,
        TEXT("Allows to override the ambient occlusion static fraction (to fine tune the effect of static lighting on ambient occlusion); below 0 the post process volume settings are used."),
        EConsoleObjectFlags::None);
    // Default 5 is the best listed quality, and values above 5 force the experimental mobile path.
    FAutoConsoleVariable CVarRBloomQuality(TEXT("r.BloomQuality"), 5,
        TEXT(" 0: off, no performance impact.\n 1: average quality, least performance impact.\n 2: average quality, least performance impact.\n 3: good quality.\n 4: good quality.\n 5: Best quality, most significant performance impact. (default)\n>5: force experimental higher quality on mobile (can be quite slow on some hardware)"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 2 leaves it to the hardware to choose between 0 (never use exclude rects) and 1 (use
    // them when supplied).
    FAutoConsoleVariable CVarRClearWithExcludeRects(TEXT("r.ClearWithExcludeRects"), 2,
        TEXT("Control the use of exclude rects when using RHIClear\n 0: Force off (can be faster on hardware that has fast clears)\n 1: Use exclude rect if supplied\n 2: Auto (default is 2, pick what is considered best on this hardware)"),
        EConsoleObjectFlags::RenderThreadCopy);
    // ReadOnly: its help points to an ini file rather than runtime changes. Default 1 keeps the
    // development features compiled into shaders.
    FAutoConsoleVariable CVarRCompileShadersForDevelopment(TEXT("r.CompileShadersForDevelopment"), 1,
        TEXT("Setting this to 0 allows to ship a game with more optimized shaders as some\neditor and development features are not longer compiled into the shaders.\n Note: This should be done when shipping but it's not done automatically yet (feature need to mature\n       and shaders will compile slower as shader caching from development isn't shared).\nCannot be changed at runtime - can be put into BaseEngine.ini\n 0: off, shader can run a bit faster\n 1: on (Default)"),
        EConsoleObjectFlags::ReadOnly);
    // Default 0 keeps the DBuffer decal blend modes off, and the setting is both render-thread
    // copied and scalability-flagged.
    FAutoConsoleVariable CVarRDBuffer(TEXT("r.DBuffer"), 0,
        TEXT("Enables the DBuffer decal material blend modes, which are applied before lighting."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 2 selects the adaptive high quality. A Gaussian depth of field treats any nonzero
    // value as on.
    FAutoConsoleVariable CVarRDepthOfFieldQuality(TEXT("r.DepthOfFieldQuality"), 2,
        TEXT("Allows to adjust the depth of field quality. Currently only fully affects BokehDOF. GaussianDOF is either 0 for off, otherwise on.\n 0: Off\n 1: Low\n 2: high quality (default, adaptive, can be 4x slower)"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 2 shows all objects. 0 keeps only those whose DetailMode is low or higher, and 1
    // those medium or higher.
    FAutoConsoleVariable CVarRDetailMode(TEXT("r.DetailMode"), 2,
        TEXT("Current detail mode; determines whether components of actors should be updated/ ticked.\n 0: low, show only object with DetailMode low or higher\n 1: medium, show all object with DetailMode medium or higher\n 2: high, show all objects (default)"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // ReadOnly with default 0, so static mesh distance fields are not built unless set that way.
    // Distance field AO and shadowing depend on them.
    FAutoConsoleVariable CVarRGenerateMeshDistanceFields(TEXT("r.GenerateMeshDistanceFields"), 0,
        TEXT("Whether to build distance fields of static meshes, needed for distance field ambient occlusion and shadowing."),
        EConsoleObjectFlags::ReadOnly);
    // Default 0 lets the frame rate be limited on battery, and 1 keeps it unlimited.
    FAutoConsoleVariable CVarRDontLimitOnBattery(TEXT("r.DontLimitOnBattery"), 0,
        TEXT("Whether to keep the frame rate unlimited while the device runs on battery."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // A float scale on particle emitter spawn rates. 1.0 leaves the rates unchanged.
    FAutoConsoleVariable CVarREmitterSpawnRateScale(TEXT("r.EmitterSpawnRateScale"), 1.0f,
        TEXT("A global scale applied to the spawn rate of particle emitters."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 2 is normal quality. Any value of 0 or below turns eye adaptation off, per the
    // help's "<=0" entry.
    FAutoConsoleVariable CVarREyeAdaptationQuality(TEXT("r.EyeAdaptationQuality"), 2,
        TEXT("Defines the eye adaptation quality which allows to adjust for quality or performance.\n<=0: off (fastest)\n  1: low quality (e.g. non histogram based, not yet implemented)\n  2: normal quality (default)\n  3: high quality (e.g. screen position localized, not yet implemented)"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 0 means no lower feature level preview. Only RenderThreadCopy is set, so this is not
    // a scalability setting.
    FAutoConsoleVariable CVarRFeatureLevelPreview(TEXT("r.FeatureLevelPreview"), 0,
        TEXT("Whether the preview of a lower rendering feature level is active."),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 0 doesn't wait for the GPU to finish each frame, and 1 does.
    FAutoConsoleVariable CVarRFinishCurrentFrame(TEXT("r.FinishCurrentFrame"), 0,
        TEXT("Whether the current frame is finished on the GPU before the next one starts, trading throughput for lower input latency."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 0 keeps the CPU copies of skeletal mesh buffers after they are uploaded.
    FAutoConsoleVariable CVarRFreeSkeletalMeshBuffers(TEXT("r.FreeSkeletalMeshBuffers"), 0,
        TEXT("Whether the CPU copies of skeletal mesh buffers are freed once they have been uploaded to the GPU."),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 1 is windowed full screen. 0 and any value other than 1 give normal full screen, so
    // 2 behaves like 0. Only Scalability is set here.
    FAutoConsoleVariable CVarRFullScreenMode(TEXT("r.FullScreenMode"), 1,
        TEXT("Defines how we do full screen when requested (e.g. command line option -fullscreen or in ini [SystemSettings] fullscreen=true)\n 0: normal full screen (renders faster, more control over vsync, less GPU memory, 10bit color if possible)\n 1: windowed full screen (quick switch between applications and window mode, slight performance loss)\n any other number behaves like 0"),
        EConsoleObjectFlags::Scalability);
    // Default 1 renders through the GBuffer, and 0 picks the minimal path without it.
    FAutoConsoleVariable CVarRGBuffer(TEXT("r.GBuffer"), 1,
        TEXT("0=Do not use GBuffer (fast minimal rendering path), 1=Use GBuffer [default]."),
        EConsoleObjectFlags::RenderThreadCopy);
    // A "t." variable flagged Cheat rather than with render flags. Default 0 keeps the engine
    // running while it is in the background.
    FAutoConsoleVariable CVarTIdleWhenNotForeground(TEXT("t.IdleWhenNotForeground"), 0,
        TEXT("Prevents the engine from taking any CPU or GPU time while not the foreground app."),
        EConsoleObjectFlags::Cheat);
    // Default 2 is good quality on the 0..3 scale.
    FAutoConsoleVariable CVarRLensFlareQuality(TEXT("r.LensFlareQuality"), 2,
        TEXT(" 0: off but best for performance\n 1: low quality with good performance\n 2: good quality (default)\n 3: very good quality but bad performance"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 2 for light function quality, flagged like the other quality settings.
    FAutoConsoleVariable CVarRLightFunctionQuality(TEXT("r.LightFunctionQuality"), 2,
        TEXT("Defines the light function quality which allows to adjust for quality or performance."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 4 means 4x MSAA for editor 3D objects. The help lists 1, 2, 4 and 8, so the values
    // are sample counts rather than levels.
    FAutoConsoleVariable CVarRMSAACompositingSampleCount(TEXT("r.MSAA.CompositingSampleCount"), 4,
        TEXT("Affects the render quality of the editor 3d objects.\n 1: no MSAA, lowest quality\n 2: 2x MSAA, medium quality (medium GPU memory consumption)\n 4: 4x MSAA, high quality (high GPU memory consumption)\n 8: 8x MSAA, very high quality (insane GPU memory consumption)"),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 1 is high material quality, and 0 is low.
    FAutoConsoleVariable CVarRMaterialQualityLevel(TEXT("r.MaterialQualityLevel"), 1,
        TEXT("The quality level of the materials: 0 is low, 1 is high."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 4 caps texture filtering at 4x anisotropy.
    FAutoConsoleVariable CVarRMaxAnisotropy(TEXT("r.MaxAnisotropy"), 4,
        TEXT("The maximum anisotropy of texture filtering."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // ReadOnly, with a default of 256 bones per GPU-skinned draw call.
    FAutoConsoleVariable CVarCompatMAXGPUSKINBONES(TEXT("Compat.MAX_GPUSKIN_BONES"), 256,
        TEXT("Max number of bones that can be skinned on the GPU in a single draw call. Cannot be changed at runtime."),
        EConsoleObjectFlags::ReadOnly);
    // Default 0 limits the in-game console to console responses. Each step up adds a log severity,
    // and 7 or more shows everything.
    FAutoConsoleVariable CVarConMinLogVerbosity(TEXT("con.MinLogVerbosity"), 0,
        TEXT("Allows to see the log in the in game console (by default deactivated to zaduv spam and minor performance loss).\n 0: no logging other than console response (default)\n 1: Only fatal errors (no that useful)\n 2: additionally errors\n 3: additionally warnings\n 4: additionally display\n 5: additionally log\n..\n>=7: all"),
        EConsoleObjectFlags::None);
    // A float, where 1.0 renders mobile content at screen resolution, since the value is a scale
    // relative to the screen.
    FAutoConsoleVariable CVarRMobileContentScaleFactor(TEXT("r.MobileContentScaleFactor"), 1.0f,
        TEXT("The scale of the content resolution on mobile devices relative to the screen resolution."),
        EConsoleObjectFlags::None);
    // Default 0 keeps the 32 bits-per-pixel encoding of mobile HDR scene colour off.
    FAutoConsoleVariable CVarRMobileHDR32bpp(TEXT("r.MobileHDR32bpp"), 0,
        TEXT("Whether mobile HDR rendering encodes the scene colour in 32 bits per pixel."),
        EConsoleObjectFlags::RenderThreadCopy);
    // ReadOnly with default 1, so mobile HDR rendering is on unless configured otherwise.
    FAutoConsoleVariable CVarRMobileHDR(TEXT("r.MobileHDR"), 1,
        TEXT("Whether mobile devices render in high dynamic range."),
        uint32(EConsoleObjectFlags::ReadOnly | EConsoleObjectFlags::RenderThreadCopy));
    // Default 4 is the top "very high" entry of the 0..4 scale.
    FAutoConsoleVariable CVarRMotionBlurQuality(TEXT("r.MotionBlurQuality"), 4,
        TEXT("Defines the motion blur method which allows to adjust for quality or performance.\n 0:off, 1:low, 2:medium, 3:high (default), 4: very high"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // A Cheat-flagged debug switch. Default 0 prints no montage replication information.
    FAutoConsoleVariable CVarNetMontageDebug(TEXT("net.Montage.Debug"), 0,
        TEXT("Prints replication information about animation montages."),
        EConsoleObjectFlags::Cheat);
    // A TEXT literal as the default makes this a string variable, holding a partial object name.
    FAutoConsoleVariable CVarNetPackageMapDebugObject(TEXT("net.PackageMap.DebugObject"), TEXT(""),
        TEXT("Debugs PackageMap serialization of objectPartial name of object to debug"),
        EConsoleObjectFlags::None);
    // Default 0 keeps RPC tracing off, and unlike net.Montage.Debug it is not flagged Cheat.
    FAutoConsoleVariable CVarNetRPCDebug(TEXT("net.RPC.Debug"), 0,
        TEXT("Prints information about every remote procedure call sent and received."),
        EConsoleObjectFlags::None);
    // A string variable like net.PackageMap.DebugObject, holding a partial property name.
    FAutoConsoleVariable CVarNetReplicationDebugProperty(TEXT("net.Replication.DebugProperty"), TEXT(""),
        TEXT("Debugs Replication of property by namePartial name of property to debug"),
        EConsoleObjectFlags::None);
    // Default 0, so normal maps are not used when static lighting is built.
    FAutoConsoleVariable CVarRNormalMapsForStaticLighting(TEXT("r.NormalMapsForStaticLighting"), 0,
        TEXT("Whether normal maps are used when static lighting is built."),
        EConsoleObjectFlags::None);
    // ReadOnly, default 1 frame of buffered occlusion queries. More frames trade GPU stalls for
    // later visibility results.
    FAutoConsoleVariable CVarRNumBufferedOcclusionQueries(TEXT("r.NumBufferedOcclusionQueries"), 1,
        TEXT("The number of frames of buffered occlusion queries, which trades GPU stalls for latency of the visibility results."),
        EConsoleObjectFlags::ReadOnly);
    // Default 0 lets texture streaming move mips out as well as in.
    FAutoConsoleVariable CVarROnlyStreamInTextures(TEXT("r.OnlyStreamInTextures"), 0,
        TEXT("Whether texture streaming only ever streams mips in and never out."),
        EConsoleObjectFlags::RenderThreadCopy);
    // A ReadOnly shader compile option. Default 0 writes no shader debug databases.
    FAutoConsoleVariable CVarRPS4DumpShaderSDB(TEXT("r.PS4DumpShaderSDB"), 0,
        TEXT("Whether shader debug databases are written when shaders are compiled for that console."),
        EConsoleObjectFlags::ReadOnly);
    // A ReadOnly shader compile option like the one above. Default 0 leaves mixed-mode debug
    // information out.
    FAutoConsoleVariable CVarRPS4MixedModeShaderDebugInfo(TEXT("r.PS4MixedModeShaderDebugInfo"), 0,
        TEXT("Whether shaders for that console are compiled with mixed-mode debug information."),
        EConsoleObjectFlags::ReadOnly);
    // Default 4 picks TemporalAA. 1 and 2 are FXAA, 3 is a faster TemporalAA, and 5 and 6 go above
    // it.
    FAutoConsoleVariable CVarRPostProcessAAQuality(TEXT("r.PostProcessAAQuality"), 4,
        TEXT("Defines the postprocess anti aliasing method which allows to adjust for quality or performance.\n 0:off, 1:very low (faster FXAA), 2:low (FXAA), 3:medium (faster TemporalAA), 4:high (default TemporalAA), 5:very high, 6:max"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 1 tiles textures ahead of time when they are cooked.
    FAutoConsoleVariable CVarRPreTileTextures(TEXT("r.PreTileTextures"), 1,
        TEXT("Whether textures are tiled ahead of time for the GPU's memory layout when they are cooked."),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 0 shows no warning when the view is outside every precomputed visibility cell.
    FAutoConsoleVariable CVarRPrecomputedVisibilityWarning(TEXT("r.PrecomputedVisibilityWarning"), 0,
        TEXT("Whether a warning is shown when the view is outside every precomputed visibility cell."),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 2 on the distortion and refraction quality scale.
    FAutoConsoleVariable CVarRRefractionQuality(TEXT("r.RefractionQuality"), 2,
        TEXT("Defines the distortion and refraction quality which allows to adjust for quality or performance."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 400, in MB: while the render target pool is below 400 MB, nothing is deallocated
    // from it.
    FAutoConsoleVariable CVarRRenderTargetPoolMin(TEXT("r.RenderTargetPoolMin"), 400,
        TEXT("If the render target pool size (in MB) is below this number there is no deallocation of rendertargetsDefault is 200 MB."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 4 is PF_FloatRGBA at 64 bits. 0 to 3 are 32-bit formats, and 5 is 128-bit.
    FAutoConsoleVariable CVarRSceneColorFormat(TEXT("r.SceneColorFormat"), 4,
        TEXT("Defines the memory layout (RGBA) used for the scene color\n(affects performance, mostly through bandwidth, quality especially with translucency).\n 0: PF_B8G8R8A8 32Bit (mostly for testing, likely to unusable with HDR)\n 1: PF_A2B10G10R10 32Bit\n 2: PF_FloatR11G11B10 32Bit\n 3: PF_FloatRGB 32Bit\n 4: PF_FloatRGBA 64Bit (default, might be overkill, especially if translucency is mostly using SeparateTranslucency)\n 5: PF_A32B32G32R32F 128Bit (unreasonable but good for testing)"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 1 renders the colour fringe effect.
    FAutoConsoleVariable CVarRSceneColorFringeQuality(TEXT("r.SceneColorFringeQuality"), 1,
        TEXT("Whether the scene colour fringe (chromatic aberration) post process effect is rendered."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default -1 is below 0, so the post process volume settings decide. 70 would render at 70
    // percent and upscale. Only Scalability is set here.
    FAutoConsoleVariable CVarRScreenPercentage(TEXT("r.ScreenPercentage"), -1.0f,
        TEXT("To render in lower resolution and upscale for better performance.\n70 is a good value for low aliasing and performance, can be verified with 'show TestImage'\nin percent, >0 and <=100, <0 means the post process volume settings are used"),
        EConsoleObjectFlags::Scalability);
    // Default 1 clears with RHIClear, 0 skips the clear, and 2 draws a quad at max z.
    FAutoConsoleVariable CVarRClearSceneMethod(TEXT("r.ClearSceneMethod"), 1,
        TEXT("Select how scene rendertarget clears are handled\n 0: No clear\n 1: RHIClear (default)\n 2: Quad at max z"),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 0 leaves VSync off.
    FAutoConsoleVariable CVarRVSync(TEXT("r.VSync"), 0,
        TEXT("0: VSync is disabled.(default)\n1: VSync is enabled."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // A float default of 1.0 keeps the light's own transition region. The help states a clamp to
    // 0..2.
    FAutoConsoleVariable CVarRShadowCSMTransitionScale(TEXT("r.Shadow.CSM.TransitionScale"), 1.0f,
        TEXT("Allows to scale the cascaded shadow map transition region. Clamped within 0..2.\n0: no transition (fastest)\n1: as specific in the light settings (default)\n2: 2x larger than what was specified in the light"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 0.05 makes the penumbra 5 percent of the shadow's extent.
    FAutoConsoleVariable CVarRShadowDistanceFieldPenumbraSize(TEXT("r.Shadow.DistanceFieldPenumbraSize"), 0.05f,
        TEXT("The size of the penumbra of distance field shadows, as a fraction of the shadow's extent."),
        EConsoleObjectFlags::RenderThreadCopy);
    // A float, where 1.0 leaves the dynamic shadow distance unchanged.
    FAutoConsoleVariable CVarRShadowDistanceScale(TEXT("r.Shadow.DistanceScale"), 1.0f,
        TEXT("A scale applied to the distance up to which dynamic shadows are rendered."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 2048 texels caps both the width and the height of a shadow depth map.
    FAutoConsoleVariable CVarRShadowMaxResolution(TEXT("r.Shadow.MaxResolution"), 2048,
        TEXT("The maximum width and height in texels of a shadow depth map."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 5 is maximum shadow quality, and 1 is unfiltered.
    FAutoConsoleVariable CVarRShadowQuality(TEXT("r.ShadowQuality"), 5,
        TEXT("Defines the shadow method which allows to adjust for quality or performance.\n 0:off, 1:low(unfiltered), 2:low .. 5:max (default)"),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 0 keeps full dynamic lighting with shadows.
    FAutoConsoleVariable CVarRSimpleDynamicLighting(TEXT("r.SimpleDynamicLighting"), 0,
        TEXT("Whether only simple, unshadowed dynamic lighting is used."),
        EConsoleObjectFlags::RenderThreadCopy);
    // A float, where 1.0 keeps the skeletal mesh LOD switch radii unscaled.
    FAutoConsoleVariable CVarRSkeletalMeshLODRadiusScale(TEXT("r.SkeletalMeshLODRadiusScale"), 1.0f,
        TEXT("A scale applied to the screen radius at which skeletal meshes change their level of detail."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 1 on the tonemapper quality scale.
    FAutoConsoleVariable CVarRTonemapperQuality(TEXT("r.TonemapperQuality"), 1,
        TEXT("The quality of the tonemapper, which trades film effects such as grain for performance."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 0 sorts by the distance from the camera centre to the bounding sphere centre. 2
    // sorts along a fixed axis.
    FAutoConsoleVariable CVarRTranslucentSortPolicy(TEXT("r.TranslucentSortPolicy"), 0,
        TEXT("0: Sort based on distance from camera centerpoint to bounding sphere centerpoint. (default, best for 3D games)\n1: Sort based on projected distance to camera.2: Sort based on the projection onto a fixed axis. (best for 2D games)"),
        EConsoleObjectFlags::RenderThreadCopy);
    // Default 1 recycles uniform buffers through a pool.
    FAutoConsoleVariable CVarRUniformBufferPooling(TEXT("r.UniformBufferPooling"), 1,
        TEXT("Whether uniform buffers are recycled through a pool instead of being created and destroyed every frame."),
        EConsoleObjectFlags::RenderThreadCopy);
    // ReadOnly with default 0, so normal maps stay BC5 unless configured otherwise.
    FAutoConsoleVariable CVarCompatUseDXT5NormalMaps(TEXT("Compat.UseDXT5NormalMaps"), 0,
        TEXT("Whether normal maps are stored as DXT5 textures instead of BC5. Cannot be changed at runtime."),
        EConsoleObjectFlags::ReadOnly);
    // ReadOnly with default 1, which turns libcurl's peer certificate verification on.
    FAutoConsoleVariable CVarNVerifyPeer(TEXT("n.VerifyPeer"), 1,
        TEXT("Sets libcurl's CURL_OPT_SSL_VERIFYPEER option to verify authenticity of the peer's certificate.\n  0 = disable (allows self-signed certificates)\n  1 = enable [default]"),
        EConsoleObjectFlags::ReadOnly);
    // A float, where 1.0 leaves each primitive's MaxDrawDistance as it is, since the distance is
    // scaled by this value.
    FAutoConsoleVariable CVarRViewDistanceScale(TEXT("r.ViewDistanceScale"), 1.0f,
        TEXT("Controls the view distance scale. A primitive's MaxDrawDistance is scaled by this value.\nHigher values will increase view distance but at a performance cost.\nDefault = 1. Value should be in the range [0.0f, 1.0f]."),
        uint32(EConsoleObjectFlags::RenderThreadCopy | EConsoleObjectFlags::Scalability));
    // Default 0 keeps the standard virtual texture memory layout.
    FAutoConsoleVariable CVarRVirtualTextureReducedMemory(TEXT("r.VirtualTextureReducedMemory"), 0,
        TEXT("Whether virtual textures use a reduced memory layout."),
        EConsoleObjectFlags::RenderThreadCopy);
}
