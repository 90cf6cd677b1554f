// The operator kit's entries of the group "Denoise: average, variance and iterative denoise".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> AverageDenoiseEntries() { return {}; }

} // namespace testsupport
