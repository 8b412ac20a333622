#include "cli/source_date.hpp"

#include <charconv>
#include <chrono>

namespace dz {

LocalTime utcTime(std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    sys_seconds moment{seconds{secondsSinceEpoch}};
    sys_days day = floor<days>(moment);
    year_month_day date{day};
    hh_mm_ss clock{moment - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(unsigned{date.month()}),
            static_cast<int>(unsigned{date.day()}),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

std::optional<std::int64_t> parseEpochSeconds(std::string_view text) {
    // Up to the year 9999, so the date line keeps its four-digit year.
    constexpr std::int64_t latest = 253402300799;
    std::int64_t seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || text[0] == '-' || error != std::errc() ||
        end != text.data() + text.size() || seconds > latest) {
        return std::nullopt;
    }
    return seconds;
}

} // namespace dz
