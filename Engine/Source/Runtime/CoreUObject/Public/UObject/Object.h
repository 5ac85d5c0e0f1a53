// UObject: the base of every reflected object. It adds no fields to UObjectBase; it
// continues the virtual table with the operations every object can override, in a fixed
// order, and holds the lifetime steps: post-load, the two-step destruction and the
// modification records.
//
// Each step of the lifetime runs once: the Conditional* entry points set the object flag
// that records the step and then call the virtual; the base virtuals refuse to run when
// that flag is missing.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectBaseUtility.h"

class FArchive;
class FFrame;
class FObjectInitializer;
class UClass;
class UFunction;
class UPackage;
class UWorld;
struct FAssetTag;
struct FLifetimeProperty;
struct FOutParamRecord;
struct FSubobjectInstanceGraph;

// How a resource size is counted.
enum class EResourceSizeMode : uint8
{
    Exclusive,
    Inclusive,
};

class UObject : public UObjectBaseUtility
{
    // UObject is its own super class.
    VT_DECLARE_CLASS(UObject, UObject, 0x00000101u, 0, "/Script/CoreUObject", "Engine")
    friend class FObjectFlagsSaver;

public:

    // The class constructor of compiled-in classes runs inside an initializer (object
    // construction binds the initializer to the object here).
    UObject();
    explicit UObject(const FObjectInitializer& ObjectInitializer);
    // Registration form: flags only; class, name, outer and index come later.
    explicit UObject(EObjectFlags InFlags);

    // ---- virtual operations, in their fixed order ----

    // Extra text for debugging; "No_Detailed_Info_Specified" by default.
    virtual FString GetDetailedInfoInternal() const;
    // Runs once when construction finishes; hands the object to its class's instance hook.
    virtual void PostInitProperties();
    // Runs before the object is saved. Nothing here.
    virtual void PreSave();
    // Records the object for undo and marks its package dirty; true when it was recorded.
    virtual bool Modify(bool bAlwaysMarkDirty = true);
    // Objects of per-object-configuration classes load their configuration.
    virtual void PostLoad();
    // Post-loads and instances the subobjects (graph may be null).
    virtual void PostLoadSubobjects(FSubobjectInstanceGraph* OuterInstanceGraph);
    // First destruction step: unhashes the object and detaches it from its loader.
    virtual void BeginDestroy();
    // Whether FinishDestroy may run; may stay false for several frames.
    virtual bool IsReadyForFinishDestroy();
    // Last destruction step: destroys the non-native property values.
    virtual void FinishDestroy();
    virtual void Serialize(FArchive& Ar);
    // The script properties of this object: tagged, untagged delta or untagged, chosen by the archive.
    void SerializeScriptProperties(FArchive& Ar);
    // Called on every object after a fatal error.
    virtual void ShutdownAfterError();
    virtual void PostDuplicate(bool bDuplicateForPIE);
    virtual bool NeedsLoadForClient() const;
    virtual bool NeedsLoadForServer() const;
    // Runs after Rename changed the name or outer (the old ones are given). Nothing here.
    virtual void PostRename(UObject* OldOuter, FName OldName);
    // Gives the object a new name (null: a unique one) and, when NewOuter is not null, a new
    // outer; keeps its memory and index. Flags are REN_ bits. False only for a test rename
    // onto a name in use.
    virtual bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 Flags = 0);
    virtual FString GetDesc();
    // Null; clears GWorldProbe so callers can learn whether a class overrides it.
    virtual UWorld* GetWorld() const;
    virtual bool GetNativePropertyValues(TMap<FString, FString>& OutPropertyValues, uint32 ExportFlags = 0) const;
    virtual SIZE_T GetResourceSize(EResourceSizeMode Mode);
    virtual FName GetExporterName();
    // Appends the asset registry tags: "ResourceSize" when the resource size is not 0, then
    // the value of every property flagged CPF_AssetRegistrySearchable.
    virtual void CollectAssetRegistryTags(TArray<FAssetTag>& OutTags) const;
    // Public, not a default object, not transient, and directly inside a real package.
    virtual bool IsAsset() const;
    // Whether the end of the initial load may put the object in the root set: not inside a
    // class generated from an asset, not pending kill, and not a loader (its default object
    // may).
    virtual bool MayJoinRootSet() const;
    // Adds Flags to every object this one references that lies inside it, recursively; native,
    // rooted and asynchronously loading objects are left alone.
    virtual void FlagInnerObjects(uint32 Flags);
    virtual bool IsNameStableForNetworking() const;
    virtual bool IsFullNameStableForNetworking() const;
    virtual bool IsSupportedForNetworking() const;
    virtual void PreNetReceive();
    virtual void PostNetReceive();
    // Appends the replicated property elements that the networking layer tracks for the
    // object's whole lifetime, with their conditions. Nothing here.
    virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const;
    // Runs Function on this object with a parameter block laid out by the function's
    // properties; out parameters and the return value are written into the block. Calls on a
    // pending-kill object are dropped.
    virtual void InvokeWithParams(UFunction* Function, void* Parms);
    // Where a call must run: bit 0 remote, bit 1 local (EFunctionCallspace). Stack is the
    // calling frame or null. Local here.
    virtual int32 DecideCallSpace(UFunction* Function, void* Parms, FFrame* Stack);
    // Sends a call to a peer; true when it was sent. Nothing here.
    virtual bool ForwardRemoteCall(UFunction* Function, void* Parms, FOutParamRecord* OutParms, FFrame* Stack);
    // Runs the event "ExecuteUbergraph" with EntryPoint.
    virtual void ExecuteUbergraph(int32 EntryPoint);
    // Checks the default subobjects' references; defined with object construction.
    virtual bool VerifyDefaultSubobjectsInternal();
    // Runs after LoadConfig re-read configuration with CONFIGLOAD_Reloading; Property is
    // the single property that was loaded, or null for all. Nothing here.
    virtual void PostReloadConfig(class UProperty* PropertyThatWasLoaded);

    // ---- function calls ----

    // Raises a script event: InvokeWithParams.
    void ProcessEvent(UFunction* Function, void* Parms) { InvokeWithParams(Function, Parms); }
    // Runs Function on this object with its parameters read from the calling frame's bytecode.
    void CallFunctionFromFrame(FFrame& Stack, void* Result, UFunction* Function);
    // The body of a script function: its statements, then its return expression into Result.
    void ExecuteScriptBody(FFrame& Stack, void* Result);
    // Consumes a call's parameters from the calling frame's bytecode without running it.
    void SkipFunctionCall(FFrame& Stack, void* Result, UFunction* Function);
    // Member access on the object an expression yields (None checked); FailSilently skips
    // the report.
    void EvaluateContext(FFrame& Stack, void* Result, bool bFailSilently);
    // The function of that name on this object's class or a super class, or null.
    UFunction* FindFunction(FName InName) const;
    // As FindFunction; fatal when there is none.
    UFunction* FindFunctionChecked(FName InName) const;

    // ---- lifetime ----

    // Sets RF_BeginDestroyed and calls BeginDestroy; false when it already ran.
    bool ConditionalBeginDestroy();
    // Sets RF_FinishDestroyed and calls FinishDestroy; false when it already ran.
    bool ConditionalFinishDestroy();
    // Runs PostLoad once (the archetype's first).
    void ConditionalPostLoad();
    // Runs PostLoadSubobjects once.
    void ConditionalPostLoadSubobjects(FSubobjectInstanceGraph* OuterInstanceGraph = nullptr);
    void PostLoadSubobjectsOnce(FSubobjectInstanceGraph* OuterInstanceGraph = nullptr)
    {
        ConditionalPostLoadSubobjects(OuterInstanceGraph);
    }

    // Marks the outermost package dirty unless the object is transient; broadcasts
    // the package-dirtied event.
    void MarkPackageDirty() const;

    // The archetype of this object's identity; defined with object construction.
    UObject* GetArchetype() const;
    // Whether Template occurs on this object's archetype chain (never for the object itself).
    bool DerivesFromTemplate(const UObject* Template) const;
    // Whether the object is marked in the selection annotation (never when pending kill).
    bool IsMarkedSelected() const;
    // Defined with object construction.
    bool VerifyDefaultSubobjects(bool bForce = false);
    UObject* CreateDefaultSubobject(FName SubobjectName, UClass* ReturnType, UClass* ClassToCreateByDefault,
                                    bool bIsRequired, bool bAbstract, bool bIsTransient);

    // The loader of this object and its export index (null and -1 when none).
    class ULinkerLoad* GetLinker() const;
    int32 GetLinkerIndex() const;
    // The same as GetLinkerIndex: the export number of this object in its loader.
    int32 GetExportIndexInLinker() const;
    // The package file version this object was loaded with (the current version when none).
    int32 GetLinkerFileVersion() const;
    // Records the object's loader. With bShouldDetachExisting the previous loader forgets it.
    void SetLinker(class ULinkerLoad* LinkerLoad, int32 LinkerIndex, bool bShouldDetachExisting = true);

    // ---- configuration ----

    // Reads the CPF_Config properties of ConfigClass (null: the object's class) from
    // Filename (null: the object's configuration file); PropagationFlags are CONFIGLOAD_
    // bits; PropertyToLoad limits the read to one property.
    void LoadConfig(UClass* ConfigClass = nullptr, const TCHAR* Filename = nullptr, uint32 PropagationFlags = 0,
                    class UProperty* PropertyToLoad = nullptr);
    // Writes the configuration properties that have every bit of RequiredPropertyFlags into
    // Filename (null: the object's configuration file) of Config (null: GConfig). Inherited
    // values equal to the parent class's defaults are removed instead, unless the class
    // saves every value or the object has its own section. Writing through GConfig also
    // copies the values into the class default object and flushes the file.
    void SaveConfig(uint64 RequiredPropertyFlags = CPF_Config, const TCHAR* Filename = nullptr,
                    class FConfigCacheIni* Config = nullptr);
    // The ini file of Object: for an instance of a per-object-configuration class outside
    // the transient package, the generated file named after its outermost package;
    // otherwise its class's configuration file.
    static FString GetConfigFileOfObject(const UObject* Object);
};

// Propagation flags of UObject::LoadConfig.
enum ELoadConfigPropagationFlags : uint32
{
    CONFIGLOAD_None = 0x0,
    // Load the parent classes' sections first.
    CONFIGLOAD_ReadParentSections = 0x1,
    // Load into the default object of every class derived from the configuration class.
    CONFIGLOAD_ToChildDefaults = 0x2,
    // Load into every live instance.
    CONFIGLOAD_ToInstances = 0x4,
    // Re-reading changed data: PostReloadConfig runs afterwards.
    CONFIGLOAD_Reloading = 0x8,
};

// Flags of UObject::Rename.
enum ERenameFlags : uint32
{
    REN_None = 0x0,
    // Leave the loaders of the current outer's package attached.
    REN_ForceNoResetLoaders = 0x1,
    // Only report whether the rename would succeed.
    REN_Test = 0x2,
    // Mark no package dirty.
    REN_DoNotDirty = 0x4,
    // Record nothing in the transaction buffer.
    REN_NonTransactional = 0x20,
    // The new name must be unused in every package.
    REN_ForceGlobalUnique = 0x40,
};

// Call-space bits returned by UObject::DecideCallSpace.
enum EFunctionCallspace : int32
{
    FunctionCallspace_Absorbed = 0,
    FunctionCallspace_Remote = 1,
    FunctionCallspace_Local = 2,
};

// Whether script may run in the editor.
extern bool GAllowScriptExecutionInEditor;

// Allows script execution in the editor while it lives; restores the previous setting.
class FEditorScriptGuard
{
public:
    FEditorScriptGuard() : bSaved(GAllowScriptExecutionInEditor) { GAllowScriptExecutionInEditor = true; }
    ~FEditorScriptGuard() { GAllowScriptExecutionInEditor = bSaved; }
    FEditorScriptGuard(const FEditorScriptGuard&) = delete;
    FEditorScriptGuard& operator=(const FEditorScriptGuard&) = delete;

private:
    bool bSaved;
};

// Set by callers of UObject::GetWorld to learn whether a class overrides it: the base
// implementation clears it.
extern bool GWorldProbe;

// Whether a class overrides UObject::GetWorld (asked through its default object).
bool ImplementsGetWorld(const UObject* Object);
// Whether either network-load predicate of the object is true.
bool NeedsLoadForClientOrServer(const UObject* Object);

// Destroys an object after its two destruction steps: explicit destructor call, then the
// memory goes back to the object allocator. Never `delete` an object.
void DestroyObject(UObject* Object);

// Records Object in the transaction buffer; false when nothing records it.
bool RecordInTransactionBuffer(UObject* Object, bool bMarkDirty);

// The transaction buffer: stores a copy of an object for undo. Null when nothing records
// (always in a program without an editor).
class ITransaction
{
public:
    virtual ~ITransaction() = default;
    virtual void SaveObject(UObject* Object) = 0;
};
extern ITransaction* GTransactionBuffer;

// Broadcast after a package was marked dirty: (package, whether it was dirty before).
typedef FMulticastDelegate<void(UPackage*, bool)> FOnPackageDirtied;
FOnPackageDirtied& GetOnPackageDirtiedEvent();

// Saves the flags of every live object and writes them back when it goes out of scope.
class FObjectFlagsSaver
{
public:
    FObjectFlagsSaver();
    ~FObjectFlagsSaver();
    FObjectFlagsSaver(const FObjectFlagsSaver&) = delete;
    FObjectFlagsSaver& operator=(const FObjectFlagsSaver&) = delete;

private:
    TMap<UObject*, uint32> SavedFlags;
};
