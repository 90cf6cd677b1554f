// The operator kit's entries of the group "Tone mapping: iterative tone mapping and Retinex".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> ToneMappingIterEntries()
{
    return {};
}

} // namespace testsupport
