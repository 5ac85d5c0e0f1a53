/*
 * Keeps per-object mark bits in one sparse annotation map, so only objects that were ever marked
 * take up an entry. Setting and clearing read the current bits, combine them with the mask and
 * write back only when the result differs. The queries read the same map. The bulk clear either
 * drops the whole map or rewrites each entry that holds any of the given bits.
 */
#include "UObject/UObjectMarks.h"

#include "UObject/UObjectAnnotation.h"

namespace
{
    FObjectAnnotationSparse<uint32>& GetMarkAnnotation()
    {
        static FObjectAnnotationSparse<uint32> MarkAnnotation;
        return MarkAnnotation;
    }
}

void SetObjectMarks(const UObjectBase* Object, uint32 Marks)
{
    FObjectAnnotationSparse<uint32>& Annotation = GetMarkAnnotation();
    const uint32 Current = Annotation.GetAnnotation(Object);
    // Skips the write when every requested bit is already set; for example, Current 0b0101 with
    // Marks 0b0100 changes nothing.
    if ((Current | Marks) != Current)
    {
        Annotation.AddAnnotation(Object, Current | Marks);
    }
}

void ClearObjectMarks(const UObjectBase* Object, uint32 Marks)
{
    FObjectAnnotationSparse<uint32>& Annotation = GetMarkAnnotation();
    const uint32 Current = Annotation.GetAnnotation(Object);
    if ((Current & Marks) != 0)
    {
        Annotation.AddAnnotation(Object, Current & ~Marks);
    }
}

bool HasAnyObjectMarks(const UObjectBase* Object, uint32 Marks)
{
    return (GetMarkAnnotation().GetAnnotation(Object) & Marks) != 0;
}

uint32 GetObjectMarks(const UObjectBase* Object)
{
    return GetMarkAnnotation().GetAnnotation(Object);
}

void ClearMarksOnAllObjects(uint32 Marks)
{
    FObjectAnnotationSparse<uint32>& Annotation = GetMarkAnnotation();
    // Clearing every mark empties the map at once instead of rewriting each entry.
    if (Marks == OBJECTMARK_ALLMARKS)
    {
        Annotation.RemoveAllAnnotations();
        return;
    }
    // Collect first: changing entries while walking the map would disturb the walk.
    TArray<const UObjectBase*> Objects;
    TArray<uint32> Remaining;
    for (const auto& Pair : Annotation.GetAnnotationMap().GetPairs())
    {
        if ((Pair.Value & Marks) != 0)
        {
            Objects.Add(Pair.Key);
            Remaining.Add(Pair.Value & ~Marks);
        }
    }
    for (int32 Index = 0; Index < Objects.Num(); ++Index)
    {
        Annotation.AddAnnotation(Objects[Index], Remaining[Index]);
    }
}

int32 GetNumMarkedObjects()
{
    return GetMarkAnnotation().GetAnnotationMap().Num();
}
