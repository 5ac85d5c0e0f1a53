// Per-object side data kept outside the objects.
//
// Sparse annotations map object addresses to values; they listen for object deletion only
// while they hold entries, so an empty annotation costs the object table nothing. The
// dense annotation is an array indexed by object index; it is never registered and its
// users clear entries themselves (the first destruction step does).
//
// An annotation type A has a default value, A(), that means "no annotation". Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBase.h"

template <typename A>
class FObjectAnnotationSparse : public FObjectDeleteListener
{
public:
    FObjectAnnotationSparse() = default;
    FObjectAnnotationSparse(const FObjectAnnotationSparse&) = delete;
    FObjectAnnotationSparse& operator=(const FObjectAnnotationSparse&) = delete;

    virtual ~FObjectAnnotationSparse()
    {
        RemoveAllAnnotations();
    }

    virtual void OnObjectDeleted(const UObjectBase* Object, int32 /*Index*/) override
    {
        RemoveAnnotation(Object);
    }

    // Adds or replaces Object's annotation; the default value removes it.
    void AddAnnotation(const UObjectBase* Object, const A& Annotation)
    {
        if (IsDefault(Annotation))
        {
            RemoveAnnotation(Object);
            return;
        }
        CachedObject = Object;
        CachedAnnotation = Annotation;
        if (AnnotationMap.Num() == 0)
        {
            GObjectTable.AddDeleteListener(this);
        }
        AnnotationMap.Add(Object, Annotation);
    }
    void AddAnnotation(int32 Index, const A& Annotation) { AddAnnotation(GObjectTable.GetObject(Index), Annotation); }

    void RemoveAnnotation(const UObjectBase* Object)
    {
        CachedObject = Object;
        CachedAnnotation = A();
        const bool bHadElements = AnnotationMap.Num() > 0;
        AnnotationMap.Remove(Object);
        if (bHadElements && AnnotationMap.Num() == 0)
        {
            GObjectTable.RemoveDeleteListener(this);
        }
    }

    // Removes Object's annotation and returns it (the default when there was none).
    A GetAndRemoveAnnotation(const UObjectBase* Object)
    {
        CachedObject = Object;
        CachedAnnotation = A();
        A Result = A();
        const bool bHadElements = AnnotationMap.Num() > 0;
        AnnotationMap.RemoveAndCopyValue(Object, Result);
        if (bHadElements && AnnotationMap.Num() == 0)
        {
            GObjectTable.RemoveDeleteListener(this);
        }
        return Result;
    }

    // Object's annotation, or the default. The last answer is cached: callers usually
    // ask about the same object several times in a row.
    A GetAnnotation(const UObjectBase* Object)
    {
        if (Object != CachedObject)
        {
            CachedObject = Object;
            const A* Found = AnnotationMap.Find(Object);
            CachedAnnotation = Found != nullptr ? *Found : A();
        }
        return CachedAnnotation;
    }
    A GetAnnotation(int32 Index) { return GetAnnotation(GObjectTable.GetObject(Index)); }

    void RemoveAllAnnotations()
    {
        CachedObject = nullptr;
        CachedAnnotation = A();
        const bool bHadElements = AnnotationMap.Num() > 0;
        AnnotationMap.Empty();
        if (bHadElements)
        {
            GObjectTable.RemoveDeleteListener(this);
        }
    }

    // Read access to every entry (object address -> value).
    const TMap<const UObjectBase*, A>& GetAnnotationMap() const { return AnnotationMap; }

    // Names of the interface in the object system's documents.
    void Annotate(const UObjectBase* Object, const A& Annotation) { AddAnnotation(Object, Annotation); }
    A AnnotationOf(const UObjectBase* Object) { return GetAnnotation(Object); }
    void ClearAnnotation(const UObjectBase* Object) { RemoveAnnotation(Object); }
    A TakeAnnotation(const UObjectBase* Object) { return GetAndRemoveAnnotation(Object); }
    void ClearAllAnnotations() { RemoveAllAnnotations(); }

protected:
    static bool IsDefault(const A& Annotation) { return Annotation == A(); }

    TMap<const UObjectBase*, A> AnnotationMap;
    const UObjectBase* CachedObject = nullptr;
    A CachedAnnotation = A();
};

// A sparse annotation that can also find the object that holds a value.
template <typename A>
class FObjectAnnotationSparseSearchable : public FObjectAnnotationSparse<A>
{
    typedef FObjectAnnotationSparse<A> Super;

public:
    virtual void OnObjectDeleted(const UObjectBase* Object, int32 /*Index*/) override
    {
        RemoveAnnotation(Object);
    }

    // The object annotated with Annotation, or null.
    const UObjectBase* Find(const A& Annotation) const
    {
        const UObjectBase* const* Found = InverseAnnotationMap.Find(Annotation);
        return Found != nullptr ? *Found : nullptr;
    }

    void AddAnnotation(const UObjectBase* Object, const A& Annotation)
    {
        if (Super::IsDefault(Annotation))
        {
            RemoveAnnotation(Object);
            return;
        }
        // A value replaced by a new one no longer finds this object.
        const A* Previous = this->AnnotationMap.Find(Object);
        if (Previous != nullptr && !(*Previous == Annotation))
        {
            InverseAnnotationMap.Remove(*Previous);
        }
        InverseAnnotationMap.Add(Annotation, Object);
        Super::AddAnnotation(Object, Annotation);
    }

    void RemoveAnnotation(const UObjectBase* Object)
    {
        const A Removed = Super::GetAndRemoveAnnotation(Object);
        if (!Super::IsDefault(Removed))
        {
            InverseAnnotationMap.Remove(Removed);
        }
    }

    A GetAndRemoveAnnotation(const UObjectBase* Object)
    {
        const A Removed = Super::GetAndRemoveAnnotation(Object);
        if (!Super::IsDefault(Removed))
        {
            InverseAnnotationMap.Remove(Removed);
        }
        return Removed;
    }

    void RemoveAllAnnotations()
    {
        Super::RemoveAllAnnotations();
        InverseAnnotationMap.Empty();
    }

    void Annotate(const UObjectBase* Object, const A& Annotation) { AddAnnotation(Object, Annotation); }
    void ClearAnnotation(const UObjectBase* Object) { RemoveAnnotation(Object); }
    A TakeAnnotation(const UObjectBase* Object) { return GetAndRemoveAnnotation(Object); }
    void ClearAllAnnotations() { RemoveAllAnnotations(); }

private:
    TMap<A, const UObjectBase*> InverseAnnotationMap;
};

// An annotation stored by object index. Never registered as a delete listener.
template <typename A>
class FObjectAnnotationDense : public FObjectDeleteListener
{
public:
    virtual void OnObjectDeleted(const UObjectBase* /*Object*/, int32 Index) override
    {
        if (Index >= 0 && Index < AnnotationArray.Num())
        {
            AnnotationArray[Index] = A();
        }
    }

    // A non-default value grows the array as needed; a default value only overwrites.
    void AddAnnotation(int32 Index, const A& Annotation)
    {
        if (Index < 0)
        {
            return;
        }
        if (Annotation == A())
        {
            if (Index < AnnotationArray.Num())
            {
                AnnotationArray[Index] = Annotation;
            }
            return;
        }
        while (AnnotationArray.Num() <= Index)
        {
            AnnotationArray.Add(A());
        }
        AnnotationArray[Index] = Annotation;
    }
    void AddAnnotation(const UObjectBase* Object, const A& Annotation) { AddAnnotation(Object->GetObjectIndex(), Annotation); }

    void RemoveAnnotation(int32 Index) { AddAnnotation(Index, A()); }
    void RemoveAnnotation(const UObjectBase* Object) { RemoveAnnotation(Object->GetObjectIndex()); }

    // The value at Index; the default beyond the end of the array.
    A GetAnnotation(int32 Index) const
    {
        return Index >= 0 && Index < AnnotationArray.Num() ? AnnotationArray[Index] : A();
    }
    A GetAnnotation(const UObjectBase* Object) const { return GetAnnotation(Object->GetObjectIndex()); }

    A GetAndRemoveAnnotation(const UObjectBase* Object)
    {
        const A Result = GetAnnotation(Object);
        RemoveAnnotation(Object);
        return Result;
    }

    void RemoveAllAnnotations() { AnnotationArray.Empty(); }

    int32 Num() const { return AnnotationArray.Num(); }

    void Annotate(const UObjectBase* Object, const A& Annotation) { AddAnnotation(Object, Annotation); }
    void Annotate(int32 Index, const A& Annotation) { AddAnnotation(Index, Annotation); }
    A AnnotationOf(const UObjectBase* Object) const { return GetAnnotation(Object); }
    A AnnotationOf(int32 Index) const { return GetAnnotation(Index); }
    void ClearAnnotation(const UObjectBase* Object) { RemoveAnnotation(Object); }
    A TakeAnnotation(const UObjectBase* Object) { return GetAndRemoveAnnotation(Object); }
    void ClearAllAnnotations() { RemoveAllAnnotations(); }

private:
    TArray<A> AnnotationArray;
};
