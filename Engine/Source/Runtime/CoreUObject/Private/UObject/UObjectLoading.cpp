// Synchronous loading: objects and classes by path, whole packages, package linkers, and the
// nesting of loads that finishes every loaded object at the end of the outermost load.
#include "UObject/UObjectGlobals.h"
#include "UObject/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LoadErrors.h"
#include "UObject/Object.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectHash.h"
#include "Containers/Set.h"
#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Misc/ProgressScope.h"
#include "Misc/SecureHash.h"
#include "Serialization/AsyncIOSystem.h"

#include <algorithm>

bool GIsRoutingPostLoad = false;

namespace
{
int32 GLoadScopeDepth = 0;
// Objects created with RF_NeedLoad during the current outermost load, waiting for preload
// and post-load; the set keeps each object in the list once.
TArray<UObject*> GLoadedObjects;
TSet<UObject*> GLoadedObjectSet;
// Linkers whose readers close when the outermost load ends.
TArray<ULinkerLoad*> GDelayedCloseLinkers;

FText CoreText(const TCHAR* Key, const TCHAR* Source)
{
    return FText::CreateLocalizedText(Source, TEXT("Core"), Key);
}

// The file name of the package whose linker is loading at the moment, for reports.
FString LoadingPackageFileName()
{
    // The linker being created takes precedence over the linker serializing imports; with neither,
    // the text NULL is reported.
    if (ULinkerLoad* Linker = GetLinkerBeingCreated())
    {
        return Linker->Filename;
    }
    if (GSerializedImportLinker != nullptr)
    {
        return GSerializedImportLinker->Filename;
    }
    return TEXT("NULL");
}

// Finishes a linker for this load: releases its file reader.
void CloseLinkerReader(ULinkerLoad* Linker)
{
    // A linker without a reader is left alone, so closing twice does nothing.
    if (Linker != nullptr && Linker->HasLoader())
    {
        Linker->DetachLoader();
    }
}

// Loaded objects in file order: grouped by linker, by the position of their data.
bool LoadOrderLess(UObject* A, UObject* B)
{
    ULinkerLoad* LinkerA = A->GetLinker();
    ULinkerLoad* LinkerB = B->GetLinker();
    if (LinkerA == nullptr || LinkerB == nullptr)
    {
        // Objects with a linker sort before those without; two objects without one compare equal
        // and keep their order under the stable sort.
        return LinkerA != nullptr && LinkerB == nullptr;
    }
    if (LinkerA != LinkerB)
    {
        const int32 NameA = LinkerA->GetFName().GetComparisonIndex();
        const int32 NameB = LinkerB->GetFName().GetComparisonIndex();
        if (NameA != NameB)
        {
            return NameA < NameB;
        }
        // Different linkers are grouped by their name's comparison index, then by object index
        // when the names share one.
        return LinkerA->GetObjectIndex() < LinkerB->GetObjectIndex();
    }
    const int32 IndexA = A->GetLinkerIndex();
    const int32 IndexB = B->GetLinkerIndex();
    // An object whose linker index is not a valid export sorts as offset 0, ahead of every export
    // with data.
    const int64 OffsetA = LinkerA->ExportMap.IsValidIndex(IndexA) ? LinkerA->ExportMap[IndexA].DataOffset : 0;
    const int64 OffsetB = LinkerB->ExportMap.IsValidIndex(IndexB) ? LinkerB->ExportMap[IndexB].DataOffset : 0;
    return OffsetA < OffsetB;
}
}

UObject* StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename, uint32 LoadFlags,
                          void* Sandbox, bool bAllowObjectReconciliation)
{
    UObject* Outer = InOuter;
    FString Name = InName != nullptr ? InName : TEXT("");
    // ResolvePathName may replace both Outer and Name; a failed resolve or a null outer goes
    // straight to the error report.
    if (ResolvePathName(Outer, Name, true, true) && Outer != nullptr)
    {
        const FName ObjectName(*Name);
        // In the editor the first find is skipped, so the package is always loaded before the
        // lookup.
        if (bAllowObjectReconciliation && !GIsEditor)
        {
            if (UObject* Found = StaticFindObjectFast(ObjectClass, Outer, ObjectName))
            {
                return Found;
            }
        }

        // The open-only flag is cleared so the package's exports are loaded and the second find
        // can see them.
        LoadPackage(nullptr, *Outer->GetOutermost()->GetName(), LoadFlags & ~uint32(LoadFlag_OpenOnly));

        if (UObject* Found = StaticFindObjectFast(ObjectClass, Outer, ObjectName))
        {
            return Found;
        }
        UObjectRedirector* Redirector =
            static_cast<UObjectRedirector*>(StaticFindObjectFast(UObjectRedirector::StaticClass(), Outer, ObjectName));
        // When only a redirector is found, its destination is returned if it passes the class
        // test.
        if (Redirector != nullptr && Redirector->DestinationObject != nullptr &&
            (ObjectClass == nullptr || Redirector->DestinationObject->IsA(ObjectClass)))
        {
            return Redirector->DestinationObject;
        }
    }

    FTextNamedArguments Arguments;
    Arguments.Add(TEXT("ClassName"), FText::FromString(ObjectClass != nullptr ? ObjectClass->GetName() : FString(TEXT("None"))));
    Arguments.Add(TEXT("OuterName"), Outer != nullptr ? FText::FromString(Outer->GetPathName()) : CoreText(TEXT("None"), TEXT("None")));
    Arguments.Add(TEXT("ObjectName"), FText::FromString(Name));
    const FText Error =
        FormatLiteralApostrophes(CoreText(TEXT("ObjectNotFound"), TEXT("Failed to find object '{ClassName} {OuterName}.{ObjectName}'")), Arguments);
    ReportLoadError(Outer, LoadFlags, Error, Error);
    return nullptr;
}

UClass* LoadClassOfBase(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags,
                        void* Sandbox)
{
    UClass* Class = static_cast<UClass*>(StaticLoadObject(UClass::StaticClass(), InOuter, Name, Filename, LoadFlags, Sandbox, true));
    // A failed load and a missing base class both pass through unchanged; only a class that exists
    // and is not a child of BaseClass is reported and dropped.
    if (Class == nullptr || BaseClass == nullptr || Class->IsChildOf(BaseClass))
    {
        return Class;
    }
    FTextNamedArguments Arguments;
    Arguments.Add(TEXT("ClassName"), FText::FromString(Class->GetFullName()));
    Arguments.Add(TEXT("BaseClassName"), FText::FromString(BaseClass->GetFullName()));
    const FText Error =
        FText::Format(CoreText(TEXT("LoadClassMismatch"), TEXT("{ClassName} is not a child class of {BaseClassName}")), Arguments);
    ReportLoadError(InOuter, LoadFlags, Error, Error);
    return nullptr;
}

UPackage* LoadPackage(UPackage* InOuter, const TCHAR* NameOrFile, uint32 LoadFlags, ULinkerLoad* ImportLinker)
{
    FString Name;
    if (NameOrFile != nullptr && NameOrFile[0] != 0)
    {
        Name = NameOrFile;
    }
    else if (InOuter != nullptr)
    {
        Name = InOuter->GetName();
    }

    // A bare name without a slash is looked up among the script packages first, then searched on
    // disk; if neither finds it, nothing is loaded.
    if (!Name.Contains(TEXT("/"), ESearchCase::CaseSensitive))
    {
        if (const FString* ScriptName = FPackageName::GetScriptPackageNames().Find(FName(*Name)))
        {
            Name = *ScriptName;
        }
        else
        {
            FString LongName;
            if (!FPackageName::SearchForPackageOnDisk(Name, &LongName))
            {
                return nullptr;
            }
            Name = LongName;
        }
    }

    FString ScopePattern = CoreText(TEXT("LoadingPackage_Scope"), TEXT("Loading Package '{0}'")).ToString();
    // Each apostrophe in the pattern is doubled before it is used as the progress scope's format
    // text.
    ScopePattern.ReplaceInline(TEXT("'"), TEXT("''"), ESearchCase::CaseSensitive);
    FProgressScope SlowTask(100.0f, FText::FromString(std::move(ScopePattern)), FText::FromString(Name));

    // The four steps weigh 10 + 30 + 30 + 30, which makes up the 100 the scope was given.
    SlowTask.EnterStep(10.0f);
    const double StartTime = FPlatformTime::Seconds();
    OpenLoadScope();
    ULinkerLoad* Linker = AcquirePackageLinker(InOuter, *Name, LoadFlags);
    if (Linker == nullptr)
    {
        // Each early return closes the scope it opened so the depth stays balanced.
        CloseLoadScope();
        return nullptr;
    }

    UPackage* Package = Linker->LinkerRoot;
    if (Package == nullptr)
    {
        CloseLoadScope();
        return nullptr;
    }
    // A package already loaded is returned without reading its exports again.
    if (Package->HasAnyFlags(RF_LoadedFromPackage))
    {
        CloseLoadScope();
        return Package;
    }

    SlowTask.EnterStep(30.0f);
    if (LoadFlags & LoadFlag_DropObjectGuids)
    {
        Package->SetPackageFlags(PackageFlag_DropObjectGuids);
    }
    Package->FileName = FName(*Name);

    if (FSha1Hasher::FindFileHash(*Linker->Filename))
    {
        Linker->StartScriptHash();
    }

    SlowTask.EnterStep(30.0f);
    // Open-only and deferred-dependency loads create the linker but read no exports.
    const bool bLoadObjects = (LoadFlags & (LoadFlag_OpenOnly | LoadFlag_DeferDependencies)) == 0;
    if (bLoadObjects)
    {
        // The import linker's current property is lent to this linker for the load and restored
        // afterwards.
        UField* PreviousProperty = Linker->GetCurrentProperty();
        if (ImportLinker != nullptr)
        {
            Linker->SetCurrentProperty(ImportLinker->GetCurrentProperty());
        }
        Linker->LoadAllExports(false);
        Linker->SetCurrentProperty(PreviousProperty);
    }

    SlowTask.EnterStep(30.0f);
    CloseLoadScope();
    if (Linker->RequiresLocalizationGather())
    {
        Package->SetPackageFlags(PackageFlag_HasLocalizableText);
    }
    else
    {
        Package->ClearPackageFlags(PackageFlag_HasLocalizableText);
    }

    // After the scope closes, IsLoading is still true only inside an enclosing load, so load time
    // is recorded only for an outermost, full load.
    if (!IsLoading() && (LoadFlags & LoadFlag_OpenOnly) == 0)
    {
        Package->SecondsToLoad = float(FPlatformTime::Seconds() - StartTime);
    }

    if (!FAsyncIOSystem::IsShutDown())
    {
        FAsyncIOSystem::Get().DoneWithFile(Linker->Filename);
    }

    // Resources reserved for this package's objects are not waited for after a synchronous load.
    Linker->CancelPreallocations(true);

    // Inside an enclosing load the reader stays open until the outermost scope closes; otherwise
    // it is released now.
    if (IsLoading())
    {
        AddToDelayedCloseLinkers(Linker);
    }
    else
    {
        CloseLinkerReader(Linker);
    }

    // The flag is set only after objects were read, so an open-only load does not stop a later
    // full load.
    if (bLoadObjects)
    {
        Package->SetFlags(RF_LoadedFromPackage);
    }
    return Package;
}

ULinkerLoad* AcquirePackageLinker(UPackage* InOuter, const TCHAR* NameOrFile, uint32 LoadFlags, void* Sandbox,
                                  const FGuid* CompatibleGuid)
{
    // A linker already mapped to the given outer is returned before any name checks.
    if (InOuter != nullptr)
    {
        if (ULinkerLoad** Existing = GetLinkerMap().Find(InOuter))
        {
            return *Existing;
        }
    }

    FString FileName;
    UPackage* Outer = InOuter;
    if (NameOrFile == nullptr || NameOrFile[0] == 0)
    {
        if (Outer == nullptr)
        {
            const FText Error = LinkerText(TEXT("PackageResolveFailed"), TEXT("Can't resolve asset name"));
            ReportLinkerError(GSerializedImportLinker, nullptr, Error, Error, nullptr, LoadFlags);
            return nullptr;
        }
        const FString OuterName = Outer->GetName();
        if (!FPackageName::DoesPackageExist(OuterName, nullptr, &FileName))
        {
            // Missing files are reported unless the caller allows them or the package is compiled
            // in; either way the result is null.
            if ((LoadFlags & LoadFlag_AllowMissingFile) == 0 && !Outer->HasAnyPackageFlags(PackageFlag_CompiledIn))
            {
                FTextNamedArguments Arguments;
                Arguments.Add(TEXT("AssetName"), FText::FromString(OuterName));
                Arguments.Add(TEXT("PackageName"), FText::FromString(LoadingPackageFileName()));
                ReportLinkerError(GSerializedImportLinker, *OuterName,
                                  FormatLiteralApostrophes(LinkerText(TEXT("PackageNotFound"),
                                                           TEXT("Can't find file for asset '{AssetName}' while loading {PackageName}.")),
                                                Arguments),
                                  LinkerText(TEXT("PackageNotFoundShort"), TEXT("Can't find file for asset.")), Outer, LoadFlags);
            }
            return nullptr;
        }
    }
    else
    {
        FString PackageName;
        if (!FPackageName::TryFilenameToLongPackageName(NameOrFile, PackageName) || !IsCreatablePackageName(PackageName))
        {
            VT_LOG(LogLinker, Warning, TEXT("Refused to load '%s': not a package name"), NameOrFile);
            const FText Error = LinkerText(TEXT("PackageResolveFailed"), TEXT("Can't resolve asset name"));
            ReportLinkerError(GSerializedImportLinker, NameOrFile, Error, Error, nullptr, LoadFlags);
            return nullptr;
        }

        if (UPackage* Existing = static_cast<UPackage*>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*PackageName))))
        {
            // Compiled-in packages are never given a linker from disk.
            if (Existing->HasAnyPackageFlags(PackageFlag_CompiledIn))
            {
                return nullptr;
            }
        }

        if (!FPackageName::DoesPackageExist(PackageName, nullptr, &FileName))
        {
            FTextNamedArguments Arguments;
            Arguments.Add(TEXT("Filename"), FText::FromString(NameOrFile));
            ReportLinkerError(GSerializedImportLinker, NameOrFile,
                              FormatLiteralApostrophes(LinkerText(TEXT("FileNotFound"), TEXT("Can't find file '{Filename}'")), Arguments),
                              LinkerText(TEXT("FileNotFoundShort"), TEXT("Can't find file")), nullptr, LoadFlags);
            return nullptr;
        }

        UPackage* Package = GetOrCreatePackage(nullptr, *PackageName);
        if (Package != nullptr && (LoadFlags & LoadFlag_PlayInEditor) != 0)
        {
            Package->SetPackageFlags(PackageFlag_PlayInEditor);
        }
        if (Outer == nullptr)
        {
            if (Package == nullptr)
            {
                FTextNamedArguments Arguments;
                Arguments.Add(TEXT("Filename"), FText::FromString(NameOrFile));
                ReportLinkerError(GSerializedImportLinker, NameOrFile,
                                  FormatLiteralApostrophes(LinkerText(TEXT("FilenameToPackage"), TEXT("Can't convert filename '{Filename}' to asset name")),
                                                Arguments),
                                  LinkerText(TEXT("FilenameToPackageShort"), TEXT("Can't convert filename to asset name")), nullptr,
                                  LoadFlags);
                return nullptr;
            }
            Outer = Package;
        }
        else if (Outer != Package)
        {
            ResetPackageLoaders(Outer);
        }
    }

    ULinkerLoad* Linker = nullptr;
    if (ULinkerLoad** Existing = GetLinkerMap().Find(Outer))
    {
        Linker = *Existing;
    }
    else
    {
        Linker = ULinkerLoad::CreateLinker(Outer, *FileName, LoadFlags);
    }
    if (Linker == nullptr)
    {
        return nullptr;
    }

    // A linker whose summary guid differs from the requested one is reported and not returned,
    // though it stays in the map.
    if (CompatibleGuid != nullptr && Linker->Summary.Guid != *CompatibleGuid)
    {
        FTextNamedArguments Arguments;
        Arguments.Add(TEXT("AssetName"), FText::FromString(Outer->GetName()));
        ReportLinkerError(GSerializedImportLinker, *FileName,
                          FormatLiteralApostrophes(LinkerText(TEXT("PackageVersion"), TEXT("Asset '{AssetName}' version mismatch")), Arguments),
                          LinkerText(TEXT("PackageVersionShort"), TEXT("Asset version mismatch")), Outer, LoadFlags);
        return nullptr;
    }
    return Linker;
}

void OpenLoadScope()
{
    // An outermost load outside an asynchronous package's tick finishes the queue first.
    if (GLoadScopeDepth++ == 0 && !GIsAsyncLoading)
    {
        WaitForAsyncLoading();
    }
}

void CloseLoadScope()
{
    // Inside asynchronous loading the scope only counts down; the flush below runs only for the
    // outermost synchronous scope.
    if (GIsAsyncLoading)
    {
        --GLoadScopeDepth;
        return;
    }
    if (--GLoadScopeDepth > 0)
    {
        return;
    }

    TArray<UObject*> Loaded;
    while (GLoadedObjects.Num() > 0)
    {
        // Depth is held at 1 during the flush so loads started by preload or post-load nest inside
        // it instead of flushing again.
        GLoadScopeDepth = 1;
        // Preloading can create more objects, so the list is drained until empty; Loaded keeps
        // everything gathered so far and is sorted again in file order each pass.
        while (GLoadedObjects.Num() > 0)
        {
            Loaded.Append(GLoadedObjects);
            GLoadedObjects.Empty();
            std::stable_sort(Loaded.GetData(), Loaded.GetData() + Loaded.Num(), LoadOrderLess);
            for (int32 Index = 0; Index < Loaded.Num(); ++Index)
            {
                UObject* Object = Loaded[Index];
                if (Object->HasAnyFlags(RF_NeedLoad))
                {
                    if (ULinkerLoad* Linker = Object->GetLinker())
                    {
                        Linker->Preload(Object);
                    }
                }
            }
        }

        const bool bWasRoutingPostLoad = GIsRoutingPostLoad;
        GIsRoutingPostLoad = true;
        // Post-load may load further objects, which the outer loop then preloads and post-loads in
        // another round.
        for (int32 Index = 0; Index < Loaded.Num(); ++Index)
        {
            Loaded[Index]->ConditionalPostLoad();
        }
        GIsRoutingPostLoad = bWasRoutingPostLoad;
        Loaded.Empty();
    }
    GLoadedObjectSet.Empty();

    ULinkerLoad::ReleaseImportsAndForcedExports();

    // The list is copied and cleared first, so closing a reader never runs while the list is being
    // walked.
    TArray<ULinkerLoad*> DelayedClose = GDelayedCloseLinkers;
    GDelayedCloseLinkers.Empty();
    for (ULinkerLoad* Linker : DelayedClose)
    {
        CloseLinkerReader(Linker);
    }

    // Zero rather than a decrement, because the flush set the depth back to 1.
    GLoadScopeDepth = 0;
}

bool IsLoading()
{
    return GLoadScopeDepth > 0;
}

void ResetPackageLoaders(UObject* InOuter)
{
    WaitForAsyncLoading();
    if (InOuter != nullptr)
    {
        ULinkerLoad** Found = GetLinkerMap().Find(InOuter->GetOutermost());
        if (Found == nullptr || *Found == nullptr)
        {
            return;
        }
        ULinkerLoad* Linker = *Found;
        // Every other linker's imports that point into this linker are cut, with the export index
        // cleared as well, before it detaches.
        for (const auto& Pair : GetLinkerMap())
        {
            ULinkerLoad* Other = Pair.Value;
            if (Other == nullptr || Other == Linker)
            {
                continue;
            }
            for (FImportRecord& Import : Other->ImportMap)
            {
                if (Import.SourceLinker == Linker)
                {
                    Import.SourceLinker = nullptr;
                    Import.SourceExportIndex = INDEX_NONE;
                }
            }
        }
        Linker->Detach();
        return;
    }

    // The linkers are copied out first, so each Detach runs after the walk of the map has
    // finished.
    TArray<ULinkerLoad*> Linkers;
    for (const auto& Pair : GetLinkerMap())
    {
        Linkers.Add(Pair.Value);
    }
    for (ULinkerLoad* Linker : Linkers)
    {
        if (Linker != nullptr)
        {
            Linker->Detach();
        }
    }
}

void ReportLoadError(UObject* InOuter, uint32 LoadFlags, const FText& ErrorMessage, const FText& FormattedMessage)
{
    // The hook writes nothing: callers see the null result.
}

void AddToLoadedObjects(UObject* Object)
{
    // Null is ignored, and the set keeps each object in the list once.
    if (Object == nullptr || GLoadedObjectSet.Contains(Object))
    {
        return;
    }
    GLoadedObjectSet.Add(Object);
    GLoadedObjects.Add(Object);
}

void AddToDelayedCloseLinkers(ULinkerLoad* Linker)
{
    if (Linker != nullptr)
    {
        // Each linker appears in the list at most once.
        GDelayedCloseLinkers.AddUnique(Linker);
    }
}

void RemoveLinkerFromLoadLists(ULinkerLoad* Linker)
{
    GDelayedCloseLinkers.Remove(Linker);
}

const TArray<UObject*>& GetLoadedObjects()
{
    return GLoadedObjects;
}

void EmptyLoadedObjects()
{
    // Both are cleared together so the set and the list stay in step.
    GLoadedObjects.Empty();
    GLoadedObjectSet.Empty();
}

const TArray<ULinkerLoad*>& GetDelayedCloseLinkers()
{
    return GDelayedCloseLinkers;
}

int32 UObject::GetLinkerFileVersion() const
{
    // Falls back to the linker mapped to this object when it is a package, and to the latest
    // version when neither is found.
    if (ULinkerLoad* Linker = GetLinker())
    {
        return Linker->Summary.FileVersion;
    }
    if (const UPackage* Package = Cast<UPackage>(const_cast<UObject*>(this)))
    {
        if (ULinkerLoad* const* Found = GetLinkerMap().Find(const_cast<UPackage*>(Package)))
        {
            if (*Found != nullptr)
            {
                return (*Found)->Summary.FileVersion;
            }
        }
    }
    return VER_PACKAGE_LATEST;
}
