// Travel URLs: the parsing constructor, options, the text and binary forms, and the URL
// defaults they fall back on.
//
// The parser works on a private, terminated copy of the text and cuts it by writing
// terminators into it, so every piece it looks at is a terminated string inside that copy;
// nothing is read past the copy's terminator however the text is formed.
#include "Engine/EngineBaseTypes.h"

#include "GameMapsSettings.h"
#include "Logging/LogMacros.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"
#include "Misc/URLDefaultSettings.h"
#include "Serialization/Archive.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/Class.h"
#include "UObject/UObjectBase.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogURL, Log, VeryVerbose);

namespace
{
    // Config section that options are read from, and deleted from, when no other section is given.
    const TCHAR* const DefaultPlayerSection = TEXT("DefaultPlayer");
    // Largest option count an archive may announce; far above what any URL carries.
    constexpr int32 MaxSerializedOptions = 65536;

    // The game's default map; empty before the object system runs (a URL built during
    // static initialisation has no settings to read).
    FString GameDefaultMap()
    {
        return UObjectInitialized() ? UGameMapsSettings::GetGameDefaultMap() : FString();
    }

    // Initialises the shared URL defaults only on the first call. InitDefaults below re-runs Init
    // unconditionally.
    void LoadDefaultsIfNeeded()
    {
        if (!GURLDefaultSettings.bLoaded)
        {
            GURLDefaultSettings.Init();
        }
    }

    // The first '?' or '#' of Text, or null.
    TCHAR* FindOptionOrPortalMark(TCHAR* Text)
    {
        for (; *Text != 0; ++Text)
        {
            if (*Text == '?' || *Text == '#')
            {
                return Text;
            }
        }
        return nullptr;
    }

    TCHAR* FindChar(TCHAR* Text, TCHAR Character)
    {
        // Strchr takes a const string; the cast lets the parser write terminators into its own
        // buffer at the found position.
        return const_cast<TCHAR*>(FCharStringOps::Strchr(Text, Character));
    }

    // Text begins with Prefix (ignoring case) and the character after it is no letter or digit.
    bool BeginsWithWord(const TCHAR* Text, const TCHAR* Prefix)
    {
        const int32 Length = FCharStringOps::Strlen(Prefix);
        // Text[Length] is read only after the first Length characters matched, so it is at most
        // Text's terminator. ".vmapx" fails the word test because 'x' is a letter, while ".vmap"
        // and ".VMAP" pass.
        return FCharStringOps::Strnicmp(Text, Prefix, SIZE_T(Length)) == 0 && !FCharStringOps::IsAlnum(Text[Length]);
    }

    bool HasOptionOrPortalMark(const FString& Text)
    {
        return Text.Contains(TEXT("?"), ESearchCase::CaseSensitive) || Text.Contains(TEXT("#"), ESearchCase::CaseSensitive);
    }
}

void FURL::InitDefaults()
{
    GURLDefaultSettings.Init();
}

void FURL::ResetDefaults()
{
    GURLDefaultSettings.Reset();
}

// Builds a URL for a local file: the map is LocalFilename's base file name. A null name falls back
// to the game's default map, and the other parts come from the URL defaults.
FURL::FURL(const TCHAR* LocalFilename)
    : Protocol(GURLDefaultSettings.Protocol)
    , Host(GURLDefaultSettings.Host)
    , Port(GURLDefaultSettings.Port)
    , Map(LocalFilename != nullptr ? FPathHelpers::GetBaseFilename(LocalFilename) : GameDefaultMap())
    , Portal(GURLDefaultSettings.Portal)
    , Valid(1)
{
}

// Parses in a fixed order. It loads the defaults, inherits from Base, then cuts options and portal
// off the end. Next it takes either a pure file name, or a protocol and host. It then resolves the
// map and checks the remaining parts. Any failure resets the whole URL to a default-built one with
// Valid 0.
FURL::FURL(const FURL* Base, const TCHAR* TextURL, ETravelType Type, EURLSource Source)
    : Protocol(GURLDefaultSettings.Protocol)
    , Host(GURLDefaultSettings.Host)
    , Port(GURLDefaultSettings.Port)
    , Map(GameDefaultMap())
    , Portal(GURLDefaultSettings.Portal)
    , Valid(1)
{
    // The initialisers may have read defaults before they were loaded, so they are read again once
    // loading has run.
    if (!GURLDefaultSettings.bLoaded)
    {
        LoadDefaultsIfNeeded();
        Protocol = GURLDefaultSettings.Protocol;
        Host = GURLDefaultSettings.Host;
        Port = GURLDefaultSettings.Port;
        Portal = GURLDefaultSettings.Portal;
    }

    // The private copy the steps below cut up.
    const int32 TextLength = TextURL != nullptr ? FCharStringOps::Strlen(TextURL) : 0;
    TArray<TCHAR> Buffer;
    // One extra slot holds the terminator; a null TextURL yields an empty string.
    Buffer.SetNumUninitialized(TextLength + 1);
    for (int32 Index = 0; Index < TextLength; ++Index)
    {
        Buffer[Index] = TextURL[Index];
    }
    Buffer[TextLength] = 0;
    TCHAR* URL = Buffer.GetData();

    // Relative travel inherits the whole location. Relative and partial travel both inherit the
    // options, which later '?' entries override through SetOption.
    if (Base != nullptr && Type == TRAVEL_Relative)
    {
        Protocol = Base->Protocol;
        Host = Base->Host;
        Map = Base->Map;
        Portal = Base->Portal;
        Port = Base->Port;
    }
    if (Base != nullptr && (Type == TRAVEL_Relative || Type == TRAVEL_Partial))
    {
        for (const FString& Option : Base->Op)
        {
            Op.Add(Option);
        }
    }

    while (*URL == ' ')
    {
        ++URL;
    }

    // Options and portal.
    if (TCHAR* Fragment = FindOptionOrPortalMark(URL))
    {
        // The mark is overwritten by a terminator, so its kind is kept separately. For
        // "Map?A=1#P?B", "A=1" and "B" become options and "P" the portal; a later '#' would
        // replace an earlier portal.
        TCHAR Kind = *Fragment;
        *Fragment++ = 0;
        while (Fragment != nullptr)
        {
            TCHAR NextKind = 0;
            TCHAR* Next = FindOptionOrPortalMark(Fragment);
            if (Next != nullptr)
            {
                NextKind = *Next;
                *Next++ = 0;
            }
            if (Kind == '?')
            {
                // "?-Key" removes every option starting with Key. Text from a peer only edits this
                // URL; other sources also delete the key from the game config.
                if (*Fragment == '-')
                {
                    if (Source == EURLSource::Peer)
                    {
                        RemoveOptionsStartingWith(Fragment + 1);
                    }
                    else
                    {
                        DeleteOption(Fragment + 1, DefaultPlayerSection, GGameIniPath);
                    }
                }
                else
                {
                    SetOption(Fragment);
                }
            }
            else
            {
                Portal = Fragment;
            }
            Fragment = Next;
            Kind = NextKind;
        }
    }

    // A pure file name: a drive letter, or a rooted path that is no long package name.
    const int32 MainLength = FCharStringOps::Strlen(URL);
    // Treated as a file path: a drive letter such as "C:\Maps\Cave", or a rooted path that is not
    // a valid long package name. The length check keeps URL[1] inside the text. A null URL skips
    // the map step below.
    if (MainLength >= 3 &&
        ((URL[0] != '[' && URL[1] == ':') || (URL[0] == '/' && !FPackageName::ValidateLongPackageName(URL, true))))
    {
        Protocol = GURLDefaultSettings.Protocol;
        Host.Empty();
        Map = URL;
        Portal = GURLDefaultSettings.Portal;
        URL = nullptr;
    }
    else
    {
        // Protocol and host.
        const TCHAR* const Bracket = FindChar(URL, '[');
        const TCHAR* const FirstDot = FindChar(URL, '.');
        const bool bBracketedHost = Bracket != nullptr;
        if (TCHAR* Colon = FindChar(URL, ':'))
        {
            if (Colon - URL >= 2 && (Bracket == nullptr || Colon < Bracket) && (FirstDot == nullptr || Colon < FirstDot))
            {
                *Colon = 0;
                Protocol = URL;
                URL = Colon + 1;
            }
        }

        // "//" introduces a host; the default host is dropped before the host step sets a new one.
        if (URL[0] == '/' && URL[1] == '/')
        {
            URL += 2;
            Host.Empty();
        }

        bool bIsHost = bBracketedHost;
        if (!bIsHost)
        {
            const TCHAR* Dot = FindChar(URL, '.');
            if (Dot != nullptr && Dot - URL >= 1)
            {
                const FString& SaveExt = GURLDefaultSettings.SaveExt;
                const bool bMapFile = BeginsWithWord(Dot, TEXT(".vmap"));
                const bool bSaveFile = BeginsWithWord(Dot + 1, *SaveExt);
                const bool bDemoFile = BeginsWithWord(Dot + 1, TEXT("demo"));
                bIsHost = !bMapFile && !bSaveFile && !bDemoFile;
            }
        }

        if (bIsHost)
        {
            TCHAR* HostText = URL;
            TCHAR* Slash = FindChar(HostText, '/');
            if (Slash != nullptr)
            {
                *Slash = 0;
                URL = Slash + 1;
            }
            else
            {
                URL = nullptr;
            }
            // The port colon is searched after any ']' so colons inside an IPv6 address are not
            // read as the port. "[::1]:7777" gives port 7777, and host "::1" from the characters
            // between the brackets.
            TCHAR* CloseBracket = FindChar(HostText, ']');
            if (TCHAR* PortColon = FindChar(CloseBracket != nullptr ? CloseBracket : HostText, ':'))
            {
                *PortColon = 0;
                Port = FCharStringOps::Atoi(PortColon + 1);
            }
            if (bBracketedHost && CloseBracket != nullptr)
            {
                const int32 HostLength = int32(CloseBracket - HostText) - 1;
                Host = HostLength > 0 ? FString(HostLength, HostText + 1) : FString();
            }
            else
            {
                Host = HostText;
            }
            // A new host resets the map: the default map for the default protocol, else empty. A
            // path after the slash replaces it in the map step.
            Map = Protocol.Equals(GURLDefaultSettings.Protocol, ESearchCase::IgnoreCase) ? GameDefaultMap() : FString();
        }
    }

    // Map.
    if (Valid == 1 && URL != nullptr && *URL != 0)
    {
        const FString MapText = URL;
        FString LongName;
        bool bFound = false;
        if (URL[0] == '/')
        {
            Map = MapText;
            bFound = true;
        }
        else if (FPathHelpers::FileExists(MapText))
        {
            // A file whose name converts to no package name is no map: refused, not fatal.
            bFound = FPackageName::TryFilenameToLongPackageName(MapText, LongName);
        }
        else if (!FPackageName::FindIllegalNameCharacters(MapText))
        {
            bFound = FPackageName::SearchForPackageOnDisk(MapText + FPackageName::MapPackageExtension(), &LongName);
        }
        if (bFound && URL[0] != '/')
        {
            Map = LongName;
        }
        if (!bFound)
        {
            *this = FURL();
            Valid = 0;
            return;
        }
    }

    // Every '?' and '#' in the text was cut above, so marks found here came from Base or the
    // defaults.
    if (Valid == 1 && (HasOptionOrPortalMark(Protocol) || HasOptionOrPortalMark(Host) || HasOptionOrPortalMark(Portal)))
    {
        *this = FURL();
        Valid = 0;
    }
}

// The key is the text before the first '='. The first existing option with the same key, ignoring
// case, is replaced; otherwise the option is appended. "Name=Bob" replaces "name=Al" or a bare
// "Name", but not "Names=X", because the stored character after the key must be '=' or the end.
void FURL::SetOption(const TCHAR* Option)
{
    if (Option == nullptr)
    {
        Option = TEXT("");
    }
    int32 KeyLength = 0;
    while (Option[KeyLength] != 0 && Option[KeyLength] != '=')
    {
        ++KeyLength;
    }
    for (FString& Existing : Op)
    {
        const TCHAR* Text = *Existing;
        if (FCharStringOps::Strnicmp(Text, Option, SIZE_T(KeyLength)) == 0 &&
            (Text[KeyLength] == '=' || Text[KeyLength] == 0))
        {
            Existing = Option;
            return;
        }
    }
    Op.Add(FString(Option));
}

// Returns a pointer just past the key inside the stored option. For option "Name=Bob", key "Name="
// gives "Bob" and key "Name" gives "=Bob". A bare "Name" gives an empty string rather than
// Default. The pointer stays valid only while that option string is unchanged.
const TCHAR* FURL::FindOptionValue(const TCHAR* Key, const TCHAR* Default) const
{
    if (Key == nullptr || *Key == 0)
    {
        return Default;
    }
    const int32 KeyLength = FCharStringOps::Strlen(Key);
    for (const FString& Option : Op)
    {
        const TCHAR* Text = *Option;
        if (FCharStringOps::Strnicmp(Text, Key, SIZE_T(KeyLength)) == 0)
        {
            const TCHAR* After = Text + KeyLength;
            // Key[KeyLength - 1] is safe because an empty key returned above.
            if (Key[KeyLength - 1] == '=' || *After == '=' || *After == 0)
            {
                return After;
            }
        }
    }
    return Default;
}

// Matches by prefix, ignoring case, so "Name" also removes "NameTag=1". The loop walks backwards
// so RemoveAt never shifts an entry not yet visited. Returns the number removed.
int32 FURL::RemoveOptionsStartingWith(const TCHAR* Key)
{
    if (Key == nullptr)
    {
        return 0;
    }
    const int32 KeyLength = FCharStringOps::Strlen(Key);
    int32 Removed = 0;
    for (int32 Index = Op.Num() - 1; Index >= 0; --Index)
    {
        if (Op[Index].Len() >= KeyLength && FCharStringOps::Strnicmp(*Op[Index], Key, SIZE_T(KeyLength)) == 0)
        {
            Op.RemoveAt(Index);
            ++Removed;
        }
    }
    return Removed;
}

// First removes the matching options from the URL. Then, once per removed option, it removes Key
// from the config section. The file is flushed only when that removal took out an entry.
void FURL::DeleteOption(const TCHAR* Key, const TCHAR* Section, const FString& Filename)
{
    if (Key == nullptr)
    {
        return;
    }
    const TCHAR* SectionName = Section != nullptr ? Section : DefaultPlayerSection;
    const int32 Matches = RemoveOptionsStartingWith(Key);
    for (int32 Match = 0; Match < Matches && GConfig != nullptr; ++Match)
    {
        FIniSection* Stored = GConfig->FindSection(SectionName, false, true, Filename);
        if (Stored != nullptr && Stored->Remove(FName(Key)) > 0)
        {
            if (FConfigFile* File = GConfig->FindLoadedFile(Filename))
            {
                File->bDirty = true;
            }
            GConfig->Flush(false, Filename);
        }
    }
}

// Each section line goes through SetOption, so a later line with the same key replaces an earlier
// one. A missing config or section leaves Op unchanged.
void FURL::LoadOptionsFromConfig(const TCHAR* Section, const FString& Filename)
{
    TArray<FString> Lines;
    if (GConfig != nullptr && GConfig->GetSectionLines(Section, Lines, Filename))
    {
        for (const FString& Line : Lines)
        {
            SetOption(*Line);
        }
    }
}

FString FURL::BuildString(bool bFullyQualified) const
{
    const FURLDefaultSettings& Defaults = GURLDefaultSettings;
    const bool bOtherHost = !Host.Equals(Defaults.Host, ESearchCase::IgnoreCase);
    FString Result;
    if (!Protocol.Equals(Defaults.Protocol, ESearchCase::IgnoreCase) || bFullyQualified)
    {
        Result += Protocol;
        Result += TEXT(":");
        if (bOtherHost)
        {
            Result += TEXT("//");
        }
    }
    if (bOtherHost || Port != Defaults.Port)
    {
        Result += Host;
        if (Port != Defaults.Port)
        {
            Result += TEXT(":");
            Result += FString::Printf(TEXT("%i"), Port);
        }
        Result += TEXT("/");
    }
    if (!Map.IsEmpty())
    {
        Result += Map;
    }
    for (const FString& Option : Op)
    {
        Result += TEXT("?");
        Result += Option;
    }
    if (!Portal.IsEmpty())
    {
        Result += TEXT("#");
        Result += Portal;
    }
    return Result;
}

bool FURL::UsesDefaultProtocol() const
{
    return Protocol.Equals(GURLDefaultSettings.Protocol, ESearchCase::IgnoreCase);
}

// Local means the default protocol with no host.
bool FURL::IsLocalDefaultProtocol() const
{
    return UsesDefaultProtocol() && Host.IsEmpty();
}

// Field order is protocol, host, map, portal, option count, options, port, valid. A negative
// remaining byte count skips the size test. A bad count sets the error and returns before port and
// valid, leaving Op empty.
FArchive& operator<<(FArchive& Ar, FURL& URL)
{
    Ar << URL.Protocol << URL.Host << URL.Map << URL.Portal;

    int32 Count = URL.Op.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        URL.Op.Empty();
        // Every string takes at least its 4-byte length.
        const int64 Remaining = Ar.GetRemainingBytes();
        if (Ar.HasError() || Count < 0 || Count > MaxSerializedOptions || (Remaining >= 0 && int64(Count) * 4 > Remaining))
        {
            if (!Ar.HasError())
            {
                VT_LOG(LogURL, Warning, TEXT("URL with a bad option count %d: the archive is damaged"), Count);
            }
            Ar.SetError();
            return Ar;
        }
        URL.Op.Reserve(Count);
        // Stops at the first error; the option being read when it occurred is still added.
        for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
        {
            FString Option;
            Ar << Option;
            URL.Op.Add(Option);
        }
    }
    else
    {
        for (FString& Option : URL.Op)
        {
            Ar << Option;
        }
    }

    Ar << URL.Port << URL.Valid;
    return Ar;
}

// Uses the first command-line token unless it is missing or a '-' switch; then it uses the game's
// default map plus the local map options. The result is parsed as partial travel over the config
// defaults, and the map's base file name is returned.
FString GetStartupMapName()
{
    FURL DefaultURL;
    DefaultURL.LoadOptionsFromConfig(DefaultPlayerSection, GGameIniPath);

    const TCHAR* CommandLine = FCommandLine::Get();
    FString Token;
    FString Parm;
    if (!FParser::Token(&CommandLine, Token, false) || Token.StartsWith(TEXT("-"), ESearchCase::CaseSensitive))
    {
        Parm = GameDefaultMap();
        if (UObjectInitialized())
        {
            Parm += UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>()->LocalMapOptions;
        }
    }
    else
    {
        Parm = Token;
    }
    // The token buffer holds 4096 characters with its terminator.
    if (Parm.Len() > 4095)
    {
        Parm = Parm.Left(4095);
    }

    // Partial travel keeps DefaultURL's config options, and options in Parm override them by key.
    const FURL URL(&DefaultURL, *Parm, TRAVEL_Partial);
    return FPathHelpers::GetBaseFilename(URL.Map);
}

// Reflection builds default values zeroed: no strings, port 0, not valid.
template <>
struct TStructOpsTypeTraits<FURL> : TStructOpsTypeTraitsBase<FURL>
{
    static void ConstructValue(void* Memory)
    {
        FURL* URL = ::new (Memory) FURL();
        URL->Protocol.Empty();
        URL->Host.Empty();
        URL->Port = 0;
        URL->Map.Empty();
        URL->Portal.Empty();
        URL->Valid = 0;
    }
};

// Registers FURL's eight fields with reflection under "/Script/Engine".
VT_IMPLEMENT_STRUCT(FURL, "/Script/Engine", 0,
    VT_PROPERTY(Protocol, 0)
    VT_PROPERTY(Host, 0)
    VT_PROPERTY(Port, 0)
    VT_PROPERTY(Map, 0)
    VT_PROPERTY(RedirectURL, 0)
    VT_PROPERTY(Op, 0)
    VT_PROPERTY(Portal, 0)
    VT_PROPERTY(Valid, 0))
