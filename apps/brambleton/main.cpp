// brambleton: runs, plays and checks Brambleton stories.

#include <CLI/CLI.hpp>

#include "Demo.h"
#include "PlayCommand.h"
#include "RenderCommand.h"
#include "RunCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"brambleton: runs, plays and checks narrated interactive VR stories"};
    app.require_subcommand(1);

    double demoSeconds = 4.0;
    CLI::App* demo = app.add_subcommand("demo", "Run a small scene built in code and print what happens");
    demo->add_option("--seconds", demoSeconds, "How long to run, in seconds")->check(CLI::Range(0.0, 3600.0));

    brambleton::AddRunCommand(app);
    brambleton::AddPlayCommand(app);
    brambleton::AddRenderCommands(app);

    CLI11_PARSE(app, argc, argv);

    if (*demo) return brambleton::RunDemo(demoSeconds);
    return 0;
}
