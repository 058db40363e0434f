#pragma once
// The local quote service for the screenshot tests (`make screenshots` runs the Screenshots suite), and
// helpers to write and inspect the pictures.
#include "support/Pictures.h"
#include "support/QuotedProcess.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace sorvik::charttest {

using test::CountColor;
using test::ShotPath;

// A trading afternoon of 600 stocks with about two years of history.
class Screenshots : public testing::Test {
protected:
    test::QuotedProcess quoted_{
        {"--speed", "0", "--seed", "7", "--stocks", "600", "--date", "20240315", "--clock", "14:30:00"}};
};

} // namespace sorvik::charttest
