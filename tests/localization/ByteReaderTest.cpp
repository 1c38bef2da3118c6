/*
 * Checks how ByteReader turns raw bytes into lines, rows and cells, and how it numbers lines.
 * Fixed inputs go through Rows, which drains a fresh reader until ReadCSV gives null; random
 * inputs are held against the rows of a separate reference reader, and ReadCells must agree with
 * both. The last two tests use ReadLine and LineOf directly. A reader is a cursor that moves on
 * with every read, so a comparison that needs the data again builds a new reader on the same
 * bytes.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <random>

#include "localization/ByteReader.h"
#include "localization/ReferenceRowReader.h"

using Corvane::Utilities::ByteReader;
using testing::ElementsAre;

namespace {

// Copies the rows out, so the result does not depend on the reader, which ends with this call.
// Null from ReadCSV means the end of the data, not an empty row.
std::vector<std::vector<std::string>> Rows(const std::string& bytes) {
    ByteReader reader(bytes);
    std::vector<std::vector<std::string>> rows;
    while (auto* row = reader.ReadCSV()) rows.push_back(*row);
    return rows;
}

TEST(ByteReader, RowsAndCells) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::vector<std::string>> rows;
    };
    // After a closing quote the next cell starts again at the first byte inside the quotes and
    // runs raw to the next comma: k,"q"x,z gives k, then q, then q"x, then z. The raw run is why
    // doubled quotes stay doubled there.
    const std::vector<Case> cases = {
        {"plain", "KEY,English,Italian\nhello,Hello,Ciao\n", {{"KEY", "English", "Italian"}, {"hello", "Hello", "Ciao"}}},
        {"cells keep their spaces", "a , b", {{"a ", " b"}}},
        {"a trailing comma adds no empty cell", "hello,Hello,\n", {{"hello", "Hello"}}},
        {"a lone comma is one empty cell", ",", {{""}}},
        {"an empty quoted cell", "hello,Hello,\"\"\n", {{"hello", "Hello", ""}}},
        {"comma and doubled quote inside quotes", "k,\"a, \"\"b\"\"\"\n", {{"k", "a, \"b\""}}},
        {"quoted cell over LF", "k,\"one\ntwo\"\n", {{"k", "one\ntwo"}}},
        {"quoted cell over CR LF gives two line feeds", "k,\"one\r\ntwo\"\r\n", {{"k", "one\n\ntwo"}}},
        {"backslash n is a line break", "k,one\\ntwo", {{"k", "one\ntwo"}}},
        {"blank lines and CR LF between rows", "a,b\r\n\r\n\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"text before a quote is dropped", "k,xx\"q\",z", {{"k", "q", "z"}}},
        {"text after a closing quote joins the next cell", "k,\"q\"x,z", {{"k", "q", "q\"x", "z"}}},
        {"a byte-order mark stays in the first cell", "\xEF\xBB\xBFKEY,English", {{"\xEF\xBB\xBFKEY", "English"}}},
        {"invalid UTF-8 becomes a replacement character", "k,\xFF", {{"k", "\xEF\xBF\xBD"}}},
        {"one replacement per invalid byte, valid sequences kept", "k,\xE2\x82x\xC3\xA9\xC0\xAF",
         {{"k", "\xEF\xBF\xBD\xEF\xBF\xBDx\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        {"an opening quote ending its line ends the row", "k,\"\nnext,row", {{"k"}, {"next", "row"}}},
        {"doubled quotes stay doubled in a cell after a closing quote", "\"a\"\"b\"x,z",
         {{"a\"b", "a\"\"b\"x", "z"}}},
        {"a quoted cell over lines taken in again after its closing quote", "\"a\nb\"x,z",
         {{"a\nb", "a\nb\"x", "z"}}},
        {"backslash before a line break in quotes is no escape", "k,\"a\\\nn\"", {{"k", "a\\\nn"}}},
        {"backslash n after a closing quote", "k,\"q\"\\n", {{"k", "q", "q\"\n"}}},
        {"control bytes inside a quoted cell over lines are kept", "k,\"a\n\tb\"", {{"k", "a\n\tb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows(c.bytes), c.rows);
    }
}

// Rows cut straight from the bytes read as the literal line-by-line reading does, on many short
// inputs made of the bytes that matter to the format (and long enough to cross the eight-byte
// steps of the scan).
TEST(ByteReader, RowsMatchTheLineByLineReading) {
    // Holds whole and cut-off UTF-8 sequences next to the format's own bytes. The zero byte needs
    // the (1, '\0') form, because a plain literal would convert to an empty string.
    static const std::string alphabet[] = {",", "\"", "\"\"", "\\", "n", "\r", "\n", "\r\n", "a", "bc", " ",
                                           "\t", "\x01", std::string(1, '\0'), "\xC3\xA9", "\xE2\x82\xAC",
                                           "\xFF", "\xE2\x82", "\xC3", "\xEF\xBB\xBF", "longer text"};
    // A fixed seed gives the same inputs on each run, so a failure comes back in the same round.
    std::mt19937 rng(11);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        // 0 to 23 pieces, so empty input is covered too; the longest possible input is 23 times
        // the 11 bytes of "longer text", 253 bytes.
        const std::size_t pieces = rng() % 24;
        for (std::size_t p = 0; p < pieces; ++p)
            bytes += alphabet[rng() % std::size(alphabet)];
        SCOPED_TRACE(testing::PrintToString(bytes));
        const auto expected = testsupport::ReferenceRows(bytes);
        ASSERT_EQ(Rows(bytes), expected);
        ByteReader reader(bytes);
        // The views are copied into strings before the next ReadCells call fills the same vector
        // again.
        std::vector<std::string_view> cells;
        std::vector<std::vector<std::string>> viewed;
        while (reader.ReadCells(cells)) viewed.emplace_back(cells.begin(), cells.end());
        ASSERT_EQ(viewed, expected);
    }
}

TEST(ByteReader, AnUnfinishedQuotedCellEndsTheData) {
    // The cell k before the open quote is lost as well: the result is no row at all, not a row
    // holding k alone.
    EXPECT_TRUE(Rows("k,\"never closed\nstill open").empty());
    ByteReader empty("");
    EXPECT_EQ(empty.ReadCSV(), nullptr);
}

TEST(ByteReader, LinesSkipControlBytesOnlyWhenAsked) {
    // With true, the tab and the \x01 are dropped but the space stays, since it is no control
    // byte.
    ByteReader reader("\t\x01 a\r\nb");
    std::string line;
    ASSERT_TRUE(reader.ReadLine(true, line));
    EXPECT_EQ(line, " a");
    ASSERT_TRUE(reader.ReadLine(false, line));
    EXPECT_EQ(line, "") << "CR LF ends the line at the CR; the LF starts the next read";
    ASSERT_TRUE(reader.ReadLine(false, line));
    EXPECT_EQ(line, "b");
    // At the end of the data ReadLine returns false instead of giving another empty line.
    EXPECT_FALSE(reader.ReadLine(false, line));
}

// Lines as an editor numbers them (LF, CR and CR LF each end one), whatever order they are
// asked in: the count goes on from the last answer and must start over for an earlier offset.
TEST(ByteReader, LineOfCountsLikeAnEditorInAnyOrder) {
    const std::string bytes = "a\nb\r\nc\rd\n\ne";
    const ByteReader reader(bytes);
    const std::vector<std::pair<std::size_t, std::size_t>> asked = {
        {bytes.find('e'), 6}, {bytes.find('c'), 3}, {bytes.find('c'), 3}, {bytes.find('b'), 2},
        {bytes.find('\r'), 2}, {bytes.find('\r') + 1, 2}, {bytes.find('d'), 4}, {0, 1}, {bytes.size() + 9, 6},
    };
    for (const auto& [offset, line] : asked) EXPECT_EQ(reader.LineOf(offset), line) << "offset " << offset;
}

}  // namespace
