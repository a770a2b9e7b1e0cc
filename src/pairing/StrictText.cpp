/*
 * Decodes a cell from its raw bytes, and turns NULL into an empty string.
 */
#include "pairing/StrictText.h"

#include "db/ResultSet.h"
#include "db/Win1250.h"

QString strictText(const ResultSet& r, int row, int col)
{
    const std::optional<QByteArray> bytes = r.bytes(row, col);
    return bytes ? win1250::decode(bytes->constData(), bytes->size()) : QString();
}
