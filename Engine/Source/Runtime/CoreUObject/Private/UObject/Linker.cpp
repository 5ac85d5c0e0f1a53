/*
 * Base linker state for a package: name, import, export and dependency maps, plus the package's
 * root object. An FLinkerIndex is null, an import or an export; FindImportRecord and
 * FindExportRecord turn it into a record or null. The text functions build readable paths by
 * walking OuterRef chains through both maps, with a step cap so that damaged maps cannot loop. An
 * optional SHA-1 hasher for script bytes is driven by StartScriptHash, UpdateScriptHash and
 * FinishScriptHash in that order.
 */
#include "UObject/Linker.h"

#include "Misc/SecureHash.h"
#include "UObject/Class.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectRegistration.h"

VT_DEFINE_LOG_CATEGORY(LogLinker)

UObject* GSerializedObject = nullptr;
ULinkerLoad* GSerializedImportLinker = nullptr;
int32 GSerializedImportIndex = INDEX_NONE;

namespace
{
    // Built once on first use and returned by reference, so comparisons against these names do not
    // construct an FName each time.
    const FName& NameClass()
    {
        static const FName Name(TEXT("Class"));
        return Name;
    }

    const FName& NamePackage()
    {
        static const FName Name(TEXT("Package"));
        return Name;
    }
}

ULinkerLoad* FPackageLinker::GetLinkerLoad()
{
    // Unchecked downcast: the result is correct only when the object really is a ULinkerLoad.
    return static_cast<ULinkerLoad*>(this);
}

ULinkerLoad* GetLinkerOfArchive(const FArchive& Ar)
{
    FPackageLinker* Linker = Ar.GetPackageLinker();
    // Null when the archive has no package linker.
    return Linker != nullptr ? Linker->GetLinkerLoad() : nullptr;
}

bool IsLiveObject(const UObject* Object)
{
    // A pointer counts as live only if its slot in the global object table points back to it, so a
    // stale pointer whose slot was reused is rejected.
    if (Object == nullptr || Object->GetClass() == nullptr)
    {
        return false;
    }
    const int32 Index = Object->GetObjectIndex();
    return GObjectTable.IsValidIndex(Index) && GObjectTable.GetObject(Index) == Object;
}

FLinkerCreatedEvent& GetOnLinkerCreated()
{
    // Function-local statics, so each event exists on first use.
    static FLinkerCreatedEvent Event;
    return Event;
}

FRedirectorFollowedEvent& GetOnRedirectorFollowed()
{
    static FRedirectorFollowedEvent Event;
    return Event;
}

ULinker::ULinker(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    // A server-only process filters for the server and a client-only process for the client; with
    // both flags set or neither, both stay false.
    bFilterForServer = GServerFlag && !GClientFlag;
    bFilterForClient = GClientFlag && !GServerFlag;
}

ULinker::~ULinker()
{
    // The hasher is also freed in BeginDestroy; it is set to null after each delete, so the second
    // delete sees null and does nothing.
    delete ScriptHash;
    ScriptHash = nullptr;
}

void ULinker::BeginDestroy()
{
    delete ScriptHash;
    ScriptHash = nullptr;
    Super::BeginDestroy();
}

void ULinker::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);

    if (Ar.IsCountingMemory())
    {
        // Used size first, allocated capacity second, for each map.
        Ar.CountBytes(ImportMap.Num() * sizeof(FImportRecord), ImportMap.Max() * sizeof(FImportRecord));
        Ar.CountBytes(ExportMap.Num() * sizeof(FExportRecord), ExportMap.Max() * sizeof(FExportRecord));
        Ar.CountBytes(DependencyMap.Num() * sizeof(TArray<FLinkerIndex>), DependencyMap.Max() * sizeof(TArray<FLinkerIndex>));
        for (const TArray<FLinkerIndex>& Dependencies : DependencyMap)
        {
            Ar.CountBytes(Dependencies.Num() * sizeof(FLinkerIndex), Dependencies.Max() * sizeof(FLinkerIndex));
        }
        // String asset references count only when saving, or when the archive's package version is
        // at least VER_PACKAGE_STRING_ASSET_REFERENCES.
        if (Ar.IsSaving() || Ar.GetPackageFileVersion() >= VER_PACKAGE_STRING_ASSET_REFERENCES)
        {
            Ar.CountBytes(StringAssetReferenceMap.Num() * sizeof(FString), StringAssetReferenceMap.Max() * sizeof(FString));
        }
    }

    for (FName& Name : NameMap)
    {
        Ar << Name;
    }
    // The root goes through a UObject* local because the archive operator takes UObject*&;
    // whatever the archive leaves in it is written back.
    UObject* Root = LinkerRoot;
    Ar << Root;
    LinkerRoot = static_cast<UPackage*>(Root);
    for (FExportRecord& Export : ExportMap)
    {
        Ar << Export.ObjectName;
    }
    for (FImportRecord& Import : ImportMap)
    {
        // Same round trip for each import's source linker.
        UObject* Source = Import.SourceLinker;
        Ar << Source;
        Import.SourceLinker = static_cast<ULinkerLoad*>(Source);
        Ar << Import.ClassPackageName << Import.ClassName;
    }
}

const FImportRecord* ULinker::FindImportRecord(FLinkerIndex Index) const
{
    // Returns null for null or export indices and for import indices past the map's end.
    if (!Index.IsImport())
    {
        return nullptr;
    }
    const int32 ImportIndex = Index.ToImport();
    return ImportMap.IsValidIndex(ImportIndex) ? &ImportMap[ImportIndex] : nullptr;
}

const FExportRecord* ULinker::FindExportRecord(FLinkerIndex Index) const
{
    if (!Index.IsExport())
    {
        return nullptr;
    }
    const int32 ExportIndex = Index.ToExport();
    return ExportMap.IsValidIndex(ExportIndex) ? &ExportMap[ExportIndex] : nullptr;
}

bool ULinker::IsValidIndex(FLinkerIndex Index) const
{
    // A null index counts as valid; any other index must hit an existing record in one of the
    // maps.
    return Index.IsNull() || FindImportRecord(Index) != nullptr || FindExportRecord(Index) != nullptr;
}

// An export with a null class reference is itself a class, so its class name is Class;
// out-of-range indices get the same answer. Otherwise the name is that of the class record, import
// or export.
FName ULinker::ExportClassName(int32 ExportIndex) const
{
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        return NameClass();
    }
    const FLinkerIndex ClassRef = ExportMap[ExportIndex].ClassRef;
    if (ClassRef.IsNull())
    {
        return NameClass();
    }
    if (const FImportRecord* Import = FindImportRecord(ClassRef))
    {
        return Import->ObjectName;
    }
    if (const FExportRecord* Export = FindExportRecord(ClassRef))
    {
        return Export->ObjectName;
    }
    return NAME_None;
}

// Gives the package of an export's class. A null class reference means the intrinsic class Class,
// in /Script/CoreUObject. A class exported here lives in this linker's root package. A class
// import lives in its outer record. Example: a class import whose OuterRef is the import
// /Script/Engine yields /Script/Engine.
FName ULinker::ExportClassPackage(int32 ExportIndex) const
{
    static const FName CoreUObjectPackage(TEXT("/Script/CoreUObject"));
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        return CoreUObjectPackage;
    }
    const FLinkerIndex ClassRef = ExportMap[ExportIndex].ClassRef;
    if (ClassRef.IsNull())
    {
        return CoreUObjectPackage;
    }
    if (ClassRef.IsExport())
    {
        return LinkerRoot != nullptr ? LinkerRoot->GetFName() : NAME_None;
    }
    const FImportRecord* ClassImport = FindImportRecord(ClassRef);
    if (ClassImport == nullptr)
    {
        return NAME_None;
    }
    if (const FImportRecord* Outer = FindImportRecord(ClassImport->OuterRef))
    {
        return Outer->ObjectName;
    }
    if (const FExportRecord* Outer = FindExportRecord(ClassImport->OuterRef))
    {
        return Outer->ObjectName;
    }
    return NAME_None;
}

namespace
{
    // One element of an outer chain, read from either map.
    struct FChainElement
    {
        // Filled from whichever map the index hits. bForced comes from the export's
        // bForeignExport; bValid stays false when the index matches neither map.
        FName ObjectName;
        FName ClassName;
        FLinkerIndex OuterRef;
        bool bForced = false;
        bool bIsExport = false;
        bool bValid = false;
    };

    FChainElement ReadChainElement(const ULinker& Linker, FLinkerIndex Index)
    {
        FChainElement Element;
        if (const FImportRecord* Import = Linker.FindImportRecord(Index))
        {
            Element.ObjectName = Import->ObjectName;
            Element.ClassName = Import->ClassName;
            Element.OuterRef = Import->OuterRef;
            Element.bValid = true;
        }
        else if (const FExportRecord* Export = Linker.FindExportRecord(Index))
        {
            Element.ObjectName = Export->ObjectName;
            // Export records store a class reference rather than a name, so the name is resolved
            // through ExportClassName.
            Element.ClassName = Linker.ExportClassName(Index.ToExport());
            Element.OuterRef = Export->OuterRef;
            Element.bForced = Export->bForeignExport;
            Element.bIsExport = true;
            Element.bValid = true;
        }
        return Element;
    }

    // Whether the outer of an element is a package: a top-level export has the linker's
    // package as its outer; a top-level import has none.
    bool IsOuterAPackage(const ULinker& Linker, const FChainElement& Element)
    {
        // A null outer counts as a package only for exports, since the linker's root package
        // stands above them.
        if (Element.OuterRef.IsNull())
        {
            return Element.bIsExport;
        }
        const FChainElement Outer = ReadChainElement(Linker, Element.OuterRef);
        return Outer.bValid && Outer.ClassName == NamePackage();
    }

    // The path of the chain starting at Start, the outermost element first. The walk stops
    // after every record could have been visited once, so a cycle in damaged maps ends.
    FString BuildChainPath(const ULinker& Linker, FLinkerIndex Start, bool* bOutHadForced)
    {
        FString Result;
        // Each record can be visited at most once on a chain without a cycle, so the map sizes
        // bound the loop.
        const int32 MaxSteps = Linker.ImportMap.Num() + Linker.ExportMap.Num();
        FLinkerIndex Current = Start;
        for (int32 Step = 0; Step < MaxSteps && !Current.IsNull(); ++Step)
        {
            const FChainElement Element = ReadChainElement(Linker, Current);
            if (!Element.bValid)
            {
                break;
            }
            if (Step > 0)
            {
                // The separator is placed after Element, which is the outer just reached. Example:
                // the export Sub has outer Asset, and Asset is a top-level export. Step 0 gives
                // Sub. At step 1, Asset is not a package and its outer is, so the result is
                // Asset:Sub. An import Asset under the package import Pkg gives Pkg.Asset.
                const bool bColon = Element.ClassName != NamePackage()
                    && IsOuterAPackage(Linker, Element);
                Result = FString(bColon ? TEXT(":") : TEXT(".")) + Result;
            }
            Result = Element.ObjectName.ToString() + Result;
            if (Element.bForced && bOutHadForced != nullptr)
            {
                *bOutHadForced = true;
            }
            Current = Element.OuterRef;
        }
        return Result;
    }
}

FString ULinker::ImportPathText(int32 ImportIndex) const
{
    // An invalid index gives an empty string, not a partial path.
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        return FString();
    }
    return BuildChainPath(*this, FLinkerIndex::FromImport(ImportIndex), nullptr);
}

FString ULinker::ImportFullText(int32 ImportIndex) const
{
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        return FString();
    }
    return ImportMap[ImportIndex].ClassName.ToString() + TEXT(" ") + ImportPathText(ImportIndex);
}

// Prepends a root to the export's chain. FakeRoot, when given, replaces the root entirely. When
// the chain holds a forced export and bResolveForcedExports is set, the chain is returned without
// any root. Otherwise the root package's path is used, or None without a root. Example: root
// /Game/Pkg gives /Game/Pkg.Asset:Sub.
FString ULinker::ExportPathText(int32 ExportIndex, const TCHAR* FakeRoot, bool bResolveForcedExports) const
{
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        return FString();
    }
    bool bHadForced = false;
    const FString Text = BuildChainPath(*this, FLinkerIndex::FromExport(ExportIndex), &bHadForced);
    if (FakeRoot != nullptr)
    {
        return FString(FakeRoot) + TEXT(".") + Text;
    }
    if (bHadForced && bResolveForcedExports)
    {
        return Text;
    }
    const FString RootPath = LinkerRoot != nullptr ? LinkerRoot->GetPathName() : FString(TEXT("None"));
    return RootPath + TEXT(".") + Text;
}

FString ULinker::ExportFullText(int32 ExportIndex, const TCHAR* FakeRoot, bool bResolveForcedExports) const
{
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        return FString();
    }
    // The class name then a space then the path; out-of-range indices return empty before any
    // class lookup.
    return ExportClassName(ExportIndex).ToString() + TEXT(" ") + ExportPathText(ExportIndex, FakeRoot, bResolveForcedExports);
}

FString ULinker::IndexFullText(FLinkerIndex Index) const
{
    if (Index.IsImport())
    {
        return ImportFullText(Index.ToImport());
    }
    if (Index.IsExport())
    {
        return ExportFullText(Index.ToExport());
    }
    // A null index gives an empty string.
    return FString();
}

// Same bounded walk as BuildChainPath, but with dots at every level and no root.
FString ULinker::IndexDottedPath(FLinkerIndex Index) const
{
    FString Result;
    const int32 MaxSteps = ImportMap.Num() + ExportMap.Num();
    FLinkerIndex Current = Index;
    for (int32 Step = 0; Step < MaxSteps && !Current.IsNull(); ++Step)
    {
        const FChainElement Element = ReadChainElement(*this, Current);
        if (!Element.bValid)
        {
            break;
        }
        Result = Step > 0 ? Element.ObjectName.ToString() + TEXT(".") + Result : Element.ObjectName.ToString();
        Current = Element.OuterRef;
    }
    return Result;
}

void ULinker::StartScriptHash()
{
    if (ScriptHash == nullptr)
    {
        // The hasher is allocated once and reused; Reset restarts it for each new hash.
        ScriptHash = new FSha1Hasher();
    }
    ScriptHash->Reset();
}

void ULinker::UpdateScriptHash(const TArray<uint8>& Bytes)
{
    // Ignored until StartScriptHash has run; empty arrays are skipped.
    if (ScriptHash != nullptr && Bytes.Num() > 0)
    {
        ScriptHash->Update(Bytes.GetData(), Bytes.Num());
    }
}

// OutDigest must hold 20 bytes, the size of a SHA-1 digest. Finishing without a start hashes no
// input at all.
void ULinker::FinishScriptHash(uint8 OutDigest[20])
{
    if (ScriptHash == nullptr)
    {
        StartScriptHash();
    }
    ScriptHash->Final();
    ScriptHash->GetHash(OutDigest);
}

VT_IMPLEMENT_INTRINSIC_CLASS(ULinker, UObject)
