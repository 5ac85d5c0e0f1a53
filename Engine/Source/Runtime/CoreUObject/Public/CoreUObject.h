// The object system core: objects and the global object array, lookup, names and paths,
// weak pointers and annotations, lifetime, construction, reflected classes and the
// registration of compiled-in types.
#pragma once

#include "UObject/ObjectFlags.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectBaseUtility.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectAllocator.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/SubobjectInstanceGraph.h"
#include "UObject/WeakObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "UObject/UObjectAnnotation.h"
#include "UObject/UObjectMarks.h"
#include "UObject/PropertyTokenReader.h"
#include "UObject/SavedPropertyTag.h"
