#pragma once
// A content folder in the system's temporary directory, removed when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class TempContent {
public:
    TempContent() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-test-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
    }
    ~TempContent() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // Writes a file below the folder, making its parent folders.
    void Write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path root_;
};

}  // namespace testsupport
