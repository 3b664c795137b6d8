#pragma once

namespace varnelo {

// Whether the user asked the system for fewer animations: the Windows "show animations" setting;
// elsewhere the VARNELO_REDUCED_MOTION environment variable (1 or true).
bool prefersReducedMotion();

} // namespace varnelo
