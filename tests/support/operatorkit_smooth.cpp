// The operator kit's entries of the group "Denoise: windowed smoothing".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> SmoothEntries() { return {}; }

} // namespace testsupport
