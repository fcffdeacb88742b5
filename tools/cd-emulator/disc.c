#include "disc.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <fcntl.h>
#include <unistd.h>

static int fail(char *error, int size, const char *path, int line, const char *what)
{
    if (line > 0)
        snprintf(error, (size_t)size, "%s:%d: %s", path, line, what);
    else
        snprintf(error, (size_t)size, "%s: %s", path, what);
    return -1;
}

static int parse_msf(const char *text, uint32_t *lba)
{
    unsigned m, s, f;
    char tail;
    if (sscanf(text, "%u:%u:%u%c", &m, &s, &f, &tail) != 3 || s >= 60 || f >= SECTORS_PER_SECOND)
        return -1;
    *lba = (m * 60 + s) * SECTORS_PER_SECOND + f;
    return 0;
}

/* A descriptor for reading a file the sheet names (or the sheet), or -1. O_NONBLOCK, so that
 * a FIFO never holds up the open, and refused where it cannot seek, as a FIFO cannot: every
 * process the drive is preloaded into would wait on it. Not fstat(): this library's own
 * fstat is the interposed one. */
static int open_seekable(const char *path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        return -1;
    }
    if (fd >= 0)
        lseek(fd, 0, SEEK_SET);
    return fd;
}

/* The text between the first two quotes of `line`, cut there; NULL without them. */
static char *quoted(char *line)
{
    char *open = strchr(line, '"'), *close = open ? strchr(open + 1, '"') : NULL;
    if (!close)
        return NULL;
    *close = '\0';
    return open + 1;
}

/* `name` as the sheet means it: beside the sheet unless absolute. 0, or -1 when too long. */
static int beside(const char *cue_path, const char *name, char out[PATH_MAX])
{
    const char *slash = strrchr(cue_path, '/');
    int dir_length = slash && name[0] != '/' ? (int)(slash - cue_path + 1) : 0;
    return snprintf(out, PATH_MAX, "%.*s%s", dir_length, cue_path, name) < PATH_MAX ? 0 : -1;
}

/* The words of a sheet that tell nothing a drive serves: a drive reads its CD-Text from the
 * packs (CDTEXTFILE), its catalogue and ISRCs from the sub-channel, which this one lacks. */
static int is_ignored(const char *word)
{
    /* clang-format off */
    static const char *const words[] = {
#define TEXT_KEYWORD(member, keyword, pack_type) #keyword,
        CD_TEXT_FIELDS(TEXT_KEYWORD)
#undef TEXT_KEYWORD
        "CATALOG", "ISRC"};
    /* clang-format on */
    for (size_t i = 0; i < sizeof words / sizeof words[0]; i++)
        if (strcmp(word, words[i]) == 0)
            return 1;
    return 0;
}

/* FLAGS DCP 4CH PRE SCMS: the control bits of the track; 0, or -1 on a word none of these. */
static int parse_flags(const char *p, struct disc_track *track)
{
    char flag[16];
    int used;
    p += strlen("FLAGS");
    while (sscanf(p, "%15s%n", flag, &used) == 1) {
        if (strcmp(flag, "DCP") == 0)
            track->control |= DISC_CONTROL_COPY;
        else if (strcmp(flag, "4CH") == 0)
            track->control |= DISC_CONTROL_FOUR_CHANNEL;
        else if (strcmp(flag, "PRE") == 0)
            track->control |= DISC_CONTROL_PRE_EMPHASIS;
        else if (strcmp(flag, "SCMS") != 0)
            return -1;
        p += used;
    }
    return 0;
}

/* The packs of a CD-Text file into d->text, behind the header READ TOC format 5 gives: a
 * file with that header (its length checked), or of packs alone, possibly with one NUL
 * byte after them. */
static int load_text(const char *path, struct disc *d, char *error, int error_size)
{
    int fd = open_seekable(path);
    if (fd < 0)
        return fail(error, error_size, path, 0, "cannot read the CD-Text file");
    uint8_t *bytes = d->text;
    size_t size = 0;
    ssize_t n;
    uint8_t more;
    for (;;) {
        /* Once full, one byte more tells a file too long for any disc. */
        n = size < sizeof d->text ? read(fd, bytes + size, sizeof d->text - size)
                                  : read(fd, &more, 1);
        if (n <= 0 || size == sizeof d->text)
            break;
        size += (size_t)n;
    }
    close(fd);
    if (n < 0)
        return fail(error, error_size, path, 0, "cannot read the CD-Text file");
    if (n > 0)
        return fail(error, error_size, path, 0, "more CD-Text than 8 blocks of 256 packs");
    size_t packs_at;
    if (size % CD_TEXT_PACK_BYTES == CD_TEXT_HEADER_BYTES + 1 && bytes[size - 1] == 0)
        size -= 1; /* the header, the packs and a NUL byte */
    if (size % CD_TEXT_PACK_BYTES == CD_TEXT_HEADER_BYTES) {
        if (((size_t)bytes[0] << 8 | bytes[1]) != size - 2)
            return fail(error, error_size, path, 0,
                        "the CD-Text header's length is not the file's");
        packs_at = CD_TEXT_HEADER_BYTES;
    } else if (size % CD_TEXT_PACK_BYTES == 1 && bytes[size - 1] == 0) {
        size -= 1;
        packs_at = 0;
    } else if (size % CD_TEXT_PACK_BYTES == 0) {
        packs_at = 0;
    } else {
        return fail(error, error_size, path, 0, "not a whole number of CD-Text packs");
    }
    size_t pack_bytes = size - packs_at;
    if (pack_bytes == 0)
        return fail(error, error_size, path, 0, "no CD-Text packs");
    if (packs_at == 0)
        memmove(bytes + CD_TEXT_HEADER_BYTES, bytes, pack_bytes);
    unsigned in_block[CD_TEXT_BLOCKS] = {0};
    for (size_t at = 0; at < pack_bytes; at += CD_TEXT_PACK_BYTES) {
        /* The block number: bits 4 to 6 of a pack's fourth byte. */
        unsigned block = bytes[CD_TEXT_HEADER_BYTES + at + 3] >> 4 & 7u;
        if (++in_block[block] > CD_TEXT_PACKS_PER_BLOCK)
            return fail(error, error_size, path, 0, "a CD-Text block of more than 256 packs");
    }
    bytes[0] = (uint8_t)((pack_bytes + 2) >> 8);
    bytes[1] = (uint8_t)(pack_bytes + 2);
    bytes[2] = bytes[3] = 0;
    d->text_bytes = (uint32_t)(CD_TEXT_HEADER_BYTES + pack_bytes);
    return 0;
}

int disc_load(const char *cue_path, struct disc *d, char *error, int error_size)
{
    memset(d, 0, sizeof *d);
    int cue_fd = open_seekable(cue_path);
    FILE *cue = cue_fd >= 0 ? fdopen(cue_fd, "r") : NULL;
    if (!cue) {
        if (cue_fd >= 0)
            close(cue_fd);
        return fail(error, error_size, cue_path, 0, "cannot read the cue sheet");
    }

    char line[1024];
    char text_path[PATH_MAX] = "";
    int line_number = 0, have_file = 0, have_text = 0, status = 0;
    struct disc_track *track = NULL;
    /* Each track's first INDEX in the file, and its silence before and after (sectors). */
    uint32_t first_index[DISC_MAX_TRACKS], pregap[DISC_MAX_TRACKS] = {0},
                                           postgap[DISC_MAX_TRACKS] = {0};
    while (status == 0 && fgets(line, sizeof line, cue)) {
        ++line_number;
        char *p = line;
        while (isspace((unsigned char)*p))
            ++p;
        char word[16] = "";
        if (sscanf(p, "%15s", word) != 1 || strcmp(word, "REM") == 0)
            continue;
        if (strcmp(word, "FILE") == 0) {
            char *name = quoted(p);
            if (have_file || !name || !strstr(name + strlen(name) + 1, "BINARY")) {
                status =
                    fail(error, error_size, cue_path, line_number, "one FILE \"NAME\" BINARY only");
                break;
            }
            if (beside(cue_path, name, d->bin_path) != 0)
                status = fail(error, error_size, cue_path, line_number, "file name too long");
            have_file = 1;
        } else if (strcmp(word, "CDTEXTFILE") == 0) {
            char *name = quoted(p);
            if (have_text || track || !name) {
                status = fail(error, error_size, cue_path, line_number,
                              "one CDTEXTFILE \"NAME\", before the tracks");
                break;
            }
            if (beside(cue_path, name, text_path) != 0) {
                status = fail(error, error_size, cue_path, line_number, "file name too long");
                break;
            }
            have_text = 1;
        } else if (strcmp(word, "TRACK") == 0) {
            unsigned number;
            char type[32];
            if (!have_file || sscanf(p, "TRACK %u %31s", &number, type) != 2 || number < 1 ||
                number > 99 || d->track_count == DISC_MAX_TRACKS ||
                (d->track_count > 0 && number != d->tracks[d->track_count - 1].number + 1u)) {
                status = fail(error, error_size, cue_path, line_number, "bad TRACK line");
                break;
            }
            int audio = strcmp(type, "AUDIO") == 0;
            if (!audio && strcmp(type, "MODE1/2352") != 0 && strcmp(type, "MODE2/2352") != 0) {
                status = fail(error, error_size, cue_path, line_number,
                              "a track type other than 2,352-byte sectors");
                break;
            }
            track = &d->tracks[d->track_count++];
            track->number = (uint8_t)number;
            track->control = audio ? 0 : DISC_CONTROL_DATA;
            track->start = UINT32_MAX;
            first_index[d->track_count - 1] = UINT32_MAX;
        } else if (strcmp(word, "INDEX") == 0) {
            unsigned index;
            char msf[32];
            uint32_t at;
            int t = d->track_count - 1;
            if (!track || sscanf(p, "INDEX %u %31s", &index, msf) != 2 || index > 99 ||
                parse_msf(msf, &at) != 0 || (index <= 1 && track->start != UINT32_MAX) ||
                (index > 1 && (track->start == UINT32_MAX || at < track->start)) ||
                (first_index[t] != UINT32_MAX && at < first_index[t])) {
                status = fail(error, error_size, cue_path, line_number,
                              "INDEX NN MM:SS:FF, INDEX 01 once a track, in order");
                break;
            }
            if (first_index[t] == UINT32_MAX)
                first_index[t] = at;
            if (index == 1)
                track->start = at;
        } else if (strcmp(word, "PREGAP") == 0 || strcmp(word, "POSTGAP") == 0) {
            char msf[32];
            uint32_t length;
            int pre = word[1] == 'R', t = d->track_count - 1;
            if (!track || sscanf(p, "%*s %31s", msf) != 1 || parse_msf(msf, &length) != 0 ||
                (pre && first_index[t] != UINT32_MAX) || (!pre && track->start == UINT32_MAX)) {
                status = fail(error, error_size, cue_path, line_number,
                              "PREGAP MM:SS:FF before a track's INDEX, POSTGAP after");
                break;
            }
            (pre ? pregap : postgap)[t] = length;
        } else if (strcmp(word, "FLAGS") == 0) {
            if (!track || parse_flags(p, track) != 0) {
                status = fail(error, error_size, cue_path, line_number,
                              "FLAGS of DCP, 4CH, PRE and SCMS, after TRACK");
                break;
            }
        } else if (!is_ignored(word)) {
            status = fail(error, error_size, cue_path, line_number,
                          "a command this reader does not take");
        }
    }
    fclose(cue);
    if (status != 0)
        return status;
    if (d->track_count == 0)
        return fail(error, error_size, cue_path, 0, "no tracks");
    for (int i = 0; i < d->track_count; i++) {
        if (d->tracks[i].start == UINT32_MAX ||
            (i > 0 && d->tracks[i].start <= d->tracks[i - 1].start))
            return fail(error, error_size, cue_path, 0,
                        "a track without INDEX 01, or out of order");
    }
    int fd = open_seekable(d->bin_path);
    if (fd < 0)
        return fail(error, error_size, d->bin_path, 0, "cannot read the sectors' file");
    off_t size = lseek(fd, 0, SEEK_END);
    close(fd);
    if (size < 0)
        return fail(error, error_size, d->bin_path, 0, "cannot read the sectors' file");
    uint32_t file_sectors = (uint32_t)(size / SECTOR_BYTES);
    if (file_sectors <= d->tracks[d->track_count - 1].start)
        return fail(error, error_size, d->bin_path, 0, "shorter than the cue sheet says");
    /* The silence goes where the cue reader puts it: the track before's POSTGAP and the
     * track's PREGAP at its first INDEX, the last POSTGAP after the file. */
    uint32_t added = 0;
    for (int i = 0; i <= d->track_count; i++) {
        uint32_t count = (i > 0 ? postgap[i - 1] : 0) + (i < d->track_count ? pregap[i] : 0);
        uint32_t at = i < d->track_count ? first_index[i] : file_sectors;
        if (count > 0) {
            d->gaps[d->gap_count].start = at + added;
            d->gaps[d->gap_count++].count = count;
            added += count;
        }
        if (i < d->track_count)
            d->tracks[i].start += added;
    }
    d->leadout = file_sectors + added;
    d->first_track = d->tracks[0].number;
    return have_text ? load_text(text_path, d, error, error_size) : 0;
}

const struct disc_track *disc_track_at(const struct disc *d, uint32_t lba)
{
    if (lba >= d->leadout)
        return NULL;
    /* The sectors before the first INDEX 01 are the first track's pregap (its INDEX 00): a
     * drive reads them as that track's, as on a disc with a hidden first track. */
    int i = d->track_count - 1;
    while (i > 0 && d->tracks[i].start > lba)
        --i;
    return &d->tracks[i];
}

/* `count` sectors of the file from its sector `first`: 0, or -1 where it cannot give them. */
static int read_file_sectors(int fd, uint32_t first, uint32_t count, uint8_t *out)
{
    size_t want = (size_t)count * SECTOR_BYTES;
    size_t done = 0;
    while (done < want) {
        ssize_t n = pread(fd, out + done, want - done, (off_t)first * SECTOR_BYTES + (off_t)done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    return done == want ? 0 : -1;
}

int disc_read_sectors(const struct disc *d, uint32_t lba, uint32_t count, uint8_t *out)
{
    int fd = open_seekable(d->bin_path);
    if (fd < 0)
        return -1;
    int status = 0;
    /* Run by run: the file's sectors up to the next gap, or a gap's silence. */
    while (status == 0 && count > 0) {
        uint32_t before = 0, run = count;
        int in_gap = 0;
        for (int i = 0; i < d->gap_count; i++) {
            const struct disc_gap *g = &d->gaps[i];
            if (lba >= g->start + g->count) {
                before += g->count;
            } else if (lba >= g->start) {
                in_gap = 1;
                run = g->start + g->count - lba < run ? g->start + g->count - lba : run;
                break;
            } else {
                run = g->start - lba < run ? g->start - lba : run;
                break;
            }
        }
        if (in_gap)
            memset(out, 0, (size_t)run * SECTOR_BYTES);
        else
            status = read_file_sectors(fd, lba - before, run, out);
        lba += run;
        count -= run;
        out += (size_t)run * SECTOR_BYTES;
    }
    close(fd);
    return status;
}

void disc_lba_to_msf(uint32_t lba, uint8_t *m, uint8_t *s, uint8_t *f)
{
    uint32_t a = lba + PREGAP_FRAMES;
    *m = (uint8_t)(a / FRAMES_PER_MINUTE);
    *s = (uint8_t)(a / SECTORS_PER_SECOND % 60);
    *f = (uint8_t)(a % SECTORS_PER_SECOND);
}
