#include "bin_cue_drive.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cda_platform {

namespace {

// Reads come in runs of a few sectors, one after another: stdio's default buffer (a few
// KiB) would cost a system call or more for each, and so would a seek, even to where the
// file already stands. One buffer of many sectors, and no seek while the reads follow on.
// Page-aligned: on some processors the kernel copies into a buffer that is not (malloc
// gives 16 bytes) several times slower.
constexpr size_t READ_BUFFER_BYTES = 1 << 16;
constexpr size_t PAGE_BYTES = 4096;

class bin_cue_drive : public fixed_disc_drive {
public:
    bin_cue_drive(std::FILE *bin, std::vector<char> buffer, const CDROM_TOC &toc, uint32_t leadout)
        : fixed_disc_drive(toc, leadout), buffer_(std::move(buffer)), bin_(bin) {}
    ~bin_cue_drive() override { std::fclose(bin_); }
    bin_cue_drive(const bin_cue_drive &) = delete;
    bin_cue_drive &operator=(const bin_cue_drive &) = delete;

protected:
    bool read_sectors(uint32_t lba, uint32_t count, uint8_t *out) override {
        // Within the file, whose size came from ftell: the offset fits a long.
        long offset = static_cast<long>(uint64_t{lba} * SECTOR_BYTES);
        size_t bytes = size_t{count} * SECTOR_BYTES;
        std::lock_guard<std::mutex> lock(mutex_);
        if ((offset != position_ && std::fseek(bin_, offset, SEEK_SET) != 0) ||
            std::fread(out, 1, bytes, bin_) != bytes) {
            position_ = -1;
            return false;
        }
        position_ = offset + static_cast<long>(bytes);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<char> buffer_;  // the stream's: freed after the destructor closes it
    std::FILE *bin_;
    long position_ = -1;  // where the stream stands, -1 when unknown
};

struct cue_track {
    uint8_t number;
    bool data;
    int64_t start = -1;  // INDEX 01, in sectors from the start of the file
};

struct cue_sheet {
    std::string file;
    std::vector<cue_track> tracks;
};

bool same_word(const std::string &word, const char *upper) {
    if (word.size() != std::strlen(upper))
        return false;
    for (size_t i = 0; i < word.size(); i++) {
        char c = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
        if (c != upper[i])
            return false;
    }
    return true;
}

// Words separated by blanks; a double-quoted word may hold blanks.
std::vector<std::string> split_words(const std::string &line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            i++;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            size_t end = line.find_first_of(" \t", i);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(word);
    }
    return words;
}

bool parse_number(const std::string &text, int64_t max, int64_t &value) {
    if (text.empty() || text.size() > 3)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

// mm:ss:ff, 75 frames to the second.
bool parse_msf(const std::string &text, int64_t &frames) {
    size_t first = text.find(':');
    size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    int64_t m, s, f;
    if (!parse_number(text.substr(0, first), 999, m) ||
        !parse_number(text.substr(first + 1, second - first - 1), 59, s) ||
        !parse_number(text.substr(second + 1), 74, f))
        return false;
    frames = (m * 60 + s) * 75 + f;
    return true;
}

// The reason the sheet cannot be served, or empty.
std::string parse_line(const std::vector<std::string> &words, cue_sheet &sheet) {
    const std::string &command = words[0];
    if (same_word(command, "FILE")) {
        if (!sheet.file.empty())
            return "more than one FILE";
        if (words.size() != 3 || words[1].empty())
            return "FILE needs a name and a type";
        if (!same_word(words[2], "BINARY"))
            return "FILE type " + words[2] + " (only BINARY is read)";
        sheet.file = words[1];
        return "";
    }
    if (same_word(command, "TRACK")) {
        int64_t number;
        if (sheet.file.empty())
            return "TRACK before FILE";
        if (words.size() != 3 || !parse_number(words[1], 99, number) || number == 0)
            return "TRACK needs a number from 1 to 99 and a mode";
        if (!sheet.tracks.empty() && number != sheet.tracks.back().number + 1)
            return "TRACK " + words[1] + " out of order";
        bool data = same_word(words[2], "MODE1/2352") || same_word(words[2], "MODE2/2352");
        if (!data && !same_word(words[2], "AUDIO"))
            return "track mode " + words[2] + " (only 2,352-byte sectors are read)";
        sheet.tracks.push_back(cue_track{static_cast<uint8_t>(number), data});
        return "";
    }
    if (same_word(command, "INDEX")) {
        int64_t number, frames;
        if (sheet.tracks.empty())
            return "INDEX before TRACK";
        if (words.size() != 3 || !parse_number(words[1], 99, number) || !parse_msf(words[2], frames))
            return "INDEX needs a number and mm:ss:ff";
        if (number == 1) {
            if (sheet.tracks.back().start >= 0)
                return "a second INDEX 01";
            sheet.tracks.back().start = frames;
        }
        return "";
    }
    if (same_word(command, "PREGAP") || same_word(command, "POSTGAP"))
        return command + " (gaps must be in the file)";
    return "";  // titles, performers, flags, remarks: nothing a drive serves
}

std::string parse_sheet(std::FILE *file, cue_sheet &sheet) {
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
        if (text.size() > (1u << 20))
            return "not a cue sheet (too large)";
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    size_t line_number = 0;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        line_number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words = split_words(line);
        if (words.empty())
            continue;
        std::string reason = parse_line(words, sheet);
        if (!reason.empty())
            return "line " + std::to_string(line_number) + ": " + reason;
    }
    if (sheet.tracks.empty())
        return "no TRACK";
    for (size_t i = 0; i < sheet.tracks.size(); i++) {
        if (sheet.tracks[i].start < 0)
            return "TRACK " + std::to_string(sheet.tracks[i].number) + " has no INDEX 01";
        if (i > 0 && sheet.tracks[i].start <= sheet.tracks[i - 1].start)
            return "TRACK " + std::to_string(sheet.tracks[i].number) + " starts before the one it follows";
    }
    return "";
}

bool absolute_path(const std::string &path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

std::string bin_path(const std::string &cue_path, const std::string &file) {
    if (absolute_path(file))
        return file;
    size_t slash = cue_path.find_last_of("/\\");
    return slash == std::string::npos ? file : cue_path.substr(0, slash + 1) + file;
}

std::shared_ptr<cd_drive> fail(const std::string &source, const std::string &reason, std::string *error) {
    if (error)
        *error = "cannot open disc image or device '" + source + "': " + reason;
    return nullptr;
}

}  // namespace

std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error) {
    cue_sheet sheet;
    std::FILE *cue = std::fopen(cue_path.c_str(), "rb");
    if (cue == nullptr)
        return fail(cue_path, "no such file", error);
    std::string reason = parse_sheet(cue, sheet);
    std::fclose(cue);
    if (!reason.empty())
        return fail(cue_path, reason, error);

    std::string path = bin_path(cue_path, sheet.file);
    std::FILE *bin = std::fopen(path.c_str(), "rb");
    if (bin == nullptr)
        return fail(cue_path, "no such file '" + path + "'", error);
    // Before any other use of the stream, as setvbuf must be; should it fail, stdio keeps its own.
    std::vector<char> buffer(READ_BUFFER_BYTES + PAGE_BYTES);
    void *page = buffer.data();
    size_t room = buffer.size();
    std::setvbuf(bin, static_cast<char *>(std::align(PAGE_BYTES, READ_BUFFER_BYTES, page, room)), _IOFBF,
                 READ_BUFFER_BYTES);
    long size = std::fseek(bin, 0, SEEK_END) == 0 ? std::ftell(bin) : -1;
    if (size < 0) {
        std::fclose(bin);
        return fail(cue_path, "cannot read '" + path + "'", error);
    }
    auto leadout = static_cast<uint32_t>(size / SECTOR_BYTES);
    if (sheet.tracks.back().start >= leadout) {
        std::fclose(bin);
        return fail(cue_path, "TRACK " + std::to_string(sheet.tracks.back().number) + " starts past the end of '" +
                                  path + "'",
                    error);
    }
    std::vector<track_layout> tracks;
    for (const cue_track &track : sheet.tracks)
        tracks.push_back(track_layout{static_cast<uint32_t>(track.start), track.data});
    return std::make_shared<bin_cue_drive>(bin, std::move(buffer), make_toc(sheet.tracks[0].number, tracks, leadout),
                                           leadout);
}

}  // namespace cda_platform
