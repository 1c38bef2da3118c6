#pragma once
// "Did you mean" for names authors type by hand: types, fields, operations, enum values, keys.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The candidate closest to `name` when it is close enough to be a slip of the keyboard
// (case differences, a few letters wrong or missing, a type named by its last part); empty
// otherwise.
std::string ClosestName(std::string_view name, const std::vector<std::string_view>& candidates);

// "; did you mean \"x\"?" for the closest candidate, or empty; ready to append to a message.
std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace engine
