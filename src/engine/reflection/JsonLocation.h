#pragma once
// Where a JSON pointer lands in a file's text, so messages can name a line and column.

#include <string>
#include <string_view>

namespace engine {

struct TextPosition {
    int line = 0;    // 1-based; 0 when the pointer does not lead anywhere in the text
    int column = 0;  // 1-based, in bytes
};

// The position of the value a JSON pointer ("/objects/3/components/0/fadeTime") names in
// `text`: the key's position when the last step is an object key, the value's for a list
// item. The deepest place the text has on the way when the pointer leads further than the
// text goes; line 0 when the text is not JSON at all.
TextPosition LocateJsonPointer(std::string_view text, std::string_view pointer);

// A message "file: /json/pointer: ..." about `file`, whose text is `text`, with the line and
// column the pointer leads to put after the file ("file:12:9: /json/pointer: ..."); the message
// unchanged when it is about another file, points at the whole document, or leads nowhere.
std::string PlaceJsonPointer(std::string_view message, std::string_view file, std::string_view text);

// The line and column of a byte offset in `text`.
TextPosition PositionOfOffset(std::string_view text, std::size_t offset);

}  // namespace engine
