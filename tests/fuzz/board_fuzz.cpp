// board_fuzz.cpp -- a libFuzzer harness over the board file's reader and the check: any
// bytes are read as a board file; an accepted board must build both pages' records and
// the farewell within their fixed places, and its printed file must read back as itself.
// Built with clang's -fsanitize=fuzzer,address,undefined by fuzz_check.cmake.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "driver/farewell.h"
#include "platform/platform.h"
#include "text/board_file.h"
#include "text/page_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const BoardValues BASE = defaultBoardValues();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Board board;
    BoardValues values;
    const std::vector<BoardFileFault> faults = readBoardFile(text, BASE, romFont8x8(), board, values);
    for (const BoardFileFault& f : faults)
        if (faultLine("fuzz.toml", f).empty() || f.rule.empty()) std::abort();
    if (!faults.empty()) return 0;
    const BoardData accepted = board.data();
    const PageBlock block = buildPageBlock(accepted);
    FarewellText farewell{};
    if (!block.fits || block.lines != PAGE_LINE_COUNT || !writeFarewell(accepted, farewell)) std::abort();
    const std::string printed = boardFileText(values, romFont8x8());
    Board again;
    BoardValues back;
    if (!readBoardFile(printed, BoardValues{}, romFont8x8(), again, back).empty() || back.values != values.values)
        std::abort();
    return 0;
}
