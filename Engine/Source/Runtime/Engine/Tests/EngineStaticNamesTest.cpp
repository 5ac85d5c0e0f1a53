// Names the Engine module makes before main, and the control message name table.
#include "EngineStaticNames.h"
#include "Net/NetControlMessage.h"
#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
    // Converts through FWideToUtf8 and copies from Get() as a zero-terminated string, so the
    // result ends at the first zero character; the name checks compare these bytes exactly.
    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return std::string(Utf8.Get());
    }

    // Overload for raw TCHAR text such as the results of FNetControlMessageInfo::GetName; it goes
    // through FString, and the caller asserts the pointer is non-null before calling it.
    std::string ToUtf8(const TCHAR* Text)
    {
        return ToUtf8(FString(Text));
    }
}

// Each static name must already be in the name table under its exact text, equal what a lookup or
// a fresh construction gives, carry number 0 and print back the same text.
TEST(EngineStaticNames, NamesAreFoundInTheTableWithTheirExactText)
{
    // Holds a pointer to the static name, so each check reads the variable itself when the loop
    // runs.
    struct FCase
    {
        const FName* Name;
        const char* Text;
    };
    // The text column is the expected spelling byte for byte; the last check compares UTF-8
    // strings, so it also catches a difference only in letter case, which comparing two FName
    // values need not reveal.
    const FCase Cases[] = {
        { &EngineNames::Session::Game, "Game" },
        { &EngineNames::Session::Party, "Party" },
        { &EngineNames::Session::GamePort, "GamePort" },
        { &EngineNames::Session::BeaconPort, "BeaconPort" },
        { &EngineNames::MatchState::EnteringMap, "EnteringMap" },
        { &EngineNames::MatchState::WaitingToStart, "WaitingToStart" },
        { &EngineNames::MatchState::InProgress, "InProgress" },
        { &EngineNames::MatchState::WaitingPostMatch, "WaitingPostMatch" },
        { &EngineNames::MatchState::LeavingMap, "LeavingMap" },
        { &EngineNames::MatchState::Aborted, "Aborted" },
        { &EngineNames::CollisionProfile::NoCollision, "NoCollision" },
        { &EngineNames::CollisionProfile::BlockAll, "BlockAll" },
        { &EngineNames::CollisionProfile::BlockAllDynamic, "BlockAllDynamic" },
        { &EngineNames::CollisionProfile::Custom, "Custom" },
        { &EngineNames::CollisionProfile::Pawn, "Pawn" },
        { &EngineNames::CollisionProfile::PhysicsActor, "PhysicsActor" },
        { &EngineNames::CollisionProfile::Vehicle, "Vehicle" },
        { &EngineNames::CollisionProfile::DefaultProjectile, "DefaultProjectile" },
        { &EngineNames::CollisionProfile::InvisibleWall, "InvisibleWall" },
        { &EngineNames::Subobject::CollisionCylinder, "CollisionCylinder" },
        { &EngineNames::Subobject::CharMoveComp, "CharMoveComp" },
        { &EngineNames::Subobject::CharacterMesh0, "CharacterMesh0" },
        { &EngineNames::Subobject::CollisionComponent0, "CollisionComponent0" },
        { &EngineNames::Subobject::MeshComponent0, "MeshComponent0" },
        { &EngineNames::Subobject::MovementComponent0, "MovementComponent0" },
        { &EngineNames::Subobject::VehicleMesh, "VehicleMesh" },
        { &EngineNames::Subobject::MovementComp, "MovementComp" },
        { &EngineNames::Socket::SpringEndpoint, "SpringEndpoint" },
        { &EngineNames::Curve::R, "R" },
        { &EngineNames::Curve::G, "G" },
        { &EngineNames::Curve::B, "B" },
        { &EngineNames::Curve::A, "A" },
        { &EngineNames::Curve::X, "X" },
        { &EngineNames::Curve::Y, "Y" },
        { &EngineNames::Curve::Z, "Z" },
        { &EngineNames::Animation::AnimationCurves, "AnimationCurves" },
        { &EngineNames::Animation::AnimationTrackCurves, "AnimationTrackCurves" },
        { &EngineNames::Animation::DefaultGroup, "DefaultGroup" },
        { &EngineNames::Animation::DefaultSlot, "DefaultSlot" },
        { &EngineNames::Console::Open, "Open" },
        { &EngineNames::Console::Typing, "Typing" },
        { &EngineNames::Hud::Reset, "Reset" },
        { &EngineNames::ParticleAttribute::Position, "Position" },
        { &EngineNames::ParticleAttribute::Velocity, "Velocity" },
        { &EngineNames::ParticleAttribute::Color, "Color" },
        { &EngineNames::Device::DeviceType, "DeviceType" },
        { &EngineNames::Device::RHI, "RHI" },
        { &EngineNames::Device::TextureFormat, "TextureFormat" },
        { &EngineNames::Module::AssetRegistry, "AssetRegistry" },
        { &EngineNames::Misc::ConsoleVariable, "ConsoleVariable" },
        { &EngineNames::Misc::World, "World" },
        { &EngineNames::Misc::NavCollision_X, "NavCollision_X" },
        { &EngineNames::Misc::DefaultGraphNode, "DefaultGraphNode" },
        { &EngineNames::Misc::FStaticMeshStaticLightingMesh_IntersectLightRay, "FStaticMeshStaticLightingMesh_IntersectLightRay" },
        { &EngineNames::Misc::LightmapRes, "LightmapRes" },
        { &EngineNames::Misc::Num, "Num" },
        { &EngineNames::Misc::Width, "Width" },
        { &EngineNames::Misc::Height, "Height" },
        { &EngineNames::Misc::Depth, "Depth" },
        { &EngineNames::Misc::Format, "Format" },
        { &EngineNames::Misc::Dim, "Dim" },
        { &EngineNames::Misc::Size, "Size" },
        { &EngineNames::Misc::Number, "Number" },
        { &EngineNames::Misc::Name, "Name" },
        { &EngineNames::Misc::Type, "Type" },
    };
    for (const FCase& Case : Cases)
    {
        const FString Text(Case.Text);
        // Found without adding: the name exists since before main, numbered 0.
        const FName Found(*Text, ENameFindMode::Find);
        // Find mode adds nothing, so text missing from the table gives a none name and fails here
        // with the text in the message.
        EXPECT_FALSE(Found.IsNone()) << Case.Text;
        EXPECT_EQ(*Case.Name, Found) << Case.Text;
        // Made again here, in another source file, it is the same entry.
        EXPECT_EQ(*Case.Name, FName(*Text)) << Case.Text;
        // Texts ending in a digit, such as CharacterMesh0 and MeshComponent0, must still have
        // number 0, so the digit stays part of the stored text rather than becoming the number.
        EXPECT_EQ(Case.Name->GetNumber(), 0) << Case.Text;
        // On top of the name equality above, the converted text must match the table's text
        // exactly.
        EXPECT_EQ(ToUtf8(Case.Name->ToString()), std::string(Case.Text));
    }
}

// Every one of the 256 message numbers must give a non-null name: the 18 numbers in the map give
// their text and every other number an empty string.
TEST(EngineStaticNames, ControlMessageNamesByNumber)
{
    // Numbers absent from the map, such as 7, 8, 11, 14, 18 to 24 and 29 upward, are expected to
    // name as empty text.
    const std::map<int32, std::string> Named = {
        { 0, "Hello" }, { 1, "Welcome" }, { 2, "Upgrade" }, { 3, "Challenge" }, { 4, "Netspeed" }, { 5, "Login" },
        { 6, "Failure" }, { 9, "Join" }, { 10, "JoinSplit" }, { 12, "Skip" }, { 13, "Abort" }, { 15, "PCSwap" },
        { 16, "ActorChannelFailure" }, { 17, "DebugText" }, { 25, "BeaconWelcome" }, { 26, "BeaconJoin" },
        { 27, "BeaconAssignGUID" }, { 28, "BeaconNetGUIDAck" },
    };
    // The counter is int32 because a uint8 counter could never reach 256 and the loop would not
    // end; the cast below covers 0 to 255.
    for (int32 Number = 0; Number < 256; ++Number)
    {
        const TCHAR* Name = FNetControlMessageInfo::GetName(uint8(Number));
        // ASSERT ends the test at the first null, so ToUtf8 is never handed one.
        ASSERT_NE(Name, nullptr) << Number;
        const auto Found = Named.find(Number);
        // find misses for an unnamed number, and the expected text is then an empty string.
        EXPECT_EQ(ToUtf8(Name), Found != Named.end() ? Found->second : std::string()) << Number;
    }
    // The gap at 7 is checked once more, outside the loop.
    EXPECT_EQ(ToUtf8(FNetControlMessageInfo::GetName(7)), "");
    // The enum overload must give the same texts, so these enum members must stand for the numbers
    // 16 and 28 that carry them in the map.
    EXPECT_EQ(ToUtf8(FNetControlMessageInfo::GetName(EControlMessage::ActorChannelFailure)), "ActorChannelFailure");
    EXPECT_EQ(ToUtf8(FNetControlMessageInfo::GetName(EControlMessage::BeaconNetGUIDAck)), "BeaconNetGUIDAck");
}
