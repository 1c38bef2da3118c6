#pragma once
// A UILocalize whose table text is a composite format: {0}, {1}, ... are replaced by the texts
// of the arguments set from code ({{ and }} stand for single braces).

#include <string>
#include <vector>

#include "engine/reflection/TypeRegistry.h"
#include "localization/UILocalize.h"

namespace Corvane::Utilities::Localization {

class UIFormattedLocalize : public UILocalize {
    REFLECTED_TYPE(UIFormattedLocalize);

public:
    const std::vector<std::string>& FormatArgs() const { return formatArgs; }
    // Stores the arguments and, once the label has had its first frame, shows the text with them.
    void SetFormatArgs(std::vector<std::string> args);

    void OnLocalize() override;

private:
    std::vector<std::string> formatArgs;
};

}  // namespace Corvane::Utilities::Localization
