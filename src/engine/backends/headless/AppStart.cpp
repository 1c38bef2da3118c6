#include "engine/backends/headless/AppStart.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {

std::vector<AppStart::Step>& Steps() {
    static std::vector<AppStart::Step> steps;
    return steps;
}

std::vector<std::string>& OverlayScenes() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void AppStart::Register(Step step) {
    Steps().push_back(std::move(step));
}

void AppStart::Run() {
    for (const Step& step : Steps())
        step();
}

void AppStart::RegisterOverlayScene(std::string name) {
    OverlayScenes().push_back(std::move(name));
}

bool AppStart::IsOverlayScene(std::string_view name) {
    const std::vector<std::string>& names = OverlayScenes();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace engine
