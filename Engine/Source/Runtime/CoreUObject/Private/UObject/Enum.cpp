// UEnum: value names, the master map of all value names, the generated maximum entry, the
// configured value redirects and the stored form.
#include "UObject/Enum.h"

#include "Containers/String.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Parser.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

#include <initializer_list>

// Maintains reflected enumerations: each UEnum keeps an ordered list of value names, and
// GEnumNameMap maps any registered value name to the enumeration that registered it first.
// SetEnums and Serialize replace that list. They unregister the old names before the replace and
// register the new ones after it. SetEnums also appends a maximum entry derived from the names'
// common prefix. Lookup by name tries the exact name, then the name qualified with the enum's own
// name for namespaced enums, then redirects read once from the engine configuration. The lower
// part builds a fixed set of core enumerations lazily under UObject's class through a macro.
TMap<FName, UEnum*> GEnumNameMap;

namespace
{
// Package file version from which the namespaced form is stored as one byte.
constexpr int32 PackageVersionEnumFormByte = 390;

// Section of the engine ini from which BuildRedirectTables reads the EnumRedirects array.
const TCHAR* const RedirectSection = TEXT("/Script/Engine.Engine");

// Both maps are keyed by enumeration name: EnumRedirects maps an old value name to a new one, and
// EnumSubstringRenames maps an old text fragment to its replacement.
struct FEnumRedirectTables
{
    bool bBuilt = false;
    TMap<FName, TMap<FName, FName>> EnumRedirects;
    TMap<FName, TMap<FString, FString>> EnumSubstringRenames;
};

FEnumRedirectTables& RedirectTables()
{
    // Function-local static, constructed on the first call and shared by every lookup.
    static FEnumRedirectTables Tables;
    return Tables;
}

// Reads the "EnumRedirects" entries of the engine configuration once.
void BuildRedirectTables()
{
    FEnumRedirectTables& Tables = RedirectTables();
    if (Tables.bBuilt)
    {
        return;
    }
    // Set before the GConfig check, so if no configuration exists on the first call the tables
    // stay empty until ResetRedirectTablesForTesting clears the flag.
    Tables.bBuilt = true;
    if (GConfig == nullptr)
    {
        return;
    }
    TArray<FString> Entries;
    GConfig->GetArray(RedirectSection, TEXT("EnumRedirects"), Entries, GEngineIniPath);
    for (const FString& Entry : Entries)
    {
        const TCHAR* Text = *Entry;
        FName EnumName;
        // Example: the entry EnumName=EFoo,OldEnumEntry=Old,NewEnumEntry=New yields
        // EnumRedirects[EFoo][Old] = New.
        FParser::Value(Text, TEXT("EnumName="), EnumName);
        FName OldEntry;
        // An entry with OldEnumEntry is taken as a whole-name rename only; the continue keeps it
        // out of the substring table.
        if (FParser::Value(Text, TEXT("OldEnumEntry="), OldEntry))
        {
            FName NewEntry;
            FParser::Value(Text, TEXT("NewEnumEntry="), NewEntry);
            TMap<FName, FName>* Renames = Tables.EnumRedirects.Find(EnumName);
            if (Renames == nullptr)
            {
                Renames = &Tables.EnumRedirects.Add(EnumName, TMap<FName, FName>());
            }
            // Add on an existing key replaces its value, so for a repeated old name the last entry
            // wins.
            Renames->Add(OldEntry, NewEntry);
            continue;
        }
        FString OldSubstring;
        // Entries with neither OldEnumEntry nor OldEnumSubstring add nothing.
        if (FParser::Value(Text, TEXT("OldEnumSubstring="), OldSubstring, true))
        {
            FString NewSubstring;
            FParser::Value(Text, TEXT("NewEnumSubstring="), NewSubstring, true);
            TMap<FString, FString>* Renames = Tables.EnumSubstringRenames.Find(EnumName);
            if (Renames == nullptr)
            {
                Renames = &Tables.EnumSubstringRenames.Add(EnumName, TMap<FString, FString>());
            }
            Renames->Add(OldSubstring, NewSubstring);
        }
    }
}

// Count, then the names. A stored count that is negative or larger than the bytes left
// (each name takes at least one byte) fails the load and leaves the list empty.
bool SerializeNames(FArchive& Ar, TArray<FName>& Names)
{
    // When saving, Count is written from the list; when loading, it is overwritten with the stored
    // value.
    int32 Count = Names.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        const int64 TotalSize = Ar.GetTotalSize();
        // A negative total size means the archive's length is unknown; Remaining is then -1 and
        // only the negative-count test applies. Example: a count of 3 with 2 bytes left fails,
        // with 3 bytes left it passes.
        const int64 Remaining = TotalSize >= 0 ? TotalSize - Ar.GetPosition() : -1;
        if (Count < 0 || (Remaining >= 0 && int64(Count) > Remaining) || Ar.HasError())
        {
            Names.Empty();
            Ar.SetError();
            return false;
        }
        // Empty(Count) reserves room and SetNum makes Count default names for the loop to
        // overwrite.
        Names.Empty(Count);
        Names.SetNum(Count);
    }
    // Stops at the first read error; the check below then empties the partial list.
    for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
    {
        Ar << Names[Index];
    }
    if (Ar.IsLoading() && Ar.HasError())
    {
        Names.Empty();
        return false;
    }
    return true;
}

// Accepts only ASCII letters, digits and underscore, so a token ends at a colon, space or any
// other character.
bool IsValueTokenChar(TCHAR Character)
{
    return (Character >= TEXT('A') && Character <= TEXT('Z')) || (Character >= TEXT('a') && Character <= TEXT('z')) ||
           (Character >= TEXT('0') && Character <= TEXT('9')) || Character == TEXT('_');
}
} // namespace

UEnum::UEnum(const FObjectInitializer& ObjectInitializer)
    : UField(ObjectInitializer)
{
}

UEnum::~UEnum()
{
    // Unregisters only the names whose map entry points to this enum.
    RemoveNamesFromMasterMap();
}

void UEnum::AddNamesToMasterMap()
{
    for (const FName& Name : Names)
    {
        UEnum** Existing = GEnumNameMap.Find(Name);
        // First registrant wins: a name already owned by another enum keeps that owner, while a
        // null entry is overwritten.
        if (Existing == nullptr || *Existing == nullptr)
        {
            GEnumNameMap.Add(Name, this);
        }
    }
}

void UEnum::RemoveNamesFromMasterMap()
{
    for (const FName& Name : Names)
    {
        UEnum** Existing = GEnumNameMap.Find(Name);
        // Entries owned by other enums are left in place.
        if (Existing != nullptr && *Existing == this)
        {
            GEnumNameMap.Remove(Name);
        }
    }
}

bool UEnum::SetEnums(const TArray<FName>& InNames, bool bIsNamespaced)
{
    // The old names are unregistered before Names is replaced, since RemoveNamesFromMasterMap
    // walks Names.
    if (Names.Num() > 0)
    {
        RemoveNamesFromMasterMap();
    }
    Names = InNames;
    // CppForm records the namespaced flag as 1 or 0; Serialize stores it.
    CppForm = bIsNamespaced ? 1 : 0;
    return GenerateMaxEnum();
}

bool UEnum::GenerateMaxEnum()
{
    // The prefix is taken before any maximum is appended. Example: CIM_Linear, CIM_CurveAuto and
    // the other CIM_ names give CIM and so CIM_MAX; EAxis::None, EAxis::X and the rest share
    // EAxis::, which has no underscore, so the prefix falls back to EAxis and qualifying gives
    // EAxis::EAxis_MAX.
    const FString MaxText = QualifyValueName(CommonNamePrefix() + TEXT("_MAX"));
    const FName MaxName(*MaxText);
    const int32 Existing = Names.Find(MaxName);
    if (Existing != INDEX_NONE)
    {
        AddNamesToMasterMap();
        // An existing maximum that is not the last name makes this false; the names are registered
        // either way.
        return Existing == Names.Num() - 1;
    }
    // This enum's new names are not yet in the map, so a hit belongs to another enum, and
    // returning here leaves Names unregistered.
    if (LookupValueName(MaxName) != INDEX_NONE)
    {
        // Another enumeration owns this maximum name.
        return false;
    }
    Names.Add(MaxName);
    AddNamesToMasterMap();
    return true;
}

int32 UEnum::ResolveIndex(FArchive& Ar, int32 Index) const
{
    (void)Ar;
    // Returns Index unchanged; Ar is unused.
    return Index;
}

FString UEnum::QualifyValueName(const FString& ValueName) const
{
    // Only unqualified names get the prefix: on EAxis, X becomes EAxis::X, while EAxis::X and any
    // name of a non-namespaced enum come back as given.
    if (IsNamespaced() && !ValueName.Contains(TEXT("::"), ESearchCase::CaseSensitive))
    {
        return FString::Printf(TEXT("%s::%s"), *GetName(), *ValueName);
    }
    return ValueName;
}

FText UEnum::GetValueText(int32 Index) const
{
    return FText::FromString(GetEnumName(Index));
}

FString UEnum::GetEnumName(int32 Index) const
{
    // An out-of-range index gives the text None.
    if (!Names.IsValidIndex(Index))
    {
        return FString(TEXT("None"));
    }
    const FString Stored = Names[Index].ToString();
    if (!IsNamespaced())
    {
        return Stored;
    }
    const int32 Separator = Stored.Find(TEXT("::"), ESearchCase::CaseSensitive);
    // A namespaced enum's stored name without :: also gives None; otherwise the text after the
    // first :: is returned, e.g. EAxis::Y gives Y.
    if (Separator == INDEX_NONE)
    {
        return FString(TEXT("None"));
    }
    return Stored.Mid(Separator + 2);
}

FName UEnum::NameAtIndex(int32 Index) const
{
    return Names.IsValidIndex(Index) ? Names[Index] : FName();
}

// Tries the exact stored name first. For namespaced enums it then tries the name qualified with
// this enum's name, so X on EAxis finds EAxis::X at index 1. Last come the configured redirects;
// INDEX_NONE when all fail.
int32 UEnum::IndexOfName(FName Name) const
{
    int32 Index = Names.Find(Name);
    if (Index != INDEX_NONE)
    {
        return Index;
    }
    if (IsNamespaced())
    {
        const FString Text = Name.ToString();
        if (!Text.Contains(TEXT("::"), ESearchCase::CaseSensitive))
        {
            Index = Names.Find(FName(*QualifyValueName(Text)));
            if (Index != INDEX_NONE)
            {
                return Index;
            }
        }
    }
    return LookupRedirectedValue(this, Name);
}

// Longest leading text shared by every name, cut back to before its last underscore; the enum's
// own name when there are no names or nothing remains.
FString UEnum::CommonNamePrefix() const
{
    FString Prefix;
    if (Names.Num() > 0)
    {
        Prefix = Names[0].ToString();
        for (int32 Index = 1; Index < Names.Num(); ++Index)
        {
            const FString Other = Names[Index].ToString();
            int32 Common = 0;
            const int32 Limit = Prefix.Len() < Other.Len() ? Prefix.Len() : Other.Len();
            while (Common < Limit && (*Prefix)[Common] == (*Other)[Common])
            {
                ++Common;
            }
            Prefix = Prefix.Left(Common);
        }
        const int32 Underscore = Prefix.Find(TEXT("_"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
        // Requiring Underscore > 0 discards an underscore at position 0. Example: A_B and A_C give
        // A; AB_X and AC_Y share only A, which has no underscore, so the enum's name is used.
        Prefix = Underscore > 0 ? Prefix.Left(Underscore) : FString();
    }
    if (Prefix.Len() == 0)
    {
        Prefix = GetName();
    }
    return Prefix;
}

int32 UEnum::LookupValueName(FName Name, UEnum** OutEnum)
{
    UEnum* Found = GEnumNameMap.FindRef(Name);
    // OutEnum receives null when the name is not registered.
    if (OutEnum != nullptr)
    {
        *OutEnum = Found;
    }
    // The index is taken from the owning enum's Names, whichever enum that is.
    return Found != nullptr ? Found->Names.Find(Name) : INDEX_NONE;
}

// Reads the longest run of token characters at Cursor and resolves it through the global map;
// Cursor moves past the token only on success. Example: at "PF_DXT1 + 1" the token PF_DXT1 gives 5
// and Cursor stops at the space. A stored name containing :: cannot match, since the scan stops at
// the colon.
int32 UEnum::ParseValueToken(const TCHAR*& Cursor)
{
    const TCHAR* End = Cursor;
    while (*End != 0 && IsValueTokenChar(*End))
    {
        ++End;
    }
    if (End == Cursor)
    {
        return INDEX_NONE;
    }
    const FString Token(int32(End - Cursor), Cursor);
    // Find mode looks up an existing name without adding one, so unknown text yields None and
    // INDEX_NONE.
    const FName Name(*Token, ENameFindMode::Find);
    if (Name.IsNone())
    {
        return INDEX_NONE;
    }
    const int32 Value = LookupValueName(Name);
    if (Value != INDEX_NONE)
    {
        Cursor = End;
    }
    return Value;
}

// Whole-name redirects are tried with the name as given, then qualified. The first key found
// decides, returning INDEX_NONE if its new name is not in Names, without falling through to
// substrings.
int32 UEnum::LookupRedirectedValue(const UEnum* Enum, FName ValueName)
{
    BuildRedirectTables();
    const FEnumRedirectTables& Tables = RedirectTables();
    const FName EnumName = Enum->GetFName();

    if (const TMap<FName, FName>* Renames = Tables.EnumRedirects.Find(EnumName))
    {
        if (const FName* NewName = Renames->Find(ValueName))
        {
            return Enum->Names.Find(*NewName);
        }
        const FName FullName(*Enum->QualifyValueName(ValueName.ToString()));
        if (const FName* NewFullName = Renames->Find(FullName))
        {
            return Enum->Names.Find(*NewFullName);
        }
    }

    if (const TMap<FString, FString>* Renames = Tables.EnumSubstringRenames.Find(EnumName))
    {
        const FString ValueText = ValueName.ToString();
        // Each non-empty old fragment present case-insensitively is replaced at every occurrence.
        // The first pair, in the map's iteration order, whose result names an existing value wins.
        // Example: with Old to New, Value_Old_A becomes Value_New_A.
        for (const auto& Pair : *Renames)
        {
            if (Pair.Key.Len() > 0 && ValueText.Contains(Pair.Key, ESearchCase::IgnoreCase))
            {
                const FString Renamed = ValueText.Replace(*Pair.Key, *Pair.Value, ESearchCase::IgnoreCase);
                const FName RenamedName(*Renamed, ENameFindMode::Find);
                const int32 Index = RenamedName.IsNone() ? INDEX_NONE : Enum->Names.Find(RenamedName);
                if (Index != INDEX_NONE)
                {
                    return Index;
                }
            }
        }
    }
    return INDEX_NONE;
}

// Clearing bBuilt and both maps makes the next lookup reread the configuration.
void UEnum::ResetRedirectTablesForTesting()
{
    FEnumRedirectTables& Tables = RedirectTables();
    Tables.bBuilt = false;
    Tables.EnumRedirects.Empty();
    Tables.EnumSubstringRenames.Empty();
}

void UEnum::Serialize(FArchive& Ar)
{
    UField::Serialize(Ar);
    if (Ar.IsLoading())
    {
        // Unregistered before loading overwrites Names, so entries for the old list do not stay
        // mapped to this enum.
        RemoveNamesFromMasterMap();
    }
    // On failure Names is empty and unregistered, and CppForm keeps its previous value.
    if (!SerializeNames(Ar, Names))
    {
        return;
    }
    // From PackageVersionEnumFormByte on, the form is one byte; older archives hold an int32 flag,
    // read back into CppForm as 1 or 0.
    if (Ar.GetPackageFileVersion() >= PackageVersionEnumFormByte)
    {
        uint8 Form = uint8(CppForm);
        Ar << Form;
        CppForm = Form;
    }
    else
    {
        int32 Namespaced = IsNamespaced() ? 1 : 0;
        Ar << Namespaced;
        CppForm = Namespaced != 0 ? 1 : 0;
    }
    // On save this registers again too; names that already have an owner are left as they are.
    if (Ar.IsLoading() || Ar.IsSaving())
    {
        AddNamesToMasterMap();
    }
}

UEnum* ConstructCompiledInEnum(UObject* Outer, const TCHAR* EnumName, const TArray<FName>& InNames, bool bIsNamespaced)
{
    UEnum* Enum = NewObject<UEnum>(Outer, UEnum::StaticClass(), FName(EnumName), RF_Public | RF_Transient | RF_Native);
    // The new enum is returned whatever SetEnums reports.
    Enum->SetEnums(InNames, bIsNamespaced);
    return Enum;
}

VT_IMPLEMENT_INTRINSIC_CLASS(UEnum, UObject)

// ---------------------------------------------------------------------------------------
// The core enumerations of the object system

namespace
{
// Makes the enumeration under UObject's class; UObject's builder links it into the class.
UEnum* MakeCoreEnum(const TCHAR* EnumName, std::initializer_list<const TCHAR*> ValueNames, bool bIsNamespaced)
{
    TArray<FName> Names;
    for (const TCHAR* ValueName : ValueNames)
    {
        // For a namespaced enum each value is stored as EnumName::Value, e.g. EAxis::X.
        Names.Add(bIsNamespaced ? FName(*FString::Printf(TEXT("%s::%s"), EnumName, ValueName)) : FName(ValueName));
    }
    return ConstructCompiledInEnum(UObject::StaticClass(), EnumName, Names, bIsNamespaced);
}
} // namespace

// Defines StaticEnum_<EnumName>, which builds the enum on its first call and returns the cached
// pointer afterwards.
#define VT_CORE_ENUM(EnumName, bIsNamespaced, ...)                                            \
    UEnum* StaticEnum_##EnumName()                                                            \
    {                                                                                         \
        static UEnum* Cache = nullptr;                                                        \
        if (Cache == nullptr)                                                                 \
        {                                                                                     \
            Cache = MakeCoreEnum(TEXT(#EnumName), {__VA_ARGS__}, bIsNamespaced);              \
        }                                                                                     \
        return Cache;                                                                         \
    }

// Each list already ends with the name GenerateMaxEnum derives, so it is found last and nothing is
// appended: EAxis gives EAxis::EAxis_MAX, EPixelFormat gives PF_MAX.
VT_CORE_ENUM(EAxis, true, TEXT("None"), TEXT("X"), TEXT("Y"), TEXT("Z"), TEXT("EAxis_MAX"))
VT_CORE_ENUM(EInterpCurveMode, false, TEXT("CIM_Linear"), TEXT("CIM_CurveAuto"), TEXT("CIM_Constant"),
             TEXT("CIM_CurveUser"), TEXT("CIM_CurveBreak"), TEXT("CIM_CurveAutoClamped"), TEXT("CIM_MAX"))
VT_CORE_ENUM(ELogTimes, true, TEXT("None"), TEXT("UTC"), TEXT("SinceGStartTime"), TEXT("ELogTimes_MAX"))
VT_CORE_ENUM(EMouseCursor, true, TEXT("None"), TEXT("Default"), TEXT("TextEditBeam"), TEXT("ResizeLeftRight"),
             TEXT("ResizeUpDown"), TEXT("ResizeSouthEast"), TEXT("ResizeSouthWest"), TEXT("CardinalCross"),
             TEXT("Crosshairs"), TEXT("Hand"), TEXT("GrabHand"), TEXT("GrabHandClosed"), TEXT("SlashedCircle"),
             TEXT("EyeDropper"), TEXT("EMouseCursor_MAX"))
VT_CORE_ENUM(EPixelFormat, false, TEXT("PF_Unknown"), TEXT("PF_A32B32G32R32F"), TEXT("PF_B8G8R8A8"), TEXT("PF_G8"),
             TEXT("PF_G16"), TEXT("PF_DXT1"), TEXT("PF_DXT3"), TEXT("PF_DXT5"), TEXT("PF_UYVY"), TEXT("PF_FloatRGB"),
             TEXT("PF_FloatRGBA"), TEXT("PF_DepthStencil"), TEXT("PF_ShadowDepth"), TEXT("PF_R32_FLOAT"),
             TEXT("PF_G16R16"), TEXT("PF_G16R16F"), TEXT("PF_G16R16F_FILTER"), TEXT("PF_G32R32F"),
             TEXT("PF_A2B10G10R10"), TEXT("PF_A16B16G16R16"), TEXT("PF_D24"), TEXT("PF_R16F"),
             TEXT("PF_R16F_FILTER"), TEXT("PF_BC5"), TEXT("PF_V8U8"), TEXT("PF_A1"), TEXT("PF_FloatR11G11B10"),
             TEXT("PF_A8"), TEXT("PF_R32_UINT"), TEXT("PF_R32_SINT"), TEXT("PF_PVRTC2"), TEXT("PF_PVRTC4"),
             TEXT("PF_R16_UINT"), TEXT("PF_R16_SINT"), TEXT("PF_R16G16B16A16_UINT"), TEXT("PF_R16G16B16A16_SINT"),
             TEXT("PF_R5G6B5_UNORM"), TEXT("PF_R8G8B8A8"), TEXT("PF_A8R8G8B8"), TEXT("PF_BC4"), TEXT("PF_R8G8"),
             TEXT("PF_ATC_RGB"), TEXT("PF_ATC_RGBA_E"), TEXT("PF_ATC_RGBA_I"), TEXT("PF_X24_G8"), TEXT("PF_ETC1"),
             TEXT("PF_ETC2_RGB"), TEXT("PF_ETC2_RGBA"), TEXT("PF_R32G32B32A32_UINT"), TEXT("PF_R16G16_UINT"),
             TEXT("PF_ASTC_4x4"), TEXT("PF_ASTC_6x6"), TEXT("PF_ASTC_8x8"), TEXT("PF_ASTC_10x10"),
             TEXT("PF_ASTC_12x12"), TEXT("PF_BC6H"), TEXT("PF_BC7"), TEXT("PF_MAX"))
VT_CORE_ENUM(ERangeBoundTypes, true, TEXT("Exclusive"), TEXT("Inclusive"), TEXT("Open"), TEXT("ERangeBoundTypes_MAX"))
VT_CORE_ENUM(ESearchCase, true, TEXT("CaseSensitive"), TEXT("IgnoreCase"), TEXT("ESearchCase_MAX"))
VT_CORE_ENUM(ESearchDir, true, TEXT("FromStart"), TEXT("FromEnd"), TEXT("ESearchDir_MAX"))

#undef VT_CORE_ENUM
