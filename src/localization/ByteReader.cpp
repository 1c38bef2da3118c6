#include "localization/ByteReader.h"

namespace Corvane::Utilities {

std::vector<std::string> ByteReader::mTemp;

namespace {

// Appends `text` with every backslash + n turned into a line feed.
void AppendUnescaped(std::string& out, std::string_view text) {
    if (text.find('\\') == std::string_view::npos) {
        out.append(text);
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && text[i + 1] == 'n') {
            out.append(text.substr(start, i - start));
            out += '\n';
            start = i + 2;
            ++i;
        }
    }
    out.append(text.substr(start));
}

// The cell text from `start` to `end`, with every pair of double quotes made one.
std::string Unquoted(const std::string& line, std::size_t start, std::size_t end) {
    std::string cell;
    cell.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) {
        cell += line[i];
        if (line[i] == '"' && i + 1 < end && line[i + 1] == '"') ++i;
    }
    return cell;
}

// Length of a valid UTF-8 sequence at `i`, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t min = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    std::uint32_t code = c & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string ByteReader::ReadLine(std::string_view buffer, std::size_t start, std::size_t count) {
    const std::string_view bytes = buffer.substr(start, count);
    // Most lines are valid UTF-8 (mostly ASCII): check, and copy them whole.
    std::size_t valid = 0;
    while (valid < bytes.size()) {
        if (static_cast<unsigned char>(bytes[valid]) < 0x80) {
            ++valid;
            continue;
        }
        const std::size_t n = Utf8Length(bytes, valid);
        if (n == 0) break;
        valid += n;
    }
    if (valid == bytes.size()) return std::string(bytes);
    std::string text(bytes.substr(0, valid));
    text.reserve(bytes.size() + 8);
    for (std::size_t i = valid; i < bytes.size();) {
        const std::size_t n = Utf8Length(bytes, i);
        if (n == 0) {
            text += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
            ++i;
        } else {
            text.append(bytes.substr(i, n));
            i += n;
        }
    }
    return text;
}

bool ByteReader::ReadLine(bool skipEmptyLines, std::string& line) {
    const std::size_t max = mBuffer.size();
    if (skipEmptyLines) {
        while (mOffset < max && static_cast<unsigned char>(mBuffer[mOffset]) < 32) ++mOffset;
    }
    if (mOffset >= max) {
        mOffset = max;
        return false;
    }
    std::size_t end = mOffset;
    while (end < max && mBuffer[end] != '\r' && mBuffer[end] != '\n') ++end;
    line = ReadLine(mBuffer, mOffset, end - mOffset);
    mOffset = end + 1;
    return true;
}

std::vector<std::string>* ByteReader::ReadCSV() {
    mTemp.clear();
    std::string line;
    std::string piece;
    bool insideQuotes = false;
    std::size_t wordStart = 0;
    while (canRead()) {
        if (insideQuotes) {
            if (!ReadLine(false, piece)) return nullptr;
            line += '\n';
            AppendUnescaped(line, piece);
        } else {
            if (!ReadLine(true, piece)) return nullptr;
            if (piece.find('\\') == std::string::npos) {
                line.swap(piece);  // nothing to unescape: take the line as read
            } else {
                line.clear();
                AppendUnescaped(line, piece);
            }
            wordStart = 0;
        }
        const std::size_t length = line.size();
        for (std::size_t i = wordStart; i < length; ++i) {
            const char ch = line[i];
            if (ch == ',') {
                if (!insideQuotes) {
                    mTemp.push_back(line.substr(wordStart, i - wordStart));
                    wordStart = i + 1;
                }
            } else if (ch == '"') {
                if (insideQuotes) {
                    if (i + 1 >= length) {
                        mTemp.push_back(Unquoted(line, wordStart, i));
                        return &mTemp;
                    }
                    if (line[i + 1] != '"') {
                        mTemp.push_back(Unquoted(line, wordStart, i));
                        insideQuotes = false;
                        if (line[i + 1] == ',') {
                            ++i;
                            wordStart = i + 1;
                        }
                    } else {
                        ++i;
                    }
                } else {
                    wordStart = i + 1;
                    insideQuotes = true;
                }
            }
        }
        if (wordStart < length) {
            if (insideQuotes) continue;
            mTemp.push_back(line.substr(wordStart, length - wordStart));
        }
        return &mTemp;
    }
    return nullptr;
}

}  // namespace Corvane::Utilities
