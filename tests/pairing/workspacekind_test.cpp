// The workspace's stored key, the one text the journal and the notifications know it by.
#include "pairing/WorkspaceKind.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct KeyCase {
    const char* text;
    std::optional<WorkspaceKind> kind; // nothing: the text names no workspace
};

const KeyCase kKeys[] = {
    {"partner", WorkspaceKind::Partner}, {"tetel", WorkspaceKind::Item}, {"", std::nullopt},
    {"Partner", std::nullopt},           {"item", std::nullopt},         {"tetel ", std::nullopt},
};

} // namespace

TEST(WorkspaceKind, AStoredKeyNamesItsWorkspaceAndNoOtherTextDoes)
{
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(workspaceKindFromStoredKey(text), c.kind);
        if (c.kind) {
            EXPECT_EQ(storedKey(*c.kind), text);
        }
    }
}

TEST(WorkspaceKind, BothKindsComeBackFromTheirStoredKeys)
{
    for (WorkspaceKind kind : {WorkspaceKind::Partner, WorkspaceKind::Item})
        EXPECT_EQ(workspaceKindFromStoredKey(storedKey(kind)), kind);
}
