/*
 * Exercises the lifetimes of TSharedPtr, TWeakPtr and TSharedFromThis objects. FSelfAware counts
 * its own destruction through a caller-owned integer. Each test can therefore check that the
 * object died exactly once, at the point its last shared owner went away. Weak pointers and
 * AsShared references are observed along the way.
 */
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

namespace
{
    struct FSelfAware : public TSharedFromThis<FSelfAware>
    {
        explicit FSelfAware(int32* InDestroyed) : Destroyed(InDestroyed) {}
        // Destroyed must outlive the object; every test passes the address of a local declared
        // before it.
        ~FSelfAware() { ++*Destroyed; }
        int32* Destroyed;
    };
}

TEST(WeakPtr, PinsWhileOwnedAndExpiresAfter)
{
    int32 Destroyed = 0;
    TWeakPtr<FSelfAware> Weak;
    {
        TSharedPtr<FSelfAware> Owner(new FSelfAware(&Destroyed));
        Weak = TWeakPtr<FSelfAware>(Owner);
        EXPECT_TRUE(Weak.IsValid());
        TSharedPtr<FSelfAware> Pinned = Weak.Pin();
        EXPECT_EQ(Pinned.Get(), Owner.Get());
        // Owner plus Pinned make two shared references.
        EXPECT_EQ(Owner.GetSharedReferenceCount(), 2);

        // The self-reference shares the owner's count and does not keep the object alive.
        TSharedPtr<FSelfAware> Self = Owner->AsShared();
        EXPECT_EQ(Self.Get(), Owner.Get());
        EXPECT_EQ(Owner.GetSharedReferenceCount(), 3);
    }
    EXPECT_EQ(Destroyed, 1);
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_FALSE(Weak.Pin().IsValid());
}

TEST(WeakPtr, UnownedObjectHasNoSelfReference)
{
    int32 Destroyed = 0;
    {
        FSelfAware Local(&Destroyed);
        // A stack object never owned by a shared pointer has no shared count to join, so AsShared
        // returns an empty pointer.
        EXPECT_FALSE(Local.AsShared().IsValid());
    }
    EXPECT_EQ(Destroyed, 1);
}

TEST(WeakPtr, MadeSharedObjectDiesWithItsLastOwnerWhileWeakPointersRemain)
{
    // MakeShared builds the object inside its counts' block: the object must still be
    // destroyed with the last owner, not with the last weak pointer.
    int32 Destroyed = 0;
    TWeakPtr<FSelfAware> Weak;
    {
        TSharedPtr<FSelfAware> Owner = MakeShared<FSelfAware>(&Destroyed);
        Weak = TWeakPtr<FSelfAware>(Owner);
        TSharedPtr<FSelfAware> Self = Owner->AsShared();
        EXPECT_EQ(Self.Get(), Owner.Get());
        EXPECT_EQ(Owner.GetSharedReferenceCount(), 2);

        // Moving into a base-typed pointer transfers the reference instead of adding one, so the
        // count stays at 2 and Self becomes empty.
        TSharedPtr<TSharedFromThis<FSelfAware>> AsBase = std::move(Self);
        EXPECT_FALSE(Self.IsValid());
        EXPECT_EQ(Owner.GetSharedReferenceCount(), 2);
    }
    EXPECT_EQ(Destroyed, 1);
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_FALSE(Weak.Pin().IsValid());
}
