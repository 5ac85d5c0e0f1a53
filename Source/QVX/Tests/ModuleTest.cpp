// The game module's registration: the module object, the package "/Script/QVX" with its
// classes and the box struct, and the pre-made event and procedure names.
#include "QVXTestSupport.h"

#include "GameModes/DeathMatch_GameMode.h"
#include "Hangar.h"
#include "Modules/ModuleManager.h"
#include "UObject/PropertyBase.h"

#include <cstring>
#include <new>

namespace
{
// Starts the object system before the lookup, so the compiled-in package has been registered by
// the time it is searched for by name.
UPackage* GamePackage()
{
    StartObjectSystemForGameTests();
    return FindPackageByName(nullptr, TEXT("/Script/QVX"));
}

// The names of the structure's own fields, in member order.
std::string FieldNames(UStruct* Struct)
{
    // Walks the Children chain through Next, which lists the struct's own fields and functions;
    // names are joined by single spaces, for example "m_Origin m_BoxExtent".
    std::string Names;
    for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
    {
        Names += (Names.empty() ? "" : " ") + Utf8(Field->GetName());
    }
    return Names;
}
} // namespace

TEST(QVXModuleTest, GameModuleAnswersYesDefaultModuleNo)
{
    // The game module must report game code and allow both dynamic reload and automatic shutdown.
    IModule* Game = FModuleManager::Get().LoadModuleInterface(FName(TEXT("QVX")));
    ASSERT_NE(Game, nullptr);
    EXPECT_TRUE(Game->IsGameCode());
    EXPECT_TRUE(Game->CanReloadDynamically());
    EXPECT_TRUE(Game->CanShutDownAutomatically());

    // An engine module with the default module object.
    IModule* Engine = FModuleManager::Get().LoadModuleInterface(FName(TEXT("Engine")));
    // The engine module uses the default module object, which does not report game code.
    ASSERT_NE(Engine, nullptr);
    EXPECT_FALSE(Engine->IsGameCode());
}

TEST(QVXModuleTest, PackageHoldsCompiledInClasses)
{
    UPackage* Package = GamePackage();
    ASSERT_NE(Package, nullptr);
    // The package must be flagged as compiled in.
    EXPECT_TRUE(Package->HasAnyPackageFlags(PackageFlag_CompiledIn));

    UClass* GameMode = FindObject<UClass>(Package, TEXT("DeathMatch_GameMode"));
    ASSERT_NE(GameMode, nullptr);
    EXPECT_EQ(GameMode, ADeathMatch_GameMode::StaticClass());
    ASSERT_NE(GameMode->GetSuperClass(), nullptr);
    // The base class is checked by its reflected name, GameMode.
    EXPECT_EQ(Utf8(GameMode->GetSuperClass()->GetName()), "GameMode");
    EXPECT_EQ(Utf8(GameMode->ConfigFileName.ToString()), "Game");
    EXPECT_TRUE(GameMode->HasAnyClassFlags(CLASS_Config));
    EXPECT_TRUE(GameMode->HasAnyClassFlags(CLASS_Transient));
    // The seven config values come first, in declaration order, followed by the FinishMatch
    // function; the loop below checks each child by kind.
    EXPECT_EQ(FieldNames(GameMode),
              "NumberMaxOfPlayers WarmupTime RoundTime TimeBetweenMatches NumberMaxOfKills KillScore DeathScore "
              "FinishMatch");
    for (UField* Field = GameMode->Children; Field != nullptr; Field = Field->Next)
    {
        const UProperty* Property = Cast<UProperty>(Field);
        // A child that is not a property must be a function, which the next check asserts.
        if (Property == nullptr)
        {
            // FinishMatch: a console command without parameters.
            const UFunction* Function = Cast<UFunction>(Field);
            ASSERT_NE(Function, nullptr) << Utf8(Field->GetName());
            EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Exec));
            // A function with no children takes no parameters.
            EXPECT_EQ(Function->Children, nullptr);
            continue;
        }
        // The mask keeps only CPF_Config and CPF_Protected, so each property must carry both,
        // whatever other flags it has.
        EXPECT_EQ(Property->PropertyFlags & (CPF_Config | CPF_Protected), CPF_Config | CPF_Protected)
            << Utf8(Field->GetName());
    }

    UClass* Hangar = FindObject<UClass>(Package, TEXT("Hangar"));
    ASSERT_NE(Hangar, nullptr);
    EXPECT_EQ(Hangar, AHangar::StaticClass());
    EXPECT_EQ(Hangar->GetSuperClass(), AActor::StaticClass());
    EXPECT_EQ(Utf8(Hangar->ConfigFileName.ToString()), "Engine");
    // Neither reflected functions nor properties of its own.
    EXPECT_EQ(Hangar->Children, nullptr);
    // Equal property sizes back up the empty child list: Hangar adds no reflected storage over
    // AActor.
    EXPECT_EQ(Hangar->GetPropertiesSize(), AActor::StaticClass()->GetPropertiesSize());
}

TEST(QVXModuleTest, DeathMatchGameModeDefaults)
{
    StartObjectSystemForGameTests();
    // Defaults are read from the class default object rather than a spawned actor.
    ADeathMatch_GameMode* Defaults = static_cast<ADeathMatch_GameMode*>(ADeathMatch_GameMode::StaticClass()->GetDefaultObject());
    ASSERT_NE(Defaults, nullptr);
    struct FCase { const TCHAR* Name; int32 Expected; };
    const FCase Cases[] = {
        { TEXT("NumberMaxOfPlayers"), 16 }, { TEXT("WarmupTime"), 1 },      { TEXT("RoundTime"), 300 },
        { TEXT("TimeBetweenMatches"), 10 }, { TEXT("NumberMaxOfKills"), 30 }, { TEXT("KillScore"), 10 },
        { TEXT("DeathScore"), 0 },
    };
    for (const FCase& Case : Cases)
    {
        UProperty* Property = FindField(ADeathMatch_GameMode::StaticClass(), Case.Name);
        ASSERT_NE(Property, nullptr) << Utf8(Case.Name);
        // Each property is read as a 32-bit integer at its reflected byte offset from the object's
        // start, so the check goes by the name the object system knows rather than by C++ member
        // access.
        EXPECT_EQ(*reinterpret_cast<const int32*>(reinterpret_cast<const uint8*>(Defaults) + Property->Offset), Case.Expected)
            << Utf8(Case.Name);
    }
}

TEST(QVXModuleTest, HangarCanTick)
{
    StartObjectSystemForGameTests();
    const AHangar* Defaults = static_cast<const AHangar*>(AHangar::StaticClass()->GetDefaultObject());
    ASSERT_NE(Defaults, nullptr);
    EXPECT_TRUE(Defaults->PrimaryActorTick.bCanEverTick);
}

TEST(QVXModuleTest, BoxStructInGamePackage)
{
    UPackage* Package = GamePackage();
    UScriptStruct* Struct = FindObject<UScriptStruct>(Package, TEXT("AABBData"));
    ASSERT_NE(Struct, nullptr);
    EXPECT_EQ(Utf8(Struct->GetName()), "AABBData");
    EXPECT_EQ(FieldNames(Struct), "m_Origin m_BoxExtent");
    for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
    {
        // The static cast takes every child as a property; the name check above has already
        // limited the children to the two fields.
        const UProperty* Property = static_cast<const UProperty*>(Field);
        EXPECT_EQ(Property->PropertyFlags & (CPF_Edit | CPF_BlueprintVisible), CPF_Edit | CPF_BlueprintVisible)
            << Utf8(Field->GetName());
    }
    ASSERT_NE(Struct->GetNativeOps(), nullptr);
    // The reflected size must equal sizeof(FAABBData), so the object system sizes and copies the
    // whole C++ struct.
    EXPECT_EQ(Struct->GetNativeOps()->GetSize(), int32(sizeof(FAABBData)));
}

// A new box starts zeroed, also where C++ default-initialises it over used memory.
TEST(QVXModuleTest, NewBoxStartsZeroed)
{
    // Raw storage aligned for the box, filled with a non-zero byte, so only explicit zeroing by
    // the constructor can produce the zero vectors checked below.
    alignas(FAABBData) unsigned char Memory[sizeof(FAABBData)];
    std::memset(Memory, 0xCD, sizeof(Memory));
    // Placement new without an initialiser default-initialises the box over the filled bytes.
    FAABBData* Box = new (Memory) FAABBData;
    EXPECT_EQ(Box->m_Origin, FVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Box->m_BoxExtent, FVector(0.0f, 0.0f, 0.0f));

    // The object system's construction of the struct.
    StartObjectSystemForGameTests();
    // Refilled so that the reflected construction must do its own zeroing.
    std::memset(Memory, 0xCD, sizeof(Memory));
    UScriptStruct* Struct = FindObject<UScriptStruct>(GamePackage(), TEXT("AABBData"));
    ASSERT_NE(Struct, nullptr);
    // Constructs in the same memory through the reflected native ops; Box still points there, so
    // it reads the newly constructed object.
    Struct->GetNativeOps()->Construct(Memory);
    EXPECT_EQ(Box->m_Origin, FVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Box->m_BoxExtent, FVector(0.0f, 0.0f, 0.0f));
}

TEST(QVXModuleTest, EventAndProcedureNames)
{
    struct FCase { const FName* Name; const char* Text; };
    // Each pre-made name must turn back into exactly the text shown, spelling included, as in
    // RPC_SyncTimeResquest.
    const FCase Cases[] = {
        { &QVXNames::EventClientDie, "EventClientDie" },
        { &QVXNames::EventConnectionMessage, "EventConnectionMessage" },
        { &QVXNames::EventGameChangeLevel, "EventGameChangeLevel" },
        { &QVXNames::EventGameStart, "EventGameStart" },
        { &QVXNames::EventGameTerminate, "EventGameTerminate" },
        { &QVXNames::EventInBound, "EventInBound" },
        { &QVXNames::EventKillMessage, "EventKillMessage" },
        { &QVXNames::EventOutOfBound, "EventOutOfBound" },
        { &QVXNames::EventRespawn, "EventRespawn" },
        { &QVXNames::EventServerDie, "EventServerDie" },
        { &QVXNames::LaunchLerpEvent, "LaunchLerpEvent" },
        { &QVXNames::OnDeathCallback, "OnDeathCallback" },
        { &QVXNames::OnInitializeProjectile, "OnInitializeProjectile" },
        { &QVXNames::RPC_ConnectionMessage, "RPC_ConnectionMessage" },
        { &QVXNames::RPC_DestroyProjectileOnClients, "RPC_DestroyProjectileOnClients" },
        { &QVXNames::RPC_Die, "RPC_Die" },
        { &QVXNames::RPC_GameChangeLevel, "RPC_GameChangeLevel" },
        { &QVXNames::RPC_GameStart, "RPC_GameStart" },
        { &QVXNames::RPC_GameTerminate, "RPC_GameTerminate" },
        { &QVXNames::RPC_InBound, "RPC_InBound" },
        { &QVXNames::RPC_KillMessage, "RPC_KillMessage" },
        { &QVXNames::RPC_LaunchProjectileLerp, "RPC_LaunchProjectileLerp" },
        { &QVXNames::RPC_LostTargetOnClients, "RPC_LostTargetOnClients" },
        { &QVXNames::RPC_NotifyFire, "RPC_NotifyFire" },
        { &QVXNames::RPC_NotifyMovement, "RPC_NotifyMovement" },
        { &QVXNames::RPC_OutOfBound, "RPC_OutOfBound" },
        { &QVXNames::RPC_ReplicateMovement, "RPC_ReplicateMovement" },
        { &QVXNames::RPC_Respawn, "RPC_Respawn" },
        { &QVXNames::RPC_SpawnProjectileImpact, "RPC_SpawnProjectileImpact" },
        { &QVXNames::RPC_SpawnProjectileOnClients, "RPC_SpawnProjectileOnClients" },
        { &QVXNames::RPC_SyncTimeReply, "RPC_SyncTimeReply" },
        { &QVXNames::RPC_SyncTimeResquest, "RPC_SyncTimeResquest" },
        { &QVXNames::SpawnImpactEvent, "SpawnImpactEvent" },
    };
    for (const FCase& Case : Cases)
    {
        // Comparing as UTF-8 text makes a failure print both names.
        EXPECT_EQ(Utf8(Case.Name->ToString()), Case.Text);
    }
}
