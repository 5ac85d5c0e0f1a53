// UFunction: a script-callable function of a class. Its parameters and locals are its
// properties (parameters first, in declaration order, each flagged CPF_Parm; the return
// value is flagged CPF_ReturnParm), laid out as one parameter block.
#pragma once

#include "CoreTypes.h"
#include "UObject/Class.h"

class FArchive;
class FFrame;
class UProperty;

// Function flags (uint32).
enum EFunctionFlags : uint32
{
    FUNC_None = 0x00000000u,
    // Network function: carries ReplicationOffset.
    FUNC_Net = 0x00000040u,
    // Network function sent in a reliable bunch.
    FUNC_NetReliable = 0x00000080u,
    // Callable from the console by name.
    FUNC_Exec = 0x00000200u,
    // Func is bound from the owning class's natives by name.
    FUNC_Native = 0x00000400u,
    // Script event: called by name, its body supplied by script.
    FUNC_Event = 0x00000800u,
    // Static function of a library class: its thunk ignores the context object.
    FUNC_Static = 0x00002000u,
    // Network function run on the server and every client.
    FUNC_NetMulticast = 0x00004000u,
    FUNC_Public = 0x00020000u,
    // Network function run on the server (sent by a client).
    FUNC_NetServer = 0x00200000u,
    // Some parameter (the return value included) is an out parameter.
    FUNC_HasOutParms = 0x00400000u,
    // Locals may need initialisation before a call.
    FUNC_HasDefaults = 0x00800000u,
    // Network function run on the owning client (sent by the server).
    FUNC_NetClient = 0x01000000u,
    // An event that script classes implement.
    FUNC_BlueprintEvent = 0x08000000u,
    // Remote procedure whose thunk runs its validation member before the body.
    FUNC_NetValidate = 0x80000000u,
};

class UFunction : public UStruct
{
public:
    VT_DECLARE_CLASS(UFunction, UStruct, CLASS_Intrinsic, CASTCLASS_UFunction, "/Script/CoreUObject", "Engine")

    uint32 FunctionFlags = 0;
    uint16 ReplicationOffset = 0;
    // Derived by ComputeParamLayout.
    uint8 ParamCount = 0;
    uint16 ParamBlockSize = 0;
    uint16 ReturnOffset = 0xFFFF;
    uint16 RemoteCallId = 0;
    uint16 RemoteResponseId = 0;
    // First local that needs initialisation before a call (derived).
    UProperty* LocalsToInit = nullptr;
    // The function body: a compiled native or the bytecode interpreter entry.
    FNativeFuncPtr Func = nullptr;

    // From generated code: super function, flags, replication offset, parameter block size.
    explicit UFunction(const FObjectInitializer& ObjectInitializer, UFunction* InSuperFunction = nullptr,
                       uint32 InFunctionFlags = 0, uint16 InReplicationOffset = 0, int32 InParamsSize = 0);

    virtual void Serialize(FArchive& Ar) override;
    virtual void Bind() override;
    virtual void Link(FArchive& Ar, bool bRelinkExistingProperties) override;

    UFunction* GetSuperFunction() const { return static_cast<UFunction*>(SuperStruct); }

    bool HasAnyFunctionFlags(uint32 Flags) const { return (FunctionFlags & Flags) != 0; }
    bool HasAllFunctionFlags(uint32 Flags) const { return (FunctionFlags & Flags) == Flags; }

    // Recomputes ParamCount, ParamBlockSize, ReturnOffset and LocalsToInit from the members.
    void ComputeParamLayout();
    // The return value among the leading parameters; null when there is none.
    UProperty* FindReturnParam() const;

    // Calls Func on Object with Stack and Result; an interface function gets the address of
    // its interface inside Object. Stack's active native function is this function meanwhile.
    void Invoke(UObject* Object, FFrame& Stack, void* Result);
    // The same call under the name the native call path uses.
    void CallNative(UObject* Object, FFrame& Stack, void* Result) { Invoke(Object, Stack, Result); }
    // Bind under the name the native registration uses: the owning class's first native
    // registered under this function's name, or the bytecode runner for script functions.
    void BindEntryPoint() { Bind(); }
};

// Entry of functions without a native body (installed by the script interpreter); null
// until then.
extern FNativeFuncPtr GScriptFunctionEntry;

struct FFunctionDeclaration;

// Makes the function object of a recorded declaration under Class: its parameters (in
// declaration order, the return value last) become its properties, then it is linked and
// bound to its native. The function is not added to Class's members or function map.
UFunction* CreateFunctionFromDeclaration(UClass* Class, const FFunctionDeclaration& Declaration);
// Creates every recorded function of Class in table order, puts each in front of Class's
// members and adds it to Class's function map; returns the number created.
int32 CreateFunctionsFromDeclarations(UClass* Class, const TArray<const FFunctionDeclaration*>& Declarations);
