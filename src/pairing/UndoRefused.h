#pragma once

#include "db/Errors.h"

// An undo that would overwrite what changed since the pairing: nothing was
// undone, and the step can no longer be taken back.
class EUndoRefused : public Exception {
public:
    using Exception::Exception;
};
