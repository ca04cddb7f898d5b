// SPDX-License-Identifier: MIT
#pragma once
// The profile the end-to-end tests apply: five values that differ from a module fresh from
// kt26sim, two of them line settings, so an apply writes five values and restarts it.

#include <QByteArray>

namespace kt26::testing {

inline const QByteArray kSiteProfile = R"({
    "comments": ["tank farm, line 3"],
    "format": "kt26tool profile",
    "format_version": 1,
    "tool_version": "1.0.0",
    "values": {
        "baud_rate": "19200",
        "offset": "-0.5",
        "sensor_type": "+4~+20MA",
        "station_address": "5",
        "upper_limit": "150"
    }
})";

} // namespace kt26::testing
