// SPDX-License-Identifier: MIT
#include "sim/portlink.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace kt26::sim {

namespace fs = std::filesystem;

fs::path portsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config != nullptr && *config != '\0') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr ? home : ".") / ".config";
    }
    return base / "kt26tool" / "ports";
}

PortLink::PortLink(const fs::path& folder, const std::string& target, std::optional<int> number)
    : folder_(folder), target_(target) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        throw std::runtime_error("kt26sim: cannot create " + folder_.string() + ": " +
                                 ec.message());
    if (number) {
        if (*number < 1 || *number > kMaxCom)
            throw std::runtime_error("kt26sim: --com must be 1 to 100");
        if (!tryClaim(*number))
            throw std::runtime_error("kt26sim: COM" + std::to_string(*number) + " is taken: " +
                                     (folder_ / ("com" + std::to_string(*number))).string() +
                                     " points at a live device");
        return;
    }
    for (int n = 1; n <= kMaxCom; ++n)
        if (tryClaim(n))
            return;
    throw std::runtime_error("kt26sim: no free COM number in " + folder_.string());
}

bool PortLink::tryClaim(int number) {
    const fs::path link = folder_ / ("com" + std::to_string(number));
    // symlink() fails if the name exists, so two simulators never claim the same number.
    if (symlink(target_.c_str(), link.c_str()) != 0) {
        std::error_code ec;
        const bool dangling = errno == EEXIST && fs::is_symlink(fs::symlink_status(link, ec)) &&
                              !fs::exists(link, ec);
        if (!dangling || unlink(link.c_str()) != 0 || symlink(target_.c_str(), link.c_str()) != 0)
            return false;
    }
    path_ = link;
    number_ = number;
    return true;
}

PortLink::~PortLink() {
    std::error_code ec;
    if (!path_.empty() && fs::read_symlink(path_, ec) == target_)
        fs::remove(path_, ec);
}

} // namespace kt26::sim
