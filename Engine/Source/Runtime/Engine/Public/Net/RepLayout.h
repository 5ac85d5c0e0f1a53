// Replication layouts and the per-connection replication state over them.
//
// FRepLayout flattens the replicated data of a class, of a remote function's parameters or of
// a struct into parents (one per replicated element) and commands (one per leaf value, with
// dynamic arrays opening a nested run closed by an end command). Commands carry handles, the
// numbers that name them on the wire. A layout is built once and only read afterwards.
//
// FRepObjectState holds what one connection knows of one object: the shadow copy of the
// values last sent (or, on the receiving side, the values before the last receive), the ring
// of sent change lists awaiting acknowledgement, pending notifies and references that could
// not be resolved yet. FRepChangeTracker is shared by all states of one object within a net
// driver so that the unconditional properties are compared once per replication frame.
//
// Change list: uint16 handles in command order; a changed dynamic array is its handle, the
// number of values of its nested list, the nested list (handles running on across elements)
// and a 0; the whole list ends with 0.
//
// Everything read from a peer is checked: a stream that does not match the layout, a bad
// marker, an oversized array or a reader error fails the read (false, and the reader's error
// flag) and the caller drops the connection.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Templates/SharedPointer.h"
#include "UObject/CoreNet.h"

class FArchive;
class FBitWriter;
class UClass;
class UFunction;
class UObject;
class UPackageMap;
class UProperty;
class UScriptStruct;
class UStruct;
class FScriptArray;
class FPackageMapBitReader;
class FPackageMapBitWriter;
class FClassNetFieldTable;
struct FRepObjectState;

// Largest dynamic array (elements, and elements times element size in bytes) that is sent
// or accepted.
constexpr int32 MAX_ARRAY_SIZE = 2048;
constexpr int32 MAX_ARRAY_MEMORY = 65536;

// Marker written around values when property checksums are on.
constexpr uint32 RepChecksumMarker = 0xABADF00Du;

// How two values of a command are compared; chosen when the layout is built.
enum class ERepCmdType : uint8
{
    DynamicArray = 0,
    End = 1,
    Generic = 2,
    Bool = 3,
    Float = 4,
    Int = 5,
    Byte = 6,
    Name = 7,
    Object = 8,
    UInt32 = 9,
    Vector = 10,
    Rotator = 11,
    Plane = 12,
    Vector100 = 13,
    UniqueNetId = 14,
    Movement = 15,
    VectorNormal = 16,
    Vector10 = 17,
    VectorQuantized = 18,
    String = 19,
    UInt64 = 20,
};

// When a lifetime property is sent to a connection.
enum ERepCondition : int32
{
    RepCond_None = 0,
    RepCond_InitialOnly = 1,
    RepCond_OwnerOnly = 2,
    RepCond_SkipOwner = 3,
    RepCond_SimulatedOnly = 4,
    RepCond_AutonomousOnly = 5,
    RepCond_SimulatedOrPhysics = 6,
    RepCond_InitialOrOwner = 7,
    RepCond_Custom = 8,
};

enum ERepParentFlags : uint32
{
    RepParent_Lifetime = 1,
    RepParent_Conditional = 2,
    RepParent_Config = 4,
    RepParent_CustomDelta = 8,
};

// Replication flags of a connection, as the actor channel builds them.
enum ERepFlags : uint32
{
    RepFlag_NetOwner = 1,
    RepFlag_Initial = 2,
    RepFlag_SimulatedProxy = 4,
    RepFlag_RepPhysics = 8,
};

struct FRepParent
{
    UProperty* Property = nullptr;
    int32 ArrayIndex = 0;
    uint16 CmdStart = 0;
    uint16 CmdEnd = 0;
    int32 RoleSwapIndex = -1;
    int32 Condition = 0;
    int32 RepNotifyCondition = 0;
    uint32 Flags = 0;
};

struct FRepCmd
{
    UProperty* Property = nullptr;
    ERepCmdType Type = ERepCmdType::End;
    // Array commands: one past the array's closing end command.
    uint16 EndCmd = 0;
    // Array commands: bytes of one element; otherwise the property's element size.
    uint16 ElementSize = 0;
    // From the start of the enclosing block (object, parameter block, struct or one element).
    int32 Offset = 0;
    uint16 RelativeHandle = 0;
    uint16 ParentIndex = 0;
};

struct FRepLifetimeEntry
{
    uint16 ParentIndex = 0;
    int32 Condition = 0;
    int32 RepNotifyCondition = 0;
};

// One sent change list awaiting acknowledgement.
struct FRepHistoryEntry
{
    int32 PacketIdFirst = -1;
    int32 PacketIdLast = -1;
    TArray<uint16> Changed;
    bool Resend = false;
};

struct FRepChangedParent
{
    TArray<uint16> Changed;
    uint8 Active : 1;
    uint8 OldActive : 1;
    uint8 Conditional : 1;

    FRepChangedParent() : Active(1), OldActive(1), Conditional(0) {}
};

// The comparison state of one object shared by the connections of one net driver.
struct FRepChangeTracker
{
    int32 LastCompareBaseFrame = 0;
    int32 LastCompareDriverFrame = 0;
    FRepObjectState* LastCompareState = nullptr;
    TArray<FRepChangedParent> Parents;
    int32 ActiveChangeCount = 0;
    bool LastCompareFoundChanges = false;

    // Bit 0 of the property's record becomes bActive; a difference from the state last seen
    // counts once in ActiveChangeCount. An index outside Parents is a programming error and
    // stops the program. Body in NetDriverSupplements.cpp.
    virtual void SetPropertyActive(uint16 PropertyIndex, bool bActive);
    virtual ~FRepChangeTracker() = default;
};

struct FRepGuidReferences;
typedef TMap<int32, FRepGuidReferences> FRepGuidReferencesMap;

// A received value that still names objects not known yet, kept with its bits to be read
// again once they arrive.
struct FRepGuidReferences
{
    TArray<FNetworkGUID> UnmappedGUIDs;
    TArray<uint8> Buffer;
    int32 NumBufferBits = 0;
    // Dynamic arrays: the entries of their elements, keyed from the start of the element storage.
    TSharedPtr<FRepGuidReferencesMap> Array;
    int32 ParentIndex = 0;
    int32 CmdIndex = 0;
};

// What one send needs of the connection and the channel that carries the object.
class FRepSendChannel
{
public:
    virtual ~FRepSendChannel() = default;
    // Opens the object's content block in the bunch (once per object per bunch).
    virtual void BeginContentBlock(UObject* Object, FBitWriter& Writer) = 0;

    // The net driver's replication frame.
    int32 ReplicationFrame = 0;
    // The connection's last acknowledged outgoing packet id.
    int32 LastAckedPacketId = -1;
    // The driver's "Role" and "RemoteRole" properties: the header names the other one.
    UProperty* RoleProperty = nullptr;
    UProperty* RemoteRoleProperty = nullptr;
    // Network field indices of the object's class.
    FClassNetFieldTable* FieldTable = nullptr;
};

class FRepLayout
{
public:
    TArray<FRepParent> Parents;
    TArray<FRepCmd> Cmds;
    TArray<uint16> UnconditionalLifetime;
    TArray<FRepLifetimeEntry> ConditionalLifetime;
    int32 FirstNonCustomParent = -1;
    int32 RoleIndex = -1;
    int32 RemoteRoleIndex = -1;
    UStruct* Owner = nullptr;

    void BuildFromClass(UClass* Class);
    // Parameters up to (not including) the return value.
    void BuildFromFunction(UFunction* Function);
    void BuildFromStruct(UScriptStruct* Struct);

    void CollectCustomDeltaParents(TArray<int32>& OutParents) const;
    void InitChangeTracker(FRepChangeTracker& Tracker) const;

    // One record per parent: a presence bit (not for booleans) and the value unless it equals
    // the default.
    void WriteFunctionParameters(FPackageMapBitWriter& Writer, void* Parms) const;
    // Stops at the first reader error; the remaining parameters keep their initial values.
    void ReadFunctionParameters(FPackageMapBitReader& Reader, void* Parms) const;
    // Every parent in order; stops at the first archive error.
    void SerializeStructProperties(FArchive& Ar, UPackageMap* Map, void* Data, bool& bOutHasUnmapped) const;

    // Compares two values of a leaf command by its type code.
    bool PropertiesAreIdentical(const FRepCmd& Cmd, const void* A, const void* B) const;

private:
    friend struct FRepObjectState;

    uint16 AddPropertyCommands_r(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex);
    void AddPropertyCmd(UProperty* Property, int32 Offset, uint16 Handle, int32 ParentIndex);
    void AddParentsOfFields(UStruct* Struct, bool bSkipRepSkip);
    void AddParent(UProperty* Property, int32 ArrayIndex, uint16& Handle);
    void RefuseOversizedLayout();

    void SerializeCommands_r(FArchive& Ar, UPackageMap* Map, int32 FirstCmd, int32 EndCmd, uint8* Data,
                             bool& bOutHasUnmapped) const;
    void SerializeProperties_DynamicArray_r(FArchive& Ar, UPackageMap* Map, int32 CmdIndex, FScriptArray* Array,
                                            bool& bOutHasUnmapped) const;
};

// One object's replication state on one connection.
struct FRepObjectState
{
    TArray<uint8> StaticBuffer;
    FRepGuidReferencesMap GuidReferencesMap;
    TSharedPtr<FRepLayout> RepLayout;
    TArray<UProperty*> RepNotifies;
    TSharedPtr<FRepChangeTracker> ChangeTracker;
    static constexpr int32 MaxChangeHistory = 32;
    FRepHistoryEntry ChangeHistory[MaxChangeHistory];
    int32 HistoryStart = 0;
    int32 HistoryEnd = 0;
    int32 LastCompareFrame = 0;
    int32 NumNaks = 0;
    TArray<FRepHistoryEntry> PreOpenAckHistory;
    bool OpenAcked = false;
    TArray<uint16> ActiveConditional;
    uint32 LastRepFlags = 0;
    int32 LastActiveChangeCount = 0;

    FRepObjectState() = default;
    FRepObjectState(const FRepObjectState&) = delete;
    FRepObjectState& operator=(const FRepObjectState&) = delete;
    ~FRepObjectState();

    // Sizes the shadow to the class's property block and fills it from Source (the object or
    // its archetype); the tracker is shared with the object's other states.
    void InitObjectState(const TSharedPtr<FRepLayout>& Layout, UClass* Class, const uint8* Source,
                         const TSharedPtr<FRepChangeTracker>& Tracker);
    void RebuildActiveConditions(uint32 RepFlags);

    // Compares and, when anything is due, writes the property header and the changed values;
    // false when nothing was written.
    bool ReplicateProperties(UObject* Object, UClass* Class, FRepSendChannel& Channel, FPackageMapBitWriter& Writer,
                             uint32 RepFlags, bool& bInOutContentBlockWritten);
    void StampSentHistory(int32 PacketIdFirst, int32 PacketIdLast, bool bReliable);
    void MarkNakedHistory(int32 PacketId);
    void MarkOpenAcked() { OpenAcked = true; }

    // Applies one received list of changed properties; false when the stream is bad.
    bool ReadChangedProperties(UObject* Object, FPackageMapBitReader& Reader, bool& bOutHasUnmapped);
    void InvokeRepNotifies(UObject* Object);
    // Reads again the values whose objects can now be resolved.
    void UpdateUnmappedObjects(UPackageMap* Map, UObject* Object, bool& bOutSomeObjectsWereMapped,
                               bool& bOutHasMoreUnmapped);
    bool DiffAgainstShadow(const uint8* Data) const;
    static bool CanGoDormant(const FRepObjectState* State);

    // Exposed for the tests and the replicator: merges two change lists over Object's current
    // array sizes.
    TArray<uint16> MergeChangeLists(const uint8* Object, const TArray<uint16>& A, const TArray<uint16>& B) const;
    void UpdateChangelistHistory(const uint8* Object, int32 AckedPacketId, TArray<uint16>* OutMerged);
    bool CompareParentProperties(const uint8* Data, TArray<FRepChangedParent>& TrackerParents,
                                 const TArray<uint16>& ParentList) const;
    void WriteChangedProperties(const uint8* Object, FPackageMapBitWriter& Writer, const TArray<uint16>& Changed);

private:
    struct FMergeCursor;
    struct FReadContext;

    void CompareCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Shadow, const uint8* Data,
                           TArray<uint16>& Out, int32& Handle) const;
    void CompareArray(const FScriptArray* Shadow, const FScriptArray* Data, TArray<uint16>& Out, int32 CmdIndex,
                      uint16 Handle) const;
    void MergeCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Data, FMergeCursor* A, FMergeCursor* B,
                         int32& Handle, TArray<uint16>& Out) const;
    bool WriteCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Data, uint8* Shadow, FPackageMapBitWriter& Writer,
                         const TArray<uint16>& Changed, int32& Cursor, int32& Handle, bool bChecksum);
    bool ReadCommands_r(FReadContext& Context, int32 FirstCmd, int32 EndCmd, uint8* Data, uint8* Shadow,
                        uint8* BlockBase, FRepGuidReferencesMap& GuidMap, int32& Handle, uint32& WaitingHandle);
    bool ReadProperty(FReadContext& Context, int32 CmdIndex, uint8* Data, uint8* Shadow, uint8* BlockBase,
                      FRepGuidReferencesMap& GuidMap, uint32& WaitingHandle);
    bool ReadArray(FReadContext& Context, int32 CmdIndex, uint8* Data, uint8* Shadow, uint8* BlockBase,
                   FRepGuidReferencesMap& GuidMap, uint32& WaitingHandle);
    bool ReadNextHandle(FReadContext& Context, uint32& OutHandle);
    void UpdateUnmapped_r(FRepGuidReferencesMap& GuidMap, UPackageMap* Map, UObject* Object, uint8* Shadow,
                          uint8* Data, int32 MaxOffset, bool& bOutSomeMapped, bool& bOutHasMore);
    bool DiffCommands_r(int32 FirstCmd, int32 EndCmd, const uint8* Shadow, const uint8* Data) const;
    void AddRepNotify(UProperty* Property);
    void LogChangeListMismatches(const UObject* Object, const TArray<FRepChangedParent>& Shared,
                                 const TArray<FRepChangedParent>& Repeated) const;
};

// Writes or reads the checksum record of one value; false when a read marker does not match
// (the archive's error flag is then set).
bool SerializeReadWritePropertyChecksum(const FRepCmd& Cmd, int32 CmdIndex, void* Value, FArchive& Ar);

// Adds one lifetime entry per element of the named replicated property of Class, each once.
void AddLifetimeProperty(TArray<FLifetimeProperty>& OutLifetimeProps, UClass* Class, FName PropertyName,
                         int32 Condition = RepCond_None, int32 RepNotifyCondition = 0);
