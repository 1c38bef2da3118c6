/*
 * Picks units for lengths, speeds and paces and writes lengths and durations as text. Input is in
 * metres and seconds, and the metric flag chooses the conversion. The numeric functions return
 * bare values, while the description functions also choose a unit by size and append it. Only the
 * duration text consults the localization system; the length units are fixed strings.
 */
#include "toolkit/core/MeasureUnitConverter.h"

#include <cmath>
#include <cstdio>

#include "localization/LocalizationSystem.h"

namespace Corvane::Utilities {

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    // The size limit cuts off overlong text instead of overrunning the buffer.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string TwoDigits(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", value);
    return text;
}

// The language table's text for a key; the key itself without a table or a text.
std::string Localized(const char* key) {
    // Both the system and the entry may be absent; the key then serves as the visible text.
    if (Localization::LocalizationSystem* system = Localization::LocalizationSystem::Instance()) {
        if (const std::optional<std::string_view> text = system->Get(key)) return std::string(*text);
    }
    return key;
}

std::string Describe(double value, bool roundingEnabled, int roundedDecimals, const char* unit) {
    // Switching rounding off does not show the full value but fixes it at three decimals, so 1.5
    // becomes "1.500".
    return Fixed(value, roundingEnabled ? roundedDecimals : 3) + " " + unit;
}

}  // namespace

double MeasureUnitConverter::GetLocalizedLength(double meters, bool usingMetric, bool smallerUnit) {
    if (usingMetric) return smallerUnit ? meters : FromMetersToKilometers(meters);
    return smallerUnit ? FromMetersToYards(meters) : FromMetersToMiles(meters);
}

double MeasureUnitConverter::GetLocalizedSpeed(double metersPerSecond, bool usingMetric, bool smallerUnit) {
    if (usingMetric)
        return smallerUnit ? metersPerSecond : FromMetersPerSecondToKilometersPerHours(metersPerSecond);
    return smallerUnit ? FromMetersPerSecondToYardsPerSecond(metersPerSecond)
                       : FromMetersPerSecondToMilesPerHours(metersPerSecond);
}

double MeasureUnitConverter::GetLocalizedPace(double secondsPerMeter, bool usingMetric) {
    return usingMetric ? FromSecondsPerMetersToSecondsPerKilometers(secondsPerMeter)
                       : FromSecondsPerMetersToSecondsPerMiles(secondsPerMeter);
}

std::string MeasureUnitConverter::GetLengthStringFormat(double length) {
    // Expects kilometres, as the marathon is matched by 42.195 with a tolerance of 0.001; the same
    // distance in miles gets "0.0".
    return std::fabs(length - 42.195) <= 0.001 ? "0.000" : "0.0";
}

std::string MeasureUnitConverter::GetLengthDescription(double meters, bool usingMetric, bool roundingEnabled,
                                                       bool dontConvertLargeValues) {
    if (usingMetric) {
        // The unit is chosen from the unrounded value, so 999.6 m with rounding reads "1000 m",
        // not "1.0 km".
        if (meters >= MetersInAKilometer && !dontConvertLargeValues) {
            return Describe(meters / MetersInAKilometer, roundingEnabled, 1, "km");
        }
        return Describe(meters, roundingEnabled, 0, "m");
    }
    // Miles are derived from yards: 3000 m is about 3280.8 yards, which is over 1760 and reads
    // "1.9 mi." with rounding.
    const double yards = FromMetersToYards(meters);
    if (yards >= YardsInAMile && !dontConvertLargeValues)
        return Describe(yards / YardsInAMile, roundingEnabled, 1, "mi.");
    return Describe(yards, roundingEnabled, 0, "yd.");
}

std::string MeasureUnitConverter::GetTimeDescription(double seconds, bool centsPrecision,
                                                     bool usingDefaultUnitsOfMeasurement) {
    // Has to come before the casts below, since converting NaN or infinity to an integer is
    // undefined.
    if (!std::isfinite(seconds)) return "-";
    const double whole = std::floor(seconds);
    auto s = static_cast<long long>(whole);
    // Cut off rather than rounded, so 59.999 seconds shows 99 cents instead of spilling over into
    // a new second.
    const auto cents = static_cast<long long>(std::floor((seconds - whole) * 100));
    long long m = 0;
    long long h = 0;
    if (seconds >= 60) {
        const long long minutes = s / 60;
        m = minutes;
        if (m >= 60) {
            h = m / 60;
            m = m % 60;
        }
        // Uses the total minutes, not the remainder in m. For 3725 seconds, minutes is 62, h is 1,
        // m is 2, and 3725 - 3720 leaves 5.
        s -= minutes * 60;
    }
    std::string text = centsPrecision ? TwoDigits(s) + "." + TwoDigits(cents) : TwoDigits(s);
    // The test on h keeps zero minutes visible in whole hours: 3600 gives "01:00:00", not "01:00".
    if (m > 0 || h != 0) text = TwoDigits(m) + ":" + text;
    if (h != 0) text = TwoDigits(h) + ":" + text;
    if (usingDefaultUnitsOfMeasurement) return text + "\"";
    return text + " " + Localized(h != 0 ? "Hours" : (m == 0 ? "Seconds" : "Minutes"));
}

}  // namespace Corvane::Utilities
