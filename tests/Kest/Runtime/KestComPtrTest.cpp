/*
 * Tests KestComPtr's reference counting against a FakeKestFreeze whose shared lifetime record
 * keeps refCount and destroyed readable even after the object is gone. The fixture holds the
 * creation reference, so the count starts at 1 and each holder adds one. The tests cover copying,
 * moving, self-assignment, adopting, overwriting, reset, put, detach, queryInterface and
 * conversion from an implementation holder. Every test ends with the count back at 1, so the
 * fixture's destructor drops the last reference.
 */
#include "Kest/Runtime/KestComPtr.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/FakeKestTimeline.h"

namespace {

// One counted object whose creation reference the fixture holds, so counts stay observable.
class KestComPtrTest : public ::testing::Test {
  protected:
    // new gives the object its creation reference, count 1, owned by the fixture. life is taken
    // from the object and outlives it.
    KestComPtrTest() : object(new FakeKestFreeze(nullptr, 0)), life(object->lifetime()) {}
    ~KestComPtrTest() override {
        // Releasing an object that is already destroyed would touch freed memory, so the shared
        // lifetime is checked first.
        if (!life->destroyed)
            object->Release();
    }
    int count() const { return life->refCount; }

    FakeKestFreeze* object;
    std::shared_ptr<FakeKestLifetime> life;
};

}  // namespace

TEST_F(KestComPtrTest, CopyAddsAReferenceAndScopeExitGivesItBack) {
    {
        // Wrapping a raw pointer adds a reference: 1 from the fixture plus 1 here makes 2.
        KestComPtr<IKestFreeze> a(object);
        EXPECT_EQ(count(), 2);
        {
            KestComPtr<IKestFreeze> b(a);
            EXPECT_EQ(count(), 3);
            KestComPtr<IKestFreeze> c;
            c = b;
            EXPECT_EQ(count(), 4);
            // Self-assignment must not release before adding a reference, or the object could die
            // in between.
            c = c;  // self-copy keeps the count
            EXPECT_EQ(count(), 4);
        }
        EXPECT_EQ(count(), 2);
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(KestComPtrTest, MoveHandsTheReferenceOverAndSelfMoveChangesNothing) {
    KestComPtr<IKestFreeze> a(object);
    KestComPtr<IKestFreeze> b(std::move(a));
    // The moved-from holder is empty and no reference changes hands: the count stays 2.
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), object);
    EXPECT_EQ(count(), 2);

    KestComPtr<IKestFreeze> c;
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(count(), 2);

    KestComPtr<IKestFreeze>& alias = c;
    c = std::move(alias);  // self-move
    EXPECT_EQ(c.get(), object);
    EXPECT_EQ(count(), 2);
}

// Two holders of one object: moving one into the other must not leak the surplus reference.
TEST_F(KestComPtrTest, MoveBetweenHoldersOfTheSameObjectKeepsTheCountExact) {
    KestComPtr<IKestFreeze> a(object);
    KestComPtr<IKestFreeze> b(object);
    EXPECT_EQ(count(), 3);
    // b's reference moves into a and a's old reference to the same object is released: 3 becomes
    // 2, not a leaked 3.
    a = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(count(), 2);
    a.reset();
    EXPECT_EQ(count(), 1);
}

TEST_F(KestComPtrTest, OverwritingReleasesTheOldObject) {
    auto* other = new FakeKestFreeze(nullptr, 0);
    auto otherLife = other->lifetime();
    // adopt takes over the reference new gave and adds none, so the count stays at 1.
    KestComPtr<IKestFreeze> a = KestComPtr<IKestFreeze>::adopt(other);  // takes the creation ref
    EXPECT_EQ(otherLife->refCount, 1);
    // Assigning a new holder releases the only reference to `other`, which destroys it. The
    // temporary's reference moves into a, so object's count is 2.
    a = KestComPtr<IKestFreeze>(object);
    EXPECT_TRUE(otherLife->destroyed);
    EXPECT_EQ(count(), 2);
    a = nullptr;
    EXPECT_EQ(count(), 1);
}

TEST_F(KestComPtrTest, PutDetachAndQueryInterface) {
    KestComPtr<IKestFreeze> a(object);
    // A successful queryInterface adds a reference: 3.
    KestComPtr<IUnknown> unknown = a.queryInterface<IUnknown>();
    EXPECT_TRUE(unknown);
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(a.queryInterface<IKestMarkBook>());  // not offered: empty, nothing leaked
    EXPECT_EQ(count(), 3);

    // put() releases what the holder had before returning the slot for an out parameter: 3 becomes
    // 2.
    unknown.put();  // emptied before receiving
    EXPECT_EQ(count(), 2);

    // detach hands the reference out without releasing it, so the caller must call Release.
    IKestFreeze* raw = a.detach();
    EXPECT_FALSE(a);
    EXPECT_EQ(count(), 2);
    raw->Release();
    EXPECT_EQ(count(), 1);

    EXPECT_FALSE(KestComPtr<IKestFreeze>().queryInterface<IUnknown>());
}

TEST_F(KestComPtrTest, ImplementationHolderConvertsToItsInterface) {
    KestComPtr<FakeKestFreeze> impl(object);
    {
        // Converting to the interface holder adds its own reference: 3 while both live, 2 after
        // the inner scope.
        KestComPtr<IKestFreeze> iface = impl;
        EXPECT_EQ(iface.get(), static_cast<IKestFreeze*>(object));
        EXPECT_EQ(count(), 3);
    }
    EXPECT_EQ(count(), 2);
}
