// The operator kit's entries of the group "Denoise: artifact removal, median and gap fill".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> MedianEntries() { return {}; }

} // namespace testsupport
