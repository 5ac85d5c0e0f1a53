// Registration of compiled-in types.
//
// Static initialisers may not create objects, so they only append to process-wide queues
// (class records, class builders, enumeration and structure getters, pending registrants)
// and fill the two bytecode handler tables. Once the object system runs, the queues are
// drained in a fixed order: class objects are made, registered by name in their packages,
// then enumerations and structures are built, then classes are built in full and get their
// default objects. Every queue is created on first use and keeps insertion order.
#pragma once

#include "CoreTypes.h"

class FFrame;
class UClass;
class UEnum;
class UObject;
class UObjectBase;
class UPackage;
class UScriptStruct;

typedef void (*FNativeFuncPtr)(UObject* Context, FFrame& Stack, void* Result);

// One static instance per compiled-in class, constant-initialised and never freed.
struct FClassRegistrationRecord
{
    constexpr FClassRegistrationRecord(uint32 InSize, uint32 InCrc) : Size(InSize), Crc(InCrc) {}

    // The class object, made through the class's accessor on first call.
    virtual UClass* MakeClass() const = 0;

    // Byte size of the class's native type.
    uint32 Size;
    // Checksum of the class's generated declaration; 0 for intrinsic classes.
    uint32 Crc;

protected:
    ~FClassRegistrationRecord() = default;
};

typedef UClass* (*FClassBuilderFunction)();
typedef UEnum* (*FEnumGetterFunction)();
typedef UScriptStruct* (*FStructGetterFunction)();

// ---- called from static initialisation (any module, any order) ----

// Appends Record to the class records; Name (the prefixed native name) enters the name table.
void RegisterCompiledInClass(FClassRegistrationRecord* Record, const TCHAR* Name, uint32 Size, uint32 Crc);
// Appends Builder to the class builders.
void RegisterStaticClassFunction(FClassBuilderFunction Builder, const TCHAR* Name);
// Append (getter, package name); PackageName must point at static text.
void RegisterCompiledInEnumBuilder(FEnumGetterFunction Getter, const TCHAR* PackageName);
void RegisterCompiledInBuilder(FStructGetterFunction Getter, const TCHAR* PackageName);
// Store a bytecode handler; a slot that already held a non-default handler is recorded as
// duplicate and reported fatally by the first TickObjectSystem.
void RegisterNativeOpcode(int32 Opcode, FNativeFuncPtr Handler);
void RegisterNativeCast(int32 CastCode, FNativeFuncPtr Handler);
// Appends (Name, Handler) to the class's native-function list; no duplicate check.
void RegisterNativeByName(UClass* Class, const ANSICHAR* Name, FNativeFuncPtr Handler);

// ---- called by the per-class code ----

// Completes the pending registration of Object now; nothing when it is not pending.
void ForceRegistration(UObjectBase* Object);

// The class body: allocates and constructs the class object, stores it in ReturnClass
// before asking for the within and super classes, queues its registration and registers
// its natives. Name is the registered name without prefix; all text must be static.
void MakeStaticClass(const TCHAR* PackageName, const TCHAR* Name, UClass*& ReturnClass,
                     void (*RegisterNativesFunc)(), uint32 Size, uint32 ClassFlags, uint64 CastFlags,
                     const TCHAR* ConfigName, void (*ClassConstructor)(const class FObjectInitializer&),
                     void (*AddReferencedObjects)(UObject*, class FReferenceCollector&),
                     UClass* (*WithinClassGetter)(), UClass* (*SuperClassGetter)());

// The package builder of a module: the registered package named PackageName, flagged as a
// compiled-in package (0x10) with the fixed GUID of that name. Fatal when it does not exist.
UPackage* BuildCompiledInPackage(const TCHAR* PackageName);

// ---- called by the engine and the module system ----

// Makes the class object of every queued class record, then empties the queue.
void RegisterQueuedClasses();
// Completes every pending registration, also those queued while it runs.
void ProcessPendingRegistrants();
// Builds the queued enumerations, then structures, creating their packages first.
void BuildQueuedEnumsAndStructs();
// Runs the queued class builders, then creates the default objects that are missing.
void BuildQueuedClassesAndDefaults();
// RegisterQueuedClasses, then passes of the three steps above until all queues are empty.
void ProcessCompiledInRegistrations();
// Per-frame step of the object system; stops the program on a duplicate opcode or cast.
void TickObjectSystem(float DeltaTime, bool bUseFullTimeLimit, float AsyncLoadingTime);

// True while any registration queue or the pending FIFO holds an entry.
bool HasPendingCompiledInRegistrations();

// ---- bytecode handler tables ----

extern FNativeFuncPtr NativeOpcodeTable[256];
extern FNativeFuncPtr NativeCastTable[255];
// Last index registered twice; 0 when none.
extern int32 DuplicateNativeOpcode;
extern int32 DuplicateNativeCast;
// The handler of every slot that nothing registered.
void NativeFallbackHandler(UObject* Context, FFrame& Stack, void* Result);
