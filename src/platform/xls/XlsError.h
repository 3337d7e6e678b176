#pragma once
#include "platform/os/Failure.h"

namespace xls {

// A workbook that cannot be read, a change it cannot take, or a file that
// cannot be written. The message is for the user.
class Error : public os::Failure {
public:
    using os::Failure::Failure;
};

} // namespace xls
