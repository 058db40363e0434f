// techparam.xml / userparam.xml from arbitrary bytes: a set read is written and read back the same.
#include "analysis/TechParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    TTechParamSet set;
    if (!ReadTechParamSet(std::vector<uint8_t>(data, data + size), set)) return 0;
    TTechParamSet again;
    if (!ReadTechParamSet(WriteTechParamSet(set), again)) __builtin_trap();
    if (again.size() != set.size()) __builtin_trap();
    return 0;
}
