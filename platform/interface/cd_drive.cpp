/*
 * Builds and searches the table of contents and holds the checks for raw reads. make_toc lays out
 * the entries with the lead-out last, and track_end_after walks such a table by its first and last
 * track numbers. A fixed_disc_drive answers from its stored table and passes a read to its
 * back-end's read_sectors only after raw_read_valid accepts it.
 */
#include "cd_drive.h"

#include <cstring>

namespace cda_platform {

namespace {

TRACK_DATA make_entry(uint8_t number, uint32_t lba, bool data, uint8_t flags = 0)
{
    TRACK_DATA entry;
    std::memset(&entry, 0, sizeof entry);
    cd_msf msf = msf_of_lba(lba);
    // The mask keeps the data bit out of `flags`, so `data` alone decides it.
    entry.Control = (data ? 0x4 : 0x0) | (flags & TOC_AUDIO_FLAGS);
    entry.Adr = 1;
    entry.TrackNumber = number;
    entry.Address[1] = msf.minute;
    entry.Address[2] = msf.second;
    entry.Address[3] = msf.frame;
    return entry;
}

}  // namespace

CDROM_TOC make_toc(uint8_t first_track, const std::vector<track_layout> &tracks,
                   uint32_t leadout_lba)
{
    CDROM_TOC toc;
    std::memset(&toc, 0, sizeof toc);
    // One entry stays for the lead-out.
    size_t count = 0;
    unsigned number = first_track;
    for (const track_layout &track : tracks) {
        unsigned wanted = track.number ? track.number : number;
        // Fills skipped numbers: with tracks 1 and 3, entry 2 gets the start of track 3 and so has
        // no length.
        for (; number < wanted && count < MAXIMUM_NUMBER_TRACKS - 1; number++, count++)
            toc.TrackData[count] = make_entry(static_cast<uint8_t>(number), track.start_lba, false);
        if (count == MAXIMUM_NUMBER_TRACKS - 1)
            break;
        toc.TrackData[count++] =
            make_entry(static_cast<uint8_t>(number++), track.start_lba, track.data, track.flags);
    }
    // The length leaves out its own two bytes but counts the first and last track bytes: ten
    // tracks and the lead-out give 2 + 8 * 11 = 90.
    uint32_t length = static_cast<uint32_t>(2 + sizeof(TRACK_DATA) * (count + 1));
    toc.Length[0] = static_cast<UCHAR>(length >> 8);
    toc.Length[1] = static_cast<UCHAR>(length);
    toc.FirstTrack = first_track;
    // With no tracks and first_track 1 this is 0, below FirstTrack, which track_end_after takes as
    // a damaged table.
    toc.LastTrack = static_cast<UCHAR>(first_track + count - 1);
    toc.TrackData[count] = make_entry(LEADOUT_TRACK, leadout_lba, false);
    return toc;
}

uint32_t toc_entry_lba(const TRACK_DATA &entry)
{
    // Unsigned on purpose: an address below 00:02:00 (only in a damaged table) wraps.
    return lba_of_msf(entry.Address[1], entry.Address[2], entry.Address[3]);
}

uint32_t track_end_after(const CDROM_TOC &toc, uint32_t lba)
{
    if (toc.LastTrack < toc.FirstTrack)
        return 0;
    size_t entries = size_t{toc.LastTrack} - toc.FirstTrack + 2;  // the lead-out's among them
    // Keeps the loop inside TrackData when the track numbers of a table are damaged.
    if (entries > MAXIMUM_NUMBER_TRACKS)
        return 0;
    uint32_t end = 0;
    for (size_t i = 0; i < entries; i++) {
        uint32_t start = toc_entry_lba(toc.TrackData[i]);
        // Takes the smallest start past `lba` rather than the first one met, so the entries need
        // not be in order; 0 means none found yet.
        if (start > lba && (end == 0 || start < end))
            end = start;
    }
    return end;
}

bool raw_read_valid(const raw_read_args &args, uint32_t disc_sectors)
{
    if (args.track_mode != static_cast<uint32_t>(CDDA))
        return false;
    // Multiplied in 64 bits, as a large sector count would wrap in 32 and pass.
    if (uint64_t{args.sector_count} * SECTOR_BYTES > args.out_length)
        return false;
    // Offsets count 2,048 bytes a sector although 2,352 are delivered: offset 20,480 is sector 10.
    // A read may end exactly at disc_sectors.
    uint64_t lba = args.disk_offset / DATA_SECTOR_BYTES;
    return lba <= disc_sectors && lba + args.sector_count <= disc_sectors;
}

bool fixed_disc_drive::read_toc(CDROM_TOC *toc)
{
    *toc = toc_;
    return true;
}

int64_t fixed_disc_drive::read_raw(const raw_read_args &args, void *out)
{
    if (!raw_read_valid(args, disc_sectors_))
        return -1;
    // read_sectors is promised at least one sector, so an empty read ends here.
    if (args.sector_count == 0)
        return 0;
    // The cast loses nothing: the check above keeps the sector within the 32-bit disc_sectors_.
    if (!read_sectors(static_cast<uint32_t>(args.disk_offset / DATA_SECTOR_BYTES),
                      args.sector_count, static_cast<uint8_t *>(out)))
        return -1;
    return int64_t{args.sector_count} * SECTOR_BYTES;
}

}  // namespace cda_platform
