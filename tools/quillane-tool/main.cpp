// SPDX-License-Identifier: Apache-2.0
// quillane-tool-full: every command. quillane-tool (FrontMain.cpp) runs the reading commands
// itself and hands every other command line to this program unchanged.
#include "Command.h"

int main(int argc, char **argv)
{
    return quillane::tool::runCommandLine(argc, argv);
}
