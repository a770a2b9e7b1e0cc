#pragma once

#include <vector>

class TZQuery;

// Closes and opens the lists of one refresh cycle, one after the other. A list that the
// server cannot send because a stored character has no Windows-1250 byte (SQLSTATE 22P05)
// stays empty and the next list is loaded; all such lists are reported in one failure at
// the end. Any other failure ends the loading at once, reported together with them.
class CycleLoader {
public:
    static void reloadAll(const std::vector<TZQuery*>& queries);
};
