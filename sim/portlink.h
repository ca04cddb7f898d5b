// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kt26::sim {

// $XDG_CONFIG_HOME/kt26tool/ports, else ~/.config/kt26tool/ports.
std::filesystem::path portsFolder();

// The link comN -> our terminal that puts the module in the tool's port list. A link whose
// target still exists belongs to a live device and is never taken over; one left dangling
// by a simulator that died is replaced, and so is one that points at the terminal we have
// just opened (a killed predecessor's, whose /dev/pts/N we were given).
class PortLink {
public:
    static constexpr int kMaxCom = 100;

    // number: the COM number asked for, or none for the lowest free one. Throws with the
    // reason when no link can be made.
    PortLink(const std::filesystem::path& folder, const std::string& target,
             std::optional<int> number);
    ~PortLink(); // removes the link if it still points at our terminal
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    int number() const { return number_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path linkOf(int number) const;
    bool pointsAtUs(const std::filesystem::path& link) const;
    bool claimOurOwn();
    bool claimLowestFree();
    void dropOtherLinksToUs() const;
    bool tryClaim(int number);

    std::filesystem::path folder_;
    std::string target_;
    std::filesystem::path path_;
    int number_ = 0;
};

} // namespace kt26::sim
