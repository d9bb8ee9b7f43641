// The temporary recording file's name, reserved when the main dialog is made.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sys/stat.h>

#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

class ReservationTest : public CamlarkTest {
protected:
    void TearDown() override {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        CamlarkTest::TearDown();
    }
    void SetTmpdir(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR"); old && !saved_)
            saved_ = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    std::optional<std::string> saved_;
};

TEST_F(ReservationTest, ReservesAnUnusedTfrNameInAPrivateFolderAndLeavesNoFile) {
    fs::path folder = fs::temp_directory_path() / ("camlark-reserve-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    SetTmpdir(folder.string());
    CCaptureDialog first;
    CCaptureDialog second;
    std::string name = first.m_captureFile.ToUtf8();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        name, parts, std::regex(folder.string() + "/(camlark-[A-Za-z0-9]{6})/TFR[0-9A-F]+\\.tmp")))
        << name;
    EXPECT_NE(first.m_captureFile, second.m_captureFile);
    EXPECT_FALSE(fs::exists(name));
    const fs::path privateFolder = folder / parts[1].str();
    struct stat info { };
    ASSERT_EQ(lstat(privateFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(privateFolder));
    fs::remove_all(folder);
}

TEST_F(ReservationTest, WithoutTmpdirTheNameIsInVarTmpNotInTmp) {
    SetTmpdir("");
    CCaptureDialog dialog;
    std::string name = dialog.m_captureFile.ToUtf8();
    EXPECT_TRUE(
        std::regex_match(name, std::regex("/var/tmp/camlark-[A-Za-z0-9]{6}/TFR[0-9A-F]+\\.tmp")))
        << name;
}

TEST_F(ReservationTest, NoNameIsReservedWhenTheFolderIsUnusable) {
    for (const std::string& folder : { std::string(300, 'x'), std::string("/no/such/folder") }) {
        SetTmpdir(folder);
        CCaptureDialog dialog;
        EXPECT_TRUE(dialog.m_captureFile.IsEmpty()) << dialog.m_captureFile.ToUtf8();
    }
}

} // namespace
} // namespace camlark::test
