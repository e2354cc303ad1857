// ansi_writer.cpp -- ANSI art files: cells as SGR and code page 437, animation as cursor
// moves over the changed cells, the SAUCE record.
#include "platform/record/ansi_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/common/sgr_cells.h"
#include "platform/record/output_files.h"
#include "platform/record/writers.h"

namespace {

// Stands between the picture and the SAUCE record. finish() adds it after measuring the data, so
// the size in the record leaves it out.
constexpr char END_OF_FILE = 0x1A;

// iCE colours, code page 437 as it is (what cannot go in is refused before), four cells of
// gap at the most.
constexpr SgrStyle FILE_STYLE = {SgrColours::ICE, SgrCharacters::FILE_CP437, SgrGaps::FIXED};

// Appends exactly `width` bytes, cutting longer text and padding shorter, so every later field
// keeps its offset. "IBM VGA" in 22 bytes with '\0' is 7 letters and 15 zeros.
void putField(std::string& record, const std::string& text, size_t width, char pad) {
    std::string field = text.substr(0, width);
    field.resize(width, pad);
    record += field;
}

// Low byte first, whatever the host's byte order: 80 in two bytes is 0x50 0x00.
void putLittle(std::string& record, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) record += static_cast<char>((value >> (8 * k)) & 255);
}

// Gathers the whole file in `data`; nothing reaches `out` before finish(), because the record
// needs the final size. `pen` lives across frames, since each frame's colour codes build on the
// state the last one left.
struct AnsiSink : FrameSink {
    OutputRequest request;
    PendingFile out;
    std::string data;
    // `previous` means something only once `written` is above 0.
    std::vector<TextCell> cells, previous;
    AnsiPen pen;
    long written = 0;
    std::string message;

    explicit AnsiSink(const OutputRequest& r) : request(r) {}
    // Does nothing after a successful finish(): commit() has by then let go of the file and the
    // temporary name.
    ~AnsiSink() override { abandon(); }

    bool open(std::string& error) {
        // The text checks come before out.open, so a refused board leaves no temporary file
        // behind.
        const std::string unfit = ansiUnfitCharacters();
        if (!unfit.empty()) {
            error = "cannot write " + request.path + " as ANSI: " + unfit;
            return false;
        }
        // 20 is the width sauceRecord gives these two fields; putField would cut a longer name
        // without a word.
        for (const auto& [name, value] : {std::pair{"author", &request.author}, {"group", &request.group}})
            if (value->size() > 20) {
                error = std::string("cannot write ") + request.path + " as ANSI: the board's " + name + " \"" + *value +
                        "\" is longer than SAUCE's 20 characters";
                return false;
            }
        return out.open(request.path, error);
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        textModeCells(screen, colours, ANSI_COLUMNS, ANSI_ROWS, true, cells);
        if (written == 0) {
            // An animation starts from the screen's top-left, where its cursor moves count from.
            data += request.animation ? "\x1b[0m\x1b[H" : "\x1b[0m";
            appendAnsiCells(data, cells, nullptr, pen);
        } else {
            appendAnsiCells(data, cells, &previous, pen);
        }
        // Only after the cells are appended: the comparison above needs the earlier frame.
        previous = cells;
        ++written;
        return true;
    }

    bool finish() override {
        data += "\x1b[0m";  // what the board writes next is not in the picture's colours
        SauceFields fields{request.title, request.author, request.group, sauceDate()};
        // Measured here, with the closing colour reset counted but neither the end mark nor the
        // record.
        const std::string sauce = sauceRecord(fields, static_cast<uint32_t>(data.size()));
        data += END_OF_FILE;
        data += sauce;
        errno = 0;
        if (std::fwrite(data.data(), 1, data.size(), out.file) != data.size()) {
            // The message is made before discard(), whose fclose could change errno.
            message = systemError("cannot write", request.path);
            out.discard();
            return false;
        }
        return out.commit(message);
    }

    void abandon() override { out.discard(); }

    std::string error() const override { return message; }
};

}  // namespace

// Cells are compared by index, so `before` must hold at least as many as `cells`.
void appendAnsiCells(std::string& out, const std::vector<TextCell>& cells, const std::vector<TextCell>* before,
                     AnsiPen& pen) {
    std::vector<SgrCell> now(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) now[i] = {cells[i].fg, cells[i].bg, cells[i].code};
    if (!before) {
        appendSgrCells(out, FILE_STYLE, pen, now.data(), now.size());
        return;
    }
    // Bytes rather than vector<bool>, which has no data() to pass on as an array.
    std::vector<uint8_t> changed(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) changed[i] = cells[i] != (*before)[i];
    appendSgrChanges(out, FILE_STYLE, pen, {0, 0, ANSI_COLUMNS, ANSI_ROWS}, now.data(), changed.data(), nullptr);
}

// The fields add up to 128 bytes: 7 + 35 + 20 + 20 + 8 + 4 + 1 + 1 + 4 x 2 + 1 + 1 + 22. Their
// order and widths are the format.
std::string sauceRecord(const SauceFields& fields, uint32_t fileSize) {
    std::string record = "SAUCE00";
    putField(record, fields.title, 35, ' ');
    putField(record, fields.author, 20, ' ');
    putField(record, fields.group, 20, ' ');
    putField(record, fields.date, 8, ' ');
    putLittle(record, fileSize, 4);
    record += static_cast<char>(1);  // data type: character
    record += static_cast<char>(1);  // file type: ANSi
    putLittle(record, ANSI_COLUMNS, 2);
    putLittle(record, ANSI_ROWS, 2);
    putLittle(record, 0, 2);
    putLittle(record, 0, 2);
    record += static_cast<char>(0);  // no comment lines
    // iCE colours (bit 0), letter spacing 01: 8 pixels (bits 1-2), aspect ratio 01: legacy (bits 3-4).
    record += static_cast<char>(0x01 | (0x01 << 1) | (0x01 << 3));
    putField(record, "IBM VGA", 22, '\0');
    return record;
}

std::string sauceDate() {
    std::time_t now = std::time(nullptr);
    const std::tm* day = nullptr;
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    char* end = nullptr;
    const long long fixed = epoch ? std::strtoll(epoch, &end, 10) : -1;
    // Taken only when the entire value parses and is not negative: "86400" gives 19700102, while
    // "", "12x" and "-5" fall back to today's local date.
    if (epoch && *epoch && end && !*end && fixed >= 0) {
        now = static_cast<std::time_t>(fixed);
        day = std::gmtime(&now);  // NOLINT(concurrency-mt-unsafe): the recorder has one thread
    } else {
        day = std::localtime(&now);  // NOLINT(concurrency-mt-unsafe): the recorder has one thread
    }
    // Eight blanks keep the date field's width when the time cannot be converted.
    if (!day) return "        ";
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", day->tm_year + 1900, day->tm_mon + 1, day->tm_mday);
    return text;
}

// Stops at the first unfit character. Lines count from 1 on each page, and a line's text starts at
// index 2 and ends at a zero or after MAX_LINE_CHARS.
std::string ansiUnfitCharacters() {
    for (const auto& [name, page] : {std::pair{"first", &pageA}, {"second", &pageB}}) {
        int number = 0;
        for (const TextLine* line : *page) {
            ++number;
            for (int k = 0; k < MAX_LINE_CHARS && line[2 + k]; ++k) {
                const uint8_t c = line[2 + k];
                // Viewers act on these bytes instead of drawing them: 0x1B would start an escape
                // sequence, 0x1A would end the picture early.
                if (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1A || c == 0x1B) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "line %d of the %s page holds U+%04X (code page 437 0x%02X), a control code in an "
                                  "ANSI file",
                                  number, name, CP437_UNICODE[c], c);
                    return text;
                }
            }
        }
    }
    return "";
}

// Null means refused, with the reason in `error`; a sink returned has its output already open.
std::unique_ptr<FrameSink> openAnsiSink(const OutputRequest& request, std::string& error) {
    auto sink = std::make_unique<AnsiSink>(request);
    if (!sink->open(error)) return nullptr;
    return sink;
}
