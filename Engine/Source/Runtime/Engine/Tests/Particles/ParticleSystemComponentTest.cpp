// The beam end points a particle system component keeps per emitter.
#include "EngineTestSupport.h"

#include "Particles/ParticleSystemComponent.h"
#include "UObject/Package.h"

TEST(ParticleSystemComponent, BeamPointsAreKeptPerEmitter)
{
    StartObjectSystemForEngineTests();
    UParticleSystemComponent* Component =
        NewObject<UParticleSystemComponent>(GetTransientPackageObject(), UParticleSystemComponent::StaticClass());
    ASSERT_NE(Component, nullptr);
    EXPECT_EQ(Component->GetBeamPoints(0), nullptr);

    Component->SetBeamSourcePoint(2, FVector(1.f, 2.f, 3.f), 4);
    Component->SetBeamTargetPoint(2, FVector(5.f, 6.f, 7.f), 8);
    Component->SetBeamTargetPoint(100000, FVector(9.f, 9.f, 9.f), 0);
    // A negative emitter index names no emitter.
    Component->SetBeamSourcePoint(-1, FVector(1.f, 1.f, 1.f), 0);
    Component->SetBeamTargetPoint(-1, FVector(1.f, 1.f, 1.f), 0);

    const UParticleSystemComponent::FBeamPoints* Points = Component->GetBeamPoints(2);
    ASSERT_NE(Points, nullptr);
    EXPECT_TRUE(Points->bHasSource);
    EXPECT_EQ(Points->SourcePoint, FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Points->SourceIndex, 4);
    EXPECT_TRUE(Points->bHasTarget);
    EXPECT_EQ(Points->TargetPoint, FVector(5.f, 6.f, 7.f));
    EXPECT_EQ(Points->TargetIndex, 8);

    // Only the target of a far emitter was set; lower emitters stay untouched.
    const UParticleSystemComponent::FBeamPoints* Far = Component->GetBeamPoints(100000);
    ASSERT_NE(Far, nullptr);
    EXPECT_FALSE(Far->bHasSource);
    EXPECT_TRUE(Far->bHasTarget);
    EXPECT_EQ(Component->GetBeamPoints(0), nullptr);
    EXPECT_EQ(Component->GetBeamPoints(-1), nullptr);

    // A later call replaces the point.
    Component->SetBeamSourcePoint(2, FVector(0.f, 0.f, 1.f), 0);
    EXPECT_EQ(Component->GetBeamPoints(2)->SourcePoint, FVector(0.f, 0.f, 1.f));
    EXPECT_EQ(Component->GetBeamPoints(2)->SourceIndex, 0);
}
