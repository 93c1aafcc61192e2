#include "common/result_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test runs in a directory of its own as its current directory.
class ResultFile : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/result_file_XXXXXX";
        scratch = mkdtemp(name);
        previous = fs::current_path();
        fs::current_path(scratch);
    }

    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(scratch);
    }

    static std::string read(const fs::path& path)
    {
        std::ifstream in{path, std::ios::binary};
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void write(const fs::path& path, const std::string& text)
    {
        std::ofstream{path, std::ios::binary} << text;
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator{scratch})
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path scratch;
    fs::path previous;
};

TEST_F(ResultFile, replaces_a_longer_file_whole_with_the_mode_of_plain_creation)
{
    write("output.csv", std::string(100000, 'x'));
    chmod("output.csv", 0600);
    const mode_t umask_before = umask(027);
    const std::error_code failure = replace_file("output.csv", "new\r\n");
    umask(umask_before);

    ASSERT_FALSE(failure) << failure.message();
    EXPECT_EQ(read("output.csv"), "new\r\n");
    struct stat status{};
    ASSERT_EQ(stat("output.csv", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"output.csv"});
}

TEST_F(ResultFile, leaves_a_directory_in_its_place_alone_and_nothing_behind)
{
    fs::create_directory("output.csv");
    write("output.csv/kept", "kept");
    const std::error_code failure = replace_file("output.csv", "new\r\n");

    EXPECT_EQ(failure, std::errc::is_a_directory);
    EXPECT_EQ(read("output.csv/kept"), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"output.csv"});
}

TEST_F(ResultFile, never_writes_through_a_link_that_holds_the_name_of_its_new_file)
{
    write("victim", "victim");
    fs::create_symlink(scratch / "victim", replacement_name("output.csv", 0));
    const std::error_code failure = replace_file("output.csv", "new\r\n");

    ASSERT_FALSE(failure) << failure.message();
    EXPECT_EQ(read("victim"), "victim");
    EXPECT_EQ(read("output.csv"), "new\r\n");
    EXPECT_TRUE(fs::is_symlink(replacement_name("output.csv", 0)));
}

TEST_F(ResultFile, reports_a_current_directory_that_has_been_removed)
{
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(scratch / "gone");
    EXPECT_EQ(replace_file("output.csv", "new\r\n"), std::errc::no_such_file_or_directory);
}

} // namespace
