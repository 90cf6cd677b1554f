// The operator kit's entries of the group "Denoise: sky and colour smoothing, noise recovery".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> SkySmoothEntries() { return {}; }

} // namespace testsupport
