// What the projectile stand-ins share: straight flight from the launch start to its end, the
// host-side hit test against the ships of the other players, and the log line of each event.
//
// On the host (any net mode but client) every frame's flight segment is tested against a
// sphere of ShipHitRadius around each ship: the pawns whose player state is an
// ADefaultPlayerState of another player than the shooter, alive and not spectating. The ship
// whose sphere the segment enters first loses the weapon's damage (health stops at 0) and
// records the shooter and weapon type as its last shooting enemy; the projectile then asks the
// death-match game state to destroy it. A flight that ends without a hit asks the same.
// Clients only move their copies.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

class ABaseProjectile;
class APawn;
class ADefaultPlayerState;

struct FStandInWeapon
{
    // 0 laser, 1 plasma, 2 gatling, 3 tesla.
    int32 Type;
    // World units per second.
    float Speed;
    // Health taken from the ship hit.
    float Damage;
};

class FStandInProjectileFlight
{
public:
    // Radius of the sphere a ship is hit in, in world units.
    static constexpr float ShipHitRadius = 250.f;
    // How far ahead of its spawn place the host launches a projectile, in world units.
    static constexpr float LaunchRange = 30000.f;

    explicit FStandInProjectileFlight(const FStandInWeapon& InWeapon) : Weapon(InWeapon) {}

    const FStandInWeapon& GetWeapon() const { return Weapon; }
    bool IsFlying() const { return bFlying; }

    void OnInitialize(ABaseProjectile& Projectile, int32 Type);
    // Places the projectile at Start facing End and starts the flight.
    void OnLaunch(ABaseProjectile& Projectile, const FVector& Start, const FVector& End);
    void OnImpact(ABaseProjectile& Projectile, const FVector& Location, bool bIsAsteroid);
    // Stops the flight.
    void OnDeath(ABaseProjectile& Projectile);
    // On the host's first tick, launches the projectile straight ahead through the game state,
    // which moves it on every machine. Then moves along the flight by DeltaSeconds and, on the
    // host, damages the first ship whose sphere the step enters.
    void Tick(ABaseProjectile& Projectile, float DeltaSeconds);

private:
    FStandInWeapon Weapon;
    bool bFlying = false;
    // Whether the host asked the game state to launch this projectile.
    bool bLaunchRequested = false;
    FVector Start = FVector(0.f, 0.f, 0.f);
    FVector End = FVector(0.f, 0.f, 0.f);
    // Distance flown from Start.
    float Flown = 0.f;

    // The ship whose sphere the segment From..To enters first, with its state.
    APawn* FindShipHit(ABaseProjectile& Projectile, const FVector& From, const FVector& To,
                       ADefaultPlayerState*& OutState) const;
    // Stops the flight and asks the game state to destroy the projectile.
    void RequestDestruction(ABaseProjectile& Projectile);
};
