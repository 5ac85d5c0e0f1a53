/*
 * Gives the replication-test fixture structs and classes their reflection data, lists which
 * members of URepTestObject replicate and under what conditions, and numbers objects for the test
 * package map. EnsureRepTestTypes has to run before a test touches these types. It starts the
 * object system if nothing has yet, builds both classes and the array struct, and then, once per
 * process, points the notify-carrying properties at their handler names. The lifetime list reads
 * the static HealthNotifyCondition each time it is built, so a test sets that value before a
 * layout is made.
 */
#include "RepTestSupport.h"

#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

VT_IMPLEMENT_STRUCT(FRepTestInner, "/Script/RepTests", 0,
    VT_PROPERTY(A, CPF_Edit)
    VT_PROPERTY(B, CPF_Edit))
VT_IMPLEMENT_STRUCT(FRepTestDelta, "/Script/RepTests", 0,
    VT_PROPERTY(Value, CPF_Edit))
VT_IMPLEMENT_STRUCT(FRepTestBlob32, "/Script/RepTests", 0,
    VT_PROPERTY(Words, CPF_Edit))
VT_IMPLEMENT_STRUCT(FRepTestBlob33, "/Script/RepTests", 0,
    VT_PROPERTY(Bytes, CPF_Edit))
VT_IMPLEMENT_STRUCT(FRepTestArrays, "/Script/RepTests", 0,
    VT_PROPERTY(Small, CPF_Edit)
    VT_PROPERTY(Large, CPF_Edit))

int32 URepTestObject::HealthNotifyCondition = 0;

// Members flagged CPF_Net replicate; CPF_RepNotify marks the ones whose notify name is set in
// EnsureRepTestTypes. After the flags, each VT_FUNCTION lists the parameter names of its C++
// signature: two for OnRep_Speed, one for OnRep_Scores and four for Fire.
VT_IMPLEMENT_CLASS(URepTestObject, UObject,
    VT_PROPERTY(Role, CPF_Net)
    VT_PROPERTY(RemoteRole, CPF_Net)
    VT_PROPERTY(Health, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(Speed, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(Ammo, CPF_Net)
    VT_PROPERTY(Inner, CPF_Net)
    VT_PROPERTY(Scores, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(Delta, CPF_Net)
    VT_PROPERTY(Title, CPF_Net)
    VT_PROPERTY(Target, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(Aim, CPF_Net)
    VT_PROPERTY(Items, CPF_Net)
    VT_PROPERTY(OwnerOnlyValue, CPF_Net)
    VT_PROPERTY(Orphan, CPF_Net | CPF_RepNotify)
    VT_FUNCTION(OnRep_Health, 0)
    VT_FUNCTION(OnRep_Speed, 0, "A", "B")
    VT_FUNCTION(OnRep_Scores, 0, "Previous")
    VT_FUNCTION(OnRep_Target, 0)
    VT_FUNCTION(Fire, 0, "bHeld", "Count", "Tag", "Spread"))

void URepTestObject::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    // Each entry is found on the class by the member's name, so a rename has to be made both here
    // and in the VT_PROPERTY list.
    UClass* Class = StaticClass();
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Role")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("RemoteRole")));
    // Health is the only entry that passes a notify condition, taken from the static so tests can
    // vary it between layouts.
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Health")), RepCond_None, HealthNotifyCondition);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Speed")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Ammo")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Inner")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Scores")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Delta")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Title")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Target")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Aim")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Items")));
    // OwnerOnlyValue replicates only to the owning connection.
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("OwnerOnlyValue")), RepCond_OwnerOnly);
    // Orphan replicates normally, but EnsureRepTestTypes gives it a notify name that matches none
    // of the registered functions.
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Orphan")));
    // A second entry for an element already listed is stored once by the layout.
    OutLifetimeProps.Add(OutLifetimeProps[2]);
}

VT_IMPLEMENT_CLASS(URepTestPackageMap, UObject)

bool URepTestPackageMap::SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID)
{
    (void)Class;
    // The number 0 stands for "no object". On save, a null object or one missing from Objects is
    // written as 0.
    uint32 Guid = 0;
    if (Ar.IsSaving())
    {
        // The whole map is scanned with no early exit, so if two numbers map to the same object,
        // the one visited last is written.
        for (const auto& Pair : Objects)
        {
            if (Pair.Value == Object)
            {
                Guid = Pair.Key;
            }
        }
    }
    // The same packed-int call writes the number when saving and reads it when loading.
    Ar.SerializePackedInt(Guid);
    if (OutNetGUID != nullptr)
    {
        OutNetGUID->Value = Guid;
    }
    // A saving archive is done here and always reports success.
    if (!Ar.IsLoading())
    {
        return true;
    }
    // A loaded 0, or an archive that has failed, resolves to null and still counts as resolved.
    if (Guid == 0 || Ar.HasError())
    {
        Object = nullptr;
        return true;
    }
    // Objects is {5: X}: reading 5 gives X and true; reading 9 gives null and false, and 9 is
    // added to Unresolved only while tracking is on.
    Object = Objects.FindRef(Guid);
    if (Object == nullptr)
    {
        if (bTracking)
        {
            Unresolved.Add(FNetworkGUID{Guid});
        }
        return false;
    }
    return true;
}

namespace
{
// Writes the notify function name onto the named property of the class; the name is not checked
// against the class's functions here.
void SetNotifyFunction(UClass* Class, const TCHAR* PropertyName, const TCHAR* FunctionName)
{
    UProperty* Property = FindFieldOrFatal(Class, FName(PropertyName));
    Property->RepNotifyFunc = FName(FunctionName);
}
} // namespace

void EnsureRepTestTypes()
{
    // The queued classes are registered before the object system starts, and only on the first
    // call in a process where it is not yet initialized.
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    // The class pointer is needed below to look up the properties whose notify names are set.
    UClass* Class = URepTestObject::StaticBuildClass();
    URepTestPackageMap::StaticBuildClass();
    GetReflectedStruct<FRepTestArrays>();
    // The static flag confines the notify setup to the first call, while later calls still run the
    // registration and build steps above.
    static bool bNotifiesSet = false;
    if (!bNotifiesSet)
    {
        bNotifiesSet = true;
        SetNotifyFunction(Class, TEXT("Health"), TEXT("OnRep_Health"));
        SetNotifyFunction(Class, TEXT("Speed"), TEXT("OnRep_Speed"));
        SetNotifyFunction(Class, TEXT("Scores"), TEXT("OnRep_Scores"));
        SetNotifyFunction(Class, TEXT("Target"), TEXT("OnRep_Target"));
        // "OnRep_NotThere" is not among the registered functions, so Orphan carries a notify name
        // with nothing behind it.
        SetNotifyFunction(Class, TEXT("Orphan"), TEXT("OnRep_NotThere"));
    }
}

// Both getters return the reflected struct, built on first request.
UScriptStruct* GetRepTestArraysStruct()
{
    return GetReflectedStruct<FRepTestArrays>();
}

UScriptStruct* GetRepTestInnerStruct()
{
    return GetReflectedStruct<FRepTestInner>();
}
