// SPDX-License-Identifier: MIT
#pragma once
// The round lamp of the auto-send state: a solid circle with a border in the window colour.

#include <QWidget>
#include <cstdint>

namespace kt26 {

class ShapeWidget final : public QWidget {
public:
    // Dark grey until the module tells its state.
    static constexpr std::uint32_t kInitialColour = 0x404040;

    explicit ShapeWidget(QWidget* parent = nullptr);

    // colour is 0x00BBGGRR.
    void setFillColour(std::uint32_t colour);
    std::uint32_t fillColour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t colour_ = kInitialColour;
};

} // namespace kt26
