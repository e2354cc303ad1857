// print_board.cpp -- --print-board, and the refusal of a print into the file being read.
#include "platform/record/print_board.h"

#include <cstdio>

#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/record/output_files.h"
#include "platform/start/board_start.h"

namespace {

// Sends the text of the board in effect down one of two paths: straight to standard output, or
// through a PendingFile. Before the first path writes a byte, two tests look for a redirection
// that has emptied the board file, and refuse() answers with a command that works. The second path
// needs no such test, because the old file stays whole until commit().
int refuse(const std::string& why) {
    (void)writeText(stderr, "bbstro-record: --print-board: " + why +
                                ": a > to the file the program reads empties it before the program starts. Write it "
                                "with\n    bbstro-record --print-board -o " +
                                boardFileInEffect() +
                                "\nwhich replaces it only when complete, or print to another name and move that over "
                                "it.\n");
    return 2;
}

}  // namespace

int printBoardCommand(const std::string& output) {
    const std::string& file = boardFileInEffect();
    const std::string text = boardInEffectText();
    if (output.empty() || output == "-") {
        if (!file.empty() && os::writesInto(stdout, file))
            return refuse(
                "standard output is " + file + ", the board file in effect" +
                (boardFileInEffectIsEmpty() ? " (it is empty now: your editor's backup may hold what it had)" : ""));
        // Catches what the comparison above can't: behind a tee, standard output is a pipe, not
        // the board file.
        if (boardFileInEffectIsEmpty() && !os::isTerminal(stdout))
            return refuse("the board file in effect, " + file + ", is empty");
        // fwrite may only fill the buffer, so a full disk can first show at fflush.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "bbstro-record: cannot write the board to standard output\n");
            return 1;
        }
        return 0;
    }
    PendingFile out;
    std::string error;
    bool written = out.open(output, error);
    // After a short write commit() is skipped, and the destructor of `out` discards the temporary.
    if (written && std::fwrite(text.data(), 1, text.size(), out.file) != text.size()) {
        error = systemError("cannot write", output);
        written = false;
    }
    if (!written || !out.commit(error)) {
        (void)writeText(stderr, "bbstro-record: " + error + "\n");
        return 1;
    }
    return 0;
}
