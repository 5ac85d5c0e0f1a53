// Feeds arbitrary bytes to the receiving side of replication: the property stream of an
// object, the parameters of a remote call and the properties of a struct. Every input must
// be read or refused without crashing, reading outside a buffer or allocating without bound.
// The first byte chooses the reader; the received object and state are reused across inputs
// (as a connection would), and reset now and then.
//
// A fatal error aborts so that libFuzzer keeps the input.
#include "EngineFuzzSupport.h"
#include "RepTestSupport.h"

#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct FFuzzTargets
{
    UClass* Class = nullptr;
    TSharedPtr<FRepLayout> ClassLayout;
    FRepLayout FunctionLayout;
    FRepLayout StructLayout;
    UFunction* Function = nullptr;
    URepTestPackageMap* Map = nullptr;
    URepTestObject* Object = nullptr;
    FRepObjectState* State = nullptr;
    int32 Runs = 0;

    void ResetReceiver()
    {
        delete State;
        Object = NewObject<URepTestObject>(GetTransientPackageObject(), Class);
        State = new FRepObjectState();
        State->InitObjectState(ClassLayout, Class, reinterpret_cast<const uint8*>(Class->GetDefaultObject()),
                               MakeShared<FRepChangeTracker>());
    }
};
FFuzzTargets* GTargets = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    (void)Argc;
    (void)Argv;
    InitFuzzCommandLine();
    InstallAbortingErrorDevice();
    EnsureRepTestTypes();
    GTargets = new FFuzzTargets();
    GTargets->Class = URepTestObject::StaticClass();
    GTargets->ClassLayout = MakeShared<FRepLayout>();
    GTargets->ClassLayout->BuildFromClass(GTargets->Class);
    GTargets->Function = GTargets->Class->FindFunctionByName(FName(TEXT("Fire")));
    GTargets->FunctionLayout.BuildFromFunction(GTargets->Function);
    GTargets->StructLayout.BuildFromStruct(GetRepTestArraysStruct());
    GTargets->Map = NewObject<URepTestPackageMap>(GetTransientPackageObject(), URepTestPackageMap::StaticClass());
    GTargets->Map->AddToRoot();
    GTargets->ResetReceiver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0 || Size > 1 << 16)
    {
        return 0;
    }
    FFuzzTargets& Targets = *GTargets;
    const uint8 Choice = Data[0];
    FPackageMapBitReader Reader(Targets.Map, Data + 1, int64(Size - 1) * 8);
    switch (Choice % 3)
    {
    case 0:
    {
        bool bUnmapped = false;
        if (Targets.State->ReadChangedProperties(Targets.Object, Reader, bUnmapped))
        {
            Targets.State->InvokeRepNotifies(Targets.Object);
            // Let some references resolve: the object itself is known under GUID 1.
            Targets.Map->Objects.Add(1, Targets.Object);
            bool bMapped = false;
            bool bMore = false;
            Targets.State->UpdateUnmappedObjects(Targets.Map, Targets.Object, bMapped, bMore);
            Targets.State->InvokeRepNotifies(Targets.Object);
            Targets.Map->Objects.Empty();
        }
        else
        {
            Targets.State->RepNotifies.Empty();
        }
        break;
    }
    case 1:
    {
        TArray<uint8> Block;
        Block.AddZeroed(Targets.Function->ParamBlockSize);
        Targets.FunctionLayout.ReadFunctionParameters(Reader, Block.GetData());
        for (const FRepParent& Parent : Targets.FunctionLayout.Parents)
        {
            if (Parent.ArrayIndex == 0)
            {
                Parent.Property->DestroyValue(Block.GetData() + Parent.Property->Offset);
            }
        }
        break;
    }
    default:
    {
        FRepTestArrays Value;
        bool bUnmapped = false;
        Targets.StructLayout.SerializeStructProperties(Reader, Targets.Map, &Value, bUnmapped);
        break;
    }
    }
    if (++Targets.Runs % 256 == 0)
    {
        Targets.ResetReceiver();
    }
    return 0;
}
