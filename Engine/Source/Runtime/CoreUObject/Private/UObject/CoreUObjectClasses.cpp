// The class families of the object system's own classes. UObject has the generated form;
// the reflection types are intrinsic and emit the reference tokens of their members (their
// reference functions are added when the streams are assembled).
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UObject, UObject)

VT_IMPLEMENT_INTRINSIC_CLASS(UField, UObject,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UField, Next), FName(TEXT("Next")));)

VT_IMPLEMENT_INTRINSIC_CLASS(UStruct, UObject,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UStruct, SuperStruct), FName(TEXT("SuperStruct")));
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UStruct, Children), FName(TEXT("Children")));
    Class->EmitObjectArrayReference(VT_MEMBER_OFFSET(UStruct, ScriptObjectReferences),
                                    FName(TEXT("ScriptObjectReferences")));)

VT_IMPLEMENT_INTRINSIC_CLASS(UClass, UPackage,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UClass, ClassDefaultObject), FName(TEXT("ClassDefaultObject")));
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UClass, ClassWithin), FName(TEXT("ClassWithin")));
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UClass, ClassGeneratedBy), FName(TEXT("ClassGeneratedBy")));
    Class->EmitObjectArrayReference(VT_MEMBER_OFFSET(UClass, NetFields), FName(TEXT("NetFields")));)
