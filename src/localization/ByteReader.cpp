#include "localization/ByteReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace Corvane::Utilities {

std::vector<std::string> ByteReader::mTemp;

namespace {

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

// The bytes the row scan stops at: comma, double quote, backslash, CR, LF and every byte of a
// multi-byte sequence (which is checked, since an invalid one reads as U+FFFD).
constexpr std::array<std::uint8_t, 256> kStops = [] {
    std::array<std::uint8_t, 256> stops{};
    for (const char c : {',', '"', '\\', '\r', '\n'})
        stops[static_cast<unsigned char>(c)] = 1;
    for (std::size_t b = 0x80; b < 256; ++b)
        stops[b] = 1;
    return stops;
}();

// The first position at or after `i` holding a byte the row scan stops at, or `size`. Eight
// bytes at a time: a byte equal to c shows as a zero byte of w ^ (c in every byte), and
// (x - 0x01..) & ~x & 0x80.. flags zero bytes exactly up to the first one (a borrow only flags
// bytes after it), which is the one taken.
std::size_t NextStop(const char* data, std::size_t i, std::size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
        for (; i + 8 <= size; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, data + i, sizeof w);
            const std::uint64_t hits = (w & kHighs) | zeroBytes(w ^ (kOnes * ',')) |
                                       zeroBytes(w ^ (kOnes * '"')) | zeroBytes(w ^ (kOnes * '\\')) |
                                       zeroBytes(w ^ (kOnes * '\r')) | zeroBytes(w ^ (kOnes * '\n'));
            if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        }
    }
    while (i < size && kStops[static_cast<unsigned char>(data[i])] == 0) ++i;
    return i;
}

// Appends the text of the bytes from `begin` to `end` as the row reads it: invalid UTF-8 becomes
// U+FFFD, backslash + n and each line break a line feed and, in a quoted cell, a doubled quote one
// quote.
void AppendRewritten(std::string& out, std::string_view bytes, std::size_t begin, std::size_t end,
                     bool quoted) {
    std::size_t k = begin;
    while (k < end) {
        const char c = bytes[k];
        if (c == '\\' && k + 1 < end && bytes[k + 1] == 'n') {
            out += '\n';
            k += 2;
        } else if (c == '\r' || c == '\n') {
            out += '\n';
            ++k;
        } else if (c == '"' && quoted && k + 1 < end && bytes[k + 1] == '"') {
            out += '"';
            k += 2;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = Utf8Length(bytes, k);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++k;
            } else {
                out.append(bytes.substr(k, length));
                k += length;
            }
        } else {
            out += c;
            ++k;
        }
    }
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

std::size_t ByteReader::LineOf(std::size_t offset) const {
    offset = std::min(offset, mBuffer.size());
    // Whether byte k ends a line depends on k and k + 1 only, so the count goes on from the last
    // answer: a checker asking for every row's line walks the bytes once, not once per row.
    if (offset < mCountedTo) {
        mCountedTo = 0;
        mCountedLine = 1;
    }
    for (std::size_t k = mCountedTo; k < offset; ++k) {
        if (mBuffer[k] == '\n' || (mBuffer[k] == '\r' && (k + 1 >= mBuffer.size() || mBuffer[k + 1] != '\n')))
            ++mCountedLine;
    }
    mCountedTo = offset;
    return mCountedLine;
}

std::string ByteReader::TextFault() const {
    const std::string_view text = mBuffer;
    if (text.size() >= 2 &&
        ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
        return "is UTF-16 text; save it as UTF-8";
    if (const void* zero = std::memchr(text.data(), 0, text.size()); zero != nullptr) {
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
        return "is not a text file (a zero byte on line " + std::to_string(LineOf(offset)) +
               "); save the table as UTF-8 text";
    }
    return {};
}

std::vector<std::string>* ByteReader::ReadCSV() {
    mTemp.clear();
    if (!ReadCells(mCells)) return nullptr;
    mTemp.assign(mCells.begin(), mCells.end());
    return &mTemp;
}

void ByteReader::AddRewrittenCell(std::vector<std::string_view>& cells, std::size_t begin, std::size_t end,
                                  bool quoted) {
    const std::size_t start = mRewritten.size();
    AppendRewritten(mRewritten, mBuffer, begin, end, quoted);
    mPatches.push_back({cells.size(), start, mRewritten.size() - start});
    cells.emplace_back();
}

// The row is cut straight from the bytes, in one pass. It reads exactly as if each physical line
// were decoded, had its backslash + n turned into line feeds and were then scanned for commas and
// quotes (a quoted cell going on over the next lines joined with a line feed each): every byte
// that decides a cell's bounds is ASCII, and decoding, unescaping and joining never move one ASCII
// byte past another, never merge two of them and never make a non-empty stretch empty. So the
// scan runs over the raw bytes and only the few cells that read differently are rewritten.
bool ByteReader::ReadCells(std::vector<std::string_view>& cells) {
    cells.clear();
    if (!canRead()) return false;
    const char* const data = mBuffer.data();
    const std::size_t size = mBuffer.size();
    std::size_t i = mOffset;
    while (i < size && static_cast<unsigned char>(data[i]) < 32) ++i;  // blank lines, control bytes
    if (i >= size) {
        mOffset = size;
        return false;
    }
    mRowStart = i;
    mRewritten.clear();
    mPatches.clear();
    std::size_t wordStart = i;
    std::size_t lastRewrite = kNone;  // the last position seen that reads differently from its byte
    bool insideQuotes = false;
    bool closedAtLineEnd = false;
    // A cell from `begin` to `end`. One that holds a position to rewrite is built in mRewritten,
    // and its view is set once the row is done (mRewritten may move while it grows).
    const auto addCell = [&](std::size_t begin, std::size_t end, bool quoted) {
        if (lastRewrite == kNone || lastRewrite < begin) {
            cells.emplace_back(data + begin, end - begin);
        } else {
            AddRewrittenCell(cells, begin, end, quoted);
        }
    };
    for (;;) {
        // One physical line, from i to its CR, LF or the end of the data.
        for (;; ++i) {
            i = NextStop(data, i, size);
            if (i >= size) break;
            const char ch = data[i];
            if (ch == ',') {
                if (!insideQuotes) {
                    addCell(wordStart, i, false);
                    wordStart = i + 1;
                }
            } else if (ch == '"') {
                const std::size_t next = i + 1;
                if (!insideQuotes) {
                    wordStart = next;  // text between the cell start and the quote is dropped
                    insideQuotes = true;
                } else if (next >= size || data[next] == '\r' || data[next] == '\n') {
                    addCell(wordStart, i, true);  // a closing quote ends the row with its line
                    closedAtLineEnd = true;
                    break;
                } else if (data[next] == '"') {
                    lastRewrite = i;  // a doubled quote: one quote, still inside
                    i = next;
                } else {
                    addCell(wordStart, i, true);
                    insideQuotes = false;
                    // After the closing quote a comma starts the next cell; anything else leaves
                    // the cell start where it was, so the next cell takes in the quoted text again.
                    if (data[next] == ',') {
                        i = next;
                        wordStart = next + 1;
                    }
                }
            } else if (ch == '\\') {
                if (i + 1 < size && data[i + 1] == 'n') lastRewrite = i;
            } else if (ch == '\r' || ch == '\n') {
                break;
            } else {  // a byte of a multi-byte sequence
                const std::size_t length = Utf8Length(mBuffer, i);
                if (length == 0) {
                    lastRewrite = i;
                    if (mFirstInvalidUtf8 == kNone) mFirstInvalidUtf8 = i;
                } else {
                    i += length - 1;
                }
            }
        }
        const std::size_t lineEnd = closedAtLineEnd ? i + 1 : i;
        mOffset = lineEnd + 1;
        if (!closedAtLineEnd && wordStart < lineEnd) {
            if (insideQuotes) {
                // The quoted cell goes on over the next physical line, which is not skipped over.
                if (!canRead()) {
                    mUnclosedQuote = wordStart - 1;  // the quote that opened the cell
                    cells.clear();
                    return false;
                }
                lastRewrite = lineEnd;  // the line break reads as a line feed
                i = lineEnd + 1;
                continue;
            }
            addCell(wordStart, lineEnd, false);
        }
        break;
    }
    for (const Patch& patch : mPatches)
        cells[patch.cell] = std::string_view(mRewritten.data() + patch.start, patch.length);
    return true;
}

}  // namespace Corvane::Utilities
