#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace testsupport {

// The message of the exception of type E that f throws; fails the test when none is thrown.
template <typename E, typename F>
QString errorOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    ADD_FAILURE() << "expected exception not thrown";
    return {};
}

} // namespace testsupport
