/*
 * Checks when the command line selects bridge mode. Only an argument exactly equal to "--mcp",
 * anywhere after the program path, selects it; other case, added text, a leading space or a single
 * dash do not. Both the QStringList form and the argc/argv form are covered.
 */
#include "Vemra/Shell/ProcessEntry.h"

#include <gtest/gtest.h>

namespace {

struct BridgeCase {
    QStringList arguments;   // argv, program path first
    bool selectsBridge;
};

TEST(ProcessEntry, OnlyAnExactMcpAfterTheProgramPathSelectsTheBridge) {
    const BridgeCase cases[] = {
        {{"/usr/bin/vemra"}, false},
        {{"/usr/bin/vemra", "--mcp"}, true},
        {{"/usr/bin/vemra", "x", "--mcp"}, true},          // anywhere after the path
        {{"/usr/bin/vemra", "--mcp", "extra"}, true},
        {{"/usr/bin/vemra", "--MCP"}, false},               // case-sensitive
        {{"/usr/bin/vemra", "--mcp=1"}, false},             // whole text only
        {{"/usr/bin/vemra", " --mcp"}, false},
        {{"/usr/bin/vemra", "-mcp"}, false},
        {{"--mcp"}, false},                                 // the program path is never compared
        {{}, false},
    };
    for (const BridgeCase &c : cases)
        EXPECT_EQ(Vemra::selectsBridgeMode(c.arguments), c.selectsBridge) << c.arguments.join(' ').toStdString();

    // With argc 3, the third argument is "--mcp" and counts. With argc 2 only "a" follows the
    // path, so the "--mcp" in the program's slot does not count.
    const char *argv[] = {"--mcp", "a", "--mcp"};
    EXPECT_TRUE(Vemra::selectsBridgeMode(3, argv));
    EXPECT_FALSE(Vemra::selectsBridgeMode(2, argv));
}

} // namespace
