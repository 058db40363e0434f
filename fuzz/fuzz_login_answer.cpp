// The account host's login answer from arbitrary bytes: a code, -3 for anything but a number.
#include "comm/AuthAnswer.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int code = sorvik::TAuthAnswer::Parse({data, size});
    // Any code but the failed check needs a digit in the answer.
    bool digit = false;
    for (size_t i = 0; i < size && !digit; ++i) digit = std::isdigit(data[i]) != 0;
    if (code != -3 && !digit) __builtin_trap();
    return 0;
}
