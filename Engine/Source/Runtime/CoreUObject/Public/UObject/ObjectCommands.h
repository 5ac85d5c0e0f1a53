// The object system's console commands (GET, LISTPROPS, GETALL, GETALLSTATE, SET, SETNOPEC),
// which read and change reflected properties of live objects by class and property name,
// and the small lookup helpers they share with the rest of the object system.
#pragma once

#include "CoreTypes.h"
#include "Serialization/ArchiveForwarding.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"
#include "UObject/UObjectHash.h"

class FOutputDevice;
class UClass;
class UEnum;
class UObject;
class UObjectRedirector;
class UPackage;
class UProperty;
class UScriptStruct;
class UStruct;
class UWorld;

// Set by the engine's map loading when a map is loaded for a play-in-editor world; never
// cleared. While set, SET changes only objects inside play-in-editor packages.
extern bool GPlayInEditorFlag;

// The console's fallback handler: true when Cmd is one of the object commands (whether or
// not it found anything); any other command goes on to the self-registering handlers.
bool ObjectCommandExec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);

// SET / SETNOPEC on the text after the command word: "class-or-object property value".
// bNotify is accepted for both forms and changes nothing.
void RunSetCommand(const TCHAR* Str, FOutputDevice& Ar, bool bNotify);

// Imports Value into Property of every live instance of Class or a subclass, pending-kill
// objects excepted (and, while GPlayInEditorFlag is set, objects outside play-in-editor
// packages).
void SetPropertyOnAllInstances(const TCHAR* Value, UClass* Class, UProperty* Property);

// Reads the value after Key ("Key=") and finds the object of that name and class in
// InParent (or ANY_PACKAGE). "None" gives null and true. A name that finds nothing sets
// *bOutInvalidObject (when given) and returns false, as does a missing key.
bool ParseObjectValue(const TCHAR* Stream, const TCHAR* Key, UClass* Class, UObject*& OutObject, UObject* InParent,
                      bool* bOutInvalidObject = nullptr);
bool ParseObjectValue(const TCHAR* Stream, const TCHAR* Key, UObject*& OutObject, UObject* InParent,
                      bool* bOutInvalidObject = nullptr);

// The first property named Name (both name words) of Struct, its super structures and
// deprecated properties included; null for None or a null structure.
UProperty* FindField(UStruct* Struct, FName Name);
// The same by text; a text that is not yet a name finds nothing (and is not added).
UProperty* FindField(UStruct* Struct, const TCHAR* Name);

// Typed lookups.
UPackage* FindPackage(UObject* Outer, const TCHAR* Name, bool bExactClass = false);
UPackage* FindPackageFast(UObject* Outer, FName Name, bool bExactClass = false, bool bAnyPackage = false,
                          EObjectFlags ExclusiveFlags = RF_NoFlags);
UEnum* FindEnum(UObject* Outer, const TCHAR* Name, bool bExactClass = false);

// StaticFindObjectFast for a class: fatal while garbage collection runs; objects still
// being loaded asynchronously are left out unless the asynchronous loader is running.
template <class T>
inline T* FindObjectFast(UObject* Outer, FName Name, bool bExactClass = false, bool bAnyPackage = false,
                         EObjectFlags ExclusiveFlags = RF_NoFlags)
{
    return static_cast<T*>(StaticFindObjectFast(T::StaticClass(), Outer, Name, bExactClass, bAnyPackage, ExclusiveFlags));
}
UObjectRedirector* FindRedirectorFast(UObject* Outer, FName Name, bool bExactClass = false, bool bAnyPackage = false,
                                      EObjectFlags ExclusiveFlags = RF_NoFlags);

// The structure "FallbackStruct" inside UObject's class, looked up once; the answer
// (null included) is kept for every later call.
UScriptStruct* FallbackStructure();

// Stores names and object references as text: names as their string, objects as their
// path name ("None" for null). Loading finds the object by that path and, with
// bLoadIfNotFound, loads it when it is not in memory.
class FObjectAsPathArchive : public FNameAsTextArchive
{
public:
    FObjectAsPathArchive(FArchive& InInner, bool bInLoadIfNotFound)
        : FNameAsTextArchive(InInner)
        , bLoadIfNotFound(bInLoadIfNotFound)
    {
    }

    FArchive& SerializeObject(UObject*& Value) override;

    bool bLoadIfNotFound;
};
