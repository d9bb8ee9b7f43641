/*
 * Checks ComRef's reference counting against a test object that reports its count and flags its
 * own end. Adopting a raw pointer takes over its one reference, Ref and copies add one, and moves
 * hand the reference over. Reset, attach, receiveVoid and detach release or give up what is held.
 * Each count is read after the steps above it, so the order of the lines matters.
 */
#include "platform/com/com_ref.h"

#include <gtest/gtest.h>

namespace camlark::test {
namespace {

constexpr IID IID_ICounted = { 0x6c1a2f30, 0x7d4b, 0x4e21, { 0x9a, 1, 2, 3, 4, 5, 6, 7 } };

struct ICounted : IUnknown {
    static constexpr IID iid = IID_ICounted;
};

// An object that tells its references and when it goes.
class Counted final : public ComObject<ICounted> {
public:
    explicit Counted(bool* gone) : gone_(gone) { }
    // Reads the count without changing it: AddRef raises it by one and Release returns what is
    // left after dropping that one, so an object held once reports 1.
    ULONG References() {
        AddRef();
        return Release();
    }

private:
    // The destructor is private, so the object only goes through Release; the flag it sets belongs
    // to the test and must outlive the object.
    ~Counted() override { *gone_ = true; }
    bool* gone_;
};

// Fills an out-parameter with a new reference, as a COM call does.
HRESULT MakeInto(Counted* made, void** object) {
    *object = static_cast<ICounted*>(made);
    // The reference from new is handed over without an AddRef, so whoever receives *object becomes
    // its only owner.
    return S_OK;
}

TEST(ComRefTest, AdoptsWithoutAddingAndReleasesWhenItGoes) {
    bool gone = false;
    auto* object = new Counted(&gone);
    {
        // Built from a raw pointer, the ComRef adopts the reference new gave: the count stays 1
        // rather than 2, and leaving the block drops it to 0.
        ComRef<Counted> held(object);
        EXPECT_EQ(object->References(), 1u);
        EXPECT_EQ(held.get(), object);
        EXPECT_TRUE(held);
    }
    EXPECT_TRUE(gone);
}

TEST(ComRefTest, RefAndCopyAddOneEachAndMoveHandsItOver) {
    bool gone = false;
    auto* object = new Counted(&gone);
    {
        // Ref adds one to the reference the test still holds from new: 1 + 1 = 2.
        ComRef<Counted> shared = ComRef<Counted>::Ref(object);
        EXPECT_EQ(object->References(), 2u);
        ComRef<Counted> copy = shared;
        EXPECT_EQ(object->References(), 3u);
        // A move takes copy's reference instead of adding one, so the count stays 3 and copy is
        // left empty.
        ComRef<Counted> moved = std::move(copy);
        EXPECT_EQ(object->References(), 3u);
        EXPECT_FALSE(copy);
        ComRef<Counted> assigned;
        assigned = moved;
        EXPECT_EQ(object->References(), 4u);
        const ComRef<Counted>& same = assigned;
        // Self-assignment must neither add nor drop a reference, so the count stays 4.
        assigned = same;
        EXPECT_EQ(object->References(), 4u);
        // Move assignment releases assigned's old reference and takes moved's: 4 - 1 = 3.
        assigned = std::move(moved);
        EXPECT_EQ(object->References(), 3u);
        EXPECT_FALSE(moved);
    }
    EXPECT_FALSE(gone);
    EXPECT_EQ(object->References(), 1u);
    object->Release();
    EXPECT_TRUE(gone);
}

TEST(ComRefTest, ResetAttachAndReceiveReleaseTheReferenceHeld) {
    bool firstGone = false;
    bool secondGone = false;
    bool thirdGone = false;
    ComRef<Counted> held(new Counted(&firstGone));
    // attach releases the object already held before adopting the new one, so firstGone is set at
    // once.
    held.attach(new Counted(&secondGone));
    EXPECT_TRUE(firstGone);
    auto* third = new Counted(&thirdGone);
    // receiveVoid releases what is held and hands out the slot, so MakeInto's write lands in held
    // with no added reference.
    ASSERT_EQ(MakeInto(third, held.receiveVoid()), S_OK);
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(held.get(), third);
    EXPECT_EQ(third->References(), 1u);
    held.reset();
    EXPECT_TRUE(thirdGone);
    EXPECT_FALSE(held);
    held.reset();
    EXPECT_FALSE(held);
}

TEST(ComRefTest, DetachHandsTheReferenceToTheCaller) {
    bool gone = false;
    ComRef<Counted> held(new Counted(&gone));
    // detach empties held without releasing, so the caller now owns the one reference and must
    // Release it.
    Counted* object = held.detach();
    EXPECT_FALSE(held);
    EXPECT_FALSE(gone);
    EXPECT_EQ(object->References(), 1u);
    object->Release();
    EXPECT_TRUE(gone);
}

TEST(ComRefTest, HoldsNothingFromNullOrEmpty) {
    ComRef<Counted> empty;
    ComRef<Counted> fromNull(nullptr);
    ComRef<Counted> refOfNull = ComRef<Counted>::Ref(nullptr);
    ComRef<Counted> copyOfEmpty = empty;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(fromNull);
    EXPECT_FALSE(refOfNull);
    EXPECT_FALSE(copyOfEmpty);
    EXPECT_EQ(empty.detach(), nullptr);
}

} // namespace
} // namespace camlark::test
