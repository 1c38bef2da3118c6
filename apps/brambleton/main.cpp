// brambleton: runs, plays and checks Brambleton stories.

#include <CLI/CLI.hpp>

#include "CheckCommand.h"
#include "CommandLine.h"
#include "Demo.h"
#include "PlayCommand.h"
#include "RenderCommand.h"
#include "RunCommand.h"
#include "SchemaCommand.h"
#include "TimelineCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"brambleton: runs, plays and checks narrated interactive VR stories"};
    // One line per subcommand; each one's own file says what it takes.
    brambleton::AddDemoCommand(app);
    brambleton::AddRunCommand(app);
    brambleton::AddPlayCommand(app);
    brambleton::AddCheckCommand(app);
    brambleton::AddSchemaCommand(app);
    brambleton::AddRenderCommands(app);
    brambleton::AddTimelineCommand(app);
    return brambleton::RunCommandLine(app, argc, argv);
}
