// SPDX-License-Identifier: MIT
#include "sim/portlink.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>
#include <vector>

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
    // Folders made here are never writable by others, whatever the umask: whoever can write
    // the ports folder decides where the tool's COM numbers lead.
    std::vector<fs::path> made;
    for (fs::path p = folder_; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        made.push_back(p);
        if (p == p.parent_path())
            break;
    }
    fs::create_directories(folder_, ec);
    for (const fs::path& p : made) {
        if (!ec)
            fs::permissions(p, fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove, ec);
    }
    if (ec)
        throw std::runtime_error("kt26sim: cannot create " + folder_.string() + ": " +
                                 ec.message());
    if (number) {
        if (*number < 1 || *number > kMaxCom)
            throw std::runtime_error("kt26sim: --com must be 1 to 100");
        if (!tryClaim(*number))
            throw std::runtime_error("kt26sim: COM" + std::to_string(*number) + " is taken: " +
                                     linkOf(*number).string() + " points at a live device");
    } else if (!claimOurOwn() && !claimLowestFree()) {
        throw std::runtime_error("kt26sim: no free COM number in " + folder_.string());
    }
    dropOtherLinksToUs();
}

fs::path PortLink::linkOf(int number) const {
    return folder_ / ("com" + std::to_string(number));
}

bool PortLink::pointsAtUs(const fs::path& link) const {
    std::error_code ec;
    return fs::read_symlink(link, ec) == target_ && !ec;
}

// The terminal was opened a moment ago, so a link to it is no other live module's: one left
// by a predecessor killed before it could remove it, which got the same /dev/pts/N.
bool PortLink::claimOurOwn() {
    for (int n = 1; n <= kMaxCom; ++n)
        if (pointsAtUs(linkOf(n)) && tryClaim(n))
            return true;
    return false;
}

bool PortLink::claimLowestFree() {
    for (int n = 1; n <= kMaxCom; ++n)
        if (tryClaim(n))
            return true;
    return false;
}

// Two numbers for one terminal would show the module twice in the tool's port list.
void PortLink::dropOtherLinksToUs() const {
    for (int n = 1; n <= kMaxCom; ++n)
        if (n != number_ && pointsAtUs(linkOf(n)))
            unlink(linkOf(n).c_str());
}

bool PortLink::tryClaim(int number) {
    const fs::path link = linkOf(number);
    // symlink() fails if the name exists, so two simulators never claim the same number.
    if (symlink(target_.c_str(), link.c_str()) != 0) {
        std::error_code ec;
        const bool stale = errno == EEXIST && fs::is_symlink(fs::symlink_status(link, ec)) &&
                           (!fs::exists(link, ec) || pointsAtUs(link));
        if (!stale || unlink(link.c_str()) != 0 || symlink(target_.c_str(), link.c_str()) != 0)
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
