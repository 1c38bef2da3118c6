#pragma once
// Reads the language table's comma-separated rows from the file's bytes.
//
// The format, as the reader defines it: cells are never trimmed; a line ending in a
// comma has no empty last cell; backslash + n stands for a line break anywhere; a
// quoted cell may hold commas, doubled quotes (one quote) and line breaks (the
// physical lines are joined with one line feed each, so CR LF gives two); blank
// lines and control bytes at the start of a row are skipped between rows. Bytes that
// are not valid UTF-8 read as U+FFFD, one per byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane::Utilities {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : mBuffer(bytes) {}

    // Whether bytes are left to read.
    bool canRead() const { return mOffset < mBuffer.size(); }
    // The next physical line, skipping control bytes before it; false at the end of the data.
    bool ReadLine(std::string& line) { return ReadLine(true, line); }
    // The next physical line (CR or LF ends it); false at the end of the data.
    bool ReadLine(bool skipEmptyLines, std::string& line);
    // `count` bytes from `start` as UTF-8 text (invalid sequences become U+FFFD).
    static std::string ReadLine(std::string_view buffer, std::size_t start, std::size_t count);

    // The next row's cells, in a list shared by every reader and refilled by the next call (copy
    // what you keep); null at the end of the data, also inside an unfinished quoted cell.
    std::vector<std::string>* ReadCSV();

    // The same row as ReadCSV, without copying: most cells are views of the bytes themselves,
    // which last as long as the bytes; a cell that reads differently from its bytes (a line
    // break, backslash + n, a doubled quote inside quotes, invalid UTF-8) is a view of text this
    // reader keeps, until its next ReadCells or ReadCSV. False where ReadCSV gives null.
    bool ReadCells(std::vector<std::string_view>& cells);

    // What the loader reports about the bytes read so far (byte offsets; kNone when there is none).
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Where the row ReadCells last read (or gave up on) starts.
    std::size_t RowStart() const { return mRowStart; }
    // The quote that opened the cell the data ended inside, so that its row was not given.
    std::size_t UnclosedQuote() const { return mUnclosedQuote; }
    // The first byte met that is not valid UTF-8 (it reads as U+FFFD).
    std::size_t FirstInvalidUtf8() const { return mFirstInvalidUtf8; }
    // The line, counted from 1 as a text editor counts them (CR, LF or CR LF end one), of `offset`.
    // Asked for offsets in increasing order it reads each byte once in all.
    std::size_t LineOf(std::size_t offset) const;
    // What makes the bytes no UTF-8 text at all, said of the file ("is UTF-16 text; save it as
    // UTF-8"); empty when nothing does. The rows read all the same; this only tells the author.
    std::string TextFault() const;

private:
    // A cell whose text is rewritten: its place in the row and in mRewritten.
    struct Patch {
        std::size_t cell;
        std::size_t start;
        std::size_t length;
    };

    void AddRewrittenCell(std::vector<std::string_view>& cells, std::size_t begin, std::size_t end,
                          bool quoted);

    std::string_view mBuffer;
    std::size_t mOffset = 0;
    std::size_t mRowStart = 0;
    std::size_t mUnclosedQuote = kNone;
    std::size_t mFirstInvalidUtf8 = kNone;
    mutable std::size_t mCountedTo = 0;    // LineOf has counted the lines before this offset
    mutable std::size_t mCountedLine = 1;  // the line at mCountedTo
    std::vector<std::string_view> mCells;
    std::vector<Patch> mPatches;
    std::string mRewritten;
    static std::vector<std::string> mTemp;
};

}  // namespace Corvane::Utilities
