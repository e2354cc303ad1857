// main.cpp -- bbstro-term: the show in the terminal it runs in, as sixel, kitty graphics
// or character cells, for a board's callers (as a door) and over SSH.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "driver/driver.h"
#include "platform/start/board_start.h"
#include "platform/term/drop_file.h"
#include "platform/term/term.h"

namespace {

// The command line as given: each option's value, and whether it was given at all (a
// drop file's word gives way to an option given).
struct TermOptions {
    std::string mode, colours, charset = "utf-8", text = "auto", board, door32, doorSys;
    size_t rate = CELLS_RATE;
    bool telnet = false, raw = false;
    int seconds = 0;
    bool charsetGiven = false, textGiven = false, rateGiven = false;
};

// The options read; a status to end with at once (help, version, a bad option), or none.
std::optional<int> readOptions(int argc, char** argv, TermOptions& o) {
    CLI::App app{"Shows the show in this terminal: sixel, kitty graphics or character cells. Any key ends it.",
                 "bbstro-term"};
    app.add_option("--mode", o.mode,
                   "sixel, kitty or cells (default: what the terminal answers it can show; cells when it does not say)")
        ->check(CLI::IsMember({"sixel", "kitty", "cells"}));
    app.add_option("--colours,--colors", o.colours,
                   "Colours of the cells: 16, 256 or truecolour (default: from COLORTERM and TERM; 16 when they do "
                   "not say)")
        ->check(CLI::IsMember({"16", "256", "truecolour", "truecolor"}));
    app.add_option("--charset", o.charset,
                   "How the cells' block characters are written: utf-8 (default) or cp437, for DOS and BBS "
                   "terminals in their PC character set; given, it wins over what a door finds out")
        ->check(CLI::IsMember({"utf-8", "utf8", "cp437"}));
    app.add_option("--rate", o.rate,
                   "Bytes a second the cells may take (default 60000: an 80x25 picture within 64 KB/s); when a "
                   "frame's changes take more, the cells furthest off go first and the rest follow. 0: no limit")
        ->type_name("BYTES_PER_SECOND")
        ->check(CLI::Range(size_t{0}, size_t{1000000000}));
    app.add_option("--text", o.text,
                   "The pages' lines in the cells: characters over the picture, or the picture's own half blocks "
                   "(default auto: characters unless the picture has a half block for each of its pixels)")
        ->check(CLI::IsMember({"auto", "characters", "picture"}));
    app.add_option("--board", o.board, "The board file to show (default: as bbstro looks for one)")->type_name("FILE");
    app.add_option("--door32", o.door32,
                   "A door: read the caller's line, emulation and minutes left from this DOOR32.SYS (connection 2 "
                   "is a raw telnet socket; emulation 0 gets plain text; ANSI gets 16-colour cells, in CP437 unless "
                   "the terminal shows it takes UTF-8, or more when it answers it can; at 2400 bps and below the "
                   "text form a modem's caller expects)")
        ->type_name("FILE");
    app.add_option("--door", o.doorSys,
                   "A door: the same from the older DOOR.SYS (the line is standard input and output, telnet when it is "
                   "a socket unless --raw; graphics mode NG or 7E gets plain text)")
        ->type_name("FILE")
        ->excludes("--door32");
    app.add_flag("--telnet", o.telnet,
                 "The line is a raw telnet socket: the client's commands (negotiation, keep-alives) are no keys, and "
                 "its window size (NAWS) is taken");
    app.add_flag("--raw", o.raw,
                 "With --door: a socket as the line is a raw one, not telnet (by default a socket there is taken as "
                 "the board's telnet connection, whose keep-alives and window size are no keys)")
        ->excludes("--telnet");
    app.add_option("--seconds", o.seconds,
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
        (void)std::fputs("bbstro-term " BBSTRO_VERSION "\n", stdout);  // its failure is seen by fflush
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr,
                     "bbstro-term: %s\nusage: bbstro-term [--mode sixel|kitty|cells] [--colours 16|256|truecolour] "
                     "[--charset utf-8|cp437] [--rate BYTES_PER_SECOND] [--text auto|characters|picture] "
                     "[--board FILE] [--door32 FILE | --door FILE] [--telnet | --raw] [--seconds N]\n",
                     e.what());
        return 2;
    }
    o.charsetGiven = app.count("--charset") > 0;
    o.textGiven = app.count("--text") > 0;
    o.rateGiven = app.count("--rate") > 0;
    return std::nullopt;
}

// What the options ask for, before any drop file.
TermChoices requestOf(const TermOptions& o) {
    static const std::map<std::string, PictureMode> MODES = {
        {"sixel", PictureMode::SIXEL}, {"kitty", PictureMode::KITTY}, {"cells", PictureMode::CELLS}};
    static const std::map<std::string, CellColours> COLOURS = {{"16", CellColours::SIXTEEN},
                                                               {"256", CellColours::TWO_FIFTY_SIX},
                                                               {"truecolour", CellColours::TRUECOLOUR},
                                                               {"truecolor", CellColours::TRUECOLOUR}};
    TermChoices choices;
    if (!o.mode.empty()) choices.mode = MODES.at(o.mode);
    if (!o.colours.empty()) choices.colours = COLOURS.at(o.colours);
    choices.charset = o.charset == "cp437" ? Charset::CP437 : Charset::UTF8;
    choices.rate = o.rate;
    choices.text = o.text == "characters" ? CellText::CHARACTERS
                   : o.text == "picture"  ? CellText::PICTURE
                                          : CellText::AUTO;
    choices.telnet = o.telnet;
    choices.seconds = o.seconds;
    return choices;
}

// A door's drop file read and its word taken where no option was given; false, with
// `error` naming the file, the line and the rule, when it is not what it must be.
bool takeDropFile(const TermOptions& o, TermChoices& choices, std::string& error) {
    if (o.door32.empty() && o.doorSys.empty()) return true;
    DropFile drop;
    if (!(o.door32.empty() ? readDoorSys(o.doorSys, drop, error) : readDoor32(o.door32, drop, error))) return false;
    choices.handle = drop.handle;
    choices.telnet = choices.telnet || drop.connection == Connection::TELNET;
    choices.telnetOnASocket = !o.doorSys.empty() && !o.raw;
    choices.plainText = !drop.ansi;
    // ANSI and nothing more said: the 16 colours and the PC's characters every ANSI
    // terminal of a board shows.
    if (o.colours.empty()) choices.colours = CellColours::SIXTEEN;
    if (!o.charsetGiven) {
        choices.charset = Charset::CP437;
        choices.probeCharset = true;  // the caller's client may take UTF-8 instead: asked
    }
    choices.lineRate = static_cast<size_t>(drop.baud / 10);  // 8 bits and a start and a stop bit
    if (drop.baud > 0 && drop.baud <= MODEM_BAUD_AT_MOST) {
        // A modem's line: what its callers' terminals show, in few bytes a frame.
        if (o.mode.empty()) choices.mode = PictureMode::CELLS;
        if (!o.textGiven) choices.text = CellText::CHARACTERS;
        if (!o.rateGiven) choices.rate = choices.lineRate / 2;
    }
    // The caller's time left, at least a second: none left ends the show at once.
    const int left = std::max(drop.minutesLeft * 60, 1);
    choices.seconds = o.seconds > 0 ? std::min(o.seconds, left) : left;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    TermOptions options;
    if (const std::optional<int> status = readOptions(argc, argv, options)) return *status;
    if (!startBoard(options.board)) return 2;
    TermChoices choices = requestOf(options);
    std::string error;
    if (!takeDropFile(options, choices, error)) {
        std::fprintf(stderr, "bbstro-term: %s\n", error.c_str());
        return 2;
    }
    startTerminalShow(choices);  // the line checked (exit status 2 when it is no terminal)
    runShow();
}
