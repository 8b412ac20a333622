#pragma once

namespace dz {

// A moment on the user's clock, as a document's date line shows it.
struct LocalTime {
    int year = 0;
    int month = 1; // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

} // namespace dz
