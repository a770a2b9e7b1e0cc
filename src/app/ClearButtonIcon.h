#pragma once

#include <QPixmap>

// The picture of the clear buttons: a 16 x 16 round orange-red button with a
// black rim and a light pink X across it; outside the circle transparent.
QPixmap clearButtonPixmap();
