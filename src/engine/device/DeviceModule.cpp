/*
 * Holds the device state that backends and game code set, and decides which links may leave the
 * game. Setters refuse or limit bad input, and a refused value leaves the earlier one in place. A
 * link passes two checks in order, its form and then the content's list, before it is recorded and
 * given to the callbacks.
 */
#include "engine/device/DeviceModule.h"

#include <cmath>

#include "engine/device/AppSettings.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

constexpr std::string_view kAllowedSchemes[] = {"http", "https", "market"};
constexpr std::string_view kAllowedText = "only http, https and market links are opened";

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsSchemeChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Returns the complete warning text, or an empty string when the form is accepted. The scheme is
// settled first because the later messages name it.
std::string UrlRefusal(std::string_view url) {
    // A scheme starts with a letter, so an accepted link can never pass for a program option.
    const auto colon = url.find(':');
    bool hasScheme = colon != std::string_view::npos && colon > 0 && IsAsciiLetter(url[0]);
    std::string scheme;
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        if (!IsSchemeChar(url[i])) hasScheme = false;
        scheme += AsciiLower(url[i]);
    }
    if (!hasScheme) return "Refused to open a link without a scheme; " + std::string(kAllowedText);
    bool allowed = false;
    for (std::string_view s : kAllowedSchemes)
        allowed = allowed || s == scheme;
    if (!allowed) return "Refused to open a link with scheme '" + scheme + "'; " + std::string(kAllowedText);
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return "Refused to open a " + scheme +
                   " link with spaces or control characters; percent-encode them";
        }
    }
    // "https:" has its colon at 5 and size 6, so nothing follows the scheme.
    if (colon + 1 == url.size()) return "Refused to open an empty " + scheme + " link; give the full address";
    return {};
}

void DeviceModule::SetSleepTimeout(int seconds) {
    if (seconds < 0 && seconds != Device::kNeverSleep && seconds != Device::kSystemSetting) {
        Log::Warning("Sleep timeout " + std::to_string(seconds) +
                     " is not valid; use seconds >= 0, Device::kNeverSleep or Device::kSystemSetting");
        return;
    }
    sleepTimeout_ = seconds;
}

void DeviceModule::SetBrightness(float brightness) {
    // NaN fails both comparisons below and would be stored unchanged.
    if (std::isnan(brightness)) {
        Log::Warning("Screen brightness must be a number from 0 to 1; the brightness was not changed");
        return;
    }
    brightness_ = brightness < 0.0f ? 0.0f : (brightness > 1.0f ? 1.0f : brightness);
}

void DeviceModule::SetScreenSize(int width, int height) {
    if (width < 0 || height < 0) {
        Log::Warning("Screen size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is not valid; the backend should report sizes of 0 or more");
        return;
    }
    screenWidth_ = width;
    screenHeight_ = height;
}

bool DeviceModule::OpenUrl(std::string_view url) {
    const std::string refusal = UrlRefusal(url);
    if (!refusal.empty()) {
        Log::Warning(refusal);
        return false;
    }
    // No list set means no restriction here; a list that is set but empty refuses every link.
    if (allowedLinks_ && !AppSettings::IsAllowed(url, *allowedLinks_)) {
        Log::Warning("Refused to open '" + std::string(url) +
                     "': it is not one of the links the content allows; add it to allowedLinks in " +
                     allowedLinksSource_);
        return false;
    }
    // The callbacks get this local copy, so one that opens another link and grows openedUrls_
    // cannot invalidate its argument.
    const std::string accepted(url);
    openedUrls_.push_back(accepted);
    if (observer_) observer_(accepted);
    if (opener_) opener_(accepted);
    return true;
}

void DeviceModule::SetAllowedLinks(std::vector<std::string> links, std::string source) {
    allowedLinks_ = std::move(links);
    allowedLinksSource_ = std::move(source);
}

}  // namespace engine
