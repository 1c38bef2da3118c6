#pragma once
// The desktop backend's way of opening links: hands the link to the desktop's opener
// program. Callers check the link first (Device::OpenURL does), since the program is
// given whatever it receives.

#include <string>

namespace engine {

// Starts `program` (looked up on PATH) with the link as its only argument, without a shell,
// and returns at once; the program is reaped in the background when it exits. Returns whether
// it started; failures are logged.
bool OpenUrlWithSystem(const std::string& url, const std::string& program = "xdg-open");

}  // namespace engine
