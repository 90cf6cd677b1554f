// The operator kit's entries of the group "Denoise: erode, dilate and chroma balance".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> MorphologyEntries() { return {}; }

} // namespace testsupport
