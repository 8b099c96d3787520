#pragma once

// Where the sync samples of an MP4/MOV track show, read from the track's own sample tables
// (stts, ctts, stss, elst). FFmpeg's sample index holds decode times only, so with B-frames an
// open-GOP keyframe's place in presentation order (after its leading pictures) is not in it.
// Engine-internal; the file is untrusted input: every size is checked, nothing is assumed, and
// no count, size or offset makes the reader allocate or loop beyond what the file's own bytes
// can back (a table is bounded by its box, the sample count by the sample sizes and the file).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KestMp4SampleTable {
  public:
    // The table of track `trackId` of the file at `path`, or nothing when the file has no such
    // track or its boxes are malformed or implausibly large.
    static std::optional<KestMp4SampleTable> read(const std::string& path, int trackId);
    // The same from a whole file's bytes in memory.
    static std::optional<KestMp4SampleTable> readBytes(const uint8_t* data, size_t size,
                                                       int trackId);

    // Number of samples shown (those the edit list does not cut before the start).
    int64_t shownCount() const { return shownCount_; }
    // Presentation-order positions (0 = first shown picture) of the shown sync samples,
    // ascending.
    const std::vector<int64_t>& keyframes() const { return keyframes_; }
    // Presentation times (media time scale, edit list start subtracted) of the shown samples,
    // ascending.
    const std::vector<int64_t>& presentationTimes() const { return presentationTimes_; }

  private:
    static std::optional<KestMp4SampleTable> fromMoov(const std::vector<uint8_t>& moov,
                                                      uint64_t fileSize, int trackId);

    int64_t shownCount_ = 0;
    std::vector<int64_t> keyframes_;
    std::vector<int64_t> presentationTimes_;
};
