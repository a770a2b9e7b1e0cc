#pragma once

#include <QString>

class ResultSet;

// A text value of a result read for matching or for a message: as ResultSet::text, except that a
// byte Windows-1250 leaves undefined raises EEncodingError instead of reading as U+FFFD. NULL reads as "".
QString strictText(const ResultSet& r, int row, int col);
