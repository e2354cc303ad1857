// board_places_test.cpp -- the board file where a sysop keeps it, run through the real
// programs: the places looked in (a link to nothing is passed over, a loop of links is
// named, one the system cannot tell about is a fault with its reason), --print-board
// naming the file it read and refusing to print into it (with the safe -o FILE, put in
// place whole), --check-board's note on a name that ends in "BBS", --version in every
// program, a file at the largest size and one past, and the faults' text screen of a
// program nobody reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/start/faults_screen.h"
#include "text/board_file.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// How the program's standard output is opened, as a shell would: a pipe (captured), or a
// file emptied first (">") or appended to (">>").
enum class Out { CAPTURED, EMPTIED, APPENDED };

// `program` with `args` in `dir`, XDG_CONFIG_HOME set to `config`.
ProgramRun run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
               const fs::path& config, Out how = Out::CAPTURED, const fs::path& outFile = {}) {
    const fs::path outPath = how == Out::CAPTURED ? dir / ".out" : outFile, errPath = dir / ".err";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const int flags = O_WRONLY | O_CREAT | (how == Out::APPENDED ? O_APPEND : O_TRUNC);
        const int out = open(outPath.c_str(), flags, 0644),
                  err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (how == Out::CAPTURED) r.out = slurp(outPath);
    r.err = slurp(errPath);
    fs::remove(dir / ".out");
    fs::remove(errPath);
    return r;
}

struct Place : testing::Test {
    fs::path dir, config, file;
    void SetUp() override {
        char name[] = "/tmp/bbstro-places-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        config = dir / "config";
        fs::create_directories(config / "bbstro");
        file = config / "bbstro" / "board.toml";
    }
    void TearDown() override { fs::remove_all(dir); }
    ProgramRun record(const std::vector<std::string>& args, Out how = Out::CAPTURED, const fs::path& outFile = {}) {
        return run(BBSTRO_RECORD, args, dir, config, how, outFile);
    }
    std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
};

TEST_F(Place, ALinkToNothingIsNoFileAndALoopIsNamedAsOne) {
    const ProgramRun none = record({"--print-board"});
    ASSERT_EQ(none.status, 0) << none.err;
    // What comes after the user's place (/etc/bbstro/board.toml, or none) is the same
    // whether the user's place is empty or holds a link to nothing.
    fs::create_symlink(dir / "nowhere.toml", file);
    const ProgramRun dangling = record({"--print-board"});
    EXPECT_EQ(dangling.status, 0) << dangling.err;
    EXPECT_EQ(dangling.out, none.out);
    fs::remove(file);
    fs::create_symlink(file, file);
    const ProgramRun loop = record({"--print-board"});
    EXPECT_EQ(loop.status, 2);
    EXPECT_EQ(loop.err, file.string() +
                            ": a loop of symbolic links (a link that leads back to itself), not a board "
                            "file\n");
    // Named, a link to nothing is still refused by name.
    const ProgramRun named = record({"--board", "gone.toml", "--print-board"});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "gone.toml: no such file\n");
    fs::create_symlink("nowhere.toml", dir / "link.toml");
    EXPECT_EQ(record({"--board", "link.toml", "--print-board"}).err,
              "link.toml: a symbolic link to nothing (no such file)\n");
}

// A file the system cannot tell about is a fault in the system's words, named or found in
// the user's place, where it is not passed over for the next place's board. Permissions do
// not hold for root: those cases need another user, and a file where a folder should be
// stands for them there.
TEST_F(Place, AFileTheSystemCannotTellAboutIsAFaultWithItsReason) {
    const bool root = geteuid() == 0;
    fs::create_directories(dir / "locked");
    writeText(dir / "locked" / "board.toml", "name = \"Nord\"\n");
    writeText(dir / "unreadable.toml", "name = \"Nord\"\n");
    writeText(dir / "plain.toml", "name = \"Nord\"\n");
    fs::permissions(dir / "locked", fs::perms::none);
    fs::permissions(dir / "unreadable.toml", fs::perms::none);
    struct Case {
        std::string file, says;
        bool needsPermissions;
    } cases[] = {
        {"locked/board.toml", "Permission denied", true},
        {"unreadable.toml", "Permission denied", true},
        {"plain.toml/board.toml", "Not a directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.needsPermissions && root) continue;
        const ProgramRun r = record({"--board", c.file, "--print-board"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.file + ": " + c.says + "\n");
    }
    // The user's place: its folder may not be searched, or is a file.
    const fs::path folder = config / "bbstro";
    if (!root) {
        fs::permissions(folder, fs::perms::none);
        const ProgramRun locked = record({"--print-board"});
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(locked.status, 2);
        EXPECT_EQ(locked.err, file.string() + ": Permission denied\n");
    }
    fs::remove_all(folder);
    writeText(folder, "");
    const ProgramRun plain = record({"--print-board"});
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(plain.err, file.string() + ": Not a directory\n");
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST_F(Place, PrintBoardNamesTheFileItReadAndTheBuiltInBoard) {
    writeText(dir / "mine.toml", "# only comments\n");
    EXPECT_EQ(firstLine(record({"--print-board", "--board", "mine.toml"}).out),
              "# The board in effect came from: mine.toml");
    writeText(file, "name = \"Nord\"\n");
    const ProgramRun found = record({"--print-board"});
    EXPECT_EQ(firstLine(found.out), "# The board in effect came from: " + file.string());
    EXPECT_NE(found.out.find("\nname = \"Nord\"\n"), std::string::npos);
    fs::remove(file);
    // With no board file anywhere: XDG_CONFIG_HOME empty and no /etc file on a test machine.
    if (!fs::exists("/etc/bbstro/board.toml")) {
        EXPECT_EQ(firstLine(record({"--print-board"}).out),
                  "# The board in effect came from: none: the built-in board");
    }
}

TEST_F(Place, PrintingIntoTheFileInEffectIsRefusedAndMinusOWritesItWhole) {
    const std::string edited = "name = \"Nord\"\ndial_1 = \"+49 431 1\"\n";
    const std::string safe = "    bbstro-record --print-board -o " + file.string() + "\n";
    // ">": the shell has emptied the file before the program reads it.
    writeText(file, edited);
    ProgramRun r = record({"--print-board"}, Out::EMPTIED, file);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("standard output is " + file.string() + ", the board file in effect (it is empty now"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("a > to the file the program reads empties it before the program starts"), std::string::npos);
    EXPECT_NE(r.err.find(safe), std::string::npos) << r.err;
    EXPECT_EQ(slurp(file), "");  // not the built-in board written over the edits
    // ">>": nothing lost yet, and nothing added.
    writeText(file, edited);
    r = record({"--print-board"}, Out::APPENDED, file);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("standard output is " + file.string() + ", the board file in effect: "), std::string::npos);
    EXPECT_EQ(slurp(file), edited);
    // "| tee FILE": the file in effect is empty when read.
    writeText(file, "");
    r = record({"--print-board"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the board file in effect, " + file.string() + ", is empty"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The safe form: the file in effect completed, put in place whole, no temporary left.
    writeText(file, edited);
    r = record({"--print-board", "-o", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string written = slurp(file);
    EXPECT_EQ(firstLine(written), "# The board in effect came from: " + file.string());
    EXPECT_NE(written.find("\nname = \"Nord\"\n"), std::string::npos);
    EXPECT_NE(written.find("\ndial_1 = \"+49 431 1\"\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    // Into another file, and to standard output by name.
    EXPECT_EQ(record({"--print-board", "-o", "copy.toml"}).status, 0);
    EXPECT_EQ(slurp(dir / "copy.toml"), written);
    EXPECT_EQ(record({"--print-board", "-o", "-"}).out, written);
    r = record({"--print-board", "-o", "missing/board.toml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing/board.toml"), std::string::npos) << r.err;
}

TEST_F(Place, CheckBoardNotesANameThatEndsInBbsAndAnEmptyNameOrNumber) {
    // `shown`: the name as the note quotes it, as the show takes it (without the spaces at
    // its ends); empty for no note.
    struct Case {
        std::string name, shown;
    } cases[] = {{"F\xC3\xB6rde BBS", "F\xC3\xB6rde BBS"},
                 {"Nord bbs", "Nord bbs"},
                 {"Foo BBS ", "Foo BBS"},
                 {"BBS", ""},
                 {" BBS ", ""},
                 {"THE BBSX", ""},
                 {"Nord", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir / "b.toml", "name = \"" + c.name + "\"\n");
        const ProgramRun r = record({"--check-board", "b.toml"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string says = "b.toml: the board is fine\n";
        if (!c.shown.empty())
            says += "b.toml: note: name: the show adds \" BBS\" to the name itself (the title \".\xE2\x96\xA0 " +
                    c.shown + " BBS \xE2\x96\xA0.\", the farewell \"" + c.shown + " BBS\"): leave it out of the name\n";
        EXPECT_EQ(r.out, says);
    }
    // An empty name or number: allowed, and noted, as the editor notes it at the field.
    writeText(dir / "b.toml", "name = \" \"\ndial_2 = \"\"\n");
    const ProgramRun r = record({"--check-board", "b.toml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "b.toml: the board is fine\n"
              "b.toml: note: name: the name is empty: the title shows only \"BBS\" and the farewell no name\n"
              "b.toml: note: dial_2: the second number is empty: the first page and the farewell show none\n");
}

// A file's size is looked at before it is read: one of the largest size a board file may
// have is read (all comment here), one byte more is refused unread, by its size.
TEST_F(Place, AFileAtTheLargestSizeIsReadAndOneByteMoreIsNot) {
    for (const std::size_t size : {MAX_BOARD_FILE, MAX_BOARD_FILE + 1}) {
        SCOPED_TRACE(size);
        writeText(dir / "big.toml", std::string(size - 1, '#') + "\n");
        const ProgramRun r = record({"--check-board", "big.toml"});
        if (size == MAX_BOARD_FILE) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "big.toml: the board is fine\n");
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "big.toml: " + std::to_string(size) +
                                 " bytes: larger than any board file can be (at most " +
                                 std::to_string(MAX_BOARD_FILE) + ")\n");
        }
    }
}

TEST_F(Place, EveryProgramSaysItsVersion) {
    for (const auto& [program, name] : {std::pair{BBSTRO_RECORD, "bbstro-record"},
                                        {BBSTRO_WINDOW, "bbstro"},
                                        {BBSTRO_TERM, "bbstro-term"},
                                        {BBSTRO_SAVER, "bbstro-saver"}}) {
        SCOPED_TRACE(name);
        const ProgramRun r = run(program, {"--version"}, dir, config);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(name) + " " BBSTRO_VERSION "\n");
    }
}

TEST(FaultsScreen, EveryFaultALineLongOnesGoOnAndWhatDoesNotFitIsCounted) {
    const auto lines = [](const std::string& text) {
        std::vector<std::string> found;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos);
            found.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return found;
    };
    // A short fault is one line as it stands; a non-CP437 character is "?"; "ö" is 0x94.
    std::vector<std::string> shown =
        lines(faultsScreenText({"b.toml:3: name: F\xC3\xB6rde \xE2\x82\xAC"}, KEY_CLOSES_FAULTS_SCREEN));
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], "bbstro: the board file has faults, so the show does not start:");
    EXPECT_EQ(shown[2], "b.toml:3: name: F\x94rde ?");
    EXPECT_EQ(shown.back(), "A key or a click closes this screen.");
    // Where nothing closes it, the screen does not say that anything does.
    shown = lines(faultsScreenText({"b.toml:3: name: F\xC3\xB6rde \xE2\x82\xAC"}, ""));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.back(), "Mend the file and start again (bbstro-record --check-board FILE checks it).");
    // 79 characters on a row (an 80th would leave an empty row after it), at most three
    // rows a fault, cut with "...".
    const std::string longOne = "b.toml:9: page_a.line_4: " + std::string(300, 'x');
    shown = lines(faultsScreenText({std::string(79, 'a'), std::string(80, 'b'), longOne}, KEY_CLOSES_FAULTS_SCREEN));
    EXPECT_EQ(shown[2], std::string(79, 'a'));
    EXPECT_EQ(shown[3], std::string(79, 'b'));
    EXPECT_EQ(shown[4], "b");
    EXPECT_EQ(shown[5], longOne.substr(0, 79));
    EXPECT_EQ(shown[7], longOne.substr(158, 76) + "...");
    for (const std::string& l : shown) EXPECT_LE(l.size(), 79u);
    // Never more than 24 lines: the screen does not scroll; the rest are counted.
    std::vector<std::string> many;
    for (int i = 1; i <= 40; ++i) many.push_back("b.toml:" + std::to_string(i) + ": nmae: there is no such key");
    shown = lines(faultsScreenText(many, KEY_CLOSES_FAULTS_SCREEN));
    EXPECT_EQ(shown.size(), 24u);
    EXPECT_EQ(shown[2], many[0]);
    EXPECT_EQ(shown[19], many[17]);
    EXPECT_EQ(shown[20], "... and 22 more");
}

}  // namespace
