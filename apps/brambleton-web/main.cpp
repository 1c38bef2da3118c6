// The story in a browser: the page (index.html) hands its query as arguments, "?scene=Menu&vr=1"
// arriving as "--scene Menu --vr 1".
//
//   scene=NAME       start in this scene (default: the content's start scene)
//   vr=1             start in the viewer's stereo view
//   language=NAME    play in this language of the story's table (default: the browser's)
//   trace=1          write the trace lines to the console
//   scenario=PATH    run a scenario as `brambleton run` does (PATH inside the content), then stop
//   at=SECONDS       with scenario: draw the frame at this time and hold it (stereo with vr=1)

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "engine/backends/web/WebPlayer.h"
#include "engine/backends/web/WebScenario.h"
#include "engine/log/Log.h"

namespace {

std::map<std::string, std::string> ReadArguments(int argc, char** argv) {
    std::map<std::string, std::string> arguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name.rfind("--", 0) == 0) name.erase(0, 2);
        arguments[name] = argv[i + 1];
    }
    return arguments;
}

bool On(const std::map<std::string, std::string>& arguments, const char* name) {
    const auto it = arguments.find(name);
    return it != arguments.end() && it->second != "0" && it->second != "false";
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, std::string> arguments = ReadArguments(argc, argv);
    const auto value = [&](const char* name) {
        const auto it = arguments.find(name);
        return it == arguments.end() ? std::string() : it->second;
    };
    if (!value("scenario").empty()) {
        engine::web::WebScenarioOptions options;
        options.scenario = value("scenario");
        options.stereo = On(arguments, "vr");
        if (!value("language").empty()) options.language = value("language");
        if (!value("at").empty()) {
            char* end = nullptr;
            const double at = std::strtod(value("at").c_str(), &end);
            if (end == value("at").c_str() || *end != '\0' || !(at >= 0)) {
                std::cerr << "brambleton: at=" << value("at") << " is no time in seconds\n";
                return 2;
            }
            options.pictureAt = at;
        }
        engine::Log::SetTerminalLevel(engine::LogLevel::Warning);
        return engine::web::StartWebScenario(options);
    }
    engine::web::WebPlayOptions options;
    options.scene = value("scene");
    options.vr = On(arguments, "vr");
    options.language = value("language");
    options.trace = On(arguments, "trace");
    return engine::web::StartWebPlayer(options);
}
