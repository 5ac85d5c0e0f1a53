// Native classes that stand in for the game's data-defined content.
//
// The game's content (blueprint classes under "/Game/...") is not part of the sources. In its
// place a native class is compiled in under the package and name the content would have: the
// class "QVX_Player_Controller_C" of the package "/Game/Props/Blueprints/QVX_Player_Controller"
// is the native class AQVX_Player_Controller_C declared with that package. The object system
// registers it at start-up like any compiled-in class and marks its package compiled in, so
// path lookups (StaticLoadObject, LoadClassOfBase, FindObject and the constructor-time
// finders, with or without a ClassName'...' wrapper) find it in memory and never look for the
// package on disk. A stand-in takes a few lines:
//
//   class AQVX_Player_Controller_C : public ADeathMatch_PlayerController      // header
//   {
//       QVX_DECLARE_STAND_IN(AQVX_Player_Controller_C, ADeathMatch_PlayerController,
//                            "/Game/Props/Blueprints/QVX_Player_Controller", "Game")
//   public:
//       using ADeathMatch_PlayerController::ADeathMatch_PlayerController;
//   };
//
//   VT_IMPLEMENT_CLASS(AQVX_Player_Controller_C, UObject)                   // source file
//
// Each stand-in event writes one line to LogStandIn, so tests and a running match can read
// what the content did.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogMacros.h"
#include "UObject/ObjectMacros.h"

VT_DECLARE_LOG_CATEGORY_EXTERN(LogStandIn, Log, VeryVerbose)

namespace QVXStandIns
{
// True when PackageName lies under "/Game/" and ClassName (with its prefix letter) is the
// package's last segment followed by "_C", the name the content's class has in its package.
constexpr bool IsStandInName(const char* PackageName, const char* ClassName)
{
    const char* Root = "/Game/";
    for (int32 Index = 0; Root[Index] != 0; ++Index)
    {
        if (PackageName[Index] != Root[Index])
        {
            return false;
        }
    }
    const char* Segment = PackageName;
    for (const char* Cursor = PackageName; *Cursor != 0; ++Cursor)
    {
        if (*Cursor == '/')
        {
            Segment = Cursor + 1;
        }
    }
    if (ClassName[0] == 0)
    {
        return false;
    }
    const char* Name = ClassName + 1;
    while (*Segment != 0 && *Segment == *Name)
    {
        ++Segment;
        ++Name;
    }
    return *Segment == 0 && Name[0] == '_' && Name[1] == 'C' && Name[2] == 0;
}
} // namespace QVXStandIns

// Declares the family of a stand-in class inside its body: VT_DECLARE_CLASS under the
// content's package. A package outside "/Game/", or a class name that is not the package's
// last segment plus "_C", fails to compile. Leaves the body at public access.
#define QVX_DECLARE_STAND_IN(TClass, TSuperClass, TPackage, TConfigName)                   \
    VT_DECLARE_CLASS(TClass, TSuperClass, 0, 0, TPackage, TConfigName)                      \
    static_assert(::QVXStandIns::IsStandInName(TPackage, #TClass),                          \
                  #TClass ": a stand-in lives under /Game/ and is named after its package's last segment with the suffix _C");
