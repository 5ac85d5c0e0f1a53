// Object marks: small bit sets per object kept in a sparse annotation. The callers define
// the bits; OBJECTMARK_ALLMARKS stands for every bit.
#pragma once

#include "CoreTypes.h"

class UObjectBase;

enum EObjectMark : uint32
{
    OBJECTMARK_NOMARKS = 0x00000000u,
    OBJECTMARK_ALLMARKS = 0xFFFFFFFFu,
};

// Adds Marks to the object's marks.
void SetObjectMarks(const UObjectBase* Object, uint32 Marks);
// Removes Marks from the object's marks; an object left with none loses its entry.
void ClearObjectMarks(const UObjectBase* Object, uint32 Marks);
bool HasAnyObjectMarks(const UObjectBase* Object, uint32 Marks);
// The object's full mark set.
uint32 GetObjectMarks(const UObjectBase* Object);
// Removes Marks from every object (OBJECTMARK_ALLMARKS drops every entry at once).
void ClearMarksOnAllObjects(uint32 Marks = OBJECTMARK_ALLMARKS);
// Number of objects that carry any mark.
int32 GetNumMarkedObjects();
