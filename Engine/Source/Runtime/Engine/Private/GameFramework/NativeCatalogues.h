// The script-callable natives of the game framework's classes, declared from files of their
// own so that the classes' registration tables only gain one line each.
//
// Each DeclareXNatives adds its class's natives to the class's declaration builder; it is
// called as the last entry of that class's VT_IMPLEMENT_CLASS list.
#pragma once

#include "CoreTypes.h"
#include "Engine/LatentActionManager.h"
#include "InputCoreTypes.h"
#include "UObject/ObjectMacros.h"

class FClassDeclarationBuilder;

void DeclarePlayerControllerNatives(FClassDeclarationBuilder& Builder);
void DeclareActorNatives(FClassDeclarationBuilder& Builder);
void DeclarePawnNatives(FClassDeclarationBuilder& Builder);
void DeclareControllerNatives(FClassDeclarationBuilder& Builder);
void DeclareDefaultPawnNatives(FClassDeclarationBuilder& Builder);
void DeclareCharacterNatives(FClassDeclarationBuilder& Builder);

// Logs, once per call site, that Native reached a body whose subsystem is not built yet; the
// body then does nothing and answers neutral values.
void ReportNativeNotBuilt(bool& bReported, const TCHAR* Native, const TCHAR* Subsystem);

#define VT_NATIVE_NOT_BUILT(Native, Subsystem)                                                 \
    do                                                                                          \
    {                                                                                           \
        static bool bVtNativeReported = false;                                                  \
        ReportNativeNotBuilt(bVtNativeReported, TEXT(Native), TEXT(Subsystem));                  \
    } while (0)

// Registers the member Member under the native name Name (for a native whose member has
// another name or another signature than the native).
#define VT_FUNCTION_AS(Name, Member, Flags, ...)                                                \
    Builder.AddFunction(::VtReflection::TFunctionDeclarationFor<ReflectedType, &ReflectedType::Member, \
                                                                ::VtReflection::NoValidation>::Make( \
        Name, uint32(Flags), ::VtReflection::ParameterNames(__VA_ARGS__)));

// Function flags of the catalogues.
namespace NativeFlags
{
// The entry point calls a non-virtual member (or a static function).
constexpr uint32 Final = 0x00000001u;
constexpr uint32 Exec = 0x00000200u;
constexpr uint32 Event = 0x00000800u;
constexpr uint32 ScriptEvent = 0x08000000u;
constexpr uint32 Public = 0x00020000u;
constexpr uint32 HasOutParms = 0x00400000u;
constexpr uint32 Callable = 0x04000000u;
} // namespace NativeFlags

VT_REFLECTED_STRUCT(FKey)
VT_REFLECTED_STRUCT(FLatentActionInfo)
