#pragma once

#include <optional>

namespace winlayer {

// Whether Windows animates controls and elements inside windows (the "Show animations in
// Windows" setting); none when the system does not say.
std::optional<bool> clientAreaAnimations() noexcept;

} // namespace winlayer
