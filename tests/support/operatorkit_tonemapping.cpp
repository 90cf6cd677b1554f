// The operator kit's entries of the group "Tone mapping: windowed tone mapping".

#include "tests/support/operatorkit.h"

namespace testsupport {

std::vector<SOperatorEntry> ToneMappingEntries()
{
    return {};
}

} // namespace testsupport
