/*
 * Answers IMediaInfo for a path by reading only its container header. GetMediaInfo converts the
 * wide path to UTF-8, lets KestMediaProbe turn it into a local file path, opens it and runs
 * stream-info detection. It then fills a KestMediaInfo with only what the detail flags ask for. A
 * container without programs is reported as one program holding every stream.
 */
#include "Kest/KestDecMgr.h"

#include <string>
#include <vector>

#include "Kest/KestLocalInput.h"
#include "Kest/KestMediaProbe.h"

namespace {

class KestMediaInfo final : public KestObject<IMediaInfo> {
  public:
    double duration = 0;
    // programs[p][s]: picture size of stream s of program p; {0, 0} for a stream without one.
    std::vector<std::vector<KestSize>> programs;

    HRESULT GetDuration(double* seconds) override {
        if (!seconds)
            return E_POINTER;
        *seconds = duration;
        return S_OK;
    }
    int32_t GetProgramCount() override { return int32_t(programs.size()); }
    int32_t GetStreamCount(int32_t program) override {
        return program >= 0 && size_t(program) < programs.size()
                   ? int32_t(programs[size_t(program)].size())
                   : 0;
    }
    // Answers a pointer into this object's own vector, which nothing changes after GetMediaInfo
    // returns, so the pointer stays valid while the object lives. A stream with no picture size
    // answers null.
    const KestSize* GetStreamPictureSize(int32_t program, int32_t stream) override {
        if (program < 0 || size_t(program) >= programs.size())
            return nullptr;
        const std::vector<KestSize>& streams = programs[size_t(program)];
        if (stream < 0 || size_t(stream) >= streams.size())
            return nullptr;
        const KestSize& s = streams[size_t(stream)];
        return s.width > 0 && s.height > 0 ? &s : nullptr;
    }

  private:
    ~KestMediaInfo() override = default;
};

// Takes each wchar_t as a whole code point. Any surrogate value, including either half of a UTF-16
// pair, or anything above 0x10FFFF fails the conversion. For example, U+00E9 becomes the bytes C3
// A9.
bool toUtf8(const wchar_t* text, std::string& out) {
    out.clear();
    for (const wchar_t* p = text; *p; ++p) {
        const uint32_t c = uint32_t(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// Only video streams carry a size, and an attached picture such as cover art counts as having
// none.
KestSize pictureSize(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return {};
    return {par->width, par->height};
}

}  // namespace

HRESULT KestDecMgr::GetMediaInfo(BSTR path, int32_t /*openFlags*/, int32_t detail,
                                 IMediaInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (!path)
        return E_POINTER;
    std::string utf8;
    if (!toUtf8(path, utf8))
        return KEST_E_CANNOTOPEN;
    const std::optional<std::string> local = KestMediaProbe::localFilePath(utf8);
    if (!local)
        return KEST_E_CANNOTOPEN;
    kest::FormatContextPtr fmt = kest::openLocalInput(*local);
    if (!fmt || avformat_find_stream_info(fmt.get(), nullptr) < 0)
        return KEST_E_CANNOTOPEN;

    auto* result = new KestMediaInfo();
    // Duration is counted in AV_TIME_BASE units (microseconds), so 90,000,000 gives 90.0 s. An
    // unknown or non-positive duration leaves 0.
    if ((detail & kKestMediaInfoDetail_Duration) && fmt->duration != AV_NOPTS_VALUE &&
        fmt->duration > 0) {
        result->duration = double(fmt->duration) / AV_TIME_BASE;
    }
    if (detail & kKestMediaInfoDetail_Streams) {
        const bool sizes = detail & kKestMediaInfoDetail_PictureSize;
        auto streamSize = [&](unsigned index) {
            return sizes ? pictureSize(fmt->streams[index]) : KestSize{};
        };
        if (fmt->nb_programs == 0) {
            std::vector<KestSize> streams;
            for (unsigned i = 0; i < fmt->nb_streams; ++i)
                streams.push_back(streamSize(i));
            result->programs.push_back(std::move(streams));
        }
        for (unsigned p = 0; p < fmt->nb_programs; ++p) {
            const AVProgram* program = fmt->programs[p];
            std::vector<KestSize> streams;
            // Indexes past nb_streams are skipped, so a program's list can be shorter than its
            // index list and later positions shift down.
            for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
                if (program->stream_index[i] < fmt->nb_streams)
                    streams.push_back(streamSize(program->stream_index[i]));
            }
            result->programs.push_back(std::move(streams));
        }
    }
    *info = result;
    return S_OK;
}
