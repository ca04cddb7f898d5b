// SPDX-License-Identifier: MIT
#pragma once
// A harness's input read front to back; past its end every byte is 0. Each read is its own
// statement, so an input means the same under every compiler.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt26::fuzz {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return size_ - std::min(at_, size_); }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16le() {
        const std::uint16_t low = byte();
        const std::uint16_t high = byte();
        return static_cast<std::uint16_t>(high << 8 | low);
    }
    std::uint16_t u16be() {
        const std::uint16_t high = byte();
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(high << 8 | low);
    }
    // Up to `n` bytes of the input, in an allocation of their own, so a read past them is
    // caught.
    std::vector<std::uint8_t> take(std::size_t n) {
        n = std::min(n, left());
        std::vector<std::uint8_t> b(data_ + at_, data_ + at_ + n);
        at_ += n;
        return b;
    }
    std::vector<std::uint8_t> rest() { return take(left()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace kt26::fuzz
