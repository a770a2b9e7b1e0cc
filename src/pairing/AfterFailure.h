#pragma once

#include <functional>

// Work of the pairing that must wait until the operator has read the failure on its way (a
// list read again after a failed pairing). The window hands it to its failure report, which
// runs it right after that failure's message is closed; without a window it runs on the next
// turn of the event loop. Its own failures are not reported: the first failure is the one the
// operator reads.
namespace AfterFailure {

using Runner = std::function<void(std::function<void()> work)>;
void setRunner(Runner runner);
void run(std::function<void()> work);

} // namespace AfterFailure
