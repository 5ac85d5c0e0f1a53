// Physics ("p."), networking ("net."), demo ("demo."), frame time ("t."), animation ("lod.", "a.")
// and the unprefixed tick and diagnostic variables. None has a rendering-thread copy.
// Help texts are kept word for word, double blanks included.
#include "EngineConsoleVariables.h"

namespace EngineConsoleVariables
{
    // Every registrant in this file holds its own value, none bound to a global, and only the None
    // and ReadOnly flags appear.
    TConsoleVariableRegistrant<int32> CVarAllowAsyncComponentTicks(TEXT("AllowAsyncComponentTicks"), 0,
        TEXT("Used to control async component ticks."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarAllowAsyncRenderThreadUpdates(TEXT("AllowAsyncRenderThreadUpdates"), 0,
        TEXT("Used to control async renderthread updates."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarAllowConcurrentTickQueue(TEXT("AllowConcurrentTickQueue"), 0,
        TEXT("If true, queue ticks concurrently."),
        EConsoleObjectFlags::None);
    // At 200 ms each second, about a fifth of every second is spent in the hitch.
    TConsoleVariableRegistrant<int32> CVarCauseHitches(TEXT("CauseHitches"), 0,
        TEXT("Causes a 200ms hitch every second."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarDumpCopyPropertiesForUnrelatedObjects(TEXT("DumpCopyPropertiesForUnrelatedObjects"), 0,
        TEXT("Dump the objects that are cross class copied"),
        EConsoleObjectFlags::None);
    // Default 0 leaves tick logging off.
    TConsoleVariableRegistrant<int32> CVarLogTicks(TEXT("LogTicks"), 0,
        TEXT("Used to logging of ticks."),
        EConsoleObjectFlags::None);
    // The only animation variable; at its default of 1 evaluation runs on the task graph, and
    // setting 0 keeps it on the game thread.
    TConsoleVariableRegistrant<int32> CVarAParallelAnimEvaluation(TEXT("a.ParallelAnimEvaluation"), 1,
        TEXT("If 1, animation evaluation will be run across the task graph system. If 0, evaluation will run purely on the game thread"),
        EConsoleObjectFlags::None);
    // 10 frames per second means one recorded demo frame every 0.1 seconds.
    TConsoleVariableRegistrant<float> CVarDemoRecordHz(TEXT("demo.RecordHz"), 10.0f,
        TEXT("Number of demo frames recorded per second"),
        EConsoleObjectFlags::None);
    // -1 is the no-override value, so playback keeps its own time dilation by default.
    TConsoleVariableRegistrant<float> CVarDemoTimeDilation(TEXT("demo.TimeDilation"), -1.0f,
        TEXT("Override time dilation during demo playback (-1 = don't override)"),
        EConsoleObjectFlags::None);
    // Half a second of lag for temporal LOD.
    TConsoleVariableRegistrant<float> CVarLodTemporalLag(TEXT("lod.TemporalLag"), 0.5f,
        TEXT("This controls the the time lag for temporal LOD, in seconds."),
        EConsoleObjectFlags::None);
    // Net async loading is off by default (0), while property skipping below is on (1).
    TConsoleVariableRegistrant<int32> CVarNetAllowAsyncLoading(TEXT("net.AllowAsyncLoading"), 0,
        TEXT("Allow async loading"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarNetAllowPropertySkipping(TEXT("net.AllowPropertySkipping"), 1,
        TEXT("Allow skipping of properties that haven't changed for other clients"),
        EConsoleObjectFlags::None);
    // Registered through FConsoleObjectRegistrant with the literal 0 rather than a global's
    // address, and with an empty help text, like net.DoPropertyChecksum below.
    FConsoleObjectRegistrant CVarNetContextDebug(TEXT("net.ContextDebug"), 0,
        TEXT(""),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarNetDoPropertyChecksum(TEXT("net.DoPropertyChecksum"), 0,
        TEXT(""),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarNetDormancyDraw(TEXT("net.DormancyDraw"), 0,
        TEXT("Draws debug information for network dormancy\n1 Enables network dormancy debugging. 0 disables."),
        EConsoleObjectFlags::None);
    // When net.DormancyDraw is 1, only actors within 5000 world units of the local view have their
    // dormancy status drawn.
    TConsoleVariableRegistrant<float> CVarNetDormancyDrawCullDistance(TEXT("net.DormancyDrawCullDistance"), 5000.0f,
        TEXT("Cull distance for net.DormancyDraw. World UnitsMax world units an actor can be away from the local view to draw its dormancy status"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarNetDormancyEnable(TEXT("net.DormancyEnable"), 1,
        TEXT("Enables Network Dormancy System for reducing CPU and bandwidth overhead of infrequently updated actors\n1 Enables network dormancy. 0 disables network dormancy."),
        EConsoleObjectFlags::None);
    // 0 means no validation; per its help, 1 checks on wake-up and 2 on every net update, on the
    // server only.
    TConsoleVariableRegistrant<int32> CVarNetDormancyValidate(TEXT("net.DormancyValidate"), 0,
        TEXT("Validates that dormant actors do not change state while in a dormant state (on server only)0: Dont validate. 1: Validate on wake up. 2: Validate on each net update"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarNetIgnorePackageMismatch(TEXT("net.IgnorePackageMismatch"), 0,
        TEXT("Ignore when package versions are different"),
        EConsoleObjectFlags::None);
    // 0 fails the "greater than 0" test, so the standard max player count holds by default;
    // setting 64 would override it to 64.
    TConsoleVariableRegistrant<int32> CVarNetMaxPlayersOverride(TEXT("net.MaxPlayersOverride"), 0,
        TEXT("If greater than 0, will override the standard max players count. Useful for testing full servers."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarNetReliableDebug(TEXT("net.Reliable.Debug"), 0,
        TEXT("Print all reliable bunches sent over the network\n 0: no print.\n 1: Print bunches as they are sent.\n 2: Print reliable bunch buffer each net update"),
        EConsoleObjectFlags::None);
    // Like net.ContextDebug, given its default 1 as a literal through FConsoleObjectRegistrant; 1
    // keeps cached overlaps on.
    FConsoleObjectRegistrant CVarPAllowCachedOverlaps(TEXT("p.AllowCachedOverlaps"), 1,
        TEXT("Primitive Component physics\n0: disable cached overlaps, 1: enable (default)"),
        EConsoleObjectFlags::None);
    // Dynamic chunks and chunk islands share the same limit of 2000.
    TConsoleVariableRegistrant<int32> CVarPAPEXMaxDestructibleDynamicChunkCount(TEXT("p.APEXMaxDestructibleDynamicChunkCount"), 2000,
        TEXT("APEX Max Destructible dynamic Chunk Count."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarPAPEXMaxDestructibleDynamicChunkIslandCount(TEXT("p.APEXMaxDestructibleDynamicChunkIslandCount"), 2000,
        TEXT("APEX Max Destructilbe Dynamic Chunk Island Count."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarPBAPEXSortDynamicChunksByBenefit(TEXT("p.bAPEXSortDynamicChunksByBenefit"), 1,
        TEXT("True if APEX should sort dynamic chunks by benefit."),
        EConsoleObjectFlags::None);
    // A contact with relative speed 150 does not bounce, while one at 250 is above the threshold
    // of 200.
    TConsoleVariableRegistrant<float> CVarPBounceThresholdVelocity(TEXT("p.BounceThresholdVelocity"), 200.0f,
        TEXT("A contact with a relative velocity below this will not bounce. Default: 200"),
        EConsoleObjectFlags::None);
    // The two constraint multipliers and the three ToleranceScale values are the five ReadOnly
    // variables in this file.
    TConsoleVariableRegistrant<float> CVarPConstraintDampingScale(TEXT("p.ConstraintDampingScale"), 100000.0f,
        TEXT("The multiplier of constraint damping in simulation. Default: 100000"),
        EConsoleObjectFlags::ReadOnly);
    TConsoleVariableRegistrant<float> CVarPConstraintStiffnessScale(TEXT("p.ConstraintStiffnessScale"), 100000.0f,
        TEXT("The multiplier of constraint stiffness in simulation. Default: 100000"),
        EConsoleObjectFlags::ReadOnly);
    // Per its help, an object whose smallest dimension is 50 gets 50 x 0.01 = 0.5 as its contact
    // distance; p.MaxContactOffset names 1.0 as the largest such value.
    TConsoleVariableRegistrant<float> CVarPContactOffsetFactor(TEXT("p.ContactOffsetFactor"), 0.01f,
        TEXT("Multiplied by min dimension of object to calculate how close objects get before generating contacts. Default: 0.01"),
        EConsoleObjectFlags::None);
    // 0.15 world units are taken off the capsule for encroach checks; 0 would test the full-sized
    // capsule.
    TConsoleVariableRegistrant<float> CVarPEncroachEpsilon(TEXT("p.EncroachEpsilon"), 0.15f,
        TEXT("Epsilon value encroach checking for capsules\n0: use full sized capsule. > 0: shrink capsule size by this amount (world units)"),
        EConsoleObjectFlags::None);
    // 0.0 tolerance on the dot product of movement direction and surface normal.
    TConsoleVariableRegistrant<float> CVarPInitialOverlapTolerance(TEXT("p.InitialOverlapTolerance"), 0.0f,
        TEXT("Tolerance for initial overlapping test in PrimitiveComponent movement.\nNormals within this tolerance are ignored if moving out of the object.\nDot product of movement direction and surface normal."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<float> CVarPMaxContactOffset(TEXT("p.MaxContactOffset"), 1.0f,
        TEXT("Max value of contact offset, which controls how close objects get before generating contacts. Default: 1.0"),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarPNetEnableMoveCombining(TEXT("p.NetEnableMoveCombining"), 1,
        TEXT("Whether to enable move combining on the client to reduce bandwidth by combining similar moves.\n0: Disable, 1: Enable"),
        EConsoleObjectFlags::None);
    // Simulated proxy capsules shrink half height and radius by 0.01 each by default; a value of 0
    // or less turns the shrink off.
    TConsoleVariableRegistrant<float> CVarPNetProxyShrinkHalfHeight(TEXT("p.NetProxyShrinkHalfHeight"), 0.01f,
        TEXT("Shrink simulated proxy capsule half height by this amount, to account for network rounding that may cause encroachment.\nChanging this value at runtime may require the proxy to re-join for correct behavior.\n<= 0: disabled, > 0: shrink by this amount."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<float> CVarPNetProxyShrinkRadius(TEXT("p.NetProxyShrinkRadius"), 0.01f,
        TEXT("Shrink simulated proxy capsule radius by this amount, to account for network rounding that may cause encroachment.\nChanging this value at runtime may require the proxy to re-join for correct behavior.\n<= 0: disabled, > 0: shrink by this amount."),
        EConsoleObjectFlags::None);
    // An extra 0.125 world units is added when pulling out of a penetration.
    TConsoleVariableRegistrant<float> CVarPPenetrationPullbackDistance(TEXT("p.PenetrationPullbackDistance"), 0.125f,
        TEXT("Pull out from penetration of an object by this extra distance.\nDistance added to penetration fix-ups."),
        EConsoleObjectFlags::None);
    // Typical simulation sizes: length 100, mass 100 for a 100 x 100 x 100 block, and speed 1000.
    TConsoleVariableRegistrant<float> CVarPToleranceScale_Length(TEXT("p.ToleranceScale_Length"), 100.0f,
        TEXT("The approximate size of objects in the simulation. Default: 100"),
        EConsoleObjectFlags::ReadOnly);
    TConsoleVariableRegistrant<float> CVarPToleranceScale_Mass(TEXT("p.ToleranceScale_Mass"), 100.0f,
        TEXT("The approximate mass of a length * length * length block. Default: 100"),
        EConsoleObjectFlags::ReadOnly);
    TConsoleVariableRegistrant<float> CVarPToleranceScale_Speed(TEXT("p.ToleranceScale_Speed"), 1000.0f,
        TEXT("The typical magnitude of velocities of objects in simulation. Default: 1000"),
        EConsoleObjectFlags::ReadOnly);
    // 0.075 s is 75 ms; a frame longer than this counts as a hitch for stat dumphitches.
    TConsoleVariableRegistrant<float> CVarTHitchThreshold(TEXT("t.HitchThreshold"), 0.075f,
        TEXT("Time in seconds that is considered a hitch by \"stat dumphitches\""),
        EConsoleObjectFlags::None);
    // 0 falls in the "<= 0" uncapped case, so frame rate is uncapped by default; 60 would cap it
    // at 60.
    TConsoleVariableRegistrant<float> CVarTMaxFPS(TEXT("t.MaxFPS"), 0.0f,
        TEXT("Caps FPS to the given value.  Set to <= 0 to be uncapped."),
        EConsoleObjectFlags::None);
    // Default 0 leaves frame rate steady.
    TConsoleVariableRegistrant<int32> CVarTUnsteadyFPS(TEXT("t.UnsteadyFPS"), 0,
        TEXT("Causes FPS to bounce around randomly in the 8-32 range."),
        EConsoleObjectFlags::None);
}
