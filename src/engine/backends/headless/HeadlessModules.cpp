/*
 * Keeps a process-wide list of module installers and runs them in ascending order for a headless
 * run, stopping at the first that fails.
 */
#include "engine/backends/headless/HeadlessModules.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

struct Entry {
    int order;
    std::string name;
    HeadlessModules::Installer installer;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

void HeadlessModules::Register(int order, std::string name, Installer installer) {
    Entries().push_back(Entry{order, std::move(name), std::move(installer)});
}

bool HeadlessModules::InstallAll(Engine& engine, const HeadlessSetup& setup, std::string& error) {
    // Sorting a copy leaves the registry itself untouched. Entries of equal order install in the
    // order they were registered.
    std::vector<Entry> entries = Entries();
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& entry : entries) {
        std::string why;
        if (!entry.installer(engine, setup, why)) {
            // The failing module's name goes in front of its reason; modules installed before it
            // are not undone here.
            error = entry.name + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace engine
