#pragma once

// The two behaviours of a data grid. Source: read-only lists where a whole
// row is the selection. Mapping: cells selected and edited in place.
enum class GridOptionSet {
    Source,
    Mapping,
};
