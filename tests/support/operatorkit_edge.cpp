// The operator kit's entries of one operator group.

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> EdgeEntries()
{
    return {};
}

} // namespace testsupport
