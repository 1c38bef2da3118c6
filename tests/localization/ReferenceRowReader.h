#pragma once
// The row format read the slow, literal way: each physical line is decoded, has its backslash + n
// turned into line feeds and is then scanned for commas and quotes, a quoted cell going on over
// the next lines joined with a line feed each. ByteReader cuts its rows straight from the bytes;
// its tests and its fuzz target hold it to the rows read here.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "localization/ByteReader.h"

namespace testsupport {

inline void AppendUnescaped(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
}

inline std::string Unquoted(const std::string& line, std::size_t start, std::size_t end) {
    std::string cell;
    for (std::size_t i = start; i < end; ++i) {
        cell += line[i];
        if (line[i] == '"' && i + 1 < end && line[i + 1] == '"') ++i;
    }
    return cell;
}

// One row from `reader`'s lines into `row`; false at the end of the data or inside an
// unfinished quoted cell.
inline bool ReferenceRow(Corvane::Utilities::ByteReader& reader, std::vector<std::string>& row) {
    row.clear();
    std::string line;
    std::string piece;
    bool insideQuotes = false;
    std::size_t wordStart = 0;
    while (reader.canRead()) {
        if (insideQuotes) {
            if (!reader.ReadLine(false, piece)) return false;
            line += '\n';
            AppendUnescaped(line, piece);
        } else {
            if (!reader.ReadLine(true, piece)) return false;
            line.clear();
            AppendUnescaped(line, piece);
            wordStart = 0;
        }
        const std::size_t length = line.size();
        for (std::size_t i = wordStart; i < length; ++i) {
            if (line[i] == ',') {
                if (!insideQuotes) {
                    row.push_back(line.substr(wordStart, i - wordStart));
                    wordStart = i + 1;
                }
            } else if (line[i] == '"') {
                if (!insideQuotes) {
                    wordStart = i + 1;
                    insideQuotes = true;
                } else if (i + 1 >= length) {
                    row.push_back(Unquoted(line, wordStart, i));
                    return true;
                } else if (line[i + 1] != '"') {
                    row.push_back(Unquoted(line, wordStart, i));
                    insideQuotes = false;
                    if (line[i + 1] == ',') {
                        ++i;
                        wordStart = i + 1;
                    }
                } else {
                    ++i;
                }
            }
        }
        if (wordStart < length) {
            if (insideQuotes) continue;
            row.push_back(line.substr(wordStart));
        }
        return true;
    }
    return false;
}

inline std::vector<std::vector<std::string>> ReferenceRows(std::string_view bytes) {
    Corvane::Utilities::ByteReader reader(bytes);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    while (ReferenceRow(reader, row))
        rows.push_back(row);
    return rows;
}

// The key -> texts table those rows make: the header names the languages, a row of fewer than two
// cells ends the table, a key met again takes the later row.
inline std::map<std::string, std::vector<std::string>> ReferenceTable(
    const std::vector<std::vector<std::string>>& rows) {
    std::map<std::string, std::vector<std::string>> table;
    if (rows.empty() || rows[0].size() < 2) return table;
    for (std::size_t r = 1; r < rows.size() && rows[r].size() >= 2; ++r)
        table[rows[r][0]] = std::vector<std::string>(rows[r].begin() + 1, rows[r].end());
    return table;
}

inline std::map<std::string, std::vector<std::string>> ReferenceTable(std::string_view bytes) {
    return ReferenceTable(ReferenceRows(bytes));
}

}  // namespace testsupport
