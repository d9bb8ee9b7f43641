/*
 * Checks that an object keeps its last failure code and text and tells them through
 * GetErrorReason, and that ErrorReasonOf reports that text. Ask calls GetErrorReason, copies out
 * any text the call returned, frees it, and returns the method's answer, the code told and the
 * text. Each Keep or Clear replaces what was kept before. Nothing kept and a kept success both
 * answer S_FALSE with S_OK. A failure answers S_OK with its code, and with a text only when one
 * was kept.
 */
#include "platform/com/error_reason.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace camlark::test {
namespace {

constexpr IID IID_IPlain = { 0x0b7d5e12, 0x44a9, 0x4c3e, { 0xa1, 2, 3, 4, 5, 6, 7, 8 } };

struct IPlain : IUnknown {
    static constexpr IID iid = IID_IPlain;
};

// An object whose last call failed as a test says.
class Failing final : public ComObject<IPlain, IErrorReason> {
public:
    ErrorReason lastError;
    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override {
        return lastError.Tell(result, reason);
    }

private:
    ~Failing() override = default;
};

// An object that keeps no reasons.
class Silent final : public ComObject<IPlain> {
private:
    ~Silent() override = default;
};

struct Asked {
    HRESULT answer;
    HRESULT result;
    std::optional<std::u16string> reason;
};

Asked Ask(Failing* object) {
    // E_UNEXPECTED marks fields the call did not write, so a skipped write fails the comparison.
    Asked asked { E_UNEXPECTED, E_UNEXPECTED, std::nullopt };
    BSTR reason = nullptr;
    asked.answer = object->GetErrorReason(&asked.result, &reason);
    if (reason)
        asked.reason = std::u16string(reason, SysStringLen(reason));
    // Called even when no text came back, since SysFreeString accepts null; any text was copied
    // out above.
    SysFreeString(reason);
    return asked;
}

TEST(ErrorReasonTest, AnObjectTellsTheFailureItKeptLast) {
    struct Case {
        const char* what;
        std::optional<HRESULT> kept; // nothing: cleared
        std::u16string keptReason;
        Asked expected;
        std::u16string reportedText;
    };
    const Case cases[] = {
        { "nothing kept", std::nullopt, u"", { S_FALSE, S_OK, std::nullopt }, u"" },
        { "a failure and why", E_ACCESSDENIED, u"Permission denied",
            { S_OK, E_ACCESSDENIED, u"Permission denied" }, u"Permission denied" },
        { "a failure without a reason", E_FAIL, u"", { S_OK, E_FAIL, std::nullopt }, u"" },
        { "a success after a failure", S_OK, u"", { S_FALSE, S_OK, std::nullopt }, u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* object = new Failing;
        // Each case starts over an earlier failure, to show that the next Keep or Clear replaces
        // it.
        object->lastError.Keep(E_FAIL, u"an earlier failure");
        if (c.kept)
            object->lastError.Keep(*c.kept, c.keptReason);
        else
            object->lastError.Clear();
        const Asked asked = Ask(object);
        EXPECT_EQ(asked.answer, c.expected.answer);
        EXPECT_EQ(asked.result, c.expected.result);
        EXPECT_EQ(asked.reason, c.expected.reason);
        // ErrorReasonOf reads through the IPlain interface and reports only the text, which is
        // empty where no reason is told.
        EXPECT_EQ(ErrorReasonOf(static_cast<IPlain*>(object)).str(), c.reportedText);
        object->Release();
    }
}

TEST(ErrorReasonTest, NothingIsReportedForNoObjectOrOneThatKeepsNoReasons) {
    EXPECT_TRUE(ErrorReasonOf(nullptr).IsEmpty());
    auto* silent = new Silent;
    EXPECT_TRUE(ErrorReasonOf(silent).IsEmpty());
    silent->Release();
}

TEST(ErrorReasonTest, NullOutParametersAreRefused) {
    ErrorReason kept;
    kept.Keep(E_FAIL, u"why");
    HRESULT result = S_OK;
    BSTR reason = nullptr;
    // Either null out-parameter is refused with E_POINTER, and no text is written to the other
    // one.
    EXPECT_EQ(kept.Tell(nullptr, &reason), E_POINTER);
    EXPECT_EQ(kept.Tell(&result, nullptr), E_POINTER);
    EXPECT_EQ(reason, nullptr);
}

} // namespace
} // namespace camlark::test
