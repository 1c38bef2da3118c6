#pragma once
// Conversions between metric and imperial lengths, speeds and paces, and their descriptions
// for people, and descriptions of durations.

#include <string>

namespace Corvane::Utilities {

class MeasureUnitConverter {
public:
    static constexpr double MetersInAMile = 1609.34;
    static constexpr double MetersInAYard = 0.9144;
    static constexpr double MetersInAKilometer = 1000;
    static constexpr double SecondsInAnHour = 3600;
    static constexpr double YardsInAMile = 1760;

    static double FromMetersToMiles(double meters) { return meters * (1 / MetersInAMile); }
    static double FromMetersToYards(double meters) { return meters * (1 / MetersInAYard); }
    static double FromMetersToKilometers(double meters) { return meters * (1 / MetersInAKilometer); }
    static double FromMilesToMeters(double miles) { return miles * MetersInAMile; }
    static double FromKilometersToMeters(double kilometers) { return kilometers * MetersInAKilometer; }
    static double FromMetersPerSecondToMilesPerHours(double v) { return v * SecondsInAnHour / MetersInAMile; }
    static double FromMetersPerSecondToKilometersPerHours(double v) {
        return v * SecondsInAnHour / MetersInAKilometer;
    }
    static double FromMetersPerSecondToYardsPerSecond(double v) { return v / MetersInAYard; }
    static double FromKilometersPerHoursToMetersPerSecond(double v) {
        return v / (SecondsInAnHour / MetersInAKilometer);
    }
    static double FromSecondsPerMetersToSecondsPerKilometers(double v) { return v * MetersInAKilometer; }
    static double FromSecondsPerMetersToSecondsPerMiles(double v) { return v * MetersInAMile; }

    // Metric: metres (smaller unit) or kilometres; imperial: yards (smaller unit) or miles.
    static double GetLocalizedLength(double meters, bool usingMetric, bool smallerUnit);
    // Metric: m/s (smaller unit) or km/h; imperial: yards/s (smaller unit) or mph.
    static double GetLocalizedSpeed(double metersPerSecond, bool usingMetric, bool smallerUnit);
    // Seconds per kilometre, or per mile.
    static double GetLocalizedPace(double secondsPerMeter, bool usingMetric);
    // "0.000" for a marathon's length, else "0.0".
    static std::string GetLengthStringFormat(double length);
    // "1.5 km", "1500 m", "12 yd.", "3.1 mi.": large values move to the larger unit unless told not to.
    static std::string GetLengthDescription(double meters, bool usingMetric, bool roundingEnabled,
                                            bool dontConvertLargeValues);
    // "01:02:05 Hours", "59.99\"": hours, minutes and seconds (with cents if asked), then a
    // double quote or the language table's word for the largest unit shown; "-" when not finite.
    static std::string GetTimeDescription(double seconds, bool centsPrecision,
                                          bool usingDefaultUnitsOfMeasurement);
};

}  // namespace Corvane::Utilities
