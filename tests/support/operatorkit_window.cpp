// The operator kit's entries of the group "Denoise: windowed denoise".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> WindowDenoiseEntries() { return {}; }

} // namespace testsupport
