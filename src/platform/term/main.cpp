// main.cpp -- bbstro-term: the show in the terminal it runs in, as sixel, kitty graphics
// or character cells, for a board's callers (as a door) and over SSH.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

#include "driver/driver.h"
#include "platform/start/board_start.h"
#include "platform/term/drop_file.h"
#include "platform/term/term.h"

int main(int argc, char** argv) {
    CLI::App app{"Shows the show in this terminal: sixel, kitty graphics or character cells. Any key ends it.",
                 "bbstro-term"};
    std::string mode, colours;
    app.add_option("--mode", mode,
                   "sixel, kitty or cells (default: what the terminal answers it can show; cells when it does not say)")
        ->check(CLI::IsMember({"sixel", "kitty", "cells"}));
    app.add_option("--colours,--colors", colours,
                   "Colours of the cells: 16, 256 or truecolour (default: from COLORTERM and TERM; 16 when they do "
                   "not say)")
        ->check(CLI::IsMember({"16", "256", "truecolour", "truecolor"}));
    std::string charset = "utf-8";
    app.add_option("--charset", charset,
                   "How the cells' block characters are written: utf-8 (default) or cp437, for DOS and BBS "
                   "terminals in their PC character set")
        ->check(CLI::IsMember({"utf-8", "utf8", "cp437"}));
    size_t rate = CELLS_RATE;
    app.add_option("--rate", rate,
                   "Bytes a second the cells may take (default 60000: an 80x25 picture within 64 KB/s); when a "
                   "frame's changes take more, the cells furthest off go first and the rest follow. 0: no limit")
        ->type_name("BYTES_PER_SECOND")
        ->check(CLI::Range(size_t{0}, size_t{1000000000}));
    std::string text = "auto";
    app.add_option("--text", text,
                   "The pages' lines in the cells: characters over the picture, or the picture's own half blocks "
                   "(default auto: characters unless the picture has a half block for each of its pixels)")
        ->check(CLI::IsMember({"auto", "characters", "picture"}));
    std::string board;
    app.add_option("--board", board, "The board file to show (default: as bbstro looks for one)")->type_name("FILE");
    std::string door32, doorSys;
    app.add_option("--door32", door32,
                   "A door: read the caller's line, emulation and minutes left from this DOOR32.SYS (connection 2 "
                   "is a raw telnet socket; emulation 0 gets plain text; ANSI gets 16-colour cells in CP437 unless "
                   "the terminal answers it can do more)")
        ->type_name("FILE");
    app.add_option("--door", doorSys,
                   "A door: the same from the older DOOR.SYS (the line is standard input and output; graphics mode "
                   "NG or 7E gets plain text)")
        ->type_name("FILE")
        ->excludes("--door32");
    bool telnet = false;
    app.add_flag("--telnet", telnet,
                 "The line is a raw telnet socket: the client's commands (negotiation, keep-alives) are no keys, and "
                 "its window size (NAWS) is taken");
    int seconds = 0;
    app.add_option("--seconds", seconds,
                   "End the show after this many seconds, as a key would (with a drop file: its minutes left, "
                   "whichever is shorter)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000000));
    app.footer(
        "Standard input and output must be a terminal, or a socket handed over by a board's software\n"
        "(a door). The terminal is put back as it was on every way out: a key, SIGINT, SIGTERM, SIGHUP.\n"
        "Exit status 1 after the farewell (as the show always ends, --seconds too); 2 for bad options, a\n"
        "malformed drop file, no terminal, or a terminal that has the program in its background.");
    app.set_version_flag("--version", "bbstro-term " BBSTRO_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        return std::fputs("bbstro-term " BBSTRO_VERSION "\n", stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr,
                     "bbstro-term: %s\nusage: bbstro-term [--mode sixel|kitty|cells] [--colours 16|256|truecolour] "
                     "[--charset utf-8|cp437] [--rate BYTES_PER_SECOND] [--text auto|characters|picture] "
                     "[--board FILE] [--door32 FILE | --door FILE] [--telnet] [--seconds N]\n",
                     e.what());
        return 2;
    }
    if (!startBoard(board)) return 2;
    TermChoices choices;
    static const std::map<std::string, PictureMode> MODES = {
        {"sixel", PictureMode::SIXEL}, {"kitty", PictureMode::KITTY}, {"cells", PictureMode::CELLS}};
    static const std::map<std::string, CellColours> COLOURS = {{"16", CellColours::SIXTEEN},
                                                               {"256", CellColours::TWO_FIFTY_SIX},
                                                               {"truecolour", CellColours::TRUECOLOUR},
                                                               {"truecolor", CellColours::TRUECOLOUR}};
    if (!mode.empty()) choices.mode = MODES.at(mode);
    if (!colours.empty()) choices.colours = COLOURS.at(colours);
    choices.charset = charset == "cp437" ? Charset::CP437 : Charset::UTF8;
    choices.rate = rate;
    choices.text = text == "characters" ? CellText::CHARACTERS : text == "picture" ? CellText::PICTURE : CellText::AUTO;
    choices.telnet = telnet;
    choices.seconds = seconds;
    if (!door32.empty() || !doorSys.empty()) {
        DropFile drop;
        std::string error;
        if (!(door32.empty() ? readDoorSys(doorSys, drop, error) : readDoor32(door32, drop, error))) {
            std::fprintf(stderr, "bbstro-term: %s\n", error.c_str());
            return 2;
        }
        choices.handle = drop.handle;
        choices.telnet = choices.telnet || drop.connection == Connection::TELNET;
        choices.plainText = !drop.ansi;
        // ANSI and nothing more said: the 16 colours and the PC's characters every ANSI
        // terminal of a board shows.
        if (colours.empty()) choices.colours = CellColours::SIXTEEN;
        if (app.count("--charset") == 0) choices.charset = Charset::CP437;
        // The caller's time left, at least a second: none left ends the show at once.
        const int left = std::max(drop.minutesLeft * 60, 1);
        choices.seconds = seconds > 0 ? std::min(seconds, left) : left;
    }
    startTerminalShow(choices);
    runShow();
}
