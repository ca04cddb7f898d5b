// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace kt26::sim {

// A raw pseudo-terminal. We serve on the master; one descriptor of the slave stays open
// so the master does not read EIO each time the tool closes the port.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& path() const { return path_; }
    // Drops what we wrote that nobody has read, e.g. before the tool reopened the port.
    void dropUnread();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

} // namespace kt26::sim
