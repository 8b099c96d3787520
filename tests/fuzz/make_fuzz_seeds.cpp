// Writes the fuzz targets' seed corpora: make_fuzz_seeds <seeds folder> <resources folder>.
// Each seed is a small valid input of its reader, made here with the project's own writers or
// copied from the resources, so that no binary file is committed.
#include <QDateTime>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/PropertyList.h"
#include "Process/KeyedArchive.h"

namespace fs = std::filesystem;

namespace {

// Root folder of all seeds, set by main before any writer runs. While it is still empty,
// seeds/target would resolve against the current directory.
fs::path seeds;

// The target folder is created first because ofstream does not create directories. An existing
// seed of the same name is truncated and replaced.
void write(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(seeds / target);
    std::ofstream(seeds / target / name, std::ios::binary) << bytes;
}
// toStdString copies by size, so the zero bytes in binary archives and property lists are kept.
void writeData(const std::string& target, const std::string& name, const QByteArray& bytes) {
    write(target, name, bytes.toStdString());
}
// Copies the regular files under `from` whose names end in `ending` into the target's seeds.
void copyAll(const std::string& target, const fs::path& from, const std::string& ending) {
    // A missing source folder is skipped without error, so the seeds made by this program are
    // still written.
    if (!fs::is_directory(from))
        return;
    // Copies are renamed resource-0, resource-1 and so on in iteration order, so files with the
    // same name in different subfolders do not overwrite each other.
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // An empty ending matches every regular file. The size check keeps the compare position
        // from going below zero.
        if (entry.is_regular_file() && name.size() >= ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
            // The folder is created only on a first match, so a source with no matching files
            // leaves no empty target folder.
            fs::create_directories(seeds / target);
            fs::copy_file(entry.path(), seeds / target / ("resource-" + std::to_string(n++)),
                          fs::copy_options::overwrite_existing);
        }
    }
}

void keyedArchives() {
    // The numbering runs on across both protocols, so server and client seeds do not overwrite
    // each other.
    int n = 0;
    for (const RMIProtocol* protocol :
         {&LosslessAndVekServerProtocol(), &LosslessAndVekClientProtocol()}) {
        for (const RMIMethod& m : protocol->methods) {
            RMICall call{m.selector, {}};
            // Bool arguments get true. Other arguments alternate by position between a path string
            // (with a space and a non-ASCII letter) and an empty monostate. For example, (String,
            // String, Bool, String) gives path, monostate, true, monostate.
            for (RMIArgumentType t : m.arguments) {
                if (t == RMIArgumentType::Bool)
                    call.arguments.emplace_back(true);
                else if (call.arguments.size() % 2 == 0)
                    call.arguments.emplace_back(QString("/tmp/clip é.mp4"));
                else
                    call.arguments.emplace_back(std::monostate{});
            }
            writeData("fuzz_keyed_archive", "call-" + std::to_string(n++),
                      KeyedArchive::archiveCall(call));
        }
    }
}

void luts() {
    // Eight RGB rows for a size-2 table, with red changing fastest.
    const std::string cube2 = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    write("fuzz_lut", "cube-plain.cube", "LUT_3D_SIZE 2\n" + cube2);
    // The same table with CRLF line ends, and a comment, title and domain lines before the size.
    write("fuzz_lut", "cube-header.cube",
          "# made by hand\r\nTITLE \"Look\"\r\nDOMAIN_MIN 0 0 0\r\nDOMAIN_MAX 1 1 1\r\n"
          "LUT_3D_SIZE 2\r\n\r\n" +
              cube2);
    write("fuzz_lut", "cube-range.cube", "LUT_3D_INPUT_RANGE -0.5 1.5\nLUT_3D_SIZE 2\n" + cube2);
    std::string cube3 = "LUT_3D_SIZE 3\n";
    // Row i holds (i%3)/2, (i/3%3)/2 and (i/9)/2; for example, i = 5 gives 1, 0.5 and 0, printed
    // by to_string as "1.000000 0.500000 0.000000".
    for (int i = 0; i < 27; ++i)
        cube3 += std::to_string((i % 3) / 2.0) + " " + std::to_string((i / 3 % 3) / 2.0) + " " +
                 std::to_string((i / 9) / 2.0) + "\n";
    write("fuzz_lut", "cube-3.cube", cube3);
    // Rows step by 2047 per axis, with the first column changing slowest. For example, i = 5 gives
    // "0 2047 4094". bare.3dl holds the same 27 rows with no header lines.
    std::string threedl = "3DMESH\nMesh 1 10\n0 511 1023\n";
    std::string bare;
    for (int i = 0; i < 27; ++i) {
        const std::string row = std::to_string((i / 9) * 2047) + " " +
                                std::to_string((i / 3 % 3) * 2047) + " " +
                                std::to_string((i % 3) * 2047) + "\n";
        threedl += row;
        bare += row;
    }
    write("fuzz_lut", "mesh.3dl", threedl);
    write("fuzz_lut", "bare.3dl", bare);
}

void lensTemplates(const fs::path& resources) {
    // full.lens has spaces around "=", a trailing "#" comment and every key. minimal.lens has one
    // key written without spaces.
    write("fuzz_lens_template", "full.lens",
          "name = Wide 170, 3840x2160  # shown nowhere\nk1 = -0.24\nk2 = -0.02\ncx = 0.5\n"
          "cy = 0.5\nzoom = 1.10\n");
    write("fuzz_lens_template", "minimal.lens", "k1=0.1\n");
    copyAll("fuzz_lens_template", resources / "FishEyeTemplate", "");
}

// ---- MP4 boxes --------------------------------------------------------------------------------

std::string be32(uint64_t v) {
    // Writes the low 32 bits big-endian; for example, 0x12345678 becomes the bytes 12 34 56 78.
    // Higher bits are dropped.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string be64(uint64_t v) {
    return be32(v >> 32) + be32(v & 0xFFFFFFFFu);
}
std::string box(const char* type, const std::string& payload) {
    // The size counts the 8-byte header (4 size bytes and the 4-character type), so a 12-byte
    // payload gives size 20.
    return be32(8 + payload.size()) + type + payload;
}
std::string fullBox(const char* type, int version, const std::string& payload) {
    // The version goes in the top byte of the first word, and the flags are zero.
    return box(type, be32(uint32_t(version) << 24) + payload);
}

struct Track {
    int id = 1;
    bool ctts = false;
    // Aggregate order matters for the Track{...} literals in mp4s: id, ctts, elstVersion, stz2,
    // co64, largeMdat.
    int elstVersion = -1;  // none
    bool stz2 = false;
    bool co64 = false;
    bool largeMdat = false;
};

std::string mp4(const Track& t) {
    const int samples = 8;
    // One time-to-sample entry: 8 samples, each lasting 512.
    std::string stbl = fullBox("stts", 0, be32(1) + be32(samples) + be32(512));
    if (t.ctts) {
        // I P B B pattern shown as I B B P.
        std::string c = be32(samples);
        // With decode times of 0, 512, 1024 and so on, the shown times become 1024, 3072, 1536,
        // 2048, ..., so sample 1 is shown after samples 2 and 3.
        const int offsets[] = {1024, 2560, 512, 512, 1024, 2560, 512, 512};
        for (int o : offsets)
            c += be32(1) + be32(uint32_t(o));
        stbl += fullBox("ctts", 0, c);
    }
    // Two sync samples, numbered 1 and 5 counting from one.
    stbl += fullBox("stss", 0, be32(2) + be32(1) + be32(5));
    // A single chunk holds all 8 samples, with sample description 1.
    stbl += fullBox("stsc", 0, be32(1) + be32(1) + be32(samples) + be32(1));
    // Both forms give 4 bytes per sample: stz2 with field size 8 uses one byte per entry, and stsz
    // with sample size 0 lists each size as a 32-bit word.
    if (t.stz2) {
        std::string sizes = be32(8) + be32(samples);
        for (int i = 0; i < samples; ++i)
            sizes += char(4);
        stbl += fullBox("stz2", 0, sizes);
    } else {
        std::string sizes = be32(0) + be32(samples);
        for (int i = 0; i < samples; ++i)
            sizes += be32(4);
        stbl += fullBox("stsz", 0, sizes);
    }
    stbl +=
        t.co64 ? fullBox("co64", 0, be32(1) + be64(48)) : fullBox("stco", 0, be32(1) + be32(48));
    std::string trak =
        fullBox("tkhd", 0, be32(0) + be32(0) + be32(uint32_t(t.id)) + std::string(72, '\0'));
    // One edit entry with rate 1 << 16, which is 1.0 in 16.16 fixed point. Version 0 uses 32-bit
    // duration and media time fields, and version 1 uses 64-bit fields.
    if (t.elstVersion == 0)
        trak += box("edts", fullBox("elst", 0, be32(1) + be32(4096) + be32(1024) + be32(1 << 16)));
    if (t.elstVersion == 1)
        trak += box("edts", fullBox("elst", 1, be32(1) + be64(4096) + be64(1024) + be32(1 << 16)));
    trak += box("mdia", fullBox("mdhd", 0, std::string(20, '\0')) + box("minf", box("stbl", stbl)));
    const std::string moov =
        box("moov", fullBox("mvhd", 0, std::string(96, '\0')) + box("trak", trak));
    const std::string ftyp = box("ftyp", "isom" + be32(512) + "isomavc1");
    const std::string payload(samples * 4, '\x11');
    // A size of 1 means a 64-bit size follows the type, and the 16 counts that longer header.
    const std::string mdat =
        t.largeMdat ? be32(1) + "mdat" + be64(16 + payload.size()) + payload : box("mdat", payload);
    // moov comes after mdat, at the end of the file.
    return ftyp + mdat + moov;
}

void mp4s() {
    write("fuzz_mp4_sample_table", "plain.mp4", mp4(Track{}));
    // ctts with a version 0 edit list. edit-v1 turns on every variant: ctts, a version 1 edit
    // list, stz2, co64 and a 64-bit mdat size. track-2 is plain apart from track id 2.
    write("fuzz_mp4_sample_table", "reordered.mp4", mp4(Track{1, true, 0, false, false, false}));
    write("fuzz_mp4_sample_table", "edit-v1.mp4", mp4(Track{1, true, 1, true, true, true}));
    write("fuzz_mp4_sample_table", "track-2.mp4", mp4(Track{2, false, -1, false, false, false}));
}

void propertyLists(const fs::path& resources) {
    const QVariantMap preset{
        {"Name", "Look"}, {"Category", "3D LUT"}, {"SubFilePath", "CubeLUTFiles/Look.cube"}};
    // One value of each kind: strings, lists, negative and wider-than-32-bit integers, a real, a
    // bool, data, a date, a non-ASCII key and text, an empty dictionary and nested empty lists.
    const QVariantMap all{
        {"Presets", QVariantList{preset, preset}},
        {"Count", qint64(-3)},
        {"Big", qint64(1) << 40},
        {"Ratio", 2.5},
        {"On", true},
        {"Bytes", QByteArray("\x00\x01\x02", 3)},
        {"Made", QDateTime::fromString("2000-12-30T11:35:28.124Z", Qt::ISODateWithMs)},
        {"Text é", QString::fromUtf16(u"caf\u00e9")},
        {"Empty", QVariantMap{}},
        {"Nested", QVariantList{QVariantList{QVariantList{}}}}};
    // Writes all-xml, all-binary, presets-xml and presets-binary.
    for (auto [format, name] : {std::pair{PropertyList::Format::Xml, "xml"},
                                std::pair{PropertyList::Format::Binary, "binary"}}) {
        writeData("fuzz_property_list", std::string("all-") + name,
                  PropertyList::toData(all, format));
        writeData("fuzz_property_list", std::string("presets-") + name,
                  PropertyList::toData(QVariantList{preset}, format));
    }
    copyAll("fuzz_property_list", resources, ".plist");
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly two folders must be given; otherwise usage is printed and the program exits with
    // status 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <seeds folder> <resources folder>\n");
        return 2;
    }
    // Set first, since every writer below builds its paths from it.
    seeds = argv[1];
    const fs::path resources = argv[2];
    keyedArchives();
    luts();
    lensTemplates(resources);
    mp4s();
    propertyLists(resources);
    return 0;
}
