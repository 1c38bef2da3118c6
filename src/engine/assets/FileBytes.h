#pragma once
// Reading a whole file at the edges of the engine (content, scenarios, fonts, sounds):
// one place that refuses oversized files and says why a read failed.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {

// Reads `file` whole into `bytes` (a std::string or a vector of bytes); false with `error`
// ("the file cannot be opened", "the file is larger than N MiB", ...) and `bytes` untouched.
template <class Bytes>
bool ReadFileBytes(const std::filesystem::path& file, std::uintmax_t maxBytes, Bytes& bytes, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "the file cannot be opened";
        return false;
    }
    if (size > maxBytes) {
        error = "the file is larger than " + std::to_string(maxBytes / (1024u * 1024u)) + " MiB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "the file cannot be opened";
        return false;
    }
    Bytes read(static_cast<std::size_t>(size), typename Bytes::value_type{});
    if (size > 0 && !in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(size))) {
        error = "the file cannot be read to its end";
        return false;
    }
    bytes = std::move(read);
    return true;
}

}  // namespace engine
