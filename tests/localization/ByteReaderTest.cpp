#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "localization/ByteReader.h"

using Corvane::Utilities::ByteReader;
using testing::ElementsAre;

namespace {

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows(c.bytes), c.rows);
    }
}

TEST(ByteReader, AnUnfinishedQuotedCellEndsTheData) {
    EXPECT_TRUE(Rows("k,\"never closed\nstill open").empty());
    ByteReader empty("");
    EXPECT_EQ(empty.ReadCSV(), nullptr);
}

TEST(ByteReader, LinesSkipControlBytesOnlyWhenAsked) {
    ByteReader reader("\t\x01 a\r\nb");
    std::string line;
    ASSERT_TRUE(reader.ReadLine(true, line));
    EXPECT_EQ(line, " a");
    ASSERT_TRUE(reader.ReadLine(false, line));
    EXPECT_EQ(line, "") << "CR LF ends the line at the CR; the LF starts the next read";
    ASSERT_TRUE(reader.ReadLine(false, line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(reader.ReadLine(false, line));
}

}  // namespace
