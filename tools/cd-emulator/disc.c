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
    if (sscanf(text, "%u:%u:%u%c", &m, &s, &f, &tail) != 3 || s >= 60 || f >= 75)
        return -1;
    *lba = (m * 60 + s) * 75 + f;
    return 0;
}

int disc_load(const char *cue_path, struct disc *d, char *error, int error_size)
{
    memset(d, 0, sizeof *d);
    FILE *cue = fopen(cue_path, "r");
    if (!cue)
        return fail(error, error_size, cue_path, 0, "cannot read the cue sheet");

    char line[1024];
    int line_number = 0, have_file = 0, status = 0;
    struct disc_track *track = NULL;
    while (status == 0 && fgets(line, sizeof line, cue)) {
        ++line_number;
        char *p = line;
        while (isspace((unsigned char)*p))
            ++p;
        char word[16] = "";
        if (sscanf(p, "%15s", word) != 1 || strcmp(word, "REM") == 0)
            continue;
        if (strcmp(word, "FILE") == 0) {
            char *open = strchr(p, '"'), *close = open ? strchr(open + 1, '"') : NULL;
            if (have_file || !close || !strstr(close, "BINARY")) {
                status =
                    fail(error, error_size, cue_path, line_number, "one FILE \"NAME\" BINARY only");
                break;
            }
            *close = '\0';
            const char *slash = strrchr(cue_path, '/');
            int dir_length = slash ? (int)(slash - cue_path + 1) : 0;
            if (open[1] == '/')
                dir_length = 0;
            if (snprintf(d->bin_path, sizeof d->bin_path, "%.*s%s", dir_length, cue_path,
                         open + 1) >= (int)sizeof d->bin_path)
                status = fail(error, error_size, cue_path, line_number, "file name too long");
            have_file = 1;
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
        } else if (strcmp(word, "INDEX") == 0) {
            unsigned index;
            char msf[32];
            if (!track || sscanf(p, "INDEX %u %31s", &index, msf) != 2 || index != 1 ||
                parse_msf(msf, &track->start) != 0) {
                status = fail(error, error_size, cue_path, line_number, "INDEX 01 MM:SS:FF only");
                break;
            }
        } else if (strcmp(word, "PERFORMER") != 0 && strcmp(word, "TITLE") != 0 &&
                   strcmp(word, "FLAGS") != 0) {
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
    /* Not stat(): this library's own stat is the interposed one. */
    int fd = open(d->bin_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, error_size, d->bin_path, 0, "cannot read the sectors' file");
    off_t size = lseek(fd, 0, SEEK_END);
    close(fd);
    if (size < 0)
        return fail(error, error_size, d->bin_path, 0, "cannot read the sectors' file");
    d->leadout = (uint32_t)(size / DISC_SECTOR_BYTES);
    if (d->leadout <= d->tracks[d->track_count - 1].start)
        return fail(error, error_size, d->bin_path, 0, "shorter than the cue sheet says");
    d->first_track = d->tracks[0].number;
    return 0;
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

int disc_read_sectors(const struct disc *d, uint32_t lba, uint32_t count, uint8_t *out)
{
    int fd = open(d->bin_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t want = (size_t)count * DISC_SECTOR_BYTES;
    size_t done = 0;
    while (done < want) {
        ssize_t n =
            pread(fd, out + done, want - done, (off_t)lba * DISC_SECTOR_BYTES + (off_t)done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    return done == want ? 0 : -1;
}

void disc_lba_to_msf(uint32_t lba, uint8_t *m, uint8_t *s, uint8_t *f)
{
    uint32_t a = lba + DISC_MSF_OFFSET;
    *m = (uint8_t)(a / (60 * 75));
    *s = (uint8_t)(a / 75 % 60);
    *f = (uint8_t)(a % 75);
}
