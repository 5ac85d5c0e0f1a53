// The hard-coded names: texts registered at fixed indices when the name table is
// created, so code can refer to them by index (NAME_Actor) without a look-up.
//
// VT_FOR_EACH_HARDCODED_NAME is the one list of them; it builds both the EName
// constants below and the registration in the name table, so the two cannot
// disagree. Entries must stay in ascending index order (checked at compile time).
#pragma once

#include "CoreTypes.h"

// Each Register(Text, Index) entry pairs an identifier with its fixed table index, and Text is
// pasted into NAME_Text, so it must be a plain identifier token (TRUE gives NAME_TRUE). Indices
// may skip values: 24, 28 and 29 have no entry and get no constant. Every index here, up to the
// last at 500, stays below NAME_MaxHardcodedNameIndex (502), where ordinary names begin, so a new
// entry must also stay below 502. None sits at 0, the comparison index a default-constructed FName
// holds, so FName() equals FName(NAME_None).
#define VT_FOR_EACH_HARDCODED_NAME(Register) \
    Register(None, 0) \
    Register(ByteProperty, 1) \
    Register(IntProperty, 2) \
    Register(BoolProperty, 3) \
    Register(FloatProperty, 4) \
    Register(ObjectProperty, 5) \
    Register(NameProperty, 6) \
    Register(DelegateProperty, 7) \
    Register(ClassProperty, 8) \
    Register(ArrayProperty, 9) \
    Register(StructProperty, 10) \
    Register(VectorProperty, 11) \
    Register(RotatorProperty, 12) \
    Register(StrProperty, 13) \
    Register(TextProperty, 14) \
    Register(InterfaceProperty, 15) \
    Register(MulticastDelegateProperty, 16) \
    Register(WeakObjectProperty, 17) \
    Register(LazyObjectProperty, 18) \
    Register(AssetObjectProperty, 19) \
    Register(UInt64Property, 20) \
    Register(UInt32Property, 21) \
    Register(UInt16Property, 22) \
    Register(Int64Property, 23) \
    Register(Int16Property, 25) \
    Register(Int8Property, 26) \
    Register(AssetSubclassOfProperty, 27) \
    Register(Core, 30) \
    Register(Engine, 31) \
    Register(Editor, 32) \
    Register(CoreUObject, 33) \
    Register(Cylinder, 50) \
    Register(BoxSphereBounds, 51) \
    Register(Sphere, 52) \
    Register(Box, 53) \
    Register(Vector2D, 54) \
    Register(IntRect, 55) \
    Register(IntPoint, 56) \
    Register(Vector4, 57) \
    Register(Name, 58) \
    Register(Vector, 59) \
    Register(Rotator, 60) \
    Register(SHVector, 61) \
    Register(Color, 62) \
    Register(Plane, 63) \
    Register(Matrix, 64) \
    Register(LinearColor, 65) \
    Register(AdvanceFrame, 66) \
    Register(Pointer, 67) \
    Register(Double, 68) \
    Register(Quat, 69) \
    Register(Self, 70) \
    Register(Transform, 71) \
    Register(Object, 100) \
    Register(Camera, 101) \
    Register(Actor, 102) \
    Register(ObjectRedirector, 103) \
    Register(ObjectArchetype, 104) \
    Register(Class, 105) \
    Register(State, 200) \
    Register(TRUE, 201) \
    Register(FALSE, 202) \
    Register(Enum, 203) \
    Register(Default, 204) \
    Register(Skip, 205) \
    Register(Input, 206) \
    Register(Package, 207) \
    Register(Groups, 208) \
    Register(Interface, 209) \
    Register(Components, 210) \
    Register(Global, 211) \
    Register(Super, 212) \
    Register(Outer, 213) \
    Register(Map, 214) \
    Register(Role, 215) \
    Register(RemoteRole, 216) \
    Register(PersistentLevel, 217) \
    Register(TheWorld, 218) \
    Register(PackageMetaData, 219) \
    Register(InitialState, 220) \
    Register(Game, 221) \
    Register(SelectionColor, 222) \
    Register(UI, 223) \
    Register(ExecuteUbergraph, 224) \
    Register(DeviceID, 225) \
    Register(RootStat, 226) \
    Register(MoveActor, 227) \
    Register(All, 230) \
    Register(MeshEmitterVertexColor, 231) \
    Register(TextureOffsetParameter, 232) \
    Register(TextureScaleParameter, 233) \
    Register(ImpactVel, 234) \
    Register(SlideVel, 235) \
    Register(TextureOffset1Parameter, 236) \
    Register(MeshEmitterDynamicParameter, 237) \
    Register(ExpressionInput, 238) \
    Register(Untitled, 239) \
    Register(Timer, 240) \
    Register(Team, 241) \
    Register(Low, 242) \
    Register(High, 243) \
    Register(NetworkGUID, 244) \
    Register(GameThread, 245) \
    Register(RenderThread, 246) \
    Register(OtherChildren, 247) \
    Register(Location, 248) \
    Register(Rotation, 249) \
    Register(BSP, 250) \
    Register(EditorGameAgnostic, 251) \
    Register(DGram, 280) \
    Register(Stream, 281) \
    Register(GameNetDriver, 282) \
    Register(PendingNetDriver, 283) \
    Register(BeaconNetDriver, 284) \
    Register(FlushNetDormancy, 285) \
    Register(Linear, 300) \
    Register(Point, 301) \
    Register(Aniso, 302) \
    Register(LightMapResolution, 303) \
    Register(UnGrouped, 311) \
    Register(VoiceChat, 312) \
    Register(Playing, 320) \
    Register(Spectating, 322) \
    Register(Inactive, 325) \
    Register(PerfWarning, 350) \
    Register(Info, 351) \
    Register(Init, 352) \
    Register(Exit, 353) \
    Register(Cmd, 354) \
    Register(Warning, 355) \
    Register(Error, 356) \
    Register(FontCharacter, 400) \
    Register(InitChild2StartBone, 401) \
    Register(SoundCueLocalized, 402) \
    Register(SoundCue, 403) \
    Register(RawDistributionFloat, 404) \
    Register(RawDistributionVector, 405) \
    Register(InterpCurveFloat, 406) \
    Register(InterpCurveVector2D, 407) \
    Register(InterpCurveVector, 408) \
    Register(InterpCurveTwoVectors, 409) \
    Register(InterpCurveQuat, 410) \
    Register(AI, 450) \
    Register(NavMesh, 451) \
    Register(PerformanceCapture, 500)

// Indices of the hard-coded names. FName converts from these without a look-up.
enum EName : int32
{
// For one entry this expands Register(Actor, 102) to "NAME_Actor = 102," and the trailing comma
// lets the next enumerator follow directly. It takes the same two arguments as the registration
// side, so each constant's value is the index its text is registered at. The macro is undefined
// right after use, so the name stays free for other expansions of the list.
#define VT_DECLARE_HARDCODED_NAME(Text, Index) NAME_##Text = Index,
    // One enumerator per list entry. Because each value is explicit, the skipped indices simply
    // leave holes in EName. FName(NAME_Actor) stores 102 as its comparison index with Number 0
    // without any look-up, so it compares equal to any name whose text resolved to entry 102 with
    // no suffix, and GetTypeHash gives 102 for it. Changing an index here therefore changes the
    // identity and hash of every name built from that constant.
    VT_FOR_EACH_HARDCODED_NAME(VT_DECLARE_HARDCODED_NAME)
#undef VT_DECLARE_HARDCODED_NAME

    // Indices below this are reserved for hard-coded names; ordinary names start here.
    NAME_MaxHardcodedNameIndex = 502,
};
